/*
 * Chooses the reason for a refused open by the error's type first, then by its message id; an
 * error without an id counts as damage.
 */
#include "shell/app/project_open_error.h"

#include "resources/VistrelleRizurez/resource_ids.h"

ClErrProjectOpen ProjectOpenError(const char* path, const ClException& error) {
  ClString reason;
  if (dynamic_cast<const ClErrFileLoad*>(&error))
    reason.LoadString(IDS_ERR_PROJECT_UNREADABLE);  // its own text names the file again
  else if (error.GetMessageId() != 0)
    reason = error.GetText();
  else
    reason.LoadString(IDS_ERR_PROJECT_DAMAGED);
  return ClErrProjectOpen(path, reason);
}
