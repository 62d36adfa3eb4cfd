// The sample project the build writes into the program folder: it opens
// as the user gets it, with its photographs, style, title and tune.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/path_aliases.h"
#include "core/time.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/exif_file.h"
#include "media/audio_track.h"
#include "media/resource_manager.h"
#include "shell/sample/sample_photos.h"
#include "shell/sample/sample_tune.h"
#include "show/enhance_settings.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"
#include "titles/register_titles.h"

namespace fs = std::filesystem;

namespace {

// Tag 274 is the orientation entry of TIFF and EXIF. The value 6, expected below, tells a viewer
// to turn the stored picture a quarter turn clockwise to show it upright.
constexpr int kOrientationTag = 274;
// The title page comes before the photographs, so photograph i is scene kTitlePages + i: the first
// one is scene 1.
constexpr int kTitlePages = 1;

std::string FileNameOf(const char* path) { return fs::path(path).filename().string(); }

// Each test gets a scratch folder of its own and opens the built sample itself, so no project
// state passes from one test to the next.
class SampleProject : public ::testing::Test {
 protected:
  void SetUp() override {
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    // The process id keeps test processes that run side by side from sharing this folder, which
    // TearDown deletes whole.
    m_temp = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("sample-" + std::to_string(getpid()));
    fs::create_directories(m_temp);
    ClPathAliases::Get().Define("TMP", m_temp.c_str());
    char store[MAX_PATH];
    ClResourceManager::GetTempFolder(store);
    fs::create_directories(store);
    // These registrations run again for each test in the same process, so they have to bear being
    // repeated.
    ClEnhanceSettings::Register();
    RegisterEffectClasses();
    RegisterTitleClasses();
  }
  // The project and style are locals of the test body, so they are already gone when their scratch
  // folder is removed.
  void TearDown() override { fs::remove_all(m_temp); }

  // The sample the build writes, opened as the program opens it.
  static void OpenSample(ClProject& project, ClStyle& style) {
    // A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; without that they would go on with an unloaded project.
    const std::string file = std::string(VR_BIN_DIR) + "/Sample.VXP";
    ASSERT_TRUE(fs::is_regular_file(file)) << "the build writes the sample";
    project.Initialize(0);
    // The style stays the caller's object. It is attached before loading, because the test later
    // reads the loaded style's name from that same object.
    project.SetStyle(&style);
    project.LoadFile(file.c_str(), nullptr);
  }

  fs::path m_temp;
};

TEST_F(SampleProject, OpensWithItsPhotographsStyleTitleAndTune) {
  ClProject project;
  ClStyle style;
  ASSERT_NO_FATAL_FAILURE(OpenSample(project, style));

  // This is an ASSERT because the code below fetches scenes by index up to this count.
  ASSERT_EQ(project.GetSceneCount(), kTitlePages + kSamplePhotoCount);
  ClScene* page = project.GetScene(0);
  EXPECT_TRUE(page->GetFlags() & SCENE_TITLE_PAGE);
  EXPECT_STREQ(page->GetTitleText(), "A Summer by the Sea");
  // Each scene fetched with GetScene is paired with a Release, here and in the loops.
  page->Release();
  for (int i = 0; i < kSamplePhotoCount; ++i) {
    ClScene* scene = project.GetScene(kTitlePages + i);
    char name[MAX_PATH] = "";
    scene->GetImageName(name);
    char expected[32];
    // File names count from 1 with two digits, so i = 0 expects Photo01.jpg.
    std::snprintf(expected, sizeof expected, "Photo%02d.jpg", i + 1);
    EXPECT_EQ(FileNameOf(name), expected);
    EXPECT_TRUE(fs::is_regular_file(name)) << name;
    // The photograph stored on its side is shown upright.
    EXPECT_EQ(scene->GetImageRotation(), i == kSampleSidewaysPhoto ? 1 : 0) << name;
    scene->Release();
  }

  EXPECT_STREQ(style.GetName().GetText(), "Seaside Postcard");
  EXPECT_TRUE(project.GetFlags() & PROJECT_USER_SOUNDTRACK);
  ClAudioTrack* track = project.GetSoundtrack();
  ASSERT_EQ(track->GetClipCount(), 1);
  char tune[MAX_PATH] = "";
  track->GetClipFileName(0, tune);
  EXPECT_EQ(FileNameOf(tune), "Summer Tune.mp3");
  // The cast comes before the division so that fractions of a second survive for the 0.1 s
  // tolerance.
  const double seconds = static_cast<double>(track->GetClipLength(0).GetTicks()) / ClTime::kTicksPerSecond;
  EXPECT_NEAR(seconds, kSampleTuneSeconds, 0.1);
  // The style is declared after the project and so is destroyed first; both calls run while the
  // two still exist.
  project.ReleaseStyle();
  project.Clear();
}

// The first show a newcomer exports: its music lasts as long as it does,
// and the Sound page finds it fitted (every scene locked to its length).
TEST_F(SampleProject, TheShowEndsWithItsTune) {
  ClProject project;
  ClStyle style;
  ASSERT_NO_FATAL_FAILURE(OpenSample(project, style));
  const double show = static_cast<double>(project.GetDuration().GetTicks()) / ClTime::kTicksPerSecond;
  const double music = static_cast<double>(project.GetSoundtrack()->GetEnd(false).GetTicks()) / ClTime::kTicksPerSecond;
  EXPECT_NEAR(music, kSampleTuneSeconds, 0.1);
  // Both lengths are measured separately from the loaded project, so a change to the scene lengths
  // or to the tune alone shows up here.
  EXPECT_NEAR(show, music, 0.1) << "the show is " << show << " s, its music " << music << " s";
  for (int i = 0; i < project.GetSceneCount(); ++i) {
    ClScene* scene = project.GetScene(i);
    EXPECT_TRUE(scene->GetFlags() & SCENE_LOCK_LENGTH) << i;
    scene->Release();
  }
  project.ReleaseStyle();
  project.Clear();
}

TEST_F(SampleProject, TheSidewaysPhotographCarriesItsOrientation) {
  char name[32];
  std::snprintf(name, sizeof name, "/Sample/Photo%02d.jpg", kSampleSidewaysPhoto + 1);
  const std::string path = std::string(VR_BIN_DIR) + name;
  ClExifFile exif;
  ASSERT_TRUE(exif.Open(path.c_str()));
  const int tag = exif.GetIfd().FindTag(kOrientationTag);
  // FindTag gives a position in the directory, not the tag's value, and GetNumber takes that
  // position; 0 is a valid one.
  ASSERT_GE(tag, 0);
  EXPECT_EQ(exif.GetIfd().GetNumber(tag, 0), 6);
  exif.Close();
  // Stored on its side: as wide as the others are, though painted upright.
  ClBitmap picture;
  // The bitmap is checked as stored: a loader that applied the orientation would swap width and
  // height and fail here.
  ASSERT_TRUE(picture.LoadFile(path.c_str(), -1, nullptr, ClRgb(0, 0, 0, 255)));
  EXPECT_EQ(picture.width, kSamplePhotoWidth);
  EXPECT_EQ(picture.height, kSamplePhotoHeight);
  picture.Free();
}

}  // namespace
