// The window classes every program finds without registering them: the
// dialog class and the standard controls.
#include <mutex>

#include "platform/win/window_object.h"

namespace vrwin {

void RegisterBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {});
}

}  // namespace vrwin
