/*
 * Sends one HTTP or HTTPS request at a time through WinINet and keeps the whole answer in memory.
 * Request and RequestRaw differ only in how they make the headers; both go through Send, which
 * opens the handles, applies the stored options, reads the body and then checks the status. After
 * a success the handles stay open for QueryRawHeaders until the next Send or Close. The session
 * holds one reference to the shared CInternetLink from its first request until Close.
 */
#include "shell/update/http_session.h"

#include <cstdio>
#include <cstring>

#include "platform/last_error.h"
#include "platform/native_path.h"
#include "shell/update/internet_link.h"

namespace {

constexpr DWORD_PTR kConnectContext = 0x10000001;
constexpr DWORD_PTR kRequestContext = 0x10000002;
constexpr DWORD_PTR kReadContext = 0x10000003;
constexpr const char kHttpPrefix[] = "http://";
constexpr size_t kHttpSchemeLength = 4;  // "http"

bool IsOneOf(DWORD option, std::initializer_list<DWORD> options) {
  for (DWORD o : options)
    if (o == option) return true;
  return false;
}

// The internet handle's options (this build sets them on the session's own
// connection, so one session's settings never reach another's) and the
// connection's.
bool IsConnectionOption(DWORD option) { return IsOneOf(option, {2, 3, 5, 6, 41, 60, 63, 28, 29, 35, 36, 73, 74}); }
bool IsRequestOption(DWORD option) { return IsOneOf(option, {33, 34, 53, 58}); }

// Accepts 101, 200 to 206, 302 to 304 and 307. Anything else, such as 301 or 404, makes the
// request fail.
bool IsAcceptedStatus(DWORD status) {
  constexpr DWORD kSwitching = 101, kOkFirst = 200, kOkLast = 206, kRedirectFirst = 302, kRedirectLast = 304,
                  kTemporaryRedirect = 307;
  return status == kSwitching || (status >= kOkFirst && status <= kOkLast) ||
         (status >= kRedirectFirst && status <= kRedirectLast) || status == kTemporaryRedirect;
}

bool StartsWithNoCase(const char* text, const char* prefix, size_t length) {
  return strncasecmp(text, prefix, length) == 0;
}

}  // namespace

CHttpSession::~CHttpSession() { Close(); }

std::string CHttpSession::AcceptHeader(int acceptMask) {
  static const char* const kTypes[] = {"text/*", "audio/*", "image/*", "video/*", "application/*"};
  std::string header = "Accept: ";
  if (acceptMask == 0) return header + "*/*";
  bool first = true;
  for (size_t bit = 0; bit < std::size(kTypes); ++bit) {
    if (!(acceptMask & (1 << bit))) continue;
    header += first ? "" : ", ";
    header += kTypes[bit];
    first = false;
  }
  return header;
}

BOOL CHttpSession::Request(const char* url, const char* verb, int acceptMask, DWORD flags, const void* body,
                           DWORD bodyLength, const char* contentType, const char* user, const char* password) {
  std::string headers = AcceptHeader(acceptMask) + "\r\n";
  // A request without a body gets no Content-Type line.
  if (body && bodyLength) headers += std::string("Content-Type: ") + (contentType ? contentType : "") + "\r\n";
  return Send(url, verb, flags, headers, body, bodyLength, user, password);
}

BOOL CHttpSession::RequestRaw(const char* url, const char* verb, DWORD flags, const char* headers, const void* body,
                              DWORD bodyLength, const char* user, const char* password) {
  return Send(url, verb, flags, headers ? headers : "", body, bodyLength, user, password);
}

BOOL CHttpSession::Send(const char* url, const char* verb, DWORD flags, const std::string& headers, const void* body,
                        DWORD bodyLength, const char* user, const char* password) {
  if (!url) return FALSE;
  CInternetLink& link = CInternetLink::Get();
  // The flag keeps it to one reference however many requests are sent, matching the single Release
  // in Close.
  if (!m_linked) {
    link.AddRef();
    m_linked = true;
  }
  if (!CInternetLink::IsConnected() && !link.Dial(flags)) return FALSE;
  // Drops the handles of the previous request before new ones are stored over them.
  CloseRequest();

  // A URL without a scheme is an http one; a scheme other than http and
  // https is refused.
  std::string full = url;
  // Compares only the four letters of "http", so https addresses pass as well; the exact scheme is
  // checked after cracking.
  if (!StartsWithNoCase(url, kHttpPrefix, kHttpSchemeLength)) {
    if (std::strstr(url, "://")) return FALSE;
    full = kHttpPrefix + full;
  }
  // Buffers as large as the URL: no part of it is ever cut.
  const DWORD size = static_cast<DWORD>(full.size() + 1);
  // The path gets three times the room, enough for each character to become a three-character %xx
  // escape.
  std::vector<char> host(size), userPart(size), passwordPart(size), path(size * 3);
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = size;
  parts.lpszUserName = userPart.data();
  parts.dwUserNameLength = size;
  parts.lpszPassword = passwordPart.data();
  parts.dwPasswordLength = size;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  if (!InternetCrackUrlA(full.c_str(), 0, ICU_ESCAPE, &parts)) return FALSE;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return FALSE;
  if (!*host.data()) return FALSE;
  // The caller's name and password win over those in the URL, each on its own: a name given here
  // can go with a password from the URL.
  const char* userName = user && *user ? user : userPart.data();
  const char* pass = password && *password ? password : passwordPart.data();

  HINTERNET internet = link.GetHandle();
  if (!internet) return FALSE;
  m_connection =
      InternetConnectA(internet, host.data(), parts.nPort, userName, pass, INTERNET_SERVICE_HTTP, 0, kConnectContext);
  if (!m_connection) return FALSE;
  // Replayed on each new connection in the order they were set, so the later of two values for one
  // option wins.
  for (auto& [option, value] : m_connectionOptions) InternetSetOptionA(m_connection, option, &value, sizeof value);
  DWORD requestFlags = flags;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) requestFlags |= INTERNET_FLAG_SECURE;
  m_request =
      HttpOpenRequestA(m_connection, verb, path.data(), nullptr, nullptr, nullptr, requestFlags, kRequestContext);
  if (!m_request) {
    CloseRequest();
    return FALSE;
  }
  DWORD limit = kMaxResponse;
  // Set before the session's own request options, which are applied after it.
  InternetSetOptionA(m_request, VR_INTERNET_OPTION_MAX_RESPONSE, &limit, sizeof limit);
  for (auto& [option, value] : m_requestOptions) InternetSetOptionA(m_request, option, &value, sizeof value);
  if (!headers.empty())
    HttpAddRequestHeadersA(m_request, headers.c_str(), static_cast<DWORD>(-1),
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  // The body is read before the status is looked at; for a refused status Fail then throws it
  // away.
  if (!HttpSendRequestA(m_request, nullptr, 0, const_cast<void*>(body), bodyLength) || !ReadResponse()) {
    Fail();
    return FALSE;
  }
  DWORD status = 0, length = sizeof status;
  if (!HttpQueryInfoA(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) ||
      !IsAcceptedStatus(status)) {
    Fail();
    return FALSE;
  }
  m_status = status;
  return TRUE;
}

BOOL CHttpSession::ReadResponse() {
  // Holds just the terminating zero at first. An empty body thus leaves a buffer of one byte,
  // which SaveResponse can tell from no response at all.
  m_response.assign(1, '\0');
  m_length = 0;
  for (;;) {
    DWORD available = 0;
    if (!InternetQueryDataAvailable(m_request, &available, 0, kReadContext)) return FALSE;
    if (available == 0) return TRUE;
    // Written as a subtraction so the sum cannot overflow. m_length never passes kMaxResponse, so
    // the difference does not wrap either.
    if (available > kMaxResponse - m_length) return FALSE;
    m_response.resize(m_length + available + 1);
    DWORD read = 0;
    if (!InternetReadFile(m_request, m_response.data() + m_length, available, &read)) return FALSE;
    // Fewer bytes may arrive than were announced, so m_length counts what was read and marks the
    // end of the body; the buffer may be longer. With 5 bytes announced and 3 read, the zero goes
    // to index 3.
    m_length += read;
    m_response[m_length] = '\0';
  }
}

BOOL CHttpSession::QueryRawHeaders(char* buffer, DWORD* size) {
  if (!m_connection || !m_request || !buffer || !size) return FALSE;
  return HttpQueryInfoA(m_request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer, size, nullptr);
}

BOOL CHttpSession::SaveResponse(const char* path) {
  if (m_response.empty() || !path) return FALSE;
  std::string native = VrNativePath(path);
  FILE* file = std::fopen(native.c_str(), "wb");
  if (!file) return FALSE;
  bool ok = std::fwrite(m_response.data(), 1, m_length, file) == m_length;
  // fclose is called first, so the file is closed even after a short write. Its result counts
  // because buffered data may fail to reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

// Options of the two known groups are stored for later requests and also set at once on an open
// handle. They stay stored even if that immediate call fails. Other options are passed on directly
// and not remembered.
BOOL CHttpSession::SetOption(DWORD option, DWORD value) {
  if (IsConnectionOption(option)) {
    m_connectionOptions.emplace_back(option, value);
    if (m_connection) return InternetSetOptionA(m_connection, option, &value, sizeof value);
    return TRUE;
  }
  if (IsRequestOption(option)) {
    m_requestOptions.emplace_back(option, value);
    if (m_request) return InternetSetOptionA(m_request, option, &value, sizeof value);
    return TRUE;
  }
  return InternetSetOptionA(nullptr, option, &value, sizeof value);
}

void CHttpSession::CloseRequest() {
  // The request was opened from the connection, so it is closed first. Clearing both handles lets
  // this be called again without closing them twice.
  if (m_request) InternetCloseHandle(m_request);
  if (m_connection) InternetCloseHandle(m_connection);
  m_request = m_connection = nullptr;
}

// Ends a failed request but keeps the link reference and the stored options, so the session can
// send again.
void CHttpSession::Fail() {
  CloseRequest();
  m_response.clear();
  m_length = 0;
}

void CHttpSession::Close() {
  CloseRequest();
  m_response.clear();
  m_length = 0;
  m_status = 0;
  // Releases only a reference that Send took, so calling Close and then the destructor gives it
  // back once. A later Send takes a new one.
  if (m_linked) CInternetLink::Get().Release();
  m_linked = false;
}
