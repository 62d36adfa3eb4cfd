// The skinned colour chooser: sixteen custom colours to pick from, the
// colour's red, green and blue values to type, and a preview.
#pragma once

#include "ui/tui/tui_api.h"

namespace tlvn {

// Modal over the record's owner. TRUE when the user chose a colour, which
// then stands in the record; FALSE (record unchanged) when cancelled.
BOOL RunColorDialog(TUICOLORDIALOG* record, HINSTANCE library);
// Before the library is unloaded.
void UnregisterColorDialogClass(HINSTANCE library);

}  // namespace tlvn
