// Tracking the pointer for a window: one WM_MOUSEHOVER after the pointer
// has rested over its client area for the hover time, and one
// WM_MOUSELEAVE when it leaves (moves onto another window, a child
// included, or out of the program's windows). Each request is answered
// once; a window asks again to hear of the next rest or leave.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/win_types.h"

#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

// The default hover time and the rectangle the pointer may move within
// while it rests.
constexpr UINT kDefaultHoverTimeMs = 400;
constexpr int kHoverRectangleSize = 4;

struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

// Starts (or with TME_CANCEL ends) hover and leave tracking for
// `hwndTrack`; TME_QUERY fills in what is tracked for it. A window that
// asks for TME_LEAVE while the pointer is not over it hears of the leave
// at once.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);

namespace vrwin {
// Called by the input layer for each pointer move given to `target`
// (screen point) and when the pointer leaves the program's windows.
void NoteTrackedPointer(HWND target, POINT screen);
void NotePointerLeftWindows(HWND left);
// Whether a due timer message is a hover timer; such a one is turned into
// WM_MOUSEHOVER by TranslateHoverTimer, which returns false (and ends the
// timer) when the hover no longer applies. The hover is answered once: when
// the message is removed.
bool IsHoverTimer(const MSG& msg);
bool TranslateHoverTimer(MSG* msg, bool remove);
// Forgets a window that is destroyed.
void ForgetTrackedWindow(HWND window);
}  // namespace vrwin
