/*
 * Runs the update check against a local HTTP server and looks at what it asked and what it left in
 * the stored messages file. The fixture points the registry hives and settings folder at files of
 * its own, a test queues answers on the server, and RunCheck runs one worker to its end. The tests
 * cover redirects, unusable answers, a missing server address, time-outs and stopping in
 * mid-transfer. The last tests use CHttpSession directly, without the fixture. Answers must be
 * queued before the request that is to receive them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "core/store/store_file.h"
#include "platform/native_path.h"
#include "shell/update/http_session.h"
#include "shell/update/update_check.h"
#include "support/file_contents.h"
#include "support/http_test_server.h"
#include "support/pump_until.h"

namespace {

// Counts OnDone calls. The counter is atomic because the worker and the test may touch it from
// different threads.
class CountingChecker : public ClWorkerThread {
 public:
  // Stops the worker while this class is still whole; once this destructor has finished, a virtual
  // OnDone call would no longer reach the override and m_done would be gone.
  ~CountingChecker() override { Stop(); }
  void OnDone() override { ++m_done; }
  int Done() const { return m_done.load(); }
  // Waits for the thread to end rather than for the first OnDone, so that Done() afterwards gives
  // the final count.
  void WaitDone() {
    EXPECT_TRUE(vrtest::WaitUntil([&] { return !IsRunning(); }));
  }

 private:
  std::atomic<int> m_done{0};
};

// The link goes into the XML unescaped, so callers must pass one without quotes, ampersands or
// angle brackets.
std::string MessageAnswer(const std::string& link) {
  return "<Answer><Message Link=\"" + link + "\" Short=\"A newer release is out\" Type=\"Important\"/></Answer>";
}

// The stored message's link, or "" without one.
std::string StoredLink() {
  // A missing file root, a missing Message element and an empty link all come back as "", so tests
  // that need to tell them apart look at the file itself.
  CTAFStoreFile file(ExpandPath(kUpdateMessagesPath), TRUE, nullptr);
  if (!file.GetRoot()) return "";
  CTAFNodeRef message(file.GetRoot()->OpenChild("Message"));
  if (!message) return "";
  char link[256] = "";
  message->GetString("Link", link, sizeof link, "");
  return link;
}

// The server is a member, so it already has its port when SetUp builds file names from it, and
// each test starts with an empty request list.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // A machine hive of the test's own naming the test server.
    m_hive = std::string(::testing::TempDir()) + "update_machine_" + std::to_string(m_server.GetPort()) + ".reg";
    // The version written here is the one the requests must carry as Version=2.01.00.07.
    std::ofstream(m_hive) << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"UpdateServer\"=sz:\"" << m_server.Url()
                          << "\"\n\"Version\"=sz:\"2.01.00.07\"\n";
    setenv("VR_REGISTRY_MACHINE", m_hive.c_str(), 1);
    // A user hive and settings folder of the test's own: other suites keep
    // their messages elsewhere.
    const std::string own = std::string(::testing::TempDir()) + "update_" + std::to_string(m_server.GetPort());
    m_userHive = own + ".user.reg";
    setenv("VR_REGISTRY_USER", m_userHive.c_str(), 1);
    // The user hive variable is set before this write so that it lands in the test's own hive. The
    // size counts the terminating zero, as REG_SZ data does.
    RegWriteUser(REG_SZ, nullptr, "ConfigDir", own.c_str(), static_cast<DWORD>(own.size() + 1));
    DefinePathAliases();
    m_messages = VrNativePath(ExpandPath(kUpdateMessagesPath));
    // A message left by an earlier run would pass for one stored by this test.
    std::remove(m_messages.c_str());
  }
  void TearDown() override {
    unsetenv("VR_REGISTRY_MACHINE");
    unsetenv("VR_REGISTRY_USER");
    std::remove(m_hive.c_str());
    std::remove(m_userHive.c_str());
    std::remove(m_messages.c_str());
    // The aliases are worked out again once the variables are gone, so later suites do not keep
    // this test's folder.
    DefinePathAliases();
  }

  // OnDone is expected once whatever the outcome: the tests with bad answers or no server address
  // use the same default of 1.
  void RunCheck(int expectedDone = 1) {
    CountingChecker checker;
    ASSERT_TRUE(checker.Start());
    checker.WaitDone();
    EXPECT_EQ(checker.Done(), expectedDone);
  }

  HttpTestServer m_server;
  std::string m_hive, m_userHive, m_messages;
};

TEST_F(UpdateCheck, StoresTheMessageDirectOrBehindARedirect) {
  const std::string mine = m_server.Url("/mine"), other = m_server.Url("/other");
  // The entry whose GUID is the program's must win over the Redirect element's own URL, though it
  // comes second and its element name differs in case and ending.
  const std::string redirect = "<Redirect URL=\"" + other +
                               "\"><ProductOld GUID=\"00000000-0000-0000-0000-000000000000\" URL=\"" + other +
                               "\"/><PRODUCTnew GUID=\"" + kUpdateProductId + "\" URL=\"" + mine + "\"/></Redirect>";
  // No entry has the program's GUID here, so the Redirect element's own URL, /other, is the one to
  // follow.
  const std::string unmatched =
      "<Redirect URL=\"" + other + "\"><Product1 GUID=\"x\" URL=\"" + mine + "\"/></Redirect>";
  struct Case {
    std::string first;
    std::string secondPath;  // "" when one request answers
  } cases[] = {{"", ""}, {redirect, "/mine"}, {unmatched, "/other"}};
  for (const Case& c : cases) {
    // The server keeps the requests of all the cases, so each case looks only at those from this
    // position on.
    const size_t before = m_server.Requests().size();
    if (!c.first.empty()) m_server.Push({200, c.first});
    m_server.Push({200, MessageAnswer("https://example.org/news?id=7")});
    RunCheck();
    EXPECT_EQ(StoredLink(), "https://example.org/news?id=7") << c.secondPath;
    auto requests = m_server.Requests();
    const std::string query = "?Product=" + std::string(kUpdateProductId) + "&Version=2.01.00.07&LangID=";
    ASSERT_EQ(requests.size() - before, c.first.empty() ? 1u : 2u);
    // rfind with position 0 tests for a prefix: the request must begin with this path and query,
    // and whatever follows LangID= is left open.
    EXPECT_EQ(requests[before].rfind("GET /services/CheckUpdate.asp" + query, 0), 0u) << requests[before];
    if (!c.first.empty()) {
      // The second request carries the first one's query.
      const std::string first = requests[before], second = requests[before + 1];
      // The search from position 4 skips the space after GET and finds the one that ends the URL.
      // For "GET /mine?Product=1 HTTP/1.1" it keeps "GET /mine?Product=1".
      EXPECT_EQ(second.substr(0, second.find(' ', 4)),
                "GET " + c.secondPath + first.substr(first.find('?'), first.find(' ', 4) - first.find('?')));
    }
    // Removed so that the next case cannot pass on the link this one stored.
    std::remove(m_messages.c_str());
  }
}

TEST_F(UpdateCheck, BadAnswersLeaveTheStoredMessageAlone) {
  m_server.Push({200, MessageAnswer("http://example.org/old")});
  RunCheck();
  const std::string before = vrtest::ReadFileText(m_messages);
  // An empty text would make the comparisons below pass without any message having been stored.
  ASSERT_FALSE(before.empty());
  const std::string full = MessageAnswer("http://example.org/new");
  // Each answer fails for one reason: an error status around a good message, text that is not XML,
  // XML cut in half, a body of over 2 MiB, a redirect to a file URL, and an error status around an
  // answer that with 200 would delete the message.
  HttpTestServer::Answer cases[] = {
      {404, MessageAnswer("http://example.org/new")},
      {200, "A newer release is out"},
      {200, full.substr(0, full.size() / 2)},
      {200, "<Answer><Message Link=\"http://example.org/new\" Text=\"" + std::string(2 << 20, 'x') + "\"/></Answer>"},
      {200, "<Redirect URL=\"file:///etc/passwd\"/>"},
      {500, "<Answer/>"},
  };
  for (const auto& answer : cases) {
    m_server.Push(answer);
    RunCheck();
    EXPECT_EQ(vrtest::ReadFileText(m_messages), before) << answer.status << " " << answer.body.substr(0, 40);
  }
}

TEST_F(UpdateCheck, AnAnswerWithoutMessageDeletesTheStoredOne) {
  m_server.Push({200, MessageAnswer("http://example.org/old")});
  RunCheck();
  // Makes sure there is a message to delete, or the last check would prove nothing.
  ASSERT_EQ(StoredLink(), "http://example.org/old");
  m_server.Push({200, "<Answer><Other Link=\"x\"/></Answer>"});
  RunCheck();
  EXPECT_FALSE(std::ifstream(m_messages).good());
}

TEST_F(UpdateCheck, WithoutAServerAddressNothingIsAsked) {
  std::ofstream(m_hive) << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n";
  const std::string hive = m_hive + ".empty";
  // The hive moves to a new name and the variable follows it. TearDown removes only the old name,
  // so the test deletes this file itself.
  std::rename(m_hive.c_str(), hive.c_str());
  setenv("VR_REGISTRY_MACHINE", hive.c_str(), 1);
  RunCheck();
  EXPECT_TRUE(m_server.Requests().empty());
  std::remove(hive.c_str());
}

TEST_F(UpdateCheck, ASilentServerFailsAfterTheReceiveTimeOut) {
  HttpTestServer::Answer silent;
  silent.silent = true;
  m_server.Push(silent);
  CHttpSession session;
  constexpr DWORD kTimeoutMs = 300;
  session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kTimeoutMs);
  auto start = std::chrono::steady_clock::now();
  // Called directly on the test's thread, so the time measured is that of the request alone.
  EXPECT_FALSE(HttpGetXml(session, m_server.Url("/").c_str()));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(kTimeoutMs));
  // The upper bound shows that the 300 ms set above ended the wait, not some longer default.
  EXPECT_LT(waited, vrtest::kPatience);
  EXPECT_EQ(session.GetResponse(), nullptr);
}

TEST_F(UpdateCheck, DestroyingTheCheckerAbortsALongAnswer) {
  HttpTestServer::Answer slow{200, MessageAnswer("http://example.org/late")};
  // Later than any wait of the test: only an abort ends the transfer.
  slow.delayMs = static_cast<int>(2 * vrtest::kPatience.count());
  m_server.Push(slow);
  // Declared outside the block so that it outlives the checker and can be read after its
  // destructor has run.
  std::atomic<int> done{0};
  {
    struct Checker : ClWorkerThread {
      explicit Checker(std::atomic<int>& done) : m_done(done) {}
      ~Checker() override { Stop(); }
      void OnDone() override { ++m_done; }
      std::atomic<int>& m_done;
    } checker(done);
    checker.Start();
    // Waits until the server has seen the request, so that Stop meets a transfer under way and not
    // a thread still starting.
    ASSERT_TRUE(vrtest::WaitUntil([&] { return !m_server.Requests().empty(); }));
    auto start = std::chrono::steady_clock::now();
    checker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, vrtest::kPatience);
    EXPECT_FALSE(checker.IsRunning());
  }
  // Stop runs twice, once by hand and once in the destructor, yet OnDone must be counted only
  // once.
  EXPECT_EQ(done.load(), 1);
  EXPECT_FALSE(std::ifstream(m_messages).good());
}

// The mask is a sum of bits: 5 is 1 + 4, text and image. The types are listed in bit order, and 0
// stands for any type.
TEST(HttpSession, AcceptHeaderJoinsTheMaskTypes) {
  struct {
    int mask;
    const char* header;
  } cases[] = {{0, "Accept: */*"},
               {1, "Accept: text/*"},
               {5, "Accept: text/*, image/*"},
               {31, "Accept: text/*, audio/*, image/*, video/*, application/*"}};
  for (const auto& c : cases) EXPECT_EQ(CHttpSession::AcceptHeader(c.mask), c.header) << c.mask;
}

TEST(HttpSession, SchemesOtherThanWebOnesAreRefused) {
  HttpTestServer server;
  // Answers are handed out in the order queued, so the two bodies tell which request was served.
  server.Push({200, "plain"});
  server.Push({200, "upper"});
  CHttpSession session;
  // No scheme: http; the scheme's name in capitals is kept.
  std::string bare = server.Url("/a").substr(7);
  ASSERT_TRUE(session.Request(bare.c_str(), "GET", 1, 0, nullptr, 0, nullptr, "", ""));
  EXPECT_STREQ(session.GetResponse(), "plain");
  std::string upper = "HTTP://" + bare;
  ASSERT_TRUE(session.Request(upper.c_str(), "GET", 1, 0, nullptr, 0, nullptr, "", ""));
  EXPECT_STREQ(session.GetResponse(), "upper");
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"})
    EXPECT_FALSE(session.Request(url, "GET", 1, 0, nullptr, 0, nullptr, "", "")) << url;
  // Only the two web requests may have arrived; the refused addresses add none.
  EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
