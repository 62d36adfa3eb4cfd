/*
 * Registers the preview's window class on first use and creates the view in it.
 */
#include "wizard/dialogs/image_editor/image_edit_view.h"

namespace {

constexpr LPCSTR kClassName = "VrImageEditView";

LPCSTR EditViewClass() {
  // The static runs the registration once per process; later views reuse its result.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    // Without CS_DBLCLKS the window would get no double-click messages.
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassA(&windowClass) != 0;
  }();
  return registered ? kClassName : nullptr;
}

}  // namespace

BOOL CImageEditView::CreateIn(const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, EditViewClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id);
}
