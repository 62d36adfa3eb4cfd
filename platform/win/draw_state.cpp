/*
 * Paints one piece of content on a device context, either directly or by way of a memory bitmap.
 * DrawStateA first settles the size, asking ContentSize for whichever dimension is 0. In the plain
 * state DrawContent then paints straight on the target, whose viewport origin is shifted for the
 * call. In the disabled and mono states it paints on a bitmap filled with a key colour, and the
 * pixels that differ from the key are set one by one on the target. DrawContent works at (0, 0) in
 * both cases, so placing the result is left to its caller.
 */
#include "platform/win/draw_state.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/ui_resources.h"

namespace {

// The colour the content is drawn over off screen; what differs is the shape.
constexpr COLORREF kKey = RGB(1, 254, 3);
// The low four bits hold the content type and the state flags lie above them: 0x0021 gives type 1
// (DST_TEXT) and leaves DSS_DISABLED to be tested apart.
constexpr UINT kTypeMask = 0x000F;

std::string TextOf(LPARAM data, WPARAM length) {
  const char* text = reinterpret_cast<const char*>(data);
  if (!text) return {};
  return length ? std::string(text, length) : std::string(text);
}

// Stays 0 by 0 for a type with no case here, such as DST_COMPLEX, so a callback needs an explicit
// size or DrawStateA returns FALSE.
SIZE ContentSize(HDC dc, UINT type, LPARAM data, WPARAM wData) {
  SIZE size{0, 0};
  if (type == DST_TEXT || type == DST_PREFIXTEXT) {
    const std::string text = TextOf(data, wData);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT measures with the font selected in `dc` and draws nothing. The rectangle starts
    // at 0, so its right and bottom edges are the width and height.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_CALCRECT | (type == DST_TEXT ? DT_NOPREFIX : 0));
    size = SIZE{r.right, r.bottom};
  } else if (type == DST_ICON) {
    ICONINFO info{};
    // GetIconInfo creates both bitmaps for the caller, who must delete them. Here its success only
    // shows that the handle is an icon.
    if (GetIconInfo(reinterpret_cast<HICON>(data), &info)) {
      size = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
  } else if (type == DST_BITMAP) {
    BITMAPINFO probe{};
    probe.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    HDC screen = GetDC(nullptr);
    // Without a bit buffer and with a zero bit count, GetDIBits only fills in the header. The
    // height may be negative for top-down rows.
    GetDIBits(screen, reinterpret_cast<HBITMAP>(data), 0, 0, nullptr, &probe, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    size = SIZE{probe.bmiHeader.biWidth, std::abs(probe.bmiHeader.biHeight)};
  }
  return size;
}

// Draws the content at (0, 0) of `dc`, `cx` by `cy`, in `textColor`.
BOOL DrawContent(HDC dc, UINT type, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int cx, int cy, UINT flags,
                 COLORREF textColor) {
  switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      const std::string text = TextOf(data, wData);
      RECT r{0, 0, cx, cy};
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, textColor);
      UINT format = DT_SINGLELINE | (flags & DSS_RIGHT ? DT_RIGHT : DT_LEFT);
      if (type == DST_TEXT) format |= DT_NOPREFIX;
      if (flags & DSS_HIDEPREFIX) format |= DT_HIDEPREFIX;
      return DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format) != 0;
    }
    case DST_ICON:
      return DrawIconEx(dc, 0, 0, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL);
    case DST_BITMAP: {
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(source, reinterpret_cast<HBITMAP>(data));
      // BitBlt copies without scaling, whereas an icon is stretched to `cx` by `cy`.
      const BOOL done = BitBlt(dc, 0, 0, cx, cy, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
      return done;
    }
    default:
      return proc ? proc(dc, data, wData, cx, cy) : FALSE;
  }
}

}  // namespace

BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags) {
  if (!dc) return FALSE;
  const UINT type = flags & kTypeMask;
  if (cx == 0 || cy == 0) {
    const SIZE size = ContentSize(dc, type, data, wData);
    if (cx == 0) cx = size.cx;
    if (cy == 0) cy = size.cy;
  }
  if (cx <= 0 || cy <= 0) return FALSE;
  const bool disabled = (flags & DSS_DISABLED) != 0, mono = (flags & DSS_MONO) != 0;
  if (!disabled && !mono) {
    // As it is: straight onto the target, its origin moved to the place.
    POINT origin;
    // The old origin is put back after drawing, so the caller's coordinates are unchanged.
    OffsetViewportOrgEx(dc, x, y, &origin);
    const BOOL drawn = DrawContent(dc, type, proc, data, wData, cx, cy, flags, GetTextColor(dc));
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    return drawn;
  }
  // The content off screen over the key colour, in the font of the target.
  HDC work = CreateCompatibleDC(dc);
  // Made from `dc`, not from `work`: a new memory context holds a monochrome bitmap, and one
  // compatible with it could not keep the key colour.
  HBITMAP canvas = CreateCompatibleBitmap(dc, cx, cy);
  HGDIOBJ oldCanvas = SelectObject(work, canvas);
  // ContentSize measured with the target's font, so the text must be drawn with the same one.
  HGDIOBJ oldFont = SelectObject(work, GetCurrentObject(dc, OBJ_FONT));
  RECT all{0, 0, cx, cy};
  HBRUSH key = CreateSolidBrush(kKey);
  FillRect(work, &all, key);
  DeleteObject(key);
  const BOOL drawn = DrawContent(work, type, proc, data, wData, cx, cy, flags, GetTextColor(dc));
  // The shape's pixels (those off the key) are painted onto the target.
  COLORREF monoColor = GetTextColor(dc);
  if (brush) {
    LOGBRUSH logBrush{};
    if (GetObjectA(brush, sizeof logBrush, &logBrush)) monoColor = logBrush.lbColor;
  }
  for (int py = 0; py < cy; ++py)
    for (int px = 0; px < cx; ++px) {
      if (GetPixel(work, px, py) == kKey) continue;
      // The highlight goes one pixel right and down, and the shadow pass follows to lie on top.
      // With x 10 and y 20, shape pixel (3, 4) is lit at (14, 25), then shadowed at (13, 24).
      SetPixel(dc, x + px + (disabled ? 1 : 0), y + py + (disabled ? 1 : 0),
               disabled ? GetSysColor(COLOR_3DHIGHLIGHT) : monoColor);
    }
  if (disabled)
    for (int py = 0; py < cy; ++py)
      for (int px = 0; px < cx; ++px)
        if (GetPixel(work, px, py) != kKey) SetPixel(dc, x + px, y + py, GetSysColor(COLOR_3DSHADOW));
  // A bitmap cannot be deleted while selected, so the old objects go back first. The font still
  // belongs to the target and is not deleted.
  SelectObject(work, oldFont);
  SelectObject(work, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(work);
  return drawn;
}
