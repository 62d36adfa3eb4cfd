// The framework's tool tips: a tool's text is the string with the tool's id
// (the control id for tools that are windows), after the status-bar prompt
// and its "\n". A tool without a string shows no tip.
#pragma once

#include "platform/win/win.h"

// The tip of a string: what follows the first "\n", empty when there is none.
const char* TipPartOf(const char* text);

// Answers a TTN_NEEDTEXTA or TTN_NEEDTEXTW notification: fills the tip into
// its 80-character buffer (cut to whole characters), sets the result to 0
// and brings the tip window to the top. FALSE when the tool's id has no
// string or the notification is another one.
BOOL FrameworkToolTipText(NMHDR* header, LRESULT* result);
