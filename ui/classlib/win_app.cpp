/*
 * Runs the application's message loop, keeps its settings in the registry, maintains the
 * recent-file list and splits the command line. Run alternates idle turns with PumpMessage, and
 * both work on m_msgCur. The profile calls open their key through SectionKey and close it before
 * returning, so SetRegistryKey has to be called before any of them. The recent-file list exists
 * from LoadStdProfileSettings on and is written back at each addition.
 */
#include "ui/classlib/win_app.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <atomic>

#include "platform/registry.h"
#include "platform/win/dispatch_guard.h"
#include "ui/classlib/wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

std::atomic<CWinApp*> g_app{nullptr};
constexpr const char* kRecentSection = "Recent File List";
constexpr const char* kSoftware = "Software\\";

}  // namespace

CWinApp* AfxGetApp() { return g_app.load(); }

// Flags are kept in order, but file names after the first are dropped. A flag takes no value: "/o
// x" gives the flag "o" and the file name "x".
void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
  if (flag)
    m_flags.emplace_back(param);
  else if (m_strFileName.empty())
    m_strFileName = param;
}

// With room for four and the list a, b, c, d, adding "C" gives C, a, b, d, and adding "e" instead
// gives e, a, b, c.
void CRecentFileList::Add(const char* path) {
  if (!path || !*path) return;
  m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                               [&](const std::string& f) { return strcasecmp(f.c_str(), path) == 0; }),
                m_files.end());
  m_files.insert(m_files.begin(), path);
  // The clamp keeps a negative size from turning into a huge size_t; the list is then emptied.
  if (static_cast<int>(m_files.size()) > m_size) m_files.resize(static_cast<size_t>(std::max(0, m_size)));
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < GetSize()) m_files.erase(m_files.begin() + index);
}

void CRecentFileList::ReadList(CWinApp* app, const char* section) {
  m_files.clear();
  // Gaps close up: if File2 is missing or empty, File1 and File3 become entries 0 and 1.
  for (int i = 1; i <= m_size; ++i) {
    const std::string value = app->GetProfileString(section, ("File" + std::to_string(i)).c_str());
    if (!value.empty()) m_files.push_back(value);
  }
}

void CRecentFileList::WriteList(CWinApp* app, const char* section) const {
  // Goes through all the slots, not just the used ones: an empty string overwrites what a longer
  // list left behind, and ReadList skips it.
  for (int i = 1; i <= m_size; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    app->WriteProfileString(section, ("File" + std::to_string(i)).c_str(),
                            at < m_files.size() ? m_files[at].c_str() : "");
  }
}

// The exchange succeeds only while no application is registered, so a second object leaves
// AfxGetApp's answer alone.
CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "") {
  CWinApp* none = nullptr;
  g_app.compare_exchange_strong(none, this);
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  // Clears the pointer only if it is this object's own.
  g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::OnIdle(LONG) { return FALSE; }

int CWinApp::Run() {
  LONG idleCount = 0;
  bool idle = true;
  for (;;) {
    // PM_NOREMOVE leaves the message in the queue for PumpMessage to take.
    while (idle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      bool more = false;
      // `more` stays false if OnIdle throws and the guard takes the exception, so a failing idle
      // turn is not repeated at once.
      VrGuardDispatch(nullptr, [&] { more = OnIdle(idleCount++) != 0; });
      if (!more) idle = false;
    }
    // The last guard of the program's windows: an exception out of a
    // window procedure is reported and the loop goes on.
    bool quit = false;
    VrGuardDispatch(&m_msgCur, [&] { quit = !PumpMessage(); });
    if (quit) return static_cast<int>(m_msgCur.wParam);
    // Input and paint start idle work again.
    if (m_msgCur.message != WM_TIMER && m_msgCur.message != WM_NULL) {
      // Timer messages are left out, so a periodic timer does not set off a new round of idle work
      // at every tick.
      idle = true;
      idleCount = 0;
    }
  }
}

BOOL CWinApp::PumpMessage() {
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!CWnd::WalkPreTranslateTree(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

void CWinApp::SetRegistryKey(const char* key) { m_pszRegistryKey = key ? key : ""; }

namespace {

// The section's key, created when `create`; null when it cannot be had.
HKEY SectionKey(const CWinApp& app, const char* section, bool create) {
  // For registry key K, application A and section S the path is Software\K\A\S; a null or empty
  // section stops at A. The caller has to close the key returned.
  std::string path = std::string(kSoftware) + app.m_pszRegistryKey + "\\" + app.m_pszAppName;
  if (section && *section) path += std::string("\\") + section;
  HKEY key = nullptr;
  // Reading only opens the key, so a query for a missing setting leaves no empty keys behind.
  const LONG status = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr)
                             : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  HKEY key = SectionKey(*this, section, false);
  if (!key) return static_cast<UINT>(defaultValue);
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG status = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type counts as missing, and one longer than four bytes makes the query
  // fail. A negative number comes back as its unsigned bits: -1 reads as 4294967295 until cast to
  // int.
  return status == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  HKEY key = SectionKey(*this, section, true);
  if (!key) return FALSE;
  const DWORD data = static_cast<DWORD>(value);
  const LONG status = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
  const std::string fallback = defaultValue ? defaultValue : "";
  HKEY key = SectionKey(*this, section, false);
  if (!key) return fallback;
  DWORD type = 0, size = 0;
  std::string value;
  // The first query asks only for type and size, the second fetches the data. An entry that exists
  // but is empty returns "", not the default.
  if (RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    value.assign(size, '\0');
    if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
      value.clear();
    // The stored size normally counts the terminating null: "abc" arrives as 4 bytes and is cut to
    // 3. strnlen stays within the buffer if the data has no null.
    value.resize(strnlen(value.c_str(), value.size()));
    RegCloseKey(key);
    return value;
  }
  RegCloseKey(key);
  return fallback;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  HKEY key = SectionKey(*this, section, true);
  if (!key) return FALSE;
  // A null value removes the entry.
  const LONG status = value ? RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                             static_cast<DWORD>(strlen(value) + 1))
                            : RegDeleteValueA(key, entry);
  RegCloseKey(key);
  // Removing an entry that does not exist also gives FALSE.
  return status == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>* data) {
  // Emptied first, so failure does not leave the caller with old contents. A stored value of zero
  // bytes returns TRUE with an empty vector, so test the result, not the size.
  data->clear();
  HKEY key = SectionKey(*this, section, false);
  if (!key) return FALSE;
  DWORD type = 0, size = 0;
  LONG status = RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && type == REG_BINARY) {
    data->resize(size);
    status = RegQueryValueExA(key, entry, nullptr, &type, data->data(), &size);
  } else {
    status = ERROR_FILE_NOT_FOUND;
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) data->clear();
  return status == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT size) {
  HKEY key = SectionKey(*this, section, true);
  if (!key) return FALSE;
  const LONG status = RegSetValueExA(key, entry, 0, REG_BINARY, data, size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// Replaces the list object, so a pointer taken earlier from GetRecentFileList is no longer valid.
void CWinApp::LoadStdProfileSettings(UINT count) {
  m_recent = std::make_unique<CRecentFileList>(static_cast<int>(count));
  m_recent->ReadList(this, kRecentSection);
}

void CWinApp::AddToRecentFileList(const char* path) {
  // Does nothing until LoadStdProfileSettings has made the list.
  if (!m_recent) return;
  m_recent->Add(path);
  m_recent->WriteList(this, kRecentSection);
}

// No argument is skipped as the program's own name; if the line starts with one, it is passed on
// like the rest. Quotes may open inside an argument: a"b c"d becomes ab cd.
void CWinApp::ParseCommandLine(const char* commandLine, CCommandLineInfo& info) {
  std::vector<std::string> args;
  std::string current;
  // `any` records that an argument has begun, so "" gives an empty argument while a run of blanks
  // gives none.
  bool quoted = false, any = false;
  for (const char* p = commandLine ? commandLine : ""; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      any = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += *p;
      any = true;
    }
  }
  if (any) args.push_back(current);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "/" or "-" is an ordinary argument, since nothing would be left of it as a flag.
    const bool flag = a.size() > 1 && (a[0] == '/' || a[0] == '-');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
}
