// Base of the program's shared objects: they live as long as someone holds
// a reference. A new object holds one reference, owned by its creator.
#pragma once

#include <atomic>

#include "platform/types.h"

class ClRefObject {
 public:
  ClRefObject() = default;
  // A copy is a new object with a reference of its own.
  ClRefObject(const ClRefObject&) : m_refCount(1) {}
  ClRefObject& operator=(const ClRefObject&) { return *this; }
  virtual ~ClRefObject() = default;

  // Drops one reference; deletes the object when it was the last one and
  // then returns 1, else 0. Safe from any thread.
  virtual int Release();

  // Adds a reference; returns the new count. Safe from any thread.
  LONG AddRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  LONG GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

 private:
  std::atomic<LONG> m_refCount{1};
};
