// The Image Configuration page inside the main wizard: the fitted picture,
// stepping through the pictures, the title reaching the scene, the hot
// spot, turning, the context menu, the stand-in thumbnail and the Effect
// and Font editors, with the shipped presets.
#include "wizard/pages/image_config_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/path_aliases.h"
#include "core/ui_test_util.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/rgb.h"
#include "imaging/support/image_files.h"
#include "media/audio_scene.h"
#include "media/capture_settings.h"
#include "media/res_image_thumb.h"
#include "media/resource.h"
#include "media/riff_wave_file.h"
#include "media/voice_recorder.h"
#include "platform/clock.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/change_codes.h"
#include "show/change_listener.h"
#include "show/change_notifier.h"
#include "show/enhance_settings.h"
#include "show/scene.h"
#include "show/style.h"
#include "show/style_preset.h"
#include "show/style_random.h"
#include "support/driven_clock.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "titles/register_titles.h"
#include "ui/classlib/wnd.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_tab_dialog.h"
#include "wizard/dialogs/effects_dlg.h"
#include "wizard/dialogs/record_dlg.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/pages/voice_over_recording.h"
#include "wizard/support/picture_level.h"
#include "wizard/support/private_hives.h"
#include "wizard/support/recording_ticks.h"
#include "wizard/support/voice_wave.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictureWidth = 400, kPictureHeight = 300;
const COLORREF kLeftColor = RGB(200, 40, 40), kRightColor = RGB(40, 60, 200);
constexpr int kSepiaEntry = 4;
constexpr int kPhotos = 3;
// The fed voice, and when Done is pressed as the recording's clock sees it.
constexpr double kVoiceSeconds = 10.0;
constexpr double kRecordedSeconds = 3.0;
// The editor's brightness slider: 50 steps right reach +0.5.
constexpr int kBrightnessKeys = 50;
constexpr int kBrightnessTop = 150;
// A photo several times the thumbnail's side, and how often the page is
// shown again until it comes before the preview's decode.
constexpr int kLargePhotoWidth = 2400, kLargePhotoHeight = 1800;
constexpr int kStandInAttempts = 20;

// The change codes the show posts while the recorder lives.
class ChangeRecorder : public ClChangeListener {
 public:
  int OnChange(int code, int) override {
    codes.push_back(code);
    return 0;
  }
  bool Saw(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
  std::vector<int> codes;
};

bool Near(COLORREF seen, COLORREF want, int tolerance) {
  return std::abs(GetRValue(seen) - GetRValue(want)) <= tolerance &&
         std::abs(GetGValue(seen) - GetGValue(want)) <= tolerance &&
         std::abs(GetBValue(seen) - GetBValue(want)) <= tolerance;
}

COLORREF Stepped(COLORREF color, int amount) {
  ClRgb rgb(GetRValue(color), GetGValue(color), GetBValue(color), 255);
  rgb.Add(amount);
  return RGB(rgb.bytes[0], rgb.bytes[1], rgb.bytes[2]);
}

// Handles queued input as the wizard's loop does, windows pre-translating
// it first, until `done`; false when `patience` passed first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = vrtest::kPatience) {
  return vrtest::PumpUntil(done, patience, [](MSG* msg) { return CWnd::WalkPreTranslateTree(msg) != FALSE; });
}

std::string Text(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class ImageConfigPage : public PrivateHivesTest {
 protected:
  ImageConfigPage() : PrivateHivesTest("image-config") {}

  void SetUp() override {
    PrivateHivesTest::SetUp();
    UseBuildInstallation();
    // What the start-up registers.
    ClEnhanceSettings::Register();
    RegisterEffectClasses();
    RegisterTitleClasses();
    m_app.SetStyle(&m_app.GetStyleHolder());
    ASSERT_TRUE(m_app.GetStyleHolder().LoadAndApply(VR_BIN_DIR "/Presets/Styles/Classic.STY", nullptr));
    // A picture whose left half is red and right half blue.
    ClBitmap picture(kPictureWidth, kPictureHeight, TPL_FORMAT_BGRA);
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x) {
        const COLORREF c = x < kPictureWidth / 2 ? kLeftColor : kRightColor;
        uint8_t* p = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride + x * 4;
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c), p[3] = 255;
      }
    for (int i = 0; i < kPhotos; ++i) {
      m_photos.push_back((m_root / ("halves" + std::to_string(i) + ".bmp")).string());
      ASSERT_TRUE(picture.SaveFile(m_photos.back().c_str(), BITMAP_FILE_BMP, 0));
    }
    picture.Free();
  }
  void TearDown() override {
    VrSetPopupMenuHook(nullptr);
    VrSetMillisecondClockOffset(0);
    VrRemoveFakeCaptureSources();
    m_loads.clear();
    m_app.SetStyle(nullptr);
    PrivateHivesTest::TearDown();
  }

  void AddScenes(int count) {
    // A file each: scenes of one file would share its turn.
    for (int i = 0; i < count; ++i)
      m_app.InsertScene(m_photos[static_cast<size_t>(i)].c_str(), ClTime(3.0), m_app.GetSceneCount(), nullptr);
  }
  // Keeps the scenes' pictures loaded, as the preview and the background
  // loading do in the program.
  void LoadPictures() {
    for (int i = 0; i < m_app.GetSceneCount(); ++i)
      m_loads.push_back(std::make_unique<ClResourceLock>(Scene(i)->GetImage(), nullptr));
  }
  ClScene* Scene(int index) {
    ClScene* scene = m_app.GetScene(index);
    scene->Release();  // the project keeps it
    return scene;
  }

  // Runs the main window on the Image Configuration step with scene
  // `current` selected; `check` gets the wizard and the page.
  void RunOnPage(int current, const std::function<void(CMainWizardDlg&, CImageConfigPage&)>& check) {
    m_app.SelectScene(current, 0);
    CMainWizardDlg dialog;
    gui::OnNextModalThen(
        [&](HWND) {
          ASSERT_TRUE(dialog.SetActivePage(kImageConfigStep, kLinkAbsolute));
          auto* page = dynamic_cast<CImageConfigPage*>(dialog.GetPage(kImageConfigStep));
          ASSERT_NE(page, nullptr);
          UpdateStates(*page);
          // The pointer starts off the picture, whatever input came before.
          VrPostMouse(page->m_hWnd, VrMouse::Move, 1, 1);
          Pump(page->m_hWnd);
          check(dialog, *page);
          gui::OnNextModal([](HWND box) { gui::ClickControl(box, IDNO); });
        },
        IDCANCEL);
    dialog.Run("");
  }

  static void UpdateStates(CImageConfigPage& page) { SendMessageA(page.m_hWnd, WM_IDLEUPDATECMDUI, 0, 0); }
  static void Pump(HWND) {
    PumpUntil([] { return false; }, std::chrono::milliseconds(60));
  }
  static bool Enabled(CImageConfigPage& page, int id) {
    UpdateStates(page);
    return IsWindowEnabled(GetDlgItem(page.m_hWnd, id)) != FALSE;
  }
  static void Command(CImageConfigPage& page, int id) {
    SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page.m_hWnd, id)));
  }
  // The window point of a picture point of the canvas.
  static POINT Shown(CImageConfigPage& page, double fx, double fy) {
    SIZE size{};
    page.GetCanvas().GetImageSize(&size);
    return page.GetCanvas().ImageToWindow(static_cast<int>(fx * size.cx), static_cast<int>(fy * size.cy));
  }

  CSlideshowApp m_app;
  std::vector<std::string> m_photos;
  std::vector<std::unique_ptr<ClResourceLock>> m_loads;
};

TEST_F(ImageConfigPage, ShowsTheFittedPictureItsNumberAndTheGradientUnderTheTitle) {
  AddScenes(3);
  LoadPictures();
  RunOnPage(1, [&](CMainWizardDlg& wizard, CImageConfigPage& page) {
    EXPECT_EQ(page.GetScene(), Scene(1));
    EXPECT_EQ(Text(GetDlgItem(page.m_hWnd, IDC_IMAGE_NUMBER)), "2/3");
    EXPECT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kStylePreview);
    CImageCanvas& canvas = page.GetCanvas();
    SIZE picture{}, view{};
    canvas.GetImageSize(&picture);
    canvas.GetViewSize(&view);
    ASSERT_EQ(picture.cx, kPictureWidth);
    ASSERT_EQ(picture.cy, kPictureHeight);
    const double fitted = std::max(double(picture.cx) / view.cx, double(picture.cy) / view.cy);
    EXPECT_NEAR(canvas.GetScaleX(), fitted, 1e-9);
    EXPECT_FALSE(canvas.HasHorizontalBar() || canvas.HasVerticalBar());

    gui::WindowShot shot(page.m_hWnd, "image_config_page");
    // Each half where it is shown, the picture touching two opposite sides.
    const POINT left = Shown(page, 0.25, 0.5), right = Shown(page, 0.75, 0.5);
    EXPECT_TRUE(Near(shot.At(canvas.m_hWnd, left.x, left.y), kLeftColor, 8));
    EXPECT_TRUE(Near(shot.At(canvas.m_hWnd, right.x, right.y), kRightColor, 8));
    const POINT topLeft = canvas.ImageToWindow(0, 0), bottomRight = canvas.ImageToWindow(picture.cx, picture.cy);
    EXPECT_TRUE((topLeft.x == 0 && bottomRight.x == view.cx) || (topLeft.y == 0 && bottomRight.y == view.cy));

    // Under the title: the skin's colour 50 darker at the top to 40 lighter
    // at the bottom.
    const COLORREF skin = TUIGetColor(0, page.GetDialogInfo().style);
    RECT client{}, title = gui::ChildRect(GetDlgItem(page.m_hWnd, IDC_IMAGE_TITLE));
    GetClientRect(page.m_hWnd, &client);
    EXPECT_TRUE(Near(shot.At(2, title.bottom), Stepped(skin, -50), 2)) << std::hex << shot.At(2, title.bottom);
    EXPECT_TRUE(Near(shot.At(2, client.bottom - 1), Stepped(skin, 40), 2)) << std::hex << shot.At(2, client.bottom - 1);
    EXPECT_TRUE(Near(shot.At(2, 1), skin, 2));
  });
}

// Previous and Next show their arrows alone, alike: at their own size and
// widened so that their words would fit beside the arrows.
TEST_F(ImageConfigPage, PreviousAndNextShowTheirArrowsWithoutWords) {
  constexpr int kArrow = 40;
  AddScenes(3);
  RunOnPage(1, [&](CMainWizardDlg&, CImageConfigPage& page) {
    SetFocus(nullptr);
    for (int id : {IDC_IMAGE_PREVIOUS, IDC_IMAGE_NEXT}) {
      HWND button = GetDlgItem(page.m_hWnd, id);
      ASSERT_TRUE(IsWindowEnabled(button)) << id;
      const std::string name = "image_config_arrow_" + std::to_string(id);
      EXPECT_FALSE(gui::DrawsItsCaption(button, name)) << id;
      gui::WidenForCaption(button, kArrow);
      EXPECT_FALSE(gui::DrawsItsCaption(button, name + "_wide")) << id;
    }
  });
}

TEST_F(ImageConfigPage, TabShiftTabPreviousAndNextStepThroughThePictures) {
  AddScenes(3);
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    HWND number = GetDlgItem(page.m_hWnd, IDC_IMAGE_NUMBER);
    EXPECT_FALSE(Enabled(page, IDC_IMAGE_PREVIOUS));
    EXPECT_TRUE(Enabled(page, IDC_IMAGE_NEXT));
    // Tab from the title: the next picture, the focus stays.
    HWND title = GetDlgItem(page.m_hWnd, IDC_IMAGE_TITLE);
    SetFocus(title);
    VrPostKey(VK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return m_app.GetCurrentScene(nullptr) == 1; }));
    EXPECT_EQ(Text(number), "2/3");
    EXPECT_EQ(GetFocus(), title);
    VrPostKey(VK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return m_app.GetCurrentScene(nullptr) == 2; }));
    EXPECT_EQ(page.GetScene(), Scene(2));
    EXPECT_TRUE(Enabled(page, IDC_IMAGE_PREVIOUS));
    EXPECT_FALSE(Enabled(page, IDC_IMAGE_NEXT));
    // Past the end nothing happens.
    EXPECT_FALSE(page.GoToImage(+1));
    VrPostKey(VK_TAB, nullptr, true);
    EXPECT_TRUE(PumpUntil([&] { return m_app.GetCurrentScene(nullptr) == 1; }));
    EXPECT_EQ(Text(number), "2/3");
    Command(page, IDC_IMAGE_PREVIOUS);
    EXPECT_EQ(m_app.GetCurrentScene(nullptr), 0);
    EXPECT_EQ(Text(number), "1/3");
    Command(page, IDC_IMAGE_NEXT);
    EXPECT_EQ(page.GetScene(), Scene(1));
  });
}

TEST_F(ImageConfigPage, ATypedTitleReachesTheSceneOnItsTimerOrWhenThePictureIsLeft) {
  AddScenes(2);
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    HWND title = GetDlgItem(page.m_hWnd, IDC_IMAGE_TITLE);
    EXPECT_FALSE(Enabled(page, IDC_IMAGE_FONT));  // no title yet
    SetFocus(title);
    VrTypeText("Harbour");
    EXPECT_TRUE(PumpUntil([&] { return Text(title) == "Harbour"; }));
    EXPECT_TRUE(Enabled(page, IDC_IMAGE_FONT));
    const char* before = Scene(0)->GetTitleText();
    EXPECT_TRUE(!before || std::string(before).empty());
    // The typing started the title timer; its tick commits.
    SendMessageA(page.m_hWnd, WM_TIMER, CImageConfigPage::kTitleTimer, 0);
    ASSERT_NE(Scene(0)->GetTitleText(), nullptr);
    EXPECT_STREQ(Scene(0)->GetTitleText(), "Harbour");
    EXPECT_NE(Scene(0)->GetTitle(), nullptr);  // the style gave it a title

    // Typed and left at once: the title goes with the picture.
    VrTypeText(" at dawn");
    EXPECT_TRUE(PumpUntil([&] { return Text(title) == "Harbour at dawn"; }));
    Command(page, IDC_IMAGE_NEXT);
    EXPECT_STREQ(Scene(0)->GetTitleText(), "Harbour at dawn");
    EXPECT_EQ(Text(title), "");
    EXPECT_FALSE(Enabled(page, IDC_IMAGE_FONT));
    // And comes back with it.
    Command(page, IDC_IMAGE_PREVIOUS);
    EXPECT_EQ(Text(title), "Harbour at dawn");
  });
}

TEST_F(ImageConfigPage, ADoubleClickSwitchesTheHotSpotOnWithinTheBorderAndTheMarkerDragsIt) {
  AddScenes(1);
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    ClScene* scene = Scene(0);
    scene->SetHotSpotActive(0);
    page.UpdateHotspotTool(-1, -1, 0);
    HWND canvas = page.GetCanvas().m_hWnd;
    EXPECT_EQ(page.GetCanvas().GetTool(), nullptr);
    struct Case {
      double x, y;    // where the picture is double-clicked
      double wx, wy;  // the hot spot stored
    } cases[] = {{0.5, 0.4, 0.5, 0.4}, {0.01, 0.99, 0.05, 0.95}};
    for (const Case& c : cases) {
      page.GetCanvas().ReleaseTool();
      const POINT at = Shown(page, c.x, c.y);
      VrPostDoubleClick(canvas, at.x, at.y);
      EXPECT_TRUE(PumpUntil([&] { return page.GetCanvas().GetTool() != nullptr; }));
      EXPECT_TRUE(scene->IsHotSpotActive());
      double x = 0, y = 0;
      scene->GetHotSpot(x, y);
      EXPECT_NEAR(x, c.wx, 0.01) << c.x;
      EXPECT_NEAR(y, c.wy, 0.01) << c.y;
      EXPECT_EQ(IsDlgButtonChecked(page.m_hWnd, IDC_IMAGE_HOTSPOT), BST_CHECKED);
    }
    // Dragged, the marker's release stores where it was let go.
    const POINT from = Shown(page, 0.05, 0.95), to = Shown(page, 0.7, 0.6);
    VrPostMouse(canvas, VrMouse::Press, from.x, from.y, VK_LBUTTON);
    VrPostMouse(canvas, VrMouse::Move, (from.x + to.x) / 2, (from.y + to.y) / 2, VK_LBUTTON);
    VrPostMouse(canvas, VrMouse::Move, to.x, to.y, VK_LBUTTON);
    VrPostMouse(canvas, VrMouse::Release, to.x, to.y, VK_LBUTTON);
    EXPECT_TRUE(PumpUntil([&] {
      double x = 0, y = 0;
      scene->GetHotSpot(x, y);
      return std::abs(x - 0.7) < 0.01 && std::abs(y - 0.6) < 0.01;
    }));
    // Hotspot off takes the marker away.
    CheckDlgButton(page.m_hWnd, IDC_IMAGE_HOTSPOT, BST_UNCHECKED);
    Command(page, IDC_IMAGE_HOTSPOT);
    EXPECT_FALSE(scene->IsHotSpotActive());
    EXPECT_EQ(page.GetCanvas().GetTool(), nullptr);
  });
}

// A hot spot set, or switched on, where the scene's pan cannot show it has
// the style pick a motion that can; on the pan's own row, or with the motion
// locked, the pan stays.
TEST_F(ImageConfigPage, AHotSpotThePanCannotShowBringsAMotionThatCan) {
  AddScenes(1);
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    ClScene* scene = Scene(0);
    const ClStylePreset pan(VR_BIN_DIR "/Presets/Motions/PanLeftRight.xml");
    ASSERT_NE(pan.GetRoot(), nullptr);
    const std::string panName = "Pan Left to Right";
    SIZE size{};
    page.GetCanvas().GetImageSize(&size);
    const struct {
      double x, y;
      bool bySwitch;  // stored first, then switched on with the button
      bool locked;
      bool keepsPan;
    } cases[] = {{0.15, 0.15, false, false, false},
                 {0.5, 0.85, true, false, false},
                 {0.85, 0.5, false, false, true},
                 {0.15, 0.15, false, true, true}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + (c.bySwitch ? " by the button" : "") +
                   (c.locked ? " locked" : ""));
      scene->SetHotSpotActive(0);
      scene->UpdateFlags(SCENE_LOCK_MOTION, c.locked ? uint32_t{SCENE_LOCK_MOTION} : 0u);
      scene->LoadKeyframes(pan.GetRoot());
      if (c.bySwitch) {
        scene->SetHotSpot(c.x, c.y);
        CheckDlgButton(page.m_hWnd, IDC_IMAGE_HOTSPOT, BST_CHECKED);
        Command(page, IDC_IMAGE_HOTSPOT);
      } else {
        page.UpdateHotspotTool(static_cast<int>(c.x * size.cx), static_cast<int>(c.y * size.cy), 1);
      }
      ASSERT_TRUE(scene->IsHotSpotActive());
      EXPECT_EQ(scene->GetMotionName().GetText() == panName, c.keepsPan) << scene->GetMotionName().GetText();
      if (!c.locked) {
        const int caps = m_app.GetStyleHolder().GetImageCaps(scene);
        EXPECT_EQ(scene->GetMotionCaps() & caps, caps);
      }
    }
    scene->UpdateFlags(SCENE_LOCK_MOTION, 0);
  });
}

TEST_F(ImageConfigPage, AnEditReplaysTheSceneInThePreviewThoughItWasStopped) {
  AddScenes(1);
  RunOnPage(0, [&](CMainWizardDlg& wizard, CImageConfigPage& page) {
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kStylePreview);
    CPreviewPlayer& player = wizard.GetPlayer();
    ClScene* scene = Scene(0);
    for (int active : {BST_CHECKED, BST_UNCHECKED}) {
      if (player.IsPlaying()) player.TogglePlay();
      ASSERT_FALSE(player.IsPlaying());
      CheckDlgButton(page.m_hWnd, IDC_IMAGE_HOTSPOT, active);
      Command(page, IDC_IMAGE_HOTSPOT);
      EXPECT_EQ(scene->IsHotSpotActive() != 0, active == BST_CHECKED);
      EXPECT_TRUE(player.IsPlaying()) << active;
    }
    player.TogglePlay();
  });
}

TEST_F(ImageConfigPage, TheRotateButtonsShowAfterAPointerRestAndGoOnLeaveButNotWithTheMarker) {
  AddScenes(1);
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    CImageCanvas& canvas = page.GetCanvas();
    HWND clockwise = GetDlgItem(canvas.m_hWnd, ID_ROTATE_CLOCKWISE);
    HWND counter = GetDlgItem(canvas.m_hWnd, ID_ROTATE_COUNTERCLOCKWISE);
    ASSERT_NE(clockwise, nullptr);
    ASSERT_NE(counter, nullptr);
    Scene(0)->SetHotSpotActive(0);
    page.UpdateHotspotTool(-1, -1, 0);
    const POINT middle = Shown(page, 0.5, 0.6);
    VrPostMouse(canvas.m_hWnd, VrMouse::Move, middle.x, middle.y);
    Pump(page.m_hWnd);
    EXPECT_FALSE(IsWindowVisible(clockwise));  // not before the rest
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(clockwise) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(counter));
    // Onto a button: they stay; off the canvas: they go.
    const RECT button = gui::ChildRect(clockwise);
    VrPostMouse(canvas.m_hWnd, VrMouse::Move, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    Pump(page.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(clockwise));
    const RECT title = gui::ChildRect(GetDlgItem(page.m_hWnd, IDC_IMAGE_TITLE));
    VrPostMouse(page.m_hWnd, VrMouse::Move, title.left + 5, title.top - 4);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(clockwise); }));
    EXPECT_FALSE(IsWindowVisible(counter));

    // With the marker on, a rest shows nothing.
    page.UpdateHotspotTool(-1, -1, 1);
    ASSERT_NE(canvas.GetTool(), nullptr);
    VrPostMouse(canvas.m_hWnd, VrMouse::Move, middle.x + 3, middle.y);
    PumpUntil([] { return false; }, std::chrono::milliseconds(700));  // past the hover time: nothing may show
    EXPECT_FALSE(IsWindowVisible(clockwise));
    EXPECT_FALSE(canvas.AreButtonsShown());
  });
}

TEST_F(ImageConfigPage, ClockwiseTurnsTheHotSpotAndThePictureAndTheMenuOffersTheTurns) {
  AddScenes(1);
  LoadPictures();
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    ClScene* scene = Scene(0);
    scene->SetHotSpot(0.2, 0.3);
    page.UpdateHotspotTool(-1, -1, 1);
    SendMessageA(page.m_hWnd, WM_COMMAND, ID_ROTATE_CLOCKWISE, 0);
    double x = 0, y = 0;
    scene->GetHotSpot(x, y);
    EXPECT_NEAR(x, 0.7, 1e-9);
    EXPECT_NEAR(y, 0.2, 1e-9);
    SIZE size{};
    page.GetCanvas().GetImageSize(&size);
    EXPECT_EQ(size.cx, kPictureHeight);
    EXPECT_EQ(size.cy, kPictureWidth);
    EXPECT_NE(page.GetCanvas().GetTool(), nullptr);  // the marker is back

    // A right click offers the page's menu; its Rotate CounterClockwise
    // turns the picture back.
    std::vector<UINT> items;
    VrSetPopupMenuHook([&](HMENU menu) {
      for (int i = 0; i < GetMenuItemCount(menu); ++i) items.push_back(GetMenuItemID(menu, i));
      return static_cast<UINT>(ID_ROTATE_COUNTERCLOCKWISE);
    });
    const POINT at = Shown(page, 0.5, 0.5);
    VrPostRightClick(page.GetCanvas().m_hWnd, at.x, at.y);
    EXPECT_TRUE(PumpUntil([&] { return !items.empty(); }));
    EXPECT_EQ(items, (std::vector<UINT>{ID_EDIT_SCENE, 0, ID_ROTATE_CLOCKWISE, ID_ROTATE_COUNTERCLOCKWISE}));
    EXPECT_TRUE(PumpUntil([&] {
      page.GetCanvas().GetImageSize(&size);
      return size.cx == kPictureWidth;
    }));
    scene->GetHotSpot(x, y);
    EXPECT_NEAR(x, 0.2, 1e-9);
    EXPECT_NEAR(y, 0.3, 1e-9);
  });
}

TEST_F(ImageConfigPage, AStandInThumbnailIsReplacedOnceThePictureIsLoaded) {
  AddScenes(1);
  // A wizard of the page alone: no preview that loads the picture meanwhile.
  class PageAlone : public CTUITabDialog {
   public:
    PageAlone() : m_page(new CImageConfigPage) {
      AddPage(m_page, TRUE);
      AddButton(kTabCancel, 0, 0);
    }
    CImageConfigPage& Page() { return *m_page; }

   private:
    CImageConfigPage* m_page;
  } wizard;
  gui::OnNextModalThen(
      [&](HWND) {
        CImageConfigPage& page = wizard.Page();
        EXPECT_TRUE(page.IsShowingStandIn());
        SIZE size{};
        page.GetCanvas().GetImageSize(&size);
        EXPECT_EQ(size.cx, ClResImageThumb::kThumbnailSide);
        LoadPictures();
        ClChangeNotifier::Instance().Post(CHANGE_PROJECT_MODIFIED, 0);
        EXPECT_TRUE(PumpUntil([&] { return !page.IsShowingStandIn(); }));
        page.GetCanvas().GetImageSize(&size);
        EXPECT_EQ(size.cx, kPictureWidth);
      },
      IDCANCEL);
  wizard.RunModal(kTabWizard);
}

TEST_F(ImageConfigPage, EffectAndFontReachTheScene) {
  AddScenes(1);
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    ClScene* scene = Scene(0);
    ASSERT_EQ(scene->GetEffect(), nullptr);
    ChangeRecorder changes;
    gui::OnNextModal([&](HWND window) {
      auto* dialog = static_cast<CEffectsDlg*>(CWnd::FromHandlePermanent(window));
      ASSERT_NE(dialog, nullptr);
      ASSERT_GT(dialog->GetEntryCount(), kSepiaEntry);
      EXPECT_EQ(dialog->GetEntries()[kSepiaEntry].name, "Sepia");
      HWND gallery = GetDlgItem(window, IDC_EFFECT_GALLERY);
      const RECT r = dialog->GetGallery().GetTileRect(kSepiaEntry);
      VrPostClick(gallery, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      EXPECT_TRUE(wintest::PumpDialogUntil(window, [&] { return dialog->GetGallery().GetSelected() == kSepiaEntry; }));
      PostMessageA(window, WM_COMMAND, IDOK, 0);
    });
    Command(page, IDC_IMAGE_EFFECT);
    ASSERT_NE(scene->GetEffect(), nullptr);
    ClString name;
    scene->GetEffectName(name);
    EXPECT_STREQ(name.GetText(), "Sepia");
    EXPECT_TRUE(changes.Saw(CHANGE_SCENE_EFFECTS));

    // The font: chosen with a title, it locks the scene's title font.
    SetDlgItemTextA(page.m_hWnd, IDC_IMAGE_TITLE, "Lighthouse");
    SendDlgItemMessageA(page.m_hWnd, IDC_IMAGE_TITLE, EM_SETMODIFY, TRUE, 0);
    page.CommitTitle();
    EXPECT_EQ(scene->GetFlags() & SCENE_LOCK_TITLE_FONT, 0u);
    gui::OnNextModalThen([](HWND) {}, IDOK);
    Command(page, IDC_IMAGE_FONT);
    EXPECT_NE(scene->GetFlags() & SCENE_LOCK_TITLE_FONT, 0u);
  });
}

TEST_F(ImageConfigPage, TitleHotSpotAndTurnAreKeptAcrossSaveAndOpen) {
  AddScenes(2);
  LoadPictures();
  const std::string path = (m_root / "harbour.vxp").string();
  VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) { return std::vector<std::string>{path}; });
  RunOnPage(0, [&](CMainWizardDlg& wizard, CImageConfigPage& page) {
    HWND title = GetDlgItem(page.m_hWnd, IDC_IMAGE_TITLE);
    SetFocus(title);
    VrTypeText("Old harbour");
    EXPECT_TRUE(PumpUntil([&] { return Text(title) == "Old harbour"; }));
    page.UpdateHotspotTool(kPictureWidth / 4, kPictureHeight / 2, 1);
    SendMessageA(page.m_hWnd, WM_COMMAND, ID_ROTATE_CLOCKWISE, 0);
    // The focus going to the menu takes the title along.
    SetFocus(GetDlgItem(page.m_hWnd, IDC_IMAGE_NEXT));
    SendMessageA(wizard.m_hWnd, WM_COMMAND, ID_FILE_SAVE_AS, 0);
    ASSERT_TRUE(fs::exists(path));
    m_loads.clear();  // the pictures go with the project
    SendMessageA(wizard.m_hWnd, WM_COMMAND, ID_FILE_NEW, 0);
    ASSERT_EQ(m_app.GetSceneCount(), 0);
    SendMessageA(wizard.m_hWnd, WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_EQ(m_app.GetSceneCount(), 2);
    ClScene* scene = Scene(0);
    ASSERT_NE(scene->GetTitleText(), nullptr);
    EXPECT_STREQ(scene->GetTitleText(), "Old harbour");
    EXPECT_TRUE(scene->IsHotSpotActive());
    double x = 0, y = 0;
    scene->GetHotSpot(x, y);
    EXPECT_NEAR(x, 0.5, 1e-6);
    EXPECT_NEAR(y, 0.25, 1e-6);
    EXPECT_EQ(scene->GetImageRotation(), 1);
    EXPECT_EQ(Scene(1)->GetImageRotation(), 0);
  });
  VrSetFileDialogHook(nullptr);
}

TEST_F(ImageConfigPage, ALongerVoiceOverLengthensTheSceneAndIsSavedEmbedded) {
  const std::string voice = (m_root / "voice.wav").string();
  testvoice::WriteWave(voice, kVoiceSeconds);
  VrAddFakeCaptureSource({VR_FAKE_WAVE_FILE, "Headset", 0, 0, voice.c_str()});
  SaveCaptureDevice(ClVoiceRecorder().GetDeviceGuid(1));
  AddScenes(1);
  Scene(0)->SetOverlapLength(ClTime(0.0));
  Scene(0)->SetLength(ClTime(2.0));
  m_app.LayoutScenes();
  std::vector<std::string> boxes;
  std::string recorded;
  std::optional<vrtest::DrivenClock> clock;
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    ClScene* scene = Scene(0);
    // Done three seconds into the recording, and Yes to keeping it longer.
    gui::OnNextModal([&](HWND dialog) {
      gui::OnNextModal([&](HWND box) {
        boxes.push_back(uitest::BoxText(box));
        // Yes keeps the longer recording; any other question fails the test
        // without opening more dialogs.
        const bool longer = boxes.back() == ClString(static_cast<UINT>(IDS_RECORDED_LONGER)).GetText();
        gui::ClickControl(box, longer ? IDYES : IDCANCEL);
      });
      // On the clock the test drives, its timer held: heard, then Done once
      // the recording has run the length.
      clock.emplace();
      VrHoldWindowTimers(dialog, true);
      if (testrecord::TickUntilHeard(dialog) && testrecord::RunTo(dialog, kRecordedSeconds))
        testrecord::PressDone(dialog);
    });
    Command(page, IDC_IMAGE_VOICEOVER);
    clock.reset();
    VrSetMillisecondClockOffset(0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], ClString(static_cast<UINT>(IDS_RECORDED_LONGER)).GetText());
    EXPECT_NEAR(static_cast<double>(scene->GetLength().GetTicks()) / ClTime::kTicksPerSecond, kRecordedSeconds, 1e-6);
    ClAudioScene* clip = scene->GetVoiceOver();
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->GetVolume(), CImageConfigPage::kVoiceOverVolume, 1e-9);
    EXPECT_STREQ(clip->GetName().GetText(), "User-Recorded");
    EXPECT_NE(scene->GetFlags() & SCENE_LOCK_SOUND, 0u);
    char file[MAX_PATH] = "";
    clip->GetFileName(file);
    recorded = file;
  });
  // The file: 22,050 Hz mono 16-bit, a run of the fed voice.
  ClRiffWaveFile file;
  ASSERT_EQ(file.Open(recorded.c_str(), nullptr, WAVE_FILE_READ), S_OK) << recorded;
  const WAVEFORMATEX* format = file.GetFormat();
  EXPECT_EQ(format->wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format->nChannels, 1);
  EXPECT_EQ(format->nSamplesPerSec, 22050u);
  EXPECT_EQ(format->wBitsPerSample, 16);
  std::vector<int16_t> samples(file.GetDataSize() / 2);
  ASSERT_GT(samples.size(), 100u);
  UINT read = 0;
  ASSERT_EQ(file.Read(file.GetDataSize(), reinterpret_cast<BYTE*>(samples.data()), &read), S_OK);
  const std::vector<int16_t> fed = testvoice::Samples(kVoiceSeconds);
  const auto run = std::search(fed.begin(), fed.end(), samples.begin(), samples.end());
  EXPECT_NE(run, fed.end()) << "the recording is a contiguous run of the fed samples";
  file.Close();

  // Saved, the project holds the recording itself.
  const std::string project = (m_root / "voice.vxp").string();
  m_app.SaveFile(project.c_str(), nullptr);
  fs::remove(recorded);
  m_app.Clear();
  m_app.LoadFile(project.c_str(), nullptr);
  ASSERT_EQ(m_app.GetSceneCount(), 1);
  ClAudioScene* clip = Scene(0)->GetVoiceOver();
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->GetSourceLength(), static_cast<double>(samples.size()) / 22050, 0.01);
}

TEST_F(ImageConfigPage, EnhanceBrightensThePictureTheCanvasShows) {
  AddScenes(1);
  LoadPictures();
  RunOnPage(0, [&](CMainWizardDlg&, CImageConfigPage& page) {
    const double plain = testpicture::MeanLevel(*page.GetCanvas().GetPicture());
    gui::OnNextModalThen(
        [&](HWND editor) {
          // Brightness +0.5 by keys on the editor's slider.
          HWND slider = nullptr;
          for (HWND child = GetWindow(editor, GW_CHILD); child && !slider; child = GetWindow(child, GW_HWNDNEXT))
            slider = GetDlgItem(child, IDC_ENHANCE_BRIGHTNESS);
          ASSERT_NE(slider, nullptr);
          SetActiveWindow(editor);
          SetFocus(slider);
          for (int i = 0; i < kBrightnessKeys; ++i) VrPostKey(VK_RIGHT);
          EXPECT_TRUE(wintest::PumpDialogUntil(
              editor, [&] { return SendMessageA(slider, TBM_GETPOS, 0, 0) == kBrightnessTop; }, 4000));
          wintest::Settle(editor);
        },
        IDOK);
    Command(page, ID_EDIT_SCENE);
    ASSERT_NE(page.GetCanvas().GetPicture(), nullptr);
    EXPECT_GT(testpicture::MeanLevel(*page.GetCanvas().GetPicture()), plain + 20);
  });
}

TEST_F(ImageConfigPage, AnEnhancedPictureIsShownWholeAgainAfterSaveAndOpen) {
  // A photo many times the thumbnail's size, brightened as the editor does.
  const std::string photo = (m_root / "large.jpg").string();
  testimg::WriteFile(photo, testimg::MakeJpeg(kLargePhotoWidth, kLargePhotoHeight));
  m_app.InsertScene(photo.c_str(), ClTime(3.0), 0, nullptr);
  auto* settings = dynamic_cast<ClEnhanceSettings*>(&Scene(0)->GetImage()->GetCorrection());
  ASSERT_NE(settings, nullptr);
  settings->SetBrightness(0.39);
  Scene(0)->RefreshImage(nullptr);
  LoadPictures();
  const std::string path = (m_root / "brighter.vxp").string();
  VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) { return std::vector<std::string>{path}; });
  RunOnPage(0, [&](CMainWizardDlg& wizard, CImageConfigPage& page) {
    // The wizard is the program's main window, as after start-up.
    m_app.m_pMainWnd = &wizard;
    ASSERT_FALSE(page.IsShowingStandIn());
    ASSERT_NE(page.GetCanvas().GetPicture(), nullptr);
    const ClBitmap& shown = *page.GetCanvas().GetPicture();
    ASSERT_GT(shown.width, 2 * ClResImageThumb::kThumbnailSide);
    ClBitmap before(shown.width, shown.height, shown.format);
    ASSERT_EQ(TPLCopyImage(&before, &shown), TPL_OK);
    SendMessageA(wizard.m_hWnd, WM_COMMAND, ID_FILE_SAVE_AS, 0);
    m_loads.clear();  // the pictures go with the project
    SendMessageA(wizard.m_hWnd, WM_COMMAND, ID_FILE_NEW, 0);
    SendMessageA(wizard.m_hWnd, WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_EQ(m_app.GetSceneCount(), 1);
    m_app.SelectScene(0, 0);
    ASSERT_TRUE(wizard.SetActivePage(kImageConfigStep, kLinkAbsolute));
    ClResImageThumb* image = Scene(0)->GetImage();
    // The picture's data comes from the store's background loader (asked
    // by the playing preview, as the program runs), or from a holder that
    // loads it itself (the still preview).
    for (const bool background : {true, false}) {
      SCOPED_TRACE(background ? "loaded in the background" : "loaded by a holder");
      m_loads.clear();
      m_app.GetResourceManager()->SetBackgroundLoading(background);
      // The page is shown before the data is loaded: the thumbnail stands in.
      for (int attempt = 0; attempt == 0 || (attempt < kStandInAttempts && !page.IsShowingStandIn()); ++attempt) {
        EXPECT_TRUE(PumpUntil([&] {
          image->UnloadIfIdle();
          return image->GetLoadState() == RESOURCE_NOT_LOADED;
        }));
        page.ShowCurrentScene();
      }
      ASSERT_TRUE(page.IsShowingStandIn());
      if (!background) m_loads.push_back(std::make_unique<ClResourceLock>(image, nullptr));
      // Once the data is loaded, the page shows the picture as it was before
      // the save.
      EXPECT_TRUE(PumpUntil([&] { return !page.IsShowingStandIn(); }));
      const ClBitmap* after = page.GetCanvas().GetPicture();
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->width, before.width);
      EXPECT_EQ(after->height, before.height);
      if (after->width == before.width && after->height == before.height) {
        int largest = 0;
        for (int y = 0; y < before.height; ++y)
          for (int x = 0; x < before.width * 4; ++x)
            largest = std::max(largest, std::abs(before.pixels[static_cast<ptrdiff_t>(y) * before.stride + x] -
                                                 after->pixels[static_cast<ptrdiff_t>(y) * after->stride + x]));
        EXPECT_LE(largest, 2);
      }
    }
    before.Free();
    m_app.GetResourceManager()->SetBackgroundLoading(false);
    m_app.m_pMainWnd = nullptr;
  });
  VrSetFileDialogHook(nullptr);
}

TEST(VoiceOverName, IsDrawnInTheFolderUntilFreeAndGivesUpAfterItsDraws) {
  ClStyleRandom random(7);
  int asked = 0;
  const std::string name = VoiceOverRecording::DrawName("/tmp/store", random, [&](const std::string& candidate) {
    EXPECT_EQ(candidate.rfind("/tmp/store/soundblurb", 0), 0u) << candidate;
    EXPECT_EQ(candidate.size(), std::string("/tmp/store/soundblurb").size() + 5 + 4) << candidate;
    for (size_t i = 21; i < 26; ++i) EXPECT_TRUE(candidate[i] >= 'a' && candidate[i] <= 'z') << candidate;
    EXPECT_EQ(candidate.substr(candidate.size() - 4), ".wav");
    return ++asked < 3;  // the first two are taken
  });
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(name.empty());
  // A folder in the stored form keeps its separator.
  EXPECT_EQ(VoiceOverRecording::DrawName("C:\\Temp\\", random, [](const std::string&) { return false; })
                .rfind("C:\\Temp\\soundblurb", 0),
            0u);
  asked = 0;
  EXPECT_EQ(VoiceOverRecording::DrawName("/tmp", random,
                                         [&](const std::string&) {
                                           ++asked;
                                           return true;
                                         }),
            "");
  EXPECT_EQ(asked, VoiceOverRecording::kMaxNameDraws);
}

}  // namespace
