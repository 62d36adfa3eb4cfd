/*
 * Asks the export source for its notices and appends each unread picture's name on a line of its
 * own.
 */
#include "plugins/wmv/wmv_export_notices.h"

std::string WmvExportResultText(PLGExportSource* source, const char* succeeded, const char* withGaps) {
  PLGInterface* asked = source ? source->GetInterface(PLG_INTERFACE_EXPORT_NOTICES) : nullptr;
  if (!asked) return succeeded;
  auto* notices = static_cast<PLGExportNotices*>(asked);
  std::string text;
  const int count = notices->GetUnreadPictureCount();
  for (int i = 0; i < count; ++i) {
    PLGString name;
    // An entry that cannot be fetched is skipped; if none yields a name, the plain success text
    // stands.
    if (!notices->GetUnreadPicture(i, &name, nullptr)) continue;
    text += "\n";
    text += name.GetText();
  }
  notices->Release();
  return text.empty() ? std::string(succeeded) : withGaps + text;
}
