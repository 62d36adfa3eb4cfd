// The effect list and presets the program ships, as the build drew them
// into the program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "effects/frame_effects.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "support/effect_fixture.h"

using testfx::EffectRef;
using testfx::Picture;
using testfx::SamePixels;
using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

// The application's answers: no bump mask of its own, a white sky mask.
class AppProject : public ClProject {
 public:
  // A picture pass that asks the host for a mask gets a fully set one here, so the clouds are not
  // held back by a real sky analysis.
  int BuildCloudMask(const TPLImage*, const TPLImage*, TPLImage* mask, double, double) override {
    if (!mask) return 0;
    // The comparison turns the library's status into the 1 or 0 that this call returns.
    return TPLFillImage(mask, 0xFFFFFFFFu, TPL_COLOR_RGBA) == TPL_OK;
  }
};

// Turns a path from the effect list into one the test can open: "{PRG}\Presets\A.B" becomes the
// program folder followed by "/Presets/A.B". The alias is replaced only at the very start of the
// path; a path without it just gets its slashes turned.
std::string Expanded(std::string path) {
  const std::string alias = "{PRG}";
  if (path.rfind(alias, 0) == 0) path = VR_BIN_DIR + path.substr(alias.size());
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

struct Entry {
  std::string name;
  std::string file;  // expanded; empty for no effect
};

class ShippedPresets : public testfx::EffectTest {
 protected:
  // Reads the whole list into m_entries in its stored order. A failed assertion here ends the
  // set-up, and the test body is then not run, so the tests can count on a list that opened.
  void SetUp() override {
    EffectTest::SetUp();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    CTAFStoreFile list(VR_BIN_DIR "/Presets/Effects.PBF");
    ASSERT_TRUE(list.GetRoot()) << "the effect list is drawn by the build";
    // The list has no count to read; the first index without a child ends it.
    for (DWORD i = 0;; ++i) {
      CTAFNodeRef child(list.GetRoot()->OpenChildAt(i));
      if (!child) break;
      char text[MAX_PATH] = "";
      Entry entry;
      if (child->GetString("Name", text, sizeof(text), "") >= 0) entry.name = text;
      // The buffer still holds the name, so it is cleared to keep the name from being taken for a
      // file path when the entry has none.
      text[0] = 0;
      if (child->GetString("File", text, sizeof(text), "") >= 0 && text[0]) entry.file = Expanded(text);
      m_entries.push_back(entry);
    }
  }
  std::vector<Entry> m_entries;
};

TEST_F(ShippedPresets, TheListStartsWithNoEffectAndNamesEveryPresetOnce) {
  // This also guards the access to entry 0 below.
  ASSERT_GE(m_entries.size(), 12u);
  EXPECT_EQ(m_entries[0].name, "No effect");
  EXPECT_TRUE(m_entries[0].file.empty());
  std::vector<std::string> names;
  // Entry 0 has no preset to open, so the loops over presets start at 1.
  for (size_t i = 1; i < m_entries.size(); ++i) {
    CTAFStoreFile preset(m_entries[i].file.c_str());
    ASSERT_TRUE(preset.GetRoot()) << m_entries[i].file;
    ClString name;
    ASSERT_TRUE(preset.GetName(name));
    // The names compared are the ones stored in the preset files, not those in the list, so two
    // entries that lead to the same preset fail here even under different list names.
    for (const std::string& other : names) EXPECT_NE(other, name.GetText());
    names.push_back(name.GetText());
    ClBitmap icon;
    EXPECT_TRUE(preset.LoadPresetIcon(icon)) << name.GetText();
    icon.Free();
  }
}

// Renders the effect over a picture at a scene position: frame effects on
// the frame, picture passes on the picture.
void RenderEffect(ClSceneEffect* effect, const Picture& source, Picture& target, double seconds) {
  // The target begins as a copy of the source, so whatever an effect leaves undrawn shows the
  // photo and not stale pixels.
  ASSERT_EQ(TPLCopyImage(&target.bitmap, &source.bitmap), TPL_OK);
  if (auto* frameEffect = dynamic_cast<ClFrameEffect*>(effect)) {
    ClFieldFrame frame(target.bitmap, Seconds(seconds), FRAME_FULL, 1.0f);
    ClSceneRenderRequest request;
    request.frame = &frame;
    // The fraction assumes a scene of five seconds: 1.5 seconds gives 0.3.
    request.fraction = seconds / 5;
    frameEffect->ApplyToFrame(&request);
    return;
  }
  ClSceneEffect::RenderArgs args{&target.bitmap, &source.bitmap, 1.0, Seconds(seconds), 0, 0, 1, 1, 720, 576, 0, 0};
  effect->RenderPicture(args);
}

// The effect is rendered once as loaded from its preset, then saved as XML and as TAF. Each copy
// has to give the same type and exactly the same pixels at the same moment, so a setting that is
// lost or rounded in either format shows up if it changes the frame.
TEST_F(ShippedPresets, EveryPresetSavesIntoBothStoresAndLoadsBackRenderingAlike) {
  Picture source(testfx::DecodedJpeg(720, 540));
  for (size_t i = 1; i < m_entries.size(); ++i) {
    CTAFStoreFile preset(m_entries[i].file.c_str());
    ASSERT_TRUE(preset.GetRoot());
    EffectRef<> original(CreateSceneEffect(preset.GetRoot(), &m_store));
    Picture expected(720, 540);
    RenderEffect(original.get(), source, expected, 1.5);
    for (const DWORD kind : {kStoreTagXML, kStoreTagTAF}) {
      // The index and the extension keep each saved file apart from the others.
      const std::string path = Path("saved" + std::to_string(i) + (kind == kStoreTagXML ? ".xml" : ".taf"));
      {
        // The store lives in its own block and is closed before the file is opened again, so the
        // reload reads what reached the disk.
        CTAFStoreFile saved;
        ASSERT_TRUE(saved.Create(path.c_str(), kind, 1, "Effect"));
        original->Save(saved.GetRoot());
        ASSERT_TRUE(saved.Close());
      }
      CTAFStoreFile reopened(path.c_str());
      ASSERT_TRUE(reopened.GetRoot()) << path;
      EffectRef<> loaded(CreateSceneEffect(reopened.GetRoot(), &m_store));
      ASSERT_EQ(loaded->GetTypeId(), original->GetTypeId());
      Picture rendered(720, 540);
      RenderEffect(loaded.get(), source, rendered, 1.5);
      EXPECT_TRUE(SamePixels(expected.bitmap, rendered.bitmap)) << m_entries[i].file << " through " << path;
    }
  }
}

// Goes through the project's own rendering rather than calling the effect directly, so attaching,
// drawing and removing are tested together on a scaled-down photo.
TEST_F(ShippedPresets, EveryEntryChangesAFrameOfABigPhotoAndEntryZeroRemovesTheEffect) {
  AppProject project;
  project.InsertScene(WriteJpeg("photo.jpg", 4000, 3000).c_str(), Seconds(5), 0, nullptr);
  ClScene* scene = project.GetScene(0);
  scene->Release();  // the project keeps its own
  auto render = [&](OwnedFrame& frame) {
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    project.RenderFrame(&request);
  };
  // Both times lie inside the five-second scene, one early and one near its end.
  const double times[] = {1.0, 4.5};
  // The plain frames have to be drawn before the first effect is attached, because they are the
  // reference for every entry and for the removal at the end.
  std::vector<OwnedFrame*> plain;
  for (const double t : times) {
    plain.push_back(new OwnedFrame(1280, 720, Seconds(t)));
    render(*plain.back());
  }
  for (size_t i = 1; i < m_entries.size(); ++i) {
    CTAFStoreFile preset(m_entries[i].file.c_str());
    ASSERT_TRUE(preset.GetRoot());
    // The scene is reused, so each entry takes the place of the effect set in the round before.
    scene->SetEffect(preset.GetRoot());
    ASSERT_TRUE(scene->GetEffect()) << m_entries[i].file << " attaches";
    EXPECT_EQ(static_cast<DWORD>(scene->GetEffect()->GetTypeId()), preset.GetRoot()->GetDword("hkID", 0));
    // A difference at one of the two times is enough, which lets an effect pass that happens to
    // show nothing at the other.
    bool differs = false;
    for (size_t k = 0; k < std::size(times); ++k) {
      OwnedFrame frame(1280, 720, Seconds(times[k]));
      render(frame);
      differs = differs || !SamePixels(frame.Picture(), plain[k]->Picture());
    }
    EXPECT_TRUE(differs) << m_entries[i].file;
  }
  scene->RemoveEffect();
  EXPECT_FALSE(scene->GetEffect());
  OwnedFrame frame(1280, 720, Seconds(times[0]));
  render(frame);
  // Removal must leave no trace: the frame equals the one drawn before any effect was attached.
  EXPECT_TRUE(SamePixels(frame.Picture(), plain[0]->Picture()));
  for (OwnedFrame* f : plain) delete f;
}

// The mean byte step across the picture's wrap (last column to first, or
// last row to first) and the mean step between neighbours inside it.
void Steps(const ClBitmap& map, bool rows, double& wrap, double& inside) {
  // The same code measures both directions by swapping the axes: "along" is the length that wraps
  // and "across" the number of lines measured. With rows set, a is a row and b a column; otherwise
  // it is the other way round.
  const int along = rows ? map.height : map.width, across = rows ? map.width : map.height;
  auto at = [&](int a, int b, int c) {
    return rows ? map.pixels[a * map.stride + b * 4 + c] : map.pixels[b * map.stride + a * 4 + c];
  };
  double wrapSum = 0, insideSum = 0;
  for (int b = 0; b < across; ++b)
    for (int c = 0; c < 4; ++c) {
      // The bytes are promoted to int before the subtraction, so a step down gives a negative
      // number and not a wrapped one.
      wrapSum += std::abs(at(along - 1, b, c) - at(0, b, c));
      for (int a = 0; a + 1 < along; ++a) insideSum += std::abs(at(a, b, c) - at(a + 1, b, c));
    }
  // Each line has one wrap step but along - 1 inner steps per channel, so a map 256 pixels wide
  // divides the inner sum by 255 times as much. All four channels count, alpha included.
  wrap = wrapSum / (across * 4.0);
  inside = insideSum / (across * 4.0 * (along - 1));
}

TEST_F(ShippedPresets, TiledMapsHaveNoSeam) {
  for (const char* name : {"LightMap.png", "BumpMap.png", "CloudsA.png", "CloudsB.png", "SnowA.png", "SnowB.png"}) {
    ClBitmap map;
    ASSERT_TRUE(
        map.LoadFile((std::string(VR_BIN_DIR "/Presets/Maps/") + name).c_str(), -1, nullptr, ClRgb(0, 0, 0, 255)))
        << name;
    for (const bool rows : {false, true}) {
      double wrap = 0, inside = 0;
      Steps(map, rows, wrap, inside);
      // The wrap is judged against the map's own roughness: with a mean inner step of 2 it may
      // reach 7. The added 1 leaves room for rounding in a nearly flat map, where three times the
      // inner step is close to nothing.
      EXPECT_LE(wrap, inside * 3 + 1) << name << (rows ? " top to bottom" : " left to right");
    }
    map.Free();
  }
}

}  // namespace
