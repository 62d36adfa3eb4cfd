/*
 * Holds a window being sized to the view's maximum and has the frame's status line follow the
 * menus. Both are answered in WindowProc, and other messages go on to the base class.
 */
#include "shell/framework/taf_view.h"

#include "shell/framework/taf_wnd.h"
#include "ui/classlib/frame_wnd.h"

IMPLEMENT_DYNAMIC(CTAFView, CView)

namespace {

// WM_SIZING edges.
constexpr UINT kSizeLeft = 1;
constexpr UINT kSizeRight = 2;
constexpr UINT kSizeTop = 3;
constexpr UINT kSizeTopLeft = 4;
constexpr UINT kSizeTopRight = 5;
constexpr UINT kSizeBottom = 6;
constexpr UINT kSizeBottomLeft = 7;
// WM_MENUSELECT flags of items with no status text of their own.
constexpr UINT kMenuPopupOrSeparator = 0x810;

bool MovesLeft(UINT edge) { return edge == kSizeLeft || edge == kSizeTopLeft || edge == kSizeBottomLeft; }
bool MovesTop(UINT edge) { return edge == kSizeTop || edge == kSizeTopLeft || edge == kSizeTopRight; }
// The bottom right corner, 8, has no constant: it passes both Sizes tests and neither Moves test,
// so its right and bottom edges are the ones corrected.
bool SizesWidth(UINT edge) { return edge != kSizeTop && edge != kSizeBottom; }
bool SizesHeight(UINT edge) { return edge != kSizeLeft && edge != kSizeRight; }

}  // namespace

BOOL CTAFView::Create(CFrameWnd* frame, DWORD style) {
  if (!CView::Create(frame, style)) return FALSE;
  EnableToolTips(TRUE);
  return TRUE;
}

void CTAFView::LimitSizingRect(UINT edge, RECT* rect) const {
  // A maximum of 0 sets no limit. With a maximum of 300, a rectangle from 100 to 500 becomes 200
  // to 500 when its left edge is dragged and 100 to 400 when its right edge is, so the opposite
  // edge stays put.
  if (m_maxSize.cx > 0 && SizesWidth(edge) && rect->right - rect->left > m_maxSize.cx) {
    if (MovesLeft(edge))
      rect->left = rect->right - m_maxSize.cx;
    else
      rect->right = rect->left + m_maxSize.cx;
  }
  if (m_maxSize.cy > 0 && SizesHeight(edge) && rect->bottom - rect->top > m_maxSize.cy) {
    if (MovesTop(edge))
      rect->top = rect->bottom - m_maxSize.cy;
    else
      rect->bottom = rect->top + m_maxSize.cy;
  }
}

LRESULT CTAFView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZING && lParam) {
    LimitSizingRect(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam));
    return TRUE;
  }
  if (message == WM_MENUSELECT) {
    // The frame's status line follows the menu item under the mouse.
    CFrameWnd* frame = GetParentFrame();
    // A closing menu sends flags 0xFFFF, which also match the mask and bring back the idle text.
    const UINT item = LOWORD(wParam), flags = HIWORD(wParam);
    if (frame && (item == 0 || (flags & kMenuPopupOrSeparator)))
      frame->SendMessage(WM_POPMESSAGESTRING, kIdleMessageId);
    else if (frame)
      frame->SendMessage(WM_SETMESSAGESTRING, item);
    return 0;
  }
  return CView::WindowProc(message, wParam, lParam);
}
