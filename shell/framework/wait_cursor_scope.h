// The sand-glass cursor for the length of a block of work.
#pragma once

#include "platform/win/win.h"

class CWaitCursorScope {
 public:
  CWaitCursorScope() : m_old(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~CWaitCursorScope() { ::SetCursor(m_old); }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

 private:
  HCURSOR m_old;
};
