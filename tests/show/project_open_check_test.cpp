#include "show/project_open_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/res_image_thumb.h"
#include "show/change_listener.h"
#include "support/show_fixture.h"

using testshow::Seconds;
using testshow::ShowTest;

namespace {

// Counts what the hub delivers while it lives.
class ChangeCounter : public ClChangeListener {
 public:
  int OnChange(int, int) override {
    ++m_count;
    return 0;
  }
  int m_count = 0;
};

class ProjectOpenCheck : public ShowTest {};

std::string DamagedFile(const char* name) { return std::string(VR_TEST_DATA_DIR "/show/") + name; }

TEST_F(ProjectOpenCheck, TriesTheFileWithoutAWordOrAQuestionAndThrowsWhatTheLoadWould) {
  // A project that links a photo and a copy of it whose photo is gone.
  const std::string photo = WriteJpeg("photo.jpg", 320, 240);
  ClProject made;
  made.InsertScene(photo.c_str(), Seconds(3), 0, nullptr);
  const std::string whole = Path("whole.vxp"), moved = Path("moved.vxp");
  made.SaveFile(whole.c_str(), nullptr);
  made.SaveFile(moved.c_str(), nullptr);

  ChangeCounter changes;
  EXPECT_EQ(CheckProjectOpens(whole.c_str(), nullptr), ClProjectOpenCheck::kOpens);
  std::filesystem::remove(photo);
  // A moved photo refuses nothing: only the real load may ask the user for
  // it, or it loads as a missing picture.
  EXPECT_NO_THROW(CheckProjectOpens(moved.c_str(), nullptr));
  try {
    CheckProjectOpens(DamagedFile("project-embedded-sound-4gib.vxp").c_str(), nullptr);
    ADD_FAILURE() << "a damaged sound entry was taken";
  } catch (const ClErrProjectEntry& error) {
    EXPECT_STREQ(error.GetText(), "The file is damaged or incomplete: its sound a.wav cannot be read.");
  }
  EXPECT_THROW(CheckProjectOpens(DamagedFile("project-scene-count-huge.vxp").c_str(), nullptr), ClErrNoStoredScenes);
  EXPECT_THROW(CheckProjectOpens(Path("none.vxp").c_str(), nullptr), ClErrFileLoad);
  EXPECT_EQ(changes.m_count, 0);
}

TEST_F(ProjectOpenCheck, APictureTheFileKeepsThatDoesNotDecodeIsNamedByItsPlaceInTheShow) {
  // Two scenes; the second shows a JPEG kept in the file that ends after
  // its first marker.
  ClProject project;
  const std::string damaged = DamagedFile("project-embedded-jpeg-damaged.vxp");
  project.LoadFile(damaged.c_str(), nullptr);
  AddSolid(project, Seconds(2), 1, 2, 3);
  project.MoveScene(0, 1);
  ASSERT_EQ(project.GetSceneCount(), 2);
  ClResImage* picture = Scene(project, 1)->GetImage();
  try {
    ClResourceLock hold(picture, nullptr);
    ADD_FAILURE() << "a damaged picture decoded";
  } catch (const ClErrBitmapLoad& error) {
    EXPECT_STREQ(error.GetText(), "Could not load image file. \n(picture 2)");
  }
}

}  // namespace
