// The program from photos to a video file, as a user goes: the application
// starts as the program does, then its main wizard is driven by clicks,
// typed keys and a drop of files, with the file dialogs answered through
// their hook. The sample is opened and previewed; then a new project gets a
// style and a title, pictures from the Files command and from the desktop, a
// new order, a look at the preview, one picture titled, given a hot spot and
// turned, music fitted to the show; it is saved,
// opened again and exported by Vidmarrow's wizard into a .wmv read back with
// FFmpeg.

// Vidmarrow's ids come first: two of its names stand for other ids in the
// program's own header, and its wizard is driven by its control ids only.
#include "resources/Vidmarrow/resource_ids.h"
#undef IDB_WIZARD_SIDE
#undef IDS_WIZARD_NEXT

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/path_aliases.h"
#include "core/ui_test_util.h"
#include "imaging/support/image_files.h"
#include "media/audio_track.h"
#include "media/res_image_thumb.h"
#include "platform/media_probe.h"
#include "platform/win/common_controls.h"
#include "platform/win/test_support.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/update/update_check.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "support/sound_files.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/pages/image_config_page.h"
#include "wizard/pages/import_page.h"
#include "wizard/pages/project_settings_page.h"
#include "wizard/pages/wizard_list_page.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMusicRate = 44100;
constexpr double kMusicSeconds = 15.4;
const char kTitle[] = "Summer by the Sea";
// The picture made up on the picture step: its file, its title and where
// its hot spot is double-clicked (fractions of the picture).
const char kPicture[] = "photo4.jpg";
const char kPictureTitle[] = "Gulls at noon";
constexpr double kHotSpotX = 0.3, kHotSpotY = 0.4;
// A hot spot is stored in whole pixels of the picture shown.
constexpr double kHotSpotTolerance = 0.02;

double Seconds(ClTime time) { return static_cast<double>(time.GetTicks()) / ClTime::kTicksPerSecond; }

// The preview has played `seconds` of its show: frames come as the clock
// goes.
bool PreviewPlayed(CMainWizardDlg& wizard, double seconds) {
  return Seconds(wizard.GetPlayer().GetPresentedTime()) >= seconds;
}

// The export may take minutes on a loaded machine under the sanitizers.
constexpr std::chrono::minutes kExportPatience(2);

// A click in the middle of a control, then what it sets off.
void Click(HWND parent, int id) {
  gui::ClickControl(parent, id);
  VrPumpMessages();
}

void ClickAt(HWND window, POINT p) {
  VrPostClick(window, p.x, p.y);
  VrPumpMessages();
}

bool Enabled(HWND parent, int id) { return IsWindowEnabled(GetDlgItem(parent, id)) != FALSE; }

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A point on a list box item (brought into view).
POINT ListItemPoint(HWND list, int item) {
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(item), 0);
  const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
  const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  return POINT{10, (item - top) * height + height / 2};
}

// The first list box item whose text holds `part`; -1 when none does.
int FindListItem(HWND list, const char* part) {
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[512] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (std::string(text).find(part) != std::string::npos) return i;
  }
  return -1;
}

// What a project holds that the user made: each scene's picture, the title
// page's text, the soundtrack's files and the length.
struct ShowRecord {
  std::vector<std::string> pictures;
  std::string title;
  std::vector<std::string> music;
  double seconds = 0;
  bool operator==(const ShowRecord&) const = default;
};

ShowRecord Record(CSlideshowApp& app) {
  ShowRecord record;
  for (int i = 0; i < app.GetSceneCount(); ++i) {
    ClScene* scene = app.GetScene(i);
    char name[4096] = "";
    scene->GetImageName(name);
    record.pictures.push_back(fs::path(name).filename().string());
    if (scene->GetFlags() & SCENE_TITLE_PAGE) record.title = scene->GetTitleText() ? scene->GetTitleText() : "";
    scene->Release();
  }
  ClAudioTrack* track = app.GetSoundtrack();
  for (int i = 0; i < track->GetClipCount(); ++i) {
    char name[4096] = "";
    track->GetClipFileName(i, name);
    record.music.push_back(fs::path(name).filename().string());
  }
  record.seconds = Seconds(app.GetDuration());
  return record;
}

// What the user set on one picture of the show.
struct PictureRecord {
  std::string title;
  bool hotSpotOn = false;
  double hotSpotX = 0, hotSpotY = 0;
  int rotation = 0;
};

// The first scene showing `file`; nothing when none does.
std::optional<PictureRecord> RecordPicture(CSlideshowApp& app, const char* file) {
  for (int i = 0; i < app.GetSceneCount(); ++i) {
    ClScene* scene = app.GetScene(i);
    char name[4096] = "";
    scene->GetImageName(name);
    if (fs::path(name).filename() != file) {
      scene->Release();
      continue;
    }
    PictureRecord record;
    record.title = scene->GetTitleText() ? scene->GetTitleText() : "";
    record.hotSpotOn = scene->IsHotSpotActive() != 0;
    scene->GetHotSpot(record.hotSpotX, record.hotSpotY);
    record.rotation = scene->GetImage() ? scene->GetImage()->GetRotation() : 0;
    scene->Release();
    return record;
  }
  return std::nullopt;
}

// The window point of a picture point of the page's canvas.
POINT PicturePoint(CImageConfigPage& page, double fx, double fy) {
  SIZE size{};
  page.GetCanvas().GetImageSize(&size);
  return page.GetCanvas().ImageToWindow(static_cast<int>(fx * size.cx), static_cast<int>(fy * size.cy));
}

std::ostream& operator<<(std::ostream& out, const ShowRecord& record) {
  out << "title \"" << record.title << "\", " << record.seconds << " s, pictures";
  for (const std::string& picture : record.pictures) out << " " << picture;
  out << ", music";
  for (const std::string& music : record.music) out << " " << music;
  return out;
}

// The program over the build's installation, with registry hives and a
// folder of photos and music of the test's own.
class MainWizardEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("end-to-end-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "photos");
    setenv("VR_REGISTRY_USER", (m_root / "user.reg").c_str(), 1);
    std::ofstream(m_root / "machine.reg")
        << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"DestDir\"=sz:\"" << VR_BIN_DIR << "\"\n";
    setenv("VR_REGISTRY_MACHINE", (m_root / "machine.reg").c_str(), 1);
    DefinePathAliases();
    SetUpdateCheckEnabled(FALSE);
    // Seven photos of sizes of their own, landscape and portrait.
    for (int i = 0; i < 7; ++i) {
      m_photos.push_back((m_root / "photos" / ("photo" + std::to_string(i) + ".jpg")).string());
      testimg::WriteFile(m_photos.back(),
                         testimg::MakeJpeg(i % 3 == 2 ? 90 + 4 * i : 160 + 8 * i, i % 3 == 2 ? 120 : 100));
    }
    m_music = (m_root / "tune.mp3").string();
    ASSERT_TRUE(testsound::WriteMp3(m_music, testsound::Music(kMusicRate, static_cast<int>(kMusicSeconds * kMusicRate)),
                                    2, kMusicRate));
    VrSetFileDialogHook([this](const VrFileDialogRequest& request, int*) {
      m_requests.push_back(request);
      std::vector<std::string> chosen = std::move(m_chosen);
      m_chosen.clear();
      return chosen;
    });
    VrSetPopupMenuHook([this](HMENU menu) {
      const UINT command = m_menuCommand;
      m_menuCommand = 0;
      // A command the menu shows greyed cannot be chosen.
      if (command && (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED)) return 0u;
      return command;
    });
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetFileDialogHook(nullptr);
    VrSetPopupMenuHook(nullptr);
    CSlideshowApp::SetMainWindowMaker(nullptr);
    for (const char* name : {"VR_REGISTRY_USER", "VR_REGISTRY_MACHINE"}) unsetenv(name);
    fs::remove_all(m_root);
    DefinePathAliases();
  }

  // Starts the program as its entry does and runs `script` over its main
  // window; boxes that open meanwhile are noted and answered No (OK).
  void RunProgram(const std::function<void(CSlideshowApp&, CMainWizardDlg&, HWND)>& script) {
    CSlideshowApp app;
    CSlideshowApp::SetMainWindowMaker(&MakeMainWizard);
    app.SetArguments({"--nosplash"});
    VrSetModalLoopHook([&](HWND window) {
      auto* wizard = dynamic_cast<CMainWizardDlg*>(app.m_pMainWnd);
      if (!wizard || wizard->m_hWnd != window) return NoteBox(window);
      VrSetModalLoopHook([this](HWND box) { NoteBox(box); });
      script(app, *wizard, window);
      // A script stopped by a failure leaves the program to close.
      if (HasFailure() && IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(app.InitInstance());
    app.ExitInstance();
    VrSetModalLoopHook(nullptr);
  }
  void NoteBox(HWND box) {
    m_boxes.push_back(uitest::BoxText(box));
    EndDialog(box, GetDlgItem(box, IDNO) ? IDNO : IDOK);
  }

  // A command of the Advanced menu, chosen as a user does.
  void Advanced(HWND dialog, UINT command) {
    m_menuCommand = command;
    Click(dialog, CMainWizardDlg::kAdvanced);
    EXPECT_EQ(m_menuCommand, 0u) << "no menu opened for " << command;
  }

  // Vidmarrow's wizard: the smallest preset, a file of our own, the export,
  // the end.
  void DriveExportWizard(HWND exporter, const std::string& video) {
    HWND presets = GetDlgItem(gui::PageWith(exporter, IDC_WMV_PRESETS), IDC_WMV_PRESETS);
    const int small = FindListItem(presets, "e-mail");
    ASSERT_GE(small, 0);
    ClickAt(presets, ListItemPoint(presets, small));
    ASSERT_TRUE(Enabled(exporter, kTabNext));
    Click(exporter, kTabNext);
    m_chosen = {video};
    Click(gui::PageWith(exporter, IDC_WMV_SAVE_AS), IDC_WMV_SAVE_AS);
    ASSERT_TRUE(m_chosen.empty()) << "no file dialog";
    Click(exporter, kTabNext);
    ASSERT_TRUE(vrtest::PumpUntil([&] { return Enabled(exporter, kTabNext); }, kExportPatience))
        << "the export does not end";
    Click(exporter, kTabNext);
    ASSERT_TRUE(Enabled(exporter, kTabOk));
    Click(exporter, kTabOk);
  }

  fs::path m_root;
  std::vector<std::string> m_photos;
  std::string m_music;
  std::vector<std::string> m_chosen;
  std::vector<VrFileDialogRequest> m_requests;
  UINT m_menuCommand = 0;
  std::vector<std::string> m_boxes;
};

// On the picture step: the test's picture reached with Previous and Next,
// its title typed, its hot spot switched on by a double-click and the
// picture turned clockwise from the canvas's menu (its hover buttons stay
// away while the hot-spot marker shows).
void MakeUpPicture(CSlideshowApp& app, CImageConfigPage& page, UINT* menuCommand) {
  int target = -1;
  for (int i = 0; i < app.GetSceneCount() && target < 0; ++i) {
    ClScene* scene = app.GetScene(i);
    char name[4096] = "";
    scene->GetImageName(name);
    if (fs::path(name).filename() == kPicture) target = i;
    scene->Release();
  }
  ASSERT_GE(target, 0);
  for (int steps = app.GetSceneCount(); steps > 0 && app.GetCurrentScene(nullptr) != target; --steps) {
    SendMessageA(page.m_hWnd, WM_IDLEUPDATECMDUI, 0, 0);
    Click(page.m_hWnd, app.GetCurrentScene(nullptr) < target ? IDC_IMAGE_NEXT : IDC_IMAGE_PREVIOUS);
  }
  ASSERT_EQ(app.GetCurrentScene(nullptr), target);
  ClScene* shown = app.GetScene(target);
  shown->Release();  // the project keeps it
  ASSERT_EQ(page.GetScene(), shown);

  Click(page.m_hWnd, IDC_IMAGE_TITLE);
  ASSERT_EQ(GetFocus(), GetDlgItem(page.m_hWnd, IDC_IMAGE_TITLE));
  VrTypeText(kPictureTitle);
  VrPumpMessages();

  HWND canvas = page.GetCanvas().m_hWnd;
  ASSERT_FALSE(page.GetScene()->IsHotSpotActive());
  const POINT spot = PicturePoint(page, kHotSpotX, kHotSpotY);
  VrPostDoubleClick(canvas, spot.x, spot.y);
  VrPumpMessages();
  ASSERT_NE(page.GetCanvas().GetTool(), nullptr) << "no hot-spot marker";
  const std::optional<PictureRecord> placed = RecordPicture(app, kPicture);
  ASSERT_TRUE(placed.has_value());
  EXPECT_TRUE(placed->hotSpotOn);
  EXPECT_NEAR(placed->hotSpotX, kHotSpotX, kHotSpotTolerance);
  EXPECT_NEAR(placed->hotSpotY, kHotSpotY, kHotSpotTolerance);

  SIZE before{}, after{};
  page.GetCanvas().GetImageSize(&before);
  *menuCommand = ID_ROTATE_CLOCKWISE;
  const POINT middle = PicturePoint(page, 0.5, 0.5);
  VrPostRightClick(canvas, middle.x, middle.y);
  VrPumpMessages();
  EXPECT_EQ(*menuCommand, 0u) << "no menu on the picture";
  page.GetCanvas().GetImageSize(&after);
  EXPECT_EQ(after.cx, before.cy);
  EXPECT_EQ(after.cy, before.cx);
}

TEST_F(MainWizardEndToEnd, PhotosAndMusicBecomeASavedShowAndAWmvFile) {
  const std::string sample = std::string(VR_BIN_DIR) + "/Sample.VXP";
  const std::string project = (m_root / "holiday.vxp").string();
  const std::string video = (m_root / "holiday.wmv").string();
  ShowRecord made, reopened;
  std::optional<PictureRecord> madePicture, reopenedPicture;
  bool exported = false;
  RunProgram([&](CSlideshowApp& app, CMainWizardDlg& wizard, HWND dialog) {
    ASSERT_EQ(wizard.GetCurrentPage(), kWelcomeStep);
    // The sample, opened from the Welcome page, plays in the preview.
    m_chosen = {sample};
    Click(wizard.GetPage(kWelcomeStep)->m_hWnd, ID_FILE_OPEN);
    ASSERT_EQ(wizard.GetCurrentPage(), kImportStep);
    ASSERT_GT(app.GetSceneCount(), 0);
    SendMessageA(dialog, WM_KICKIDLE, 0, 1);
    Click(dialog, CMainWizardDlg::kPreview);
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kFullPreview);
    EXPECT_TRUE(vrtest::PumpUntil([&] { return PreviewPlayed(wizard, 2.0); }));
    EXPECT_TRUE(wizard.GetPlayer().IsPlaying());
    Click(wizard.GetBar().m_hWnd, ID_CLOSE_PREVIEW);
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kNoPreview);

    // A new project: a style with a title page, and the title typed in.
    Advanced(dialog, ID_FILE_NEW);
    ASSERT_EQ(wizard.GetCurrentPage(), kProjectSettingsStep);
    HWND settings = wizard.GetPage(kProjectSettingsStep)->m_hWnd;
    HWND styles = GetDlgItem(settings, IDC_STYLE_LIST);
    const int style = FindListItem(styles, "Seaside");
    ASSERT_GE(style, 0);
    auto* settingsPage = dynamic_cast<CProjectSettingsPage*>(wizard.GetPage(kProjectSettingsStep));
    ASSERT_NE(settingsPage, nullptr);
    const int samples = settingsPage->GetSamplesShown();
    ClickAt(styles, ListItemPoint(styles, style));
    ASSERT_EQ(SendMessageA(styles, LB_GETCURSEL, 0, 0), style);
    EXPECT_TRUE(vrtest::PumpUntil([&] { return settingsPage->GetSamplesShown() > samples; }));  // the style's sample
    Click(settings, IDC_PROJECT_TITLE);
    ASSERT_EQ(GetFocus(), GetDlgItem(settings, IDC_PROJECT_TITLE));
    SendDlgItemMessageA(settings, IDC_PROJECT_TITLE, EM_SETSEL, 0, -1);  // the old title is typed over
    VrTypeText(kTitle);
    VrPumpMessages();
    Click(dialog, kTabNext);
    ASSERT_EQ(wizard.GetCurrentPage(), kImportStep);
    const int styleScenes = app.GetSceneCount();
    ASSERT_EQ(Record(app).title, kTitle);

    // Five photos from Files, two dropped behind the first of them.
    auto* import = dynamic_cast<CImportPage*>(wizard.GetPage(kImportStep));
    ASSERT_NE(import, nullptr);
    m_chosen.assign(m_photos.begin(), m_photos.begin() + 5);
    Click(import->m_hWnd, ID_INSERT_SCENES);
    ASSERT_FALSE(m_requests.empty());
    EXPECT_TRUE(m_requests.back().multiple);
    ASSERT_EQ(app.GetSceneCount(), styleScenes + 5);
    CSceneStoryboard& board = import->GetStoryboard();
    RECT first{};
    ASSERT_TRUE(board.GetItemRect(styleScenes, &first));
    POINT drop = Middle(first);
    drop.x += 5;  // past the middle: behind it
    ASSERT_TRUE(VrPostDrop(board.m_hWnd, drop.x, drop.y, {m_photos[5], m_photos[6]}));
    VrPumpMessages();
    ASSERT_EQ(app.GetSceneCount(), styleScenes + 7);
    // The last photo dragged in front of the second.
    RECT last{}, second{};
    ASSERT_TRUE(board.GetItemRect(app.GetSceneCount() - 1, &last));
    ASSERT_TRUE(board.GetItemRect(styleScenes, &second));
    const POINT from = Middle(last);
    const POINT to{second.right - 8, Middle(second).y};
    VrPostMouse(board.m_hWnd, VrMouse::Press, from.x, from.y, VK_LBUTTON);
    VrPostMouse(board.m_hWnd, VrMouse::Move, from.x + 15, from.y + 15, VK_LBUTTON);
    VrPostMouse(board.m_hWnd, VrMouse::Move, to.x, to.y, VK_LBUTTON);
    VrPostMouse(board.m_hWnd, VrMouse::Release, to.x, to.y, VK_LBUTTON);
    VrPumpMessages();
    const std::vector<std::string> order = Record(app).pictures;
    const std::vector<std::string> expected = {"photo0.jpg", "photo4.jpg", "photo5.jpg", "photo6.jpg",
                                               "photo1.jpg", "photo2.jpg", "photo3.jpg"};
    EXPECT_EQ(std::vector<std::string>(order.begin() + styleScenes, order.end()), expected);

    // The preview plays the new show, and closes again.
    SendMessageA(dialog, WM_KICKIDLE, 0, 1);
    ASSERT_TRUE(Enabled(dialog, CMainWizardDlg::kPreview));
    Click(dialog, CMainWizardDlg::kPreview);
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kFullPreview);
    EXPECT_TRUE(vrtest::PumpUntil([&] { return PreviewPlayed(wizard, 1.0); }));
    EXPECT_TRUE(wizard.GetPlayer().IsPlaying());
    Click(wizard.GetBar().m_hWnd, ID_CLOSE_PREVIEW);
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kNoPreview);

    // On the picture step one picture gets a title, a hot spot and a turn;
    // then on to the music, browsed in and fitted.
    Click(dialog, kTabNext);
    ASSERT_EQ(wizard.GetCurrentPage(), kImageConfigStep);
    auto* pictures = dynamic_cast<CImageConfigPage*>(wizard.GetPage(kImageConfigStep));
    ASSERT_NE(pictures, nullptr);
    MakeUpPicture(app, *pictures, &m_menuCommand);
    if (HasFatalFailure()) return;
    Click(dialog, kTabNext);
    ASSERT_EQ(wizard.GetCurrentPage(), kSoundStep);
    HWND sound = wizard.GetPage(kSoundStep)->m_hWnd;
    m_chosen = {m_music};
    Click(sound, IDC_SOUND_BROWSE);
    ASSERT_EQ(app.GetSoundtrack()->GetClipCount(), 1);
    SendMessageA(sound, WM_IDLEUPDATECMDUI, 0, 0);
    Click(sound, IDC_SOUND_FIT);
    ASSERT_EQ(IsDlgButtonChecked(sound, IDC_SOUND_FIT), BST_CHECKED);
    Click(dialog, kTabNext);
    ASSERT_EQ(wizard.GetCurrentPage(), kMyProjectStep);
    EXPECT_NEAR(Seconds(app.GetDuration()), kMusicSeconds, 0.15);

    // Saved (an untitled project asks where), then opened again.
    made = Record(app);
    madePicture = RecordPicture(app, kPicture);
    m_chosen = {project};
    Advanced(dialog, ID_FILE_SAVE);
    ASSERT_TRUE(fs::exists(project));
    EXPECT_FALSE(wizard.IsModified());
    Advanced(dialog, ID_FILE_NEW);
    EXPECT_EQ(app.GetSceneCount(), styleScenes);
    EXPECT_EQ(uitest::WindowText(GetDlgItem(settings, IDC_PROJECT_TITLE)), "") << "the old title stays behind";
    m_chosen = {project};
    Advanced(dialog, ID_FILE_OPEN);
    ASSERT_EQ(wizard.GetCurrentPage(), kImportStep);
    reopened = Record(app);
    reopenedPicture = RecordPicture(app, kPicture);

    // On to the Output step: Vidmarrow's button runs its wizard.
    for (int step : {kImageConfigStep, kSoundStep, kMyProjectStep, kOutputStep}) {
      Click(dialog, kTabNext);
      ASSERT_EQ(wizard.GetCurrentPage(), step);
    }
    auto* output = dynamic_cast<CWizardListPage*>(wizard.GetPage(kOutputStep));
    ASSERT_NE(output, nullptr);
    SendMessageA(output->m_hWnd, WM_IDLEUPDATECMDUI, 0, 0);
    HWND vidmarrow = output->GetItemButton(0);
    ASSERT_NE(vidmarrow, nullptr);
    ASSERT_TRUE(IsWindowEnabled(vidmarrow));
    VrSetModalLoopHook([&](HWND exporter) {
      VrSetModalLoopHook([this](HWND box) { NoteBox(box); });
      DriveExportWizard(exporter, video);
      if (HasFailure() && IsWindow(exporter)) PostMessageA(exporter, WM_COMMAND, kTabCancel, 0);
      exported = !HasFailure();
    });
    RECT face{};
    GetClientRect(vidmarrow, &face);
    ClickAt(vidmarrow, Middle(face));
    VrSetModalLoopHook([this](HWND box) { NoteBox(box); });
    EXPECT_EQ(CAppBusyState::Get().GetBusy(), CAppBusyState::kIdle);
    // Closed without a question: nothing changed since the project was opened.
    Click(dialog, IDCANCEL);
  });
  for (const std::string& box : m_boxes) ADD_FAILURE() << "a box: " << box;
  EXPECT_TRUE(exported);
  EXPECT_EQ(made.title, kTitle);
  EXPECT_EQ(made.music, std::vector<std::string>{"tune.mp3"});
  EXPECT_EQ(reopened, made);
  // The picture's title, its hot spot turned with it a quarter clockwise
  // ((x, y) becomes (1 - y, x)) and its turn, kept in the file.
  ASSERT_TRUE(madePicture.has_value());
  EXPECT_EQ(madePicture->title, kPictureTitle);
  EXPECT_TRUE(madePicture->hotSpotOn);
  EXPECT_NEAR(madePicture->hotSpotX, 1.0 - kHotSpotY, kHotSpotTolerance);
  EXPECT_NEAR(madePicture->hotSpotY, kHotSpotX, kHotSpotTolerance);
  EXPECT_EQ(madePicture->rotation, 1);
  ASSERT_TRUE(reopenedPicture.has_value());
  EXPECT_EQ(reopenedPicture->title, madePicture->title);
  EXPECT_TRUE(reopenedPicture->hotSpotOn);
  EXPECT_NEAR(reopenedPicture->hotSpotX, madePicture->hotSpotX, 1e-3);
  EXPECT_NEAR(reopenedPicture->hotSpotY, madePicture->hotSpotY, 1e-3);
  EXPECT_EQ(reopenedPicture->rotation, 1);
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(video.c_str(), &info));
  EXPECT_EQ(info.videoCodec, "wmv2");
  EXPECT_EQ(info.audioCodec, "wmav2");
  EXPECT_LE(info.width, 640);  // the e-mail size
  EXPECT_NEAR(info.durationSeconds, made.seconds, 0.2);
}

}  // namespace
