// A self-laying-out container of pages: a tabbed property dialog, or (in
// wizard mode) a wizard whose pages follow their links, with a step list, a
// header, a side picture and a progress bar. It builds its own template,
// creates its pages as children, sizes itself around the largest page and
// routes its buttons through the pages before acting on them.
#pragma once

#include <string>
#include <vector>

#include "ui/tui/tui_dialog.h"
#include "ui/tui/tui_tab_page.h"

// Options of RunModal.
enum TabDialogOption : UINT {
  kTabWizard = 0x001,
  kTabClientEdge = 0x002,
  kTabPageFrame = 0x004,
  kTabSizePages = 0x008,
  kTabSeparator = 0x010,
  kTabProgress = 0x020,
  kTabStepList = 0x040,
  kTabSidePicture = 0x080,  // set by the dialog when it has a side picture
  kTabHeader = 0x100,
  kTabSidePane = 0x200,
};

// Controls of a tab dialog.
enum TabDialogControl : int {
  kTabStripId = 4000,
  kTabProgressId = 4001,
  kTabStepListId = 4002,
  kTabSidePictureId = 4003,
  kTabHeaderId = 4004,
  kTabSidePaneId = 4005,
  kTabSeparatorId = 4006,
};

// Buttons and the strings of their captions.
enum TabDialogButton : UINT {
  kTabOk = 1,
  kTabCancel = 2,
  kTabApply = 6,
  kTabPrevious = 100,
  kTabNext = 101,
  kTabHelp = 57670,
};
enum TabDialogString : UINT {
  kTabHelpText = 2001,
  kTabApplyText = 2002,
  kTabCancelText = 2003,
  kTabOkText = 2004,
  kTabPreviousText = 2005,
  kTabNextText = 2006,
};

// A button entry; a table of them ends with id 0.
struct TabButtonEntry {
  UINT id;
  UINT captionId;
  UINT options;  // kTabButtonGap: a gap of two margins follows the button
};
constexpr UINT kTabButtonGap = 0x1;

// A colour value with any of these bits is no colour.
constexpr COLORREF kTabNoColor = 0xFF000000;

class CTUITabDialog : public CTUIDialog {
  DECLARE_DYNAMIC(CTUITabDialog)

 public:
  CTUITabDialog();
  ~CTUITabDialog() override;

  // Lays out the dialog and shows the start page.
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Builds the dialog's template and runs it; 1 after OK, 0 after Cancel.
  virtual int RunModal(UINT options);
  // The dialog's own part of a button the pages agreed to.
  virtual BOOL OnButton(UINT id);
  virtual void RefreshDecorations();
  // Makes the side pane (control kTabSidePaneId) of option kTabSidePane.
  virtual void CreateSidePane(int left, int top, int right, int bottom);

  BOOL AppendPage(CTUITabPage* page);
  BOOL AddPage(CTUITabPage* page, BOOL owned);
  BOOL AddButton(UINT id, UINT captionId, UINT options);
  BOOL AddButtons(const TabButtonEntry* table);
  // OK, Cancel, Apply, Help from the left.
  BOOL AddDefaultButtons();
  // Previous, Next, a gap, Cancel from the left.
  BOOL AddWizardButtons(BOOL add);

  // The page index of a link, -1 when none; a relative link counts from
  // `base`, or from the current page when `base` is negative.
  int ResolveLink(int step, int kind, int base) const;
  BOOL ShowPage(int index);
  BOOL HidePage(int index);
  BOOL SetActivePage(int step, int kind);
  void EnableButton(UINT id, BOOL enable);
  void OnPageModified(BOOL modified);
  void UpdateNavButtons(int index);
  void UpdateProgress(int index);
  void RefreshNav();

  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CTUITabPage* GetPage(int index) const { return IsPage(index) ? m_pages[static_cast<size_t>(index)] : nullptr; }
  int GetCurrentPage() const { return m_current; }
  BOOL GetButtonAccepted() const { return m_buttonAccepted; }
  UINT GetOptions() const { return m_options; }

  // Set by a derived class before RunModal.
  void SetStartPage(int index) { m_startPage = index; }
  void SetBackgroundColor(COLORREF color) { m_background = color; }
  void SetSideSize(int width, int height) {
    m_sideWidth = width;
    m_sideHeight = height;
  }
  void SetSidePicture(HBITMAP picture) { m_sidePicture = picture; }
  void SetStepListPicture(HBITMAP picture) { m_stepListPicture = picture; }
  void SetStepListColors(COLORREF text, COLORREF background) {
    m_stepListText = text;
    m_stepListBackground = background;
  }
  void SetCaption(const char* caption) { m_caption = caption ? caption : ""; }
  // Where the index of the page shown last is kept, under HKEY_CURRENT_USER.
  void SetRegistryPlace(const char* key, const char* value) {
    m_registryKey = key ? key : "";
    m_registryValue = value ? value : "";
  }

 protected:
  bool IsPage(int index) const { return index >= 0 && index < GetPageCount(); }
  bool IsButton(UINT id) const;
  // The button Enter presses: Next in a wizard while it can go on, else OK;
  // 0 when the dialog has neither.
  virtual UINT DefaultButton() const;
  // Moves the focus into the shown page when it is where keys go unseen.
  void KeepFocusShown(int index);
  void OnDrawItem(const DRAWITEMSTRUCT& item);
  void DrawHeader(const DRAWITEMSTRUCT& item);
  void DrawSidePicture(const DRAWITEMSTRUCT& item);
  void DrawStepList(const DRAWITEMSTRUCT& item);
  void CreateSideDecorations();
  // The tab strip's position of a page, -1 when none.
  int FindTab(int index) const;
  void OnTabChanged();
  bool UseRegistry() const { return !m_registryKey.empty() && !m_registryValue.empty(); }

  UINT m_options = 0;
  int m_startPage = -1;
  COLORREF m_background = kTabNoColor;
  int m_sideWidth = 0;
  int m_sideHeight = 0;
  HBITMAP m_sidePicture = nullptr;
  HBITMAP m_stepListPicture = nullptr;
  std::vector<CTUITabPage*> m_pages;
  std::vector<TabButtonEntry> m_buttons;
  std::string m_caption;
  std::string m_registryKey;
  std::string m_registryValue;
  int m_current = -1;
  BOOL m_pageModified = FALSE;
  RECT m_sideRect{};
  COLORREF m_stepListText = kTabNoColor;
  COLORREF m_stepListBackground = kTabNoColor;
  HBITMAP m_checkMarks = nullptr;
  BOOL m_buttonAccepted = FALSE;
  HBRUSH m_backgroundBrush = nullptr;
  HFONT m_headerFont = nullptr;
};
