/*
 * Checks how a style changes a project's scenes: their motion, length, overlap, mask, title page,
 * title colour and background. The fixture writes small motion, mask and style files to a
 * temporary folder; a test loads a style, joins it to a project with SetStyle, which already
 * applies it, and then reads the scenes. Random choices are repeated under many seeds. The style
 * is a local declared after its project and so destroyed first, which is why the tests call
 * ReleaseStyle before they end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/store/store_file.h"
#include "media/resource.h"
#include "show/change_codes.h"
#include "show/change_listener.h"
#include "show/style_preset.h"
#include "support/style_fixture.h"

using testshow::Child;
using testshow::Seconds;
using testshow::TitleMask;
using testshow::WriteMotion;
using testshow::WriteStyle;
using testshow::WriteText;

namespace {

constexpr int kSeeds = 24;

// Remembers every code the hub delivers.
class CodeLog : public ClChangeListener {
 public:
  int OnChange(int code, int) override {
    codes.push_back(code);
    return 0;
  }
  int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
  std::vector<int> codes;
};

// A project whose host answers the style's question about the user's locks.
class AskingProject : public ClProject {
 public:
  // A result of 1 lets the style clear the locks it can act on, and 0 keeps them; the call count
  // shows whether the question was put at all.
  int ConfirmOverride() override {
    ++asked;
    return answer;
  }
  int answer = 0;
  int asked = 0;
};

class StyleApply : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    TitleMask::Register();
    std::filesystem::create_directories(Path("Motions"));
    std::filesystem::create_directories(Path("Maps"));
    // The fixture's Path folder is the one the styles below name as {TMP}. With just one motion
    // for each picture shape, the fitting choice is certain whatever the random seed.
    WriteMotion(Path("Motions/Wide.xml"), "Wide", IMAGE_CAPS_LANDSCAPE, 1.1);
    WriteMotion(Path("Motions/Tall.xml"), "Tall", IMAGE_CAPS_PORTRAIT, 1.3);
    // MskTitlePos 16 is 0x10, the centre bit; the mask test reads it back as TITLE_AREA_CENTER.
    WriteText(Path("Maps/Oval.xml"), "<SceneMask hkID=\"1001\" Name=\"Oval\" MskTitlePos=\"16\"/>");
  }

  // A style with the two motions, one mask at the given chance and a title page
  // when asked for.
  std::string WriteTwoMotionStyle(const char* name, DWORD maskChance, bool titlePage) {
    const std::string path = Path(name);
    const std::string page = titlePage ? WriteJpeg("page.jpg", 64, 48) : std::string();
    EXPECT_TRUE(WriteStyle(path, kStoreTagXML, [&](CTAFStoreNode* root) {
      CTAFNodeRef general = Child(root, "General");
      // These values differ from the 5 s the test scenes start with, so a length of 3 s or an
      // overlap of 0.5 s shows that the style was applied.
      general->SetDouble("SceneLength", 3.0);
      general->SetDouble("SceneOverlap", 0.5);
      CTAFNodeRef motions = Child(root, "Motions");
      motions->SetString("RootDir", "{TMP}\\Motions");
      Child(motions.get(), "M0")->SetString("File", "Wide.xml");
      Child(motions.get(), "M1")->SetString("File", "Tall.xml");
      CTAFNodeRef masks = Child(root, "Masks");
      masks->SetString("RootDir", "{TMP}\\Maps");
      masks->SetDword("Chance", maskChance);
      Child(masks.get(), "M0")->SetString("File", "Oval.xml");
      if (titlePage) {
        CTAFNodeRef pageNode = Child(root, "TitlePage");
        pageNode->SetString("Image", "{TMP}\\page.jpg");
        // Longer than the general 3 s, so a test can tell the page's own length from that of the
        // other scenes.
        pageNode->SetDouble("Length", 4.0);
        pageNode->SetString("Motion", "{TMP}\\motions\\WIDE.xml");
      }
    }));
    return path;
  }

  // Five real JPEG pictures, portrait and landscape by turns.
  void AddPhotos(ClProject& project) {
    for (int i = 0; i < 5; ++i) {
      const bool portrait = i % 2 == 1;
      // Pictures 1 and 3 are portrait (60 by 90), while 0, 2 and 4 are landscape (96 by 64).
      const std::string photo = WriteJpeg("photo" + std::to_string(i) + ".jpg", portrait ? 60 : 96, portrait ? 90 : 64);
      project.InsertScene(photo.c_str(), Seconds(5), project.GetSceneCount(), nullptr);
    }
  }
};

TEST_F(StyleApply, EveryPictureGetsTheMotionOfItsShapeAndLocksAreKept) {
  ClProject project;
  AddPhotos(project);
  ClScene* locked = Scene(project, 2);
  // The second argument holds the flags to set; the 0 leaves the others as they are.
  locked->UpdateFlags(0, SCENE_LOCK_MOTION | SCENE_LOCK_LENGTH);
  // The lock holds off the style, not a direct call, so 7 s still takes effect here and must
  // outlast each Apply.
  locked->SetLength(Seconds(7));
  ClStyle style;
  ASSERT_EQ(style.LoadFile(WriteTwoMotionStyle("Two.STY", 0, false).c_str(), nullptr), 1);
  project.SetStyle(&style);
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    style.SeedRandom(testshow::SpreadSeed(seed));
    style.Apply(nullptr);
    for (int i = 0; i < 5; ++i) {
      ClScene* scene = Scene(project, i);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", scene " + std::to_string(i));
      // Checked before the locked scene is skipped, since its locks do not cover the overlap. The
      // last of the five scenes has no next one and so no overlap.
      EXPECT_EQ(scene->GetOverlapWithNext(), i < 4 ? Seconds(0.5) : ClTime());
      if (i == 2) {
        EXPECT_STREQ(scene->GetMotionName(), "");
        EXPECT_EQ(scene->GetLength(), Seconds(7));
        continue;
      }
      EXPECT_STREQ(scene->GetMotionName(), i % 2 ? "Tall" : "Wide");
      EXPECT_EQ(scene->GetLength(), Seconds(3));
    }
  }
  project.ReleaseStyle();
}

TEST_F(StyleApply, NewAndRebuiltPicturesGetAFittingMotion) {
  ClProject project;
  ClStyle style;
  ASSERT_EQ(style.LoadFile(WriteTwoMotionStyle("Two.STY", 0, false).c_str(), nullptr), 1);
  project.SetStyle(&style);
  // Inserting through the style sets motion and length at once, with no call to Apply.
  style.InsertImageFile(WriteJpeg("tall.jpg", 40, 80).c_str(), 0, nullptr);
  style.InsertImageFile(WriteJpeg("wide.jpg", 80, 40).c_str(), 1, nullptr);
  ClScene* tall = Scene(project, 0);
  EXPECT_STREQ(tall->GetMotionName(), "Tall");
  EXPECT_EQ(tall->GetLength(), Seconds(3));
  // Read only after the second picture is in, because a last scene has nothing to overlap with.
  EXPECT_EQ(tall->GetOverlapWithNext(), Seconds(0.5));
  EXPECT_STREQ(Scene(project, 1)->GetMotionName(), "Wide");
  // A portrait picture that shows a landscape motion gets its own again.
  ClStylePreset wide(Path("Motions/Wide.xml").c_str());
  tall->LoadKeyframes(wide.GetRoot());
  // The project takes the scene's index and passes the check on to its style, which replaces the
  // motion only if it does not suit the picture.
  project.RecheckMotion(0);
  EXPECT_STREQ(tall->GetMotionName(), "Tall");
  project.ReleaseStyle();
}

TEST_F(StyleApply, PictureAndTextClasses) {
  const struct {
    double x, y;
    int area;
  } spots[] = {{0.3, 0.7, 0x40}, {0.5, 0.5, 0x10}, {0.7, 0.3, 0x4}, {0.0, 0.0, 0x1}, {0.69, 0.31, 0x10}, {1, 1, 0x100}};
  // The area is one bit of a 3 by 3 grid, 1 shifted left by row * 3 + column. For (0.3, 0.7) that
  // is row 2, column 0, so bit 6 or 0x40. The bounds belong to the outer thirds: 0.3 still counts
  // as first and 0.7 already as last, while 0.31 and 0.69 fall in the middle.
  for (const auto& s : spots) EXPECT_EQ(ClStyle::ClassifyArea(s.x, s.y), s.area) << s.x << ", " << s.y;

  ClProject project;
  project.InsertScene(WriteJpeg("wide.jpg", 90, 60).c_str(), Seconds(5), 0, nullptr);
  ClScene* scene = Scene(project, 0);
  ClStyle style;
  EXPECT_EQ(style.GetImageCaps(scene), IMAGE_CAPS_LANDSCAPE);
  scene->SetHotSpot(0.5, 0.5);
  scene->SetHotSpotActive(1);
  // The low bits are the hot spot's area as ClassifyArea gives it: the centre, 0x10.
  EXPECT_EQ(style.GetImageCaps(scene), 0x2010);
  EXPECT_EQ(style.GetImageCaps(nullptr), 0);

  const struct {
    const char* text;
    int caps;
  } texts[] = {
      {"Happy Birthday", 0x1011},
      {"", 0x1021},
      {"One two three four\nand more\nlines", 0x1022},
      {"Short\nline two is long enough to pass\nthree\nfour, and a tail to reach ninety bytes of text", 0x1041},
      {"Four words are here\nline two is long enough to pass\nthree\nfour and a tail to reach ninety bytes", 0x1042},
      {"1\n2\n3\n4\n5\n6\n7", 0x1081},
  };
  // The fourth and fifth texts differ mainly in their first line, one word against four, which
  // moves the class from 0x1041 to 0x1042. The empty text gets 0x1021, not the 0x1011 of a short
  // title.
  for (const auto& t : texts) EXPECT_EQ(style.ClassifyTitleText(scene, t.text), t.caps) << t.text;

  // A face set vertically ('@') has the vertical class in place of the horizontal.
  const std::string vertical = Path("Vertical.STY");
  ASSERT_TRUE(WriteStyle(vertical, kStoreTagTAF, [](CTAFStoreNode* root) {
    CTAFNodeRef general = Child(root, "General");
    Child(general.get(), "FontInfo")->SetString("Font", "@Mincho");
  }));
  ASSERT_EQ(style.LoadFile(vertical.c_str(), nullptr), 1);
  // Against 0x1011 for the same text above, 0x1000 has given way to 0x2000 and the low bits are
  // unchanged.
  EXPECT_EQ(style.ClassifyTitleText(scene, "Happy Birthday"), 0x2011);
}

TEST_F(StyleApply, TheTitleColourStandsOutAgainstThePicture) {
  ClProject project;
  AddSolid(project, Seconds(5), 0, 0, 0);
  AddSolid(project, Seconds(5), 255, 255, 255);
  ClStyle style;
  const std::string path = Path("Colours.STY");
  ASSERT_TRUE(WriteStyle(path, kStoreTagTAF, [](CTAFStoreNode* root) {
    CTAFNodeRef font = Child(Child(root, "General").get(), "FontInfo");
    font->SetString("Font", "Arial");
    font->SetDword("DarkColor", 0x102030);
    font->SetDword("LightColor", 0xF0E0D0);
  }));
  ASSERT_EQ(style.LoadFile(path.c_str(), nullptr), 1);
  ClTitleFont font;
  // Scene 0 is black and gets the light colour; scene 1 is white and gets the dark one.
  style.ChooseTitleColour(Scene(project, 0), font);
  EXPECT_EQ(font.GetColor(), 0xF0E0D0);
  style.ChooseTitleColour(Scene(project, 1), font);
  EXPECT_EQ(font.GetColor(), 0x102030);
  // Without a picture the style's font stands as it was last chosen.
  ClTitleFont plain;
  // The font passed in is new, so the dark colour can only come from the style, which kept it from
  // the white scene. Swapping the two calls above would change the expected value.
  style.ChooseTitleColour(nullptr, plain);
  EXPECT_EQ(plain.GetColor(), 0x102030);
}

TEST_F(StyleApply, MaskChanceZeroNeverAddsOneAndHundredAlways) {
  ClProject project;
  AddSolid(project, Seconds(5), 90, 90, 90);
  ClScene* scene = Scene(project, 0);
  // The order matters: the pass at 100 comes last, leaving a mask on the scene and a style file
  // with chance 100 for the checks after the loop.
  for (const DWORD chance : {0u, 100u}) {
    ClStyle style;
    ASSERT_EQ(style.LoadFile(WriteTwoMotionStyle("Masks.STY", chance, false).c_str(), nullptr), 1);
    int masked = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      style.SeedRandom(testshow::SpreadSeed(seed));
      // Starts each try without a mask, so the count reflects this pick and not an earlier one.
      scene->RemoveMask();
      style.PickMask(scene);
      masked += scene->GetMask() != nullptr;
    }
    EXPECT_EQ(masked, chance ? 200 : 0) << "chance " << chance;
  }
  ASSERT_NE(scene->GetMask(), nullptr);
  EXPECT_EQ(scene->GetMask()->GetTitleArea(), TITLE_AREA_CENTER);
  // A lock keeps the mask from being picked.
  scene->RemoveMask();
  scene->UpdateFlags(0, SCENE_LOCK_MASK);
  ClStyle style;
  // The file still holds chance 100, so without the lock this pick would certainly add a mask.
  ASSERT_EQ(style.LoadFile(Path("Masks.STY").c_str(), nullptr), 1);
  style.PickMask(scene);
  EXPECT_EQ(scene->GetMask(), nullptr);
}

TEST_F(StyleApply, TheTitlePageIsMadeOnceReusedAndRemoved) {
  ClProject project;
  AddPhotos(project);
  ClStyle style;
  ASSERT_EQ(style.LoadFile(WriteTwoMotionStyle("Page.STY", 0, true).c_str(), nullptr), 1);
  project.SetStyle(&style);
  // Round 0 sees the page made by SetStyle and round 1 the scenes after another Apply. Five photos
  // and one page make 6 both times; a page added again would make 7.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(project.GetSceneCount(), 6) << "round " << round;
    ClScene* page = Scene(project, 0);
    EXPECT_EQ(page->GetFlags() & (SCENE_TITLE_PAGE | SCENE_STYLE_TITLE_PAGE),
              SCENE_TITLE_PAGE | SCENE_STYLE_TITLE_PAGE);
    EXPECT_EQ(page->GetLength(), Seconds(4));
    EXPECT_STREQ(page->GetMotionName(), "Wide");  // found whatever the case of the stored path
    // The page pushed the first photo to index 1, where it has the general length.
    EXPECT_EQ(Scene(project, 1)->GetLength(), Seconds(3));
    style.Apply(nullptr);
  }
  // A style without a title page takes away the page the earlier one made, so the first photo is
  // scene 0 again.
  ASSERT_EQ(style.LoadAndApply(WriteTwoMotionStyle("NoPage.STY", 0, false).c_str(), nullptr), 1);
  ASSERT_EQ(project.GetSceneCount(), 5);
  EXPECT_EQ(Scene(project, 0)->GetFlags() & SCENE_TITLE_PAGE, 0u);
  project.ReleaseStyle();
}

TEST_F(StyleApply, ReapplyingABackgroundPictureKeepsOneUseOfIt) {
  WriteJpeg("sand.jpg", 64, 36);
  const std::string path = Path("Sand.STY");
  ASSERT_TRUE(WriteStyle(path, kStoreTagTAF, [](CTAFStoreNode* root) {
    Child(root, "General");
    Child(root, "Background")->SetString("Image", "{TMP}\\sand.jpg");
  }));
  ClProject project;
  ClStyle style;
  ASSERT_EQ(style.LoadFile(path.c_str(), nullptr), 1);
  project.SetStyle(&style);
  style.Apply(nullptr);
  style.Apply(nullptr);
  EXPECT_EQ(project.GetBackgroundType(), BACKGROUND_PICTURE);
  ClResourceManager* store = project.GetResourceManager();
  // The style stores the picture with the {TMP} alias, but the resource is looked up by its full
  // path.
  ClResource* picture = store->FindByFile(ClResourceManager::kPrepList, Path("sand.jpg").c_str());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->IsInUse(), 1);
  project.ReleaseStyle();
}

TEST_F(StyleApply, ApplyingPostsStyleAppliedThroughTheProject) {
  ClProject project;
  AddSolid(project, Seconds(5), 10, 20, 30);
  ClStyle style;
  project.SetStyle(&style);
  for (const int notify : {1, 0}) {
    // Created after SetStyle and anew for each pass, so it holds just the codes from the Apply
    // below. With notifications on, that is one CHANGE_STYLE_APPLIED, and with them off none.
    CodeLog log;
    project.EnableNotify(notify);
    style.Apply(nullptr);
    EXPECT_EQ(log.Count(CHANGE_STYLE_APPLIED), notify) << "notifications " << notify;
  }
  project.EnableNotify(1);
  project.ReleaseStyle();
  EXPECT_EQ(style.GetProject(), nullptr);
}

TEST_F(StyleApply, LocksAreClearedOnlyWhenTheHostAgrees) {
  for (const int answer : {0, 1}) {
    SCOPED_TRACE("answer " + std::to_string(answer));
    AskingProject project;
    project.answer = answer;
    AddSolid(project, Seconds(9), 10, 20, 30);
    // The mask lock is not the style's to clear: it has no masks.
    Scene(project, 0)->UpdateFlags(0, SCENE_LOCK_LENGTH | SCENE_LOCK_MASK);
    ClStyle style;
    project.SetStyle(&style);
    // SetStyle applies the style and so puts the question once, although the scene has two locks.
    EXPECT_EQ(project.asked, 1);
    const uint32_t expected = answer ? SCENE_LOCK_MASK : SCENE_LOCK_LENGTH | SCENE_LOCK_MASK;
    EXPECT_EQ(Scene(project, 0)->GetFlags(), expected);
    // With the lock gone the scene takes 5 s from a style that loaded no file; with it kept, the 9
    // s stay.
    EXPECT_EQ(Scene(project, 0)->GetLength(), answer ? Seconds(5) : Seconds(9));
    project.ReleaseStyle();
  }
}

TEST_F(StyleApply, TheProjectFileKeepsTheStylePath) {
  const std::string stylePath = WriteTwoMotionStyle("Kept.STY", 0, false);
  const std::string projectPath = Path("show.vxp");
  {
    ClProject project;
    AddPhotos(project);
    ClStyle style;
    ASSERT_EQ(style.LoadFile("{TMP}\\Kept.STY", nullptr), 1);
    // Applies the style before saving, so the file holds scenes of 3 s.
    project.SetStyle(&style);
    project.SaveFile(projectPath.c_str(), nullptr);
    project.ReleaseStyle();
  }
  ClProject project;
  ClStyle style;
  // The style is attached while still empty, because LoadFile reads the saved style into the one
  // the project already has.
  project.SetStyle(&style);
  project.LoadFile(projectPath.c_str(), nullptr);
  // The path comes back with its alias unexpanded, exactly as it was given to the first style.
  EXPECT_STREQ(style.GetPath(), "{TMP}\\Kept.STY");
  // Both motions are there, so loading read the style file itself and not just its path.
  EXPECT_EQ(style.GetMotions().GetCount(), 2);
  // Loading reads the style without applying it.
  EXPECT_EQ(Scene(project, 0)->GetLength(), Seconds(3));
  project.ReleaseStyle();
}

}  // namespace
