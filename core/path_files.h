// File-system checks on paths that may begin with a folder alias.
#pragma once

// Whether the expanded path names something that exists.
bool FileExists(const char* path);

// Creates every missing folder of the expanded path (a path ending in a
// separator ends at its last folder). Once one folder had to be made, the
// ones below it are made without asking. False when a folder could not be
// made.
bool CreateFolderChain(const char* path);
