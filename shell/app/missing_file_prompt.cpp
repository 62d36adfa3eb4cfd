/*
 * Asks what to do about a missing linked file and answers 1 with a replacement path, or 0 to go on
 * without it. Skipping all is remembered in the object, so later calls return 0 without a box
 * until Forget.
 */
#include "shell/app/missing_file_prompt.h"

#include <cstdio>

#include "core/message_box.h"
#include "core/message_word.h"
#include "core/string.h"
#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

constexpr UINT kQuestionWord =
    message_word::kQuestion | message_word::kYesButton | message_word::kNoButton | message_word::kIgnoreButton;
// Ask compares the box's answer with these constants, so they must equal the ids of the Yes, No
// and Ignore buttons requested above.
static_assert(CMissingFilePrompt::kFindButton == IDYES && CMissingFilePrompt::kSkipAllButton == IDNO &&
              CMissingFilePrompt::kSkipButton == IDIGNORE);

}  // namespace

int CMissingFilePrompt::Ask(HWND owner, Kind kind, const char* path, char* replacement, const Browse& browse) {
  if (m_skipAll || !path || !*path) return 0;
  ClString format;
  format.LoadString(kind == Kind::Picture ? IDS_MISSING_PICTURE : IDS_MISSING_SOUND);
  ClString text;
  text.Format(format.GetText(), path);
  for (;;) {
    ClMessageBox box;
    box.SetButtonText(kFindButton, IDS_FIND_MISSING_FILE);
    box.SetButtonText(kSkipButton, IDS_SKIP_MISSING_FILE);
    box.SetButtonText(kSkipAllButton, IDS_SKIP_ALL_MISSING_FILES);
    box.SetDefaultButton(kFindButton);
    // Esc and the close box go on without the file, as Skip does.
    box.SetDismissButton(kSkipButton);
    const INT_PTR answer = box.Run(owner, kQuestionWord, message_options::kNoCheckBox, text);
    if (answer == kSkipAllButton) m_skipAll = true;
    if (answer != kFindButton) return 0;
    char chosen[MAX_PATH] = "";
    if (browse(chosen) && *chosen) {
      // The replacement is written only here; after a 0 the caller's buffer is as it was.
      std::snprintf(replacement, MAX_PATH, "%s", chosen);
      return 1;
    }
    // The Open dialog was cancelled: the question stands.
  }
}
