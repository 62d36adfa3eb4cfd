// The application's context help as the framework windows reach it: the
// application registers a handler that shows the help for a help id, and
// windows that find none (or are refused) tell the user with the class
// library's message 61703.
#pragma once

#include <functional>

#include "platform/win/win.h"

// Shows the help for an id; FALSE refuses it. An empty function removes it.
void SetFrameworkContextHelp(std::function<BOOL(UINT helpId)> handler);
// Asks the registered handler; FALSE when there is none or it refuses.
BOOL AskFrameworkContextHelp(UINT helpId);
// Tells the user that help could not be started.
void ShowHelpNotStarted(HWND owner);
