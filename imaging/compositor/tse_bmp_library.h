// TseBmpLibrary: the run-time binding of the compositing library TseBmp.
// The library is loaded by full path only, from the installation folder
// ("DestDir" under the product's machine key), and is bound only when all
// five entry points are there. A failed binding is tried again on the next
// call. One binding serves the process; it is guarded by a lock, so render
// threads may bind at the same time.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/library.h"
#include "plugin_api/compositor_bitmap_record.h"

class TseBmpLibrary {
 public:
  // The library's file name in the installation folder.
  static constexpr const char kFileName[] = "TseBmp.DLL";

  // The binding every compositor uses.
  static TseBmpLibrary& Process();

  TseBmpLibrary() = default;
  TseBmpLibrary(const TseBmpLibrary&) = delete;
  TseBmpLibrary& operator=(const TseBmpLibrary&) = delete;
  // Frees the module when it was loaded.
  ~TseBmpLibrary();

  // True when bound, binding first when needed.
  bool Bind();
  bool IsBound() const { return m_bound.load(std::memory_order_acquire); }

  // The entry points; valid once Bind returned true.
  TseBmpCreateFn create = nullptr;
  TseBmpDestroyFn destroy = nullptr;
  TseBmpClearFn clear = nullptr;
  TseBmpComposeFn compose = nullptr;
  TseBmpMapPolygonFn mapPolygon = nullptr;

 private:
  std::mutex m_mutex;
  HMODULE m_module = nullptr;
  std::atomic<bool> m_bound{false};
};
