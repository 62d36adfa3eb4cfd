// The host's object for one plug-in file: it checks the file once, then
// loads and unloads the library on demand with a load count. PLGInit runs at
// every load; the last unload tells the module (PLGModule::Release) and
// unmaps the library.
#pragma once

#include "core/ref_object.h"
#include "core/string.h"
#include "plugin_api/plugin_contract.h"

class ClPlugin : public ClRefObject {
 public:
  // Checks the file's PLGFileInfo (product identifier and version 4); an
  // accepted file is loaded once (Load), a rejected one keeps kind 0. The
  // library handle used for the check is freed before returning. The owner
  // is the host handed to PLGInit.
  ClPlugin(const char* path, PLGHost* owner);
  // Unloads when still loaded.
  ~ClPlugin() override;

  // Raises the load count when loaded; else loads the library, calls PLGInit
  // with the owner and keeps the module. 1 on success, 0 (library freed) on
  // any failure or for a file that was not accepted.
  int Load();
  // Lowers the load count; at 0 releases the module and frees the library.
  // Nothing when not loaded.
  void Unload();

  const char* GetPath() const { return m_path.GetText(); }
  PLGHost* GetOwner() const { return m_owner; }
  const PLGFileInfoRecord& GetFileInfo() const { return m_fileInfo; }
  // The file's plug-in kind; 0 for a file that was not accepted.
  uint32_t GetKind() const { return m_fileInfo.kind; }
  PLGModule* GetModule() const { return m_root; }
  int GetLoadCount() const { return m_loadCount; }
  bool IsLoaded() const { return m_library != nullptr; }

 private:
  ClString m_path;
  PLGHost* m_owner;
  PLGFileInfoRecord m_fileInfo;
  HMODULE m_library = nullptr;
  PLGModule* m_root = nullptr;
  int32_t m_loadCount = 0;
};
