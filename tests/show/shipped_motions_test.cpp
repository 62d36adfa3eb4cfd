// The camera motions the program ships, as the build wrote them into the
// program folder, on a picture whose hot spot marks a spot off centre: the
// frames at each motion's adjust times show the spot, and switching the hot
// spot off brings the motion back as shipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "show/style.h"
#include "show/style_preset.h"
#include "support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;
using testshow::ShowTest;

namespace {

constexpr int kAspect4x3 = 0;
constexpr int kAspect16x9 = 1;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
// The marked spot, as fractions of the picture, and its radius in pixels.
constexpr double kSpotX = 0.2;
constexpr double kSpotY = 0.25;
constexpr int kSpotRadius = 16;
constexpr double kPi = 3.14159265358979323846;

std::filesystem::path PresetsFolder() { return std::filesystem::path(VR_BIN_DIR) / "Presets"; }

std::vector<std::string> ShippedFiles(const char* folder, const char* extension) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(PresetsFolder() / folder)) {
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  }
  return files;
}

// A grey picture with a magenta disc around the spot.
ClBitmap MarkedPicture(int width, int height, double spotX, double spotY) {
  ClBitmap picture = testshow::Solid(width, height, 128, 128, 128);
  const double cx = spotX * width;
  const double cy = spotY * height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > kSpotRadius) continue;
      uint8_t* p = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride + x * 4;
      p[0] = 255;
      p[1] = 0;
      p[2] = 255;
    }
  }
  return picture;
}

bool IsMarker(const uint8_t* bgr) { return bgr[0] > 200 && bgr[1] < 80 && bgr[2] > 200; }

int CountMarker(const OwnedFrame& frame) {
  int count = 0;
  for (int y = 0; y < frame.Picture().height; ++y) {
    for (int x = 0; x < frame.Picture().width; ++x) count += IsMarker(frame.Pixel(x, y)) ? 1 : 0;
  }
  return count;
}

bool SamePixels(const OwnedFrame& a, const OwnedFrame& b) {
  const ClBitmap& pa = a.Picture();
  const ClBitmap& pb = b.Picture();
  for (int y = 0; y < pa.height; ++y) {
    if (std::memcmp(pa.pixels + y * pa.stride, pb.pixels + y * pb.stride, static_cast<size_t>(pa.width) * 4) != 0)
      return false;
  }
  return true;
}

double Distance(const ClVector2& a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

class ShippedMotions : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
  }
  ClScene* MarkedScene(int aspect, int width, int height, double spotX, double spotY) {
    m_project.SetAspectRatio(aspect);
    ClBitmap picture = MarkedPicture(width, height, spotX, spotY);
    m_project.InsertSceneFromBitmap(&picture, Seconds(5), m_project.GetSceneCount(), nullptr, 1);
    picture.Free();
    return Scene(m_project, m_project.GetSceneCount() - 1);
  }
  // Renders the show at a fraction of the scene's span.
  void Render(ClScene* scene, double fraction, OwnedFrame& frame) {
    frame.Frame().SetTime(ClTime(static_cast<int64_t>(std::llround(scene->GetDuration().GetTicks() * fraction))));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    m_project.RenderFrame(&request);
  }
  ClProject m_project;
};

TEST_F(ShippedMotions, EveryMotionFramesTheHotSpotAtItsAdjustTimes) {
  const struct {
    int aspect;
    int width, height;
  } frames[] = {{kAspect4x3, 160, 120}, {kAspect16x9, 192, 108}};
  const std::vector<std::string> motions = ShippedFiles("Motions", ".xml");
  ASSERT_FALSE(motions.empty()) << "the motions are written by the build";
  for (const auto& shape : frames) {
    for (const std::string& path : motions) {
      SCOPED_TRACE(path + ", aspect " + std::to_string(shape.aspect));
      ClScene* scene = MarkedScene(shape.aspect, kPictureWidth, kPictureHeight, kSpotX, kSpotY);
      ClStylePreset preset(path.c_str());
      ASSERT_NE(preset.GetRoot(), nullptr);
      scene->LoadKeyframes(preset.GetRoot());
      ASSERT_GT(scene->GetAdjustMode(), 0) << "the motion follows the hot spot";
      ASSERT_GT(scene->GetAdjustCount(), 0);

      // The shipped motion at its adjust times, without the hot spot.
      std::vector<ClVector2> centres;
      std::vector<std::unique_ptr<OwnedFrame>> shipped;
      for (int i = 0; i < scene->GetAdjustCount(); ++i) {
        const double t = scene->GetAdjustTime(i);
        centres.push_back(scene->GetCameraCentre(t));
        shipped.push_back(std::make_unique<OwnedFrame>(shape.width, shape.height, ClTime()));
        Render(scene, t, *shipped.back());
      }

      scene->SetHotSpot(kSpotX, kSpotY);
      scene->SetHotSpotActive(1);
      for (int i = 0; i < scene->GetAdjustCount(); ++i) {
        const double t = scene->GetAdjustTime(i);
        SCOPED_TRACE("adjust time " + std::to_string(t));
        EXPECT_LT(Distance(scene->GetCameraCentre(t), kSpotX, kSpotY), Distance(centres[i], kSpotX, kSpotY));
        OwnedFrame frame(shape.width, shape.height, ClTime());
        Render(scene, t, frame);
        // At least half the disc, as large as it shows at the smallest zoom.
        const double pixelsPerPicturePixel = static_cast<double>(shape.width) / kPictureWidth;
        const double disc = kPi * std::pow(kSpotRadius * pixelsPerPicturePixel, 2);
        EXPECT_GT(CountMarker(frame), disc / 2);
      }

      // Off again: the motion as shipped, frame for frame.
      scene->SetHotSpotActive(0);
      for (int i = 0; i < scene->GetAdjustCount(); ++i) {
        OwnedFrame frame(shape.width, shape.height, ClTime());
        Render(scene, scene->GetAdjustTime(i), frame);
        EXPECT_TRUE(SamePixels(frame, *shipped[static_cast<size_t>(i)])) << "adjust time " << i;
      }
      m_project.RemoveScene(m_project.GetSceneCount() - 1);
    }
  }
}

// For a hot spot in any third of a landscape or portrait picture, each
// shipped style has motions whose classes name that place, and each of them
// keeps the spot in view at its adjust times.
TEST_F(ShippedMotions, EveryStyleHasMotionsThatSuitEachPlaceOfTheHotSpot) {
  const std::vector<std::string> styles = ShippedFiles("Styles", ".STY");
  ASSERT_FALSE(styles.empty());
  const double places[] = {0.1, 0.5, 0.9};
  for (const std::string& path : styles) {
    ClStyle style;
    ASSERT_EQ(style.LoadFile(path.c_str(), nullptr), 1) << path;
    const int aspect = style.GetAspectRatio();
    const ClStyleList& motions = style.GetMotions();
    for (const bool portrait : {false, true}) {
      for (const double spotY : places) {
        for (const double spotX : places) {
          SCOPED_TRACE(path + (portrait ? ", portrait" : ", landscape") + ", spot " + std::to_string(spotX) + " " +
                       std::to_string(spotY));
          ClScene* scene = MarkedScene(aspect, portrait ? kPictureHeight : kPictureWidth,
                                       portrait ? kPictureWidth : kPictureHeight, spotX, spotY);
          const auto suits = [&motions](int i, int caps) {
            return (static_cast<const ClStyleMotionEntry*>(motions.GetAt(i))->GetCaps() & caps) == caps;
          };
          const int shapeCaps = style.GetImageCaps(scene);
          scene->SetHotSpot(spotX, spotY);
          scene->SetHotSpotActive(1);
          const int caps = style.GetImageCaps(scene);
          int suitingShape = 0, suiting = 0;
          for (int i = 0; i < motions.GetCount(); ++i) {
            suitingShape += suits(i, shapeCaps) ? 1 : 0;
            if (!suits(i, caps)) continue;
            ++suiting;
            ClStylePreset preset(motions.GetPresetPath(i).GetText());
            ASSERT_NE(preset.GetRoot(), nullptr);
            scene->LoadKeyframes(preset.GetRoot());
            const char* file = motions.GetAt(i)->GetFile().GetText();
            EXPECT_GT(scene->GetAdjustCount(), 0) << file << " follows the hot spot";
            for (int a = 0; a < scene->GetAdjustCount(); ++a) {
              double minX, minY, maxX, maxY;
              scene->GetCameraQuad(scene->GetAdjustTime(a), m_project.GetOutputAspect())
                  .GetBounds(minX, minY, maxX, maxY);
              EXPECT_TRUE(minX < spotX && spotX < maxX && minY < spotY && spotY < maxY)
                  << file << " at " << scene->GetAdjustTime(a);
            }
          }
          EXPECT_GT(suiting, 0);
          // A spot in a corner narrows the choice the picture's shape leaves.
          if (spotX != 0.5 && spotY != 0.5) {
            EXPECT_LT(suiting, suitingShape);
          }
          m_project.RemoveScene(m_project.GetSceneCount() - 1);
        }
      }
    }
  }
}

}  // namespace
