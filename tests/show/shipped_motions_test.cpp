// The camera motions the program ships, as the build wrote them into the
// program folder, on a picture whose hot spot marks a spot off centre: the
// frames at each motion's adjust times show the spot, and switching the hot
// spot off brings the motion back as shipped. With the spot anywhere, no
// frame shows background the motion as shipped does not, and a spot set
// after the style picked a motion gets one that can show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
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

// A picture whose every point tells where it lies: red rises from left to
// right and green from top to bottom; it has no blue, which marks the
// background behind it.
ClBitmap PositionPicture(int width, int height) {
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < width; ++x) {
      row[x * 4 + 0] = 0;
      row[x * 4 + 1] = static_cast<uint8_t>(std::lround(255.0 * (y + 0.5) / height));
      row[x * 4 + 2] = static_cast<uint8_t>(std::lround(255.0 * (x + 0.5) / width));
      row[x * 4 + 3] = 255;
    }
  }
  return picture;
}

// A pixel with this much blue shows the background (at least a quarter).
constexpr int kBackgroundBlue = 64;
const ClRgb kBackground(0, 0, 255, 255);
// Red and green within this of a point's levels show that point.
constexpr int kPointLevels = 2;
// What a view must have to spare around the spot to count as able to hold
// it, as a fraction of the picture: more than the levels' own tolerance.
constexpr double kHoldMargin = 0.015;

bool ShowsBackground(const OwnedFrame& frame) {
  for (int y = 0; y < frame.Picture().height; ++y) {
    for (int x = 0; x < frame.Picture().width; ++x)
      if (frame.Pixel(x, y)[0] >= kBackgroundBlue) return true;
  }
  return false;
}

bool ShowsPoint(const OwnedFrame& frame, double px, double py) {
  const int red = static_cast<int>(std::lround(255 * px)), green = static_cast<int>(std::lround(255 * py));
  for (int y = 0; y < frame.Picture().height; ++y) {
    for (int x = 0; x < frame.Picture().width; ++x) {
      const uint8_t* p = frame.Pixel(x, y);
      if (p[0] < kBackgroundBlue && std::abs(p[2] - red) <= kPointLevels && std::abs(p[1] - green) <= kPointLevels)
        return true;
    }
  }
  return false;
}

struct View {
  double minX, minY, maxX, maxY;
};

// Whether a view of the motion at one of its adjust times could show the
// spot with a margin, however the hot spot may place the motion: a zoom's
// close view goes anywhere on the picture; the views of a shifted motion
// move together along the axes its mode shifts, each staying on the picture.
bool SpotCanBeHeld(int mode, const std::vector<View>& views, double spotX, double spotY) {
  if (mode == 1) {
    const View& v = views.front();
    return v.maxX - v.minX <= 1.0 - 2 * kHoldMargin && v.maxY - v.minY <= 1.0 - 2 * kHoldMargin;
  }
  const bool movesX = mode != 3, movesY = mode != 2;
  double lowX = 0, highX = 0, lowY = 0, highY = 0;  // the shifts that keep all views on
  if (movesX) lowX = -1, highX = 1;
  if (movesY) lowY = -1, highY = 1;
  for (const View& v : views) {
    if (movesX) lowX = std::max(lowX, -v.minX), highX = std::min(highX, 1 - v.maxX);
    if (movesY) lowY = std::max(lowY, -v.minY), highY = std::min(highY, 1 - v.maxY);
  }
  for (const View& v : views) {
    // The shifts under which this view holds the spot.
    const double fromX = spotX + kHoldMargin - v.maxX, toX = spotX - kHoldMargin - v.minX;
    const double fromY = spotY + kHoldMargin - v.maxY, toY = spotY - kHoldMargin - v.minY;
    if (std::max(lowX, fromX) <= std::min(highX, toX) && std::max(lowY, fromY) <= std::min(highY, toY)) return true;
  }
  return false;
}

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
  // A landscape position picture as the first scene, with the pan a style
  // may pick for it while it has no hot spot.
  ClScene* PanOnPositionPicture(const ClStylePreset& pan) {
    ClBitmap picture = PositionPicture(400, 300);
    m_project.InsertSceneFromBitmap(&picture, Seconds(5), 0, nullptr, 1);
    picture.Free();
    ClScene* scene = Scene(m_project, 0);
    scene->LoadKeyframes(pan.GetRoot());
    return scene;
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

// Every shipped motion with the hot spot anywhere on a landscape or portrait
// picture, in either show shape: no frame, at the adjust times or between,
// shows background where the motion as shipped shows none, and the spot is
// in frame at an adjust time wherever a placement of the motion can hold it.
TEST_F(ShippedMotions, TheHotSpotNeverShowsBackgroundAndFramesTheSpotWhereItCan) {
  const struct {
    int aspect;
    int width, height;
  } shapes[] = {{kAspect4x3, 120, 90}, {kAspect16x9, 160, 90}};
  const struct {
    const char* name;
    int width, height;
  } pictures[] = {{"landscape", 400, 300}, {"portrait", 300, 400}};
  const double places[] = {0.05, 0.2, 0.5, 0.8, 0.95};  // every third and near each edge
  const double between[] = {0.0, 0.25, 0.5, 0.75, 1.0};
  const std::vector<std::string> motions = ShippedFiles("Motions", ".xml");
  ASSERT_FALSE(motions.empty());
  m_project.SetBackgroundColor(kBackground);
  // Renders over the background colour, so that a pixel left undrawn counts
  // as background too.
  const auto render = [&](ClScene* scene, double t, OwnedFrame& frame) {
    frame.Frame().GetImage().Fill(kBackground.GetValue(), TPL_COLOR_RGBA);
    Render(scene, t, frame);
  };
  for (const auto& shape : shapes) {
    for (const auto& kind : pictures) {
      m_project.SetAspectRatio(shape.aspect);
      ClBitmap picture = PositionPicture(kind.width, kind.height);
      m_project.InsertSceneFromBitmap(&picture, Seconds(5), 0, nullptr, 1);
      picture.Free();
      ClScene* scene = Scene(m_project, 0);
      for (const std::string& path : motions) {
        SCOPED_TRACE(path + ", " + kind.name + ", aspect " + std::to_string(shape.aspect));
        ClStylePreset preset(path.c_str());
        ASSERT_NE(preset.GetRoot(), nullptr);
        scene->SetHotSpotActive(0);
        scene->LoadKeyframes(preset.GetRoot());
        const int mode = scene->GetAdjustMode();
        std::vector<double> times(std::begin(between), std::end(between));
        std::vector<View> views;
        for (int i = 0; i < scene->GetAdjustCount(); ++i) {
          const double t = scene->GetAdjustTime(i);
          times.push_back(t);
          View v{};
          scene->GetCameraQuad(t, m_project.GetOutputAspect()).GetBounds(v.minX, v.minY, v.maxX, v.maxY);
          views.push_back(v);
        }
        std::vector<bool> shippedBackground;
        for (const double t : times) {
          OwnedFrame frame(shape.width, shape.height, ClTime());
          render(scene, t, frame);
          shippedBackground.push_back(ShowsBackground(frame));
        }
        // The spot moved from place to place, as a user drags it.
        scene->SetHotSpotActive(1);
        for (const double spotY : places) {
          for (const double spotX : places) {
            SCOPED_TRACE("spot " + std::to_string(spotX) + " " + std::to_string(spotY));
            scene->SetHotSpot(spotX, spotY);
            bool held = false;
            for (size_t i = 0; i < times.size(); ++i) {
              OwnedFrame frame(shape.width, shape.height, ClTime());
              render(scene, times[i], frame);
              EXPECT_FALSE(!shippedBackground[i] && ShowsBackground(frame)) << "at " << times[i];
              if (i >= std::size(between)) held = held || ShowsPoint(frame, spotX, spotY);
            }
            EXPECT_TRUE(held || !SpotCanBeHeld(mode, views, spotX, spotY)) << "the spot is out of frame";
          }
        }
      }
      m_project.RemoveScene(0);
    }
  }
}

// A landscape picture showing a pan, as picked while it had no hot spot:
// under each shipped style, the style's motion check run once the spot is
// set gives every one of the nine places a motion whose classes name it and
// whose frame at an adjust time holds the spot. A locked motion stays.
TEST_F(ShippedMotions, ASpotSetAfterTheMotionGetsAMotionThatShowsIt) {
  const std::vector<std::string> styles = ShippedFiles("Styles", ".STY");
  ASSERT_FALSE(styles.empty());
  const ClStylePreset pan((PresetsFolder() / "Motions" / "PanLeftRight.xml").string().c_str());
  ASSERT_NE(pan.GetRoot(), nullptr);
  const double places[] = {0.15, 0.5, 0.85};
  for (const std::string& path : styles) {
    ClStyle style;
    ASSERT_EQ(style.LoadFile(path.c_str(), nullptr), 1) << path;
    m_project.SetAspectRatio(style.GetAspectRatio());
    m_project.SetBackgroundColor(kBackground);
    const bool wide = m_project.GetOutputAspect() > 1.5;
    for (const double spotY : places) {
      for (const double spotX : places) {
        SCOPED_TRACE(path + ", spot " + std::to_string(spotX) + " " + std::to_string(spotY));
        ClScene* scene = PanOnPositionPicture(pan);
        scene->SetHotSpotActive(1);
        scene->SetHotSpot(spotX, spotY);
        style.RecheckMotion(scene);
        const int caps = style.GetImageCaps(scene);
        EXPECT_EQ(scene->GetMotionCaps() & caps, caps) << scene->GetMotionName().GetText();
        bool held = false;
        for (int i = 0; i < scene->GetAdjustCount(); ++i) {
          OwnedFrame frame(wide ? 160 : 120, 90, ClTime());
          Render(scene, scene->GetAdjustTime(i), frame);
          held = held || ShowsPoint(frame, spotX, spotY);
        }
        EXPECT_TRUE(held) << scene->GetMotionName().GetText();
        m_project.RemoveScene(0);
      }
    }
    // The user's lock keeps the pan whatever the spot.
    ClScene* scene = PanOnPositionPicture(pan);
    scene->UpdateFlags(SCENE_LOCK_MOTION, SCENE_LOCK_MOTION);
    scene->SetHotSpotActive(1);
    scene->SetHotSpot(0.15, 0.15);
    style.RecheckMotion(scene);
    EXPECT_STREQ(scene->GetMotionName().GetText(), "Pan Left to Right");
    m_project.RemoveScene(0);
  }
}

// For a hot spot in any third of a landscape or portrait picture, each
// shipped style has motions whose classes name that place, and each of them
// has the spot in view at an adjust time.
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
            // Near an edge the views stay on the picture, so the spot may
            // be in view at one end of a shifted motion only.
            bool held = false;
            for (int a = 0; a < scene->GetAdjustCount(); ++a) {
              double minX, minY, maxX, maxY;
              scene->GetCameraQuad(scene->GetAdjustTime(a), m_project.GetOutputAspect())
                  .GetBounds(minX, minY, maxX, maxY);
              held = held || (minX < spotX && spotX < maxX && minY < spotY && spotY < maxY);
            }
            EXPECT_TRUE(held) << file;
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
