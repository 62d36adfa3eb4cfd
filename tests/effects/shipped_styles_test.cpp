// The styles the program ships, as the build wrote them into the program
// folder: everything they name is there, and each styles a show of twenty
// photographs without an error.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "imaging/tpl/image.h"
#include "media/audio_track.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"
#include "show/style_file.h"
#include "show/style_preset.h"
#include "show/support/show_fixture.h"
#include "support/effect_fixture.h"

using testshow::Seconds;

namespace {

constexpr int kPhotos = 20;
// Seeds far apart, so that the first draws differ.
constexpr uint32_t kSeeds[] = {0x2545F491u, 0x9E3779B9u};

// The report handler captures nothing, so its count lives at namespace scope; being atomic, it
// stays right if errors are reported from more than one thread.
std::atomic<int> g_reports{0};

// The application's answer to the sky effects: a white sky mask.
class AppProject : public ClProject {
 public:
  int BuildCloudMask(const TPLImage*, const TPLImage*, TPLImage* mask, double, double) override {
    if (!mask) return 0;
    return TPLFillImage(mask, 0xFFFFFFFFu, TPL_COLOR_RGBA) == TPL_OK;
  }
};

// The folder is read anew on each call and the order of the result is whatever the file system
// gives, so no test may depend on which style comes first. The extension is compared with its
// case.
std::vector<std::string> StyleFiles() {
  std::vector<std::string> styles;
  const std::filesystem::path folder = std::filesystem::path(VR_BIN_DIR) / "Presets" / "Styles";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".STY") styles.push_back(entry.path().string());
  }
  return styles;
}

// The preset is a temporary that is gone when the statement ends; only the answer whether it had a
// root is kept.
bool Opens(const char* path) { return ClStylePreset(path).GetRoot() != nullptr; }

// Pictures and music are only looked up on disk after their path is resolved, not decoded. A
// folder of that name does not count.
bool Exists(const char* path) { return std::filesystem::is_regular_file(ResolveStylePath(path).GetText()); }

class ShippedStyles : public testfx::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    ClException::SetReportHandler([](HWND, const ClException&) { g_reports.fetch_add(1); });
    // The count is shared by the whole program, so each test starts it again from zero.
    g_reports.store(0);
  }
  void TearDown() override {
    // The handler is taken away before the fixture is torn down, so later tests do not add to this
    // count.
    ClException::SetReportHandler(nullptr);
    EffectTest::TearDown();
  }
};

// Every list entry's preset opens, with the sound it names.
void ExpectListOpens(const ClStyleList& list, const char* what) {
  for (int i = 0; i < list.GetCount(); ++i) {
    EXPECT_TRUE(Opens(list.GetPresetPath(i))) << what << " " << list.GetAt(i)->GetFile().GetText();
    const ClString& sound = list.GetAt(i)->GetSound();
    if (!sound.IsEmpty()) {
      EXPECT_TRUE(Opens(sound)) << what << " sound " << sound.GetText();
    }
  }
}

TEST_F(ShippedStyles, EverythingAStyleNamesIsInstalled) {
  const std::vector<std::string> styles = StyleFiles();
  ASSERT_FALSE(styles.empty()) << "the styles are written by the build";
  // Collects the parts seen over all styles. A single style may leave parts out, but each part has
  // to turn up in at least one.
  std::set<std::string> used;
  for (const std::string& path : styles) {
    SCOPED_TRACE(path);
    ClStyleFile file;
    ASSERT_EQ(file.Open(path.c_str(), 1), 1);
    ClString name;
    file.GetName(name);
    EXPECT_FALSE(name.IsEmpty());
    ClStyle style;
    ASSERT_EQ(style.LoadFile(path.c_str(), nullptr), 1);
    // The table holds references into the style, so it may not outlive this round of the loop.
    const struct {
      const char* what;
      const ClStyleList& list;
    } lists[] = {{"motion", style.GetMotions()}, {"title", style.GetTitles()},   {"transition", style.GetTransitions()},
                 {"mask", style.GetMasks()},     {"filter", style.GetFilters()}, {"sound", style.GetSounds()}};
    for (const auto& l : lists) {
      ExpectListOpens(l.list, l.what);
      if (l.list.GetCount() > 0) used.insert(l.what);
    }
    // These three are presets and have to open as such; the four below are plain files and only
    // have to exist.
    for (const ClString* preset :
         {&style.GetTitlePageTitle(), &style.GetTitlePageMotion(), &style.GetTitlePageTransition()}) {
      if (!preset->IsEmpty()) {
        EXPECT_TRUE(Opens(*preset)) << preset->GetText();
      }
    }
    for (const ClString* file :
         {&style.GetTitlePageImage(), &style.GetBackgroundImage(), &style.GetMusicFile(), &style.GetLoopFile()}) {
      if (!file->IsEmpty()) {
        EXPECT_TRUE(Exists(*file)) << file->GetText();
      }
    }
    if (!style.GetTitlePageImage().IsEmpty()) used.insert("title page");
    if (!style.GetBackgroundImage().IsEmpty()) used.insert("background");
    if (!style.GetLoopFile().IsEmpty()) used.insert("loop");
  }
  // Between them the shipped styles use every part of a style.
  EXPECT_EQ(used.size(), 9u);
}

// One show of twenty photographs goes from style to style, as the user
// tries them one after the other.
TEST_F(ShippedStyles, EachStylesTwentyPhotos) {
  AppProject project;
  project.Initialize(0);
  for (int i = 0; i < kPhotos; ++i) {
    // Photos 0, 3, 6 up to 18 are upright, seven in all, and the other thirteen are wide, so the
    // styles meet both shapes.
    const bool portrait = i % 3 == 0;
    const std::string photo = WriteJpeg("photo" + std::to_string(i) + ".jpg", portrait ? 24 : 40, portrait ? 36 : 30);
    project.InsertScene(photo.c_str(), Seconds(5), i, nullptr);
  }
  ClStyle style;
  // The project is handed the address of a local that is destroyed before the project itself,
  // which is why the style is released at the end of the test.
  project.SetStyle(&style);
  for (uint32_t seed : kSeeds) {
    for (const std::string& path : StyleFiles()) {
      SCOPED_TRACE(path + ", seed " + std::to_string(seed));
      // Seeding before each style makes its draws independent of the styles tried before it, so a
      // failure can be repeated from the seed in the trace.
      style.SeedRandom(seed);
      try {
        ASSERT_EQ(style.LoadAndApply(path.c_str(), nullptr), 1);
      } catch (const ClException& error) {
        FAIL() << typeid(error).name();
      }
      // A style with a title page puts one scene in front of the photos, giving 21 scenes instead
      // of 20. A page left over from the previous style would make the count wrong.
      const int pages = style.GetTitlePageImage().IsEmpty() ? 0 : 1;
      ASSERT_EQ(project.GetSceneCount(), kPhotos + pages);
      // The title page is skipped, since the scene length and motion checked here are those of the
      // photos.
      for (int i = pages; i < project.GetSceneCount(); ++i) {
        ClScene* scene = project.GetScene(i);
        EXPECT_EQ(scene->GetLength(), style.GetSceneLength());
        EXPECT_FALSE(scene->GetMotionName().IsEmpty()) << "scene " << i;
        scene->Release();
      }
      ClAudioTrack* track = project.GetSoundtrack();
      // Holds in both directions: a style with music must add a clip, and one without must not
      // keep the clip of the style before.
      EXPECT_EQ(track->GetClipCount() > 0, !style.GetMusicFile().IsEmpty());
      if (!style.GetLoopFile().IsEmpty()) {
        EXPECT_EQ(style.GetAutoFit(), 1);
        // The soundtrack has to reach at least to the end of the show.
        EXPECT_GE(track->GetEnd(false), project.GetDuration());
      }
    }
  }
  // Checked once after all seeds and styles, so an error that was reported but not thrown in any
  // round still fails the test.
  EXPECT_EQ(g_reports.load(), 0);
  project.ReleaseStyle();
}

}  // namespace
