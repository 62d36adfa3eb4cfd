// Services of the desktop shell the program calls: the help window, opening
// links and files with the desktop's handler, the blend animation of a
// window, closing the main window on a termination signal, and the log of
// each top-level window's first paint.
#pragma once

#include "platform/win/win_types.h"

// HtmlHelpA commands.
#define HH_DISPLAY_TOPIC 0x0000
#define HH_SET_WIN_TYPE 0x0004
#define HH_HELP_CONTEXT 0x000F
#define HH_CLOSE_ALL 0x0012
#define HH_INITIALIZE 0x001C
#define HH_UNINITIALIZE 0x001D

// "X.chm" (with an optional ">window type" after it) stands for the folder
// "X" of HTML pages. HH_HELP_CONTEXT n shows "n.html", else "index.html";
// HH_DISPLAY_TOPIC shows the page named by data (a file name), else
// "index.html". The pages appear in one help window per folder, owned by
// the caller, whose handle is returned (null when the folder has no page).
// HH_INITIALIZE writes a cookie through data; HH_CLOSE_ALL destroys every
// help window; the others do nothing and return null.
HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// Verb "open" (or none): http and https links and existing files are handed
// to the desktop's opener ("xdg-open", or the program named by the
// environment value VR_XDG_OPEN); anything else is refused. Returns a value
// above 32 on success, else SE_ERR_* / ERROR_FILE_NOT_FOUND.
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);

// AnimateWindow: only the blend is animated (the opacity stepped over the
// time); it returns when done. AW_HIDE hides the window at the end,
// otherwise it is shown first (and activated with AW_ACTIVATE).
#define AW_HOR_POSITIVE 0x00000001
#define AW_CENTER 0x00000010
#define AW_HIDE 0x00010000
#define AW_ACTIVATE 0x00020000
#define AW_SLIDE 0x00040000
#define AW_BLEND 0x00080000
BOOL AnimateWindow(HWND window, DWORD timeMs, DWORD flags);

// From the first call on, SIGTERM and SIGINT post WM_CLOSE to the window
// (on its thread); a signal that comes while no window is named is kept for
// the next one. A null window names none.
void VrCloseOnSignals(HWND window);

// When the environment value VR_PAINT_LOG names a file, the layer appends a
// line "<wall-clock nanoseconds> <window text>" to it on each top-level
// window's first paint.
