/*
 * Shows a picture with a title drawn on it and a text below, in a dialog that takes its size from
 * the picture. OnInitDialog makes the palette, loads the bitmap and calls FitToPicture, which
 * moves the controls and works out the title's rectangle and colour. OnDrawItem later uses these
 * results each time the picture control asks to be drawn. Without a bitmap the template's layout
 * stays and the picture is not drawn, but the text is still set.
 */
#include "shell/splash/about_dlg.h"

#include <algorithm>

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

// The caption's string; the table has none, so the caption is empty.
constexpr UINT kCaptionString = 2030;
constexpr int kDarkGrey = 160;
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr int kBold = 700;

// Gives a control's rectangle in the dialog's client coordinates, which SetWindowPos expects for a
// child. The RECT is mapped as two points, its top left and bottom right corners.
RECT ChildRect(HWND dialog, int id) {
  RECT rect{};
  HWND child = GetDlgItem(dialog, id);
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The text box's height cut down to whole lines of its font below the
// editor's top margin, inside the box's border: the line after the last
// whole one would start right at the bottom.
int WholeLinesHeight(HWND box, int height) {
  // Added to the border below, so the space above the first line is not counted as room for text.
  constexpr int kEditorMargin = 4;
  HDC dc = GetDC(box);
  // A null answer means the control uses the system font, which a fresh DC already holds, so
  // nothing is selected then.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  if (old) SelectObject(dc, old);
  ReleaseDC(box, dc);
  const int line = metrics.tmHeight + metrics.tmExternalLeading;
  RECT window{}, client{};
  GetWindowRect(box, &window);
  GetClientRect(box, &client);
  const int frame = (window.bottom - window.top) - (client.bottom - client.top) + kEditorMargin;
  if (line <= 0 || height <= frame + line) return height;
  // Integer division drops the part line. With a frame of 8, lines of 16 and a height of 100, 92 /
  // 16 gives 5 lines, so the result is 8 + 80 = 88.
  return frame + (height - frame) / line * line;
}

// Weighted brightness from 0 to 255; the weights add up to 100. Pure red gives 255 * 30 / 100 =
// 76, which counts as dark against kDarkGrey.
int GreyOf(COLORREF color) { return (GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11) / 100; }

}  // namespace

BEGIN_MESSAGE_MAP(CTAFAboutDlg, CTAFDialog)
ON_MESSAGE(WM_DRAWITEM, CTAFAboutDlg::OnDrawItem)
END_MESSAGE_MAP()

CTAFAboutDlg::CTAFAboutDlg(UINT bitmapId, const char* body, const char* title, CWnd* parent)
    : CTAFDialog(IDD_ABOUT, parent), m_bitmapId(bitmapId), m_body(body ? body : ""), m_title(title ? title : "") {}

// The dialog owns both GDI objects, so they must stay deselected from every DC between uses.
CTAFAboutDlg::~CTAFAboutDlg() {
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_palette) DeleteObject(m_palette);
}

BOOL CTAFAboutDlg::OnInitDialog() {
  // The base class runs first; the steps below need the dialog's controls to be there.
  const BOOL result = CTAFDialog::OnInitDialog();
  if (!m_palette) {
    HDC dc = GetDC(m_hWnd);
    m_palette = CreateHalftonePalette(dc);
    HPALETTE old = SelectPalette(dc, m_palette, FALSE);
    RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(m_hWnd, dc);
  }
  char caption[64] = "";
  ClModule::LoadString(kCaptionString, caption, sizeof caption);
  SetWindowText(caption);
  m_bitmap = ClModule::LoadBitmap(MAKEINTRESOURCEA(m_bitmapId));
  if (m_bitmap) {
    BITMAP info{};
    GetObjectA(m_bitmap, sizeof info, &info);
    m_width = info.bmWidth;
    m_height = std::abs(info.bmHeight);
    FitToPicture();
  }
  SetDlgItemTextA(m_hWnd, IDC_ABOUT_TEXT, m_body);
  return result;
}

// Expects m_bitmap, m_width and m_height to be set. The picture keeps its top left corner, and the
// other parts shift by the difference between the picture and its control: a control of 200 by 100
// and a picture of 300 by 150 give dx 100 and dy 50. Both may be negative, which shrinks the
// dialog.
void CTAFAboutDlg::FitToPicture() {
  HWND picture = ::GetDlgItem(m_hWnd, IDC_ABOUT_PICTURE);
  const RECT pictureRect = ChildRect(m_hWnd, IDC_ABOUT_PICTURE);
  const int dx = m_width - (pictureRect.right - pictureRect.left);
  const int dy = m_height - (pictureRect.bottom - pictureRect.top);
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(picture, nullptr, 0, 0, m_width, m_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The text box keeps the template's margins: it moves down by the
  // picture's growth and widens with it, and holds whole lines only.
  HWND textBox = ::GetDlgItem(m_hWnd, IDC_ABOUT_TEXT);
  const RECT text = ChildRect(m_hWnd, IDC_ABOUT_TEXT);
  const int height = WholeLinesHeight(textBox, text.bottom - text.top);
  SetWindowPos(textBox, nullptr, text.left, text.top + dy, text.right - text.left + dx, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The text box lost its part line, so the dialog gives up the same height. Its rectangle is read
  // again because it was already resized above.
  if (height != text.bottom - text.top) {
    GetWindowRect(m_hWnd, &window);
    SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + height - (text.bottom - text.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const RECT ok = ChildRect(m_hWnd, IDOK);
  HWND okButton = ::GetDlgItem(m_hWnd, IDOK);
  // Without SWP_NOZORDER this call also places OK directly behind the picture in the z-order.
  SetWindowPos(okButton, picture, ok.left + dx, ok.top + dy, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  // The title: on OK's rows, from as far right of the picture's left edge
  // as OK is left of its right edge.
  const RECT moved = ChildRect(m_hWnd, IDOK);
  const int margin = pictureRect.left + m_width - moved.right;
  // Relative to the picture, not the dialog, since OnDrawItem draws on a canvas whose origin is
  // the picture's corner.
  m_titleRect = RECT{margin, moved.top - pictureRect.top, m_width, moved.bottom - pictureRect.top};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, m_bitmap);
  // One pixel at the title's bottom left decides the colour for the whole title. Clamping keeps
  // the point inside the picture, where GetPixel can read it.
  const COLORREF spot = GetPixel(dc, std::clamp(static_cast<int>(m_titleRect.left), 0, m_width - 1),
                                 std::clamp(static_cast<int>(m_titleRect.bottom), 0, m_height - 1));
  SelectObject(dc, old);
  DeleteDC(dc);
  m_titleColor = GreyOf(spot) < kDarkGrey ? kWhite : kBlack;
}

LRESULT CTAFAboutDlg::OnDrawItem(WPARAM wParam, LPARAM lParam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (static_cast<int>(wParam) != IDC_ABOUT_PICTURE || !item || !m_bitmap) return FALSE;
  HDC dc = item->hDC;
  HPALETTE oldPalette = SelectPalette(dc, m_palette, FALSE);
  RealizePalette(dc);
  HDC screen = CreateCompatibleDC(dc);
  // Made from dc, not from screen: a new memory DC holds a monochrome bitmap, and a canvas
  // compatible with it would lose the colours.
  HBITMAP canvas = CreateCompatibleBitmap(dc, m_width, m_height);
  HGDIOBJ oldCanvas = SelectObject(screen, canvas);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ oldSource = SelectObject(source, m_bitmap);
  BitBlt(screen, 0, 0, m_width, m_height, source, 0, 0, SRCCOPY);
  SelectObject(source, oldSource);
  DeleteDC(source);
  const int height = m_titleRect.bottom - m_titleRect.top;
  // A positive height sets the character cell, so the title is as tall as the OK button.
  HFONT font = CreateFontA(height, 0, 0, 0, kBold, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial");
  HGDIOBJ oldFont = SelectObject(screen, font);
  SetBkMode(screen, TRANSPARENT);
  SetTextColor(screen, m_titleColor);
  RECT title = m_titleRect;
  DrawTextA(screen, m_title, -1, &title, DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP);
  SelectObject(screen, oldFont);
  DeleteObject(font);
  // Picture and title reach the control in one copy, so the picture is never seen without its
  // title.
  BitBlt(dc, 0, 0, m_width, m_height, screen, 0, 0, SRCCOPY);
  SelectObject(screen, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(screen);
  SelectPalette(dc, oldPalette, FALSE);
  return TRUE;
}
