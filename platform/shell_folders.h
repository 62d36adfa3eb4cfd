// Special folders of the user and of the installation, from the XDG
// directories: documents and pictures from the user directories
// (user-dirs.dirs), application data from $XDG_CONFIG_HOME, the common
// application data from $XDG_DATA_HOME (writable without privileges), and
// the common program files folder (where shared run-time libraries are
// found) from $VR_COMMON_PROGRAM_FILES or "Common Files" beside the platform
// library. Folders come without a trailing separator.
#pragma once

#include "platform/types.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILES_COMMON 0x002B
#define CSIDL_FLAG_CREATE 0x8000

#define SHGFP_TYPE_CURRENT 0

// Fills path (MAX_PATH characters) and returns S_OK; E_FAIL for a folder it
// does not know or that does not fit. With CSIDL_FLAG_CREATE the folder is
// created when missing.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
