/*
 * Shows pictures in a window by software painting. Setup allocates a black picture of the window's
 * own, Present converts an incoming picture into it or refers to the caller's pixels, and then
 * forces a paint in which OnPaint stretches the current picture over the client area. Teardown
 * undoes Setup and is reached both from WM_DESTROY and from the destructor, so its set-up flag
 * decides whether there is work left.
 */
#include "playback/overlay_wnd.h"

#include <cstdlib>
#include <cstring>

#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "ui/tui/tui_window_class.h"

namespace {

constexpr uint32_t kBlack = 0x00000000u;
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW;
const char kPlainClass[] = "VrPreviewWindow";

}  // namespace

// The fallback class is registered once, by the initializer of a static, and the result is kept:
// later calls reuse the name, or get null again if that one registration failed.
const char* COverlayWnd::GetWindowClass() {
  try {
    return RegisterTUIWndClass(kClassStyle, nullptr, nullptr, nullptr);
  } catch (const CResourceException&) {
    static const bool registered = [] {
      WNDCLASSA plain{};
      plain.style = kClassStyle;
      plain.lpfnWndProc = DefWindowProcA;
      plain.lpszClassName = kPlainClass;
      return RegisterClassA(&plain) != 0;
    }();
    return registered ? kPlainClass : nullptr;
  }
}

COverlayWnd::COverlayWnd() : ClWindow(FALSE) { RefreshKeyColor(); }

COverlayWnd::~COverlayWnd() {
  // Destroying the window can already run Teardown through WM_DESTROY; the second call then finds
  // the flag cleared and returns.
  Destroy();
  Teardown();
}

// A COLORREF keeps red in the low byte, so red and blue change places: the default 0x0041403F
// becomes the pixel 0x003F4041.
void COverlayWnd::RefreshKeyColor() {
  // The key colour as a pixel of the 32-bit screen: blue in the low byte.
  m_keyPixel = (static_cast<uint32_t>(GetRValue(m_keyColor)) << 16) |
               (static_cast<uint32_t>(GetGValue(m_keyColor)) << 8) | GetBValue(m_keyColor);
}

int COverlayWnd::Setup(int width, int height, int overlayFormat, uint32_t modeFlags) {
  if (m_isSetUp) return 0;
  m_width = width;
  m_height = height;
  m_overlayFormat = overlayFormat;
  m_modeFlags = modeFlags;
  m_picture = ClBitmap();
  // A size of zero or a failed allocation still counts as set up; the picture stays empty and
  // OnPaint fills with black.
  if (width > 0 && height > 0 && m_picture.Allocate(width, height, TPL_FORMAT_BGRA))
    std::memset(m_picture.pixels, 0, static_cast<size_t>(m_picture.stride) * static_cast<size_t>(height));
  else
    m_picture = ClBitmap();
  m_current = m_picture;
  m_appActive = 1;
  m_isSetUp = 1;
  // The picture, or black, fills the window, which its edge frames.
  if (m_window) VrSetWindowOpaque(m_window, TRUE);
  return 1;
}

void COverlayWnd::Teardown() {
  if (!m_isSetUp) return;
  m_picture.Free();
  m_picture = ClBitmap();
  // Cleared as well, since it may refer to the pixels just freed.
  m_current = ClBitmap();
  m_isSetUp = 0;
}

int COverlayWnd::Present(const TPLImage* picture) {
  if (!m_isSetUp || !picture) return 0;
  if ((m_modeFlags & OVERLAY_PRESENT_BY_REFERENCE) &&
      (picture->format == TPL_FORMAT_BGRA || picture->format == TPL_FORMAT_BGR)) {
    // The pixels remain the caller's and must stay valid until the next Present or Teardown,
    // because a later WM_PAINT reads them again.
    m_current = ClBitmap(*picture);
  } else {
    if (m_picture.HasPixels()) (void)TPLConvertImage(&m_picture, picture);
    m_current = m_picture;
  }
  if (m_window) {
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
  }
  return 1;
}

int COverlayWnd::EnableOverlay(int on) {
  on = on ? 1 : 0;
  if (on == m_overlayWanted) return 1;
  m_overlayWanted = on;
  // No overlay can be opened, so no hook is installed for one.
  if (on) return m_appActive ? SwitchOverlay(1) : 0;
  return 1;
}

int COverlayWnd::SwitchOverlay(int on) {
  if (!m_isSetUp) return 0;
  if (!on) return 1;
  // Opening fails as on hardware without an overlay; the window stays in
  // raster mode.
  return 0;
}

void COverlayWnd::SetAppActive(int active) { m_appActive = active ? 1 : 0; }

void COverlayWnd::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_window, &paint);
  if (!dc) return;
  if (!m_current.HasPixels() || m_current.width <= 0 || m_current.height <= 0) {
    HBRUSH black = CreateSolidBrush(kBlack);
    FillRect(dc, &paint.rcPaint, black);
    DeleteObject(black);
  } else {
    RECT client;
    GetClientRect(m_window, &client);
    const int bytesPerPixel = m_current.bitsPerPixel / 8;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The width comes from the stride so that row padding is counted: a 32-bit picture 100 pixels
    // wide with a stride of 416 is declared 104 wide, and the source width of 100 below leaves the
    // padding out.
    info.bmiHeader.biWidth = std::abs(m_current.stride) / bytesPerPixel;
    // Declared bottom-up and read with a negative height: the top-down
    // picture comes out upright.
    info.bmiHeader.biHeight = m_current.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(m_current.bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(std::abs(m_current.stride) * m_current.height);
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, 0, m_current.height,
                  m_current.width, -m_current.height, m_current.pixels, &info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(m_window, &paint);
}

LRESULT COverlayWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      Teardown();
      break;
    case WM_PAINT:
      OnPaint();
      // Not passed on to the base class: BeginPaint has already validated the region.
      return 0;
    default:
      break;
  }
  return ClWindow::WindowProc(window, message, wParam, lParam);
}
