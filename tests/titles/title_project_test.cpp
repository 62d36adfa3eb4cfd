// A titled scene through a project file: the frame of a reloaded project
// equals the frame rendered before saving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/store/xml_store.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "show/title_font.h"
#include "titles/register_titles.h"

namespace {

using testshow::OwnedFrame;
using testshow::Seconds;

// Gives each test the show fixture's setup plus the title classes, and a helper that turns a
// project at a given time into plain bytes, so two projects can be compared after one is gone.
class TitleProject : public testshow::ShowTest {
 protected:
  void SetUp() override {
    testshow::ShowTest::SetUp();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    RegisterTitleClasses();
  }
  // The bytes are copied out because the frame dies on return. Whole strides are taken, so any row
  // padding counts in comparisons too.
  static std::vector<uint8_t> FrameAt(ClProject& project, double seconds) {
    OwnedFrame frame(320, 240, Seconds(seconds));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    project.RenderFrame(&request);
    const ClBitmap& picture = frame.Picture();
    return std::vector<uint8_t>(picture.pixels, picture.pixels + picture.stride * picture.height);
  }
};

TEST_F(TitleProject, AReloadedProjectDrawsTheSameTitledFrame) {
  const std::string path = Path("titled.vxp");
  std::vector<uint8_t> before;
  {
    // This scope destroys the first project before the second loads, leaving the saved file to
    // carry the title across.
    ClProject project;
    project.InsertScene(WriteJpeg("beach.jpg", 160, 120).c_str(), Seconds(5), 0, nullptr);
    ClScene* scene = Scene(project, 0);
    CTAFXmlStore* preset = new CTAFXmlStore(1);
    ASSERT_TRUE(preset->Open((std::string(VR_BIN_DIR) + "/Presets/Titles/GlowBlock.xml").c_str(), 0, nullptr));
    scene->SetTitle(preset);
    preset->Release();
    ClTitleFont font;
    font.SetFace("DejaVu Serif");
    font.SetStyle(ClTitleFont::kBold);
    font.SetColor(0xFFFFFF);
    scene->SetTitleFont(font);
    scene->SetTitleText("Summer 2024\r\nBeach");
    // 2.5 is the middle of the five-second scene.
    before = FrameAt(project, 2.5);
    project.SaveFile(path.c_str(), nullptr);
  }
  ClProject reloaded;
  reloaded.LoadFile(path.c_str(), nullptr);
  ASSERT_EQ(reloaded.GetSceneCount(), 1);
  // XML parsers turn a raw CR LF into LF, so the exact line break is checked.
  EXPECT_STREQ(Scene(reloaded, 0)->GetTitleText(), "Summer 2024\r\nBeach");
  const std::vector<uint8_t> after = FrameAt(reloaded, 2.5);
  EXPECT_EQ(after, before);
  // The title is there: the frame differs from the picture alone.
  Scene(reloaded, 0)->RemoveTitle();
  // Without this check, two frames both missing the title would pass as equal.
  EXPECT_NE(FrameAt(reloaded, 2.5), before);
}

}  // namespace
