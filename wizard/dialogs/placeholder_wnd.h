// Custom windows of a dialog made in the place of a static placeholder of
// its template.
#pragma once

#include "ui/classlib/wnd.h"

// Takes the placeholder `id` of `dialog` (its rectangle in the dialog's
// client area), destroys it and makes `window` there: a visible child with
// that id, a sunken client edge and no name, of a class redrawn whole when
// its size changes. FALSE when the dialog has no such control or the
// window was not made.
BOOL CreateInPlaceholder(CWnd& window, UINT id, CWnd& dialog);
