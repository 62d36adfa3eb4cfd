// The title presets the build writes into the program folder: each loads,
// draws every text its Caps accept inside 16:9 and 4:3 frames, and every
// class of text finds one that a scene without a mask accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/store/xml_store.h"
#include "media/support/media_fixture.h"
#include "show/title_font.h"
#include "support/title_fixture.h"
#include "titles/title_timing_effect.h"

namespace {

using titletest::Picture;

// Goes over the preset files twice. The first test loads each into a title effect, gives it sample
// texts its Caps allow and examines the box of drawn pixels; the second reads only Caps and Area
// from the stores and looks for a match for every combination of text classes. The bits below are
// tested against Caps, where a text needs one bit from each of three groups: first line, number of
// lines and direction.
constexpr DWORD kShortFirst = 0x1;
constexpr DWORD kLongFirst = 0x2;
constexpr DWORD kLineClasses[] = {0x10, 0x20, 0x40, 0x80};
constexpr DWORD kHorizontal = 0x1000;
constexpr DWORD kVertical = 0x2000;
constexpr int kAreaCenter = 16;

std::vector<std::string> PresetFiles() {
  std::vector<std::string> files;
  const std::filesystem::path folder = std::filesystem::path(VR_BIN_DIR) / "Presets" / "Titles";
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
  return files;
}

// `classes` holds all the bits a preset's Caps must contain for this text to be tried on it.
struct Text {
  const char* what;
  std::string text;
  const char* face;
  DWORD classes;
};

class ShippedTitles : public testmedia::MediaTest {
 protected:
  void SetUp() override {
    testmedia::MediaTest::SetUp();
    DefinePathAliases();
    // Points the PRG alias at the build's program folder, the same root PresetFiles searches.
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    RegisterTitleClasses();
  }
  testmedia::Store m_store;
};

TEST_F(ShippedTitles, EveryPresetDrawsTheTextsItAcceptsInsideTheFrame) {
  const std::string one = "\xE5\xA4\x8F";  // U+590F
  const Text texts[] = {
      {"one line", "Summer 2024", "DejaVu Serif", kShortFirst | 0x10 | kHorizontal},
      {"three lines", "Summer 2024\r\nBeach\r\nWith friends", "DejaVu Sans", kShortFirst | 0x20 | kHorizontal},
      {"six lines", "One\r\nTwo\r\nThree\r\nFour\r\nFive\r\nSix", "DejaVu Sans", kShortFirst | 0x40 | kHorizontal},
      {"vertical", one + one, "@Droid Sans Fallback", kShortFirst | 0x10 | kVertical},
  };
  const std::vector<std::string> files = PresetFiles();
  // Without a minimum, an empty folder would let the loop below pass with nothing checked.
  ASSERT_GE(files.size(), 10u) << "the presets are written by the build";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CTAFXmlStore* node = new CTAFXmlStore(1);
    ASSERT_TRUE(node->Open(file.c_str(), 0, nullptr));
    // A preset brings neither text nor font; both are set by the test further down.
    EXPECT_EQ(node->ValueExists("Text"), FALSE);
    EXPECT_EQ(node->ValueExists("Font"), FALSE);
    ClEffectTitleTiming title(&m_store);
    ASSERT_TRUE(title.Load(node));
    node->Release();
    const int caps = title.GetCaps();
    for (const Text& t : texts) {
      // All bits must match, not just one. Caps of 0x1011 take "one line" (0x1011) but not "three
      // lines" (0x1021), which is then skipped and not counted as a failure.
      if ((DWORD(caps) & t.classes) != t.classes) continue;
      ClTitleFont font;
      font.SetFace(t.face);
      font.SetColor(0xF0F0F0);
      title.SetFont(font);
      title.SetText(t.text.c_str());
      for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{720, 576}}) {
        Picture picture(w, h);
        // The 720 by 576 frame has pixels wider than they are high: 720 times 1.0667 is 768, and
        // 768 to 576 is 4:3. The 1280 by 720 frame is 16:9 with square pixels.
        ClFrame frame = picture.Frame(FRAME_FULL, w == 720 ? 1.0667f : 1.0f);
        title.GetCaption().Render(&frame, 0.5);
        const Picture::Box ink = picture.Ink();
        EXPECT_FALSE(ink.Empty()) << t.what << " " << w;
        // An empty box has no edges worth comparing, and its failure is already recorded.
        if (ink.Empty()) continue;
        // Ink on the outermost row or column fails, since a text cut off by the frame would look
        // just the same.
        EXPECT_GT(ink.left, 0) << t.what << " " << w;
        EXPECT_GT(ink.top, 0) << t.what << " " << w;
        EXPECT_LT(ink.right, w - 1) << t.what << " " << w;
        EXPECT_LT(ink.bottom, h - 1) << t.what << " " << w;
      }
    }
  }
}

TEST_F(ShippedTitles, EveryClassOfTextFindsAPresetWithoutAMask) {
  std::vector<std::pair<int, int>> presets;  // Caps, Area
  for (const std::string& file : PresetFiles()) {
    CTAFXmlStore* node = new CTAFXmlStore(1);
    ASSERT_TRUE(node->Open(file.c_str(), 0, nullptr));
    // A value missing from the file reads as 0: no Caps match no text, and no Area counts as
    // unmasked.
    presets.emplace_back(int(node->GetDword("Caps", 0)), int(node->GetDword("Area", 0)));
    node->Release();
  }
  // Two kinds of first line, four line classes and two directions make 16 combinations, and a
  // single preset may serve several.
  for (DWORD first : {kShortFirst, kLongFirst})
    for (DWORD lines : kLineClasses)
      for (DWORD face : {kHorizontal, kVertical}) {
        const DWORD t = first | lines | face;
        bool found = false;
        for (const auto& [caps, area] : presets)
          found = found || ((DWORD(caps) & t) == t && (area == 0 || area == kAreaCenter));
        EXPECT_TRUE(found) << std::hex << t;
      }
}

}  // namespace
