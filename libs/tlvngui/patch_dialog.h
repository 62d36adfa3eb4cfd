// Rewrites a dialog template (classic or extended) so that its controls use
// the skinned classes: Button, Edit, Static and ScrollBar (by atom or name),
// progress bars and tab controls. Everything else is copied as it stands.
#pragma once

#include <cstdint>
#include <vector>

namespace tlvn {

// The rewritten template; empty when the template cannot be read.
std::vector<uint8_t> PatchDialogTemplate(const void* dialogTemplate);

}  // namespace tlvn
