// The export wizard driven by messages: a real show exported through its
// four pages, the progress page's ticks, Cancel with its question, the
// remembered preset, and the completion page's buttons through stand-ins
// of the desktop's opener and mail program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "media/audio_track.h"
#include "platform/media_probe.h"
#include "platform/win/common_controls.h"
#include "platform/win/message_loop.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugins/wmv/wmv_export_wizard.h"
#include "plugins/wmv/wmv_mail.h"
#include "plugins/wmv/wmv_presets.h"
#include "plugins/wmv/wmv_test_support.h"
#include "resources/Vidmarrow/resource_ids.h"
#include "show/support/show_fixture.h"
#include "support/file_contents.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "support/sound_files.h"
#include "support/sound_sink.h"

namespace fs = std::filesystem;
using testshow::Seconds;

namespace {

const char kExportKey[] = "GUI\\ExportWMV";
// Presets of section "43" of the shipped preset file.
constexpr int kSmallConstantRate = 2;  // 320 x 240, 15 frames a second
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
constexpr unsigned kQuestionYesNo = 0x24;
constexpr auto kTickPeriod = std::chrono::milliseconds(50);
// A frame of a show exported slowly enough for a test to act in between.
constexpr auto kPacedFrame = std::chrono::milliseconds(20);
// A short 4:3 show of a fake source, written quickly.
const char16_t kTinyProfile[] =
    u"profile Tiny\n"
    u"video codec=wmv2 width=160 height=120 fps=10 bitrate=300000 buffer=5000 keyframe=5000\n"
    u"audio codec=wmav2 rate=22050 channels=1 bitrate=32000\n";
const char16_t kTinyTwoPassProfile[] =
    u"profile Tiny two passes\n"
    u"video codec=wmv2 width=160 height=120 fps=10 bitrate=300000 keyframe=5000 _VBRENABLED=1 _VBRQUALITY=0 "
    u"_RMAX=600000 _BMAX=5000\n"
    u"audio codec=wmav2 rate=22050 channels=1 bitrate=32000\n";

// The host: it answers questions as told and records every box.
class AnsweringHost : public PLGHost {
 public:
  HWND GetWindow() override { return nullptr; }
  int MessageBox(unsigned flags, const char* text) override {
    std::lock_guard<std::mutex> guard(m_lock);
    boxes.push_back({flags, text ? text : ""});
    return answer;
  }
  std::vector<wmvtest::RecordingHost::Box> Boxes() {
    std::lock_guard<std::mutex> guard(m_lock);
    return boxes;
  }
  int answer = kAnswerNo;

 private:
  std::mutex m_lock;
  std::vector<wmvtest::RecordingHost::Box> boxes;
};

std::string PluginString(UINT id) {
  char text[512] = "";
  LoadStringA(nullptr, id, text, sizeof text);
  return text;
}

std::string ItemText(HWND page, int id) {
  char text[512] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

bool Enabled(HWND wizard, UINT button) { return IsWindowEnabled(GetDlgItem(wizard, static_cast<int>(button))); }
void Press(HWND wizard, UINT button) { SendMessageA(wizard, WM_COMMAND, button, 0); }
void Click(HWND page, int id) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

// Posts the progress timer to the page every period and records the bar
// after each, until `stop` says so or two minutes pass.
std::vector<int> TickUntil(HWND wizard, const std::function<bool()>& stop,
                           std::chrono::milliseconds period = kTickPeriod) {
  HWND page = gui::PageWith(wizard, IDC_WMV_PROGRESS);
  std::vector<int> bars;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!stop() && std::chrono::steady_clock::now() < limit) {
    PostMessageA(page, WM_TIMER, TIMER_EXPORT_PROGRESS, 0);
    PumpFor(period);
    bars.push_back(static_cast<int>(SendDlgItemMessageA(page, IDC_WMV_PROGRESS, PBM_GETPOS, 0, 0)));
  }
  return bars;
}

// Whatever a check left undone, the wizard ends: Finish closes any page.
struct CloseWizard {
  HWND wizard;
  ~CloseWizard() {
    if (IsWindow(wizard)) PostMessageA(wizard, WM_COMMAND, kTabOk, 0);
  }
};

// The files of a folder (its folders left out).
std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  return names;
}

// The null output's bytes as 16-bit samples: where sound is, how long, and
// at what frequency (by zero crossings).
struct Tone {
  double seconds = 0;
  double hertz = 0;
};
Tone MeasureTone(const std::vector<uint8_t>& bytes, int rate) {
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::abs(samples[i]) > 0) first = std::min(first, i), last = i;
  Tone tone;
  if (first > last) return tone;
  int crossings = 0;
  for (size_t i = first + 1; i <= last; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  tone.seconds = static_cast<double>(last - first + 1) / rate;
  tone.hertz = crossings / 2.0 / tone.seconds;
  return tone;
}

class ExportWizard : public testshow::ShowTest {
 protected:
  void SetUp() override {
    // The preset file is found in the installation folder: the build's bin.
    DefinePathAliases();
    ShowTest::SetUp();
    m_module.SetHost(&m_host);
  }
  void TearDown() override {
    WmvFreePresets(m_job.presets);
    m_module.Release();
    ShowTest::TearDown();
  }

  // A job over a fake show with a preset of our own in the first slot.
  void FakeJob(const char16_t* profile, double seconds, const std::string& output) {
    m_fake = std::make_unique<wmvtest::FakeSource>(seconds);
    auto* preset = new WmvPreset;
    std::memcpy(preset->GetProfileData(), profile, (std::char_traits<char16_t>::length(profile) + 1) * 2);
    m_job.presets[0] = preset;
    m_job.selectedPreset = 0;
    m_job.exporter = &m_exporter;
    m_job.source = m_fake.get();
    m_job.status = &m_status;
    std::snprintf(m_job.outputPath, sizeof m_job.outputPath, "%s", output.c_str());
  }

  // Goes from the settings page to the running export.
  static void StartExport(HWND wizard) {
    Press(wizard, kTabNext);
    Press(wizard, kTabNext);
  }

  AnsweringHost m_host;
  wmvtest::TestModule m_module;
  CWmvExporter m_exporter;
  WmvExportStatus m_status;
  WmvExportJob m_job;
  std::unique_ptr<wmvtest::FakeSource> m_fake;
  ClProject m_project;
};

}  // namespace

TEST_F(ExportWizard, ExportsAShowOfPhotosThroughItsPagesWithARisingBarAndATone) {
  // Three photos of 5 s with 1-s dissolves, the second moving, and music.
  constexpr double kShowSeconds = 3 * 5.0 + 2 * 1.0;
  for (int i = 0; i < 3; ++i) {
    m_project.InsertScene(WriteJpeg("photo" + std::to_string(i) + ".jpg", 400 + 40 * i, 300).c_str(), Seconds(5.0), i,
                          nullptr);
    Scene(m_project, i)->SetOverlapLength(Seconds(1.0));
  }
  ClScene* moving = Scene(m_project, 1);
  moving->ResetMotion();
  ClSceneKeyframe closer;
  closer.time = 1.0;
  closer.scale = 1.5;
  closer.position = ClVector2{0.35, 0.4};
  moving->AddKeyframe(closer);
  const std::string mp3 = Path("music.mp3");
  ASSERT_TRUE(testsound::WriteMp3(mp3, testsound::Music(44100, 18 * 44100), 2, 44100));
  m_project.GetSoundtrack()->AddClip(mp3.c_str(), 0, nullptr, 0, false);
  m_project.UpdateTiming(0);
  ASSERT_NEAR(m_project.GetDuration().GetTicks(), Seconds(kShowSeconds).GetTicks(), 1);

  const DWORD remembered = kSmallConstantRate;
  ASSERT_TRUE(RegWriteUser(REG_DWORD, kExportKey, "ProfileIndex", &remembered, sizeof remembered));
  const std::string last = Path("last.wmv");
  ASSERT_TRUE(RegWriteUser(REG_SZ, kExportKey, "LastExportLocation", last.c_str(), static_cast<DWORD>(last.size())));
  WmvSetExportWizard(&RunWmvExportWizard);

  SoundSink sink;
  std::vector<int> bars;
  std::string remaining, fileShown, result;
  bool cancelGreyed = false, nextEnabled = false, finishEnabled = false;
  gui::OnNextModal([&](HWND wizard) {
    CloseWizard closer{wizard};
    EXPECT_TRUE(Enabled(wizard, kTabNext));
    EXPECT_FALSE(Enabled(wizard, kTabOk));
    Press(wizard, kTabNext);
    fileShown = ItemText(gui::PageWith(wizard, IDC_WMV_FILENAME), IDC_WMV_FILENAME);
    Press(wizard, kTabNext);
    bars = TickUntil(wizard, [&] { return Enabled(wizard, kTabNext); });
    remaining = ItemText(gui::PageWith(wizard, IDC_WMV_PROGRESS), IDC_WMV_REMAINING);
    cancelGreyed = !Enabled(wizard, kTabCancel);
    nextEnabled = Enabled(wizard, kTabNext);
    Press(wizard, kTabNext);
    result = ItemText(gui::PageWith(wizard, IDC_WMV_RESULT), IDC_WMV_RESULT);
    finishEnabled = Enabled(wizard, kTabOk);
    Press(wizard, kTabOk);
  });
  int exported = 0;
  {
    ClProjectExport adapter(m_project);
    CExportSource source(adapter, nullptr);
    exported = m_exporter.Export(&source);
  }
  WmvSetExportWizard(nullptr);
  for (const auto& box : m_host.Boxes()) ADD_FAILURE() << box.text;
  EXPECT_EQ(exported, 1);
  const std::string path = Path("Untitled.wmv");
  EXPECT_EQ(fileShown, path);
  EXPECT_EQ(result, PluginString(IDS_EXPORT_SUCCEEDED));
  EXPECT_TRUE(cancelGreyed);
  EXPECT_TRUE(nextEnabled);
  EXPECT_TRUE(finishEnabled);
  EXPECT_EQ(remaining, "00:00:00");

  // The bar rose: never back, once strictly inside, 100 at the end.
  ASSERT_FALSE(bars.empty());
  EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
  EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](int bar) { return bar > 0 && bar < 100; }));
  EXPECT_EQ(bars.back(), 100);

  // One tone of 750 Hz for 200 ms.
  const Tone tone = MeasureTone(sink.GetBytes(), 44100);
  EXPECT_NEAR(tone.seconds, 0.2, 0.01);
  EXPECT_NEAR(tone.hertz, 750, 10);

  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(path.c_str(), &info));
  EXPECT_EQ(info.videoCodec, "wmv2");
  EXPECT_EQ(info.audioCodec, "wmav2");
  EXPECT_EQ(info.width, 320);
  EXPECT_NEAR(info.durationSeconds, kShowSeconds, 0.2);
  // Nothing else was left in the folder, and the choices are remembered.
  EXPECT_EQ(FolderNames(m_folder),
            (std::set<std::string>{"music.mp3", "photo0.jpg", "photo1.jpg", "photo2.jpg", "Untitled.wmv"}));
  DWORD index = 0;
  RegReadUser(REG_DWORD, kExportKey, "ProfileIndex", &index, sizeof index, nullptr);
  EXPECT_EQ(index, remembered);
  char location[MAX_PATH] = "";
  RegReadUser(REG_SZ, kExportKey, "LastExportLocation", location, sizeof location, "");
  EXPECT_EQ(std::string(location), path);
}

// The file name is chosen with "Save as...": its field is read-only, drawn
// on the page's colour and deaf to typing.
TEST_F(ExportWizard, TheFileNameFieldLooksAndActsReadOnly) {
  const std::string path = Path("named.wmv");
  FakeJob(kTinyProfile, 1.0, path);
  std::string typed;
  COLORREF field = CLR_INVALID, page = CLR_INVALID;
  gui::OnNextModalThen(
      [&](HWND wizard) {
        Press(wizard, kTabNext);
        HWND filePage = gui::PageWith(wizard, IDC_WMV_FILENAME);
        ASSERT_NE(filePage, nullptr);
        HWND edit = GetDlgItem(filePage, IDC_WMV_FILENAME);
        EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
        {
          gui::WindowShot shot(wizard, "export_file_name_page");
          RECT r{};
          GetClientRect(edit, &r);
          field = shot.At(edit, r.right - 3, r.bottom / 2);
          page = shot.At(filePage, 2, 2);
        }
        SetFocus(edit);
        VrTypeText("xyz");
        VrPumpMessages();
        typed = ItemText(filePage, IDC_WMV_FILENAME);
      },
      kTabCancel);
  CWmvExportWizard wizard(m_job);
  wizard.Run();
  EXPECT_EQ(typed, path);
  EXPECT_NE(field, RGB(255, 255, 255));
  EXPECT_EQ(field, page);
}

TEST_F(ExportWizard, CancelAnsweredNoLetsTheExportFinish) {
  const std::string path = Path("show.wmv");
  FakeJob(kTinyProfile, 6.0, path);
  m_fake->framePause = kPacedFrame;  // still running when Cancel is pressed
  m_host.answer = kAnswerNo;
  std::string result;
  bool asked = false;
  gui::OnNextModal([&](HWND wizard) {
    CloseWizard closer{wizard};
    StartExport(wizard);
    TickUntil(wizard, [&] { return m_status.GetProgress() > 10; });
    Press(wizard, kTabCancel);
    const auto boxes = m_host.Boxes();
    asked = boxes.size() == 1 && boxes[0].flags == kQuestionYesNo && boxes[0].text == PluginString(IDS_CONFIRM_CANCEL);
    EXPECT_TRUE(Enabled(wizard, kTabCancel));
    TickUntil(wizard, [&] { return Enabled(wizard, kTabNext); });
    Press(wizard, kTabNext);
    result = ItemText(gui::PageWith(wizard, IDC_WMV_RESULT), IDC_WMV_RESULT);
  });
  CWmvExportWizard wizard(m_job);
  EXPECT_EQ(wizard.Run(), 1);
  EXPECT_TRUE(asked);
  EXPECT_EQ(result, PluginString(IDS_EXPORT_SUCCEEDED));
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(path.c_str(), &info));
  EXPECT_NEAR(info.durationSeconds, 6.0, 0.2);
}

TEST_F(ExportWizard, CancelAnsweredYesClosesTheWizardAndLeavesTheFolderAsItWas) {
  const std::string path = Path("existing.wmv");
  std::ofstream(path) << "the earlier export";
  const std::set<std::string> before = FolderNames(m_folder);
  FakeJob(kTinyProfile, 30.0, path);
  m_fake->framePause = kPacedFrame;  // still running when Cancel is pressed
  m_host.answer = kAnswerYes;
  bool cancelGreyed = false;
  gui::OnNextModal([&](HWND wizard) {
    StartExport(wizard);
    TickUntil(wizard, [&] { return m_status.GetProgress() >= 20; });
    Press(wizard, kTabCancel);
    cancelGreyed = !Enabled(wizard, kTabCancel);
    // From here the page's own timer closes the wizard once the worker ends.
  });
  CWmvExportWizard wizard(m_job);
  EXPECT_EQ(wizard.Run(), 0);  // closed by Cancel, not by Finish
  EXPECT_TRUE(cancelGreyed);
  EXPECT_STREQ(m_status.resultText, PluginString(IDS_WIZARD_CANCELLED).c_str());
  EXPECT_EQ(FolderNames(m_folder), before);
  EXPECT_EQ(vrtest::ReadFileText(path), "the earlier export");
}

// Typed keys: Enter presses Next (the default while there is a next page),
// Escape cancels. The timers die with the wizard.
namespace {

constexpr UINT_PTR kSecondPageTimer = 0x4B44, kDeafTimer = 0x4B45;
constexpr UINT kPollMs = 20, kDeafMs = 30000;
constexpr int kDeaf = 7;
CWmvExportWizard* g_keysWizard = nullptr;
int g_reachedPage = -1;

void CALLBACK EscapeOnSecondPage(HWND window, UINT, UINT_PTR, DWORD) {
  if (g_keysWizard->GetCurrentPage() != 1) return;
  KillTimer(window, kSecondPageTimer);
  g_reachedPage = 1;
  VrPostKey(VK_ESCAPE, "\x1b");
}

// A wizard deaf to the keys ends after 30 s with its own mark.
void CALLBACK EndDeaf(HWND window, UINT, UINT_PTR, DWORD) {
  KillTimer(window, kDeafTimer);
  g_keysWizard->EndDialog(kDeaf);
}

}  // namespace

TEST_F(ExportWizard, EnterGoesOnAndEscapeCancels) {
  FakeJob(kTinyProfile, 2.0, Path("keys.wmv"));
  CWmvExportWizard wizard(m_job);
  g_keysWizard = &wizard;
  g_reachedPage = -1;
  gui::OnNextModal([&](HWND window) {
    SetTimer(window, kDeafTimer, kDeafMs, &EndDeaf);
    SetTimer(window, kSecondPageTimer, kPollMs, &EscapeOnSecondPage);
    VrPostKey(VK_RETURN, "\r");
  });
  EXPECT_EQ(wizard.Run(), 0);  // closed by Cancel
  EXPECT_EQ(g_reachedPage, 1);
  g_keysWizard = nullptr;
}

TEST_F(ExportWizard, ARememberedPresetThatIsNotListedLeavesNextDisabled) {
  struct Case {
    DWORD remembered;
    bool next;
  } cases[] = {{kSmallConstantRate, true}, {25, false}, {static_cast<DWORD>(-1), false}};
  WmvSetExportWizard(&RunWmvExportWizard);
  wmvtest::FakeSource source(2.0);
  for (const Case& c : cases) {
    ASSERT_TRUE(RegWriteUser(REG_DWORD, kExportKey, "ProfileIndex", &c.remembered, sizeof c.remembered));
    bool next = !c.next;
    gui::OnNextModalThen([&](HWND wizard) { next = Enabled(wizard, kTabNext); }, kTabCancel);
    EXPECT_EQ(m_exporter.Export(&source), 1);
    EXPECT_EQ(next, c.next) << c.remembered;
    DWORD written = 0;
    RegReadUser(REG_DWORD, kExportKey, "ProfileIndex", &written, sizeof written, nullptr);
    EXPECT_EQ(written, c.next ? c.remembered : static_cast<DWORD>(-1)) << c.remembered;
  }
  WmvSetExportWizard(nullptr);
}

TEST_F(ExportWizard, ATwoPassExportsBarNeverFalls) {
  FakeJob(kTinyTwoPassProfile, 4.0, Path("two passes.wmv"));
  std::vector<int> bars;
  gui::OnNextModal([&](HWND wizard) {
    CloseWizard closer{wizard};
    StartExport(wizard);
    bars = TickUntil(
        wizard, [&] { return Enabled(wizard, kTabNext); }, std::chrono::milliseconds(5));
  });
  CWmvExportWizard wizard(m_job);
  wizard.Run();
  EXPECT_EQ(m_fake->passes, (std::vector<int>{12, 22}));
  EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
  EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](int bar) { return bar > 50 && bar < 100; }));
  EXPECT_STREQ(m_status.resultText, PluginString(IDS_EXPORT_SUCCEEDED).c_str());
}

TEST_F(ExportWizard, TheFinishedFileIsPlayedShownInItsFolderAndSentByMail) {
  const std::string path = Path("our \"best\" show.wmv");
  FakeJob(kTinyProfile, 1.0, path);
  const std::string opened = Path("opened.txt"), opener = Path("opener.sh");
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
  const std::string mailed = Path("mailed.txt"), mailer = Path("mailer.sh"), code = Path("code.txt");
  std::ofstream(mailer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << mailed
                        << "'; done\nexit $(cat '" << code << "')\n";
  const std::string failingOpener = Path("no-player.sh");
  std::ofstream(failingOpener) << "#!/bin/sh\nexit 3\n";
  for (const std::string& script : {opener, mailer, failingOpener}) fs::permissions(script, fs::perms::owner_all);
  setenv("VR_XDG_OPEN", opener.c_str(), 1);
  setenv("VR_XDG_EMAIL", mailer.c_str(), 1);

  struct MailCase {
    const char* program;  // null: the stand-in
    int exitCode;
    bool failed;
  } mailCases[] = {{nullptr, 0, false}, {nullptr, 3, true}, {"/nonexistent/xdg-email", 0, true}};
  std::vector<std::string> mailRuns;
  std::vector<size_t> boxCounts;
  bool pageKept = true;
  gui::OnNextModal([&](HWND wizard) {
    CloseWizard closer{wizard};
    StartExport(wizard);
    TickUntil(wizard, [&] { return Enabled(wizard, kTabNext); });
    Press(wizard, kTabNext);
    HWND page = gui::PageWith(wizard, IDC_WMV_RESULT);
    Click(page, IDC_WMV_PLAY);
    Click(page, IDC_WMV_OPEN_FOLDER);
    for (const MailCase& c : mailCases) {
      std::ofstream(code) << c.exitCode;
      setenv("VR_XDG_EMAIL", c.program ? c.program : mailer.c_str(), 1);
      fs::remove(mailed);
      Click(page, IDC_WMV_SEND_MAIL);
      mailRuns.push_back(vrtest::ReadFileText(mailed));
      boxCounts.push_back(m_host.Boxes().size());
      pageKept = pageKept && IsWindowVisible(page);
    }
    // No program plays the file or shows the folder: the user is told, the
    // page stays.
    for (const std::string& player : {Path("missing-opener"), failingOpener}) {
      setenv("VR_XDG_OPEN", player.c_str(), 1);
      Click(page, IDC_WMV_PLAY);
      boxCounts.push_back(m_host.Boxes().size());
      Click(page, IDC_WMV_OPEN_FOLDER);
      boxCounts.push_back(m_host.Boxes().size());
    }
    pageKept = pageKept && IsWindowVisible(page);
  });
  CWmvExportWizard wizard(m_job);
  EXPECT_EQ(wizard.Run(), 1);
  unsetenv("VR_XDG_OPEN");
  unsetenv("VR_XDG_EMAIL");

  // The opener is detached: its record may come a little later.
  auto lines = [&] {
    const std::string text = vrtest::ReadFileText(opened);
    return std::count(text.begin(), text.end(), '\n');
  };
  vrtest::WaitUntil([&] { return lines() >= 2; });
  const std::string text = vrtest::ReadFileText(opened);
  EXPECT_NE(text.find(path + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(m_folder + "/\n"), std::string::npos) << text;

  EXPECT_EQ(mailRuns[0], "--attach\n" + path + "\n");
  EXPECT_EQ(boxCounts[0], 0u);
  EXPECT_EQ(mailRuns[1], "--attach\n" + path + "\n");
  EXPECT_EQ(boxCounts[1], 1u);
  EXPECT_EQ(mailRuns[2], "");
  EXPECT_EQ(boxCounts[2], 2u);
  for (size_t i = 3; i < boxCounts.size(); ++i) EXPECT_EQ(boxCounts[i], i) << i;  // one box a click
  EXPECT_TRUE(pageKept);
  const auto boxes = m_host.Boxes();
  const UINT expectedTexts[] = {IDS_MAIL_FAILED,        IDS_MAIL_FAILED, IDS_PLAY_FAILED,
                                IDS_OPEN_FOLDER_FAILED, IDS_PLAY_FAILED, IDS_OPEN_FOLDER_FAILED};
  ASSERT_EQ(boxes.size(), std::size(expectedTexts));
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].text, PluginString(expectedTexts[i])) << i;
  // Without the mail library there is nothing to send through.
  EXPECT_FALSE(WmvSendByMail(nullptr, path.c_str(), "MAPI32-missing.dll"));
}

TEST(WmvProgressEstimator, EstimatesFallSmoothlyRiseAtOnceAndSaturate) {
  WmvProgressEstimator estimator;
  estimator.Start(nullptr);
  struct Step {
    uint32_t now;
    double fraction;
    bool changed;
    uint32_t elapsed, remaining;
  } steps[] = {
      {1000, 0.1, false, 0, 0},     // the start is recorded
      {11000, 0.25, true, 10, 30},  // 40 s in all
      {16000, 0.5, true, 15, 20},   // 30 s would be a fall: 35
      {31000, 0.6, true, 30, 20},   // 50 s: a rise is taken at once
      {31000, 0.6, false, 30, 20},  // nothing new
  };
  for (const Step& s : steps) {
    estimator.SetPercent(s.fraction * 100);
    EXPECT_EQ(estimator.UpdateEstimateAt(s.now), s.changed) << s.now;
    uint32_t elapsed = 0, remaining = 0;
    estimator.GetTimes(elapsed, remaining);
    EXPECT_EQ(elapsed, s.elapsed) << s.now;
    EXPECT_EQ(remaining, s.remaining) << s.now;
  }
  char field[16];
  WmvFormatSeconds(15, field, sizeof field);
  EXPECT_STREQ(field, "00:00:15");
  WmvFormatSeconds(3 * 3600 + 25 * 60 + 7, field, sizeof field);
  EXPECT_STREQ(field, "03:25:07");

  // A sliver of progress after a long time: the total saturates and the
  // fields stop at 99:59:59; the remaining time is never below 0.
  estimator.Start(nullptr);
  estimator.SetPercent(1e-7);
  estimator.UpdateEstimateAt(100);
  EXPECT_TRUE(estimator.UpdateEstimateAt(100 + 3600000));
  uint32_t elapsed = 0, remaining = 0;
  estimator.GetTimes(elapsed, remaining);
  EXPECT_EQ(elapsed, 3600u);
  EXPECT_GT(remaining, WmvProgressEstimator::kMaxSeconds);
  WmvFormatSeconds(remaining, field, sizeof field);
  EXPECT_STREQ(field, "99:59:59");
  estimator.SetPercent(100);
  estimator.UpdateEstimateAt(100 + 3600000 + 1000);
  estimator.GetTimes(elapsed, remaining);
  EXPECT_EQ(remaining, 0u);
}
