// Property pages of the framework: tab pages whose controls show tool tips
// from the string table, and pages bound to a record through a chain of
// control binders, whose Apply and OK store the record.
#pragma once

#include "core/framework/dlg_binder.h"
#include "ui/tui/tui_tab_page.h"

class CTAFPropertyPage : public CTUITabPage {
  DECLARE_DYNAMIC(CTAFPropertyPage)

 public:
  CTAFPropertyPage(UINT templateId, UINT titleId, BOOL owned) : CTUITabPage(templateId, titleId, owned) {}

  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CTAFPropertyPageHandler : public CTAFPropertyPage {
  DECLARE_DYNAMIC(CTAFPropertyPageHandler)

 public:
  CTAFPropertyPageHandler(UINT templateId, UINT titleId, BOOL owned);
  // Detaches the binder chain first.
  ~CTAFPropertyPageHandler() override;

  // The chain sees every message first; WM_INITDIALOG attaches it and loads
  // the record, and a chain that fails stops the page's own initialisation.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // OK and Apply store the record.
  BOOL OnButton(UINT id, BOOL current) override;
  // Stores every binder's value into the bound record and clears the
  // modified flag.
  virtual BOOL Apply();
  // A bound control changed (after the page was marked modified).
  virtual void OnBinderChanged(UINT, BOOL) {}

  // The head of the page's binder chain: a changed control marks the page
  // modified.
  class Root : public ClDlgBinderRoot {
   public:
    explicit Root(CTAFPropertyPageHandler* page) : m_page(page) {}
    void OnChanged(UINT controlId, BOOL tracking) override;
    BOOL Attach(HWND dialog, LPARAM lParam) override;

   private:
    CTAFPropertyPageHandler* m_page;
  };
  Root& GetRoot() { return m_root; }

 protected:
  Root m_root{this};
};
