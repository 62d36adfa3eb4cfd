// The engine run of the wizard's worker, made safe for the user's files: the
// engine writes a unique temporary file in the target's folder, which
// replaces the target only when the run succeeded and was not cancelled and
// is deleted otherwise. No partial file is left, and an existing target is
// untouched unless the export succeeds.
#pragma once

#include "plugins/wmv/wmv_exporter.h"

// 1 when the export succeeded and the target holds it.
int WmvExportToTarget(WmvExportJob& job, WmvExportStatus& status);
