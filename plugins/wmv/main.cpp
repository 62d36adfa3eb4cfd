// The library entry of the plug-in Vidmarrow: its exported record and
// PLGInit, the one module object, and the attach and detach the loader runs.
#include "platform/module_entry.h"
#include "plugins/wmv/plg_module.h"

extern "C" PLG_EXPORT const PLGFileInfoRecord PLGFileInfo = {PLG_PRODUCT_ID, 0, PLG_CONTRACT_VERSION,
                                                             PLG_KIND_EXPORTER};

namespace {

CPlgModule g_module;

BOOL LibraryEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  CPlgModuleBase* module = CPlgModuleBase::GetRegistered();
  if (!module) return TRUE;
  if (reason == DLL_PROCESS_ATTACH) return module->OnProcessAttach(instance) ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH) module->OnProcessDetach();
  return TRUE;
}

// Made after the module object, gone before it.
struct EntryRegistration {
  EntryRegistration() { VrSetModuleEntry(&g_module, LibraryEntry); }
  ~EntryRegistration() { VrSetModuleEntry(&g_module, nullptr); }
} g_entryRegistration;

}  // namespace

extern "C" PLG_EXPORT PLGModule* PLGInit(PLGHost* host) {
  CPlgModuleBase* module = CPlgModuleBase::GetRegistered();
  if (!module || !module->SetHost(host)) return nullptr;
  return module;
}
