#include "core/framework/dlg_binder.h"  // IWYU pragma: export (moved there)
