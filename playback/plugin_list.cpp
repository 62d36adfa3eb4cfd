/*
 * Builds and serves the list of export formats that plug-ins offer. A folder scan passes each
 * matching file to AddFile, which makes a temporary plug-in object and, if the kind filter accepts
 * it, lets AddEntries probe format indexes from 0 until one is refused. The list owns one
 * reference to each entry, given back by RemoveAt, while kind searches and instance creation work
 * on list indexes.
 */
#include "playback/plugin_list.h"

#include "core/dir_walker.h"
#include "core/module.h"
#include "core/progress.h"

namespace {
constexpr UINT kEntryGrowStep = 10;
}  // namespace

ClPluginList::ClPluginList() : m_entries(kEntryGrowStep) {}

ClPluginList::~ClPluginList() { RemoveAll(); }

int ClPluginList::MessageBox(unsigned flags, const char* text) {
  return ClModule::MessageBox(GetWindow(), text, "", flags);
}

int ClPluginList::AddEntries(ClPlugin* plugin) {
  if (!plugin) return 0;
  plugin->AddRef();
  // This load spans the whole loop, so the library stays in memory although each Init loads and
  // unloads it again.
  if (!plugin->Load()) {
    plugin->Release();
    return 0;
  }
  for (unsigned index = 0;; ++index) {
    auto* entry = new ClPluginEntry;
    // The first refused index ends the search: a plug-in with formats 0 and 1 gives two entries
    // and stops at 2.
    if (!entry->Init(plugin, index)) {
      entry->Release();
      break;
    }
    try {
      // If the array cannot grow, this entry and both holds on the plug-in are given back; entries
      // added earlier stay.
      m_entries.Add(entry);
    } catch (...) {
      entry->Release();
      plugin->Unload();
      plugin->Release();
      throw;
    }
  }
  plugin->Unload();
  plugin->Release();
  return 1;
}

int ClPluginList::AddFile(const char* path, int kindFilter) {
  if (!path) return 0;
  auto* plugin = new ClPlugin(path, this);
  int result = 0;
  if (kindFilter == 0 || static_cast<uint32_t>(kindFilter) == plugin->GetKind()) result = AddEntries(plugin);
  // Ends the load the constructor made.
  plugin->Unload();
  plugin->Release();
  return result;
}

int ClPluginList::ScanFolder(const char* folder, const char* patterns, int kindFilter, ClProgress* sink) {
  if (!folder || !patterns) return 0;
  ClDirWalker walker;
  if (!walker.Start(folder, patterns, true)) return 0;
  ClString path;
  while (walker.Next(path)) {
    if (AddFile(path, kindFilter) != 1 || !sink) continue;
    const char* name = path.GetText();
    for (const char* p = name; *p; ++p)
      if (*p == '\\' || *p == '/') name = p + 1;
    sink->SetText(name);
  }
  return 1;
}

int ClPluginList::LoadPlugins(ClProgress* sink) { return ScanFolder("{PRG}\\Plugins", "*.PLG", 0, sink); }

int ClPluginList::RemoveAt(unsigned index) {
  if (index >= m_entries.GetCount()) return 0;
  ClPluginEntry* entry = m_entries[index];
  m_entries.RemoveAt(index);
  entry->Release();
  return 1;
}

void ClPluginList::RemoveAll() {
  // Counts down so that each removal takes the last entry and no remaining index shifts.
  for (unsigned i = m_entries.GetCount(); i-- > 0;) RemoveAt(i);
}

int ClPluginList::NextOfKind(int kind, int after) const {
  for (unsigned i = after < 0 ? 0 : static_cast<unsigned>(after) + 1; i < m_entries.GetCount(); ++i)
    if (kind == 0 || m_entries[i]->GetKind() == kind) return static_cast<int>(i);
  return -1;
}

int ClPluginList::IndexOfKind(int kind, int n) const {
  // Starting at -1 makes the first search begin at 0; with matches at 2 and 5, n = 1 finds 2, then
  // 5.
  int index = -1;
  for (int i = 0; i <= n; ++i) {
    index = NextOfKind(kind, index);
    if (index < 0) return -1;
  }
  return index;
}

ClPluginEntry* ClPluginList::GetEntry(unsigned index) const {
  return index < m_entries.GetCount() ? m_entries[index] : nullptr;
}

ClPluginInstance* ClPluginList::CreateInstance(unsigned index) {
  ClPluginEntry* entry = GetEntry(index);
  return entry ? entry->CreateInstance() : nullptr;
}

void ClPluginList::SetExportHost(ClExportProject* project, ClExportProgressHost* progress) {
  m_project = project;
  m_progress = progress;
}
