// Whatever a project load accepts, the copy a save writes from it loads
// again as the same show: the damaged file whose saved copy was once
// refused, and the shows that each shipped style makes of real photos.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/scene_part.h"
#include "show/style.h"
#include "show/support/show_fixture.h"
#include "support/effect_fixture.h"

using testshow::Seconds;

namespace {

int EffectType(ClSceneEffect* effect) { return effect ? effect->GetTypeId() : -1; }
int TransitionType(ClTransition* transition) { return transition ? transition->GetTypeId() : -1; }

class ProjectRoundTrip : public testfx::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
  }

  // Saves the project, loads the copy and expects the same show.
  void ExpectCopyLoadsTheSame(ClProject& project, const std::string& name) {
    const std::string path = Path(name);
    project.SaveFile(path.c_str(), nullptr);
    ClProject copy;
    try {
      copy.LoadFile(path.c_str(), nullptr);
    } catch (const ClException& error) {
      FAIL() << "the saved copy is refused: " << error.GetText();
    }
    ASSERT_EQ(copy.GetSceneCount(), project.GetSceneCount());
    EXPECT_EQ(copy.GetDuration(), project.GetDuration());
    for (int i = 0; i < project.GetSceneCount(); ++i) {
      ClScene* a = project.GetScene(i);
      ClScene* b = copy.GetScene(i);
      EXPECT_EQ(a->GetLength(), b->GetLength()) << i;
      EXPECT_EQ(a->GetStoredOverlap(), b->GetStoredOverlap()) << i;
      EXPECT_EQ(EffectType(a->GetEffect()), EffectType(b->GetEffect())) << i;
      EXPECT_EQ(EffectType(a->GetMask()), EffectType(b->GetMask())) << i;
      EXPECT_EQ(EffectType(a->GetTitle()), EffectType(b->GetTitle())) << i;
      EXPECT_STREQ(a->GetTitleText(), b->GetTitleText()) << i;
      EXPECT_EQ(TransitionType(a->GetTransition()), TransitionType(b->GetTransition())) << i;
      EXPECT_STREQ(a->GetMotionName().GetText(), b->GetMotionName().GetText()) << i;
      a->Release();
      b->Release();
    }
  }
};

TEST_F(ProjectRoundTrip, AWipeWhoseMapIsMissingIsSavedAsItWasLoaded) {
  ClProject project;
  project.LoadFile(VR_TEST_DATA_DIR "/show/project-saved-copy-does-not-load.vxp", nullptr);
  ASSERT_EQ(project.GetSceneCount(), 1);
  ClScene* scene = project.GetScene(0);
  ASSERT_NE(scene->GetTransition(), nullptr);
  EXPECT_EQ(scene->GetTransition()->GetTypeId(), 15002);
  scene->Release();
  ExpectCopyLoadsTheSame(project, "wipe.VXP");
  // Saved twice over, it stays the same show.
  ExpectCopyLoadsTheSame(project, "wipe.VXP");
}

TEST_F(ProjectRoundTrip, EachShippedStylesShowSavesAndLoadsAgain) {
  std::vector<std::string> styles;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(VR_BIN_DIR) / "Presets" / "Styles"))
    if (entry.path().extension() == ".STY") styles.push_back(entry.path().string());
  ASSERT_FALSE(styles.empty()) << "the styles are written by the build";
  ClProject project;
  project.Initialize(0);
  for (int i = 0; i < 4; ++i) {
    const std::string photo = WriteJpeg("photo" + std::to_string(i) + ".jpg", i % 2 ? 24 : 40, 30);
    project.InsertScene(photo.c_str(), Seconds(5), i, nullptr);
  }
  ClStyle style;
  project.SetStyle(&style);
  for (const std::string& path : styles) {
    SCOPED_TRACE(path);
    style.SeedRandom(0x2545F491u);
    ASSERT_EQ(style.LoadAndApply(path.c_str(), nullptr), 1);
    ExpectCopyLoadsTheSame(project, "styled.VXP");
  }
  project.ReleaseStyle();
}

}  // namespace
