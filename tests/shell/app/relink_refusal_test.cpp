// A missing photo looked for with Find: a file that is no picture (text or
// sound named like a photo) is refused with a line that names it and says
// why, and the question comes back; the project keeps its link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ui_test_util.h"
#include "imaging/support/image_files.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "platform/win/win.h"
#include "shell/app/missing_file_prompt.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "titles/register_titles.h"

namespace fs = std::filesystem;

namespace {

// Keeps the process-wide state these tests touch within one test: SetUp points VR_REGISTRY_USER at
// the test's own user.reg before the body creates an application, and TearDown takes the variable
// and both hooks away again.
class RelinkRefusal : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    setenv("VR_REGISTRY_USER", Path("user.reg").c_str(), 1);
    RegisterTitleClasses();
  }
  void TearDown() override {
    // The hooks capture the test body's locals by reference, and those are gone by now, so neither
    // may stay installed.
    VrSetModalLoopHook(nullptr);
    VrSetFileDialogHook(nullptr);
    unsetenv("VR_REGISTRY_USER");
    ShowTest::TearDown();
  }
};

}  // namespace

TEST_F(RelinkRefusal, AFileThatIsNoPictureIsRefusedSayingWhyAndTheQuestionComesBack) {
  const std::string moved = WriteJpeg("moved.jpg", 160, 120);
  const std::string project = Path("show.vxp");
  {
    // The author is destroyed before the photo is deleted, so the load below starts from the
    // project file in a fresh application.
    CSlideshowApp author;
    author.InsertScene(moved.c_str(), testshow::Seconds(3), 0, nullptr);
    author.SaveFile(project.c_str(), nullptr);
  }
  fs::remove(moved);
  const std::string letter = Path("letter.jpg");
  // Nine bytes of plain text under a .jpg name: only the content shows that it is no picture.
  testimg::WriteFile(letter, testimg::Bytes{'D', 'e', 'a', 'r', ' ', 'A', 'n', 'n', '\n'});
  const std::string found = WriteJpeg("found.jpg", 160, 120);

  // Find: first the letter, then the photo.
  std::vector<std::string> events;
  VrSetModalLoopHook([&](HWND box) {
    // A box without the Find button is not the question; it is logged as the refusal and closed so
    // that the load can go on.
    if (!GetDlgItem(box, CMissingFilePrompt::kFindButton)) {
      events.push_back("refused: " + uitest::BoxText(box));
      EndDialog(box, IDOK);
      return;
    }
    events.push_back("asked");
    uitest::ClickItem(box, CMissingFilePrompt::kFindButton);
  });
  int chosen = 0;
  VrSetFileDialogHook(
      [&](const VrFileDialogRequest&, int*) { return std::vector<std::string>{chosen++ == 0 ? letter : found}; });
  CSlideshowApp app;
  app.LoadFile(project.c_str(), nullptr);
  // Stops here on any other count, since the lines below index up to events[2].
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "asked");
  EXPECT_NE(events[1].find("refused: "), std::string::npos) << events[1];
  EXPECT_NE(events[1].find(letter), std::string::npos) << events[1];
  EXPECT_NE(events[1].find("not a picture that can be read"), std::string::npos) << events[1];
  EXPECT_EQ(events[2], "asked");
  ASSERT_EQ(app.GetSceneCount(), 1);
  ClScene* scene = app.GetScene(0);
  char link[MAX_PATH] = "";
  scene->GetImageName(link);
  // The scene links the second choice, neither the deleted photo nor the refused letter.
  EXPECT_EQ(std::string(link), found);
  EXPECT_FALSE(scene->GetImage()->IsGivenUp());
  scene->Release();
}
