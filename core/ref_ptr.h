// An owning holder of one counted object: it holds one reference, which it
// gives back when it is cleared, given another object or destroyed.
#pragma once

#include "core/ref_object.h"

class ClRefPtr {
 public:
  ClRefPtr() = default;
  // Takes a reference of its own to the object.
  explicit ClRefPtr(ClRefObject* object) { Set(object); }
  ClRefPtr(const ClRefPtr& other) { Set(other.m_object); }
  ClRefPtr& operator=(const ClRefPtr& other) {
    Set(other.m_object);
    return *this;
  }
  ~ClRefPtr() { Release(); }

  // Holds the object (null: nothing). The new reference is taken before the
  // old one is given back, so setting the object already held keeps it alive.
  void Set(ClRefObject* object) {
    if (object) object->AddRef();
    ClRefObject* old = m_object;
    m_object = object;
    if (old) old->Release();
  }
  // Clears the holder, then gives back its reference.
  void Release() {
    ClRefObject* old = m_object;
    m_object = nullptr;
    if (old) old->Release();
  }
  ClRefObject* Get() const { return m_object; }
  // The object as the class the caller knows it to be.
  template <class T>
  T* GetAs() const {
    return static_cast<T*>(m_object);
  }

 private:
  ClRefObject* m_object = nullptr;
};
