// Scope of many changes: a holding batch delivers each code posted inside it
// once, in ascending order, when the outermost batch closes; a discarding
// batch drops the codes posted while it is open.
#pragma once

#include "show/change_notifier.h"

class ClChangeBatch {
 public:
  // discard = 0 holds, anything else discards.
  explicit ClChangeBatch(int discard = 0);
  ClChangeBatch(int discard, ClChangeNotifier& hub);
  virtual ~ClChangeBatch();
  ClChangeBatch(const ClChangeBatch&) = delete;
  ClChangeBatch& operator=(const ClChangeBatch&) = delete;

  // Closes the batch once; later calls and the destructor do nothing more.
  void Close();

 private:
  ClChangeNotifier& m_hub;
  int32_t m_open = 1;
};
