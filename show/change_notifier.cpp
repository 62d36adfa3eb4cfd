#include "show/change_notifier.h"

#include "platform/serving_waits.h"
#include "show/change_listener.h"

ClChangeNotifier::ClChangeNotifier() {
  m_pending.SetCount(kHeldCodeCount);
  for (PendingCode& entry : m_pending) entry = {0, 0};
}

ClChangeNotifier::~ClChangeNotifier() = default;

ClChangeNotifier& ClChangeNotifier::Instance() {
  // Built on first use, so a listener constructed during static
  // initialisation finds it, and destroyed after every object that was
  // built after it.
  static ClChangeNotifier hub;
  return hub;
}

int ClChangeNotifier::Post(int code, int param) {
  {
    std::lock_guard guard(m_lock);
    if (m_depth != 0 && IsHeldCode(code)) {
      DeferLocked(code, param);
      return 0;
    }
  }
  return Deliver(code, param);
}

int ClChangeNotifier::Deliver(int code, int param) {
  const std::thread::id self = std::this_thread::get_id();
  UINT lastAtStart;
  {
    std::lock_guard guard(m_lock);
    lastAtStart = m_lastSerial;
  }
  int result = 0;
  UINT serial = 0;
  for (;;) {
    ClChangeListener* listener;
    {
      std::lock_guard guard(m_lock);
      const Registration* next = NextListenerLocked(serial, lastAtStart);
      if (!next) break;
      serial = next->serial;
      listener = next->listener;
      m_deliveries.Add({listener, self});
    }
    struct EndGuard {
      ClChangeNotifier* hub;
      ClChangeListener* listener;
      ~EndGuard() { hub->EndDelivery(listener); }
    } end{this, listener};
    result = listener->OnChange(code, param);
    if (result != 0) break;
  }
  return result;
}

const ClChangeNotifier::Registration* ClChangeNotifier::NextListenerLocked(UINT serial, UINT last) const {
  // Serials grow in registration order, and removal keeps the order of the
  // rest, so the list is sorted by serial.
  UINT low = 0;
  UINT high = m_listeners.GetCount();
  while (low < high) {
    const UINT middle = low + (high - low) / 2;
    if (m_listeners[middle].serial <= serial) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == m_listeners.GetCount() || m_listeners[low].serial > last) return nullptr;
  return &m_listeners[low];
}

void ClChangeNotifier::EndDelivery(ClChangeListener* listener) {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard guard(m_lock);
  // The innermost call of this thread to this listener is the last entry
  // of the two.
  for (UINT i = m_deliveries.GetCount(); i-- > 0;) {
    if (m_deliveries[i].listener == listener && m_deliveries[i].thread == self) {
      m_deliveries.RemoveAt(i);
      break;
    }
  }
  m_deliveryEnded.notify_all();
}

void ClChangeNotifier::Register(ClChangeListener* listener) {
  if (!listener) return;
  std::lock_guard guard(m_lock);
  for (const Registration& registration : m_listeners) {
    if (registration.listener == listener) return;
  }
  m_listeners.Add({listener, ++m_lastSerial});
}

void ClChangeNotifier::Unregister(ClChangeListener* listener) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(m_lock);
  for (UINT i = 0; i < m_listeners.GetCount(); ++i) {
    if (m_listeners[i].listener == listener) {
      m_listeners.RemoveAt(i);
      break;
    }
  }
  // A listener may go away inside its own OnChange; a call running on
  // another thread must end before the object may be destroyed.
  VrWaitCondition(m_deliveryEnded, guard, [&] {
    for (const Delivery& delivery : m_deliveries) {
      if (delivery.listener == listener && delivery.thread != self) return false;
    }
    return true;
  });
}

int ClChangeNotifier::EnterBatch(int hold) {
  std::lock_guard guard(m_lock);
  if (!m_discard && hold == 0) {
    m_discardDepth = m_depth;
    m_discard = 1;
  }
  return ++m_depth;
}

int ClChangeNotifier::LeaveBatch() {
  std::lock_guard guard(m_lock);
  return LeaveBatchLocked();
}

int ClChangeNotifier::LeaveBatchLocked() {
  // An unbalanced leave would make every later post look held.
  if (m_depth == 0) return 0;
  --m_depth;
  if (m_discard && m_depth <= m_discardDepth) m_discard = 0;
  return m_depth == 0 ? 1 : 0;
}

void ClChangeNotifier::Flush() {
  if (!LeaveBatch()) return;
  for (;;) {
    int code = -1;
    int param = 0;
    {
      std::lock_guard guard(m_lock);
      // A batch opened meanwhile (by a listener or another thread) delivers
      // what is still held when it closes.
      if (m_depth != 0) return;
      for (int i = 0; i < kHeldCodeCount; ++i) {
        if (m_pending[i].pending) {
          code = i;
          param = m_pending[i].param;
          m_pending[i] = {0, 0};
          break;
        }
      }
    }
    if (code < 0) return;
    // Delivered as it stands: a discard that another thread opened since the
    // check above must not drop a code that was held before it began.
    Deliver(code, param);
  }
}

void ClChangeNotifier::Defer(int code, int param) {
  std::lock_guard guard(m_lock);
  DeferLocked(code, param);
}

void ClChangeNotifier::DeferLocked(int code, int param) {
  if (m_discard || !IsHeldCode(code)) return;
  PendingCode& entry = m_pending[code];
  entry.pending = 1;
  if (entry.param == 0) entry.param = param;
}

int ClChangeNotifier::GetDepth() const {
  std::lock_guard guard(m_lock);
  return m_depth;
}

int ClChangeNotifier::GetListenerCount() const {
  std::lock_guard guard(m_lock);
  return static_cast<int>(m_listeners.GetCount());
}
