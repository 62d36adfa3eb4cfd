/*
 * Binds a DLL's entry points at run time. Bind takes a lock-free path once bound; otherwise it
 * reads the folder from the registry, loads the module and resolves every export before publishing
 * the result.
 */
#include "imaging/compositor/tse_bmp_library.h"

#include <string>

#include "core/registry_access.h"

namespace {

// The installation folder can hold at most this many bytes.
constexpr DWORD kFolderBytes = 260;

template <typename Function>
bool Find(HMODULE module, const char* name, Function* entry) {
  *entry = reinterpret_cast<Function>(GetProcAddress(module, name));
  return *entry != nullptr;
}

}  // namespace

TseBmpLibrary& TseBmpLibrary::Process() {
  static TseBmpLibrary library;
  return library;
}

TseBmpLibrary::~TseBmpLibrary() {
  if (m_module != nullptr) FreeLibrary(m_module);
}

bool TseBmpLibrary::Bind() {
  if (IsBound()) return true;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Another thread may have finished binding while this one waited for the lock.
  if (m_module != nullptr) return true;
  char folder[kFolderBytes] = {};
  if (!RegReadMachine(REG_SZ, nullptr, "DestDir", folder, kFolderBytes, nullptr)) return false;
  std::string path = folder;
  // Both "C:\App" and "C:\App\" give "C:\App\TseBmp.DLL".
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  path += '\\';
  path += kFileName;
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return false;
  if (!Find(module, "_bmp_create@16", &create) || !Find(module, "_bmp_destroy@4", &destroy) ||
      !Find(module, "_bmp_clear@8", &clear) || !Find(module, "_bmp_compose@20", &compose) ||
      !Find(module, "_bmp_map_polygon@32", &mapPolygon)) {
    FreeLibrary(module);
    // Entries found before the failing one would otherwise point into the unloaded module.
    create = nullptr;
    destroy = nullptr;
    clear = nullptr;
    compose = nullptr;
    mapPolygon = nullptr;
    return false;
  }
  m_module = module;
  // Stored last: the release pairs with IsBound's acquire, so a thread that sees true also sees
  // the entry points.
  m_bound.store(true, std::memory_order_release);
  return true;
}
