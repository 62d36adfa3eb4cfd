// The show seeds of the drawing targets, made by the project itself.
#pragma once

#include <string>

namespace fuzz {

// Writes one small show per preset of the installation's Presets folder
// ("{PRG}\Presets": effects, masks, titles, transitions and camera
// motions) into the folder as a container, and every other one also in the
// XML form ("<name>-xml.vxp"); beside them, copies of title shows with the
// hostile values the title drawing once mishandled. False when a show could
// not be written.
bool WriteShowSeeds(const std::string& folder);

}  // namespace fuzz
