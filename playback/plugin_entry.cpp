/*
 * Describes one format of a plug-in and opens it on demand. Init loads the library just to read
 * the format's properties; CreateInstance and GetInterface load it again for the length of the
 * call, and an instance takes a load of its own to outlast that.
 */
#include "playback/plugin_entry.h"

#include "core/exception.h"

ClPluginEntry::~ClPluginEntry() {
  if (m_plugin) m_plugin->Release();
}

int ClPluginEntry::Init(ClPlugin* plugin, unsigned index) {
  if (!plugin || !plugin->Load()) return 0;
  if (PLGFormat* format = plugin->GetModule()->CreateFormat(index)) {
    // Taken before the old reference is given up, so that passing the same plug-in again cannot
    // destroy it.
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

namespace {

// Undoes one Load of a plug-in however the caller leaves, a plug-in that
// throws included, so its library is not left mapped.
class PluginLoadScope {
 public:
  explicit PluginLoadScope(ClPlugin* plugin) : m_plugin(plugin) {}
  ~PluginLoadScope() { m_plugin->Unload(); }
  PluginLoadScope(const PluginLoadScope&) = delete;
  PluginLoadScope& operator=(const PluginLoadScope&) = delete;

 private:
  ClPlugin* m_plugin;
};

}  // namespace

ClPluginInstance* ClPluginEntry::CreateInstance() {
  if (!m_plugin || !m_plugin->Load()) return nullptr;
  // The new instance has raised the load count itself, so the library stays mapped when this scope
  // ends.
  PluginLoadScope loaded(m_plugin);
  ClPluginInstance* instance = nullptr;
  if (PLGFormat* format = m_plugin->GetModule()->CreateFormat(m_index)) {
    PLGInterface* exporter = nullptr;
    try {
      exporter = format->GetInterface(PLG_INTERFACE_EXPORTER);
      if (exporter) instance = new ClPluginInstance(m_plugin, this, static_cast<PLGExporter*>(exporter));
    } catch (...) {
      // The plug-in's own exception may not outlive its library: the host's
      // error takes its place before the library is unloaded.
      if (exporter) exporter->Release();
      format->Release();
      throw ClErrError();
    }
    if (exporter) exporter->Release();
    format->Release();
  }
  return instance;
}

ClPluginInterfaceRef ClPluginEntry::GetInterface(int id) {
  ClPluginInterfaceRef held;
  if (!m_plugin || !m_plugin->Load()) return held;
  if (PLGFormat* format = m_plugin->GetModule()->CreateFormat(m_index)) {
    if (PLGInterface* interface = format->GetInterface(id)) {
      // Attached before the local reference and the load are given up.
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

// The exporter goes first, while its code is still mapped; the plug-in object goes last, because
// Unload needs it.
ClPluginInstance::~ClPluginInstance() {
  m_exporter->Release();
  m_entry->Release();
  m_plugin->Unload();
  m_plugin->Release();
}
