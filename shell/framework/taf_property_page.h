#include "core/framework/taf_property_page.h"  // IWYU pragma: export (moved there)
