// Base of every object that follows the show through the change hub: the
// constructor registers the object, the destructor unregisters it.
//
// This base is built before the derived parts and destroyed after them. A
// listener that may be built while another thread posts is made with
// StartsLater and calls StartListening once it is whole; one that may be
// destroyed while another thread posts calls StopListening first in its own
// destructor. A listener built and destroyed on the posting thread (inside
// its own OnChange too) needs nothing of the kind.
#pragma once

#include "show/change_notifier.h"

class ClChangeListener {
 public:
  // Registers with the program's hub, or with the given one.
  ClChangeListener();
  explicit ClChangeListener(ClChangeNotifier& hub);
  // Registers only at StartListening.
  struct StartsLater {};
  explicit ClChangeListener(StartsLater, ClChangeNotifier& hub = ClChangeNotifier::Instance());
  virtual ~ClChangeListener();
  ClChangeListener(const ClChangeListener&) = delete;
  ClChangeListener& operator=(const ClChangeListener&) = delete;

  // Non-zero keeps the code from every listener registered after this one.
  virtual int OnChange(int code, int param) = 0;

 protected:
  ClChangeNotifier& GetHub() const { return m_hub; }
  // Registers now, unless registered already; a listener that stopped may
  // start again, after every listener registered meanwhile.
  void StartListening();
  // Unregisters now, waiting for a call of OnChange running on another
  // thread to return. Later calls (and the destructor's) do nothing more.
  void StopListening();

 private:
  ClChangeNotifier& m_hub;
};
