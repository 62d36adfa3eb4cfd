/*
 * Takes and gives back the holds of a plain copyable pair, whose copies add no holds of their own.
 */
#include "playback/plugin_ptr.h"

void ClPluginPtr::Attach(ClPlugin* plugin, PLGInterface* interface) {
  // Overwrites without releasing, so a pair that holds something needs Release first.
  m_plugin = plugin;
  m_interface = interface;
  if (plugin) {
    plugin->AddRef();
    plugin->Load();
  }
  if (interface) interface->AddRef();
}

void ClPluginPtr::Release() {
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
