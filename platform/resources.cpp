/*
 * Keeps a process-wide list of resource tables, each tagged with the load base of the module that
 * registered it, and answers lookups by walking the tables of one module. The load base is the
 * module handle, so registration, the main program's lookup and the search by file name must all
 * arrive at the same base for a module, or its resources aren't found. A found entry's address
 * serves as the resource handle, and loading it yields the entry's data pointer. Only strings are
 * copied out.
 */
#include "platform/resources.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Holds pointers only: the entries stay the registering module's and must remain in place until it
// unregisters.
struct ModuleTable {
  HMODULE module;
  const void* anchor;
  const VrResourceEntry* entries;
  size_t count;
};

// Function-local statics so registration works during static initialisation
// of any module, in any order.
std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<ModuleTable>& Tables() {
  static std::vector<ModuleTable> tables;
  return tables;
}

// Worked out once. The base must equal the one dladdr reports, since tables are registered under
// that.
HMODULE MainProgramModule() {
  static const HMODULE main = [] {
    uintptr_t base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
          // The lowest loadable segment marks the start. A program linked at a fixed address has
          // dlpi_addr 0 and, say, lowest 0x400000, giving 0x400000; a relocatable one has lowest 0
          // and gives dlpi_addr.
          uintptr_t lowest = UINTPTR_MAX;
          for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD) lowest = std::min<uintptr_t>(lowest, info->dlpi_phdr[i].p_vaddr);
          // The mask below works because the page size is a power of two.
          const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
          *static_cast<uintptr_t*>(out) = (info->dlpi_addr + lowest) & ~(page - 1);
          return 1;  // the first object reported is the program itself
        },
        &base);
    return reinterpret_cast<HMODULE>(base);
  }();
  return main;
}

// Text matches only text and a number only an entry without text, so the name "5" doesn't find id
// 5.
bool NameMatches(const char* wantedText, uint32_t wantedId, const char* text, uint32_t id) {
  if (wantedText) return text && strcasecmp(wantedText, text) == 0;
  return !text && wantedId == id;
}

const VrResourceEntry* Find(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!module) module = MainProgramModule();
  // A name or type may be a small number in pointer form, which must not be dereferenced, so it is
  // split into text or id first.
  const char* nameText = IS_INTRESOURCE(name) ? nullptr : name;
  const uint32_t nameId = IS_INTRESOURCE(name) ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)) : 0;
  const char* typeText = IS_INTRESOURCE(type) ? nullptr : type;
  const uint32_t typeId = IS_INTRESOURCE(type) ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(type)) : 0;
  // The lock guards the list, not the result: the returned pointer leads into the module's own
  // array and survives growth of the list.
  std::lock_guard<std::mutex> guard(TablesLock());
  for (const ModuleTable& table : Tables()) {
    if (table.module != module) continue;
    for (size_t i = 0; i < table.count; ++i) {
      const VrResourceEntry& e = table.entries[i];
      // The language plays no part; the first match in registration order wins.
      if (NameMatches(typeText, typeId, e.typeName, e.typeId) && NameMatches(nameText, nameId, e.name, e.id)) return &e;
    }
  }
  return nullptr;
}

}  // namespace

HMODULE VrModuleFromAddress(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

void VrRegisterModuleResources(const void* anchor, const VrResourceEntry* entries, size_t count) {
  HMODULE module = VrModuleFromAddress(anchor);
  std::lock_guard<std::mutex> guard(TablesLock());
  Tables().push_back({module, anchor, entries, count});
}

// Removes by anchor, so it must be given the same address as at registration.
void VrUnregisterModuleResources(const void* anchor) {
  std::lock_guard<std::mutex> guard(TablesLock());
  auto& tables = Tables();
  tables.erase(
      std::remove_if(tables.begin(), tables.end(), [anchor](const ModuleTable& t) { return t.anchor == anchor; }),
      tables.end());
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return MainProgramModule();
  struct Query {
    const char* wanted;
    uintptr_t found;
  } query{moduleName, 0};
  const char* wantedBase = std::max(strrchr(moduleName, '/'), strrchr(moduleName, '\\'));
  // Only the part after the last separator of either kind is compared; a name without one is used
  // whole.
  query.wanted = wantedBase ? wantedBase + 1 : moduleName;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        auto* q = static_cast<Query*>(out);
        const char* path = info->dlpi_name;
        // Returning 0 goes on to the next object, 1 ends the walk.
        if (!path || !*path) return 0;
        const char* slash = strrchr(path, '/');
        if (strcasecmp(slash ? slash + 1 : path, q->wanted) != 0) return 0;
        Dl_info dl{};
        // The first loadable segment lies at the module's base.
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_LOAD &&
              dladdr(reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr), &dl)) {
            // Taken from dladdr, as at registration, so that the handle finds the module's tables.
            // With no match it stays 0, which becomes null.
            q->found = reinterpret_cast<uintptr_t>(dl.dli_fbase);
            return 1;
          }
        return 0;
      },
      &query);
  return reinterpret_cast<HMODULE>(query.found);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  const VrResourceEntry* entry = Find(instance, MAKEINTRESOURCEA(id), RT_STRING);
  // The size counts the terminator, so a size of 1 is an empty string and gives the same answer as
  // a missing one.
  if (!entry || entry->size <= 1) {
    buffer[0] = '\0';
    return 0;
  }
  // "Hello" has size 6; with a buffer of 4 the length is min(5, 3) = 3, giving "Hel" and a return
  // value of 3.
  const size_t length = std::min<size_t>(entry->size - 1, static_cast<size_t>(bufferMax) - 1);
  std::memcpy(buffer, entry->data, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  // The handle is the entry's address, which LoadResource and SizeofResource cast back.
  return reinterpret_cast<HRSRC>(const_cast<VrResourceEntry*>(Find(module, name, type)));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) return nullptr;
  return const_cast<unsigned char*>(reinterpret_cast<const VrResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? reinterpret_cast<const VrResourceEntry*>(resource)->size : 0;
}

// Loading allocates nothing, so there is nothing to release. FALSE is the success value of this
// call on Windows.
BOOL FreeResource(HGLOBAL) { return FALSE; }
