// Control objects: a window of one of the platform's control classes, made
// by Create with the class's name, or attached to a dialog item.
#pragma once

#include "platform/win/common_controls.h"
#include "platform/win/controls.h"
#include "ui/classlib/wnd.h"

// Control classes the platform layer does not draw; their objects exist so
// that callers can name them.
#define WC_TREEVIEWA "SysTreeView32"
#define WC_LISTVIEWA "SysListView32"

// Declares a control class: its run-time class and a Create that makes a
// window of `windowClass`.
#define VR_DECLARE_CONTROL_CLASS(name, windowClass)                             \
  class name : public CWnd {                                                    \
    DECLARE_DYNAMIC(name)                                                       \
                                                                                \
   public:                                                                      \
    static constexpr const char* kWindowClass = windowClass;                    \
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { \
      return CreateEx(0, kWindowClass, nullptr, style, rect, parent, id);       \
    }                                                                           \
    using CWnd::CreateEx;                                                       \
  }

VR_DECLARE_CONTROL_CLASS(CStatic, WC_STATICA);
VR_DECLARE_CONTROL_CLASS(CButton, WC_BUTTONA);
VR_DECLARE_CONTROL_CLASS(CListBox, WC_LISTBOXA);
VR_DECLARE_CONTROL_CLASS(CComboBox, WC_COMBOBOXA);
VR_DECLARE_CONTROL_CLASS(CEdit, WC_EDITA);
VR_DECLARE_CONTROL_CLASS(CScrollBar, WC_SCROLLBARA);
VR_DECLARE_CONTROL_CLASS(CSliderCtrl, TRACKBAR_CLASSA);
VR_DECLARE_CONTROL_CLASS(CTreeCtrl, WC_TREEVIEWA);
VR_DECLARE_CONTROL_CLASS(CListCtrl, WC_LISTVIEWA);
VR_DECLARE_CONTROL_CLASS(CTabCtrl, WC_TABCONTROLA);
VR_DECLARE_CONTROL_CLASS(CProgressCtrl, PROGRESS_CLASSA);
