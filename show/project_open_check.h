// Whether a project file opens, found before the user's project is given
// up for it: the file is loaded into a scratch project that tells nobody
// of its changes, reports nothing and asks no question. Only a load that
// stops at a linked file to look for cannot be tried so, since the real
// load asks the user for it.
#pragma once

class ClProgress;

enum class ClProjectOpenCheck {
  kOpens,       // the file loads as it is
  kNeedsLinks,  // the load stopped where the user would be asked for a linked file
};

// Throws what the load throws when it fails without such a question.
ClProjectOpenCheck CheckProjectOpens(const char* path, ClProgress* progress);
