// The program-wide change hub: the show model posts small integer change
// codes, and every registered listener receives them in registration order.
// Batches hold codes 0 to 30 until the outermost batch closes (each code is
// then delivered once, in ascending order) or drop them while a discarding
// batch is open.
//
// The hub is used from the user-interface thread and from worker threads. Its
// state is guarded by a mutex that is never held while a listener runs, so a
// listener may post, open batches, register or unregister listeners (itself
// included) from inside OnChange. A post delivers to the listeners registered
// when it began, skipping any that were unregistered meanwhile.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/array.h"
#include "show/change_codes.h"

class ClChangeListener;

class ClChangeNotifier {
 public:
  // Codes 0 to 30 can be held by a batch; every other code is delivered at
  // once.
  static constexpr int kHeldCodeCount = 31;

  ClChangeNotifier();
  virtual ~ClChangeNotifier();
  ClChangeNotifier(const ClChangeNotifier&) = delete;
  ClChangeNotifier& operator=(const ClChangeNotifier&) = delete;

  // The program's one hub, built on first use and destroyed at exit after
  // every listener that registered with it.
  static ClChangeNotifier& Instance();

  // Delivers the code now, or holds or drops it inside a batch. Returns the
  // result of the last OnChange called (0 when none was called); for a held
  // or dropped code the result means nothing.
  int Post(int code, int param);

  // Run by ClChangeListener. Registering a listener already in the list, or
  // unregistering one not in it, does nothing. Unregistering a listener that
  // another thread is notifying waits until that call returns.
  void Register(ClChangeListener* listener);
  void Unregister(ClChangeListener* listener);

  // Used by ClChangeBatch. EnterBatch(hold = 0) starts a discard unless one
  // is in force; returns the new depth. LeaveBatch returns 1 when the depth
  // reached 0. Flush leaves a batch and, when it was the outermost one,
  // delivers the held codes.
  int EnterBatch(int hold);
  int LeaveBatch();
  void Flush();
  // Holds the code (the first non-zero param of a batch wins), or drops it
  // while a discard is in force.
  void Defer(int code, int param);

  int GetDepth() const;
  int GetListenerCount() const;

 private:
  // A registration carries a serial number, so that a post can tell the
  // listeners that were there when it began from later ones, even when a new
  // listener reuses the address of one that went away.
  struct Registration {
    ClChangeListener* listener;
    UINT serial;
  };
  struct PendingCode {
    int32_t pending;
    int32_t param;
  };
  // A call of OnChange in progress; Unregister on another thread waits for it.
  struct Delivery {
    ClChangeListener* listener;
    std::thread::id thread;
  };

  static bool IsHeldCode(int code) { return code >= 0 && code < kHeldCodeCount; }
  void DeferLocked(int code, int param);
  int LeaveBatchLocked();
  // The first listener registered after `serial` and no later than `last`.
  const Registration* NextListenerLocked(UINT serial, UINT last) const;
  void EndDelivery(ClChangeListener* listener);
  int Deliver(int code, int param);

  mutable std::mutex m_lock;
  std::condition_variable m_deliveryEnded;
  ClArray<Registration> m_listeners{10};
  ClArray<PendingCode> m_pending{10};
  ClArray<Delivery> m_deliveries{10};
  int m_depth = 0;
  int m_discardDepth = 0;
  int m_discard = 0;
  UINT m_lastSerial = 0;
};
