// The skinned control objects: the class library's controls under names of
// their own. The scroll bar and the edit field are made of the skinned
// classes when the library's controls are there.
#pragma once

#include "ui/classlib/controls.h"

#define VR_DECLARE_TUI_CONTROL(name, base) \
  class name : public base {               \
    DECLARE_DYNAMIC(name)                  \
  }

VR_DECLARE_TUI_CONTROL(CTUIStatic, CStatic);
VR_DECLARE_TUI_CONTROL(CTUIButton, CButton);
VR_DECLARE_TUI_CONTROL(CTUIListBox, CListBox);
VR_DECLARE_TUI_CONTROL(CTUIComboBox, CComboBox);
VR_DECLARE_TUI_CONTROL(CTUISliderCtrl, CSliderCtrl);
VR_DECLARE_TUI_CONTROL(CTUITreeCtrl, CTreeCtrl);
VR_DECLARE_TUI_CONTROL(CTUIListCtrl, CListCtrl);
VR_DECLARE_TUI_CONTROL(CTUITabCtrl, CTabCtrl);
VR_DECLARE_TUI_CONTROL(CTUIProgressCtrl, CProgressCtrl);

class CTUIScrollBar : public CScrollBar {
  DECLARE_DYNAMIC(CTUIScrollBar)

 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
};

class CTUIEdit : public CEdit {
  DECLARE_DYNAMIC(CTUIEdit)

 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
};
