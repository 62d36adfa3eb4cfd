// What the last page says of an export that made its file but met
// pictures it could not read: the host's notices, asked once the frames
// are written.
#pragma once

#include <string>

#include "plugin_api/plugin_contract.h"

// The text the last page shows after a successful export: `succeeded`
// when the host had nothing to say (or cannot say), else `withGaps`
// followed by the unread pictures' names, one a line.
std::string WmvExportResultText(PLGExportSource* source, const char* succeeded, const char* withGaps);
