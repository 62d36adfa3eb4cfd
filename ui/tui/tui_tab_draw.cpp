// The tab dialog's owner-drawn decorations: the header, the side picture
// and the step list.
#include <algorithm>
#include <set>

#include "platform/win/gdi.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

constexpr int kTitleMax = 260;
constexpr int kHeaderTextColor = 7;
constexpr int kHeaderBackColor = 0;
constexpr int kHeaderRuleHeight = 2;
constexpr int kMarkSize = 16;
constexpr int kMarkLeft = 4;
constexpr int kCheckCell = 0;
constexpr int kTriangleCell = 16;
constexpr int kTextIndent = 8;
constexpr DWORD kMarkRop = 0xCCAA0000;  // the source where the mask is 0, the destination elsewhere
constexpr UINT kStepTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr char kOpenEndText[] = "...";

// Draws a step's text at `top` and gives the height it took.
int DrawStepText(HDC dc, const char* text, RECT bounds) {
  // DT_CALCRECT rewrites the rectangle it is given, so the measuring pass works on a copy and the
  // drawing pass still wraps within the full bounds.
  RECT measured = bounds;
  ::DrawTextA(dc, text, -1, &measured, kStepTextFormat | DT_CALCRECT);
  ::DrawTextA(dc, text, -1, &bounds, kStepTextFormat);
  return measured.bottom - measured.top;
}

}  // namespace

// CtlID picks the painter; the ids are those given to the owner-drawn statics in OnInitDialog and
// CreateSideDecorations. A control with another id is left unpainted here.
void CTUITabDialog::OnDrawItem(const DRAWITEMSTRUCT& item) {
  switch (item.CtlID) {
    case kTabHeaderId:
      DrawHeader(item);
      break;
    case kTabSidePictureId:
      DrawSidePicture(item);
      break;
    case kTabStepListId:
      DrawStepList(item);
      break;
    default:
      break;
  }
}

void CTUITabDialog::DrawHeader(const DRAWITEMSTRUCT& item) {
  const CTUITabPage* page = GetPage(m_current);
  if (!page) return;
  char title[kTitleMax + 1] = "";
  // GetTitle can fail, for example on a title too long for the buffer; the header then shows just
  // its background and rule.
  if (!page->GetTitle(title, sizeof title)) title[0] = '\0';
  const TUISTYLE style = m_tuiInfo.style;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  HBRUSH back = ::CreateSolidBrush(TUIGetColor(kHeaderBackColor, style));
  ::FillRect(dc, &r, back);
  ::DeleteObject(back);
  // Without a header font the DC keeps its own font, and the null oldFont skips the restore below.
  HGDIOBJ oldFont = m_headerFont ? ::SelectObject(dc, m_headerFont) : nullptr;
  ::SetTextColor(dc, TUIGetColor(kHeaderTextColor, style));
  ::SetBkColor(dc, TUIGetColor(kHeaderBackColor, style));
  ::SetBkMode(dc, OPAQUE);
  ::DrawTextA(dc, title, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  if (oldFont) ::SelectObject(dc, oldFont);
  // The rule is painted after the text, over the bottom two pixels of the item, so tall glyphs
  // cannot cover it.
  RECT rule{r.left, r.bottom - kHeaderRuleHeight, r.right, r.bottom};
  HBRUSH line = ::CreateSolidBrush(TUIGetColor(kHeaderTextColor, style));
  ::FillRect(dc, &rule, line);
  ::DeleteObject(line);
}

void CTUITabDialog::DrawSidePicture(const DRAWITEMSTRUCT& item) {
  if (!m_sidePicture) return;
  BITMAP info{};
  if (!::GetObjectA(m_sidePicture, sizeof info, &info)) return;
  HDC memory = ::CreateCompatibleDC(item.hDC);
  // A bitmap can be selected into only one DC at a time, so it is swapped out again before the
  // memory DC goes; otherwise the next paint could not select it.
  HGDIOBJ old = ::SelectObject(memory, m_sidePicture);
  const RECT& r = item.rcItem;
  ::SetStretchBltMode(item.hDC, HALFTONE);
  ::StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth, info.bmHeight,
               SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// Paints the background, then follows the chain of next links from page 0, writing one title per
// step below the previous one. Pages that the chain does not reach are not listed.
void CTUITabDialog::DrawStepList(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  if (m_stepListPicture) {
    BITMAP info{};
    ::GetObjectA(m_stepListPicture, sizeof info, &info);
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, m_stepListPicture);
    ::SetStretchBltMode(dc, HALFTONE);
    ::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth, info.bmHeight,
                 SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  } else {
    HBRUSH back = ::CreateSolidBrush(m_stepListBackground & kTabNoColor ? 0 : m_stepListBackground);
    ::FillRect(dc, &r, back);
    ::DeleteObject(back);
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_stepListText & kTabNoColor ? 0 : m_stepListText);
  HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEVICE_DEFAULT_FONT));

  const int iconWidth = ::GetSystemMetrics(SM_CXSMICON);
  const int iconHeight = ::GetSystemMetrics(SM_CYSMICON);
  // The left edge leaves a column for the marks; top moves down with each step while right and
  // bottom stay fixed.
  RECT text{r.left + iconWidth + kTextIndent, r.top + iconHeight / 2, r.right, r.bottom};
  HDC marks = m_checkMarks ? ::CreateCompatibleDC(dc) : nullptr;
  HGDIOBJ oldMarks = marks ? ::SelectObject(marks, m_checkMarks) : nullptr;
  // The walk stops at a page it has already passed: a cyclic chain ends.
  std::set<int> visited;
  for (int index = 0; IsPage(index) && visited.insert(index).second;) {
    const CTUITabPage* page = m_pages[static_cast<size_t>(index)];
    // The mark depends on the page index, not on the position in the chain: with m_current 2,
    // pages 0 and 1 get the check, page 2 the triangle and page 3 nothing.
    const int cell = index == m_current ? kTriangleCell : index < m_current ? kCheckCell : -1;
    if (marks && cell >= 0)
      ::MaskBlt(dc, r.left + kMarkLeft, text.top, kMarkSize, kMarkSize, marks, cell, 0, m_checkMarks, cell, 0,
                kMarkRop);
    char title[kTitleMax + 1] = "";
    if (!page->GetTitle(title, sizeof title)) title[0] = '\0';
    const int height = DrawStepText(dc, title, text);
    // A step takes at least the icon height plus half of it as spacing: with 16-pixel icons, text
    // 13 high advances 24 and text 40 high advances 48.
    text.top += std::max(height, iconHeight) + iconHeight / 2;
    const TabPageLink next = page->GetNextLink();
    // The open end is a marker and not a distance, so it must be caught before ResolveLink treats
    // the step as a number.
    if (next.step == kOpenEndStep) {
      DrawStepText(dc, kOpenEndText, text);
      break;
    }
    // A link that leads to no page ends the walk through the IsPage test.
    index = ResolveLink(next.step, next.kind, index);
  }
  if (marks) {
    ::SelectObject(marks, oldMarks);
    ::DeleteDC(marks);
  }
  ::SelectObject(dc, oldFont);
}
