// The window picture of the shared GUI harness, under the name these tests use.
#pragma once

#include "support/gui_harness.h"

namespace shot {
using gui::WindowShot;
}  // namespace shot
