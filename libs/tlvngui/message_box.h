// The skinned message box: MessageBoxA's buttons, icons and answers with the
// skin's controls.
#pragma once

#include "platform/types.h"

namespace tlvn {

// Returns the pressed button's id as MessageBoxA does; 0 when the box
// cannot be made.
int RunMessageBox(HWND owner, const char* text, const char* caption, UINT flags, HINSTANCE library);

}  // namespace tlvn
