/*
 * Keeps the one registered module object, through which the library entry, PLGInit and the export
 * code reach the host. Construction registers it, attach starts the foundation and then installs
 * the export wizard, SetHost stores the host and Release clears it. Failures while creating a
 * format or attaching come back as null or false, so no exception crosses into the caller.
 */
#include "plugins/wmv/plg_module.h"

#include <atomic>
#include <cstdio>

#include "core/exception.h"
#include "core/string.h"
#include "plugins/wmv/plg_format.h"
#include "plugins/wmv/wmv_export_wizard.h"
#include "ui/classlib/wnd.h"

namespace {

std::atomic<CPlgModuleBase*> g_registered{nullptr};
constexpr unsigned kErrorIcon = 0x10;  // MB_ICONERROR
constexpr int kMaxMessage = 1024;

}  // namespace

CPlgModuleBase::CPlgModuleBase() { g_registered.store(this); }

CPlgModuleBase::~CPlgModuleBase() {
  CPlgModuleBase* self = this;
  // Clears the slot only while it still holds this object, so a module registered later keeps its
  // place.
  g_registered.compare_exchange_strong(self, nullptr);
}

CPlgModuleBase* CPlgModuleBase::GetRegistered() { return g_registered.load(); }

PLGFormat* CPlgModuleBase::CreateFormat(unsigned index) {
  if (index >= WmvFormatCount()) return nullptr;
  try {
    return new CPlgFormat(&WmvFormatRow(index));
  } catch (...) {
    return nullptr;
  }
}

void CPlgModuleBase::Release() { m_host.store(nullptr); }

bool CPlgModuleBase::OnProcessAttach(HINSTANCE instance) {
  try {
    m_module.Initialize(instance);
    return true;
  } catch (...) {
    return false;
  }
}

bool CPlgModuleBase::SetHost(PLGHost* host) {
  m_host.store(host);
  return true;
}

PLGHost* CPlgModuleBase::GetHost() const { return m_host.load(); }

int CPlgModuleBase::ReportError(unsigned stringId, ...) {
  // Loaded once, so a Release on another thread cannot turn the pointer null between the test and
  // the call.
  PLGHost* host = m_host.load();
  if (!host) return 0;
  char format[kMaxMessage];
  if (ClModule::LoadString(stringId, format, sizeof format) <= 0) return 0;
  char text[kMaxMessage];
  va_list arguments;
  va_start(arguments, stringId);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (*text) host->MessageBox(kErrorIcon, text);
  return 0;
}

bool CPlgModule::OnProcessAttach(HINSTANCE instance) {
  if (!CPlgModuleBase::OnProcessAttach(instance)) return false;
  WmvSetExportWizard(&RunWmvExportWizard);
  return true;
}

void CPlgModule::OnProcessDetach() {
  // The plug-in's own class library leaves no table behind when unloaded.
  CWnd::FreeHandleMap();
}
