// A dialog made from a template, modal (DoModal) or modeless (Create). The
// modal loop is the library's own: while no message waits it sends the
// dialog WM_KICKIDLE (idle work such as greying buttons), and it runs the
// window layer's modal-loop hook when it starts, so tests can answer it.
#pragma once

#include "ui/classlib/wnd.h"

class CDialog;

// Moves values between a dialog's controls and its members (DoDataExchange).
class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  // Called by an exchange that found a bad value: the control gets the
  // focus and the exchange stops (it throws CUserException).
  [[noreturn]] void Fail();
  // Names the control the following checks are about.
  HWND PrepareCtrl(int id);

  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  HWND m_hWndLastControl = nullptr;
};

// Thrown by CDataExchange::Fail once the user has been told.
struct CUserException {};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  // A template found by name (or a resource id made into a name); the name
  // is kept, not copied.
  explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);

  // A modal dialog from a template in memory, which must outlive DoModal.
  BOOL InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
  // Shows the dialog and runs its loop until EndDialog; returns its
  // result, -1 when it could not be made. The template is, in this order,
  // the named resource, the loaded template handle or the template in
  // memory.
  virtual INT_PTR DoModal();
  // Modeless dialogs: from a resource, or from a template in memory (made
  // with `instance`'s controls, the resource module's when null).
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
  BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr, void* dialogInit = nullptr,
                      HINSTANCE instance = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange*) {}
  // Controls to members (`save`) or back; false when a value was refused.
  BOOL UpdateData(BOOL save = TRUE);
  // Commands a dialog does not handle go to the application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // Where templates are found (the program's module when null).
  void SetResourceModule(HINSTANCE module) { m_module = module; }
  HINSTANCE GetResourceModule() const { return m_module ? m_module : ::GetModuleHandleA(nullptr); }
  // The module that holds a resource: the resource module when it has it,
  // else null.
  HINSTANCE FindResourceModule(LPCSTR name, LPCSTR type) const;
  // The template's resource id; 0 for a template given by a string name or
  // in memory.
  UINT GetTemplateId() const;
  UINT GetHelpId() const { return m_nIDHelp; }
  void SetHelpId(UINT id) { m_nIDHelp = id; }
  BOOL IsModal() const { return m_modal; }

 protected:
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  LRESULT HandleInitDialog(WPARAM, LPARAM);
  // The modal loop; returns the result given to EndDialog.
  int RunModalLoop();

  // Where the template comes from; DoModal takes the first one set.
  LPCSTR m_lpszTemplateName = nullptr;
  HGLOBAL m_hDialogTemplate = nullptr;
  const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
  void* m_lpDialogInit = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;
  HINSTANCE m_module = nullptr;
  int m_nModalResult = -1;
  bool m_modal = false;
  bool m_endModal = false;

  DECLARE_MESSAGE_MAP()
};

INT_PTR CALLBACK AfxDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
