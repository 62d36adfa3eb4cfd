/*
 * Turns presses in the editor's view and the page's buttons into changes of the red-eye boxes in
 * the editor's settings. A press travels from the view's tool to OnToolChanged, which adds a box;
 * the buttons clear, undo or redo. A change then goes through ApplyAndUpdate, which has the editor
 * redo its preview and sets the Undo and Redo buttons. The view gets the tool in OnInitDialog and
 * gives it up when the page's window is destroyed, so the editor must outlive that window.
 */
#include "wizard/dialogs/image_editor/red_eye_page.h"

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/enhance_settings.h"
#include "ui/tui/tui_api.h"
#include "wizard/dialogs/image_editor/button_icon.h"
#include "wizard/dialogs/image_editor/image_editor_dlg.h"
#include "wizard/dialogs/image_editor/red_eye_tool.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CRedEyePage, CEnhancePage)
ON_BN_CLICKED(IDC_RED_EYE_REMOVE_ALL, CRedEyePage::OnRemoveAll)
ON_BN_CLICKED(IDC_RED_EYE_UNDO, CRedEyePage::OnUndo)
ON_BN_CLICKED(IDC_RED_EYE_REDO, CRedEyePage::OnRedo)
ON_MESSAGE(WM_DESTROY, CRedEyePage::OnDestroyMessage)
END_MESSAGE_MAP()

namespace {

constexpr int kUndoCell = 32;
constexpr int kCellsPerButton = 3;
constexpr int kThreePictures = 1;

HCURSOR RedEyeCursor() { return ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_RED_EYE_CURSOR)); }

}  // namespace

CRedEyePage::CRedEyePage(CImageEditorDlg* editor) : CEnhancePage(editor, IDD_RED_EYE_PAGE) {}

CRedEyePage::~CRedEyePage() {
  // Destroyed here, while the object is still a CRedEyePage, so that WM_DESTROY can reach this
  // class's handler and the view lets go of a tool that reports to this page.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CRedEyePage::OnInitDialog() {
  CEnhancePage::OnInitDialog();
  PutPicturesOnButtons();
  auto* tool = new CRedEyeTool(this, RedEyeCursor());
  // Remembers whether the view took the tool, so that OnDestroyMessage releases only what was set.
  // The page then drops its own reference and keeps no pointer to the tool.
  m_holdsTool = m_editor->GetView().SetTool(tool) != FALSE;
  tool->Release();
  UpdateButtons();
  return TRUE;
}

LRESULT CRedEyePage::OnDestroyMessage(WPARAM wParam, LPARAM lParam) {
  if (m_holdsTool) {
    // Cleared before the call, so that the tool is released at most once.
    m_holdsTool = false;
    m_editor->GetView().ReleaseTool();
  }
  return DefWindowProc(WM_DESTROY, wParam, lParam);
}

void CRedEyePage::PutPicturesOnButtons() {
  PutIconOnButton(m_hWnd, IDC_RED_EYE_REMOVE_ALL, IDI_RESET);
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_EDITOR_UNDO), kUndoCell, 0,
                                             kPictureMask, IMAGE_BITMAP, 0);
  if (!pictures) return;
  const int buttons[] = {IDC_RED_EYE_UNDO, IDC_RED_EYE_REDO};
  // Undo takes its pictures from cell 0 on, Redo from cell 3 on.
  for (int i = 0; i < 2; ++i)
    SendDlgItemMessageA(m_hWnd, buttons[i], TUI_BM_SETIMAGELIST, ButtonPictures(kThreePictures, kCellsPerButton * i),
                        reinterpret_cast<LPARAM>(pictures));
  ImageList_Destroy(pictures);
}

void CRedEyePage::OnToolChanged(CCanvasTool* tool, int code, int) {
  if (code != CRedEyeTool::kPressed || !tool) return;
  Run([this, tool] {
    const POINT point = static_cast<CRedEyeTool*>(tool)->GetPoint();
    ClEnhanceSettings& settings = Settings();
    // AddRedEyeAt's outcome is read from the number of active boxes: an unchanged count means no
    // box was added, and the preview is not made again.
    const int before = settings.GetActiveBoxCount();
    settings.AddRedEyeAt(point.x, point.y, &m_editor->GetSource());
    // A click the settings refuse changes nothing to see.
    if (settings.GetActiveBoxCount() != before) ApplyAndUpdate();
  });
}

void CRedEyePage::OnRemoveAll() {
  Run([this] {
    Settings().ClearRedEye();
    ApplyAndUpdate();
  });
}

void CRedEyePage::OnUndo() {
  Run([this] {
    Settings().UndoRedEye();
    ApplyAndUpdate();
  });
}

void CRedEyePage::OnRedo() {
  Run([this] {
    Settings().RedoRedEye();
    ApplyAndUpdate();
  });
}

void CRedEyePage::ApplyAndUpdate() {
  // The buttons follow the boxes even when the picture cannot be redone.
  struct Update {
    CRedEyePage* page;
    // A destructor does this so that it also runs when an exception leaves Apply.
    ~Update() { page->UpdateButtons(); }
  } update{this};
  m_editor->Apply();
}

void CRedEyePage::UpdateButtons() {
  int canUndo = 0, canRedo = 0;
  Settings().GetUndoRedoState(&canUndo, &canRedo);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RED_EYE_UNDO), canUndo);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RED_EYE_REDO), canRedo);
}
