// A page of a tabbed dialog or wizard (CTUITabDialog): a skinned dialog
// made as a control-parent child of the tab dialog, with a title, a place in
// the chain of pages (previous and next links) and a modified flag that
// drives the dialog's Apply button.
#pragma once

#include "ui/tui/tui_dialog.h"

class CTUITabDialog;

// How a link's step counts: from the first page, from the page that holds
// the link (or the current page), or from the end.
enum TabLinkKind : int { kLinkAbsolute = 0, kLinkRelative = 1, kLinkFromEnd = 2 };

// The step of an open end: the chain goes on past what the dialog knows.
constexpr int kOpenEndStep = 10000;

struct TabPageLink {
  int step;
  int kind;
};

class CTUITabPage : public CTUIDialog {
  DECLARE_DYNAMIC(CTUITabPage)

 public:
  CTUITabPage(UINT templateId, UINT titleId, BOOL owned);

  // Rewrites the template as the skinned dialog does, and makes the page a
  // child of its dialog.
  BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit, HINSTANCE instance) override;
  // Asked for each button of the dialog (`current`: whether this is the page
  // shown); FALSE refuses the button.
  virtual BOOL OnButton(UINT id, BOOL current);
  // FALSE refuses to be left, or to be shown.
  virtual BOOL OnKillActive();
  virtual BOOL OnSetActive();
  // A page ends nothing itself: OK and Cancel belong to its dialog.
  void OnOK() override {}
  void OnCancel() override {}

  // The title: the string of the title id (FALSE when it does not fit),
  // else the window's text.
  BOOL GetTitle(char* buffer, int size) const;
  void EnableButton(UINT id, BOOL enable);
  void SetModified(BOOL modified = TRUE);
  BOOL IsModified() const { return m_modified; }
  void SetPreviousPage(int step, int kind);
  void SetNextPage(int step, int kind);
  TabPageLink GetPreviousLink() const { return m_previous; }
  TabPageLink GetNextLink() const { return m_next; }
  // A fixed place on the progress bar (0 to 1); negative: from the chain.
  void SetProgressPosition(double position) { m_progressPosition = position; }
  double GetProgressPosition() const { return m_progressPosition; }
  LPCSTR GetTemplate() const { return m_template; }
  BOOL IsOwned() const { return m_owned; }
  void SetOwned(BOOL owned) { m_owned = owned; }
  CTUITabDialog* GetOwner() const { return m_owner; }
  void SetOwner(CTUITabDialog* owner) { m_owner = owner; }

 private:
  void InitTabPage(LPCSTR pageTemplate, UINT titleId, BOOL owned);

  UINT m_titleId = 0;
  LPCSTR m_template = nullptr;
  BOOL m_owned = FALSE;
  double m_progressPosition = -1.0;
  CTUITabDialog* m_owner = nullptr;
  BOOL m_modified = FALSE;
  TabPageLink m_previous{-1, kLinkRelative};
  TabPageLink m_next{1, kLinkRelative};
};
