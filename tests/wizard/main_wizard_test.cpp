/*
 * Drives the real main wizard window in-process and checks its layout, update message line,
 * Advanced menu, reaction to change notifications, idle turn and closing. The fixture points
 * environment variables at files in a scratch folder before a window exists, so registry reads,
 * update requests and opened links end in places a test can inspect. Most tests pass a lambda to
 * RunMain, which runs it from the modal loop hook once the window exists and then posts the close.
 * Hooks, report handlers and environment variables are process-wide, so what a test installs has
 * to be taken away again before the next one.
 */
#include "wizard/main_wizard_dlg.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "core/ui_test_util.h"
#include "media/resource_manager.h"
#include "platform/native_path.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/update/update_check.h"
#include "show/change_codes.h"
#include "show/change_listener.h"
#include "support/file_contents.h"
#include "support/http_test_server.h"
#include "support/pump_until.h"

namespace fs = std::filesystem;

namespace {

// The first two ids are looked up as child controls, and the text's id is also sent as a
// WM_COMMAND to act as a click on it. The third is a command that asks the window to put the line
// up.
constexpr int kMessageText = 33030;
constexpr int kMessageIcon = 33031;
constexpr UINT kShowUpdateMessage = 33032;

// Gives the local date as a decimal yyyymmdd number, the form used for Expire.DWD: 9 March 2024
// becomes 2024 * 10000 + 3 * 100 + 9 = 20240309. The days are added before the split into fields,
// so month and year ends carry over; tm_year counts from 1900 and tm_mon from 0.
DWORD Today(int days) {
  std::time_t when = std::time(nullptr) + days * 24 * 3600;
  std::tm local{};
  localtime_r(&when, &local);
  return static_cast<DWORD>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
}

// Keeps the codes in order of arrival and drops the second argument. Tests clear the list right
// before the step they measure, because opening the window may already have added codes.
class ChangeRecorder : public ClChangeListener {
 public:
  int OnChange(int code, int) override {
    codes.push_back(code);
    return 0;
  }
  std::vector<int> codes;
};

// The main window over a private user hive and machine hive; the desktop's
// opener is a stand-in that writes what it was asked to open.
class MainWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    m_root = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("wizard-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    setenv("VR_REGISTRY_USER", (m_root / "user.reg").c_str(), 1);
    m_machine = m_root / ("machine-" + std::to_string(m_server.GetPort()) + ".reg");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything can read the hive.
    std::ofstream(m_machine) << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"UpdateServer\"=sz:\"" << m_server.Url()
                             << "\"\n";
    setenv("VR_REGISTRY_MACHINE", m_machine.c_str(), 1);
    m_opened = m_root / "opened.txt";
    const fs::path opener = m_root / "opener.sh";
    // printf '%s' adds no newline, so the file holds exactly the link and can be compared with it
    // as a whole.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << m_opened.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    setenv("VR_XDG_OPEN", opener.c_str(), 1);
    // The settings folder of the test's own, where the message is kept.
    const std::string settings = (m_root / "config").string();
    // The size counts the terminating zero, as REG_SZ data does. The value has to be in the
    // private hive before the aliases are defined and the message path is expanded below.
    RegWriteUser(REG_SZ, nullptr, "ConfigDir", settings.c_str(), static_cast<DWORD>(settings.size() + 1));
    DefinePathAliases();
    m_messages = VrNativePath(ExpandPath(kUpdateMessagesPath));
    SetUpdateCheckEnabled(FALSE);
  }
  void TearDown() override {
    // A hook that was never reached would still refer to locals of a finished test.
    VrSetModalLoopHook(nullptr);
    for (const char* name : {"VR_REGISTRY_USER", "VR_REGISTRY_MACHINE", "VR_XDG_OPEN"}) unsetenv(name);
    fs::remove(m_messages);
    fs::remove_all(m_root);
    // Defined again once the variables are gone, so the aliases do not keep pointing into the
    // deleted folder.
    DefinePathAliases();
  }

  // Stores an answer as if the server had sent it. The link and texts go into the XML unescaped,
  // so a caller must escape markup itself, as the default text does. An expire of 0 stands for a
  // message without an end date.
  void StoreMessage(const std::string& link, DWORD expire,
                    const std::string& texts = "Short=\"Version 2 &lt;b&gt;is out&lt;/b&gt; &amp; more\"") {
    const std::string answer = "<Answer><Message Link=\"" + link + "\" " + texts + " Type=\"Important\" " +
                               "Expire.DWD=\"" + std::to_string(expire) + "\"/></Answer>";
    ASSERT_TRUE(StoreUpdateAnswer(answer.c_str(), answer.size()));
  }

  // Runs the main window; `check` sees it before its loop starts, then it
  // is closed.
  INT_PTR RunMain(const std::function<void(HWND)>& check) {
    // A failed ASSERT in `check` leaves just that lambda, so the close is still posted and Run
    // returns.
    VrSetModalLoopHook([&](HWND dialog) {
      VrSetModalLoopHook(nullptr);  // boxes of the window are not ours
      check(dialog);
      // Posted rather than sent: the message waits in the queue until the loop that follows the
      // hook picks it up.
      PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
    CMainWizardDlg dialog;
    return dialog.Run("");
  }

  // The opener runs detached: a link it was given shows up soon; one it was
  // not given is looked for a little while.
  bool WaitForOpened(bool expected) {
    constexpr std::chrono::milliseconds kNotOpenedSpell(200);
    vrtest::WaitUntil([&] { return fs::exists(m_opened); }, expected ? vrtest::kPatience : kNotOpenedSpell);
    return fs::exists(m_opened);
  }

  CSlideshowApp m_app;
  // Members are constructed before SetUp runs, so the port and address are known when the machine
  // hive is written.
  HttpTestServer m_server;
  fs::path m_root, m_machine, m_opened;
  std::string m_messages;
};

TEST_F(MainWizard, OpensWithItsCaptionPictureAndButtons) {
  const INT_PTR result = RunMain([&](HWND dialog) {
    EXPECT_EQ(uitest::WindowText(dialog), "Vistrelle Rizurez");
    // The side area holds the side picture, as tall as the pages.
    HWND side = GetDlgItem(dialog, kTabSidePictureId);
    ASSERT_NE(side, nullptr);
    EXPECT_TRUE(IsWindowVisible(side));
    const RECT area = uitest::ItemRect(dialog, side);
    EXPECT_GE(area.right - area.left, 150);
    // The buttons left to right: Advanced, Preview, Previous, Next, Close.
    int left = -1;
    // Starting from -1, the first button may sit at 0, and every later one must start strictly to
    // the right of the one before it.
    for (int id : {static_cast<int>(CMainWizardDlg::kAdvanced), static_cast<int>(CMainWizardDlg::kPreview),
                   static_cast<int>(kTabPrevious), static_cast<int>(kTabNext), IDCANCEL}) {
      const RECT r = uitest::ItemRect(dialog, GetDlgItem(dialog, id));
      EXPECT_GT(r.left, left) << id;
      left = r.left;
    }
    VrSaveWindowPng(dialog, uitest::PicturePath("main_wizard.png").c_str());
  });
  EXPECT_EQ(result, 0);  // closed
  // With the check off nothing reached the update server.
  EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(MainWizard, TheUpdateMessageLineShowsAndOpensWebLinksOnly) {
  struct Case {
    std::string link;
    DWORD expire;
    bool shown;
    bool opened;
  } cases[] = {
      {"https://example.org/news?id=7", 0, true, true},
      {"https://example.org/news", Today(1), true, true},
      {"https://example.org/news", Today(0), false, false},  // expires today: gone
      {"", 0, false, false},                                 // no link, never shown
      {"file:///etc/passwd", 0, true, false},
      {"https://example.org/" + std::string(2100, 'x'), 0, true, false},
  };
  for (const Case& c : cases) {
    // Both files are removed so that neither a link opened nor a message stored by the previous
    // case can satisfy this one.
    fs::remove(m_opened);
    fs::remove(m_messages);
    StoreMessage(c.link, c.expire);
    RunMain([&](HWND dialog) {
      SendMessageA(dialog, WM_COMMAND, kShowUpdateMessage, 0);
      HWND text = GetDlgItem(dialog, kMessageText), icon = GetDlgItem(dialog, kMessageIcon);
      ASSERT_NE(text, nullptr);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(IsWindowVisible(text) != 0, c.shown) << c.link.substr(0, 40);
      EXPECT_EQ(IsWindowVisible(icon) != 0, c.shown);
      // Leaves the lambda only; the window is still closed and the check that nothing was opened
      // still runs.
      if (!c.shown) return;
      EXPECT_EQ(uitest::WindowText(text), "Version 2 <b>is out</b> & more");  // plain text
      SendMessageA(dialog, WM_COMMAND, kMessageText, reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(GetDlgItem(dialog, kMessageText), nullptr);  // the line goes once clicked
    });
    EXPECT_EQ(WaitForOpened(c.opened), c.opened) << c.link.substr(0, 40);
    if (c.opened) {
      EXPECT_EQ(vrtest::ReadFileText(m_opened), c.link);
    }
  }
}

// The message's texts are read language-first: "Short", else "Message",
// each under the system language's name before the plain one.
TEST_F(MainWizard, TheUpdateMessageLineReadsTheLocalisedTextsFirst) {
  // The second row fixes the precedence: a plain Short wins over a Message in the system language
  // 0407. In the last row Short.040c belongs to another language, so the search falls through to
  // the plain Message.
  const struct Case {
    const char* texts;
    const char* shown;
  } cases[] = {
      {"Short=\"plain short\" Short.0407=\"kurz\" Message.0407=\"Nachricht\"", "kurz"},
      {"Short=\"plain short\" Message.0407=\"Nachricht\"", "plain short"},
      {"Message=\"plain message\" Message.0407=\"Nachricht\"", "Nachricht"},
      {"Short.040c=\"court\" Message=\"plain message\"", "plain message"},  // another language's
  };
  const char* oldLanguage = getenv("VR_LANGID");
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  const std::string restore = oldLanguage ? oldLanguage : "";
  setenv("VR_LANGID", "0407", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts);
    StoreMessage("https://example.org/news", 0, c.texts);
    RunMain([&](HWND dialog) {
      SendMessageA(dialog, WM_COMMAND, kShowUpdateMessage, 0);
      HWND text = GetDlgItem(dialog, kMessageText);
      ASSERT_NE(text, nullptr);
      EXPECT_TRUE(IsWindowVisible(text));
      EXPECT_EQ(uitest::WindowText(text), c.shown);
    });
  }
  if (oldLanguage)
    setenv("VR_LANGID", restore.c_str(), 1);
  else
    unsetenv("VR_LANGID");
}

TEST_F(MainWizard, TheAdvancedMenuSwitchesTheUpdateCheckOn) {
  std::vector<std::pair<UINT, UINT>> states;
  // Starts as true so that the test fails if the menu never comes up.
  bool registerPresent = true;
  // The hook stands in for the user: it sees the finished menu, and the id it returns is taken as
  // the chosen item. The states are therefore those before the choice takes effect, which is why
  // the update check is expected unchecked.
  VrSetPopupMenuHook([&](HMENU menu) {
    for (UINT id : {ID_ABOUT, ID_CHECK_FOR_UPDATES, ID_FILE_NEW, ID_FILE_OPEN, ID_UPGRADE})
      states.emplace_back(id, GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED));
    // GetMenuState returns -1 for an item that is not in the menu.
    registerPresent = GetMenuState(menu, ID_REGISTER, MF_BYCOMMAND) != static_cast<UINT>(-1);
    return static_cast<UINT>(ID_CHECK_FOR_UPDATES);
  });
  m_server.Push({200, "<Answer/>"});
  RunMain([&](HWND dialog) {
    SendMessageA(dialog, WM_COMMAND, CMainWizardDlg::kAdvanced, 0);
    // The check runs: the server is asked.
    vrtest::WaitUntil([&] { return !m_server.Requests().empty(); });
  });
  VrSetPopupMenuHook(nullptr);
  EXPECT_FALSE(registerPresent);
  // Upgrade is grayed because the fixture's machine hive has no UpgradeURL; the next test supplies
  // one.
  const std::vector<std::pair<UINT, UINT>> expected{
      {ID_ABOUT, 0}, {ID_CHECK_FOR_UPDATES, 0}, {ID_FILE_NEW, 0}, {ID_FILE_OPEN, 0}, {ID_UPGRADE, MF_GRAYED}};
  EXPECT_EQ(states, expected);
  EXPECT_TRUE(IsUpdateCheckEnabled());
  EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(MainWizard, UpgradeOpensTheLinkOfTheMachine) {
  const fs::path machine = m_root / "machine-upgrade.reg";
  std::ofstream(machine)
      << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"UpgradeURL\"=sz:\"https://example.org/upgrade\"\n";
  // Replaces the fixture's machine hive and has to come before the window is opened and builds its
  // menu.
  setenv("VR_REGISTRY_MACHINE", machine.c_str(), 1);
  // Starts grayed, so a menu that never appears fails the test.
  UINT state = MF_GRAYED;
  VrSetPopupMenuHook([&](HMENU menu) {
    state = GetMenuState(menu, ID_UPGRADE, MF_BYCOMMAND) & MF_GRAYED;
    return static_cast<UINT>(ID_UPGRADE);
  });
  RunMain([&](HWND dialog) { SendMessageA(dialog, WM_COMMAND, CMainWizardDlg::kAdvanced, 0); });
  VrSetPopupMenuHook(nullptr);
  EXPECT_EQ(state, 0u);
  ASSERT_TRUE(WaitForOpened(true));
  EXPECT_EQ(vrtest::ReadFileText(m_opened), "https://example.org/upgrade");
}

TEST_F(MainWizard, FollowsTheBusyLevelAndReportsProjectEdits) {
  ChangeRecorder recorder;
  RunMain([&](HWND dialog) {
    // On the first step Previous has nowhere to go.
    const int buttons[] = {IDCANCEL, static_cast<int>(kTabNext), static_cast<int>(CMainWizardDlg::kAdvanced)};
    // The buttons are checked right after Post without pumping messages, so the window has to
    // react before Post returns.
    ClChangeNotifier::Instance().Post(CAppBusyState::kBusyChange, CAppBusyState::kProgressOpen);
    for (int id : buttons) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kTabPrevious)));
    ClChangeNotifier::Instance().Post(CAppBusyState::kBusyChange, CAppBusyState::kIdle);
    for (int id : buttons) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kTabPrevious)));
    recorder.codes.clear();
    SendMessageA(dialog, CMainWizardDlg::WM_PROJECT_MODIFIED, 0, 0);
    // Compares the whole list: one edit must give exactly one notification, with code 18.
    EXPECT_EQ(recorder.codes, std::vector<int>{18});
  });
}

// A picture error queued by a load on another thread (a background load, a
// frame of the preview) is told in the idle turn, once; then what shows the
// pictures looks again (a storyboard's band, a page's line). An idle turn
// with nothing to tell changes nothing.
std::vector<std::string> g_told;

TEST_F(MainWizard, TheIdleTurnTellsLoadErrorsAndHasThePicturesLookedAtAgain) {
  ChangeRecorder recorder;
  g_told.clear();
  // The handler captures nothing and so collects into the namespace-level g_told.
  ClException::SetReportHandler([](HWND, const ClException& error) { g_told.emplace_back(error.GetText()); });
  // Counts one code only, so other notifications during the idle turns do not disturb the result.
  auto lookedAgain = [&] { return std::count(recorder.codes.begin(), recorder.codes.end(), CHANGE_PROJECT_MODIFIED); };
  RunMain([&](HWND dialog) {
    recorder.codes.clear();
    SendMessageA(dialog, WM_KICKIDLE, 0, 0);
    EXPECT_EQ(lookedAgain(), 0);
    m_app.GetResourceManager()->QueueLoadError(
        ClErrPictureUnusable(ClErrPictureUnusable::kNotDecodable, "/photos/letter.jpg"));
    SendMessageA(dialog, WM_KICKIDLE, 0, 0);
    EXPECT_EQ(lookedAgain(), 1);
    // The count stays at 1 because the turn before has already taken the error off the queue.
    SendMessageA(dialog, WM_KICKIDLE, 0, 0);
    EXPECT_EQ(lookedAgain(), 1);
  });
  // Reset before the ASSERT, which would return early and leave the handler installed.
  ClException::SetReportHandler(nullptr);
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_NE(g_told[0].find("/photos/letter.jpg"), std::string::npos) << g_told[0];
}

// Does not use RunMain, whose own WM_CLOSE would end the window even if the signal did nothing.
// The signal is raised before the loop starts, so the request to close must survive until the loop
// runs, and Run must return 0 as for an ordinary close.
TEST_F(MainWizard, ATerminationSignalClosesItAsCloseDoes) {
  CMainWizardDlg dialog;
  VrSetModalLoopHook([&](HWND) {
    VrSetModalLoopHook(nullptr);
    raise(SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dialog.Run(""), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, vrtest::kPatience);
}

}  // namespace
