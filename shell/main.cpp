// Process entry of the application.
#include <cstdio>

#include "platform/resources.h"

int main() {
  char title[256];
  if (LoadStringA(nullptr, 200, title, sizeof title) == 0) return 1;
  std::printf("%s %s\n", title, VR_VERSION);
  std::printf("Slide show editor: the user interface is not built yet.\n");
  return 0;
}
