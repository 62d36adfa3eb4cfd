// Holds an interface obtained from a plug-in together with the plug-in it
// came from: while it holds them, the plug-in object is referenced and its
// library loaded, and the interface has a reference of its own. Move-only,
// so that every hold is given back exactly once (by Release or on
// destruction).
#pragma once

#include "playback/plugin.h"

class ClPluginInterfaceRef {
 public:
  ClPluginInterfaceRef() = default;
  ClPluginInterfaceRef(const ClPluginInterfaceRef&) = delete;
  ClPluginInterfaceRef& operator=(const ClPluginInterfaceRef&) = delete;
  ClPluginInterfaceRef(ClPluginInterfaceRef&& other) noexcept
      : m_plugin(other.m_plugin), m_interface(other.m_interface) {
    other.m_plugin = nullptr;
    other.m_interface = nullptr;
  }
  ClPluginInterfaceRef& operator=(ClPluginInterfaceRef&& other) noexcept;
  ~ClPluginInterfaceRef() { Release(); }

  // Gives back what is held, then takes a reference to the plug-in and a
  // load of its library (the result of the load is not looked at) and a
  // reference to the interface.
  void Attach(ClPlugin* plugin, PLGInterface* interface);
  // Gives back the interface's reference, then the plug-in's load and
  // reference, and clears both words.
  void Release();

  ClPlugin* GetPlugin() const { return m_plugin; }
  PLGInterface* GetInterface() const { return m_interface; }
  // The interface as the one the caller asked for.
  template <class T>
  T* GetAs() const {
    return static_cast<T*>(m_interface);
  }
  bool IsEmpty() const { return m_interface == nullptr; }

 private:
  ClPlugin* m_plugin = nullptr;
  PLGInterface* m_interface = nullptr;
};
