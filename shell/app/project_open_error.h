// The message of a project file that cannot be opened: the file, then
// what is wrong in the user's words.
#pragma once

#include "core/exception.h"

// The error a refused open reports for the load's error: the error's own
// text where it has one (a picture or sound entry, the show's limits, an
// incompatible file), else that the file cannot be read or is damaged.
ClErrProjectOpen ProjectOpenError(const char* path, const ClException& error);

// Runs a load of the project file, turning what it throws into the
// refused open's error (a shortage of memory stays what it is).
template <typename Load>
auto WithProjectOpenError(const char* path, Load load) -> decltype(load()) {
  try {
    return load();
  } catch (const ClErrOutOfMemory&) {
    throw;
  } catch (const ClErrProjectOpen&) {
    throw;
  } catch (const ClException& error) {
    throw ProjectOpenError(path, error);
  }
}
