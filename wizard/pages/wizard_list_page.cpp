/*
 * Builds a column of button and caption pairs and keeps it in place as the page is sized or
 * scrolled. AddItem only collects the items; OnInitDialog measures the captions, creates the
 * windows and calls LayOut, which gets the rectangles from the metrics, the client size and the
 * scroll position. Size and scroll messages run LayOut again with new inputs. Captions are
 * owner-drawn in the bold font they were measured with, so that font lives as long as the page.
 */
#include "wizard/pages/wizard_list_page.h"

#include <algorithm>

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/tui/tui_api.h"
#include "ui/tui/tui_entry_points.h"

BEGIN_MESSAGE_MAP(CWizardListPage, CWizardPage)
ON_MESSAGE(WM_SIZE, CWizardListPage::OnSizeMessage)
ON_MESSAGE(WM_VSCROLL, CWizardListPage::OnVScrollMessage)
ON_MESSAGE(WM_DRAWITEM, CWizardListPage::OnDrawItemMessage)
END_MESSAGE_MAP()

namespace {

constexpr int kBoldWeight = FW_BOLD;
constexpr int kScrollBarExtra = 6;
constexpr DWORD kButtonStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | BS_BITMAP;
// SS_OWNERDRAW makes each caption send WM_DRAWITEM to the page, which is how OnDrawItemMessage
// comes to paint it.
constexpr DWORD kCaptionStyle = WS_CHILD | WS_TABSTOP | SS_OWNERDRAW;
constexpr DWORD kCaptionExStyle = WS_EX_TRANSPARENT | WS_EX_NOPARENTNOTIFY;
constexpr int kNoId = -1;
constexpr UINT kCaptionFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

}  // namespace

CWizardListPage::CWizardListPage(UINT captionId) : CWizardPage(IDD_LIST_PAGE), m_captionId(captionId) {}

CWizardListPage::~CWizardListPage() {
  if (m_font) DeleteObject(m_font);
  if (m_icons) ImageList_Destroy(m_icons);
}

void CWizardListPage::AddItem(UINT id, const char* text, WORD icon) {
  m_items.push_back(Item{id, 0, text ? text : "", icon, nullptr, nullptr});
  // Registering the id lets the base page's idle update find the button by it and set its state.
  AddCommandId(id);
}

void CWizardListPage::AddItem(UINT id, UINT captionStringId, WORD icon) {
  m_items.push_back(Item{id, captionStringId, {}, icon, nullptr, nullptr});
  AddCommandId(id);
}

std::string CWizardListPage::CaptionOf(const Item& item) const {
  // A string id wins over the item's own text. The string is loaded anew at each call, for
  // measuring, creating and drawing alike.
  if (!item.captionId) return item.text;
  char text[512] = "";
  ClModule::LoadString(item.captionId, text, sizeof text);
  return text;
}

int CWizardListPage::MeasureWidestLine(HDC dc, const std::string& text) const {
  int widest = 0;
  size_t start = 0;
  // GetTextExtentPoint32 does not break lines, so each line is measured by itself. Empty text
  // makes one pass and gives 0.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    SIZE size{};
    if (end > start) GetTextExtentPoint32A(dc, text.c_str() + start, static_cast<int>(end - start), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
    // CR LF counts as one break: in "One\r\nThree" the CR is at 3, end moves on to the LF at 4,
    // and the next line starts at 5.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return widest;
}

BOOL CWizardListPage::OnInitDialog() {
  const BOOL result = CWizardPage::OnInitDialog();
  if (m_captionId) {
    char caption[256] = "";
    ClModule::LoadString(m_captionId, caption, sizeof caption);
    SetWindowTextA(m_hWnd, caption);
  }
  LOGFONTA font{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // A positive height is that of the whole character cell; the zero width below lets the font
  // mapper choose a matching one.
  font.lfHeight = kCaptionHeight;
  font.lfWidth = 0;
  font.lfWeight = kBoldWeight;
  m_font = CreateFontIndirectA(&font);
  HDC dc = GetDC(m_hWnd);
  const HGDIOBJ old = SelectObject(dc, m_font);
  // The widest caption starts at 0 and grows in the loop, so the metrics are complete only after
  // the last item and LayOut must wait until then.
  m_metrics = ListPageMetrics{GetItemCount(), kButtonSize, 0};
  for (Item& item : m_items) {
    m_metrics.widestCaption = std::max(m_metrics.widestCaption, MeasureWidestLine(dc, CaptionOf(item)));
    item.button = CreateWindowExA(0, "TUIButton", "", kButtonStyle, 0, 0, kButtonSize, kButtonSize, m_hWnd,
                                  IdOf(static_cast<int>(item.id)), nullptr, nullptr);
    // Captions share the id -1 and are told apart by their window handle when they are drawn.
    item.caption = CreateWindowExA(kCaptionExStyle, "STATIC", CaptionOf(item).c_str(), kCaptionStyle, 0, 0, 0, 0,
                                   m_hWnd, IdOf(kNoId), nullptr, nullptr);
    ::SendMessageA(item.caption, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    if (m_icons)
      ::SendMessageA(item.button, TUI_BM_SETIMAGELIST, MAKELONG(item.icon, m_iconStyle),
                     reinterpret_cast<LPARAM>(m_icons));
  }
  // The old font goes back before the DC is released, so that m_font is not left selected and can
  // be deleted later.
  SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);
  RECT none{};
  m_scrollBar.Create(WS_CHILD | SBS_VERT, none, this, static_cast<UINT>(kNoId));
  if (HWND bar = m_scrollBar.GetSafeHwnd())
    SetWindowLongA(bar, GWL_EXSTYLE, GetWindowLongA(bar, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  LayOut();
  // The windows were created hidden and without a position; showing them only after LayOut keeps
  // them from appearing piled up in the corner.
  for (const Item& item : m_items) {
    ::ShowWindow(item.button, SW_SHOW);
    ::ShowWindow(item.caption, SW_SHOW);
  }
  return result;
}

void CWizardListPage::LayOut() {
  if (!m_hWnd) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL) + kScrollBarExtra;
  m_layout = LayOutListPage(m_metrics, SIZE{client.right, client.bottom}, m_scrollPosition, barWidth);
  // The layout may return another position than it was given, and the next scroll has to start
  // from the one in use.
  m_scrollPosition = m_layout.scrollPosition;
  if (HWND bar = m_scrollBar.GetSafeHwnd()) {
    if (m_layout.scrolls) {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      info.nMin = 0;
      info.nMax = m_layout.scrollMax;
      info.nPage = static_cast<UINT>(m_layout.scrollPage);
      info.nPos = m_scrollPosition;
      SetScrollInfo(bar, SB_CTL, &info, TRUE);
      const RECT& r = m_layout.scrollBar;
      ::SetWindowPos(bar, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(bar, m_layout.scrolls ? SW_SHOW : SW_HIDE);
  }
  // Rectangles are looked up by item index, while the count behind them was taken in OnInitDialog;
  // an item added after that would not be counted.
  for (size_t i = 0; i < m_items.size(); ++i) {
    const RECT& b = m_layout.buttons[i];
    const RECT& c = m_layout.captions[i];
    ::SetWindowPos(m_items[i].button, nullptr, b.left, b.top, b.right - b.left, b.bottom - b.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_items[i].caption, nullptr, c.left, c.top, c.right - c.left, c.bottom - c.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CWizardListPage::OnSizeMessage(WPARAM type, LPARAM) {
  // WM_SIZE can arrive while the page is still being created; an empty button list means that no
  // layout has run yet. A minimized page has no useful size.
  if (type != SIZE_MINIMIZED && !m_items.empty() && !m_layout.buttons.empty()) LayOut();
  return 0;
}

LRESULT CWizardListPage::OnVScrollMessage(WPARAM wParam, LPARAM) {
  const int next = ScrollListPage(m_scrollPosition, LOWORD(wParam), static_cast<short>(HIWORD(wParam)),
                                  m_layout.scrollMax, m_layout.scrollPage);
  // The bar does not move its own thumb, so the position is set even when the page stays where it
  // is.
  if (HWND bar = m_scrollBar.GetSafeHwnd()) SetScrollPos(bar, SB_CTL, next, TRUE);
  // At either end of the range the position does not change, and the layout and repaint are
  // skipped.
  if (next != m_scrollPosition) {
    m_scrollPosition = next;
    LayOut();
    // The captions are transparent, so the background under the moved items has to be erased too.
    // UpdateWindow paints at once instead of waiting for the queue to run empty.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
  }
  return 0;
}

LRESULT CWizardListPage::OnDrawItemMessage(WPARAM, LPARAM lParam) {
  const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (!draw) return FALSE;
  auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.caption == draw->hwndItem; });
  if (it == m_items.end()) return FALSE;
  const std::string text = CaptionOf(*it);
  HDC dc = draw->hDC;
  const HGDIOBJ old = SelectObject(dc, m_font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TUIGetColor(kCaptionColorIndex, m_tuiInfo.style));
  // DT_CALCRECT draws nothing but changes the rectangle to fit the wrapped text, hence a copy.
  RECT measured = draw->rcItem;
  DrawTextA(dc, text.c_str(), -1, &measured, kCaptionFormat | DT_CALCRECT);
  RECT r = draw->rcItem;
  const int height = measured.bottom - measured.top;
  // Centres the text vertically: 40 pixels of text in an 80 pixel caption start 20 down. Text
  // taller than the caption starts at its top, so the first lines stay visible.
  r.top += std::max(0, static_cast<int>(r.bottom - r.top) - height) / 2;
  DrawTextA(dc, text.c_str(), -1, &r, kCaptionFormat);
  SelectObject(dc, old);
  return TRUE;
}
