/*
 * Runs the Image Editor on its own copies of the caller's picture. m_source holds the picture with
 * its quarter turns, and m_preview is remade from it with the settings applied whenever something
 * changes; the view draws m_preview. Tool pages write into the shared settings and call Apply,
 * while the rotate buttons turn m_source first. The controls' template places are kept once at the
 * start, and every later layout is worked out from them.
 */
#include "wizard/dialogs/image_editor/image_editor_dlg.h"

#include "core/exception.h"
#include "core/module.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl_result.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/wait_cursor_scope.h"
#include "show/enhance_settings.h"
#include "ui/tui/tui_api.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/reported_command.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CImageEditorDlg, CTAFDialog)
ON_COMMAND_RANGE(IDC_EDITOR_BRIGHTNESS_TOOL, IDC_EDITOR_RED_EYE_TOOL, CImageEditorDlg::OnToolButton)
ON_COMMAND(IDC_EDITOR_ZOOM_IN, CImageEditorDlg::OnZoomIn)
ON_COMMAND(IDC_EDITOR_ZOOM_OUT, CImageEditorDlg::OnZoomOut)
ON_COMMAND(IDC_EDITOR_FIT, CImageEditorDlg::OnFit)
ON_COMMAND(IDC_EDITOR_FULL_SIZE, CImageEditorDlg::OnFullSize)
ON_COMMAND(IDC_EDITOR_ROTATE_CLOCKWISE, CImageEditorDlg::OnRotateClockwise)
ON_COMMAND(IDC_EDITOR_ROTATE_COUNTERCLOCKWISE, CImageEditorDlg::OnRotateCounterClockwise)
ON_MESSAGE(WM_SIZE, CImageEditorDlg::OnSizeMessage)
ON_MESSAGE(WM_SIZING, CImageEditorDlg::OnSizingMessage)
ON_MESSAGE(WM_GETMINMAXINFO, CImageEditorDlg::OnGetMinMaxInfo)
ON_MESSAGE(WM_DESTROY, CImageEditorDlg::OnDestroyMessage)
END_MESSAGE_MAP()

namespace {

// A power of two, so masking with 3 wraps a number of turns into 0 to 3.
constexpr int kQuarterTurns = 4;
constexpr int kClockwise = 1;
// One turn back equals three turns forward, which keeps the codes free of negative numbers.
constexpr int kCounterClockwise = 3;
constexpr int kThreePictures = 1;
// Tool buttons: 40-pixel cells, six per button (three unchecked, three
// checked); zoom and rotate buttons: 32-pixel cells, three per button.
constexpr int kToolCell = 40;
constexpr int kToolCellsPerButton = 6;
constexpr int kSmallCell = 32;
constexpr int kSmallCellsPerButton = 3;
// The order is shared by the zoom rectangles of EditorGeometry and by the cells of the zoom
// picture strip, so all three must change together.
constexpr int kZoomButtons[] = {IDC_EDITOR_ZOOM_IN, IDC_EDITOR_ZOOM_OUT, IDC_EDITOR_FIT, IDC_EDITOR_FULL_SIZE};
constexpr int kToolButtons[] = {IDC_EDITOR_BRIGHTNESS_TOOL, IDC_EDITOR_COLOR_TOOL, IDC_EDITOR_RED_EYE_TOOL};

// GetWindowRect gives screen coordinates; mapping both corners turns them into the dialog's client
// coordinates, which placing a child needs.
RECT ClientRectOf(HWND dialog, int id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Place(HWND dialog, int id, const RECT& r) {
  ::SetWindowPos(::GetDlgItem(dialog, id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A copy of the picture in its own format.
void CopyPicture(ClBitmap& target, const ClBitmap& picture) {
  if (TPLCreateImage(&target, picture.width, picture.height, picture.format) != TPL_OK) throw ClErrOutOfMemory();
  if (TPLConvertImage(&target, &picture) != TPL_OK) {
    // The target is released before throwing, so a caller never has to clean up a copy that
    // failed.
    target.Free();
    throw ClErrOutOfMemory();
  }
}

// Gives each button its run of cells from one strip, starting at its entry in firstCells. When the
// strip cannot be loaded the buttons are left as they are.
void PutPictures(HWND dialog, UINT bitmap, int cell, const int* buttons, const int* firstCells, int count) {
  HIMAGELIST pictures =
      ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(bitmap), cell, 0, kPictureMask, IMAGE_BITMAP, 0);
  if (!pictures) return;
  for (int i = 0; i < count; ++i)
    SendDlgItemMessageA(dialog, buttons[i], TUI_BM_SETIMAGELIST, ButtonPictures(kThreePictures, firstCells[i]),
                        reinterpret_cast<LPARAM>(pictures));
  ImageList_Destroy(pictures);
}

}  // namespace

// Needs a picture with pixels and settings that outlive the dialog, since only their pointer is
// kept and they are changed while the editor runs. The caller's picture is copied and stays
// untouched.
CImageEditorDlg::CImageEditorDlg(const ClBitmap* picture, ClEnhanceSettings* settings, CWnd* parent)
    : CTAFDialog(IDD_IMAGE_EDITOR, parent), m_view(this), m_settings(settings) {
  if (!picture || !picture->HasPixels() || !settings) throw ClErrProgram();
  CopyPicture(m_source, *picture);
  try {
    CopyPicture(m_preview, *picture);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the first copy is
    // released here.
    m_source.Free();
    throw;
  }
}

// The page and the view's window go before the bitmaps, because the view draws from m_preview.
CImageEditorDlg::~CImageEditorDlg() {
  m_page.reset();
  if (m_view.m_hWnd && ::IsWindow(m_view.m_hWnd)) m_view.DestroyWindow();
  m_source.Free();
  m_preview.Free();
}

template <typename Command>
void CImageEditorDlg::Run(Command&& command) {
  RunReported(m_hWnd, static_cast<Command&&>(command));
}

// The order matters: template places are read while the placeholder controls still exist, the
// picture is prepared before the view shows it, and the view is fitted only after Layout has given
// it its final size.
BOOL CImageEditorDlg::OnInitDialog() {
  CWaitCursorScope wait;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  // The opening size also serves as the smallest size the user can drag the window to.
  m_initialWidth = window.right - window.left;
  m_initialHeight = window.bottom - window.top;
  // Only OK and Cancel end the editor.
  EnableCloseButton(m_hWnd, FALSE);
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_PROGRAM))));
  PutPicturesOnButtons();

  KeepTemplatePlaces();
  m_pageArea = m_places.controls.page;
  const RECT viewArea = m_places.controls.view;
  ::DestroyWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_PAGE_AREA));
  ::DestroyWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_VIEW));

  Run([this, viewArea] {
    // The settings may already hold a rotation from earlier editing. The source is a fresh copy,
    // so it gets the whole of that rotation here, and Rotate later adds only the new turns.
    TurnSource(m_settings->GetRotation());
    // The view has no window yet, so this only fills m_preview.
    Apply();
    m_view.SetPicture(&m_preview, TRUE);
    m_view.CreateIn(viewArea, this, IDC_EDITOR_VIEW);
  });
  ::CheckDlgButton(m_hWnd, IDC_EDITOR_BRIGHTNESS_TOOL, BST_CHECKED);
  Run([this] { SelectPage(CEnhancePage::kBrightness); });
  Layout();
  if (m_view.m_hWnd) m_view.Fit(TRUE);
  return CTAFDialog::OnInitDialog();
}

void CImageEditorDlg::PutPicturesOnButtons() {
  int toolCells[3], zoomCells[4];
  // The tool buttons start at cells 0, 6 and 12, and the zoom buttons below at 0, 3, 6 and 9.
  for (int i = 0; i < 3; ++i) toolCells[i] = kToolCellsPerButton * i;
  for (int i = 0; i < 4; ++i) zoomCells[i] = kSmallCellsPerButton * i;
  PutPictures(m_hWnd, IDB_EDITOR_TOOLS, kToolCell, kToolButtons, toolCells, 3);
  PutPictures(m_hWnd, IDB_EDITOR_ZOOM, kSmallCell, kZoomButtons, zoomCells, 4);
  // The turning arrows are the picture page's: counter-clockwise first.
  const int rotateButtons[] = {IDC_EDITOR_ROTATE_COUNTERCLOCKWISE, IDC_EDITOR_ROTATE_CLOCKWISE};
  const int rotateCells[] = {0, kSmallCellsPerButton};
  PutPictures(m_hWnd, IDB_ROTATE_BUTTONS, kSmallCell, rotateButtons, rotateCells, 2);
}

// Must run before OnInitDialog destroys the page and view placeholders, whose rectangles can be
// read only until then. The client size is kept along with them, as the size these places belong
// to.
void CImageEditorDlg::KeepTemplatePlaces() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_places.client = SIZE{client.right, client.bottom};
  EditorGeometry& at = m_places.controls;
  for (int i = 0; i < 4; ++i) at.zoom[i] = ClientRectOf(m_hWnd, kZoomButtons[i]);
  at.rotateClockwise = ClientRectOf(m_hWnd, IDC_EDITOR_ROTATE_CLOCKWISE);
  at.rotateCounterClockwise = ClientRectOf(m_hWnd, IDC_EDITOR_ROTATE_COUNTERCLOCKWISE);
  at.ok = ClientRectOf(m_hWnd, IDOK);
  at.cancel = ClientRectOf(m_hWnd, IDCANCEL);
  at.page = ClientRectOf(m_hWnd, IDC_EDITOR_PAGE_AREA);
  at.view = ClientRectOf(m_hWnd, IDC_EDITOR_VIEW);
}

// Works from the template places each time, not from the current positions, so repeated resizing
// adds up no rounding errors.
void CImageEditorDlg::Layout() {
  // A size message can arrive before the template places are known; there is nothing to lay out
  // from then.
  if (!m_hWnd || m_places.client.cx <= 0) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const EditorGeometry g = LayOutEditor(SIZE{client.right, client.bottom}, m_places);
  for (int i = 0; i < 4; ++i) Place(m_hWnd, kZoomButtons[i], g.zoom[i]);
  Place(m_hWnd, IDC_EDITOR_ROTATE_CLOCKWISE, g.rotateClockwise);
  Place(m_hWnd, IDC_EDITOR_ROTATE_COUNTERCLOCKWISE, g.rotateCounterClockwise);
  Place(m_hWnd, IDOK, g.ok);
  Place(m_hWnd, IDCANCEL, g.cancel);
  // Kept so that a page chosen later opens in the current place.
  m_pageArea = g.page;
  if (m_page && m_page->m_hWnd)
    ::SetWindowPos(m_page->m_hWnd, nullptr, g.page.left, g.page.top, g.page.right - g.page.left,
                   g.page.bottom - g.page.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_view.m_hWnd)
    ::SetWindowPos(m_view.m_hWnd, nullptr, g.view.left, g.view.top, g.view.right - g.view.left,
                   g.view.bottom - g.view.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Renders the preview, and takes calls made while it is already rendering. Such a call only leaves
// a request, and the outer call then makes another pass with the newest settings. Three calls
// during one pass lead to one further pass, not three.
void CImageEditorDlg::Apply() {
  if (m_applying) {
    m_applyAgain = true;
    return;
  }
  // Clears the flag even when ApplyOnce throws; otherwise every later call would only leave a
  // request and the preview would never change again.
  struct Applying {
    CImageEditorDlg* editor;
    ~Applying() { editor->m_applying = false; }
  } applying{this};
  m_applying = true;
  do {
    m_applyAgain = false;
    ApplyOnce();
  } while (m_applyAgain);
}

void CImageEditorDlg::ApplyOnce() {
  CWaitCursorScope wait;
  // Only a change of size needs a new bitmap: an 800 by 600 picture turned once becomes 600 by
  // 800. After a half turn, or with a square picture, the old one still fits.
  const bool turned = m_preview.width != m_source.width || m_preview.height != m_source.height;
  if (turned) {
    ClBitmap remade;
    // The new bitmap is made before the old one is freed, so a failure leaves the view a valid
    // picture to draw.
    if (TPLCreateImage(&remade, m_source.width, m_source.height, m_preview.format) != TPL_OK) throw ClErrOutOfMemory();
    m_preview.Free();
    m_preview = remade;
  }
  // Every pass starts from the unadjusted source, so adjustments never pile up: brightness 0.2
  // followed by 0.3 gives 0.3, not 0.5.
  ThrowOnTplFailure(TPLConvertImage(&m_preview, &m_source));
  m_settings->Apply(&m_preview);
  // The view draws from the preview: it renders it again, fitted anew
  // after a quarter turn, and shows it at once.
  if (m_view.m_hWnd) {
    m_view.SetPicture(&m_preview, turned ? TRUE : FALSE);
    m_view.UpdateNow();
  }
}

// The old page is gone before the new one is made. If making it fails, no page is left and the
// index is -1, so a click on the same tool tries again.
BOOL CImageEditorDlg::SelectPage(int index) {
  if (m_page) {
    m_page.reset();
    m_pageIndex = -1;
  }
  std::unique_ptr<CEnhancePage> page = CEnhancePage::Make(index, this);
  if (!page || !page->CreatePage()) return FALSE;
  // The page is taken over only once its window exists, so m_page is either null or a page that
  // was created.
  m_page = std::move(page);
  m_pageIndex = index;
  ::SetWindowPos(m_page->m_hWnd, nullptr, m_pageArea.left, m_pageArea.top, m_pageArea.right - m_pageArea.left,
                 m_pageArea.bottom - m_pageArea.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return TRUE;
}

void CImageEditorDlg::OnToolButton(UINT id) {
  // The tool buttons' ids must be consecutive and in the order of the CEnhancePage page indexes.
  const int index = static_cast<int>(id) - IDC_EDITOR_BRIGHTNESS_TOOL;
  // A click on the tool already shown must not destroy and rebuild its page.
  if (index == m_pageIndex && m_page) return;
  Run([this, index] { SelectPage(index); });
}

void CImageEditorDlg::OnZoomIn() {
  if (!m_view.m_hWnd) return;
  Run([this] {
    // The image point at the view's centre is read before the scale changes and handed over as the
    // point to zoom about.
    const POINT p = m_view.ViewCentreInImage();
    m_view.ZoomIn(p.x, p.y);
    Layout();
  });
}

void CImageEditorDlg::OnZoomOut() {
  if (!m_view.m_hWnd) return;
  Run([this] {
    const POINT p = m_view.ViewCentreInImage();
    m_view.ZoomOut(p.x, p.y);
    Layout();
  });
}

void CImageEditorDlg::OnFit() {
  if (!m_view.m_hWnd) return;
  Run([this] {
    m_view.Fit(TRUE);
    Layout();
  });
}

void CImageEditorDlg::OnFullSize() {
  if (!m_view.m_hWnd) return;
  Run([this] {
    m_view.SetScale(1.0, 1.0, TRUE);
    Layout();
  });
}

// Turns m_source by clockwise quarter turns; any count is accepted, so 5 acts as 1 and -1 as 3.
// The new picture is finished before the old one is freed, so on failure m_source keeps its pixels
// and its shape.
void CImageEditorDlg::TurnSource(int quarterTurns) {
  const int code = quarterTurns & (kQuarterTurns - 1);
  if (code == ROTATE_COPY) return;
  // Every turn but the half turn exchanges width and height.
  const bool swap = code != ROTATE_HALF;
  ClBitmap turned;
  if (TPLCreateImage(&turned, swap ? m_source.height : m_source.width, swap ? m_source.width : m_source.height,
                     m_source.format) != TPL_OK) {
    throw ClErrOutOfMemory();
  }
  if (!RotateImage(&turned, &m_source, code)) {
    turned.Free();
    throw ClErrProgram();
  }
  m_source.Free();
  m_source = turned;
}

void CImageEditorDlg::Rotate(int quarterTurns) {
  Run([this, quarterTurns] {
    // The picture first: when it cannot be turned, neither are the settings.
    TurnSource(quarterTurns);
    // The settings keep the total turn in the range 0 to 3: a stored 3 and one more clockwise turn
    // give 4, which wraps to 0.
    m_settings->SetRotation((m_settings->GetRotation() + quarterTurns) & (kQuarterTurns - 1));
    Apply();
  });
}

void CImageEditorDlg::OnRotateClockwise() { Rotate(kClockwise); }

void CImageEditorDlg::OnRotateCounterClockwise() { Rotate(kCounterClockwise); }

LRESULT CImageEditorDlg::OnSizeMessage(WPARAM type, LPARAM size) {
  // A minimized window has no usable client area, so the controls keep their places until it is
  // restored.
  if (type != SIZE_MINIMIZED) Layout();
  return DefWindowProc(WM_SIZE, type, size);
}

LRESULT CImageEditorDlg::OnSizingMessage(WPARAM edge, LPARAM rect) {
  // The rectangle is corrected in place while the user drags; the edge tells which side is being
  // moved.
  if (rect) KeepMinimumSize(reinterpret_cast<RECT*>(rect), static_cast<int>(edge), GetInitialSize());
  return TRUE;
}

LRESULT CImageEditorDlg::OnGetMinMaxInfo(WPARAM, LPARAM info) {
  auto* limits = reinterpret_cast<MINMAXINFO*>(info);
  // Windows sends this message before the dialog is initialised, when the opening size is still
  // unknown; the system's limits then stand. The limit counts the whole window, as the size taken
  // in OnInitDialog does.
  if (limits && m_initialWidth > 0) limits->ptMinTrackSize = POINT{m_initialWidth, m_initialHeight};
  return 0;
}

// A parent gets WM_DESTROY before its children are destroyed, so the view's window still exists
// while the page is taken down.
LRESULT CImageEditorDlg::OnDestroyMessage(WPARAM wParam, LPARAM lParam) {
  // The page goes first: the red-eye page takes its tool out of the view.
  m_page.reset();
  m_pageIndex = -1;
  return DefWindowProc(WM_DESTROY, wParam, lParam);
}
