// The application object: names, the profile (settings under
// HKEY_CURRENT_USER\Software\<registry key>\<application>), the recent-file
// list and the command line. There is one per program; AfxGetApp finds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/classlib/cmd_target.h"

class CWnd;

// What the command line asked for: flags ("/x" or "-x") and the first
// file name.
class CCommandLineInfo {
 public:
  virtual ~CCommandLineInfo() = default;
  // Each argument in turn; `flag` with the leading '/' or '-' removed.
  virtual void ParseParam(const char* param, BOOL flag, BOOL last);

  std::string m_strFileName;
  std::vector<std::string> m_flags;
};

// Up to a number of files, the latest first, each once (names compared
// without regard to case).
class CRecentFileList {
 public:
  explicit CRecentFileList(int size = 4) : m_size(size) {}
  void Add(const char* path);
  void Remove(int index);
  int GetSize() const { return static_cast<int>(m_files.size()); }
  const std::string& operator[](int index) const { return m_files[static_cast<size_t>(index)]; }
  int GetMaxSize() const { return m_size; }
  // The profile section's values "File1" ... as the list stands.
  void ReadList(class CWinApp* app, const char* section);
  void WriteList(class CWinApp* app, const char* section) const;

 private:
  int m_size;
  std::vector<std::string> m_files;
};

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // Idle work of the message loop; true asks for more turns.
  virtual BOOL OnIdle(LONG count);
  // The thread's message loop: idle turns while the queue is empty, then
  // each message through PumpMessage, until WM_QUIT; returns its code.
  virtual int Run();
  // Waits for one message and offers it to the window objects from its
  // window up before it is translated and dispatched; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();

  // Where the profile lives: HKEY_CURRENT_USER\Software\<key>\<application>.
  void SetRegistryKey(const char* key);
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = "");
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  BOOL GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>* data);
  BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT size);

  // Reads the recent-file list of `count` entries from the profile.
  void LoadStdProfileSettings(UINT count = 4);
  virtual void AddToRecentFileList(const char* path);
  CRecentFileList* GetRecentFileList() { return m_recent.get(); }

  // Splits a command line into arguments (quotes group) and hands them on.
  static void ParseCommandLine(const char* commandLine, CCommandLineInfo& info);

  std::string m_pszAppName;
  std::string m_pszRegistryKey;
  std::string m_lpCmdLine;
  CWnd* m_pMainWnd = nullptr;
  // The message PumpMessage took last.
  MSG m_msgCur{};

 private:
  std::unique_ptr<CRecentFileList> m_recent;
};

CWinApp* AfxGetApp();
