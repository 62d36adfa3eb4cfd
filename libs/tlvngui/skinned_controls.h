// The library's window classes, registered application-global so that the
// program finds them under its own instance: "TUIButton", "TUIStatic" and
// "TUIEdit" (the platform's controls with the skin's faces), "TUITab",
// "TUIProgress", "TUIScrollBar" and "TUIWindow".
#pragma once

#include "platform/types.h"

namespace tlvn {

// Registers the classes once; true when they exist.
bool RegisterSkinnedClasses(HINSTANCE library);
void UnregisterSkinnedClasses();

}  // namespace tlvn
