// The base of the main wizard's step pages: a property page of the tab
// dialog with a tinted picture in its bottom-right corner over a gradient,
// commands of the application's range passed on to a target of the page and
// then to the wizard, and the state of its registered controls brought up to
// date on idle turns and when the busy level changes. Enter and Escape end
// nothing.
#pragma once

#include <vector>

#include "core/framework/taf_property_page.h"
#include "show/change_listener.h"

class CWizardPage : public CTAFPropertyPageHandler, public ClChangeListener {
 public:
  // The range of command ids a page passes on.
  static constexpr UINT kFirstRoutedId = 0x8000;
  static constexpr UINT kLastRoutedId = 0xEFFF;
  // The shift of the gradient from the skin colour at the top and bottom.
  static constexpr int kGradientShift = 20;

  explicit CWizardPage(UINT templateId);
  ~CWizardPage() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnInitDialog() override;
  // Escape typed inside the page is the page's own Cancel, which does
  // nothing: it never reaches the wizard's Close.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Brings the command states up to date; the page agrees.
  BOOL OnSetActive() override;
  // The busy level changed: the command states follow on the next turn.
  virtual void OnBusyChanged(BOOL enable);
  // The wizard is about to open a project while this page shows.
  virtual void OnProjectOpening() {}
  int OnChange(int code, int param) override;

  // Shared by the pages' command-update entries.
  void OnUpdateEnableWhenNotBusy(CCmdUI* state);

  void SetCommandTarget(CCmdTarget* target) { m_commandTarget = target; }
  CCmdTarget* GetCommandTarget() const { return m_commandTarget; }
  const std::vector<UINT>& GetCommandIds() const { return m_commandIds; }

 protected:
  // Registers a control whose state comes from command updates.
  void AddCommandId(UINT id) { m_commandIds.push_back(id); }
  LRESULT OnEraseBackground(WPARAM dc, LPARAM);
  LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()

  UINT m_backgroundId = 0;
  std::vector<UINT> m_commandIds;
  CCmdTarget* m_commandTarget = nullptr;

 private:
  HBITMAP m_background = nullptr;
  int m_backgroundWidth = 0;
  int m_backgroundHeight = 0;
};
