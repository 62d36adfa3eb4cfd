#include "platform/win/control_state.h"

#include <algorithm>

#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon_object.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"

namespace vrwin {

std::string ControlText(HWND control) {
  std::string text(static_cast<size_t>(std::max(GetWindowTextLengthA(control), 0)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

HFONT ControlFont(const ControlState& state) {
  return state.font ? state.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

HBRUSH ParentColors(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(control)))
                        : nullptr;
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcA(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  return brush;
}

SIZE ImageHandleSize(HANDLE image, UINT type) {
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (GetObjectA(image, sizeof bm, &bm)) return SIZE{bm.bmWidth, bm.bmHeight};
    return SIZE{0, 0};
  }
  IconObject* icon = FindIcon(static_cast<HICON>(image));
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
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    DrawIconEx(dc, where.left, where.top, static_cast<HICON>(image), width, height, 0, nullptr, DI_NORMAL);
  }
}

}  // namespace vrwin
