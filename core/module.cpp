#include "core/module.h"

#include <atomic>
#include <cstdio>

#include "core/exception.h"
#include "core/string.h"
#include "platform/resources.h"
#include "platform/win/ui_resources.h"

namespace {

std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<ClModule*> g_moduleObject{nullptr};

}  // namespace

ClModule::ClModule() {
  ClModule* none = nullptr;
  g_moduleObject.compare_exchange_strong(none, this);
  HINSTANCE unset = nullptr;
  g_instance.compare_exchange_strong(unset, GetModuleHandleA(nullptr));
}

ClModule::~ClModule() {
  ClModule* self = this;
  g_moduleObject.compare_exchange_strong(self, nullptr);
}

HWND ClModule::GetMainWindow() { return nullptr; }

void ClModule::GetTitle(ClString&) {}

void ClModule::ShowError(HWND, const ClException& exception) {
  ClString title;
  if (ClModule* module = GetModuleObject()) module->GetTitle(title);
  ClString caption;
  if (caption.LoadString(6001)) caption.Format(caption.GetText(), title.GetText());
  // Until the error box is built the error goes to the console.
  std::fprintf(stderr, "%s: %s\n", caption.GetText(), exception.GetText());
}

ClModule* ClModule::GetModuleObject() { return g_moduleObject.load(); }

HINSTANCE ClModule::GetInstance() { return g_instance.load(); }

void ClModule::SetInstance(HINSTANCE instance) { g_instance.store(instance); }

int ClModule::LoadString(UINT id, char* buffer, int size) {
  return LoadStringA(g_instance.load(), id, buffer, size);
}

HBITMAP ClModule::LoadBitmap(LPCSTR nameOrId) {
  return static_cast<HBITMAP>(LoadImageA(GetInstance(), nameOrId, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}
