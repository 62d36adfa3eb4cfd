/*
 * Moves, takes and gives back the paired holds on a plug-in and one of its interfaces; a pair
 * about to be replaced is released first.
 */
#include "playback/plugin_interface_ref.h"

#include <utility>

ClPluginInterfaceRef& ClPluginInterfaceRef::operator=(ClPluginInterfaceRef&& other) noexcept {
  if (this != &other) {
    Release();
    m_plugin = std::exchange(other.m_plugin, nullptr);
    m_interface = std::exchange(other.m_interface, nullptr);
  }
  return *this;
}

void ClPluginInterfaceRef::Attach(ClPlugin* plugin, PLGInterface* interface) {
  Release();
  m_plugin = plugin;
  m_interface = interface;
  if (plugin) {
    plugin->AddRef();
    plugin->Load();
  }
  if (interface) interface->AddRef();
}

void ClPluginInterfaceRef::Release() {
  // The interface goes first, because its Release still needs the library that Unload may remove.
  if (PLGInterface* interface = m_interface) {
    m_interface = nullptr;
    interface->Release();
  }
  if (ClPlugin* plugin = m_plugin) {
    m_plugin = nullptr;
    plugin->Unload();
    plugin->Release();
  }
}
