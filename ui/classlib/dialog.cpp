/*
 * Runs dialogs on the platform's modeless dialog calls, with a modal loop of its own. Creation
 * passes the object's address to AfxDlgProc, which attaches it to the window at WM_INITDIALOG and
 * from then on feeds messages to the object's handlers. DoModal disables the owner, creates the
 * window and pumps messages until EndDialog sets m_endModal; the window itself is destroyed only
 * as DoModal leaves. Values pass between controls and members through UpdateData, where a refused
 * value travels as an exception and comes out as FALSE.
 */
#include "ui/classlib/dialog.h"

#include "platform/resources.h"
#include "platform/win/dispatch_guard.h"
#include "platform/win/test_support.h"
#include "ui/classlib/win_app.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, CDialog::OnOK)
ON_COMMAND(IDCANCEL, CDialog::OnCancel)
ON_MESSAGE(WM_KICKIDLE, CDialog::OnKickIdle)
ON_MESSAGE(WM_INITDIALOG, CDialog::HandleInitDialog)
END_MESSAGE_MAP()

namespace {

constexpr UINT kVKeyToItem = 0x002E;
constexpr UINT kCharToItem = 0x002F;
constexpr UINT kQueryDragIcon = 0x0037;
constexpr UINT kCompareItem = 0x0039;

// Messages whose dialog-procedure result is the answer itself rather than
// "handled" (the answer then goes through DWLP_MSGRESULT).
bool AnswersDirectly(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
         message == kCompareItem || message == kVKeyToItem || message == kCharToItem || message == kQueryDragIcon;
}

}  // namespace

void CDataExchange::Fail() {
  // The control is the one last named by PrepareCtrl; if that id was not found the handle is null
  // and the focus stays where it is.
  if (m_hWndLastControl) ::SetFocus(m_hWndLastControl);
  throw CUserException{};
}

HWND CDataExchange::PrepareCtrl(int id) {
  m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  return m_hWndLastControl;
}

INT_PTR CALLBACK AfxDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(window);
  // The lParam of WM_INITDIALOG is the `this` given at creation. Messages sent before it, such as
  // WM_SETFONT, find no object and are left to the system by the FALSE below.
  if (message == WM_INITDIALOG && !wnd) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->Attach(window);
    wnd = dialog;
  }
  if (!wnd) return FALSE;
  // Handlers can send further messages to the same dialog, so the flag is saved here and put back
  // after the call; otherwise an inner message would change the outer one's answer.
  const bool wasCalled = wnd->m_defaultCalled;
  wnd->m_dialogDefault = true;
  wnd->m_defaultCalled = false;
  const LRESULT result = AfxCallWndProc(wnd, window, message, wParam, lParam);
  const bool notHandled = wnd->m_defaultCalled;
  wnd->m_defaultCalled = wasCalled;
  if (notHandled) return FALSE;
  if (AnswersDirectly(message)) return static_cast<INT_PTR>(result);
  // The handler may have destroyed the window, and then there is nowhere to store the result.
  if (::IsWindow(window)) ::SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEA(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {
  if (IS_INTRESOURCE(templateName)) m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(templateName));
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  m_pParentWnd = parent;
  return TRUE;
}

UINT CDialog::GetTemplateId() const {
  return m_lpszTemplateName && IS_INTRESOURCE(m_lpszTemplateName)
             ? LOWORD(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName))
             : 0;
}

HINSTANCE CDialog::FindResourceModule(LPCSTR name, LPCSTR type) const {
  HINSTANCE module = GetResourceModule();
  return ::FindResourceA(module, name, type) ? module : nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEA(templateId), parent); }

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  // A help id set earlier, by a constructor or SetHelpId, is kept.
  if (IS_INTRESOURCE(templateName) && m_nIDHelp == 0) m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(templateName));
  HINSTANCE module = FindResourceModule(templateName, RT_DIALOG);
  HRSRC found = module ? ::FindResourceA(module, templateName, RT_DIALOG) : nullptr;
  const auto* dialogTemplate =
      found ? static_cast<const DLGTEMPLATE*>(::LockResource(::LoadResource(module, found))) : nullptr;
  return dialogTemplate && CreateIndirect(dialogTemplate, parent, nullptr, module);
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit, HINSTANCE instance) {
  if (!dialogTemplate) return FALSE;
  m_pParentWnd = parent;
  m_lpDialogInit = dialogInit;
  HWND owner = parent ? parent->m_hWnd : nullptr;
  HWND window = ::CreateDialogIndirectParamA(instance ? instance : GetResourceModule(), dialogTemplate, owner,
                                             &AfxDlgProc, reinterpret_cast<LPARAM>(this));
  return window != nullptr;
}

INT_PTR CDialog::DoModal() {
  const DLGTEMPLATE* dialogTemplate = m_lpDialogTemplate;
  HINSTANCE module = GetResourceModule();
  if (m_lpszTemplateName) {
    module = FindResourceModule(m_lpszTemplateName, RT_DIALOG);
    HRSRC found = module ? ::FindResourceA(module, m_lpszTemplateName, RT_DIALOG) : nullptr;
    dialogTemplate = found ? static_cast<const DLGTEMPLATE*>(::LockResource(::LoadResource(module, found))) : nullptr;
  } else if (m_hDialogTemplate) {
    dialogTemplate = static_cast<const DLGTEMPLATE*>(::LockResource(m_hDialogTemplate));
  }
  if (!dialogTemplate) return -1;

  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  // A parent may be a child window. Disabling only that would leave the rest of its frame usable,
  // so the top-level window above it is taken.
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  m_modal = true;
  m_endModal = false;
  m_nModalResult = -1;
  // Remembered so that an owner disabled before, for example by an outer modal dialog, is not
  // enabled when this one ends.
  const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  // The owner is disabled while the dialog is up; EndDialog in
  // WM_INITDIALOG gives the result without the loop.
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  HWND window =
      ::CreateDialogIndirectParamA(module, dialogTemplate, owner, &AfxDlgProc, reinterpret_cast<LPARAM>(this));
  // However the loop is left, the owner is enabled again and the dialog goes.
  auto finish = [&] {
    // The owner is enabled before the dialog is hidden and destroyed: a disabled window can't take
    // the activation, which would then go to some other window.
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
    if (window && ::IsWindow(window)) {
      ::ShowWindow(window, SW_HIDE);
      if (owner) ::SetActiveWindow(owner);
      ::DestroyWindow(window);
    }
    m_modal = false;
  };
  try {
    // m_endModal is already set when a handler ended the dialog during creation; it is then never
    // shown, and its result is returned all the same.
    if (window && !m_endModal) {
      ::ShowWindow(window, SW_SHOW);
      RunModalLoop();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return window ? m_nModalResult : -1;
}

int CDialog::RunModalLoop() {
  vrwin::RunModalLoopHook(m_hWnd);
  LONG idleCount = 0;
  bool idle = true;
  // The loop also ends when m_hWnd becomes null, which happens if a handler destroys the window
  // without calling EndDialog.
  while (!m_endModal && m_hWnd) {
    MSG msg;
    // Idle turns while nothing waits; the dialog stops them by answering 0.
    while (idle && !m_endModal && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // Stays false if the handler throws, so a failing idle handler is not called again until
      // another message has come in.
      bool more = false;
      VrGuardDispatch(nullptr, [&] { more = SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++) != 0; });
      if (!more) idle = false;
    }
    if (m_endModal || !m_hWnd) break;
    // GetMessage gives 0 for WM_QUIT, which it has taken off the queue. It is posted again so the
    // outer loop ends too, and this dialog closes as cancelled.
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      EndDialog(IDCANCEL);
      break;
    }
    // The last guard of the dialog's windows: an exception out of a window
    // procedure is reported and the dialog goes on.
    VrGuardDispatch(&msg, [&] {
      // The windows' own key handling comes first, then the dialog's keyboard navigation.
      // IsDialogMessage dispatches what it handles, so dispatching again would deliver the message
      // twice.
      if (!WalkPreTranslateTree(&msg) && !::IsDialogMessageA(m_hWnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    });
    // Input and paint start idle work again.
    if (msg.message != WM_TIMER && msg.message != WM_NULL) {
      // WM_TIMER and WM_NULL are left out above, so a running timer does not set off a round of
      // idle work at every tick.
      idle = true;
      idleCount = 0;
    }
  }
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (m_modal) {
    // Only asks the loop to stop. The window lives on until DoModal cleans up, so a handler that
    // calls this can still use its controls.
    m_endModal = true;
    if (m_hWnd) PostMessage(WM_NULL);  // wakes the loop
  } else if (m_hWnd) {
    ::EndDialog(m_hWnd, result);
  }
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A refused value keeps the dialog open, with the focus on the control at fault if the exchange
  // named one.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Only CUserException is caught; others pass to the caller. Members saved before the refused value
// keep their new contents, as nothing is rolled back.
BOOL CDialog::UpdateData(BOOL save) {
  CDataExchange exchange(this, save);
  try {
    DoDataExchange(&exchange);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The result goes back to the system unchanged: TRUE lets it set the focus to the default control,
// FALSE means the handler has set it.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

LRESULT CDialog::OnKickIdle(WPARAM, LPARAM) {
  // Controls follow their update handlers; the loop idles once per burst.
  UpdateDialogControls(this, FALSE);
  return 0;
}
