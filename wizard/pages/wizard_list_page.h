// A step page of large icon buttons, each with a bold caption beside it,
// in a column that spreads out when there is room and scrolls pixel by
// pixel when there is not. The derived page fills the icons and adds the
// items before the page is made.
#pragma once

#include <string>
#include <vector>

#include "ui/tui/tui_controls.h"
#include "wizard/pages/list_page_layout.h"
#include "wizard/pages/wizard_page.h"

class CWizardListPage : public CWizardPage {
 public:
  static constexpr int kButtonSize = 80;
  static constexpr int kCaptionHeight = 20;
  static constexpr int kCaptionColorIndex = 7;

  // `captionId`: the string shown as the page's text, 0 for none.
  explicit CWizardListPage(UINT captionId);
  ~CWizardListPage() override;

  // An item whose caption is the text (a copy is kept), or a string id.
  void AddItem(UINT id, const char* text, WORD icon);
  void AddItem(UINT id, UINT captionStringId, WORD icon);

  BOOL OnInitDialog() override;
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  HWND GetItemButton(int index) const { return m_items[static_cast<size_t>(index)].button; }
  HWND GetItemCaption(int index) const { return m_items[static_cast<size_t>(index)].caption; }
  HWND GetScrollBar() const { return m_scrollBar.GetSafeHwnd(); }
  int GetScrollPosition() const { return m_scrollPosition; }

 protected:
  LRESULT OnSizeMessage(WPARAM type, LPARAM);
  LRESULT OnVScrollMessage(WPARAM wParam, LPARAM);
  LRESULT OnDrawItemMessage(WPARAM, LPARAM item);

  DECLARE_MESSAGE_MAP()

  HIMAGELIST m_icons = nullptr;  // the derived page's; destroyed with the page
  WORD m_iconStyle = 0;          // the high word of the icon message

 private:
  struct Item {
    UINT id;
    UINT captionId;    // a string id, or 0 with the text below
    std::string text;  // the caption's own text
    WORD icon;
    HWND button;
    HWND caption;
  };

  std::string CaptionOf(const Item& item) const;
  int MeasureWidestLine(HDC dc, const std::string& text) const;
  void LayOut();

  std::vector<Item> m_items;
  UINT m_captionId;
  HFONT m_font = nullptr;
  ListPageMetrics m_metrics;
  int m_scrollPosition = 0;
  ListPageLayout m_layout;
  CTUIScrollBar m_scrollBar;
};
