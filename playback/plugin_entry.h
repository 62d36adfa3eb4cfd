// One format of one plug-in as the host lists it, and the exporter
// instances made from it.
#pragma once

#include "core/ref_object.h"
#include "core/string.h"
#include "playback/plugin.h"
#include "playback/plugin_interface_ref.h"

class ClPluginInstance;

class ClPluginEntry : public ClRefObject {
 public:
  ClPluginEntry() = default;
  ~ClPluginEntry() override;

  // Loads the plug-in, reads format `index` (kind and texts) and unloads it
  // again; 1 when the entry holds the plug-in, 0 when the plug-in does not
  // load or has no such format.
  int Init(ClPlugin* plugin, unsigned index);
  // A new exporter instance (holding its own load of the plug-in), or null.
  ClPluginInstance* CreateInstance();
  // Interface `id` of the format, held with its plug-in; empty on failure.
  ClPluginInterfaceRef GetInterface(int id);

  ClPlugin* GetPlugin() const { return m_plugin; }
  unsigned GetIndex() const { return m_index; }
  int GetKind() const { return m_kind; }
  const char* GetName() const { return m_name; }
  const char* GetDisplayName() const { return m_displayName; }
  const char* GetFilter() const { return m_filter; }
  const char* GetDescription() const { return m_description; }

 private:
  ClPlugin* m_plugin = nullptr;
  unsigned m_index = 0;
  int m_kind = 0;
  ClString m_name;
  ClString m_displayName;
  ClString m_filter;
  ClString m_description;
};

// One exporter made from an entry; it keeps the plug-in loaded for its life.
class ClPluginInstance : public ClRefObject {
 public:
  ClPluginInstance(ClPlugin* plugin, ClPluginEntry* entry, PLGExporter* exporter);
  ~ClPluginInstance() override;

  PLGExporter* GetExporter() const { return m_exporter; }
  ClPluginEntry* GetEntry() const { return m_entry; }

 private:
  ClPlugin* m_plugin;
  ClPluginEntry* m_entry;
  PLGExporter* m_exporter;
};
