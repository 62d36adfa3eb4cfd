// Whatever a project load accepts, the copy a save writes from it loads
// again as the same show: the damaged files whose saved copies were once
// refused or lost an effect, and the shows that each shipped style makes of
// real photos.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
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

// The errors reported while the recorder lives.
class ReportedErrors {
 public:
  ReportedErrors() {
    Texts().clear();
    ClException::SetReportHandler([](HWND, const ClException& error) {
      std::lock_guard<std::mutex> hold(Lock());
      Texts().push_back(error.GetText());
    });
  }
  ~ReportedErrors() { ClException::SetReportHandler(nullptr); }
  ReportedErrors(const ReportedErrors&) = delete;
  ReportedErrors& operator=(const ReportedErrors&) = delete;
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> hold(Lock());
    return Texts();
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
};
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

TEST_F(ProjectRoundTrip, AnEffectStaysWhenItsScenesPictureCannotBeRead) {
  // The scene's picture entry holds no bytes; the scene has snow.
  const std::string path = VR_TEST_DATA_DIR "/show/project-snow-picture-fails.vxp";
  ReportedErrors reports;
  ClProject project;
  project.LoadFile(path.c_str(), nullptr);
  ASSERT_EQ(project.GetSceneCount(), 1);
  ClScene* scene = project.GetScene(0);
  EXPECT_EQ(EffectType(scene->GetEffect()), 1004);
  scene->Release();
  // What was reported is the picture's error, named by its place in the show.
  const std::vector<std::string> seen = reports.Get();
  ASSERT_FALSE(seen.empty());
  for (const std::string& text : seen) {
    EXPECT_NE(text.find("Could not load image file"), std::string::npos) << text;
    EXPECT_NE(text.find("(picture 1)"), std::string::npos) << text;
  }
  // The show draws without the picture, and the effect survives saves.
  ExpectCopyLoadsTheSame(project, "snow.VXP");
  ClProject copy;
  copy.LoadFile(Path("snow.VXP").c_str(), nullptr);
  ExpectCopyLoadsTheSame(copy, "snow-again.VXP");
}

TEST_F(ProjectRoundTrip, AMapEntryWithoutAnIdentifierIsDroppedAndTheRestLoads) {
  // An embedded map without "ResID" beside a map reference with an empty
  // one: they name nothing, the snow cannot load, the scene stays.
  ReportedErrors reports;
  ClProject project;
  ASSERT_NO_THROW(project.LoadFile(VR_TEST_DATA_DIR "/show/project-map-without-resid.vxp", nullptr));
  ASSERT_EQ(project.GetSceneCount(), 1);
  ClScene* scene = project.GetScene(0);
  EXPECT_EQ(scene->GetEffect(), nullptr);
  scene->Release();
  EXPECT_FALSE(reports.Get().empty());
  ExpectCopyLoadsTheSame(project, "map.VXP");
  // Every use the load took was given back: with the project gone, the
  // store holds nothing in use.
  ClResourceManager* store = project.GetResourceManager();
  project.Clear();
  for (int list = 0; list < ClResourceManager::kListCount; ++list)
    for (int i = 0; i < store->GetCount(list); ++i) EXPECT_EQ(store->GetAt(list, i)->IsInUse(), 0) << list << " " << i;
}

TEST_F(ProjectRoundTrip, EachDamagedProjectThatLoadsSavesACopyThatLoads) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(VR_TEST_DATA_DIR "/show"))
    if (entry.path().extension() == ".vxp") files.push_back(entry.path().string());
  ASSERT_FALSE(files.empty());
  ReportedErrors reports;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ClProject project;
    try {
      project.LoadFile(file.c_str(), nullptr);
    } catch (const ClErrNonFatal&) {
      continue;  // refused with a message of its own: nothing changed
    }
    try {
      ExpectCopyLoadsTheSame(project, "damaged.VXP");
    } catch (const ClException& error) {
      std::string reported;
      for (const std::string& text : reports.Get()) reported += text + "\n";
      ADD_FAILURE() << error.GetText() << "\n" << reported;
    }
  }
}

}  // namespace
