// The module instance whose resources the program's classes read. The module
// object sets it (ClModule::SetInstance); strings and exceptions read their
// string-table texts through it with the platform layer's resource access, so
// they need neither the module object nor the window layer.
#pragma once

#include "platform/types.h"

class ClModuleInstance {
 public:
  // The instance set, null while none is.
  static HINSTANCE Get();
  static void Set(HINSTANCE instance);
  // Sets the instance unless one is set already.
  static void SetDefault(HINSTANCE instance);

  // Copies at most size - 1 bytes of the string-table text of the id from the
  // instance (while none is set, from the module that holds this code) and
  // terminates; returns the length, 0 when missing.
  static int LoadString(UINT id, char* buffer, int size);
};
