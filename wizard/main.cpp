// Process entry of the application: makes the application object, which
// starts the program, runs the main wizard window for the program's life
// and takes everything down again.
#include <string>
#include <vector>

#include "shell/app/slideshow_app.h"
#include "wizard/main_wizard_dlg.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  {
    CSlideshowApp app;
    CSlideshowApp::SetMainWindowMaker(&MakeMainWizard);
    app.SetArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!app.InitInstance()) exitCode = 1;
    app.ExitInstance();
  }
  return exitCode;
}
