// The host's list of plug-in formats: it finds "*.PLG" files, keeps one
// entry per format an accepted plug-in offers, makes exporter instances,
// runs exports, and is the host object (PLGHost) the plug-ins receive.
#pragma once

#include "core/array.h"
#include "playback/plugin_entry.h"

class ClProgress;
class ClExportProject;
class ClExportProgressHost;

class ClPluginList : public PLGHost, public ClInterfaceProvider {
 public:
  ClPluginList();
  virtual ~ClPluginList();
  ClPluginList(const ClPluginList&) = delete;
  ClPluginList& operator=(const ClPluginList&) = delete;

  // PLGHost: GetWindow is the application's; MessageBox shows the module's
  // box owned by that window, captioned by the flags' category.
  int MessageBox(unsigned flags, const char* text) override;

  // Appends an entry per format of the plug-in; 0 for null or a plug-in
  // that does not load, else 1.
  int AddEntries(ClPlugin* plugin);
  // Checks the file and adds its formats unless the kind filter (0: any)
  // refuses it; 1 when the file was taken. The plug-in is left unloaded.
  int AddFile(const char* path, int kindFilter);
  // Adds every file of the folder and its sub-folders that matches the
  // ';'-separated patterns; the name of each file taken goes to the sink's
  // text. 0 for a null folder or patterns, else 1.
  int ScanFolder(const char* folder, const char* patterns, int kindFilter, ClProgress* sink);
  // The installation's plug-ins: "{PRG}\Plugins", "*.PLG", any kind.
  int LoadPlugins(ClProgress* sink);

  int RemoveAt(unsigned index);
  void RemoveAll();
  // The first index after `after` whose kind matches (0 matches all), or -1.
  int NextOfKind(int kind, int after) const;
  // The index of the (n+1)-th entry of the kind, or -1.
  int IndexOfKind(int kind, int n) const;
  unsigned GetCount() const { return m_entries.GetCount(); }
  ClPluginEntry* GetEntry(unsigned index) const;
  ClPluginInstance* CreateInstance(unsigned index);

  // What an export needs of the application: the show and the progress
  // display (not owned; both must be set before RunExport).
  void SetExportHost(ClExportProject* project, ClExportProgressHost* progress);
  // Runs entry n's exporter over the show; 0 for n < 0, else 1. ClErrBusy
  // from the progress display reaches the caller.
  int RunExport(int n);

 protected:
  // Shows message 306 after an exporter failed with an exception.
  virtual void ReportExporterFailure();
  // Shows an error raised while the instance was released.
  virtual void ReportReleaseError(const class ClException& error);

 private:
  ClArray<ClPluginEntry*> m_entries;
  ClExportProject* m_project = nullptr;
  ClExportProgressHost* m_progress = nullptr;
};
