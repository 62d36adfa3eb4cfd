/*
 * Provides Windows-style library loading on top of dlopen. Loading records the dlopen handle and a
 * count under the module's base in one table shared by all threads; freeing and symbol lookup go
 * from the base back to the handle through it. The mutex covers only the table, not dlopen,
 * dlclose or a library's entry function, since those can run library code that calls back in here.
 * Modules that are not in the table can still be searched for symbols, through a handle opened
 * just for the lookup.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/last_error.h"
#include "platform/module_entry.h"
#include "platform/native_path.h"
#include "platform/resources.h"

namespace {

struct LoadedLibrary {
  void* handle;
  int loads;
};

struct LibraryTable {
  std::mutex lock;
  std::map<HMODULE, LoadedLibrary> byBase;
};
LibraryTable& Libraries() {
  // Allocated once and not freed, so static destructors that run at exit can still call in here.
  static LibraryTable* table = new LibraryTable;
  return *table;
}

HMODULE BaseOfHandle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  // The dynamic section lies inside the module; its module is the base.
  return VrModuleFromAddress(map->l_ld);
}

// A handle for symbol lookups in a module that was not loaded through
// LoadLibraryA (the program, the platform library, libraries linked at start).
void* OpenLoadedModule(HMODULE module) {
  if (!module || module == GetModuleHandleA(nullptr)) return dlopen(nullptr, RTLD_NOW);
  Dl_info info{};
  if (!dladdr(module, &info) || !info.dli_fname) return nullptr;
  // RTLD_NOLOAD finds only a library already in memory, yet it adds a reference, so the caller
  // must dlclose the result.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

FARPROC LookUp(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    // "_name@12": the stdcall decoration names the bytes of arguments.
    const char* at = std::strrchr(name, '@');
    // Only a suffix made of digits counts as decoration: "_f@12" is retried as "_f", while "f@",
    // "f@x" and "@12" are not retried.
    if (at && at != name && at[1] && std::strspn(at + 1, "0123456789") == std::strlen(at + 1))
      symbol = dlsym(handle, std::string(name, at).c_str());
  }
  return reinterpret_cast<FARPROC>(symbol);
}

// The program's folder with its closing '/', empty when unknown.
std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminator, so one byte of the buffer was held back for it. "/opt/app/run"
  // ends up as "/opt/app/".
  if (length <= 0) return {};
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash) return {};
  slash[1] = '\0';
  return path;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* handle = nullptr;
  // A bare name is looked for in the program's folder first.
  if (!std::strchr(fileName, '/') && !std::strchr(fileName, '\\')) {
    const std::string folder = ProgramFolder();
    const std::string beside = folder + fileName;
    if (!folder.empty() && access(beside.c_str(), F_OK) == 0) handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // Also reached when a file beside the program exists but dlopen refused it.
  if (!handle) handle = dlopen(VrNativePath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE base = BaseOfHandle(handle);
  if (!base) {
    dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  LibraryTable& table = Libraries();
  bool added = false;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    // A repeated load finds the existing entry and leaves its handle alone: two loads give one
    // entry with loads at 2, and only the first sees added as true, so the attach runs once.
    auto inserted = table.byBase.try_emplace(base, LoadedLibrary{handle, 0});
    added = inserted.second;
    ++inserted.first->second.loads;  // dlopen counted this load too; FreeLibrary gives it back
  }
  // The first load runs the library's attach; a refusal unloads it again.
  VrModuleEntry moduleEntry = added ? VrGetModuleEntry(base) : nullptr;
  if (moduleEntry && !moduleEntry(base, DLL_PROCESS_ATTACH, nullptr)) {
    {
      std::lock_guard<std::mutex> guard(table.lock);
      table.byBase.erase(base);
    }
    dlclose(handle);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return base;
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = nullptr;
  bool last = false;
  {
    LibraryTable& table = Libraries();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.byBase.find(module);
    if (found == table.byBase.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    handle = found->second.handle;
    // Every successful lookup gives back one dlopen reference below, but only the call that
    // reaches 0 drops the entry and runs the detach.
    if (--found->second.loads == 0) {
      table.byBase.erase(found);
      last = true;
    }
  }
  if (last) {
    // Must come before dlclose, while the library's code is still mapped.
    if (VrModuleEntry moduleEntry = VrGetModuleEntry(module)) moduleEntry(module, DLL_PROCESS_DETACH, nullptr);
  }
  // Outside the lock: static destructors of the library may call back in.
  return dlclose(handle) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // An ordinal is a small number in place of a pointer and must not be read as text.
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* handle = nullptr;
  {
    LibraryTable& table = Libraries();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.byBase.find(module);
    if (found != table.byBase.end()) handle = found->second.handle;
  }
  FARPROC symbol = nullptr;
  if (handle) {
    symbol = LookUp(handle, name);
  } else if (void* opened = OpenLoadedModule(module)) {
    symbol = LookUp(opened, name);
    // Gives back only the reference taken for this lookup; the module stays mapped through those
    // it already had.
    dlclose(opened);
  }
  if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
  return symbol;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!fileName || size == 0) return 0;
  std::string path;
  if (!module || module == GetModuleHandleA(nullptr)) {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) path.assign(buffer, static_cast<size_t>(length));
  } else {
    Dl_info info{};
    if (dladdr(module, &info) && info.dli_fname) path = info.dli_fname;
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  // Leaves room for the terminator: a 10-character path with size 8 copies 7 characters, returns 7
  // and sets ERROR_INSUFFICIENT_BUFFER.
  const size_t copied = std::min<size_t>(path.size(), size - 1);
  std::memcpy(fileName, path.data(), copied);
  fileName[copied] = '\0';
  if (copied < path.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<DWORD>(copied);
}
