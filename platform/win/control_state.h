// Per-window state of the standard controls, kept beside the window object
// and freed with it.
#pragma once

#include <memory>
#include <string>

#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "platform/win/window_object.h"

namespace vrwin {

struct ControlState {
  virtual ~ControlState() = default;
  HFONT font = nullptr;
};

// The state of a control window, made on first use.
template <typename T>
T& StateOf(HWND window) {
  static const char* const kProp = "VrControlState";
  auto* state = static_cast<T*>(GetPropA(window, kProp));
  if (!state) {
    state = new T;
    SetPropA(window, kProp, state);
  }
  return *state;
}

template <typename T>
void FreeState(HWND window) {
  delete static_cast<T*>(RemovePropA(window, "VrControlState"));
}

// The whole text of a control, however long.
std::string ControlText(HWND control);
// The font a control draws with: the one it was given, or the system font.
HFONT ControlFont(const ControlState& state);
// Asks the parent for the colours and brush of a control (WM_CTLCOLOR...).
HBRUSH ParentColors(HWND control, HDC dc, UINT message);
// Fills part of a control with the brush its parent gave; a hollow brush
// leaves the parent's pixels showing there, whatever the control drew before.
void FillControlBackground(HDC dc, const RECT& area, HBRUSH brush);
// Draws an icon or bitmap handle (image type IMAGE_BITMAP or IMAGE_ICON) at
// a position, or stretched into a rectangle.
void DrawImageHandle(HDC dc, HANDLE image, UINT type, const RECT& where, bool stretch);
SIZE ImageHandleSize(HANDLE image, UINT type);
// Repaints a control now.
void RedrawControl(HWND control);
// Answers WM_PAINT (between BeginPaint and EndPaint) and WM_PRINTCLIENT
// (into the DC it brings) with the control's own painter.
void PaintControlMessage(HWND control, UINT message, WPARAM wParam, void (*paint)(HWND, HDC));

// The messages every control the layer draws itself answers alike: its state
// is freed at WM_NCDESTROY, the background is never erased, and it paints
// with its own painter. True, with the answer in *result, for those messages.
template <typename T>
bool AnswerDrawnControlBasics(HWND w, UINT message, WPARAM wParam, LPARAM lParam, void (*paint)(HWND, HDC),
                              LRESULT* result) {
  switch (message) {
    case WM_NCDESTROY:
      FreeState<T>(w);
      *result = DefWindowProcA(w, message, wParam, lParam);
      return true;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_PRINTCLIENT:
    case WM_PAINT:
      PaintControlMessage(w, message, wParam, paint);
      *result = 0;
      return true;
    default:
      return false;
  }
}
// The height of a line of text in a font.
int FontLineHeight(HFONT font);
// A push button with a small triangle, as on combo boxes and up-down arrows.
enum class ArrowDirection { Up, Down, Left, Right };
void DrawArrowButton(HDC dc, const RECT& where, ArrowDirection direction, bool pushed, bool enabled);
// Sends WM_NOTIFY with a header filled in for the control to its parent.
LRESULT NotifyParentOf(HWND control, NMHDR* header, int code);

}  // namespace vrwin
