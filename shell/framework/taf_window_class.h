// The window class the framework's own windows (bars, buttons, strips,
// info notes) are made with: double clicks, arrow cursor, no background.
#pragma once

#include "platform/win/win.h"

LPCSTR TAFWindowClass();
