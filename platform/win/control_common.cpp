/*
 * Gives the controls drawn by this layer their common steps: reading text and font, getting
 * colours from the parent, filling, drawing pictures and arrows, and notifying the parent. A paint
 * request enters through PaintControlMessage, which passes a DC to the control's own painter; the
 * painter can then get a brush from ParentColors and hand it to FillControlBackground. Nothing is
 * remembered here between calls. DCs and pens obtained along the way are given back before
 * returning, after the earlier object has been selected again.
 */
#include "platform/win/control_state.h"

#include <QPainter>

#include <algorithm>

#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon_object.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"

namespace vrwin {

std::string ControlText(HWND control) {
  // One byte more than the length, for the NUL; a negative length counts as zero. For "Hello" the
  // buffer has 6 bytes, and the resize below cuts it to the 5 copied.
  std::string text(static_cast<size_t>(std::max(GetWindowTextLengthA(control), 0)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

HFONT ControlFont(const ControlState& state) {
  return state.font ? state.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

HBRUSH ParentColors(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  // The DC travels in wParam so that the parent can set text and background colours on it, besides
  // returning the brush.
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(control)))
                        : nullptr;
  // Reached without a parent or when it answers null: the default handling sets the system colours
  // on the DC and supplies a system brush.
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcA(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  return brush;
}

void FillControlBackground(HDC dc, const RECT& area, HBRUSH brush) {
  const BrushObject* b = AsObject<BrushObject>(brush, GdiKind::Brush);
  // Only a brush known to be hollow goes on to the clearing below.
  if (!b || b->style != BS_NULL) {
    FillRect(dc, &area, brush);
    return;
  }
  // A window's own pixels are its picture over its parent's: cleared, they
  // show the parent. A memory context keeps what was drawn under it.
  DeviceContext* d = FindDc(dc);
  if (!d || d->kind != DeviceContext::WindowDc) return;
  PaintOn(*d, [&](QPainter& p) {
    // Clear mode writes transparency into the pixels. Painting a transparent colour in the usual
    // mode would leave them as they were.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), Qt::transparent);
  });
}

SIZE ImageHandleSize(HANDLE image, UINT type) {
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (GetObjectA(image, sizeof bm, &bm)) return SIZE{bm.bmWidth, bm.bmHeight};
    return SIZE{0, 0};
  }
  IconObject* icon = FindIcon(static_cast<HICON>(image));
  // A cursor made from a standard shape has no image and so counts as 0 by 0, which
  // DrawImageHandle takes as nothing to draw.
  if (!icon || icon->image.isNull()) return SIZE{0, 0};
  return SIZE{icon->image.width(), icon->image.height()};
}

void DrawImageHandle(HDC dc, HANDLE image, UINT type, const RECT& where, bool stretch) {
  const SIZE size = ImageHandleSize(image, type);
  if (!size.cx || !size.cy) return;
  const int width = stretch ? where.right - where.left : size.cx;
  const int height = stretch ? where.bottom - where.top : size.cy;
  if (type == IMAGE_BITMAP) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image);
    StretchBlt(dc, where.left, where.top, width, height, memory, 0, 0, size.cx, size.cy, SRCCOPY);
    // The bitmap must be out of the memory DC before that DC is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    DrawIconEx(dc, where.left, where.top, static_cast<HICON>(image), width, height, 0, nullptr, DI_NORMAL);
  }
}

void PaintControlMessage(HWND control, UINT message, WPARAM wParam, void (*paint)(HWND, HDC)) {
  if (message == WM_PRINTCLIENT) {
    // This DC belongs to the sender, so it is neither begun nor released here.
    paint(control, reinterpret_cast<HDC>(wParam));
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  paint(control, dc);
  EndPaint(control, &ps);
}

void RedrawControl(HWND control) {
  // FALSE asks for no erasing; the painter covers the background itself.
  InvalidateRect(control, nullptr, FALSE);
  UpdateWindow(control);
}

int FontLineHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  // Zeroed so that a failed query gives height 0 instead of a random one.
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

// The header is usually the first member of a larger structure, so the parent can write answers
// into the caller's copy. Returns the parent's answer, or 0 without a parent.
LRESULT NotifyParentOf(HWND control, NMHDR* header, int code) {
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = static_cast<UINT>(code);
  HWND parent = GetParent(control);
  return parent ? SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

void DrawArrowButton(HDC dc, const RECT& where, ArrowDirection direction, bool pushed, bool enabled) {
  RECT r = where;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (pushed)
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  else
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  // The triangle: half as wide as the button's smaller side, centred.
  const int side = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 2);
  // On a 17 by 17 button at the origin side is 8, half is 4 and the centre is (8, 8). A Down arrow
  // then runs from (4, 6) and (12, 6) to its tip at (8, 11). The minimum of 2 for side keeps half
  // at 1 or more on tiny buttons.
  const int half = side / 2;
  // A pushed button moves its arrow one pixel right and down.
  const int shift = pushed ? 1 : 0;
  const int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
  POINT p[3];
  switch (direction) {
    case ArrowDirection::Up:
      p[0] = {cx - half, cy + half / 2}, p[1] = {cx + half, cy + half / 2}, p[2] = {cx, cy - half / 2 - 1};
      break;
    case ArrowDirection::Down:
      p[0] = {cx - half, cy - half / 2}, p[1] = {cx + half, cy - half / 2}, p[2] = {cx, cy + half / 2 + 1};
      break;
    case ArrowDirection::Left:
      p[0] = {cx + half / 2, cy - half}, p[1] = {cx + half / 2, cy + half}, p[2] = {cx - half / 2 - 1, cy};
      break;
    default:
      p[0] = {cx - half / 2, cy - half}, p[1] = {cx - half / 2, cy + half}, p[2] = {cx + half / 2 + 1, cy};
      break;
  }
  const int color = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(color));
  Polygon(dc, p, 3);
  // The pen has to be deselected before it is deleted. The brush is a system one and is not
  // deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace vrwin
