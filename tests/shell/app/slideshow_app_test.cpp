/*
 * Drives the application object CSlideshowApp from outside: arguments, remembered folders, file
 * dialogs, file type registration, exports, and the whole run from InitInstance to ExitInstance.
 * The base fixture points the registry and XDG variables at a folder of the test's own before the
 * application is built. Modal boxes and file dialogs are answered by hooks, which have to be
 * installed before the call that opens them, because that call returns only after the answer. The
 * start-up tests plug in main windows through a maker function; these run inside InitInstance and
 * hand what they saw back through globals that are reset before each run.
 */
#include "shell/app/slideshow_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "core/module.h"
#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "core/ui_test_util.h"
#include "imaging/tpl/image.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/splash/splash_wnd.h"
#include "support/file_contents.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "ui/tui/tui_entry_points.h"

namespace fs = std::filesystem;

namespace {

// A private user hive, classes hive and XDG folders per test.
class AppTest : public ::testing::Test {
 protected:
  // The variables are in place before DefinePathAliases runs and before a test body builds its
  // application. Removing the folder first clears what an earlier run with the same test name and
  // process id may have left.
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The process id keeps two runs of the same test, started side by side, out of each other's
    // folder.
    m_root = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("app-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    Set("VR_REGISTRY_USER", m_root / "user.reg");
    Set("VR_REGISTRY_CLASSES", m_root / "classes.reg");
    Set("XDG_DATA_HOME", m_root / "data");
    Set("XDG_CONFIG_HOME", m_root / "config");
    DefinePathAliases();
  }
  // Hooks go first: the tests install lambdas that capture their locals by reference, and those
  // locals are gone by now. An XDG variable that was not set before comes back as an empty string,
  // which the XDG rules treat like an unset one. The registry variables are removed, not restored.
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetFileDialogHook(nullptr);
    for (const char* name : {"VR_REGISTRY_USER", "VR_REGISTRY_CLASSES", "VR_REGISTRY_MACHINE"}) unsetenv(name);
    setenv("XDG_DATA_HOME", m_savedData.c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_savedConfig.c_str(), 1);
    fs::remove_all(m_root);
  }
  void Set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

  // These initializers run when the fixture is constructed, so they read the environment before
  // SetUp overwrites it. Moving the reads into the test body would save the private folders
  // instead.
  std::string m_savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::string m_savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  fs::path m_root;
};

TEST_F(AppTest, CommandLineFlagsStartWithADash) {
  CSlideshowApp app;
  app.SetArguments({"--nosplash", "/home/me/Shows/Holiday.vxp", "/home/me/second.vxp", "-x"});
  EXPECT_TRUE(app.HasFlag(CSlideshowApp::kNoSplashFlag));
  EXPECT_TRUE(app.HasFlag("x"));
  // This would match if the lookup dropped the first character of an argument without checking
  // that it is a dash.
  EXPECT_FALSE(app.HasFlag("home/me/Shows/Holiday.vxp"));
  // Two arguments have no dash; the first one is the project and the second is ignored.
  EXPECT_EQ(app.GetProjectToOpen(), "/home/me/Shows/Holiday.vxp");
}

TEST_F(AppTest, DefaultFoldersAreTheStoredOnesOrTheAliases) {
  CSlideshowApp app;
  char folder[MAX_PATH + 1];
  struct {
    const char* key;
    const char* alias;
  } defaults[] = {{"PrjPath", "{USR}\\Vistrelle"}, {"BmpPath", "{IMG}"}, {"SoundPath", "{USR}"}};
  // The private hive is still empty, so each key falls back to its alias, and the folder arrives
  // expanded, not as the alias text.
  for (const auto& d : defaults) {
    EXPECT_EQ(app.GetDefaultFolder(d.key, folder), 1);
    EXPECT_STREQ(folder, ExpandPath(d.alias).GetText()) << d.key;
  }
  app.RememberFolder("PrjPath", "/srv/shows");
  app.GetDefaultFolder("PrjPath", folder);
  EXPECT_STREQ(folder, "/srv/shows");
  // A stored folder longer than the buffer is cut to it.
  const std::string deep = "/" + std::string(400, 'd');
  app.RememberFolder("SoundPath", deep.c_str());
  // Filling the buffer with a visible character makes a missing terminator show up as extra text.
  std::memset(folder, 'x', sizeof folder);
  app.GetDefaultFolder("SoundPath", folder);
  // The stored path has 401 characters. With MAX_PATH at 260 the result is its first 259, the
  // slash and 258 letters, and the terminator takes the 260th byte.
  EXPECT_EQ(std::string(folder), deep.substr(0, MAX_PATH - 1));
}

TEST_F(AppTest, BrowseImageFilesFillsTheBufferAndRemembersTheFolder) {
  CSlideshowApp app;
  app.RememberFolder("BmpPath", "/srv/pictures");
  VrFileDialogRequest asked{};
  // The hook stands in for the dialog: the vector it returns is what the user picked. The request
  // is copied out so that it can be checked after the call.
  VrSetFileDialogHook([&](const VrFileDialogRequest& request, int*) {
    asked = request;
    return std::vector<std::string>{"/srv/pictures/a.jpg", "/srv/pictures/b.jpg", "/srv/pictures/c.jpg"};
  });
  char buffer[512] = "";
  ASSERT_TRUE(app.BrowseImageFiles(buffer, sizeof buffer, nullptr));
  EXPECT_FALSE(asked.save);
  EXPECT_TRUE(asked.multiple);
  EXPECT_EQ(asked.folder, "/srv/pictures");
  ASSERT_FALSE(asked.filters.empty());
  EXPECT_EQ(asked.filters[0].first, "Image Files");
  // Several files come back as the folder, then the bare names, each ended by a null, and one more
  // null to end the list. Here that is 14 bytes for the folder, 6 for each name and 1 at the end,
  // 33 in all. The comparison goes by length because a C string comparison would stop after the
  // folder.
  const char expected[] = "/srv/pictures\0a.jpg\0b.jpg\0c.jpg\0";
  EXPECT_EQ(std::string(buffer, sizeof expected), std::string(expected, sizeof expected));

  // One sound file: the folder of the file is remembered.
  VrSetFileDialogHook([](const VrFileDialogRequest&, int*) { return std::vector<std::string>{"/srv/music/x.mp3"}; });
  char one[MAX_PATH] = "";
  // With a single file the full path is written, not the folder followed by names. The size passed
  // is 0 although the buffer holds MAX_PATH characters.
  ASSERT_TRUE(app.BrowseAudioFiles(one, 0, nullptr));
  EXPECT_STREQ(one, "/srv/music/x.mp3");
  char folder[MAX_PATH];
  app.GetDefaultFolder("SoundPath", folder);
  EXPECT_STREQ(folder, "/srv/music");
}

TEST_F(AppTest, TooManyFilesAsksAndRetryShowsTheDialogAgain) {
  CSlideshowApp app;
  int dialogs = 0, boxes = 0;
  VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) {
    ++dialogs;
    std::vector<std::string> files;
    // Forty names cannot fit into the 64 bytes below: the folder takes 14 and picture0.jpg 13 with
    // their nulls, so the fourth name already brings the total to 66.
    for (int i = 0; i < 40; ++i) files.push_back("/srv/pictures/picture" + std::to_string(i) + ".jpg");
    return files;
  });
  VrSetModalLoopHook([&](HWND box) {
    ++boxes;
    EXPECT_EQ(uitest::BoxText(box), "Too many files were selected\n\nFrom this dialog you need to select fewer files.");
    EXPECT_NE(GetDlgItem(box, IDABORT), nullptr);
    EXPECT_NE(GetDlgItem(box, IDRETRY), nullptr);
    // Retry opens the dialog again, which returns the same forty files and so leads to a second
    // box. That one has to be answered with Abort, or the two would alternate without end.
    uitest::ClickItem(box, boxes == 1 ? IDRETRY : IDABORT);
  });
  char buffer[64] = "keep";
  EXPECT_FALSE(app.BrowseImageFiles(buffer, sizeof buffer, nullptr));
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(boxes, 2);
  char folder[MAX_PATH];
  app.GetDefaultFolder("BmpPath", folder);
  EXPECT_STREQ(folder, ExpandPath("{IMG}").GetText());  // nothing remembered
}

TEST_F(AppTest, FileTypesLeaveAnotherProgramsAssociationAlone) {
  CSlideshowApp app;
  for (bool taken : {true, false}) {
    // Both passes share one application object and differ in what is on disk, so the associations
    // written by the first pass must go before the second. The data folder may stay, since its
    // files are expected in both.
    fs::remove(m_root / "classes.reg");
    fs::remove_all(m_root / "config");
    // The other program is planted in both places an association can live, the classes hive and
    // the desktop's list of defaults.
    if (taken) {
      ASSERT_TRUE(RegWriteClasses(".VXP", nullptr, "Other.Document"));
      fs::create_directories(m_root / "config");
      std::ofstream(m_root / "config" / "mimeapps.list")
          << "[Default Applications]\napplication/x-vistrelle-project=other.desktop\n";
    }
    ASSERT_TRUE(app.RegisterFileTypes()) << taken;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".VXP", 0, KEY_READ, &key), ERROR_SUCCESS);
    char value[64] = "";
    DWORD type = 0, size = sizeof value;
    // A null value name reads the key's default value, which for an extension names its document
    // type.
    RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    EXPECT_STREQ(value, taken ? "Other.Document" : "Vistrelle.Document");
    // The program's own document type is written either way.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vistrelle.Document\\shell\\open\\command", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    size = sizeof value;
    char command[MAX_PATH + 16] = "";
    // The size is both input and output: the earlier query left the length of its own value there,
    // so it has to be set to the capacity of this buffer again.
    size = sizeof command;
    RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(key);
    // The quotes around the placeholder keep a project path with spaces in one argument. Only the
    // end is compared, because the program's path in front depends on the build.
    EXPECT_TRUE(std::string(command).ends_with(" \"%1\"")) << command;
    const std::string entry = vrtest::ReadFileText(m_root / "data" / "applications" / "vistrelle-rizurez.desktop");
    EXPECT_NE(entry.find("MimeType=application/x-vistrelle-project;"), std::string::npos) << entry;
    const std::string mime = vrtest::ReadFileText(m_root / "data" / "mime" / "packages" / "vistrelle-rizurez.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.vxp\""), std::string::npos) << mime;
    const std::string defaults = vrtest::ReadFileText(m_root / "config" / "mimeapps.list");
    // The left side is true when the program is absent from the defaults, and that is expected
    // exactly when another program had taken the type.
    EXPECT_EQ(defaults.find("vistrelle-rizurez.desktop") == std::string::npos, taken) << defaults;
  }
}

// The plug-in list runs its exports over the application's project under
// the progress dialog: the exporter's source has the show's duration, and
// a second export while the dialog is open is refused as busy, and a
// plug-in that fails before it runs leaves the application idle.
TEST_F(AppTest, ExportsRunOverTheProjectUnderTheProgressDialog) {
  // The test plug-in reports through the host's boxes: each is answered.
  VrSetModalLoopHook([](HWND box) { EndDialog(box, IDOK); });
  const fs::path log = m_root / "export.log";
  Set("VR_TEST_EXPORT_LOG", log);
  CSlideshowApp app;
  const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
  for (int i = 0; i < 2; ++i) app.InsertScene(photo.c_str(), ClTime(3.0), i, nullptr);
  ASSERT_EQ(app.GetPluginList().AddFile((fs::path(VR_TEST_FIXTURE_DIR) / "TestPlugin.PLG").c_str(), 0), 1);
  EXPECT_EQ(app.GetPluginList().RunExport(0), 1);
  // The test plug-in logs the duration its source reported, one line per export. Matching it
  // against the application's own duration shows that the exporter was given this project.
  EXPECT_EQ(vrtest::ReadFileText(log), std::to_string(app.GetDuration().GetTicks()) + "\n");
  EXPECT_EQ(app.GetBusy(), CAppBusyState::kIdle);
  // Holding the progress open by hand puts the application in the state of a running export.
  // RunExport then throws instead of returning a code, and EndProgress needs the same pointer to
  // make the application idle again.
  ClProgress* open = app.BeginProgress();
  EXPECT_THROW(app.GetPluginList().RunExport(0), ClErrBusy);
  app.EndProgress(open);

  // A plug-in that fails while making its exporter: reported, and the
  // application is idle again, so the next export runs.
  ASSERT_EQ(app.GetPluginList().AddFile((fs::path(VR_TEST_FIXTURE_DIR) / "CreateThrows.PLG").c_str(), 0), 1);
  // The result is 1 here too, although the plug-in fails, so it does not tell success from
  // failure; the busy state checked next is what matters.
  EXPECT_EQ(app.GetPluginList().RunExport(1), 1);
  EXPECT_EQ(app.GetBusy(), CAppBusyState::kIdle);
  EXPECT_EQ(app.GetPluginList().RunExport(0), 1);
  const std::string exported = std::to_string(app.GetDuration().GetTicks()) + "\n";
  // Two lines, from the first and the last export: neither the refused run nor the failed one
  // added to the log.
  EXPECT_EQ(vrtest::ReadFileText(log), exported + exported);
  unsetenv("VR_TEST_EXPORT_LOG");
}

TEST_F(AppTest, TheCloudMaskIsOpaqueWhite) {
  CSlideshowApp app;
  TPLImage mask{};
  ASSERT_EQ(TPLCreateImage(&mask, 4, 3, TPL_COLOR_RGBA), 0);
  EXPECT_EQ(app.BuildCloudMask(nullptr, nullptr, &mask, 0, 0), 1);
  // Rows are reached through the stride, which may be wider than the 16 bytes that four RGBA
  // pixels need. All four bytes of a pixel are checked, so alpha counts as well.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4 * 4; ++x) EXPECT_EQ(mask.pixels[y * mask.stride + x], 0xFF) << x << "," << y;
  EXPECT_EQ(TPLFreeImage(&mask), 0);
  EXPECT_EQ(app.BuildCloudMask(nullptr, nullptr, nullptr, 0, 0), 0);
}

// A main window that records what the start-up gave it and ends at once.
struct Recorded {
  int runs = 0;
  bool splash = false;
  bool background = false;
  unsigned plugins = 0;
  bool isMain = false;
  bool styleBound = false;
  std::string path;
  // Set by the test before the start-up, unlike the other fields, which Run fills in.
  bool throwBusy = false;
};
Recorded g_recorded;

class RecordingWindow : public CAppMainWindow {
 public:
  CWnd* GetWindow() override { return &m_window; }
  // Called from within InitInstance, so it sees the application as a real main window would.
  // Everything is recorded before the throw, so a run that fails still counts as one.
  INT_PTR Run(const char* path) override {
    CSlideshowApp* app = CSlideshowApp::Get();
    ++g_recorded.runs;
    g_recorded.splash = app->GetSplash() != nullptr;
    g_recorded.background = app->GetResourceManager()->IsBackgroundLoading();
    g_recorded.plugins = app->GetPluginList().GetCount();
    g_recorded.isMain = app->m_pMainWnd == &m_window;
    g_recorded.styleBound = app->GetStyle() == &app->GetStyleHolder();
    g_recorded.path = path;
    if (g_recorded.throwBusy) throw ClErrBusy();
    return IDCANCEL;
  }

 private:
  CWnd m_window;
};

std::unique_ptr<CAppMainWindow> MakeRecordingWindow() { return std::make_unique<RecordingWindow>(); }

class StartUp : public AppTest {
 protected:
  // The base SetUp has to come first, because it wipes and recreates the folder that the
  // installation is built in.
  void SetUp() override {
    AppTest::SetUp();
    // An installation of the test's own: its plug-in folder holds the test
    // plug-in.
    fs::create_directories(m_root / "install" / "Plugins");
    fs::copy_file(fs::path(VR_TEST_FIXTURE_DIR) / "TestPlugin.PLG", m_root / "install" / "Plugins" / "TestPlugin.PLG");
    // DestDir leads the start-up to the plug-in folder made above, and Version is the text the
    // splash test waits for. The test without a version rewrites this file.
    std::ofstream(m_root / "machine.reg") << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"DestDir\"=sz:\""
                                          << (m_root / "install").string() << "\"\n\"Version\"=sz:\"1.00.00.11\"\n";
    Set("VR_REGISTRY_MACHINE", m_root / "machine.reg");
    // The record is a global and would otherwise carry the previous test's values over.
    g_recorded = Recorded{};
    CSlideshowApp::SetMainWindowMaker(&MakeRecordingWindow);
  }
  void TearDown() override {
    // The maker is static and outlives the application object, so it is taken back here for the
    // tests that follow.
    CSlideshowApp::SetMainWindowMaker(nullptr);
    AppTest::TearDown();
  }
};

TEST_F(StartUp, WithoutTheSplashThePlugInsAreStillListed) {
  // The test plug-in reports its start through the host's box.
  std::vector<std::string> texts;
  VrSetModalLoopHook([&](HWND box) {
    texts.push_back(uitest::BoxText(box));
    EndDialog(box, IDOK);
  });
  CSlideshowApp app;
  app.SetArguments({"--nosplash", "/srv/shows/holiday.vxp"});
  // The main window has already run and closed when this returns, so the record is complete from
  // here on.
  EXPECT_TRUE(app.InitInstance());
  app.ExitInstance();
  EXPECT_FALSE(texts.empty());
  // An error box from the application itself would have another text and fail here.
  for (const std::string& text : texts) EXPECT_EQ(text, "test plug-in");
  EXPECT_EQ(g_recorded.runs, 1);
  EXPECT_FALSE(g_recorded.splash);
  EXPECT_TRUE(g_recorded.background);
  EXPECT_TRUE(g_recorded.isMain);
  EXPECT_EQ(g_recorded.plugins, 1u);
  EXPECT_EQ(g_recorded.path, "/srv/shows/holiday.vxp");
  EXPECT_TRUE(g_recorded.styleBound);
  EXPECT_EQ(app.GetStyle(), nullptr);  // released at the exit
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(app.m_pszAppName, "Vistrelle Rizurez");
  EXPECT_EQ(app.GetHelpPath(), std::string(ExpandPath("{PRG}\\Help").GetText()) + "\\shell_tests.chm");
}

TEST_F(StartUp, FailuresShowOneBoxAndStop) {
  // The first failure happens before a main window exists; the second is thrown out of the main
  // window's Run. Both must end in InitInstance returning false.
  struct Case {
    bool withoutSkinLibrary;
    const char* text;
  } cases[] = {
      {true, "Could not find common components.\nThe installation is incomplete. Please reinstall the software."},
      {false, "Application is busy"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    VrSetModalLoopHook([&](HWND box) {
      const std::string text = uitest::BoxText(box);
      // The plug-in's own greeting can appear before the failure and is not counted.
      if (text != "test plug-in") texts.push_back(text);
      EndDialog(box, IDOK);
    });
    g_recorded = Recorded{};
    g_recorded.throwBusy = !c.withoutSkinLibrary;
    // Without the library where it is looked for, the start-up cannot bind it.
    if (c.withoutSkinLibrary) {
      Set("VR_COMMON_PROGRAM_FILES", m_root);
      // The library may already be bound in this process, and then the changed folder would have
      // no effect. Unbinding makes the start-up look for it again.
      TUIUnbindLibrary();
    }
    {
      CSlideshowApp app;
      app.SetArguments({"--nosplash"});
      EXPECT_FALSE(app.InitInstance()) << c.text;
      app.ExitInstance();
    }
    if (c.withoutSkinLibrary) {
      // The variable has to go before the library is bound again, so that the search uses the
      // usual place. Later tests in this process rely on that binding.
      unsetenv("VR_COMMON_PROGRAM_FILES");
      TUIBindLibrary();
    }
    EXPECT_EQ(texts, std::vector<std::string>{c.text});
    EXPECT_EQ(g_recorded.runs, c.withoutSkinLibrary ? 0 : 1);
  }
}

// What the splash showed at one moment while the main window was up.
struct SplashMoment {
  std::string text;
  COLORREF middle = 0;  // a pixel of the picture, well away from the text
  int textPixels = 0;   // pixels of the text's colour in the status line
};
std::vector<SplashMoment> g_moments;
// The same point is read from the bitmap resource and from the splash window, which takes the
// picture to be drawn at its own size from the window's corner.
constexpr POINT kSplashMiddle{200, 100};

// A main window that stands where the splash is, as the wizard does, and
// takes messages until the splash is gone, saving what the splash shows.
class MainWindowUnderTheSplash : public CAppMainWindow {
 public:
  CWnd* GetWindow() override { return &m_window; }
  INT_PTR Run(const char*) override {
    const int width = 1000, height = 700;
    // Centred on the screen, where it overlaps a centred splash: on a screen of 1920 by 1080 its
    // corner is at 460, 190.
    HWND main = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr, nullptr,
                                nullptr);
    CTAFSplashWnd* splash = CSlideshowApp::Get()->GetSplash();
    HWND window = splash ? splash->GetSafeHwnd() : nullptr;
    const auto start = std::chrono::steady_clock::now();
    // The handle is tested in every round because the splash can close while messages are pumped
    // below. The time limit ends the loop if it never does.
    while (window && IsWindow(window) && std::chrono::steady_clock::now() - start < vrtest::kPatience) {
      if (IsWindowVisible(window)) {
        SplashMoment moment;
        ClString text;
        splash->GetText(text);
        moment.text = text.GetText();
        gui::WindowShot shot(window, "splash_over_main_window");
        moment.middle = shot.At(kSplashMiddle.x, kSplashMiddle.y);
        const RECT& line = splash->GetTextRect();
        // Each pixel that has exactly the text colour adds one. Blended edge pixels do not count,
        // so the test compares with a low threshold, not a fixed number.
        for (int y = line.top; y < line.bottom; ++y)
          for (int x = line.left; x < line.right; ++x) moment.textPixels += shot.At(x, y) == splash->GetTextColor();
        g_moments.push_back(moment);
      }
      // Thirty rounds of 5 ms leave at least 150 ms between two samples, and pumping in between
      // lets the splash repaint and its timers run.
      for (int i = 0; i < 30; ++i) {
        VrPumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    DestroyWindow(main);
    return IDCANCEL;
  }

 private:
  CWnd m_window;
};

std::unique_ptr<CAppMainWindow> MakeMainWindowUnderTheSplash() { return std::make_unique<MainWindowUnderTheSplash>(); }

TEST_F(StartUp, TheSplashShowsItsPictureAndTheStartUpStepsOverTheMainWindow) {
  VrSetModalLoopHook([](HWND box) { EndDialog(box, IDOK); });
  HBITMAP picture = ClModule::LoadBitmap(MAKEINTRESOURCEA(IDB_SPLASH));
  ASSERT_NE(picture, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  // The expected colour comes straight from the resource, so a new picture needs no change here.
  const COLORREF middle = GetPixel(dc, kSplashMiddle.x, kSplashMiddle.y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  // The installed version is the last step the splash reports; without
  // one, the plug-in the scan found stays on its line.
  struct {
    bool version;
    const char* shown;
  } const cases[] = {{true, "1.00.00.11"}, {false, "TestPlugin.PLG"}};
  for (const auto& c : cases) {
    // The file from SetUp has the version, so the case that needs it runs first; this one then
    // replaces the whole file.
    if (!c.version)
      std::ofstream(m_root / "machine.reg")
          << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"DestDir\"=sz:\"" << (m_root / "install").string() << "\"\n";
    g_moments.clear();
    CSlideshowApp::SetMainWindowMaker(&MakeMainWindowUnderTheSplash);
    {
      CSlideshowApp app;
      app.SetArguments({});
      EXPECT_TRUE(app.InitInstance());
      app.ExitInstance();
    }
    // The splash stayed up a while over the main window, and showed its
    // picture and its status line all along.
    ASSERT_GE(g_moments.size(), 2u) << c.shown;
    // Each sample was taken after the start-up steps were done, so the last step's text is
    // expected in all of them. Two samples or more show that the splash outlived the opening of
    // the main window.
    for (const SplashMoment& moment : g_moments) {
      EXPECT_EQ(moment.text, c.shown);
      EXPECT_EQ(moment.middle, middle) << c.shown;
      EXPECT_GT(moment.textPixels, 15) << c.shown;
    }
  }
}

}  // namespace
