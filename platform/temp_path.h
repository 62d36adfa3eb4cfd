// The temporary folder: $TMPDIR, or /tmp when it is not set, and the
// private folders the program keeps its own files in.
#pragma once

#include <string>

#include "platform/types.h"

// Copies the temporary folder with a trailing '/' and returns its length;
// when the buffer is too small, returns the size needed (terminator
// included) and copies nothing.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);

// The temporary folder without a trailing separator.
std::string VrTempFolder();

// Whether the path names a folder itself (not a link to one) that belongs to
// this user, who may read, write and enter it, and that is closed to every
// other user (no group or other permission bits).
bool VrIsPrivateFolder(const char* path);

// A folder of this user's own in `parent` for files nobody else may read or
// replace: `parent/name` when it is private (see VrIsPrivateFolder), is
// missing and made so, or is the user's folder that only others could read
// (it is closed to them); otherwise (another user's, one others may write
// in, a link, a file) a fresh folder "parent/name-XXXXXX" made for this call
// alone. Empty when neither can be made (a missing or read-only parent).
// A fresh folder holds the file kFreshFolderMark, which tells it from a
// folder of the same name the program did not make, and is held by this
// process until the process ends or VrRemovePrivateFolder removes it: a
// lock on the folder tells VrRemoveEndedFreshFolders that its process still
// runs.
std::string VrMakePrivateFolder(const std::string& parent, const std::string& name);

// The file in each fresh folder that marks it as one VrMakePrivateFolder
// made; whoever empties the folder otherwise leaves it there.
constexpr char kFreshFolderMark[] = ".vr-fresh-folder";

// Removes, with everything in them, the fresh folders "parent/name-XXXXXX"
// (see VrMakePrivateFolder) whose process has ended without removing them,
// as a crash or a kill leaves them. Only marked private folders nobody
// holds go: a folder without the mark (the user's own of such a name, one
// an earlier version made), one still held by a running process, another
// user's, one others may enter, a link and a file are left as they are, a
// mark that is a link or not a file is no mark, and nothing is followed
// through a link. How many went.
int VrRemoveEndedFreshFolders(const std::string& parent, const std::string& name);

// Removes a private folder (see VrIsPrivateFolder) with everything in it.
// Nothing is followed through a link: links in it go as links, and a path
// that is a link, or names anything but a folder of this user's alone, is
// left as it is. Whether the folder is gone.
bool VrRemovePrivateFolder(const char* path);
