// The plug-in's module object: the PLGModule the host receives from
// PLGInit, the plug-in's own module object of the shared foundation (its
// resources, boxes and library start), and the reporter that turns the
// plug-in's failures into the host's message boxes.
#pragma once

#include <atomic>

#include "core/module.h"
#include "plugin_api/plugin_contract.h"

class CPlgModuleBase : public PLGModule, public ClInterfaceProvider {
 public:
  // Registers the object as the plug-in's one module.
  CPlgModuleBase();
  // Clears the registration.
  virtual ~CPlgModuleBase();
  CPlgModuleBase(const CPlgModuleBase&) = delete;
  CPlgModuleBase& operator=(const CPlgModuleBase&) = delete;

  // A new format object for the row, null past the last one.
  PLGFormat* CreateFormat(unsigned index) override;
  // The host is done with the module: it forgets the host.
  void Release() override;
  // Starts the plug-in's own foundation; false when it cannot start.
  bool OnProcessAttach(HINSTANCE instance) override;
  void OnProcessDetach() override {}
  bool SetHost(PLGHost* host) override;

  PLGHost* GetHost() const;
  ClModule& GetModuleObject() { return m_module; }

  // Shows string `stringId` of the plug-in, printf-formatted with the
  // arguments, in the host's box with the error icon; nothing without a
  // host. Returns 0.
  int ReportError(unsigned stringId, ...);

  // The registered module, or null.
  static CPlgModuleBase* GetRegistered();

 private:
  ClModule m_module;
  // Read by the export worker while the host may release the module.
  std::atomic<PLGHost*> m_host{nullptr};
};

// The module object of the deliverable: one static instance, whose attach
// and detach the library entry runs.
class CPlgModule : public CPlgModuleBase {
 public:
  bool OnProcessAttach(HINSTANCE instance) override;
  void OnProcessDetach() override;
};

// The plug-in's reports.
#define WMV_MSG_INIT_FAILED 53
#define WMV_MSG_PROFILE_FAILED 55
