// A scene whose photo cannot be had says so where the user looks, whether
// the user went without it at the open (Skip) or it is there but no longer
// a picture (damaged after the save): the storyboard keeps its stored
// thumbnail under a band naming the file, the Image Configuration page shows
// the thumbnail with a line naming the file and saying why, and the Image
// Editor's button says why the editor does not open.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ui_test_util.h"
#include "effects/scene_effect_base.h"
#include "imaging/support/image_files.h"
#include "media/res_image_thumb.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/missing_file_prompt.h"
#include "shell/app/slideshow_app.h"
#include "show/enhance_settings.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "titles/register_titles.h"
#include "ui/classlib/dc.h"
#include "ui/tui/tui_tab_dialog.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/pages/image_config_page.h"
#include "wizard/storyboard/scene_storyboard.h"
#include "wizard/support/private_hives.h"
#include "wizard/support/storyboard_pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMissing = 1;  // the scene whose photo cannot be had
// The storyboard's cells: the first thumbnail's corner and the pitch.
constexpr int kFirstCell = 10, kThumbWidth = 82, kThumbHeight = 72, kPitchX = 104;
const COLORREF kBandColor = RGB(176, 32, 32);

std::vector<std::string> g_reports;

// How the photo was spoilt after the project was saved, and the words that
// say so on the page and from the editor's button.
struct Spoilt {
  const char* name;
  bool removed;  // else overwritten by bytes that are no picture
  const char* pageWords;
  const char* editorWords;
};

void PrintTo(const Spoilt& spoilt, std::ostream* out) { *out << spoilt.name; }

const Spoilt kSpoilt[] = {
    {"Missing", true, "missing", "not there"},
    {"Damaged", false, "cannot be read", "not a picture that can be read"},
};

class MissingPicture : public PrivateHivesTest, public ::testing::WithParamInterface<Spoilt> {
 protected:
  MissingPicture() : PrivateHivesTest("missing-picture") {}

  void SetUp() override {
    PrivateHivesTest::SetUp();
    UseBuildInstallation();
    ClEnhanceSettings::Register();
    RegisterEffectClasses();
    RegisterTitleClasses();
    g_reports.clear();
    ClException::SetReportHandler([](HWND, const ClException& error) { g_reports.emplace_back(error.GetText()); });

    // Two photos saved in a project, the second gone (the project opened
    // with the question answered Skip) or written over with a letter later.
    for (int i = 0; i < 2; ++i) {
      m_photos.push_back((m_root / ("photo" + std::to_string(i) + ".jpg")).string());
      testimg::WriteFile(m_photos.back(), testimg::MakeJpeg(320, 240));
      m_app.InsertScene(m_photos.back().c_str(), ClTime(3.0), i, nullptr);
    }
    const std::string project = (m_root / "show.vxp").string();
    m_app.SaveFile(project.c_str(), nullptr);
    if (GetParam().removed) {
      fs::remove(m_photos[kMissing]);
    } else {
      const auto saved = fs::last_write_time(m_photos[kMissing]);
      const std::string letter = "Dear all, the photos follow in the next mail.\n";
      testimg::WriteFile(m_photos[kMissing], testimg::Bytes(letter.begin(), letter.end()));
      // Written later than the save, as a user's editor would.
      fs::last_write_time(m_photos[kMissing], saved + std::chrono::seconds(2));
    }
    static int prompts;
    prompts = 0;
    VrSetModalLoopHook([](HWND box) {
      ++prompts;
      uitest::ClickItem(box, CMissingFilePrompt::kSkipButton);
    });
    m_app.LoadFile(project.c_str(), nullptr);
    VrSetModalLoopHook(nullptr);
    ASSERT_EQ(m_app.GetSceneCount(), 2);
    // Only a file that is not there is asked for.
    ASSERT_EQ(prompts, GetParam().removed ? 1 : 0);
    ASSERT_EQ(Image(kMissing)->IsGivenUp(), GetParam().removed);
    ASSERT_TRUE(Image(kMissing)->GetThumbnail().HasPixels());
    // Nothing is told at the open but the question: the first use tells.
    ASSERT_TRUE(g_reports.empty()) << g_reports[0];
    m_app.SetStyle(&m_app.GetStyleHolder());
  }
  void TearDown() override {
    ClException::SetReportHandler(nullptr);
    m_app.SetStyle(nullptr);
    PrivateHivesTest::TearDown();
  }

  ClResImageThumb* Image(int index) {
    ClScene* scene = m_app.GetScene(index);
    ClResImageThumb* image = scene->GetImage();
    scene->Release();  // the project keeps it
    return image;
  }

  CSlideshowApp m_app;
  std::vector<std::string> m_photos;
};

// The storyboard drawn into a 32-bit picture of its client area; how many
// pixels of cell `index`'s thumbnail box have the colour.
int CountInCell(const std::vector<uint8_t>& pixels, int width, int index, COLORREF color) {
  int count = 0;
  const int left = kFirstCell + index * kPitchX;
  for (int y = kFirstCell; y < kFirstCell + kThumbHeight; ++y)
    for (int x = left; x < left + kThumbWidth; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      count += RGB(p[2], p[1], p[0]) == color;
    }
  return count;
}

}  // namespace

TEST_P(MissingPicture, TheStoryboardMarksTheSceneAndNamesItsFileOverItsThumbnail) {
  constexpr int kWidth = 400, kHeight = 120;
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 40, kHeight + 40, nullptr, nullptr,
                              nullptr, nullptr);
  CWnd parent;
  parent.Attach(host);
  CSceneStoryboard board;
  ASSERT_TRUE(board.Create(0, WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &parent, 0));
  board.Refresh();
  VrPumpMessages();
  // Painted into a picture of its own, as the window paints itself.
  RECT client{};
  const std::vector<uint8_t> pixels = teststoryboard::PaintedPixels(board, &client);
  board.DestroyWindow();
  parent.Detach();
  DestroyWindow(host);

  EXPECT_EQ(CountInCell(pixels, client.right, 0, kBandColor), 0) << "the photo that is there";
  const int band = CountInCell(pixels, client.right, kMissing, kBandColor);
  EXPECT_GT(band, 200) << "the band over the photo that cannot be had";
  // The band leaves most of the stored thumbnail to see, and carries text.
  EXPECT_LT(band, kThumbWidth * kThumbHeight / 3);
  EXPECT_GT(CountInCell(pixels, client.right, kMissing, RGB(255, 255, 255)), 10) << "the file's name";
}

TEST_P(MissingPicture, ThePageNamesTheFileOverItsThumbnailAndTheEditorSaysWhy) {
  m_app.SelectScene(kMissing, 0);
  std::string notice;
  bool noticeShown = false;
  SIZE shown{};
  int noticeInk = 0, picturePixels = 0, canvasPixels = 0;
  std::vector<std::string> reports;
  CMainWizardDlg dialog;
  gui::OnNextModalThen(
      [&](HWND) {
        ASSERT_TRUE(dialog.SetActivePage(kImageConfigStep, kLinkAbsolute));
        auto* page = dynamic_cast<CImageConfigPage*>(dialog.GetPage(kImageConfigStep));
        ASSERT_NE(page, nullptr);
        HWND line = GetDlgItem(page->m_hWnd, IDC_IMAGE_PICTURE_NOTICE);
        noticeShown = IsWindowVisible(line) != FALSE;
        char text[512] = "";
        GetWindowTextA(line, text, sizeof text);
        notice = text;
        page->GetCanvas().GetImageSize(&shown);
        {
          // On the screen: the line's text, and the thumbnail in the canvas.
          gui::WindowShot shot(page->m_hWnd, "missing_picture_page");
          RECT box{};
          GetClientRect(line, &box);
          const COLORREF paper = shot.At(line, box.right - 1, box.bottom - 1);
          for (int y = 0; y < box.bottom; ++y)
            for (int x = 0; x < box.right; ++x) noticeInk += shot.At(line, x, y) != paper;
          HWND canvas = page->GetCanvas().m_hWnd;
          GetClientRect(canvas, &box);
          for (int y = box.bottom / 4; y < box.bottom * 3 / 4; ++y)
            for (int x = box.right / 4; x < box.right * 3 / 4; ++x)
              picturePixels += shot.At(canvas, x, y) != RGB(0, 0, 0);
          canvasPixels = (box.right / 2) * (box.bottom / 2);
        }
        g_reports.clear();
        SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_SCENE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page->m_hWnd, ID_EDIT_SCENE)));
        reports = g_reports;
        gui::OnNextModal([](HWND box) { gui::ClickControl(box, IDNO); });
      },
      IDCANCEL);
  dialog.Run("");
  EXPECT_TRUE(noticeShown);
  EXPECT_NE(notice.find(m_photos[kMissing]), std::string::npos) << notice;
  EXPECT_NE(notice.find(GetParam().pageWords), std::string::npos) << notice;
  EXPECT_GT(noticeInk, 20) << "the line is drawn";
  // The stored thumbnail stands in for the picture.
  EXPECT_GT(picturePixels, canvasPixels / 2) << "not a black canvas";
  const ClBitmap& thumbnail = Image(kMissing)->GetThumbnail();
  EXPECT_EQ(shown.cx, thumbnail.width);
  EXPECT_EQ(shown.cy, thumbnail.height);
  ASSERT_EQ(reports.size(), 1u) << "the editor's button says why it does not open";
  EXPECT_NE(reports[0].find("Image Editor"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find(m_photos[kMissing]), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find(GetParam().editorWords), std::string::npos) << reports[0];
}

INSTANTIATE_TEST_SUITE_P(Spoilt, MissingPicture, ::testing::ValuesIn(kSpoilt),
                         [](const ::testing::TestParamInfo<Spoilt>& info) { return std::string(info.param.name); });
