// The program's growable array: plain elements of one fixed size in one heap
// block that grows and shrinks in steps of a grow-by count. Elements are
// copied byte for byte; no constructor or destructor of an element ever runs
// (the two hooks exist for derived lists that need them).
#pragma once

#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/types.h"

// Throws ClErrOutOfMemory by value (defined with the exception family, so
// this header does not need it).
[[noreturn]] void ClThrowOutOfMemory();

template <typename T>
class ClArray {
  static_assert(std::is_trivially_copyable_v<T>, "ClArray copies its elements byte for byte");

 public:
  explicit ClArray(UINT growBy = 10, UINT initialCount = 0) : m_growBy(growBy ? growBy : 1) {
    if (initialCount) Grow(initialCount);
  }
  // An array owns its block: it is moved, never copied.
  ClArray(const ClArray&) = delete;
  ClArray& operator=(const ClArray&) = delete;
  ClArray(ClArray&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_growBy(other.m_growBy),
        m_capacity(std::exchange(other.m_capacity, 0)),
        m_count(std::exchange(other.m_count, 0)) {}
  ClArray& operator=(ClArray&& other) noexcept {
    if (this != &other) {
      FreeBlock();
      m_data = std::exchange(other.m_data, nullptr);
      m_growBy = other.m_growBy;
      m_capacity = std::exchange(other.m_capacity, 0);
      m_count = std::exchange(other.m_count, 0);
    }
    return *this;
  }

  // Runs this class's destroy hook; a derived class whose hook does work
  // empties itself in its own destructor.
  virtual ~ClArray() { FreeBlock(); }

  // Stores the step (at least 1) and returns the old one.
  UINT SetGrowBy(UINT growBy) {
    const UINT old = m_growBy;
    m_growBy = growBy ? growBy : 1;
    return old;
  }

  // Adds exactly n elements of capacity (not rounded to the step); returns
  // the capacity.
  UINT Reserve(UINT n) {
    if (n == 0) return m_capacity;
    if (n > std::numeric_limits<UINT>::max() - m_capacity) ClThrowOutOfMemory();
    Reallocate(m_capacity + n);
    return m_capacity;
  }

  // Adds n elements at the end (passed through the construct hook); returns
  // the new count.
  UINT Grow(UINT n) {
    const UINT oldCount = m_count;
    GrowCount(n);
    ConstructElements(m_data + oldCount, n);
    return m_count;
  }

  // Removes up to n elements from the end; returns the new count.
  UINT Shrink(UINT n) {
    if (n > m_count) n = m_count;
    DestroyElements(m_data + (m_count - n), n);
    return ShrinkCount(n);
  }

  UINT SetCount(UINT n) { return n > m_count ? Grow(n - m_count) : Shrink(m_count - n); }
  UINT GetCount() const { return m_count; }
  UINT GetCapacity() const { return m_capacity; }
  UINT GetGrowBy() const { return m_growBy; }
  bool IsEmpty() const { return m_count == 0; }

  T* GetData() { return m_data; }
  const T* GetData() const { return m_data; }
  // No bounds check, like any plain element access.
  T& operator[](UINT index) { return m_data[index]; }
  const T& operator[](UINT index) const { return m_data[index]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

  // Inserts n elements copied from source at the position (cut to the
  // count). The source may lie inside this array. Returns 1.
  int InsertAt(UINT position, const T* source, UINT n) {
    if (position > m_count) position = m_count;
    if (n == 0) return 1;
    // Growing may move the block under a source that lies in it: take a
    // copy of such a source first.
    T* ownCopy = nullptr;
    if (PointsInto(source)) {
      ownCopy = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n)));
      if (!ownCopy) ClThrowOutOfMemory();
      std::memcpy(static_cast<void*>(ownCopy), source, sizeof(T) * static_cast<size_t>(n));
      source = ownCopy;
    }
    const UINT oldCount = m_count;
    try {
      GrowCount(n);
    } catch (...) {
      std::free(ownCopy);
      throw;
    }
    std::memmove(static_cast<void*>(m_data + position + n), m_data + position,
                 sizeof(T) * static_cast<size_t>(oldCount - position));
    ConstructElements(m_data + position, n);
    CopyElements(m_data + position, source, n);
    std::free(ownCopy);
    return 1;
  }

  int InsertOne(UINT position, const T& value) { return InsertAt(position, &value, 1); }

  // Copies n elements over those at the position, growing the array when
  // they reach past its end. The source may lie inside this array. Returns 1.
  int SetAt(UINT position, const T* source, UINT n) {
    if (n > std::numeric_limits<UINT>::max() - position) ClThrowOutOfMemory();
    if (position + n > m_count) {
      const bool inside = PointsInto(source);
      const size_t offset = inside ? static_cast<size_t>(source - m_data) : 0;
      Grow(position + n - m_count);
      if (inside) source = m_data + offset;
    }
    CopyElements(m_data + position, source, n);
    return 1;
  }

  // Appends the value; returns its index.
  int Add(const T& value) {
    InsertOne(m_count, value);
    return static_cast<int>(m_count - 1);
  }

  // Removes n elements (cut to the end) from the position; 0 when the
  // position is at or past the end, else 1.
  int RemoveAt(UINT position, UINT n = 1) {
    if (position >= m_count) return 0;
    if (n > m_count - position) n = m_count - position;
    DestroyElements(m_data + position, n);
    std::memmove(static_cast<void*>(m_data + position), m_data + position + n,
                 sizeof(T) * static_cast<size_t>(m_count - position - n));
    ShrinkCount(n);
    return 1;
  }

  // Empties the array and frees its block; returns 1.
  virtual int RemoveAll() {
    FreeBlock();
    return 1;
  }

  // Moves n elements (overlap allowed); returns n.
  UINT CopyElements(T* destination, const T* source, UINT n) {
    if (n) std::memmove(static_cast<void*>(destination), source, sizeof(T) * static_cast<size_t>(n));
    return n;
  }

  // Raises the count by n, reallocating to the next multiple of the step
  // when the capacity is too small. Throws ClErrOutOfMemory and leaves the
  // array unchanged when that fails. Returns the new count.
  UINT GrowCount(UINT n) {
    if (n > std::numeric_limits<UINT>::max() - m_count) ClThrowOutOfMemory();
    const UINT newCount = m_count + n;
    if (m_capacity < newCount) Reallocate(RoundUpToStep(newCount));
    m_count = newCount;
    return m_count;
  }

  // Lowers the count by n (cut to the count). The block is trimmed to the
  // next multiple of the step only when more than one step would be left
  // unused; a failed trim keeps the larger block. Returns the new count.
  UINT ShrinkCount(UINT n) {
    if (n > m_count) n = m_count;
    const UINT newCount = m_count - n;
    if (m_capacity - newCount > m_growBy) {
      const UINT newCapacity = RoundUpToStep(newCount);
      if (newCapacity == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
      } else if (void* block = std::realloc(m_data, sizeof(T) * static_cast<size_t>(newCapacity))) {
        m_data = static_cast<T*>(block);
        m_capacity = newCapacity;
      }
    }
    m_count = newCount;
    return m_count;
  }

 protected:
  // Hooks for derived lists whose elements need work when they appear or go.
  virtual void ConstructElements(T*, UINT) {}
  virtual void DestroyElements(T*, UINT) {}

  T* m_data = nullptr;
  UINT m_growBy;
  UINT m_capacity = 0;
  UINT m_count = 0;

 private:
  bool PointsInto(const T* p) const {
    // Compared as integers: the source may be any pointer.
    const auto address = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(m_data);
    return m_data && address >= begin && address < begin + sizeof(T) * static_cast<size_t>(m_capacity);
  }

  UINT RoundUpToStep(UINT count) const {
    // 64-bit so that counts near the top of the range cannot wrap.
    const uint64_t rounded = (static_cast<uint64_t>(count) + m_growBy - 1) / m_growBy * m_growBy;
    if (rounded > std::numeric_limits<UINT>::max()) ClThrowOutOfMemory();
    return static_cast<UINT>(rounded);
  }

  void Reallocate(UINT capacity) {
    void* block = std::realloc(m_data, sizeof(T) * static_cast<size_t>(capacity));
    if (!block) ClThrowOutOfMemory();
    m_data = static_cast<T*>(block);
    m_capacity = capacity;
  }

  void FreeBlock() {
    if (m_data) DestroyElements(m_data, m_count);
    std::free(m_data);
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
  }
};
