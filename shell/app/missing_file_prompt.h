// The question an opened project asks about a file it links that is not
// there: the message names the file and offers to find it (the picture or
// sound Open dialog), to go on without it, or to go on without every
// missing file of the same load, so that a moved folder of many photos
// does not ask for each; Esc and the close box go on without it. A file found teaches the project the move, so
// the rest of the folder is found without asking.
#pragma once

#include <functional>

#include "platform/types.h"
#include "platform/win/messages.h"

class CMissingFilePrompt {
 public:
  enum class Kind { Picture, Sound };
  // The message's buttons (their labels are the prompt's own).
  static constexpr int kFindButton = IDYES;
  static constexpr int kSkipButton = IDIGNORE;
  static constexpr int kSkipAllButton = IDNO;

  // Runs the Open dialog for one file into a buffer of MAX_PATH; false when
  // nothing was chosen.
  using Browse = std::function<bool(char* chosen)>;

  // 1 with the chosen file in `replacement` (MAX_PATH characters), 0 to go
  // on without the file. A file without a name is not asked for.
  int Ask(HWND owner, Kind kind, const char* path, char* replacement, const Browse& browse);
  // The answer for every missing file ends (a load started or ended).
  void Forget() { m_skipAll = false; }

 private:
  bool m_skipAll = false;
};
