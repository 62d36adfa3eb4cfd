#include "core/framework/tool_tip_text.h"  // IWYU pragma: export (moved there)
