// Turns a failed processing-library call into the program's error channel,
// for callers that prepared the images so that only a fault can fail it.
#pragma once

#include "core/exception.h"
#include "imaging/tpl/image.h"

inline void ThrowOnTplFailure(int result) {
  if (result == TPL_OK) return;
  if (result == TPL_ERR_MEMORY) throw ClErrOutOfMemory();
  throw ClErrProgram();
}
