// A show whose photographs mark a spot near a corner, each with a shipped
// zoom and its hot spot on that spot, exported and read back: the video
// shows the spots where the zooms come close, which the same zooms without
// the hot spot leave out of the picture. A pan shifted towards a spot near
// the edge shows no background.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "platform/media_probe.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_presets.h"
#include "plugins/wmv/wmv_test_support.h"
#include "show/style_preset.h"
#include "show/support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

constexpr double kSceneSeconds = 4.0;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr double kFramesPerSecond = 10.0;
constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;
constexpr double kSpotRadius = 0.035;  // of the photo's width
const char16_t kProfile[] =
    u"profile Small standard\n"
    u"video codec=wmv2 width=320 height=240 fps=10 bitrate=1000000 buffer=5000 keyframe=5000\n"
    u"audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n";

// A photograph of soft green light with a magenta disc around the spot, as
// the bytes of a real JPEG.
testimg::Bytes MarkedPhoto(double spotX, double spotY) {
  FIBITMAP* bitmap = FreeImage_Allocate(kPhotoWidth, kPhotoHeight, 24);
  for (int y = 0; y < kPhotoHeight; ++y) {
    // FreeImage keeps the rows bottom-up.
    BYTE* row = FreeImage_GetScanLine(bitmap, kPhotoHeight - 1 - y);
    for (int x = 0; x < kPhotoWidth; ++x) {
      const double u = (x + 0.5) / kPhotoWidth, v = (y + 0.5) / kPhotoHeight;
      const bool spot = std::hypot(u - spotX, (v - spotY) * kPhotoHeight / kPhotoWidth) < kSpotRadius;
      row[x * 3 + 0] = static_cast<BYTE>(spot ? 255 : 60 + 60 * v);  // blue
      row[x * 3 + 1] = static_cast<BYTE>(spot ? 0 : 120 + 60 * u);   // green
      row[x * 3 + 2] = static_cast<BYTE>(spot ? 255 : 70 + 40 * u);  // red
    }
  }
  testimg::Bytes jpeg = testimg::Encode(bitmap, FIF_JPEG, 90);
  FreeImage_Unload(bitmap);
  return jpeg;
}

bool IsMarker(const uint8_t* bgr) { return bgr[0] > 170 && bgr[1] < 90 && bgr[2] > 170; }

// Marker pixels in a picture of top-down B,G,R,A rows.
int CountMarker(const uint8_t* pixels, int width, int height, ptrdiff_t stride) {
  int count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) count += IsMarker(pixels + y * stride + x * 4) ? 1 : 0;
  }
  return count;
}

struct MarkedScene {
  const char* motion;
  double spotX, spotY;
  // A frame of the video near the motion's adjust time, inside the scene.
  double frameAt;
};

// The zoom in comes closest at the end of the first scene, the zoom out
// starts close at the beginning of the second.
const MarkedScene kScenes[] = {{"ZoomIn.xml", 0.1, 0.15, kSceneSeconds - 1 / kFramesPerSecond},
                               {"ZoomOut.xml", 0.88, 0.85, kSceneSeconds + 1 / kFramesPerSecond}};

// A pan whose hot spot lies near the photo's left edge, shifted towards it
// as far as its views stay on the photo, closes the show; frames through it
// (clear of the dissolve at its start) show none of the black background.
const MarkedScene kPan = {"PanRightLeft.xml", 0.2, 0.25, 0.0};
const double kPanFramesAt[] = {1.0, 2.5, kSceneSeconds - 1 / kFramesPerSecond};
// No channel of the photo comes this close to black.
constexpr int kDarkest = 40;

bool IsBackground(const uint8_t* bgr) { return bgr[0] < kDarkest && bgr[1] < kDarkest && bgr[2] < kDarkest; }

class HotSpotExport : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    m_module.SetHost(&m_host);
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    int index = 0;
    for (const MarkedScene& marked : {kScenes[0], kScenes[1], kPan}) {
      const std::string photo = Path("marked" + std::to_string(index) + ".jpg");
      testimg::WriteFile(photo, MarkedPhoto(marked.spotX, marked.spotY));
      m_project.InsertScene(photo.c_str(), Seconds(kSceneSeconds), index, nullptr);
      ClScene* scene = Scene(m_project, index++);
      const ClStylePreset preset((std::string(VR_BIN_DIR) + "/Presets/Motions/" + marked.motion).c_str());
      ASSERT_NE(preset.GetRoot(), nullptr) << marked.motion;
      scene->LoadKeyframes(preset.GetRoot());
      scene->SetHotSpot(marked.spotX, marked.spotY);
      scene->SetHotSpotActive(1);
    }
    m_project.UpdateTiming(0);
    std::memcpy(m_preset.GetProfileData(), kProfile, sizeof kProfile);
  }

  int Export(const std::string& path) {
    ClProjectExport adapter(m_project);
    CExportSource source(adapter, nullptr);
    return wmvtest::RunExportTo(m_exporter, source, &m_preset, path);
  }

  wmvtest::RecordingHost m_host;
  wmvtest::TestModule m_module;
  CWmvExporter m_exporter;
  WmvPreset m_preset;
  ClProject m_project;
};

}  // namespace

TEST_F(HotSpotExport, TheVideoShowsTheMarkedSpotsWhereTheZoomsComeClose) {
  const std::string path = Path("hot spot.wmv");
  const int exported = Export(path);
  for (const auto& box : m_host.boxes) ADD_FAILURE() << box.text;
  ASSERT_EQ(exported, 1);

  std::vector<double> times;
  for (const MarkedScene& marked : kScenes) times.push_back(marked.frameAt);
  const double panStart = Scene(m_project, 2)->GetStart().GetTicks() / static_cast<double>(testshow::kTicksPerSecond);
  for (const double at : kPanFramesAt) times.push_back(panStart + at);
  std::vector<std::vector<uint8_t>> pictures;
  ASSERT_TRUE(VrDecodeVideoPictures(path.c_str(), times, &pictures));
  ASSERT_EQ(pictures.size(), times.size());
  for (size_t i = std::size(kScenes); i < times.size(); ++i) {
    int background = 0;
    for (int p = 0; p < kWidth * kHeight; ++p) background += IsBackground(pictures[i].data() + p * 4) ? 1 : 0;
    EXPECT_EQ(background, 0) << "the pan at " << times[i] << " s";
  }
  // The disc as the widest view shows it: the whole photo across the frame.
  const double disc = 3.14159 * std::pow(kSpotRadius * kWidth, 2);
  for (size_t i = 0; i < std::size(kScenes); ++i) {
    EXPECT_GT(CountMarker(pictures[i].data(), kWidth, kHeight, kWidth * 4), disc / 2) << kScenes[i].motion;
  }

  // The same zooms without the hot spot leave the spots out.
  for (int i = 0; i < m_project.GetSceneCount(); ++i) Scene(m_project, i)->SetHotSpotActive(0);
  for (const MarkedScene& marked : kScenes) {
    OwnedFrame frame(kWidth, kHeight, Seconds(marked.frameAt));
    m_project.BeginExportMode(kWidth, kHeight);
    ASSERT_EQ(m_project.ServeFrameRequest(&frame.Frame()), 1);
    m_project.EndExportMode();
    EXPECT_EQ(CountMarker(frame.Picture().pixels, kWidth, kHeight, frame.Picture().stride), 0) << marked.motion;
  }
}
