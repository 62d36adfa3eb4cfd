/*
 * Supplies the run-time class data of the skinned controls and decides, at creation, whether a
 * scroll bar or edit field is made of the skinned window class or, when TUIEnsureInitialized
 * fails, by the base class.
 */
#include "ui/tui/tui_controls.h"

#include "ui/tui/tui_window_class.h"

IMPLEMENT_DYNAMIC(CTUIStatic, CStatic)
IMPLEMENT_DYNAMIC(CTUIButton, CButton)
IMPLEMENT_DYNAMIC(CTUIListBox, CListBox)
IMPLEMENT_DYNAMIC(CTUIComboBox, CComboBox)
IMPLEMENT_DYNAMIC(CTUISliderCtrl, CSliderCtrl)
IMPLEMENT_DYNAMIC(CTUITreeCtrl, CTreeCtrl)
IMPLEMENT_DYNAMIC(CTUIListCtrl, CListCtrl)
IMPLEMENT_DYNAMIC(CTUITabCtrl, CTabCtrl)
IMPLEMENT_DYNAMIC(CTUIProgressCtrl, CProgressCtrl)
IMPLEMENT_DYNAMIC(CTUIScrollBar, CScrollBar)
IMPLEMENT_DYNAMIC(CTUIEdit, CEdit)

namespace {

constexpr TUISTYLE kDefaultStyle = 0;

}  // namespace

BOOL CTUIScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Checked first, as Windows makes no window of an unregistered class. A failed CreateEx is
  // returned as it is, without trying the plain class.
  if (TUIEnsureInitialized(kDefaultStyle)) return CreateEx(0, "TUIScrollBar", nullptr, style, rect, parent, id);
  return CScrollBar::Create(style, rect, parent, id);
}

BOOL CTUIEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (TUIEnsureInitialized(kDefaultStyle)) return CreateEx(0, "TUIEdit", nullptr, style, rect, parent, id);
  return CEdit::Create(style, rect, parent, id);
}
