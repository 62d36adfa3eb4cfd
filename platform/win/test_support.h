// Test support of the window layer: hooks that run when a modal loop starts
// or a pop-up menu opens, input posted as if typed or clicked, and a
// picture of what a window shows.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/win_types.h"

// Called with the dialog (or message box) each time a modal loop starts, on
// the loop's thread, before it waits for the first message. An empty
// function removes the hook.
void VrSetModalLoopHook(std::function<void(HWND)> hook);
// Called instead of showing a pop-up menu; returns the chosen command (0:
// none), or kVrMenuStaysOpen to keep the menu open for another turn of its
// loop (the thread's messages are dispatched, then the hook is asked again).
constexpr UINT kVrMenuStaysOpen = ~0u;
void VrSetPopupMenuHook(std::function<UINT(HMENU)> hook);

// Called instead of showing an open or save box: gets what the box would
// show and returns the chosen paths (none: cancelled) and, in *filter, the
// chosen filter (1-based; left as it is, the one asked for).
struct VrFileDialogRequest {
  bool save;
  bool multiple;
  std::string title;
  std::string folder;
  std::string name;
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  int filter;
};
void VrSetFileDialogHook(std::function<std::vector<std::string>(const VrFileDialogRequest&, int* filter)> hook);

// Keys as typed: delivered to the window with the focus through the toolkit,
// so they take the same path as real input.
void VrPostKey(int virtualKey, const char* text = nullptr, bool shift = false, bool alt = false, bool ctrl = false);
void VrTypeText(const char* utf8);
// A left click at a point of a window's client area.
void VrPostClick(HWND window, int x, int y);

// Mouse input at a point of a window's client area, through the toolkit as
// real input. `button` is VK_LBUTTON, VK_RBUTTON or VK_MBUTTON (for a move:
// none, or the one held); `keys` holds MK_SHIFT and MK_CONTROL.
enum class VrMouse { Press, Move, Release };
void VrPostMouse(HWND window, VrMouse action, int x, int y, int button = 0, unsigned keys = 0);
void VrPostRightClick(HWND window, int x, int y, unsigned keys = 0);
// Press, release, the second press the toolkit reports as a double click,
// release.
void VrPostDoubleClick(HWND window, int x, int y);
// The pointer moved to a point of a window's client area and left to rest
// there, messages handled meanwhile, for `milliseconds` (a hover takes
// 400).
void VrPostPointerRest(HWND window, int x, int y, unsigned milliseconds = 500);
// The pointer leaving the program's windows from over `window`.
void VrPostPointerLeave(HWND window);
// The window manager dragging one edge (WMSZ_LEFT, WMSZ_RIGHT, WMSZ_TOP,
// WMSZ_BOTTOM) of a top-level window by `delta` pixels (positive: right or
// down); handles the messages that follow.
void VrDragWindowEdge(HWND window, int edge, int delta);
// A wheel turn of `delta` (120 a notch, positive away from the user) over
// a point of the window's client area.
void VrPostWheel(HWND window, int x, int y, int delta, unsigned keys = 0);
// Drops local files on a point of a window's client area through the
// toolkit's drag-enter and drop events; true when the drop was taken.
bool VrPostDrop(HWND window, int x, int y, const std::vector<std::string>& paths);

// A left click on the middle of the first place where `text` shows in a
// window that displays a document (a help window); false when there is none.
bool VrClickDocumentText(HWND window, const char* text);
// Window timers the test drives: while held, the window's timers never fall
// due by themselves (the hold ends with the window). VrFireWindowTimer
// delivers the WM_TIMER of one of them now, on the calling thread (the
// window's), and returns once it was handled; false when the window has no
// such timer.
void VrHoldWindowTimers(HWND window, bool hold);
bool VrFireWindowTimer(HWND window, UINT_PTR id);
// Handles every message and toolkit event waiting now, then returns.
void VrPumpMessages();
// Handles messages and toolkit events as they come for `milliseconds` of
// real time.
void VrPumpMessagesFor(unsigned milliseconds);
// The top-level window the toolkit gives typed keys to (null: none), as a
// display server without a window manager would.
HWND VrToolkitActiveWindow();

// Paints what is pending and saves what the window and its children show
// as a PNG file; false when there is no such window or the file cannot be
// written.
bool VrSaveWindowPng(HWND window, const char* path);
// The size of the toolkit widget behind a window (0 x 0: none).
SIZE VrToolkitWidgetSize(HWND window);
// The smallest and largest sizes the toolkit lets the window manager give
// the widget behind a window; false when there is none.
bool VrToolkitSizeLimits(HWND window, SIZE* smallest, SIZE* largest);

namespace vrwin {
void RunModalLoopHook(HWND dialog);
bool RunPopupMenuHook(HMENU menu, UINT* chosen);
bool RunFileDialogHook(const VrFileDialogRequest& request, std::vector<std::string>* chosen, int* filter);
}  // namespace vrwin
