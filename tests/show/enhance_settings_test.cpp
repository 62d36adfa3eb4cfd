/*
 * Tests the picture corrections by applying settings to small drawn bitmaps and comparing the
 * pixels with worked values or with a direct run of the imaging filters. Other tests take the
 * settings through a store node and back, turn and undo red-eye boxes, and correct a storyboard
 * photo. The last tests concern the automatic levels: they are measured once, kept in the
 * settings, shared by copies of any size and by several threads, and measured again when the
 * picture or its boxes change. Bitmaps are released by hand with Free.
 */
#include "show/enhance_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "imaging/tpl/levels_filter.h"
#include "imaging/tpl/sharpen_filter.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"

namespace {

// A store file on disk that lasts as long as the object. Nodes taken from it are declared after it
// in the tests, so they are released before the file is closed.
class Document {
 public:
  Document() {
    const char* dir = std::getenv("TMPDIR");
    // The process id keeps test processes running side by side apart, and the counter keeps
    // documents within one process apart. An unset or empty TMPDIR falls back to /tmp.
    m_path = std::string(dir && *dir ? dir : "/tmp") + "/enhance_" + std::to_string(getpid()) + "_" +
             std::to_string(s_counter++) + ".taf";
    m_file.Create(m_path.c_str(), kStoreTagTAF, 1, nullptr);
  }
  ~Document() {
    // Closed before its file is removed, since the store member would otherwise still have it open
    // at that point.
    m_file.Close();
    std::filesystem::remove(m_path);
  }
  CTAFStoreNode* Root() const { return m_file.GetRoot(); }

 private:
  static inline int s_counter = 0;
  std::string m_path;
  CTAFStoreFile m_file;
};

ClBitmap Flat(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  bitmap.Fill(ClRgb(r, g, b, 255).GetValue(), TPL_COLOR_RGBA);
  return bitmap;
}

// Averages one byte of each pixel; in BGRA order channel 0 is blue, 1 green, 2 red and 3 alpha.
// The bitmap must have at least one pixel, as the sum is divided by the area.
double MeanOfChannel(const ClBitmap& bitmap, int channel) {
  double sum = 0;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) sum += bitmap.pixels[y * bitmap.stride + x * 4 + channel];
  }
  return sum / (bitmap.width * bitmap.height);
}

// A picture with detail for the sharpen and blur stages.
ClBitmap Stripes(int width, int height) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = bitmap.pixels + y * bitmap.stride + x * 4;
      // Blocks 3 pixels wide and 5 high alternate between 60 and 200, starting with 60 in the
      // top-left corner. Pixel (3, 0) is 200, and (3, 5) is 60 again.
      p[0] = p[1] = p[2] = ((x / 3 + y / 5) % 2) ? 200 : 60;
      p[3] = 255;
    }
  }
  return bitmap;
}

// Walks both bitmaps with the stride of the first, so they must share format and row layout.
// Padding bytes at the row ends, if there are any, are compared too.
bool SameBytes(const ClBitmap& a, const ClBitmap& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.height) * a.stride) == 0;
}

// A photograph whose left half is crossed by thin dark lines one pixel wide
// (branches against a sky): the search run on it in full stretches from the
// lines, on a copy a few times smaller (which averages them away) from far
// above them.
constexpr int kLinePeriod = 16;
// Well below the background, whose darkest channel is about 51 with no lift, so the lines alone
// decide where a search on the full picture starts.
constexpr uint8_t kLineLevel = 12;
ClBitmap LinedPicture(int width, int height, int lift) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = bitmap.pixels + y * bitmap.stride + x * 4;
      const bool line = x < width / 2 && (x % kLinePeriod == 0 || y % kLinePeriod == 0);
      // Light rises from 70 on the left to 219 on the right, while blue drops by up to 19 and red
      // gains up to 29 toward the bottom. The channels thus span 51 to 248, and the lift must keep
      // them within a byte: -50 still fits.
      const int light = 70 + 150 * x / width + lift;
      p[0] = static_cast<uint8_t>(line ? kLineLevel : light - 20 * y / height);
      p[1] = static_cast<uint8_t>(line ? kLineLevel : light);
      p[2] = static_cast<uint8_t>(line ? kLineLevel : light + 30 * y / height);
      p[3] = 255;
    }
  }
  return bitmap;
}

// A copy of another size, averaged as the decoders' reductions are.
ClBitmap Resized(const ClBitmap& picture, int width, int height) {
  // Conversion scales to the size of the target, so the same size gives a plain copy. The caller
  // frees the result.
  ClBitmap copy(width, height, TPL_FORMAT_BGRA);
  EXPECT_EQ(TPLConvertImage(&copy, &picture), TPL_OK);
  return copy;
}

// The stretch the search itself finds on a picture (its table's last 0 and
// first 255).
ClPictureLevels SearchedOn(const ClBitmap& picture) {
  TPLLevelsFilter* filter = TPLCreateLevelsFilter();
  EXPECT_EQ(filter->AutoLevelsImage(&picture, 128), TPL_OK);
  // Reads the levels back from the lookup table: low climbs while the next entry is still 0, and
  // high falls while the entry below is still 255. With low starting at 0, a table beginning 0, 0,
  // 0, 5 gives low 2.
  const uint8_t* table = filter->GetTable();
  ClPictureLevels levels;
  while (levels.low < 255 && table[levels.low + 1] == 0) ++levels.low;
  while (levels.high > 0 && table[levels.high - 1] == 255) --levels.high;
  filter->Release();
  return levels;
}

// The picture stretched by the levels as the settings' filter stretches it.
ClBitmap Stretched(const ClBitmap& picture, const ClPictureLevels& levels) {
  ClBitmap copy = Resized(picture, picture.width, picture.height);
  TPLLevelsFilter* filter = TPLCreateLevelsFilter();
  EXPECT_EQ(filter->SetLevels(1.0, levels.low, levels.high, 0, 255), TPL_OK);
  // Filters in place, which is why the function works on a copy: the tests compare the same source
  // again later.
  EXPECT_EQ(filter->Apply(&copy, &copy), TPL_OK);
  filter->Release();
  return copy;
}

// True when the corrected picture is the source stretched by the levels.
bool IsStretchedBy(const ClBitmap& corrected, const ClBitmap& source, const ClPictureLevels& levels) {
  ClBitmap expected = Stretched(source, levels);
  const bool same = SameBytes(corrected, expected);
  expected.Free();
  return same;
}

// Allows a tiny difference because turning a box computes values such as 1 - 0.4, which are not
// exact in floating point.
void ExpectBox(const ClRedEyeBox& box, double left, double top, double right, double bottom) {
  EXPECT_NEAR(box.left, left, 1e-12);
  EXPECT_NEAR(box.top, top, 1e-12);
  EXPECT_NEAR(box.right, right, 1e-12);
  EXPECT_NEAR(box.bottom, bottom, 1e-12);
}

}  // namespace

TEST(EnhanceSettings, BrightnessLiftsTheBlackPoint) {
  // Brightness 0.5 is a = 63: the levels map 0..255 onto 63..255, so black
  // rises by 63 and grey 128 by a = 63 x (255 - 128) / 255, to 159. (With
  // or without automatic levels: a flat picture has no range to stretch.)
  const struct {
    uint8_t level;
    int autoLevels;
    double mean;
  } kCases[] = {{0, 0, 63}, {128, 0, 159}, {128, 1, 159}, {255, 0, 255}};
  for (const auto& c : kCases) {
    ClEnhanceSettings settings;
    settings.SetAutoLevels(c.autoLevels);
    settings.SetBrightness(0.5);
    ClBitmap picture = Flat(32, 24, c.level, c.level, c.level);
    ASSERT_EQ(settings.Apply(&picture), 1);
    // An exact comparison is fine here: all pixels of a flat picture are equal whole numbers, so
    // their mean has no rounding error.
    for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(MeanOfChannel(picture, channel), c.mean);
    picture.Free();
  }
  ClEnhanceSettings settings;
  ClBitmap empty;
  // A bitmap without pixels and a null pointer are both refused with 0.
  EXPECT_EQ(settings.Apply(&empty), 0);
  EXPECT_EQ(settings.Apply(nullptr), 0);
}

TEST(EnhanceSettings, DefaultsRunOnlyTheAutomaticLevels) {
  ClEnhanceSettings settings;
  EXPECT_EQ(settings.GetAutoLevels(), 1);
  EXPECT_EQ(settings.GetGamma(), 1.0);
  // A low-contrast picture is stretched; nothing else changes it.
  // Enough rows that a counter's share of the largest is not rounded away.
  ClBitmap picture(136, 100, TPL_FORMAT_BGRA);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 136; ++x) {
      uint8_t* p = picture.pixels + y * picture.stride + x * 4;
      // The columns run from 60 to 195. After the stretch the first must be 0 and the last, column
      // 135, must be 255.
      p[0] = p[1] = p[2] = static_cast<uint8_t>(60 + x);
      p[3] = 255;
    }
  }
  settings.Apply(&picture);
  EXPECT_EQ(picture.pixels[0], 0);
  EXPECT_EQ(picture.pixels[135 * 4], 255);
  picture.Free();
}

TEST(EnhanceSettings, StoredValuesAndTheirScales) {
  Document document;
  CTAFNodeRef node(document.Root()->CreateKey("ImagePrep"));
  node->SetDouble("sharp", 0.05);
  node->SetDouble("colorred", 0.123);
  node->SetDouble("brightness", 0.25);
  ClEnhanceSettings settings;
  ASSERT_EQ(settings.Load(node.get()), 1);
  // The store holds sharpness divided by 10 and colour divided by 100: 0.05 reads as 0.5 and 0.123
  // as 12.3.
  EXPECT_DOUBLE_EQ(settings.GetSharpness(), 0.5);
  EXPECT_DOUBLE_EQ(settings.GetRed(), 12.3);
  // This differs from freshly made settings, where automatic levels are on: loading a node without
  // the key turns them off.
  EXPECT_EQ(settings.GetAutoLevels(), 0) << "a missing key reads 0";
  EXPECT_EQ(settings.GetGamma(), 1.0) << "a missing gamma is no gamma";
  // A failed load must leave the values alone, because the same settings are saved and compared
  // further down.
  EXPECT_EQ(settings.Load(nullptr), 0);

  // "sharp" 0.05: sharpened with radius 0.6 (the smallest) and threshold 0.5.
  ClBitmap picture = Stripes(48, 40);
  ClBitmap expected = Stripes(48, 40);
  ClBitmap result(48, 40, TPL_FORMAT_BGRA);
  TPLSharpenFilter* sharpen = TPLCreateSharpenFilter();
  sharpen->SetRadius(0.6f);
  sharpen->Apply(&result, &expected, 0.5f, 1.0f);
  sharpen->Release();
  ClEnhanceSettings sharpOnly;
  sharpOnly.Load(node.get());
  // Brightness and colour also came from the node and are set to zero, leaving sharpening as the
  // only stage, so that the result can match the filter's own output byte for byte.
  sharpOnly.SetBrightness(0);
  sharpOnly.SetColorBalance(0, 0, 0);
  sharpOnly.Apply(&picture);
  EXPECT_TRUE(SameBytes(picture, result));
  ClBitmap unchanged = Stripes(48, 40);
  // Guards against a pass in which neither side was changed at all.
  EXPECT_FALSE(SameBytes(picture, unchanged)) << "the stripes were sharpened";
  for (ClBitmap* bitmap : {&picture, &expected, &result, &unchanged}) bitmap->Free();

  // Written back in the stored scales.
  CTAFNodeRef saved(document.Root()->CreateKey("Saved"));
  settings.Save(saved.get());
  EXPECT_DOUBLE_EQ(saved->GetDouble("sharp", 0), 0.05);
  // Red was multiplied by 100 on loading and divided again on saving, which may cost the last bit.
  EXPECT_NEAR(saved->GetDouble("colorred", 0), 0.123, 1e-15);
  // The source node had no gamma; the 1.0 assumed for it is written out explicitly.
  EXPECT_EQ(saved->GetDouble("gamma", 0), 1.0);
  ClEnhanceSettings reread;
  reread.Load(saved.get());
  EXPECT_TRUE(reread.IsSame(settings));
}

TEST(EnhanceSettings, GammaZeroFromADocumentStillLightsThePicture) {
  Document document;
  CTAFNodeRef node(document.Root()->CreateKey("Zero"));
  node->SetDouble("gamma", 0);
  ClEnhanceSettings settings;
  settings.Load(node.get());
  // A stored 0 stays 0, unlike a missing key, which reads as 1.0.
  EXPECT_EQ(settings.GetGamma(), 0);
  ClBitmap picture = Flat(8, 8, 128, 128, 128);
  settings.Apply(&picture);  // the smallest gamma, as stored
  EXPECT_NE(picture.pixels[0], 128);
  picture.Free();
}

TEST(EnhanceSettings, SofteningBlursWithTheRadius) {
  ClEnhanceSettings settings;
  settings.SetAutoLevels(0);
  // A negative sharpness blurs instead of sharpening.
  settings.SetSharpness(-2);
  ClBitmap picture = Stripes(40, 30);
  settings.Apply(&picture);
  // Blurred stripes move toward their mean.
  int extremes = 0;
  // Looks along row 15 and stays 5 pixels away from the sides. A pixel still at exactly 60 or 200
  // was not blended with its neighbours.
  for (int x = 5; x < 35; ++x) {
    const uint8_t v = picture.pixels[15 * picture.stride + x * 4];
    if (v == 200 || v == 60) ++extremes;
  }
  EXPECT_EQ(extremes, 0);
  picture.Free();
}

TEST(EnhanceSettings, RotationTurnsTheBoxesToo) {
  ClEnhanceSettings settings;
  ASSERT_EQ(settings.AddBox({0.1, 0.2, 0.3, 0.4}, 50), 1);
  EXPECT_EQ(settings.SetRotation(1), 1);
  // A clockwise quarter turn takes (x, y) to (1 - y, x). The old bottom 0.4 gives the new left
  // 0.6, the old top 0.2 gives the right 0.8, and left and right become top and bottom.
  ExpectBox(settings.GetBox(0), 0.6, 0.1, 0.8, 0.3);
  settings.SetRotation(2);
  settings.SetRotation(3);
  // The steps to 2, 3 and back to 0 complete the full circle, so the box has to return to where it
  // started.
  settings.SetRotation(0);
  ExpectBox(settings.GetBox(0), 0.1, 0.2, 0.3, 0.4);
  EXPECT_EQ(settings.GetRotation(), 0);

  ClEnhanceSettings noBoxes;
  // With no boxes to turn the call returns 0, but the rotation is taken all the same.
  EXPECT_EQ(noBoxes.SetRotation(3), 0);
  EXPECT_EQ(noBoxes.GetRotation(), 3);
  ClBitmap picture = Flat(40, 30, 1, 2, 3);
  picture.pixels[0] = 99;  // top-left, B
  noBoxes.ApplyRotation(&picture);
  EXPECT_EQ(picture.width, 30);
  EXPECT_EQ(picture.height, 40);
  // A quarter turn counter-clockwise moves the top-left pixel to the bottom left.
  EXPECT_EQ(picture.pixels[39 * picture.stride], 99);
  picture.Free();
}

TEST(EnhanceSettings, RedEyeBoxesFormALinearHistory) {
  ClEnhanceSettings settings;
  const struct {
    ClRedEyeBox box;
    int added;
  } kCases[] = {{{0.0, 0.1, 0.2, 0.3}, 0},
                {{0.1, 0.1, 1.0, 0.3}, 0},
                {{0.3, 0.1, 0.2, 0.3}, 0},
                {{0.1, 0.1, 0.2, 0.3}, 1},
                {{0.1, 0.1, 0.2, 0.3}, 0}};
  // Refused in turn are a left edge on the border, a right edge on the border, a box whose left
  // lies beyond its right, and at the end an exact repeat of the box just accepted.
  for (const auto& c : kCases) EXPECT_EQ(settings.AddBox(c.box, 10), c.added);
  EXPECT_EQ(settings.GetActiveBoxCount(), 1);

  settings.ClearRedEye();
  settings.AddBox({0.1, 0.1, 0.2, 0.2}, 1);  // A
  settings.AddBox({0.3, 0.3, 0.4, 0.4}, 2);  // B
  settings.AddBox({0.5, 0.5, 0.6, 0.6}, 3);  // C
  // Two undos leave A active, with B and C waiting to be redone.
  settings.UndoRedEye();
  settings.UndoRedEye();
  int canUndo, canRedo;
  settings.GetUndoRedoState(&canUndo, &canRedo);
  EXPECT_TRUE(canUndo);
  EXPECT_TRUE(canRedo);
  settings.AddBox({0.7, 0.7, 0.8, 0.8}, 4);  // D replaces the redo tail
  EXPECT_EQ(settings.GetActiveBoxCount(), 2);
  // B and C are dropped for good when D is added: A and D are all that is left, and there is
  // nothing to redo.
  EXPECT_EQ(settings.GetTotalBoxCount(), 2);
  ExpectBox(settings.GetBox(1), 0.7, 0.7, 0.8, 0.8);
  EXPECT_EQ(settings.GetBoxFactor(1), 4);
  settings.GetUndoRedoState(&canUndo, &canRedo);
  EXPECT_FALSE(canRedo);

  // Saving keeps only the active boxes.
  settings.AddBox({0.2, 0.6, 0.3, 0.7}, 5);
  settings.UndoRedEye();  // active 2 of 3
  Document document;
  CTAFNodeRef node(document.Root()->CreateKey("Boxes"));
  settings.Save(node.get());
  EXPECT_EQ(node->GetDword("numboxes", 0), 2u);
  EXPECT_TRUE(node->ValueExists("boxleft1"));
  // Stored boxes are numbered from 0, so two boxes use the suffixes 0 and 1.
  EXPECT_FALSE(node->ValueExists("boxleft2"));
  ClEnhanceSettings reread;
  reread.Load(node.get());
  EXPECT_EQ(reread.GetTotalBoxCount(), 2);
  EXPECT_FALSE(reread.IsSame(settings)) << "the redo tail is not stored";

  ClEnhanceSettings copy;
  copy.CopyFrom(settings);
  // Copying takes the active boxes and leaves the undone one behind, just as saving does, so the
  // copy equals the settings read back.
  EXPECT_EQ(copy.GetTotalBoxCount(), 2);
  EXPECT_TRUE(copy.IsSame(reread));
  EXPECT_EQ(copy.IsDifferent(reread), 0);
}

TEST(EnhanceSettings, ClicksOnRedEyesAddBoxesUpToALimit) {
  ClBitmap picture = Flat(100, 80, 90, 90, 90);
  // A red disc around (30, 40).
  for (int y = 34; y <= 46; ++y) {
    for (int x = 24; x <= 36; ++x) {
      // Keeps the pixels within about 5.5 of the centre, a disc that fits inside the 13 x 13
      // square being scanned.
      if ((x - 30) * (x - 30) + (y - 40) * (y - 40) > 30) continue;
      uint8_t* p = picture.pixels + y * picture.stride + x * 4;
      p[0] = 30;
      p[1] = 30;
      p[2] = 230;
    }
  }
  ClEnhanceSettings settings;
  ASSERT_EQ(settings.AddRedEyeAt(30, 40, &picture), 1);
  ASSERT_EQ(settings.GetActiveBoxCount(), 1);
  const ClRedEyeBox box = settings.GetBox(0);
  // The click is given in pixels and the box in fractions of the picture: x = 30 of 100 is 0.30,
  // which the box has to enclose.
  EXPECT_LT(box.left, 0.30);
  EXPECT_GT(box.right, 0.30);
  // A click on an eye that already has its box still reports success, although nothing is added.
  EXPECT_EQ(settings.AddRedEyeAt(30, 40, &picture), 1);
  EXPECT_EQ(settings.GetActiveBoxCount(), 1) << "the same click adds one box";
  EXPECT_EQ(settings.AddRedEyeAt(70, 40, &picture), 0) << "nothing red there";

  // With automatic levels off, the drop in red measured below comes from the red-eye box and not
  // from a stretch.
  settings.SetAutoLevels(0);
  settings.Apply(&picture);
  EXPECT_LT(picture.pixels[40 * picture.stride + 30 * 4 + 2], 150) << "the eye lost its red";

  ClEnhanceSettings full;
  // Runs one past the constant and so adds 101 boxes. Each starts 0.0009 further right than the
  // one before, so none is refused as a repeat.
  for (int i = 0; i <= ClEnhanceSettings::kMaxActiveBoxes; ++i) {
    const double left = 0.001 + i * 0.0009;
    ASSERT_EQ(full.AddBox({left, 0.5, left + 0.0005, 0.6}, 1), 1);
  }
  EXPECT_EQ(full.GetActiveBoxCount(), 101);
  EXPECT_EQ(full.AddRedEyeAt(30, 40, &picture), 0);
  picture.Free();
}

TEST(EnhanceSettings, StoryboardPhotosApplyThemWhenRegistered) {
  // From here on a photo's correction is made as ClEnhanceSettings. Without this the dynamic_cast
  // to a reference below would throw.
  ClEnhanceSettings::Register();
  {
    ClResourceManager store;
    ClBitmap picture = Flat(400, 300, 0, 0, 0);
    ClResImageThumb* photo = store.CreateThumbImage(&picture, nullptr, true);
    // Freed before the photo is rebuilt, so later decodes cannot rely on the caller's pixels.
    picture.Free();
    auto& settings = dynamic_cast<ClEnhanceSettings&>(photo->GetCorrection());
    settings.SetBrightness(0.5);
    photo->SetRotation(1);
    photo->Rebuild(nullptr);
    const ClBitmap& thumbnail = photo->GetThumbnail();
    // The 400 x 300 picture turned by a quarter is 300 x 400, and its thumbnail is half of that.
    EXPECT_EQ(thumbnail.width, 150);
    EXPECT_EQ(thumbnail.height, 200);
    EXPECT_EQ(thumbnail.pixels[0], 63) << "brightened black";
    {
      // The photo's full bitmap is read while this lock is held.
      ClResourceLock hold(photo, nullptr);
      EXPECT_EQ(photo->GetBitmap()->width, 300);
      EXPECT_EQ(photo->GetBitmap()->pixels[0], 63);
    }
    // Decoding again applies the settings to the original once, not twice.
    photo->Rebuild(nullptr);
    // A second pass over pixels already corrected would lift 63 by another 63 x (255 - 63) / 255,
    // to about 110.
    EXPECT_EQ(photo->GetThumbnail().pixels[0], 63);
    photo->RemoveUser();
  }
  // Undoes Register so that later tests get no corrections from here. The store and its photos
  // went out of scope just before.
  RegisterImageCorrectionMaker(nullptr);
}

TEST(EnhanceSettings, EveryCopyOfAPictureGetsTheSameAutomaticLevels) {
  ClBitmap full = LinedPicture(1600, 1200, 0);
  // The preview's full picture, an export's of 960 and of 320, and a
  // thumbnail made from a reduced decode of 400.
  ClBitmap large = Resized(full, 960, 720);
  ClBitmap small = Resized(full, 320, 240);
  // The thumbnail below goes through two reductions, 1600 to 400 and 400 to 200, as opposed to one
  // for the other copies.
  ClBitmap decoded = Resized(full, 400, 300);
  ClBitmap thumbnail = Resized(decoded, 200, 150);
  // The search run on each copy itself finds levels far apart.
  EXPECT_LT(SearchedOn(full).low, kLineLevel + 10);
  // These two checks show that the picture is a hard case: searched directly, the full size starts
  // near the lines at 12, while the small copy, with the lines averaged away, starts more than 30
  // above them.
  EXPECT_GT(SearchedOn(small).low, kLineLevel + 30);

  ClPictureLevels first;
  for (const ClBitmap* copy : {&full, &large, &small, &thumbnail}) {
    SCOPED_TRACE(copy->width);
    // New settings for each copy, so that each one is measured by itself and not served from
    // levels kept earlier.
    ClEnhanceSettings settings;
    ClBitmap applied = Resized(*copy, copy->width, copy->height);
    settings.Apply(&applied);
    ClPictureLevels levels;
    ASSERT_TRUE(settings.GetMeasuredLevels(&levels));
    // The full picture comes first in the list and sets the levels that the others must meet
    // within 2.
    if (copy == &full) first = levels;
    EXPECT_NEAR(levels.low, first.low, 2);
    EXPECT_NEAR(levels.high, first.high, 2);
    EXPECT_TRUE(IsStretchedBy(applied, *copy, levels)) << "the measured levels are what is applied";
    applied.Free();
  }
  for (ClBitmap* copy : {&full, &large, &small, &decoded, &thumbnail}) copy->Free();
}

TEST(EnhanceSettings, LevelsMeasuredOnceServeEveryCopyUntilThePictureOrItsBoxesChange) {
  ClEnhanceSettings settings;
  ClBitmap full = LinedPicture(1600, 1200, 0);
  ClBitmap small = Resized(full, 320, 240);
  ClBitmap applied = Resized(small, 320, 240);
  // Measures on the 320 x 240 copy; the levels kept from it are then used for the full picture.
  settings.Apply(&applied);
  applied.Free();
  ClPictureLevels kept;
  ASSERT_TRUE(settings.GetMeasuredLevels(&kept));

  // The full picture, drawn later, gets the levels kept, exactly.
  applied = Resized(full, 1600, 1200);
  settings.Apply(&applied);
  EXPECT_TRUE(IsStretchedBy(applied, full, kept));
  applied.Free();

  // A copy made after the settings were copied gets them too.
  ClEnhanceSettings copied;
  copied.CopyFrom(settings);
  ClPictureLevels carried;
  ASSERT_TRUE(copied.GetMeasuredLevels(&carried));
  EXPECT_EQ(carried.low, kept.low);
  EXPECT_EQ(carried.high, kept.high);

  // Another picture (a file replaced) is measured afresh.
  ClBitmap other = LinedPicture(800, 600, -50);
  applied = Resized(other, 800, 600);
  settings.Apply(&applied);
  applied.Free();
  ClPictureLevels measured;
  ASSERT_TRUE(settings.GetMeasuredLevels(&measured));
  // The other picture is 50 levels darker. Had the kept levels been reused, low would not have
  // moved.
  EXPECT_LT(measured.low, kept.low - 20);

  // A red patch on a grey ramp: once a red-eye box darkens it, the levels
  // stretch from it.
  ClBitmap ramp(400, 300, TPL_FORMAT_BGRA);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      uint8_t* p = ramp.pixels + y * ramp.stride + x * 4;
      const bool red = x >= 170 && x < 230 && y >= 120 && y < 180;
      // The ramp goes from 60 to 219. The patch has blue and green at 30 and red at 250, and lies
      // away from the borders.
      p[0] = p[1] = static_cast<uint8_t>(red ? 30 : 60 + 160 * x / 400);
      p[2] = static_cast<uint8_t>(red ? 250 : 60 + 160 * x / 400);
      p[3] = 255;
    }
  }
  applied = Resized(ramp, 400, 300);
  settings.Apply(&applied);
  applied.Free();
  ASSERT_TRUE(settings.GetMeasuredLevels(&measured));
  EXPECT_GE(measured.low, 60);
  // In pixels the box spans 168 to 232 across and 117 to 183 down, a little more than the patch.
  // Adding it has to make the kept levels invalid.
  ASSERT_EQ(settings.AddBox({0.42, 0.39, 0.58, 0.61}, 2), 1);
  applied = Resized(ramp, 400, 300);
  settings.Apply(&applied);
  applied.Free();
  ASSERT_TRUE(settings.GetMeasuredLevels(&measured));
  // With its red taken away the patch is dark in all channels, near 30, so the stretch now starts
  // there and no longer at the ramp's 60.
  EXPECT_LE(measured.low, 35);
  for (ClBitmap* picture : {&full, &small, &other, &ramp}) picture->Free();
}

TEST(EnhanceSettings, CopiesCorrectedOnSeveralThreadsAtOnceShareOneMeasure) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  const int widths[kThreads] = {1600, 960, 320, 200};
  ClBitmap full = LinedPicture(1600, 1200, 0);
  std::vector<ClBitmap> copies;
  for (const int width : widths) copies.push_back(Resized(full, width, width * 3 / 4));
  // One object shared by all the threads without a lock in the test, so Apply itself has to cope
  // with being called at the same time.
  ClEnhanceSettings settings;
  // Sized before the threads start. Each thread appends only to its own entry, so the results need
  // no lock.
  std::vector<std::vector<ClBitmap>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const ClBitmap& copy = copies[static_cast<size_t>(t)];
        ClBitmap applied(copy.width, copy.height, TPL_FORMAT_BGRA);
        (void)TPLConvertImage(&applied, &copy);
        settings.Apply(&applied);
        results[static_cast<size_t>(t)].push_back(applied);
      }
    });
  }
  // The results and the kept levels are read after all threads have ended.
  for (std::thread& thread : threads) thread.join();
  ClPictureLevels kept;
  ASSERT_TRUE(settings.GetMeasuredLevels(&kept));
  for (int t = 0; t < kThreads; ++t) {
    for (ClBitmap& result : results[static_cast<size_t>(t)]) {
      // Which copy is measured first depends on timing, so the test expects no particular levels.
      // It requires that every result, in every round, was stretched by the one pair that was
      // kept.
      EXPECT_TRUE(IsStretchedBy(result, copies[static_cast<size_t>(t)], kept)) << widths[t];
      result.Free();
    }
    copies[static_cast<size_t>(t)].Free();
  }
  full.Free();
}
