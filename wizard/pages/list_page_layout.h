// Where the list page puts its items: a pure function of the item count,
// the sizes the captions need, the client size and the scroll position, so
// that the rules are tested without a window.
#pragma once

#include <vector>

#include "platform/win/win.h"

struct ListPageMetrics {
  int count = 0;
  int buttonSize = 80;
  int widestCaption = 0;  // pixels, in the bold font
};

struct ListPageLayout {
  bool scrolls = false;  // the scroll bar shows
  int scrollMax = 0;     // the scroll range 0..scrollMax, a page of scrollPage
  int scrollPage = 0;
  int scrollPosition = 0;  // clamped
  RECT scrollBar{};
  int buttonX = 0;
  int captionWidth = 0;
  std::vector<RECT> buttons;
  std::vector<RECT> captions;
};

// The width the text column needs and the height of the content.
int ListPageTextColumnWidth(const ListPageMetrics& metrics);
int ListPageContentHeight(const ListPageMetrics& metrics);
// `scrollBarWidth` is the width the bar takes when it shows.
ListPageLayout LayOutListPage(const ListPageMetrics& metrics, SIZE client, int scrollPosition, int scrollBarWidth);
// The position after a WM_VSCROLL code: 1 pixel a line, half a page a page
// (1 for pages of 3 or less), the thumb's for thumb codes; held to the range.
int ScrollListPage(int position, int code, int thumb, int maximum, int page);
