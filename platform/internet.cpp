// Internet handles over libcurl. A handle is an object of a process-wide
// table; a transfer holds its own reference, so closing the handle from
// another thread only marks it (and what was made from it) closed and wakes
// the transfer's loop, which gives up at once.
#include "platform/internet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/last_error.h"

namespace {

using Clock = std::chrono::steady_clock;

// Used when neither the handle, its parents nor g_defaults sets a time-out.
constexpr DWORD kDefaultConnectTimeoutMs = 60000;
constexpr DWORD kDefaultReceiveTimeoutMs = 30000;
constexpr long kMaxRedirects = 5;
// How often a transfer looks whether its handle was closed.
constexpr int kPollMs = 20;
// Applies to redirects as well as to the first URL, so an answer cannot lead the transfer to
// another scheme.
constexpr const char* kProtocols = "http,https";

enum class Kind { kInternet, kConnection, kRequest };

// Settings a handle may leave to its parents and finally to g_defaults. Zero marks a time-out as
// unset, but a maxResponse of zero is a real value, no limit, and so needs its own flag.
struct Options {
  // 0: not set here, ask the parent.
  DWORD connectTimeoutMs = 0;
  DWORD receiveTimeoutMs = 0;
  DWORD maxResponse = 0;
  bool maxResponseSet = false;
};

// One record serves all three kinds, each using the fields under its heading. A child owns its
// parent and the parent refers to its children weakly, so there is no ownership cycle, and a
// request can reach its host and agent for as long as it lives.
struct Handle {
  Kind kind;
  std::shared_ptr<Handle> parent;
  // Atomic because the closing thread sets it without a lock while the transfer loop reads it.
  std::atomic<bool> closed{false};
  Options options;

  // Session.
  std::string agent;
  // Connection.
  std::string host;
  INTERNET_PORT port = 0;
  std::string user, password;
  // Request.
  std::string verb, path;
  DWORD flags = 0;
  // Whole "Name: value" lines without their line ends, kept from one send to the next.
  std::vector<std::string> headers;
  long status = 0;
  std::string rawHeaders;
  std::string body;
  // Never beyond the body's size; the amount still to be read is computed as their difference.
  size_t readOffset = 0;

  std::mutex lock;  // guards children and multi
  std::vector<std::weak_ptr<Handle>> children;
  // Set only while Perform runs.
  CURLM* multi = nullptr;
};

std::mutex g_tableLock;
// Maps a handle's own address to the reference that keeps it alive while it is open.
std::unordered_map<HINTERNET, std::shared_ptr<Handle>> g_table;
Options g_defaults;

// Called from InternetOpenA alone, which is enough: a request can only be made from a connection,
// and a connection only from an internet handle.
void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Hands out a shared reference, so the object outlives a close on another thread for as long as
// the caller holds it. The kind check also protects the parent chain: code given a request may
// follow two parents without testing them.
std::shared_ptr<Handle> Find(HINTERNET handle, Kind kind) {
  std::lock_guard<std::mutex> guard(g_tableLock);
  auto it = g_table.find(handle);
  if (it == g_table.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return it->second;
}

// Enters the handle in its parent's list, then in the table. The two locks are taken one after the
// other, never nested.
HINTERNET Add(const std::shared_ptr<Handle>& handle) {
  if (handle->parent) {
    std::lock_guard<std::mutex> guard(handle->parent->lock);
    handle->parent->children.push_back(handle);
    // The parent may have been closed since Find returned it. MarkClosed sets the flag before it
    // takes this lock, so either it finds the new child in the list or this line sees the flag; no
    // child is missed.
    if (handle->parent->closed) handle->closed = true;
  }
  std::lock_guard<std::mutex> guard(g_tableLock);
  g_table[handle.get()] = handle;
  return handle.get();
}

// Marks a handle and everything made from it, level by level. The children stay in the table, so
// each still needs its own InternetCloseHandle.
void MarkClosed(Handle& handle) {
  handle.closed = true;
  std::vector<std::shared_ptr<Handle>> children;
  {
    std::lock_guard<std::mutex> guard(handle.lock);
    // Ends a curl_multi_poll in progress at once; without it the loop would notice the flag only
    // after its poll interval.
    if (handle.multi) curl_multi_wakeup(handle.multi);
    for (auto& weak : handle.children)
      if (auto child = weak.lock()) children.push_back(child);
  }
  // Done after the lock is released, on strong references gathered under it, so no two handle
  // locks are held together and no child disappears on the way.
  for (auto& child : children) MarkClosed(*child);
}

// The nearest setting wins: the request, its connection, the internet handle, g_defaults, then the
// constant. With 5000 on the internet handle and nothing below it, a request gets 5000; setting 0
// on the request does not override that.
DWORD ConnectTimeout(const Handle* handle) {
  for (; handle; handle = handle->parent.get())
    if (handle->options.connectTimeoutMs) return handle->options.connectTimeoutMs;
  return g_defaults.connectTimeoutMs ? g_defaults.connectTimeoutMs : kDefaultConnectTimeoutMs;
}

DWORD ReceiveTimeout(const Handle* handle) {
  for (; handle; handle = handle->parent.get())
    if (handle->options.receiveTimeoutMs) return handle->options.receiveTimeoutMs;
  return g_defaults.receiveTimeoutMs ? g_defaults.receiveTimeoutMs : kDefaultReceiveTimeoutMs;
}

// Here the flag ends the walk and not the value, so a 0 set on one request lifts a limit set on
// its internet handle. With nothing set anywhere the result is 0, no limit.
DWORD MaxResponse(const Handle* handle) {
  for (; handle; handle = handle->parent.get())
    if (handle->options.maxResponseSet) return handle->options.maxResponse;
  return g_defaults.maxResponse;
}

// What the curl callbacks share with Perform during one send. It lives on the stack of
// HttpSendRequestA, which also holds the reference that keeps the request alive.
struct Transfer {
  Handle* request;
  DWORD limit;
  bool overLimit = false;
  // Renewed by both callbacks; Perform measures the silence on the line from it.
  Clock::time_point lastData;
};

size_t OnBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  size_t bytes = size * count;
  transfer->lastData = Clock::now();
  // With a limit of 1000 and 900 bytes stored, a piece of 100 is kept; a piece of 101 is refused
  // whole.
  if (transfer->limit && transfer->request->body.size() + bytes > transfer->limit) {
    // Curl reports just a write error, so this flag lets Perform tell the limit from other
    // failures.
    transfer->overLimit = true;
    return 0;  // ends the transfer with a write error
  }
  transfer->request->body.append(data, bytes);
  return bytes;
}

// Curl passes one complete header line per call, line end included. That is why looking at the
// first five bytes is enough to spot a status line, and why the lines can simply be joined.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  size_t bytes = size * count;
  transfer->lastData = Clock::now();
  // Each answer of a redirect chain starts with its status line; only the
  // last answer's headers are kept.
  if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) transfer->request->rawHeaders.clear();
  transfer->request->rawHeaders.append(data, bytes);
  return bytes;
}

// Codes without a counterpart are reported as an aborted connection. The write error caused by the
// size limit does not get here, as Perform looks at overLimit first.
DWORD ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    default:
      return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

std::string BuildUrl(const Handle& request) {
  const Handle& connection = *request.parent;
  bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
  std::string url = secure ? "https://" : "http://";
  // The port is kept apart from the host, so a colon in the host is taken as the sign of an IPv6
  // address, which needs brackets in a URL.
  bool ipv6 = connection.host.find(':') != std::string::npos;
  url += ipv6 ? "[" + connection.host + "]" : connection.host;
  INTERNET_PORT port = connection.port;
  if (port == INTERNET_INVALID_PORT_NUMBER) port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  url += ":" + std::to_string(port);
  if (request.path.empty() || request.path[0] != '/') url += '/';
  url += request.path;
  return url;
}

// Runs the transfer until it ends, its handle is closed or no byte arrived
// within the receive time-out. 0 or the error code.
DWORD Perform(Handle& request, CURL* easy, Transfer& transfer) {
  CURLM* multi = curl_multi_init();
  if (!multi) return ERROR_NOT_ENOUGH_MEMORY;
  curl_multi_add_handle(multi, easy);
  {
    // From here on MarkClosed can wake the loop. A close that came earlier is not lost, because
    // the loop tests the flag before its first step.
    std::lock_guard<std::mutex> guard(request.lock);
    request.multi = multi;
  }
  // Read once, so a time-out changed during the transfer counts from the next send.
  const auto receiveTimeout = std::chrono::milliseconds(ReceiveTimeout(&request));
  DWORD error = 0;
  int running = 1;
  while (running) {
    if (request.closed) {
      error = ERROR_INTERNET_OPERATION_CANCELLED;
      break;
    }
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      error = ERROR_INTERNET_CONNECTION_ABORTED;
      break;
    }
    if (!running) break;
    // Limits the silence and not the whole duration: a slow download goes on as long as data keeps
    // arriving. The clock starts before the request is sent, so waiting for the first byte counts
    // too.
    if (Clock::now() - transfer.lastData > receiveTimeout) {
      error = ERROR_INTERNET_TIMEOUT;
      break;
    }
    // Sleeps until there is socket activity, a wake-up from MarkClosed or the end of the interval.
    curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
  }
  // A loop left early keeps its own error. Otherwise the outcome is in the message queue, since
  // CURLM_OK says only that the multi handle worked, not that the transfer did.
  if (!error) {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK)
        error = transfer.overLimit ? ERROR_NOT_ENOUGH_MEMORY : ErrorOf(message->data.result);
    }
  }
  {
    // Withdrawn under the lock before the cleanup, so MarkClosed cannot wake a multi handle that
    // is already destroyed.
    std::lock_guard<std::mutex> guard(request.lock);
    request.multi = nullptr;
  }
  // The easy handle has to leave before the multi handle is destroyed. It remains the caller's,
  // who still reads the status code from it.
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return error;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  // The casts matter because tolower is undefined for negative values, which a plain char may
  // hold.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// For a line without a colon find gives npos, and the whole line is the name.
std::string HeaderName(const std::string& line) { return line.substr(0, line.find(':')); }

// Splits the text at CRLF and stores each line, so "A: 1\r\nB: 2\r\n" adds two. Without the
// replace flag a line is appended even if a header of that name is already there.
void AddHeaderLines(Handle& request, const std::string& text, DWORD modifiers) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // After a last line without CRLF this lies beyond the text, which ends the loop.
    start = end + 2;
    if (line.empty()) continue;
    if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      std::string name = HeaderName(line);
      auto& headers = request.headers;
      // The colon is part of the comparison, so replacing "Accept" leaves "Accept-Language" alone.
      headers.erase(std::remove_if(headers.begin(), headers.end(),
                                   [&](const std::string& h) { return StartsWithNoCase(h, (name + ":").c_str()); }),
                    headers.end());
    }
    request.headers.push_back(line);
  }
}

// Copies a part of a split URL as URL_COMPONENTSA asks for it.
bool PutPart(const char* start, size_t length, LPSTR* buffer, DWORD* size) {
  // A buffer asks for a terminated copy; no buffer but a non-zero size asks for a pointer into the
  // source, without terminator; neither means the part is not wanted. For "example", a buffer of 7
  // fails and sets the size to 8, the room needed, while a buffer of 8 succeeds and sets it to 7,
  // the length.
  if (*buffer) {
    if (*size <= length) {
      *size = static_cast<DWORD>(length + 1);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return false;
    }
    std::memcpy(*buffer, start, length);
    (*buffer)[length] = '\0';
    *size = static_cast<DWORD>(length);
  } else if (*size) {
    *buffer = const_cast<LPSTR>(start);
    *size = static_cast<DWORD>(length);
  }
  return true;
}

// Writes each such byte as '%' and two digits: "a b" becomes "a%20b". The '%' itself passes
// unchanged, so escapes already present are not escaped twice. The unsigned type keeps c >> 4
// within the table for bytes from 0x80 up.
std::string Escape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// The unnamed parameters have no effect; only the agent text is kept.
HINTERNET InternetOpenA(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD) {
  InitCurl();
  auto handle = std::make_shared<Handle>();
  handle->kind = Kind::kInternet;
  handle->agent = agent ? agent : "";
  return Add(handle);
}

// Records the server and the credentials without touching the network; the connection itself is
// made in HttpSendRequestA.
HINTERNET InternetConnectA(HINTERNET internet, LPCSTR server, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                           DWORD service, DWORD, DWORD_PTR) {
  auto parent = Find(internet, Kind::kInternet);
  if (!parent) return nullptr;
  if (!server || !*server || service != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto handle = std::make_shared<Handle>();
  handle->kind = Kind::kConnection;
  handle->parent = parent;
  handle->host = server;
  handle->port = port;
  handle->user = user ? user : "";
  handle->password = password ? password : "";
  return Add(handle);
}

// Prepares a request without sending it. A null or empty verb means GET, and a null path means
// "/".
HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR path, LPCSTR, LPCSTR referrer, LPCSTR* acceptTypes,
                           DWORD flags, DWORD_PTR) {
  auto parent = Find(connection, Kind::kConnection);
  if (!parent) return nullptr;
  auto handle = std::make_shared<Handle>();
  handle->kind = Kind::kRequest;
  handle->parent = parent;
  handle->verb = verb && *verb ? verb : "GET";
  handle->path = path ? path : "/";
  handle->flags = flags;
  if (referrer && *referrer) handle->headers.push_back(std::string("Referer: ") + referrer);
  // The array ends with a null pointer; the types "a" and "b" give the one line "Accept: a, b".
  if (acceptTypes && *acceptTypes) {
    std::string accept = "Accept: ";
    for (LPCSTR* type = acceptTypes; *type; ++type) accept += (type == acceptTypes ? "" : ", ") + std::string(*type);
    handle->headers.push_back(accept);
  }
  return Add(handle);
}

BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD length, DWORD modifiers) {
  auto handle = Find(request, Kind::kRequest);
  if (!handle) return FALSE;
  if (!headers) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A length of -1 marks text that ends with a terminator; any other length is taken as given.
  std::string text = length == static_cast<DWORD>(-1) ? std::string(headers) : std::string(headers, length);
  AddHeaderLines(*handle, text, modifiers);
  return TRUE;
}

// Runs the whole exchange before it returns and leaves the answer in the handle, from where
// InternetReadFile and HttpQueryInfoA serve it. An HTTP error status such as 404 still gives TRUE;
// FALSE means that the handle was refused or that no complete answer was obtained.
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID body, DWORD bodyLength) {
  auto handle = Find(request, Kind::kRequest);
  if (!handle) return FALSE;
  if (headers) {
    std::string text =
        headersLength == static_cast<DWORD>(-1) ? std::string(headers) : std::string(headers, headersLength);
    AddHeaderLines(*handle, text, HTTP_ADDREQ_FLAG_ADD);
  }
  // Drops the previous answer, so the same request can be sent again.
  handle->status = 0;
  handle->rawHeaders.clear();
  handle->body.clear();
  handle->readOffset = 0;
  // These references hold because the request owns its connection and the connection owns the
  // internet handle, even if both have been closed.
  const Handle& connection = *handle->parent;
  const Handle& internet = *connection.parent;

  CURL* easy = curl_easy_init();
  if (!easy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  Transfer transfer{handle.get(), MaxResponse(handle.get()), false, Clock::now()};
  std::string url = BuildUrl(*handle);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keeps curl from using signals, which would affect the whole process and not only this thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout(handle.get())));
  if (!internet.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, internet.agent.c_str());
  if (!connection.user.empty()) curl_easy_setopt(easy, CURLOPT_USERNAME, connection.user.c_str());
  if (!connection.password.empty()) curl_easy_setopt(easy, CURLOPT_PASSWORD, connection.password.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  // Both callbacks get the address of the local record, so it must stay in place until Perform
  // returns.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  if (handle->verb == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (handle->verb == "HEAD") {
    // As a mere custom verb, HEAD would leave curl waiting for a body that never comes.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, handle->verb.c_str());
  }
  if (body && bodyLength) {
    // The explicit size lets the body contain zero bytes. Curl does not copy the body, so the
    // caller's buffer must stay unchanged until the send returns.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(bodyLength));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body);
    // Setting the post fields turns the request into a POST; this puts the verb back, so a PUT
    // with a body goes out as PUT.
    if (handle->verb != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, handle->verb.c_str());
  }
  curl_slist* list = nullptr;
  // Curl uses the list during the transfer without copying it, so it is freed only after Perform.
  for (const auto& line : handle->headers) list = curl_slist_append(list, line.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  DWORD error = Perform(*handle, easy, transfer);
  if (!error) {
    long status = 0;
    // Has to be read before the easy handle is cleaned up.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    handle->status = status;
  } else {
    // A body received in part is not offered to readers; the status stays 0.
    handle->body.clear();
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(easy);
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// The whole answer is in memory after the send, so 0 means the end of the body and not that more
// is on its way.
BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* available, DWORD, DWORD_PTR) {
  auto handle = Find(request, Kind::kRequest);
  if (!handle || !available) return FALSE;
  *available = static_cast<DWORD>(handle->body.size() - handle->readOffset);
  return TRUE;
}

// Success with 0 bytes read marks the end: a body of 10 bytes read 4 at a time gives 4, 4, 2, 0.
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD size, DWORD* read) {
  auto handle = Find(request, Kind::kRequest);
  if (!handle || !read || (!buffer && size)) return FALSE;
  size_t count = std::min<size_t>(size, handle->body.size() - handle->readOffset);
  if (count) std::memcpy(buffer, handle->body.data() + handle->readOffset, count);
  handle->readOffset += count;
  *read = static_cast<DWORD>(count);
  return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD info, LPVOID buffer, DWORD* length, DWORD*) {
  auto handle = Find(request, Kind::kRequest);
  if (!handle || !length) return FALSE;
  std::string text;
  // The low 16 bits choose the item, the bits above them modify how it is returned.
  switch (info & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE:
      if (info & HTTP_QUERY_FLAG_NUMBER) {
        if (*length < sizeof(DWORD) || !buffer) {
          *length = sizeof(DWORD);
          SetLastError(ERROR_INSUFFICIENT_BUFFER);
          return FALSE;
        }
        DWORD status = static_cast<DWORD>(handle->status);
        std::memcpy(buffer, &status, sizeof status);
        *length = sizeof status;
        return TRUE;
      }
      text = std::to_string(handle->status);
      break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      text = handle->rawHeaders;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // Equality fails too, as the terminator needs room: for "200" a length of 3 is refused and set
  // to 4, while 4 succeeds and is set to 3.
  if (!buffer || *length <= text.size()) {
    *length = static_cast<DWORD>(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<DWORD>(text.size());
  return TRUE;
}

BOOL InternetCrackUrlA(LPCSTR url, DWORD length, DWORD flags, URL_COMPONENTSA* parts) {
  if (!url || !parts || parts->dwStructSize != sizeof(URL_COMPONENTSA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string text = length ? std::string(url, length) : std::string(url);
  size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  std::string scheme = text.substr(0, colon);
  INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
  INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
  // The prefix test together with the length makes this an exact comparison that ignores case.
  if (StartsWithNoCase(scheme, "https") && scheme.size() == 5) {
    kind = INTERNET_SCHEME_HTTPS;
    port = INTERNET_DEFAULT_HTTPS_PORT;
  } else if (StartsWithNoCase(scheme, "http") && scheme.size() == 4) {
    kind = INTERNET_SCHEME_HTTP;
    port = INTERNET_DEFAULT_HTTP_PORT;
  } else if (StartsWithNoCase(scheme, "file") && scheme.size() == 4) {
    kind = INTERNET_SCHEME_FILE;
  } else if (StartsWithNoCase(scheme, "ftp") && scheme.size() == 3) {
    kind = INTERNET_SCHEME_FTP;
  }
  size_t authorityStart = colon + 3;
  size_t authorityEnd = text.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = text.size();
  std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
  // The last '@' ends the credentials and the first ':' splits them, so a password may hold both:
  // "u:a@b@h" gives user "u", password "a@b" and host "h".
  size_t at = authority.rfind('@');
  size_t hostStart = authorityStart;
  size_t userStart = authorityStart, userLength = 0, passwordStart = authorityStart, passwordLength = 0;
  if (at != std::string::npos) {
    size_t split = authority.find(':');
    if (split != std::string::npos && split < at) {
      userLength = split;
      passwordStart = authorityStart + split + 1;
      passwordLength = at - split - 1;
    } else {
      userLength = at;
    }
    hostStart = authorityStart + at + 1;
  }
  size_t hostEnd = authorityEnd;
  size_t portColon = std::string::npos;
  // The colons inside brackets belong to the address; only one directly behind the ']' starts a
  // port.
  if (hostStart < authorityEnd && text[hostStart] == '[') {
    size_t close = text.find(']', hostStart);
    if (close == std::string::npos || close > authorityEnd) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    if (close + 1 < authorityEnd && text[close + 1] == ':') portColon = close + 1;
    hostEnd = close + 1;
  } else {
    size_t c = text.find(':', hostStart);
    if (c != std::string::npos && c < authorityEnd) portColon = c;
    if (portColon != std::string::npos) hostEnd = portColon;
  }
  if (portColon != std::string::npos) {
    std::string digits = text.substr(portColon + 1, authorityEnd - portColon - 1);
    // At most five digits reach stoul, so it cannot overflow: "70000" is refused for its value,
    // and "080" is read as 80.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(digits) > 0xFFFF) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    port = static_cast<INTERNET_PORT>(std::stoul(digits));
  }
  if (hostEnd == hostStart && kind != INTERNET_SCHEME_FILE) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  size_t extraStart = text.find_first_of("?#", authorityEnd);
  if (extraStart == std::string::npos) extraStart = text.size();
  // If the caller does not ask for the extra part, the query and fragment stay with the path, as
  // in "/a?b".
  bool wantsExtra = parts->lpszExtraInfo || parts->dwExtraInfoLength;
  size_t pathEnd = wantsExtra ? extraStart : text.size();

  // An IPv6 address is given without its brackets.
  if (hostEnd - hostStart >= 2 && text[hostStart] == '[') {
    ++hostStart;
    --hostEnd;
  }
  parts->nScheme = kind;
  parts->nPort = port;
  // Offsets found in the local copy hold for the caller's text as well. PutPart may hand out
  // pointers, and these must lead into the caller's URL because the copy ends with this call.
  const char* base = url;
  bool ok = PutPart(base, colon, &parts->lpszScheme, &parts->dwSchemeLength) &&
            PutPart(base + hostStart, hostEnd - hostStart, &parts->lpszHostName, &parts->dwHostNameLength) &&
            PutPart(base + userStart, userLength, &parts->lpszUserName, &parts->dwUserNameLength) &&
            PutPart(base + passwordStart, passwordLength, &parts->lpszPassword, &parts->dwPasswordLength);
  if (!ok) return FALSE;
  // Escaping happens only when the path is copied to a buffer, since a pointer into the temporary
  // escaped text would not outlast this call.
  if ((flags & ICU_ESCAPE) && parts->lpszUrlPath) {
    std::string escaped = Escape(text.substr(authorityEnd, pathEnd - authorityEnd));
    ok = PutPart(escaped.c_str(), escaped.size(), &parts->lpszUrlPath, &parts->dwUrlPathLength);
  } else {
    ok = PutPart(base + authorityEnd, pathEnd - authorityEnd, &parts->lpszUrlPath, &parts->dwUrlPathLength);
  }
  if (!ok) return FALSE;
  if (wantsExtra)
    return PutPart(base + extraStart, text.size() - extraStart, &parts->lpszExtraInfo, &parts->dwExtraInfoLength);
  return TRUE;
}

// A null handle changes the process-wide defaults, which rank below a setting on any handle.
// Handles of every kind are accepted, and a changed value is used from the next send on.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID value, DWORD size) {
  if (!value || size < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD number;
  // Copied bytewise, so the caller's value needs no alignment.
  std::memcpy(&number, value, sizeof number);
  std::shared_ptr<Handle> found;
  Options* options = &g_defaults;
  if (handle) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_table.find(handle);
    if (it == g_table.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Keeps the object alive while its options are written, even if another thread closes the
    // handle.
    found = it->second;
    options = &found->options;
  }
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      options->connectTimeoutMs = number;
      return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      options->receiveTimeoutMs = number;
      return TRUE;
    case VR_INTERNET_OPTION_MAX_RESPONSE:
      options->maxResponse = number;
      options->maxResponseSet = true;
      return TRUE;
    case INTERNET_OPTION_CONNECT_RETRIES:
    case INTERNET_OPTION_SEND_TIMEOUT:
      return TRUE;  // accepted; one connection attempt, sends are small
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

// Takes the handle out of the table first, so later calls with it fail with ERROR_INVALID_HANDLE,
// and then marks it. The object goes when the last reference does, which may be held by a running
// transfer or by a child.
BOOL InternetCloseHandle(HINTERNET handle) {
  std::shared_ptr<Handle> found;
  {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_table.find(handle);
    if (it == g_table.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    found = it->second;
    g_table.erase(it);
  }
  // Called with the table lock released, so other handles remain usable while the tree is walked.
  MarkClosed(*found);
  return TRUE;
}

// A fixed answer: the network is not examined, so a caller learns of a missing connection only
// from a failing send.
BOOL InternetGetConnectedState(DWORD* flags, DWORD) {
  if (flags) *flags = INTERNET_CONNECTION_LAN | INTERNET_RAS_INSTALLED;
  return TRUE;
}

// No dialling takes place, so this reports failure, while hanging up below has nothing to do and
// succeeds.
BOOL InternetAutodial(DWORD, void*) { return FALSE; }

BOOL InternetAutodialHangup(DWORD) { return TRUE; }
