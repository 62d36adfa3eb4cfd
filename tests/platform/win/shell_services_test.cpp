#include "platform/win/shell_services.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win/win_test_util.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const char* name) {
  fs::path folder = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / (std::string(name) + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShellExecute, OpensWebLinksAndExistingFilesAndExploresFolders) {
  const fs::path folder = Scratch("shell-execute-");
  const fs::path opened = folder / "opened.txt", opener = folder / "opener.sh", picture = folder / "a b.jpg";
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
    fs::remove(opened);
    const auto result = reinterpret_cast<UINT_PTR>(ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, 1));
    EXPECT_EQ(result > 32, c.accepted) << c.file;
    if (!c.accepted) continue;
    for (int i = 0; i < 400 && ReadAll(opened).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ReadAll(opened), c.file);
  }
  unsetenv("VR_XDG_OPEN");
  fs::remove_all(folder);
}

TEST(HtmlHelp, AContextOpensItsPageElseTheIndex) {
  const fs::path folder = Scratch("help-");
  fs::create_directories(folder / "Guide");
  std::ofstream(folder / "Guide" / "index.html") << "<html><body>index</body></html>";
  std::ofstream(folder / "Guide" / "10.html") << "<html><body>ten</body></html>";
  const std::string file = (folder / "Guide.chm").string() + ">ContextWnd";
  DWORD cookie = 0;
  HtmlHelpA(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&cookie));
  EXPECT_NE(cookie, 0u);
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

TEST(AnimateWindow, BlendsInAndOutOverItsTime) {
  wintest::RegisterTestClass("AnimatedWindow", DefWindowProcA);
  HWND window = CreateWindowExA(0, "AnimatedWindow", "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(AnimateWindow(window, 200, AW_BLEND | AW_ACTIVATE));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(AnimateWindow(window, 100, AW_BLEND));  // shown already
  EXPECT_TRUE(AnimateWindow(window, 100, AW_BLEND | AW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window));
  DestroyWindow(window);
}

int g_closes = 0;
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
  VrCloseOnSignals(window);
  raise(SIGTERM);
  EXPECT_TRUE(wintest::PumpUntil([] { return g_closes == 1; }));
  // A signal while no window is named waits for the next one.
  VrCloseOnSignals(nullptr);
  raise(SIGINT);
  wintest::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(g_closes, 1);
  VrCloseOnSignals(window);
  EXPECT_TRUE(wintest::PumpUntil([] { return g_closes == 2; }));
  VrCloseOnSignals(nullptr);
  DestroyWindow(window);
}

}  // namespace
