#include "core/module_instance.h"

#include <atomic>

#include "platform/resources.h"

namespace {

std::atomic<HINSTANCE> g_instance{nullptr};

}  // namespace

HINSTANCE ClModuleInstance::Get() { return g_instance.load(); }

void ClModuleInstance::Set(HINSTANCE instance) { g_instance.store(instance); }

void ClModuleInstance::SetDefault(HINSTANCE instance) {
  HINSTANCE unset = nullptr;
  g_instance.compare_exchange_strong(unset, instance);
}

int ClModuleInstance::LoadString(UINT id, char* buffer, int size) {
  HINSTANCE instance = g_instance.load();
  // The module that asks: the program, or a plug-in that carries its own copy.
  if (!instance) instance = VrModuleFromAddress(reinterpret_cast<const void*>(&ClModuleInstance::LoadString));
  return LoadStringA(instance, id, buffer, size);
}
