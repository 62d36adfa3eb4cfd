// Files dropped from the desktop: a window that accepts files gets
// WM_DROPFILES with a drop handle for each drop of local files onto it or
// its children (other links are left out).
#pragma once

#include "platform/win/win_types.h"

VR_DECLARE_HANDLE(HDROP);

// Sets or clears WS_EX_ACCEPTFILES: the window takes drops.
void DragAcceptFiles(HWND window, BOOL accept);
// With index 0xFFFFFFFF: the number of files. With a null buffer: the
// length of file `index`'s name without its terminator. Otherwise copies
// the name, cut to size − 1 bytes, and returns the bytes copied. 0 for an
// index past the end.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
// Where the files were dropped, in the client coordinates of the window
// that got them; TRUE when that is inside its client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the drop handle.
void DragFinish(HDROP drop);
