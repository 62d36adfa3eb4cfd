// The library's window classes, registered application-global so that the
// program finds them under its own instance: "TUIButton", "TUIStatic",
// "TUIEdit" and "TUIScrollBar" (the platform's controls, buttons with the
// skin's faces), "TUITab", "TUIProgress" and "TUIWindow" of its own, and the
// class of the skin's dialogs (a dialog with the skin's background).
#pragma once

#include "platform/types.h"

namespace tlvn {

// The window class that skinned dialog templates name.
constexpr char kSkinnedDialogClass[] = "TUIDialog";

// Registers the classes once; true when they exist.
bool RegisterSkinnedClasses(HINSTANCE library);
void UnregisterSkinnedClasses();

}  // namespace tlvn
