// Drives the export plug-in's wizard through its pages by its control ids,
// kept apart from the application's headers (whose ids share names with
// the plug-in's).
#pragma once

#include <string>

namespace wmvtest {

// When the next modal window (the wizard) opens: Next to the file page,
// Next to start the export, the progress ticks until Next is offered,
// Next to the last page, whose result text lands in `result`, then Finish.
void FinishNextExportWizard(std::string* result);

// The plug-in's text of a plain success.
std::string ExportSucceededText();

}  // namespace wmvtest
