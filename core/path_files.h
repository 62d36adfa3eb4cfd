// File-system checks on paths that may begin with a folder alias.
#pragma once

// Whether the expanded path (links followed) names a file that can be read:
// a folder, device, FIFO or socket is no file. A picture or sound linked to
// anything else is missing.
bool FileExists(const char* path);

// Whether anything at all (a file, folder, device...) is at the expanded
// path, so that a new file must take another name.
bool PathTaken(const char* path);

// Creates every missing folder of the expanded path (a path ending in a
// separator ends at its last folder). Once one folder had to be made, the
// ones below it are made without asking. False when a folder could not be
// made.
bool CreateFolderChain(const char* path);
