// An icon of the program's resources as the only picture of a button.
#pragma once

#include "platform/win/win.h"

void PutIconOnButton(HWND dialog, int buttonId, UINT iconId);
