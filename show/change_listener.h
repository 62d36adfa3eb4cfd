// Base of every object that follows the show through the change hub: the
// constructor registers the object, the destructor unregisters it.
//
// By the time this base's destructor runs, the derived parts are gone. A
// listener that may be destroyed while another thread posts calls
// StopListening first in its own destructor; a listener destroyed on the
// posting thread (inside its own OnChange too) needs nothing of the kind.
#pragma once

#include "show/change_notifier.h"

class ClChangeListener {
 public:
  // Registers with the program's hub, or with the given one.
  ClChangeListener();
  explicit ClChangeListener(ClChangeNotifier& hub);
  virtual ~ClChangeListener();
  ClChangeListener(const ClChangeListener&) = delete;
  ClChangeListener& operator=(const ClChangeListener&) = delete;

  // Non-zero keeps the code from every listener registered after this one.
  virtual int OnChange(int code, int param) = 0;

 protected:
  ClChangeNotifier& GetHub() const { return m_hub; }
  // Unregisters now, waiting for a call of OnChange running on another
  // thread to return. Later calls (and the destructor's) do nothing more.
  void StopListening();

 private:
  ClChangeNotifier& m_hub;
};
