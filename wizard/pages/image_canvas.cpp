/*
 * Adds two rotate buttons, a double-click action and a context menu to the tool preview window.
 * HandleMessage sorts the mouse messages: a move asks Windows for hover and leave notices, a hover
 * shows the buttons, and a leave hides them once the pointer is really outside. Buttons appear
 * only while hovering is enabled and no tool is set, and m_buttonsShown must match their real
 * visibility because ShowButtons trusts it. Double clicks and menu commands go to the owner, and
 * messages not consumed here go on to the base class.
 */
#include "wizard/pages/image_canvas.h"

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/taf_win_app.h"
#include "ui/tui/tui_api.h"
#include "wizard/pages/image_config_page.h"
#include "wizard/wizard_pictures.h"

IMPLEMENT_DYNAMIC(CImageCanvas, CToolServerPreview)

namespace {

constexpr int kRotateCell = 32;
constexpr int kThreePictures = 1;
constexpr int kCounterClockwisePictures = 0;
// The index of the first clockwise picture in the shared strip, where the counterclockwise ones
// start at 0.
constexpr int kClockwisePictures = 3;

// The casts to short keep the sign: a low word of 0xFFF6 becomes -10, not 65526.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

CImageCanvas::CImageCanvas() : CToolServerPreview(nullptr) {}

CImageCanvas::~CImageCanvas() = default;

// The buttons are children of this window, so they can be made only after the base has created it.
BOOL CImageCanvas::Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CToolServerPreview::Create(exStyle, style, rect, parent, id)) return FALSE;
  CreateButtons();
  return TRUE;
}

void CImageCanvas::EnableHoverButtons(BOOL on) {
  // Any nonzero value becomes TRUE, so the comparison below also holds for a caller that passes 2.
  on = on ? TRUE : FALSE;
  if (on == m_hoverEnabled) return;
  m_hoverEnabled = on;
  // Disabling hides the buttons at once, while enabling waits for the next hover to show them.
  if (!on) ShowButtons(FALSE);
}

BOOL CImageCanvas::SetTool(CCanvasTool* tool) {
  const BOOL result = CToolServerPreview::SetTool(tool);
  // Removing the tool does not bring the buttons back; the next hover does.
  if (result && tool) ShowButtons(FALSE);
  return result;
}

BOOL CImageCanvas::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_MOUSEMOVE:
      // One request stays pending at a time. If TrackMouseEvent fails, m_tracking stays FALSE and
      // the next move tries again.
      if (!m_tracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = HOVER_DEFAULT;
        m_tracking = ::TrackMouseEvent(&track) ? TRUE : FALSE;
      }
      break;
    case WM_MOUSEHOVER:
      OnMouseHover();
      *result = 0;
      return TRUE;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      *result = 0;
      return TRUE;
    case WM_LBUTTONDBLCLK:
      // With a tool set, the double click goes on to the base. The owner test also covers
      // OnDoubleClick, which uses m_owner unchecked.
      if (m_tool || !m_owner) break;
      OnDoubleClick(static_cast<UINT>(wParam), PointOf(lParam));
      *result = 0;
      return TRUE;
    case WM_RBUTTONUP: {
      // The base ends the press (and the tool hears it) before the menu.
      CToolServerPreview::HandleMessage(message, wParam, lParam, result);
      OnContextMenu(PointOf(lParam));
      *result = 0;
      return TRUE;
    }
    default:
      break;
  }
  return CToolServerPreview::HandleMessage(message, wParam, lParam, result);
}

void CImageCanvas::CreateButtons() {
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_ROTATE_BUTTONS), kRotateCell,
                                             0, kPictureMask, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  const struct {
    UINT id;
    int left;
    int first;
  } buttons[] = {{ID_ROTATE_COUNTERCLOCKWISE, kCounterClockwiseLeft, kCounterClockwisePictures},
                 {ID_ROTATE_CLOCKWISE, kClockwiseLeft, kClockwisePictures}};
  for (const auto& b : buttons) {
    HWND button = ::CreateWindowExA(0, "TUIButton", "", WS_CHILD | BS_BITMAP, b.left, kButtonTop, kButtonSize,
                                    kButtonSize, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)),
                                    ClModule::GetInstance(), nullptr);
    // Without the picture strip the buttons are still created, just without images.
    if (button && pictures)
      ::SendMessageA(button, TUI_BM_SETIMAGELIST, ButtonPictures(kThreePictures, b.first),
                     reinterpret_cast<LPARAM>(pictures));
  }
  // The buttons keep copies of their pictures.
  if (pictures) ImageList_Destroy(pictures);
  // The buttons were created without WS_VISIBLE, so the flag has to start as FALSE; otherwise the
  // first ShowButtons(TRUE) would return early and leave them hidden.
  m_buttonsShown = FALSE;
}

void CImageCanvas::ShowButtons(BOOL show) {
  show = show ? TRUE : FALSE;
  if (show == m_buttonsShown) return;
  m_buttonsShown = show;
  if (!m_hWnd) return;
  for (UINT id : {static_cast<UINT>(ID_ROTATE_COUNTERCLOCKWISE), static_cast<UINT>(ID_ROTATE_CLOCKWISE)})
    if (HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(button, show ? SW_SHOW : SW_HIDE);
}

void CImageCanvas::OnMouseHover() {
  // The notice is one-shot: the next move asks again.
  m_tracking = FALSE;
  if (m_hoverEnabled && !m_tool) ShowButtons(TRUE);
}

void CImageCanvas::OnMouseLeave() {
  m_tracking = FALSE;
  if (!m_buttonsShown) return;
  // Moving onto one of the buttons leaves the canvas too; only a pointer
  // outside the canvas hides them.
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  // ChildWindowFromPointEx returns null only for a point outside the canvas; over bare canvas it
  // returns the canvas itself, and over a visible button that button, so both keep the buttons
  // shown.
  if (!::ChildWindowFromPointEx(m_hWnd, cursor, CWP_SKIPINVISIBLE)) ShowButtons(FALSE);
}

void CImageCanvas::OnDoubleClick(UINT, POINT point) {
  // The owner is given picture coordinates, so the window point is converted first.
  const POINT picture = WindowToImage(point.x, point.y);
  m_owner->UpdateHotspotTool(picture.x, picture.y, 1);
}

void CImageCanvas::OnContextMenu(POINT point) {
  auto* app = dynamic_cast<CTAFWinApp*>(AfxGetApp());
  if (!app) return;
  ::ClientToScreen(m_hWnd, &point);
  // The page brings the items up to date and carries the command out.
  CCmdTarget* target = m_owner ? static_cast<CCmdTarget*>(m_owner) : this;
  // TPM_RETURNCMD makes the menu return the chosen command instead of posting it, with 0 when the
  // user dismisses it. The point was converted above because menus are placed in screen
  // coordinates.
  const UINT command = app->TrackPopupMenu(target, IDR_ADVANCED_MENU, kContextMenu, point.x, point.y, nullptr,
                                           TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD);
  if (command) target->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
}
