// Process entry of the application.
#include <cstdio>

#include "platform/resources.h"
#include "resources/VistrelleRizurez/resource_ids.h"

int main() {
  char title[256];
  // LoadStringA returns the number of characters copied, so 0 means there is no title to print.
  if (LoadStringA(nullptr, IDS_APP_TITLE, title, sizeof title) == 0) return 1;
  std::printf("%s %s\n", title, VR_VERSION);
  std::printf("Slide show editor: the user interface is not built yet.\n");
  return 0;
}
