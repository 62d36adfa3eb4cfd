/*
 * Shows a picture in a popup window with a status line on it, fading it in and out. The
 * constructor does all the setup and leaves the object without a window when the bitmap or the
 * window cannot be made; StartFade and SetText check for that. OnPaint and OnPrintClient share
 * Draw, so the window looks the same on screen and during a fade. A timed StartFade comes back
 * through OnTimer as StartFade(0), which does the actual closing.
 */
#include "shell/splash/splash_wnd.h"

#include <algorithm>

#include "core/module.h"
#include "platform/win/shell_services.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/classlib/win_app.h"

namespace {

constexpr char kSplashClass[] = "TAFSplashWnd";
constexpr UINT kClassStyle = 0x40;
constexpr int kTextLeft = 20, kTextRight = 400, kTextTopFromBottom = 50, kTextBottomFromBottom = 20;
// A pixel whose red + green + blue is at most this is dark: white text.
constexpr int kDarkSum = 420;
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr int kAlphaBits = 32;
constexpr UINT kTextFormat = DT_BOTTOM | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;

void RegisterSplashClass() {
  WNDCLASSA existing{};
  // A window class can be registered only once under its name, so a second splash uses the one
  // already there.
  if (GetClassInfoA(nullptr, kSplashClass, &existing)) return;
  WNDCLASSA cls{};
  cls.style = kClassStyle;
  cls.lpfnWndProc = DefWindowProcA;
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  cls.lpszClassName = kSplashClass;
  RegisterClassA(&cls);
}

// The picture's pixel at (x, y), both clamped into the picture.
COLORREF PixelOf(HBITMAP bitmap, int width, int height, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF color = GetPixel(dc, std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
  SelectObject(dc, old);
  DeleteDC(dc);
  return color;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTAFSplashWnd, CWnd)
ON_MESSAGE(WM_PAINT, CTAFSplashWnd::OnPaint)
ON_MESSAGE(WM_PRINTCLIENT, CTAFSplashWnd::OnPrintClient)
ON_MESSAGE(WM_TIMER, CTAFSplashWnd::OnTimer)
END_MESSAGE_MAP()

CTAFSplashWnd::CTAFSplashWnd(UINT bitmapId) {
  char loading[64] = "";
  ClModule::LoadString(IDS_LOADING, loading, sizeof loading);
  // Set before the bitmap is loaded, so GetText has an answer even when no window is made.
  m_text = ClString("%s...", loading);
  m_bitmap = ClModule::LoadBitmap(MAKEINTRESOURCEA(bitmapId));
  if (!m_bitmap) return;
  BITMAP info{};
  GetObjectA(m_bitmap, sizeof info, &info);
  m_width = info.bmWidth;
  m_height = std::abs(info.bmHeight);
  m_alpha = info.bmBitsPixel == kAlphaBits;
  // Measured from the bottom edge: in a picture 300 high the text lies between rows 250 and 280.
  m_textRect = RECT{kTextLeft, m_height - kTextTopFromBottom, kTextRight, m_height - kTextBottomFromBottom};

  RegisterSplashClass();
  CWinApp* app = AfxGetApp();
  CWnd* owner = app ? app->m_pMainWnd : nullptr;
  const DWORD exStyle = WS_EX_TOPMOST | (m_alpha ? WS_EX_TRANSPARENT : 0);
  const RECT rect{0, 0, m_width, m_height};
  // The style lacks WS_VISIBLE, so the window stays hidden while it is centred and its colours are
  // chosen. On failure the bitmap is kept for the destructor to delete.
  if (!CreateEx(exStyle, kSplashClass, "", WS_POPUP, rect, owner, 0)) return;
  // Centred on the screen.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(m_hWnd, nullptr, (screenWidth - m_width) / 2, (screenHeight - m_height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HDC screen = GetDC(nullptr);
  m_palette = CreateHalftonePalette(screen);
  ReleaseDC(nullptr, screen);
  const COLORREF corner = PixelOf(m_bitmap, m_width, m_height, m_textRect.left, m_textRect.top);
  // Judged by the pixel at the text's top left corner alone. Three channels of 140 add up to 420
  // and still give white text; three of 141 give black.
  m_textColor = GetRValue(corner) + GetGValue(corner) + GetBValue(corner) <= kDarkSum ? kWhite : kBlack;
  // Comes last because the fade draws the window, and Draw needs the palette and the text colour.
  AnimateWindow(m_hWnd, kFadeMs, AW_ACTIVATE | AW_BLEND);
}

CTAFSplashWnd::~CTAFSplashWnd() {
  // The window goes before the palette and the bitmap, since painting uses both.
  if (m_hWnd) {
    KillTimer(m_hWnd, kTimerSplash);
    DestroyWindow();
  }
  if (m_palette) DeleteObject(m_palette);
  if (m_bitmap) DeleteObject(m_bitmap);
}

void CTAFSplashWnd::StartFade(int ms) {
  if (!m_hWnd) return;
  if (ms != 0) {
    ::SetTimer(m_hWnd, kTimerSplash, static_cast<UINT>(ms), nullptr);
    return;
  }
  // A Windows timer repeats until it is killed, so it is stopped before the fade.
  KillTimer(m_hWnd, kTimerSplash);
  AnimateWindow(m_hWnd, kFadeMs, AW_HIDE | AW_BLEND);
  DestroyWindow();
}

void CTAFSplashWnd::SetText(const char* text) {
  m_text = text ? text : "";
  if (!m_hWnd) return;
  // Only the text's rectangle is repainted. UpdateWindow does it at once, so the new text shows
  // even when the caller does not return to its message loop for a while.
  InvalidateRect(m_hWnd, &m_textRect, TRUE);
  UpdateWindow(m_hWnd);
}

void CTAFSplashWnd::Draw(HDC dc) {
  HPALETTE oldPalette = m_palette ? SelectPalette(dc, m_palette, FALSE) : nullptr;
  if (m_palette) RealizePalette(dc);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, m_bitmap);
  if (m_alpha) {
    // A constant alpha of 255 leaves the blending to the picture's own alpha channel.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 0, 0, m_width, m_height, memory, 0, 0, m_width, m_height, blend);
  } else {
    BitBlt(dc, 0, 0, m_width, m_height, memory, 0, 0, SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_textColor);
  RECT rect = m_textRect;
  // Drawn after the picture, which covers the previous text. With DT_NOPREFIX an ampersand shows
  // as it is, and DT_END_ELLIPSIS shortens a line too long for the rectangle.
  DrawTextA(dc, m_text, -1, &rect, kTextFormat);
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
}

LRESULT CTAFSplashWnd::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  Draw(dc);
  EndPaint(m_hWnd, &paint);
  return 0;
}

// AnimateWindow has the window draw itself through this message; the target DC comes in wParam and
// belongs to the sender.
LRESULT CTAFSplashWnd::OnPrintClient(WPARAM wParam, LPARAM) {
  Draw(reinterpret_cast<HDC>(wParam));
  return 0;
}

LRESULT CTAFSplashWnd::OnTimer(WPARAM wParam, LPARAM) {
  if (wParam == kTimerSplash) StartFade(0);
  return 0;
}
