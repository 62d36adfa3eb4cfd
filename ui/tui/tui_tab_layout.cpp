// The tab dialog's layout: every size derives from the dialog base units.
#include <algorithm>

#include "platform/registry.h"
#include "platform/win/common_controls.h"
#include "platform/win/gdi.h"
#include "platform/win/system_parameters.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

constexpr DWORD kPageStylesRemoved = 0x80CF0080;  // popup, caption, system menu, frame, boxes, modal frame
// DS_CONTROL lets the keyboard move between the page's controls and the dialog's own, as if they
// were in one dialog.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;
// SWP_FRAMECHANGED makes Windows apply the frame styles just rewritten; without it the old frame
// would stay cached. The pages remain hidden until one is activated.
constexpr UINT kPageFrameChange = SWP_HIDEWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
constexpr int kTitleMax = 260;
constexpr DWORD kOwnerDrawStatic = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;
constexpr DWORD kSeparatorStyle = 0x54001005;  // child, visible, disabled, sunken grey rectangle
constexpr int kSeparatorHeight = 3;
constexpr DWORD kProgressStyle = WS_CHILD | WS_VISIBLE | PBS_SMOOTH;
constexpr int kProgressRange = 100;
constexpr LPARAM kProgressSkinOption = 1;
constexpr int kHeaderFontShrink = 4;
// Side area without a size or picture, in dialog units.
constexpr int kSideWidthUnits = 80;
constexpr int kSideHeightUnits = 100;
// The check-mark bitmap: a check in the left 16 by 16 cell and a
// right-pointing triangle in the right one, drawn by the cleared bits.
constexpr int kMarksWidth = 32;
constexpr int kMarksHeight = 16;
constexpr unsigned char kMarkBits[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfb, 0xff, 0xff, 0xf9, 0xf9, 0xff, 0xff,
                                       0xe3, 0xf8, 0xff, 0xff, 0xc7, 0xf8, 0x7f, 0xff, 0x8f, 0xf8, 0x3f, 0xff, 0x1f,
                                       0xf8, 0x1f, 0xfe, 0x3f, 0xf8, 0x0f, 0xc4, 0x7f, 0xf8, 0x07, 0x84, 0x7f, 0xf8,
                                       0x0f, 0xc0, 0xff, 0xf8, 0x1f, 0xe1, 0xff, 0xf8, 0x3f, 0xe1, 0xff, 0xf8, 0x7f,
                                       0xf3, 0xff, 0xf8, 0xff, 0xff, 0xff, 0xf9, 0xff, 0xff, 0xff, 0xfb, 0xff};
constexpr int kStepListPanelColor = 3;
constexpr int kBackgroundColor = 0;
constexpr int kBrightnessSamples = 10;
constexpr int kBrightSum = 384;  // R+G+B at or above: dark text
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// R+G+B of the picture's diagonal, averaged over ten samples; -1 when it
// cannot be read.
int DiagonalBrightness(HBITMAP picture) {
  BITMAP info{};
  if (!::GetObjectA(picture, sizeof info, &info)) return -1;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return -1;
  HGDIOBJ old = ::SelectObject(dc, picture);
  int sum = 0;
  for (int i = 0; i < kBrightnessSamples; ++i) {
    // Steps along the diagonal in tenths: in a 200 by 100 picture sample 3 is at (60, 30) and the
    // last at (180, 90), so the coordinates stay inside the bitmap.
    const COLORREF c = ::GetPixel(dc, i * info.bmWidth / kBrightnessSamples, i * info.bmHeight / kBrightnessSamples);
    sum += GetRValue(c) + GetGValue(c) + GetBValue(c);
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  // The average stays on the 0 to 765 scale of ColorSum, so both can be compared with kBrightSum.
  return sum / kBrightnessSamples;
}

int ColorSum(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

}  // namespace

// Works in passes that depend on each other: sizes from options and pictures, then the pages,
// whose largest size may enlarge the page area, then the dialog's own size, and only then the
// decorations and buttons, which are placed from the final area. The start page is activated last,
// when the windows it affects exist.
BOOL CTUITabDialog::OnInitDialog() {
  CTUIDialog::OnInitDialog();
  // No page is shown yet; -1 keeps the index from matching a real page until SetActivePage runs at
  // the end.
  m_current = -1;
  m_pageModified = FALSE;
  // A start page set beforehand wins over the stored one; the registry is read only while
  // m_startPage is negative.
  if (UseRegistry() && m_startPage < 0) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, m_registryKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD value = 0, type = 0, size = sizeof value;
      // The data must fill exactly four bytes: longer data fails the query and shorter data fails
      // the size test, and both leave -1, which later becomes page 0.
      if (::RegQueryValueExA(key, m_registryValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
              ERROR_SUCCESS &&
          size == sizeof value)
        m_startPage = static_cast<int>(value);
      else
        m_startPage = -1;
      ::RegCloseKey(key);
    }
  }
  ::SetWindowTextA(m_hWnd, m_caption.c_str());
  RECT client;
  ::GetClientRect(m_hWnd, &client);

  // The low word is the average character width and the high word the height; a dialog unit is a
  // quarter of the first and an eighth of the second. With units of 8 by 16, m is 10, buttonWidth
  // 80, h 24 and tabMargin 10.
  const LONG units = ::GetDialogBaseUnits();
  const int bx = LOWORD(units), by = HIWORD(units);
  const int m = 5 * bx / 4;
  const int buttonWidth = 10 * bx;
  const int h = 12 * by / 8;
  const int tabMargin = 5 * by / 8;
  // With the sample units above, a row of buttons reserves 34 pixels, and 54 once the separator is
  // added.
  int buttonRow = m_buttons.empty() ? 0 : h + m;
  if (m_options & kTabSeparator) buttonRow += 2 * m;
  const int headerHeight = (m_options & kTabHeader) ? 2 * by : 0;
  const bool wizard = (m_options & kTabWizard) != 0;

  // The side area.
  int pictureWidth = 0, pictureHeight = 0;
  if (m_sidePicture) {
    // Setting the option here makes hasSide true, so a picture gets its side area even if the
    // caller did not ask for one.
    m_options |= kTabSidePicture;
    BITMAP info{};
    ::GetObjectA(m_sidePicture, sizeof info, &info);
    RECT grown{0, 0, info.bmWidth, info.bmHeight};
    // The picture's control has a client edge, so its window must be larger than the bitmap by
    // that border.
    TUIAdjustWindowRectEx(&grown, WS_CHILD | WS_VISIBLE, FALSE, WS_EX_CLIENTEDGE, 0, m_tuiInfo.style);
    pictureWidth = Width(grown);
    pictureHeight = Height(grown);
  }
  // One positive member is enough for both to be used as given; the picture's size and the
  // defaults are then ignored.
  const bool givenSide = m_sideWidth > 0 || m_sideHeight > 0;
  int sideWidth = 0, sideHeight = 0;
  const bool hasSide = (m_options & (kTabStepList | kTabSidePicture | kTabSidePane)) != 0;
  if (hasSide) {
    if (givenSide) {
      sideWidth = m_sideWidth;
      sideHeight = m_sideHeight;
    } else if (m_sidePicture) {
      sideWidth = pictureWidth;
      sideHeight = pictureHeight;
    } else {
      // With units of 8 by 16 the default side area is 160 by 200 pixels.
      sideWidth = kSideWidthUnits * bx / 4;
      sideHeight = kSideHeightUnits * by / 8;
    }
  }

  // The page area.
  RECT area{client.left + m, client.top + m, client.right - m, client.bottom - m - buttonRow};
  ::OffsetRect(&area, 0, headerHeight);
  if (hasSide) {
    area.left += m + sideWidth;
    // The side area starts at the top margin, beside the header, while area.top lies below the
    // header. Subtracting headerHeight makes the bottom reach exactly sideHeight below that
    // margin.
    area.bottom = std::max<LONG>(area.bottom, area.top + sideHeight - headerHeight);
  }
  int neededButtons = 0;
  for (const TabButtonEntry& entry : m_buttons)
    neededButtons += buttonWidth + m + ((entry.options & kTabButtonGap) ? 2 * m : 0);
  if (m_options & kTabProgress) neededButtons += 4 * m + buttonWidth;
  // Widens the area so that neededWidth, computed later as m + area.right, is at least
  // neededButtons. Three plain buttons of 80 with margins of 10 need 270, which gives an
  // area.right of at least 260.
  if (neededButtons >= m + area.right) area.right = neededButtons - m;

  // A wizard has no tab strip, so strip stays null and the later uses are guarded by it or by the
  // wizard flag.
  HWND strip = nullptr;
  if (!wizard)
    strip = ::CreateWindowExA(0, "TUITab", "Tab", WS_CHILD | WS_VISIBLE | WS_TABSTOP, area.left, area.top, Width(area),
                              Height(area), m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabStripId)),
                              nullptr, nullptr);

  // The pages, made as hidden children.
  int pageWidth = 0, pageHeight = 0;
  for (int i = 0; i < GetPageCount(); ++i) {
    CTUITabPage* page = m_pages[static_cast<size_t>(i)];
    // The owner is set before the window is created, so that calls such as EnableButton or
    // SetNextPage made while the page initialises already reach the dialog.
    page->SetOwner(this);
    // A page whose window cannot be created still gets its tab, which keeps tab positions equal to
    // page indices; the placing loop below skips it.
    if (page->Create(page->GetTemplate(), this)) {
      const DWORD style = static_cast<DWORD>(::GetWindowLongA(page->m_hWnd, GWL_STYLE));
      const DWORD added = kPageStyle | ((m_options & kTabPageFrame) ? WS_DLGFRAME : 0);
      ::SetWindowLongA(page->m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~kPageStylesRemoved) | added));
      ::SetParent(page->m_hWnd, m_hWnd);
      ::SetWindowPos(page->m_hWnd, nullptr, 0, 0, 0, 0, kPageFrameChange);
      RECT r;
      ::GetWindowRect(page->m_hWnd, &r);
      // Width and height are maximised separately: pages of 300 by 200 and 250 by 260 give 300 by
      // 260.
      pageWidth = std::max(pageWidth, Width(r));
      pageHeight = std::max(pageHeight, Height(r));
    }
    if (strip) {
      char title[kTitleMax + 1] = "";
      // Read after Create, because a page with title id 0 takes its title from its window text.
      if (!page->GetTitle(title, sizeof title)) title[0] = '\0';
      TCITEMA item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = title;
      item.lParam = i;
      ::SendMessageA(strip, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
  }

  // The page rectangle, around the largest page.
  RECT pageRect = wizard ? area : RECT{0, 0, 0, 0};
  pageRect.right = std::max<LONG>(pageRect.right, pageRect.left + pageWidth);
  pageRect.bottom = std::max<LONG>(pageRect.bottom, pageRect.top + pageHeight);
  if (wizard) {
    area = pageRect;
  } else {
    // TCM_ADJUSTRECT with TRUE turns a display rectangle into the strip's window rectangle, so
    // needed becomes the strip size that holds the largest page and its margins. The strip only
    // ever grows to it.
    RECT needed = pageRect;
    ::InflateRect(&needed, m, tabMargin);
    ::SendMessageA(strip, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&needed));
    if (Width(area) < Width(needed) || Height(area) < Height(needed)) {
      area.right = std::max<LONG>(area.right, area.left + Width(needed));
      area.bottom = std::max<LONG>(area.bottom, area.top + Height(needed));
      ::MoveWindow(strip, area.left, area.top, Width(area), Height(area), FALSE);
    }
    // The opposite conversion, with FALSE, finds the display area inside the final strip; taking
    // off the margins gives the place of the pages.
    pageRect = area;
    ::SendMessageA(strip, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pageRect));
    ::InflateRect(&pageRect, -m, -tabMargin);
  }

  // A side picture keeps its proportions at the side's full height.
  if ((m_options & kTabSidePicture) && !givenSide && pictureHeight > 0) {
    // The side area runs from the top margin to area.bottom. A 100 by 200 picture at a height of
    // 300 becomes 150 wide, so the page area shifts right by 50. This must come before the pages
    // are placed and the dialog is measured, since both use the shifted rectangles.
    const int height = area.bottom - m;
    if (pictureHeight < height) {
      const int shift = height * pictureWidth / pictureHeight - pictureWidth;
      sideWidth += shift;
      ::OffsetRect(&area, shift, 0);
      ::OffsetRect(&pageRect, shift, 0);
      if (strip) ::MoveWindow(strip, area.left, area.top, Width(area), Height(area), FALSE);
    }
  }

  for (CTUITabPage* page : m_pages) {
    if (!page->m_hWnd) continue;
    // Without this option each page keeps its own size and is only moved to the common corner.
    if (m_options & kTabSizePages)
      ::MoveWindow(page->m_hWnd, pageRect.left, pageRect.top, Width(pageRect), Height(pageRect), FALSE);
    else
      ::SetWindowPos(page->m_hWnd, nullptr, pageRect.left, pageRect.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The dialog's size and place.
  const int neededWidth = m + area.right;
  const int neededHeight = area.bottom + buttonRow + m;
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  if (Width(client) < neededWidth || Height(client) < neededHeight) {
    // The difference between window and client size is the frame and caption. With a client of 400
    // by 300 in a window of 416 by 339, needing 500 by 280 gives 516 by 339: the dialog grows
    // where it must and never shrinks.
    const int width = Width(window) - Width(client) + std::max(neededWidth, static_cast<int>(Width(client)));
    const int height = Height(window) - Height(client) + std::max(neededHeight, static_cast<int>(Height(client)));
    window.right = window.left + width;
    window.bottom = window.top + height;
  }
  {
    const int fullWidth = ::GetSystemMetrics(SM_CXFULLSCREEN), fullHeight = ::GetSystemMetrics(SM_CYFULLSCREEN);
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) parent = ::GetWindow(m_hWnd, GW_OWNER);
    RECT around{0, 0, fullWidth, fullHeight};
    if (parent) ::GetWindowRect(parent, &around);
    int x = around.left + (Width(around) - Width(window)) / 2;
    int y = around.top + (Height(around) - Height(window)) / 2;
    // Centred over the parent or owner if there is one; if any edge would then leave the screen,
    // both coordinates fall back to the screen's centre.
    if (!parent || x < 0 || y < 0 || x + Width(window) > fullWidth || y + Height(window) > fullHeight) {
      x = (fullWidth - Width(window)) / 2;
      y = (fullHeight - Height(window)) / 2;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, Width(window), Height(window), SWP_NOZORDER | SWP_NOACTIVATE);
  }

  if (hasSide) {
    // Taken from area.left after the picture's shift, so the side ends one margin before the page
    // area. CreateSideDecorations reads this rectangle and must run after it is set.
    m_sideRect = {m, m, area.left - m, area.bottom};
    CreateSideDecorations();
  }

  if (m_options & kTabHeader) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      // A positive lfHeight is a cell height: with a base height of 16 the header is 32 high and
      // the font 28, which leaves room for the rule under the text.
      metrics.lfMessageFont.lfHeight = headerHeight - kHeaderFontShrink;
      m_headerFont = ::CreateFontIndirectA(&metrics.lfMessageFont);
    }
    // If no font could be made, the header window is left out but its space stays reserved.
    if (m_headerFont)
      ::CreateWindowExA(0, "TUIStatic", "Header", kOwnerDrawStatic, area.left, m, Width(area), headerHeight, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabHeaderId)), nullptr, nullptr);
  }
  if (m_options & kTabSeparator) {
    // Measured up from the bottom: with m 10 and h 24 the line starts 52 pixels above it, and the
    // buttons start at 34.
    const int top = neededHeight - (2 * m + m / 2 + h + kSeparatorHeight);
    ::CreateWindowExA(0, "TUIStatic", "", kSeparatorStyle, m, top, neededWidth - 2 * m, kSeparatorHeight, m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabSeparatorId)), nullptr, nullptr);
  }
  const int buttonBottom = area.bottom + buttonRow;
  if (m_options & kTabProgress) {
    HWND bar = ::CreateWindowExA(0, "TUIProgress", "", kProgressStyle, m, buttonBottom - h,
                                 neededWidth - neededButtons - 4 * m, h, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabProgressId)), nullptr, nullptr);
    ::SendMessageA(bar, PBM_SETRANGE32, 0, kProgressRange);
    ::SendMessageA(bar, TUI_PM_SETSKIN, 0, kProgressSkinOption);
    ::SendMessageA(bar, PBM_SETPOS, 0, 0);
  }

  // Buttons, the last entry leftmost.
  int left = neededWidth - neededButtons;
  HINSTANCE strings = GetResourceModule();
  // Walking backwards while left increases puts the first entry at the far right. A gap option
  // adds its space to the right of its own button.
  for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
    char caption[kTitleMax + 1] = "";
    ::LoadStringA(strings, it->captionId, caption, sizeof caption);
    HWND button = ::CreateWindowExA(0, "TUIButton", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP, left, buttonBottom - h,
                                    buttonWidth, h, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it->id)),
                                    nullptr, nullptr);
    // Apply starts disabled to match m_pageModified, which was cleared above.
    if (button && it->id == kTabApply) ::EnableWindow(button, FALSE);
    left += buttonWidth + m + ((it->options & kTabButtonGap) ? 2 * m : 0);
  }

  int start = m_startPage;
  // Clamps to the existing pages: 7 with three pages becomes 2, and a negative start becomes 0,
  // also when the dialog has no pages.
  if (start >= GetPageCount()) start = GetPageCount() - 1;
  if (start < 0) start = 0;
  SetActivePage(start, kLinkAbsolute);
  return TRUE;
}

// Settles the step list's colours before any side window is created, so that DrawStepList finds
// real colours on its first paint.
void CTUITabDialog::CreateSideDecorations() {
  const TUISTYLE style = m_tuiInfo.style;
  const bool colorSet = !(m_stepListBackground & kTabNoColor);
  // A set colour tints as a colour; an automatic one as the panel colour.
  if (m_stepListPicture)
    _TUITintBitmap(m_stepListPicture, colorSet ? m_stepListBackground : TUIGetColor(kBackgroundColor, style), -1);
  if (!colorSet) m_stepListBackground = TUIGetColor(kStepListPanelColor, style);
  if (m_stepListText & kTabNoColor) {
    // Measured after the tint, so the text colour suits the picture as it will be shown. A grey of
    // 128 per channel sums to 384 and gets black text; 127 per channel sums to 381 and gets white.
    int brightness = m_stepListPicture ? DiagonalBrightness(m_stepListPicture) : ColorSum(m_stepListBackground);
    // An unreadable picture reports -1, and the panel colour decides instead.
    if (brightness < 0) brightness = ColorSum(m_stepListBackground);
    m_stepListText = brightness >= kBrightSum ? kBlack : kWhite;
  }
  const RECT& r = m_sideRect;
  if (m_sidePicture) {
    HWND picture =
        ::CreateWindowExA(WS_EX_CLIENTEDGE, "TUIStatic", "", kOwnerDrawStatic, r.left, r.top, Width(r), Height(r),
                          m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabSidePictureId)), nullptr, nullptr);
    ::SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_sidePicture));
  }
  if (m_options & kTabStepList) {
    ::CreateWindowExA(WS_EX_CLIENTEDGE, "TUIStatic", "", kOwnerDrawStatic, r.left, r.top, Width(r), Height(r), m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabStepListId)), nullptr, nullptr);
    // Created once and kept in the member; if creation fails, DrawStepList still writes the steps,
    // without marks.
    if (!m_checkMarks) m_checkMarks = ::CreateBitmap(kMarksWidth, kMarksHeight, 1, 1, kMarkBits);
  }
  if (m_options & kTabSidePane) CreateSidePane(r.left, r.top, r.right, r.bottom);
  RefreshDecorations();
  UpdateNavButtons(m_current);
  UpdateProgress(m_current);
}
