#include "platform/internet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/last_error.h"
#include "support/http_test_server.h"
#include "support/pump_until.h"

namespace {

struct Handles {
  HINTERNET internet = nullptr, connection = nullptr, request = nullptr;
  ~Handles() {
    for (HINTERNET h : {request, connection, internet})
      if (h) InternetCloseHandle(h);
  }
};

// A GET of the path on the server; the answer body, or "" on failure.
bool Get(HttpTestServer& server, const char* path, std::string* body, DWORD* status, DWORD limit = 0) {
  Handles h;
  h.internet = InternetOpenA("test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  h.connection = InternetConnectA(h.internet, "127.0.0.1", static_cast<INTERNET_PORT>(server.GetPort()), "", "",
                                  INTERNET_SERVICE_HTTP, 0, 0);
  h.request = HttpOpenRequestA(h.connection, "GET", path, nullptr, nullptr, nullptr, 0, 0);
  if (limit) InternetSetOptionA(h.request, VR_INTERNET_OPTION_MAX_RESPONSE, &limit, sizeof limit);
  if (!HttpSendRequestA(h.request, nullptr, 0, nullptr, 0)) return false;
  DWORD size = sizeof *status;
  HttpQueryInfoA(h.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, status, &size, nullptr);
  body->clear();
  for (;;) {
    DWORD available = 0, read = 0;
    if (!InternetQueryDataAvailable(h.request, &available, 0, 0) || available == 0) break;
    std::string chunk(available, '\0');
    InternetReadFile(h.request, chunk.data(), available, &read);
    body->append(chunk, 0, read);
  }
  return true;
}

TEST(Internet, CrackUrlSplitsWebAddresses) {
  struct Case {
    const char* url;
    INTERNET_SCHEME scheme;
    INTERNET_PORT port;
    const char* host;
    const char* user;
    const char* path;
  } cases[] = {
      {"http://example.org/a/b?x=1", INTERNET_SCHEME_HTTP, 80, "example.org", "", "/a/b?x=1"},
      {"HTTPS://Example.org:8443", INTERNET_SCHEME_HTTPS, 8443, "Example.org", "", ""},
      {"http://me:secret@127.0.0.1:81/p q", INTERNET_SCHEME_HTTP, 81, "127.0.0.1", "me", "/p%20q"},
      {"http://[::1]:8080/x", INTERNET_SCHEME_HTTP, 8080, "::1", "", "/x"},
      {"file:///etc/hostname", INTERNET_SCHEME_FILE, 0, "", "", "/etc/hostname"},
  };
  for (const Case& c : cases) {
    char host[64], user[16], password[16], path[64];
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUserName = user;
    parts.dwUserNameLength = sizeof user;
    parts.lpszPassword = password;
    parts.dwPasswordLength = sizeof password;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    ASSERT_TRUE(InternetCrackUrlA(c.url, 0, ICU_ESCAPE, &parts)) << c.url;
    EXPECT_EQ(parts.nScheme, c.scheme) << c.url;
    EXPECT_EQ(parts.nPort, c.port) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_STREQ(user, c.user) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
  }
  // A host longer than its buffer fails and tells the size needed.
  char small[8];
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = small;
  parts.dwHostNameLength = sizeof small;
  EXPECT_FALSE(InternetCrackUrlA("http://a-rather-long-host.example/", 0, 0, &parts));
  EXPECT_EQ(parts.dwHostNameLength, 27u);
  for (const char* bad : {"example.org/x", "http://:80/", "http://host:99999/", "http://host:8x/"})
    EXPECT_FALSE(InternetCrackUrlA(bad, 0, 0, &parts)) << bad;
}

TEST(Internet, RedirectsAreFollowedFiveTimesAndOnlyToTheWeb) {
  HttpTestServer server;
  // Five hops and the answer.
  for (int i = 0; i < 5; ++i) {
    HttpTestServer::Answer hop(302);
    hop.headers = "Location: /hop" + std::to_string(i + 1) + "\r\n";
    server.Push(hop);
  }
  server.Push({200, "arrived"});
  std::string body;
  DWORD status = 0;
  ASSERT_TRUE(Get(server, "/start", &body, &status));
  EXPECT_EQ(status, 200u);
  EXPECT_EQ(body, "arrived");
  // Six hops are one too many; a hop to a file is refused.
  for (int i = 0; i < 6; ++i) {
    HttpTestServer::Answer hop(301);
    hop.headers = "Location: /again\r\n";
    server.Push(hop);
  }
  EXPECT_FALSE(Get(server, "/start", &body, &status));
  HttpTestServer::Answer toFile(302);
  toFile.headers = "Location: file:///etc/hostname\r\n";
  server.Push(toFile);
  EXPECT_FALSE(Get(server, "/start", &body, &status));
}

TEST(Internet, AnAnswerOverTheLimitFails) {
  HttpTestServer server;
  server.Push({200, std::string(5000, 'a')});
  server.Push({200, std::string(4096, 'b')});
  std::string body;
  DWORD status = 0;
  EXPECT_FALSE(Get(server, "/big", &body, &status, 4096));
  ASSERT_TRUE(Get(server, "/fits", &body, &status, 4096));
  EXPECT_EQ(body, std::string(4096, 'b'));
}

TEST(Internet, ClosingTheSessionFromAnotherThreadAbortsTheTransfer) {
  HttpTestServer server;
  HttpTestServer::Answer slow(200, "late");
  // Later than any wait of the test: only an abort ends the transfer.
  slow.delayMs = static_cast<int>(2 * vrtest::kPatience.count());
  server.Push(slow);
  HINTERNET internet = InternetOpenA("test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(server.GetPort()), "", "",
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
  std::thread closer([&] {
    vrtest::WaitUntil([&] { return !server.Requests().empty(); });
    InternetCloseHandle(internet);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
  EXPECT_LT(std::chrono::steady_clock::now() - start, vrtest::kPatience);
  closer.join();
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  EXPECT_FALSE(InternetCloseHandle(internet));  // closed already
}

TEST(Internet, AlwaysConnectedByLanAndNeverDials) {
  DWORD flags = 0;
  EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
  EXPECT_EQ(flags, static_cast<DWORD>(INTERNET_CONNECTION_LAN | INTERNET_RAS_INSTALLED));
  EXPECT_FALSE(InternetAutodial(2, nullptr));
}

}  // namespace
