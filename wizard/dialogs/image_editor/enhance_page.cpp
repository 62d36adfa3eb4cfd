/*
 * Supplies what the Image Editor's tool pages share: their making by index, their window, access
 * to the editor's settings and the passing on of OK and Cancel. A page keeps a plain pointer to
 * the editor, which must outlive it.
 */
#include "wizard/dialogs/image_editor/enhance_page.h"

#include "wizard/dialogs/image_editor/brightness_page.h"
#include "wizard/dialogs/image_editor/color_balance_page.h"
#include "wizard/dialogs/image_editor/image_editor_dlg.h"
#include "wizard/dialogs/image_editor/red_eye_page.h"

CEnhancePage::CEnhancePage(CImageEditorDlg* editor, UINT templateId)
    : CBinderDialog(templateId, editor), m_editor(editor), m_templateId(templateId) {}

CEnhancePage::~CEnhancePage() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

std::unique_ptr<CEnhancePage> CEnhancePage::Make(int index, CImageEditorDlg* editor) {
  switch (index) {
    case kBrightness:
      return std::make_unique<CBrightnessPage>(editor);
    case kColorBalance:
      return std::make_unique<CColorBalancePage>(editor);
    case kRedEye:
      return std::make_unique<CRedEyePage>(editor);
    default:
      return nullptr;
  }
}

BOOL CEnhancePage::CreatePage() { return CBinderDialog::Create(m_templateId, m_editor); }

ClEnhanceSettings& CEnhancePage::Settings() const { return *m_editor->GetSettings(); }

// Posted rather than sent, so the page's own handler has returned before the editor acts on the
// command and destroys its page.
void CEnhancePage::OnOK() { m_editor->PostMessage(WM_COMMAND, IDOK); }

void CEnhancePage::OnCancel() { m_editor->PostMessage(WM_COMMAND, IDCANCEL); }
