// The library's window classes, registered application-global so that the
// program finds them under its own instance: "TUIButton", "TUIStatic",
// "TUIEdit" and "TUIScrollBar" (the platform's controls, buttons with the
// skin's faces), and "TUITab", "TUIProgress" and "TUIWindow" of its own.
#pragma once

#include "platform/types.h"

namespace tlvn {

// Registers the classes once; true when they exist.
bool RegisterSkinnedClasses(HINSTANCE library);
void UnregisterSkinnedClasses();

}  // namespace tlvn
