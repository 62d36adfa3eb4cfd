// Paths as the program writes them ('\' or '/' between folders) in the form
// the file system takes.
#pragma once

#include <string>

// The path with every '\' turned into '/'.
std::string VrNativePath(const char* path);

// The folder that holds a module file (no trailing separator), from the
// address of anything inside that module.
std::string VrModuleFolder(const void* addressInModule);
