// Opens the program's progress dialog for a block of work and closes it at
// the block's end. Raises ClErrBusy when a dialog is open already.
#pragma once

#include "core/progress.h"

class CProgressScope {
 public:
  CProgressScope();
  ~CProgressScope();
  CProgressScope(const CProgressScope&) = delete;
  CProgressScope& operator=(const CProgressScope&) = delete;

  ClProgress* Get() const { return m_progress; }
  ClProgress* operator->() const { return m_progress; }

 private:
  ClProgress* m_progress;
};
