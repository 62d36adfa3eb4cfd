#include "playback/plugin_entry.h"

ClPluginEntry::~ClPluginEntry() {
  if (m_plugin) m_plugin->Release();
}

int ClPluginEntry::Init(ClPlugin* plugin, unsigned index) {
  if (!plugin || !plugin->Load()) return 0;
  if (PLGFormat* format = plugin->GetModule()->CreateFormat(index)) {
    plugin->AddRef();
    if (m_plugin) m_plugin->Release();
    m_plugin = plugin;
    m_index = index;
    m_kind = format->GetKind();
    m_name = format->GetName();
    m_displayName = format->GetDisplayName();
    m_filter = format->GetFilter();
    m_description = format->GetDescription();
    format->Release();
  }
  plugin->Unload();
  return m_plugin ? 1 : 0;
}

ClPluginInstance* ClPluginEntry::CreateInstance() {
  if (!m_plugin || !m_plugin->Load()) return nullptr;
  ClPluginInstance* instance = nullptr;
  if (PLGFormat* format = m_plugin->GetModule()->CreateFormat(m_index)) {
    if (PLGInterface* exporter = format->GetInterface(PLG_INTERFACE_EXPORTER)) {
      instance = new ClPluginInstance(m_plugin, this, static_cast<PLGExporter*>(exporter));
      exporter->Release();
    }
    format->Release();
  }
  m_plugin->Unload();
  return instance;
}

ClPluginInterfaceRef ClPluginEntry::GetInterface(int id) {
  ClPluginInterfaceRef held;
  if (!m_plugin || !m_plugin->Load()) return held;
  if (PLGFormat* format = m_plugin->GetModule()->CreateFormat(m_index)) {
    if (PLGInterface* interface = format->GetInterface(id)) {
      held.Attach(m_plugin, interface);
      interface->Release();
    }
    format->Release();
  }
  m_plugin->Unload();
  return held;
}

ClPluginInstance::ClPluginInstance(ClPlugin* plugin, ClPluginEntry* entry, PLGExporter* exporter)
    : m_plugin(plugin), m_entry(entry), m_exporter(exporter) {
  m_exporter->AddRef();
  m_entry->AddRef();
  m_plugin->AddRef();
  m_plugin->Load();
}

ClPluginInstance::~ClPluginInstance() {
  m_exporter->Release();
  m_entry->Release();
  m_plugin->Unload();
  m_plugin->Release();
}
