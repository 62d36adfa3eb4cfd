// Sending the exported file by e-mail through the simple mail interface:
// the user writes the message in the mail program, with the file attached.
#pragma once

#include "platform/win/win.h"

// The library of the simple mail interface, found beside the program.
constexpr const char* kWmvMailLibrary = "MAPI32.dll";

// True when the mail program took the message (or the user abandoned it
// there); false without the library, its MAPISendMail, or on a failure.
bool WmvSendByMail(HWND owner, const char* path, const char* library = kWmvMailLibrary);
