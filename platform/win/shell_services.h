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
// "index.html". The window's text names the page shown; null is returned
// when the folder has no page.
// Without a registered window type the pages appear in one help window per
// folder, owned by the caller. HH_SET_WIN_TYPE (data: an HH_WINTYPE)
// registers "X.chm>type" with its styles, extended styles, rectangle and
// show state; requests to that type show their page in one window made
// with them (a child of the caller when the styles hold WS_CHILD, placed in
// the caller's client area), which later requests reuse without moving or
// showing it again. Links: "tcard:A,D" sends WM_TCARD (A, D) to the help
// window's parent (or owner); http and https links go to ShellExecuteA;
// other links open the page they name in the same window.
// HH_INITIALIZE writes a cookie through data; HH_CLOSE_ALL destroys every
// help window; the others do nothing and return null.
#define HHWIN_PARAM_PROPERTIES 0x0002
#define HHWIN_PARAM_STYLES 0x0004
#define HHWIN_PARAM_EXSTYLES 0x0008
#define HHWIN_PARAM_RECT 0x0010
#define HHWIN_PARAM_SHOWSTATE 0x0040
// Properties: without HHWIN_PROP_NODEF_STYLES a top-level type also gets the
// frame of an ordinary window.
#define HHWIN_PROP_NOTITLEBAR 0x0004
#define HHWIN_PROP_NODEF_STYLES 0x0008
#define HHWIN_PROP_NODEF_EXSTYLES 0x0010
#define HHWIN_PROP_NO_TOOLBAR 0x8000
// The leading members of the window-type record; cbStruct must cover them
// (the full record a caller may pass is longer: the rest is not read).
struct HH_WINTYPE {
  int cbStruct;
  BOOL fUniCodeStrings;  // must be FALSE
  LPCSTR pszType;
  DWORD fsValidMembers;   // HHWIN_PARAM_*
  DWORD fsWinProperties;  // HHWIN_PROP_*
  LPCSTR pszCaption;
  DWORD dwStyles;
  DWORD dwExStyles;
  RECT rcWindowPos;
  int nShowState;
};
HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// Verb "open" (or none): http and https links and existing files are handed
// to the desktop's opener ("xdg-open", or the program named by the
// environment value VR_XDG_OPEN); anything else is refused. Returns a value
// above 32 on success, else SE_ERR_* / ERROR_FILE_NOT_FOUND: SE_ERR_NOASSOC
// when the opener cannot be run or fails within its first two seconds (no
// program for the file), SE_ERR_ACCESSDENIED when no process can be made.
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
