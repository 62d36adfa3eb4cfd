/*
 * Runs the update check on a worker thread and keeps the message it brings back. Start launches
 * UpdateCheckThread, which reads the server from the machine registry, builds the URL, fetches the
 * answer through HttpGetXml and hands the response text to StoreUpdateAnswer. Two atomic flags
 * connect the worker with its owner: m_stopping asks it to skip the remaining steps, and m_running
 * tells Stop when it has finished with the checker.
 */
#include "shell/update/update_check.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/path_aliases.h"
#include "core/path_files.h"
#include "core/registry_access.h"
#include "core/store/store_file.h"
#include "core/store/xml_store.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "shell/update/http_session.h"
#include "shell/update/internet_link.h"

const char kUpdateProductId[] = "4B7E2C19-8A3D-4F60-9C15-E2D8B0A7F364";
const char kUpdateMessagesPath[] = "{CFG}\\Settings\\Messages.cfg";

namespace {

constexpr const char kCheckUpdatesValue[] = "CheckUpdates";
constexpr const char kServerValue[] = "UpdateServer";
constexpr const char kVersionValue[] = "Version";
constexpr const char kDefaultVersion[] = "1.00.00.11";
constexpr DWORD kVersionSize = 40;
constexpr DWORD kConnectRetries = 1;
constexpr DWORD kTimeoutMs = 15000;
constexpr int kTextAccept = 1;
constexpr DWORD kRequestFlags = 0x1F;
constexpr size_t kGuidTextSize = 38;
constexpr size_t kProductPrefixLength = 7;  // "Product"
// How often Stop closes the transfers again until the worker has ended.
constexpr DWORD kStopPoll = 10;  // milliseconds

bool IsHttpUrl(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// A string value of any length, or empty.
std::string GetStringValue(CTAFStoreNode* node, const char* name) {
  int size = node->GetValueSize(name);
  if (size <= 0) return {};
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  if (node->GetString(name, text.data(), static_cast<DWORD>(text.size()), "") < 0) return {};
  return text.data();
}

// The machine value as text, or empty.
std::string ReadMachineString(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::string value;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size) {
    // A registry string may be stored without its terminator; the extra zeroed byte lies beyond
    // the size passed to the query, so it always ends the text.
    std::vector<char> data(size + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS)
      value = data.data();
  }
  RegCloseKey(key);
  return value;
}

// Answers use typed names, so that "Expire.DWD" is a number.
bool IsXmlAnswer(CTAFXmlStore& xml, const char* text) {
  return xml.OpenText(text, CTAFXmlNode::kReadOnly | CTAFXmlNode::kTypedNames, nullptr) != 0;
}

}  // namespace

ClWorkerThread::~ClWorkerThread() { Stop(); }

bool ClWorkerThread::Start() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_running) return true;
  // The previous worker has cleared m_running but may still be returning, so it is joined before
  // m_thread is reused.
  m_thread.Join();
  m_stopping = false;
  // Set before the thread exists, so that IsRunning and Stop see the check from its first moment.
  m_running = true;
  m_thread = VrThread([this] { UpdateCheckThread(this); });
  return true;
}

void ClWorkerThread::Stop() {
  // The lock is held until the worker has ended, and the worker calls OnDone before it clears
  // m_running. OnDone must therefore not call Stop, which would wait for itself, nor Start, which
  // would block on this lock while a Stop is waiting.
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_thread.Joinable()) return;
  m_stopping = true;
  // Closing the session handle aborts the transfer under way; a request the
  // worker starts meanwhile is closed by the next turn.
  while (m_running) {
    CInternetLink::Get().CloseNow();
    Sleep(kStopPoll);
  }
  m_thread.Join();
}

BOOL IsUpdateCheckEnabled() {
  DWORD on = 1;
  const DWORD defaultOn = 1;
  RegReadUser(REG_DWORD, nullptr, kCheckUpdatesValue, &on, sizeof on, &defaultOn);
  return on != 0;
}

void SetUpdateCheckEnabled(BOOL on) {
  DWORD value = on ? 1 : 0;
  RegWriteUser(REG_DWORD, nullptr, kCheckUpdatesValue, &value, sizeof value);
}

std::string BuildUpdateUrl(const char* server) {
  char version[kVersionSize] = "";
  RegReadMachine(REG_SZ, nullptr, kVersionValue, version, sizeof version, kDefaultVersion);
  // The longest result fits: 34 characters up to the product, 36 for its identifier, 9 for
  // "&Version=", at most 39 of version and 12 for the language make 130 plus the terminator.
  // Language 1033 is written as 0409.
  char query[160];
  std::snprintf(query, sizeof query, "/services/CheckUpdate.asp?Product=%s&Version=%s&LangID=%04x", kUpdateProductId,
                version, static_cast<unsigned>(GetSystemDefaultLangID()));
  return std::string(server) + query;
}

BOOL HttpGetXml(CHttpSession& session, const char* url) {
  try {
    if (!session.Request(url, "GET", kTextAccept, kRequestFlags, nullptr, 0, "application/x-www-form-urlencoded", "",
                         ""))
      return FALSE;
    CTAFXmlStore xml;
    char root[16] = "";
    // An answer that is not a Redirect, even one that is not XML, counts as success here;
    // StoreUpdateAnswer parses the text again and judges it.
    if (!IsXmlAnswer(xml, session.GetResponse()) || strcmp(xml.GetRootName(root, sizeof root), "Redirect") != 0)
      return TRUE;
    std::string next = GetStringValue(&xml, "URL");
    // The root URL is required even when a product child has its own, because the children are
    // looked at only afterwards.
    if (next.empty()) return FALSE;
    for (DWORD i = 0;; ++i) {
      char name[kStoreNameBufferSize] = "";
      if (!xml.GetChildName(i, name, sizeof name)) break;
      if (strncasecmp(name, "Product", kProductPrefixLength) != 0) continue;
      CTAFNodeRef child(xml.OpenChildAt(i));
      if (!child) continue;
      char guid[kGuidTextSize + 1] = "";
      child->GetString("GUID", guid, sizeof guid, "");
      // The comparison is exact: a GUID in braces or in lower case does not match. The first child
      // that matches ends the search, and if its URL is empty the root's stays in use.
      if (strcmp(guid, kUpdateProductId) != 0) continue;
      std::string own = GetStringValue(child.get(), "URL");
      if (!own.empty()) next = own;
      break;
    }
    xml.Close();
    // Only web addresses are followed.
    if (!IsHttpUrl(next)) return FALSE;
    // The appended part starts with the question mark itself, so the second server receives the
    // same product, version and language.
    if (const char* query = std::strchr(url, '?')) next += query;
    return session.Request(next.c_str(), "GET", kTextAccept, kRequestFlags, nullptr, 0,
                           "application/x-www-form-urlencoded", "", "");
  } catch (...) {
    return FALSE;
  }
}

bool StoreUpdateAnswer(const char* text, size_t length) {
  // A zero byte inside the body would make the parser see only the part before it, so such an
  // answer is refused.
  if (!text || std::strlen(text) != length) return false;
  CTAFXmlStore xml;
  if (!IsXmlAnswer(xml, text)) return false;
  ClString path = ExpandPath(kUpdateMessagesPath);
  CTAFNodeRef message(xml.OpenChild("Message"));
  if (!message) {
    DeleteFileA(path);
    return true;
  }
  message.reset();
  std::string folder(path.GetText());
  // Keeps the last separator: "a\b\Messages.cfg" becomes "a\b\".
  folder.erase(folder.find_last_of("\\/") + 1);
  if (!CreateFolderChain(folder.c_str())) return false;
  // The new document is made beside the old one and renamed over it.
  ClString temporary(path);
  temporary.Append(".new");
  bool ok = false;
  {
    CTAFStoreFile file;
    if (file.Create(temporary, kStoreTagTAF, TRUE, nullptr)) {
      ok = xml.CopyChild("Message", "Message", file.GetRoot(), FALSE) != 0;
      // Close stands first so that it runs even when the copy failed; the file must be closed
      // before it is renamed or removed below.
      ok = file.Close() && ok;
    }
  }
  std::string from = VrNativePath(temporary), to = VrNativePath(path);
  if (ok) ok = std::rename(from.c_str(), to.c_str()) == 0;
  // After a failure only the temporary file goes; the earlier message stays in place.
  if (!ok) std::remove(from.c_str());
  return ok;
}

int UpdateCheckThread(ClWorkerThread* checker) {
  try {
    CHttpSession session;
    std::string server = ReadMachineString(kServerValue);
    if (!server.empty() && CInternetLink::IsConnected() && !checker->IsStopping()) {
      std::string url = BuildUpdateUrl(server.c_str());
      // The options are set before the first request because the session applies them when it
      // makes its handles.
      session.SetOption(INTERNET_OPTION_CONNECT_RETRIES, kConnectRetries);
      session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kTimeoutMs);
      session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kTimeoutMs);
      // The second look at IsStopping keeps an answer that arrived during Stop from being stored.
      if (HttpGetXml(session, url.c_str()) && !checker->IsStopping())
        StoreUpdateAnswer(session.GetResponse(), session.GetResponseLength());
    }
    session.Close();
  } catch (...) {
  }
  // OnDone has a try block of its own, so that an exception from it cannot skip the clearing of
  // m_running, without which Stop would loop forever.
  try {
    checker->OnDone();
  } catch (...) {
  }
  // This is the last access to the checker; from here on Stop leaves its loop and only joins.
  checker->m_running = false;
  return 1;
}
