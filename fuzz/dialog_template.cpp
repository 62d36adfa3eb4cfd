// Dialog templates (classic and extended): read, and when they read whole,
// made into a dialog with its controls, shown, painted and destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/dialog_template.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vrwin::DialogTemplate parsed;
  if (!vrwin::ParseDialogTemplate(data, size, &parsed)) return 0;
  // A template that reads whole within its size reads the same without one.
  vrwin::DialogTemplate unsized;
  if (!vrwin::ParseDialogTemplate(data, &unsized) || unsized.items.size() != parsed.items.size()) std::abort();
  // The layer reads templates from aligned memory, as resources are.
  std::vector<WORD> words((size + 1) / 2);
  std::memcpy(words.data(), data, size);
  HWND dialog =
      CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr, nullptr, 0);
  if (dialog) {
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    DestroyWindow(dialog);
  }
  VrPumpMessages();
  return 0;
}
