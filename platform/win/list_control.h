// What the list box and the combo box that drops it down share.
#pragma once

#include "platform/win/messages.h"

namespace vrwin {

// Sent by a dropped-down list to its combo box: wParam LBN_SELCHANGE when
// the mouse or a key moved the selection, CBN_SELENDOK when an item was
// clicked.
constexpr UINT kListPickedMessage = WM_USER + 0x7F0;

// Makes `list` report to `combo` instead of its parent.
void AttachListToCombo(HWND list, HWND combo);

}  // namespace vrwin
