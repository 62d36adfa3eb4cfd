/*
 * Places a column of buttons with captions in a client area and moves its scroll position, keeping
 * no state between calls. The content height decides the mode: height left over is spread around
 * the items, otherwise a scroll bar takes part of the width and the scroll position shifts the
 * items up. Every position returned is held to 0..maximum - page + 1, so the last pixel stays
 * reachable.
 */
#include "wizard/pages/list_page_layout.h"

#include <algorithm>

namespace {

// Room beside the button and caption, and between items.
constexpr int kTextColumnExtra = 58;
constexpr int kItemSpacing = 10;
constexpr int kContentExtra = 40;
constexpr int kMarginBase = 20;
constexpr int kGapBase = 18;
constexpr int kWidthShares = 9;
constexpr int kSmallPage = 3;

}  // namespace

int ListPageTextColumnWidth(const ListPageMetrics& m) { return m.widestCaption + m.buttonSize + kTextColumnExtra; }

int ListPageContentHeight(const ListPageMetrics& m) { return m.count * (m.buttonSize + kItemSpacing) + kContentExtra; }

ListPageLayout LayOutListPage(const ListPageMetrics& m, SIZE client, int scrollPosition, int scrollBarWidth) {
  ListPageLayout out;
  const int content = ListPageContentHeight(m);
  const int free = std::max(0, static_cast<int>(client.cy) - content);
  // The top margin takes one share and each gap two. With 3 buttons of 80 the content is 310; a
  // client height of 410 leaves 100 free, so a share is 100 / 10 = 10 and a gap 30.
  const int share = free / (2 * m.count + 4);
  const int itemGap = 2 * share + kItemSpacing;
  const int topMargin = share + kMarginBase;
  int width = client.cx;
  out.scrollMax = std::max(0, content - 1);
  out.scrollPage = std::max(0, static_cast<int>(client.cy));
  if (free > 0) {
    out.scrollPosition = 0;
  } else {
    out.scrolls = true;
    // An exact fit also scrolls, as free is then 0. Content of 310 in a height of 200 gives
    // scrollMax 309 and positions 0 to 110.
    out.scrollPosition = std::clamp(scrollPosition, 0, std::max(0, out.scrollMax - out.scrollPage + 1));
    width = std::max(0, width - scrollBarWidth);
    out.scrollBar = RECT{width, 0, width + scrollBarWidth, client.cy};
  }
  // Width beyond the text column goes in ninths: two to the left margin, one between button and
  // caption, four to the caption and two to the right.
  const int h = std::max(0, width - ListPageTextColumnWidth(m)) / kWidthShares;
  out.buttonX = 2 * h + kMarginBase;
  const int captionGap = h + kGapBase;
  out.captionWidth = std::max(0, width - m.buttonSize - 5 * h - kTextColumnExtra);
  int y = topMargin - out.scrollPosition;
  for (int i = 0; i < m.count; ++i) {
    out.buttons.push_back(RECT{out.buttonX, y, out.buttonX + m.buttonSize, y + m.buttonSize});
    const int captionX = out.buttonX + captionGap + m.buttonSize;
    out.captions.push_back(RECT{captionX, y, captionX + out.captionWidth, y + m.buttonSize});
    y += itemGap + m.buttonSize;
  }
  return out;
}

int ScrollListPage(int position, int code, int thumb, int maximum, int page) {
  // At least 1, since half of a page of 1 would be 0 and paging would not move.
  const int halfPage = page <= kSmallPage ? 1 : page / 2;
  int next = position;
  switch (code) {
    case SB_LINEUP:
      if (position > 0) next = position - 1;
      break;
    case SB_LINEDOWN:
      if (position <= maximum - page) next = position + 1;
      break;
    case SB_PAGEUP:
      next = position - halfPage;
      break;
    case SB_PAGEDOWN:
      next = position + halfPage;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      next = thumb;
      break;
    default:
      break;
  }
  return std::clamp(next, 0, std::max(0, maximum - page + 1));
}
