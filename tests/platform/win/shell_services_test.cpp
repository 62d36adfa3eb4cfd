/*
 * Tests the shell side of the Windows layer: opening links and files, help windows, window
 * blending and closing on signals. Opened items go to a program named by VR_XDG_OPEN, which the
 * tests replace with small scripts that record their argument or fail. Help pages are plain HTML
 * files in a folder beside the name of a .chm file, and the window's title tells which page is
 * shown. The environment, the help windows and the recording globals are shared by the whole
 * process, so tests set them up first and undo or reset them.
 */
#include "platform/win/shell_services.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/win_test_util.h"
#include "support/file_contents.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty folder of its own to a test. The process id keeps runs at the same time apart,
// and removing the folder first clears what an earlier test with the same name, or an earlier
// process with the same id, left there.
fs::path Scratch(const char* name) {
  fs::path folder = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / (std::string(name) + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(ShellExecute, OpensWebLinksAndExistingFilesAndExploresFolders) {
  const fs::path folder = Scratch("shell-execute-");
  const fs::path opened = folder / "opened.txt", opener = folder / "opener.sh", picture = folder / "a b.jpg";
  // The script appends its first argument without a newline, so the recorded text can be compared
  // directly with the requested file, and a second call for one request would show as doubled
  // text.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" >> '" << opened.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  std::ofstream(picture) << "x";
  setenv("VR_XDG_OPEN", opener.c_str(), 1);
  struct Case {
    const char* verb;
    std::string file;
    bool accepted;
  } cases[] = {
      {"open", "https://example.org/a?b=c&d", true},
      {nullptr, "HTTP://example.org/", true},
      {"open", picture.string(), true},
      {"open", "file://" + picture.string(), false},
      {"open", "ftp://example.org/", false},
      {"open", (folder / "missing.jpg").string(), false},
      {"print", picture.string(), false},
      {"open", "", false},
      {"explore", folder.string(), true},
      {"explore", picture.string(), false},
      {"explore", (folder / "missing").string(), false},
  };
  for (const Case& c : cases) {
    // The record of the previous case must go first, or the wait below would end at once on the
    // old text.
    fs::remove(opened);
    // ShellExecute returns a number dressed as a handle: above 32 means success, and up to 32 is
    // an error code.
    const auto result = reinterpret_cast<UINT_PTR>(ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, 1));
    EXPECT_EQ(result > 32, c.accepted) << c.file;
    if (!c.accepted) continue;
    // The opener is a separate process and may write its record after the call has returned.
    vrtest::WaitUntil([&] { return !vrtest::ReadFileText(opened).empty(); });
    EXPECT_EQ(vrtest::ReadFileText(opened), c.file);
  }
  // The variable holds for the whole process; left set, it would send later tests to a script that
  // is deleted with the folder.
  unsetenv("VR_XDG_OPEN");
  fs::remove_all(folder);
}

TEST(ShellExecute, AnOpenerThatCannotRunOrFindsNoProgramIsAFailure) {
  const fs::path folder = Scratch("shell-opener-");
  const fs::path video = folder / "show.wmv", failing = folder / "no-handler.sh";
  std::ofstream(video) << "x";
  // As the desktop's opener ends when nothing opens the file's type.
  std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
  fs::permissions(failing, fs::perms::owner_all);
  // An opener that is missing and one that exits with status 3 give the same code, so the call has
  // to learn how the opener ended before it returns. The 42 merely stands for success: for values
  // above 32 the exact number is not compared.
  struct Case {
    std::string opener;
    UINT_PTR result;
  } cases[] = {
      {(folder / "missing-opener").string(), SE_ERR_NOASSOC},
      {failing.string(), SE_ERR_NOASSOC},
      {"/bin/true", 42},
  };
  for (const Case& c : cases) {
    setenv("VR_XDG_OPEN", c.opener.c_str(), 1);
    const auto result = reinterpret_cast<UINT_PTR>(ShellExecuteA(nullptr, "open", video.c_str(), nullptr, nullptr, 1));
    EXPECT_EQ(result > 32, c.result > 32) << c.opener;
    if (c.result <= 32) {
      EXPECT_EQ(result, c.result) << c.opener;
    }
  }
  unsetenv("VR_XDG_OPEN");
  fs::remove_all(folder);
}

TEST(HtmlHelp, AContextOpensItsPageElseTheIndex) {
  const fs::path folder = Scratch("help-");
  fs::create_directories(folder / "Guide");
  std::ofstream(folder / "Guide" / "index.html") << "<html><body>index</body></html>";
  std::ofstream(folder / "Guide" / "10.html") << "<html><body>ten</body></html>";
  // Guide.chm itself is never created. The pages come from the folder of the same name without the
  // extension, and the part after ">" names the window type.
  const std::string file = (folder / "Guide.chm").string() + ">ContextWnd";
  DWORD cookie = 0;
  HtmlHelpA(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&cookie));
  EXPECT_NE(cookie, 0u);
  // Context 10 maps to the page 10.html. Context 3, asked for further down, has no 3.html and so
  // falls back to index.html.
  HWND ten = HtmlHelpA(nullptr, file.c_str(), HH_HELP_CONTEXT, 10);
  ASSERT_NE(ten, nullptr);
  char title[32] = "";
  GetWindowTextA(ten, title, sizeof title);
  EXPECT_STREQ(title, "10.html");
  // The same window for the folder, now on the index.
  EXPECT_EQ(HtmlHelpA(nullptr, file.c_str(), HH_HELP_CONTEXT, 3), ten);
  GetWindowTextA(ten, title, sizeof title);
  EXPECT_STREQ(title, "index.html");
  EXPECT_TRUE(IsWindowVisible(ten));
  HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  EXPECT_FALSE(IsWindow(ten));
  EXPECT_EQ(HtmlHelpA(nullptr, (folder / "Missing.chm").c_str(), HH_HELP_CONTEXT, 0), nullptr);
  fs::remove_all(folder);
}

std::vector<std::pair<WPARAM, LPARAM>> g_cards;
// Keeps the two parameters of each WM_TCARD in g_cards. A window procedure is a plain function
// without a capture, so the record has to be global; SetUp empties it for each test.
LRESULT CALLBACK RecordCards(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TCARD) g_cards.emplace_back(wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// A help folder "Guide" of three pages and the window type the wizard's pane
// uses: a visible child at a given place.
struct HelpPane : ::testing::Test {
  void SetUp() override {
    folder = Scratch("help-pane-");
    fs::create_directories(folder / "Guide");
    std::ofstream(folder / "Guide" / "index.html") << "<html><body>index</body></html>";
    // The four links cover the cases a click can meet: a card with two numbers, a web address,
    // another page of the same folder, and a card with one number missing.
    std::ofstream(folder / "Guide" / "10.html")
        << "<html><body><p><a href=\"tcard:2,3\">NextStep</a></p><p><a href=\"https://example.org/x?a=1\">Web</a></p>"
           "<p><a href=\"12.html\">Twelve</a></p><p><a href=\"tcard:2\">Broken</a></p></body></html>";
    std::ofstream(folder / "Guide" / "12.html") << "<html><body>twelve</body></html>";
    chm = (folder / "Guide.chm").string();
    wintest::RegisterTestClass("HelpPaneOwner", RecordCards);
    owner = CreateWindowExA(0, "HelpPaneOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
    type.cbStruct = 196;  // the whole record as callers pass it
    type.pszType = "HelpPaneWnd";
    type.fsValidMembers = 0x5E;
    type.fsWinProperties = 0x801C;
    type.pszCaption = "";
    type.dwStyles = 0x54000400;  // child, visible, clip siblings
    type.rcWindowPos = RECT{10, 20, 210, 220};
    type.nShowState = SW_SHOW;
    g_cards.clear();
  }
  void TearDown() override {
    // A plain help window is no child of the owner and would outlive it, so closing all help is
    // what keeps windows from reaching the next test.
    HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
    DestroyWindow(owner);
    fs::remove_all(folder);
  }
  HWND Show(const std::string& file, int context, HWND caller) {
    return HtmlHelpA(caller, file.c_str(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(context));
  }
  static std::string Title(HWND window) {
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    return title;
  }
  // The window's rectangle in the client coordinates of `parent`. GetWindowRect gives screen
  // coordinates, and the RECT is mapped as two points, its top-left and bottom-right corners.
  static RECT PlaceIn(HWND window, HWND parent) {
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Clicks the link with this text and handles the queued messages, so the caller can check the
  // effect next. A failed ASSERT leaves only this helper, and the calling test goes on.
  static void ClickLink(HWND pane, const char* text) {
    ASSERT_TRUE(VrClickDocumentText(pane, text)) << text;
    VrPumpMessages();
  }

  fs::path folder;
  std::string chm;
  HWND owner = nullptr;
  // Starts zeroed, so the members SetUp does not fill are null or 0.
  HH_WINTYPE type{};
};

TEST_F(HelpPane, ARegisteredTypeShowsEveryPageInOneChildOfTheCaller) {
  HtmlHelpA(owner, chm.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
  const std::string paneFile = chm + ">HelpPaneWnd";
  HWND pane = Show(paneFile, 10, owner);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(GetParent(pane), owner);
  // Only the upper half of the style is compared: 0x54000400 without its low 16 bits is
  // 0x54000000.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(pane, GWL_STYLE)) & 0xFFFF0000u, 0x54000000u);
  EXPECT_TRUE(IsWindowVisible(pane));
  const RECT placed = PlaceIn(pane, owner);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  EXPECT_EQ(placed.right, 210);
  EXPECT_EQ(placed.bottom, 220);
  EXPECT_EQ(Title(pane), "10.html");

  // Later requests reuse the pane where its owner put it, shown or not; the
  // type's name is matched without regard to case.
  MoveWindow(pane, 0, 0, 50, 60, TRUE);
  ShowWindow(pane, SW_HIDE);
  EXPECT_EQ(Show(chm + ">helppanewnd", 12, owner), pane);
  EXPECT_EQ(Title(pane), "12.html");
  EXPECT_FALSE(IsWindowVisible(pane));
  // The right edge is 0 + 50 from MoveWindow and not the 210 of the registered place, so reuse
  // does not apply that place again.
  EXPECT_EQ(PlaceIn(pane, owner).right, 50);

  // A type nobody registered, or one whose record is too short, is the
  // plain help window of the folder.
  HWND plain = Show(chm + ">ContextWnd", 10, owner);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, pane);
  EXPECT_EQ(GetWindowLongA(plain, GWL_STYLE) & WS_CHILD, 0);
  HH_WINTYPE shortRecord = type;
  shortRecord.cbStruct = 8;
  shortRecord.pszType = "Short";
  HtmlHelpA(owner, chm.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&shortRecord));
  EXPECT_EQ(Show(chm + ">Short", 10, owner), plain);

  // A child needs a caller; closing all help destroys the pane too.
  EXPECT_EQ(Show(paneFile, 10, nullptr), nullptr);
  // The refused request leaves the existing pane alone.
  EXPECT_TRUE(IsWindow(pane));
  HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  EXPECT_FALSE(IsWindow(pane));
  EXPECT_FALSE(IsWindow(plain));
  // The type stays registered: the next request makes a new pane.
  HWND again = Show(paneFile, 10, owner);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetParent(again), owner);
}

// The pane scrolls under the wheel while its owner holds the focus.
TEST_F(HelpPane, TheWheelScrollsThePaneWithoutTheFocus) {
  std::ofstream page(folder / "Guide" / "20.html");
  page << "<html><body>";
  for (int i = 0; i < 80; ++i) page << "<p>Paragraph " << i << " of a long help page.</p>";
  page << "</body></html>";
  // Closing writes out what the stream still buffers; the help window would otherwise read a page
  // cut short.
  page.close();
  HtmlHelpA(owner, chm.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
  HWND pane = Show(chm + ">HelpPaneWnd", 20, owner);
  ASSERT_NE(pane, nullptr);
  SetFocus(owner);
  ASSERT_EQ(GetFocus(), owner);
  const std::string path = wintest::TempPath("help-pane-wheel.png");
  // Saves the pane as a PNG and returns the file's bytes, so a scroll shows as a difference
  // between two pictures.
  auto picture = [&] {
    EXPECT_TRUE(VrSaveWindowPng(pane, path.c_str()));
    return vrtest::ReadFileText(path);
  };
  const std::string before = picture();
  // A negative delta turns the wheel towards the user, three notches here, which scrolls down from
  // the top, where the page has room to move.
  VrPostWheel(pane, 100, 100, -3 * WHEEL_DELTA);
  EXPECT_TRUE(wintest::PumpUntil([&] { return picture() != before; }, 30000)) << "the page did not move";
  EXPECT_EQ(GetFocus(), owner);
}

TEST_F(HelpPane, LinksReachTheParentTheShellOrAnotherPage) {
  const fs::path opened = folder / "opened.txt", opener = folder / "opener.sh";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" >> '" << opened.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  setenv("VR_XDG_OPEN", opener.c_str(), 1);
  HtmlHelpA(owner, chm.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
  HWND pane = Show(chm + ">HelpPaneWnd", 10, owner);
  ASSERT_NE(pane, nullptr);

  ClickLink(pane, "NextStep");
  ASSERT_EQ(g_cards.size(), 1u);
  EXPECT_EQ(g_cards[0], std::make_pair(WPARAM{2}, LPARAM{3}));
  // The count stays at 1, and the pane stays on 10.html, since the next click still finds its link
  // there.
  ClickLink(pane, "Broken");  // not two numbers: nothing is sent
  EXPECT_EQ(g_cards.size(), 1u);

  ClickLink(pane, "Web");
  vrtest::WaitUntil([&] { return !vrtest::ReadFileText(opened).empty(); });
  EXPECT_EQ(vrtest::ReadFileText(opened), "https://example.org/x?a=1");
  // A web link goes to the opener and leaves the pane on its page, while a link to another page
  // replaces the page in the same pane.
  EXPECT_EQ(Title(pane), "10.html");

  ClickLink(pane, "Twelve");
  EXPECT_EQ(Title(pane), "12.html");
  EXPECT_EQ(g_cards.size(), 1u);
  unsetenv("VR_XDG_OPEN");
}

TEST(AnimateWindow, BlendsInAndOutOverItsTime) {
  wintest::RegisterTestClass("AnimatedWindow", DefWindowProcA);
  HWND window = CreateWindowExA(0, "AnimatedWindow", "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(AnimateWindow(window, 200, AW_BLEND | AW_ACTIVATE));
  // The call blocks until the blend is over, so at least the 200 ms asked for must have passed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(AnimateWindow(window, 100, AW_BLEND));  // shown already
  EXPECT_TRUE(AnimateWindow(window, 100, AW_BLEND | AW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window));
  DestroyWindow(window);
}

int g_closes = 0;
// Counts WM_CLOSE and swallows it. DefWindowProcA would destroy the window on the first close, and
// the test needs it again for the second signal.
LRESULT CALLBACK CountCloses(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ++g_closes;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(CloseOnSignals, ASignalReachesTheNamedWindowEvenWhenItCameFirst) {
  wintest::RegisterTestClass("SignalledWindow", CountCloses);
  HWND window = CreateWindowExA(0, "SignalledWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_closes = 0;
  // This has to come before raise: by default SIGTERM and SIGINT end the process, and the test run
  // with it.
  VrCloseOnSignals(window);
  raise(SIGTERM);
  EXPECT_TRUE(wintest::PumpUntil([] { return g_closes == 1; }));
  // A signal while no window is named waits for the next one.
  VrCloseOnSignals(nullptr);
  raise(SIGINT);
  // The condition is never true, so this just handles messages for the whole time and gives a
  // wrongly delivered close the chance to show.
  wintest::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(g_closes, 1);
  VrCloseOnSignals(window);
  EXPECT_TRUE(wintest::PumpUntil([] { return g_closes == 2; }));
  // The window is unnamed before it is destroyed, so a later signal is not sent to a dead handle.
  VrCloseOnSignals(nullptr);
  DestroyWindow(window);
}

}  // namespace
