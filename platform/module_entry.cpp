/*
 * Keeps one entry function per module in a mutex-guarded table, keyed by the module's handle;
 * setting a null entry takes the module out again.
 */
#include "platform/module_entry.h"

#include <map>
#include <mutex>

#include "platform/resources.h"

namespace {

struct EntryTable {
  std::mutex lock;
  std::map<HMODULE, VrModuleEntry> byModule;
};
EntryTable& Entries() {
  // Made on first use and never freed, so modules can register during static initialisation in
  // whatever order, and look-ups still work while statics are destroyed.
  static EntryTable* table = new EntryTable;
  return *table;
}

}  // namespace

void VrSetModuleEntry(const void* addressInModule, VrModuleEntry entry) {
  HMODULE module = VrModuleFromAddress(addressInModule);
  if (!module) return;
  EntryTable& table = Entries();
  std::lock_guard<std::mutex> guard(table.lock);
  if (entry)
    table.byModule[module] = entry;
  else
    table.byModule.erase(module);
}

VrModuleEntry VrGetModuleEntry(HMODULE module) {
  EntryTable& table = Entries();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byModule.find(module);
  return found == table.byModule.end() ? nullptr : found->second;
}
