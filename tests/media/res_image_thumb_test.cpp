/*
 * Checks the bitmaps a picture store hands out for display: small thumbnails, the shrinking levels
 * behind them, export-sized decodes and converted copies shared between views. Pictures are either
 * patterns made in memory or JPEG and PNG files written by the fixture. A test gets a resource
 * from a store, holds it through a lock or view object, and checks the bitmap it was lent while
 * that holder lives. Scope is therefore part of most checks: leaving a block gives the picture
 * back. Where scenes matter, a fake project is attached to the store and lists which resource each
 * scene shows and at which scales.
 */
#include "media/res_image_thumb.h"
#include "imaging/support/bitmap_psnr.h"
#include "media/res_image_prep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "core/store/store_node.h"
#include "media/reduced_jpeg.h"
#include "support/fake_project.h"
#include "support/media_fixture.h"
#include "support/pump_until.h"

using testmedia::Document;
using testmedia::FakeProject;
using testmedia::MediaTest;
using testmedia::Store;

namespace {

// A picture with a smooth pattern, so scaled copies can be compared.
ClBitmap Pattern(int width, int height) {
  // Blue rises from left to right and green from top to bottom, with red and alpha constant, so a
  // turned, shifted or badly scaled copy gives different pixels. The ramps stop just short of 255:
  // at width 400 the last column is 399 * 255 / 400 = 254.
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.pixels + static_cast<ptrdiff_t>(y) * bitmap.stride;
    for (int x = 0; x < width; ++x) {
      row[x * 4 + 0] = static_cast<uint8_t>(x * 255 / width);
      row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / height);
      row[x * 4 + 2] = 128;
      row[x * 4 + 3] = 255;
    }
  }
  return bitmap;
}

// The pattern is freed before the resource is returned, so the tests that later lock it or take
// its levels rely on the resource not needing the caller's bitmap any more.
ClResImageThumb* InMemory(Store& store, int width, int height) {
  ClBitmap picture = Pattern(width, height);
  ClResImageThumb* thumb = store.CreateThumbImage(&picture, nullptr, true);
  picture.Free();
  return thumb;
}

}  // namespace

// The longer side becomes 200 and the other follows in proportion: 3000 x 2000 gives 200 x 133. A
// side that would vanish is held at one pixel, as 1000 x 3 scales to a height of 0.6 and gives 1.
TEST_F(MediaTest, ThumbnailsFitTwoHundredPixels) {
  const struct {
    int width, height, thumbWidth, thumbHeight;
  } kCases[] = {{4000, 3000, 200, 150}, {3000, 4000, 150, 200}, {500, 500, 200, 200},
                {3000, 2000, 200, 133}, {1000, 3, 200, 1},      {2, 900, 1, 200}};
  for (const auto& c : kCases) {
    int w, h;
    ClResImageThumb::ThumbnailSize(c.width, c.height, &w, &h);
    EXPECT_EQ(w, c.thumbWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.thumbHeight) << c.width << "x" << c.height;
  }
  // Real photos linked from files: the thumbnail comes from a reduced decode.
  for (const auto& c : {kCases[0], kCases[1]}) {
    Store store;
    const std::string path = WriteJpeg("photo.jpg", c.width, c.height);
    // The counter is static and shared with the tests run before this one, so only the difference
    // means anything. Making a thumbnail from a file must cost exactly one decode.
    const int decodes = ClResImage::GetDecodeCount();
    ClResImageThumb* thumb = store.GetThumbImageByFile(path.c_str(), nullptr);
    EXPECT_EQ(ClResImage::GetDecodeCount(), decodes + 1);
    EXPECT_EQ(thumb->GetThumbnail().width, c.thumbWidth);
    EXPECT_EQ(thumb->GetThumbnail().height, c.thumbHeight);
    EXPECT_EQ(thumb->GetThumbnail().format, TPL_FORMAT_BGRA);
    EXPECT_EQ(thumb->GetLoadState(), RESOURCE_NOT_LOADED) << "making the thumbnail loads nothing";
  }
}

TEST_F(MediaTest, ReducedDecodeMakesTheSameThumbnail) {
  const std::string path = WriteJpeg("big.jpg", 1600, 1200);
  ClBitmap reduced;
  int fullWidth = 0, fullHeight = 0;
  // 400 is the least width the caller will accept, not the width it gets. The decoder may stop at
  // any reduced size from 400 up to just below 1600, and still reports the size of the whole
  // picture.
  ASSERT_TRUE(DecodeReducedJpegFile(path.c_str(), 400, reduced, &fullWidth, &fullHeight));
  EXPECT_EQ(fullWidth, 1600);
  EXPECT_EQ(fullHeight, 1200);
  EXPECT_LT(reduced.width, 1600);
  EXPECT_GE(reduced.width, 400);
  ClBitmap full;
  ASSERT_TRUE(full.LoadFile(path.c_str(), -1, nullptr, ClRgb(0, 0, 0, 255)));
  // The two decodes differ in size, so both are scaled to the same 200 x 150 before they are
  // compared. The 35 dB asked for allows a root mean square error of about 4.5 levels out of 255.
  ClBitmap a(200, 150, TPL_FORMAT_BGRA), b(200, 150, TPL_FORMAT_BGRA);
  ASSERT_EQ(TPLConvertImage(&a, &reduced), TPL_OK);
  ASSERT_EQ(TPLConvertImage(&b, &full), TPL_OK);
  EXPECT_GE(testimg::Psnr(a, b), 35.0);
  for (ClBitmap* bitmap : {&reduced, &full, &a, &b}) bitmap->Free();
  // Not a JPEG: no reduced decode.
  testimg::WriteFile(Path("not.jpg"), {'B', 'M', 0, 0});
  EXPECT_FALSE(DecodeReducedJpegFile(Path("not.jpg").c_str(), 200, reduced, &fullWidth, &fullHeight));
}

// Each level is 0.72 of the one before it, with the fraction cut off at each step: 1000, 720, 518
// (from 518.4), 372 (from 372.96), 267. Working from the full width instead would give 268 for the
// fourth. Small levels are not made: 100 x 80 gets 72 but not 51, and 60 x 60 would start at 43
// and gets none.
TEST_F(MediaTest, PyramidLevelsShrinkBySeventyTwoPercent) {
  const struct {
    int width, height;
    std::vector<int> widths;
  } kCases[] = {{1000, 750, {720, 518, 372, 267, 192, 138, 99, 71}}, {100, 80, {72}}, {60, 60, {}}};
  for (const auto& c : kCases) {
    Store store;
    ClResImageThumb* thumb = InMemory(store, c.width, c.height);
    ClResourceLock hold(thumb, nullptr);
    std::vector<int> widths;
    for (int k = 1; k <= ClResImageThumb::kPyramidLevels; ++k) {
      const ClBitmap& level = thumb->GetLevel(k);
      // A level that was not made is still a valid reference, to an empty bitmap of width 0, so
      // callers test for pixels and not for a null pointer.
      if (!level.HasPixels()) {
        EXPECT_EQ(level.width, 0);
        continue;
      }
      widths.push_back(level.width);
      EXPECT_EQ(level.format, TPL_FORMAT_BGRA);
    }
    EXPECT_EQ(widths, c.widths) << c.width << "x" << c.height;
  }
  Store store;
  ClResImageThumb* thumb = InMemory(store, 1000, 750);
  {
    ClResourceLock hold(thumb, nullptr);
    EXPECT_EQ(thumb->GetLevel(1).height, 540);
    // The search gives the smallest level that is still wide enough: level 4 is 267 wide and level
    // 5 only 192.
    EXPECT_EQ(thumb->FindLevel(200), 4);
    EXPECT_EQ(thumb->GetLevel(4).width, 267);
    // Level 1 is 720 wide, so no level serves 1000 and the answer is -1. The full picture is not
    // counted as a level here.
    EXPECT_EQ(thumb->FindLevel(1000), -1);
    // The expected memory size is a formula, not a sum of the levels' real buffers: the picture's
    // 3,000,000 bytes times 1 + 0.72 + 0.72 squared and so on. The term for k = 0 is the picture
    // itself.
    double factor = 0;
    for (int k = 0; k <= ClResImageThumb::kPyramidLevels; ++k) factor += std::pow(0.72, k);
    EXPECT_EQ(thumb->GetMemorySize(), static_cast<int64_t>(1000 * 750 * 4 * factor));
  }
  thumb->Rebuild(nullptr);
  EXPECT_EQ(thumb->GetThumbnail().width, 200);
  // The height tells which bitmap the thumbnail was sized from. The 267 x 200 level gives 200 *
  // 200 / 267 = 149.8, cut to 149, where the full 1000 x 750 picture would give 150.
  EXPECT_EQ(thumb->GetThumbnail().height, 149);
}

TEST_F(MediaTest, RotationTurnsTheDecodedPictureAndItsThumbnail) {
  FakeProject host;
  Store store;
  store.SetProject(&host);
  ClResImageThumb* thumb = InMemory(store, 400, 300);
  // Scenes 0 and 2 show the picture and scene 1 shows none, so the rebuild must ask the project to
  // recheck just 0 and 2.
  host.m_scenes = {{thumb, {}}, {nullptr, {}}, {thumb, {}}};
  thumb->SetRotation(1);
  thumb->Rebuild(nullptr);
  EXPECT_EQ(thumb->GetThumbnail().width, 150);
  EXPECT_EQ(thumb->GetThumbnail().height, 200);
  EXPECT_EQ(host.m_rechecked, (std::vector<int>{0, 2}));
  // Locked after the turn was set, the decoded picture comes out turned as well: 400 x 300 becomes
  // 300 x 400, in step with its 150 x 200 thumbnail.
  ClResourceLock hold(thumb, nullptr);
  EXPECT_EQ(thumb->GetBitmap()->width, 300);
  EXPECT_EQ(thumb->GetBitmap()->height, 400);
}

TEST_F(MediaTest, ReopenedProjectShowsStoredThumbnailsWithoutDecoding) {
  const std::string project = Path("thumbs.vxp");
  std::map<std::string, std::vector<uint8_t>> saved;
  {
    Store store;
    for (int i = 0; i < 3; ++i) {
      const std::string path = WriteJpeg("p" + std::to_string(i) + ".jpg", 300 + i * 40, 200);
      const ClBitmap& thumbnail = store.GetThumbImageByFile(path.c_str(), nullptr)->GetThumbnail();
      // The pixels are copied out because the store that owns the thumbnail ends with this block.
      // Whole strides are kept, so the later comparison covers any row padding too.
      saved[path].assign(thumbnail.pixels, thumbnail.pixels + thumbnail.height * thumbnail.stride);
    }
    Document document(project);
    store.SaveAll(project.c_str(), document.Root(), nullptr);
    ASSERT_TRUE(document.Close());
  }
  // Read after the first store has made its three thumbnails, so their decodes are not counted
  // against the reopened project.
  const int decodes = ClResImage::GetDecodeCount();
  Store store;
  Document document(project, false);
  store.LoadAll(project.c_str(), document.Root(), nullptr);
  ASSERT_EQ(store.GetCount(ClResourceManager::kThumbList), 3);
  for (int i = 0; i < 3; ++i) {
    auto* thumb = static_cast<ClResImageThumb*>(store.GetAt(ClResourceManager::kThumbList, i));
    EXPECT_TRUE(thumb->IsOrientationApplied());
    ClBitmap* bitmap = nullptr;
    ClResThumbView view(thumb, &bitmap, 100, true);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(view.UsedThumbnail());
    char name[MAX_PATH];
    thumb->GetFileName(name);
    // The view is still alive here, which keeps the bitmap valid. A name that was not saved would
    // look up an empty vector, so a wrong path fails the comparison too.
    EXPECT_EQ(std::vector<uint8_t>(bitmap->pixels, bitmap->pixels + bitmap->height * bitmap->stride), saved[name]);
  }
  EXPECT_EQ(ClResImage::GetDecodeCount(), decodes) << "no picture was decoded";
}

TEST_F(MediaTest, ThumbViewsDrawFromTheSmallestLevelWideEnough) {
  Store store;
  ClResImageThumb* other = InMemory(store, 300, 200);
  ClResImageThumb* thumb = InMemory(store, 1000, 750);
  ClBitmap* bitmap = nullptr;
  {
    // Nothing is loaded yet and the last argument forbids loading, so the view can offer only the
    // stored thumbnail, and lends that very bitmap instead of a copy.
    ClResThumbView view(thumb, &bitmap, 200, true);
    EXPECT_TRUE(view.UsedThumbnail());
    EXPECT_EQ(bitmap, &thumb->GetThumbnail());
    EXPECT_TRUE(thumb->HasViewsOut());
  }
  EXPECT_FALSE(thumb->HasViewsOut());
  {
    // This view may load, and while it lives the decoded levels are there for the views after it,
    // even those that may not load. A width of 200 takes level 4 (267), 500 takes level 2 (518),
    // and 900 is beyond level 1 (720), so it gets the full 1000.
    ClResThumbView loading(thumb, &bitmap, 200, false);
    EXPECT_FALSE(loading.UsedThumbnail());
    EXPECT_EQ(bitmap->width, 267);
    ClResourceLock hold(other, nullptr);  // other moves to the front
    ClResThumbView view(thumb, &bitmap, 500, true);
    EXPECT_EQ(bitmap->width, 518);
    // Locking the other picture put it at the front of the list, and taking a view brought this
    // one back, so a view counts as a use just as a lock does.
    EXPECT_EQ(store.GetAt(ClResourceManager::kThumbList, 0), thumb);
    ClResThumbView full(thumb, &bitmap, 900, true);
    EXPECT_EQ(bitmap->width, 1000);
  }
  ClResThumbView none(nullptr, &bitmap, 100, false);
  EXPECT_EQ(bitmap->width, 1000) << "a null resource leaves the pointer alone";
}

// A photo whose file turned into bytes that do not decode (its background
// load fails), or one the user went on without: every holder meets its
// picture error, loaded or not, never an empty picture nor its thumbnail,
// and no background load starts again; the thumbnail stays for the
// storyboard. Written anew, the file is read again.
TEST_F(MediaTest, APictureThatCannotBeReadIsMissingForEveryHolder) {
  for (const bool givenUp : {false, true}) {
    SCOPED_TRACE(givenUp ? "given up" : "does not decode");
    Store store;
    store.SetBackgroundLoading(true);
    const std::string path = WriteJpeg("photo.jpg", 320, 240);
    ClResImageThumb* thumb = store.GetThumbImageByFile(path.c_str(), nullptr);
    if (givenUp) {
      std::filesystem::remove(path);
      thumb->GiveUp();
    } else {
      // The thumbnail was made from the good file above. Overwriting the file afterwards leaves a
      // resource with a valid thumbnail but a source that no longer decodes.
      testimg::WriteFile(path, testimg::Bytes(600, 0x5A));
      store.RequestBackgroundLoad(thumb);
      // The load runs in the background, so its result can be checked only once the store is idle.
      ASSERT_TRUE(vrtest::WaitUntil([&] { return !store.IsBusy(); }));
    }
    EXPECT_EQ(thumb->IsGivenUp(), givenUp);
    EXPECT_EQ(thumb->GetLoadState(), RESOURCE_NOT_LOADED);
    EXPECT_TRUE(thumb->IsKnownUnloadable());
    EXPECT_FALSE(thumb->StartBackgroundLoad());
    ClException error;
    EXPECT_EQ(store.TakeLoadError(error), !givenUp) << "only a load that ran reports";
    ClBitmap* bitmap = nullptr;
    // Both modes must throw. With loading forbidden, the view could otherwise have lent the
    // thumbnail, which is still there.
    for (const bool noLoad : {true, false}) {
      EXPECT_THROW(ClResThumbView(thumb, &bitmap, 100, noLoad), ClErrBitmap) << noLoad;
    }
    EXPECT_TRUE(thumb->GetThumbnail().HasPixels());
    // The error was taken once above. The failed views report by throwing and must not queue
    // another.
    EXPECT_FALSE(store.TakeLoadError(error));

    // Nothing is called on the resource between this write and the check, so the changed file
    // alone must lift the mark, for a picture given up as well.
    WriteJpeg("photo.jpg", 320, 240);
    EXPECT_FALSE(thumb->IsKnownUnloadable());
    {
      ClResThumbView view(thumb, &bitmap, 320, false);
      ASSERT_NE(bitmap, nullptr);
      EXPECT_EQ(bitmap->width, 320);
    }
    thumb->RemoveUser();
  }
}

// The width needed is that of the picture covering the 720 x 576 frame, times the largest keyframe
// scale. A square covers it at 720 wide, and 1.5 gives 1080. A 2000 x 500 picture must be 576
// high, so 2304 wide, and 0.5 gives 1152. Needing 0.54 of the width leads to a reduction, needing
// 0.9 does not.
TEST_F(MediaTest, ExportDecodesOnlyAsWideAsTheKeyframesNeed) {
  const struct {
    int width, height;
    std::vector<double> scales;
    int decodedWidth;
  } kCases[] = {
      {2000, 2000, {1.0, 1.5}, 1080},  // 720 x 1.5
      {1200, 1200, {1.5}, 1200},       // 1080 / 1200 = 0.9: not reduced
      {2000, 2000, {}, 2000},          // no keyframes: no reduction
      {2000, 2000, {0.01}, 50},        // at least 50 pixels
      {2000, 500, {0.5}, 1152},        // wider than the frame: 576 x 4 x 0.5
  };
  for (const auto& c : kCases) {
    FakeProject host;
    Store store;
    store.SetProject(&host);
    ClResImageThumb* thumb = InMemory(store, c.width, c.height);
    ClResImageThumb* unshown = InMemory(store, c.width, c.height);
    // The scenes are filled in before the export mode begins and the picture is locked, since the
    // width needed comes from their scales.
    host.m_scenes = {{thumb, c.scales}};
    store.BeginExportMode(720, 576);
    {
      ClResourceLock hold(thumb, nullptr);
      EXPECT_EQ(thumb->GetBitmap()->width, c.decodedWidth) << c.width;
      ClResourceLock other(unshown, nullptr);
      EXPECT_EQ(unshown->GetBitmap()->width, c.width) << "a picture no scene shows is not reduced";
    }
    store.EndExportMode();
    // Without keyframes there is no width to aim for, which is told as -1, and the picture stays
    // at full size.
    EXPECT_EQ(thumb->GetExportWidth(), c.scales.empty() ? -1 : thumb->GetExportWidth());
    if (c.decodedWidth < c.width) {
      EXPECT_EQ(thumb->GetLoadState(), RESOURCE_NOT_LOADED) << "an export's reduced picture is dropped after it";
    }
  }
}

// A linked photo loaded for an export decodes at a reduced JPEG scale: it
// shows the same picture as a full decode scaled, turned as the photo is,
// and is never narrower than the export needs.
TEST_F(MediaTest, ExportDecodesJpegsReducedYetWideEnough) {
  const struct {
    int quarterTurns, outputWidth, outputHeight;
    double scale;
  } kCases[] = {{0, 320, 240, 1.0}, {1, 320, 240, 1.0}, {0, 640, 360, 1.3}, {3, 400, 300, 0.8}, {2, 1280, 720, 1.0}};
  const std::string path = WriteJpeg("photo.jpg", 1600, 1200);
  for (const auto& c : kCases) {
    FakeProject host;
    Store store;
    store.SetProject(&host);
    ClResImageThumb* thumb = store.GetThumbImageByFile(path.c_str(), nullptr);
    ASSERT_NE(thumb, nullptr);
    thumb->SetRotation(c.quarterTurns);
    thumb->Rebuild(nullptr);
    host.m_scenes = {{thumb, {c.scale}}};
    ClBitmap full;
    thumb->LoadCopy(full);
    // The private copy comes as the file stores it, without the user's rotation, so the turn is
    // applied here before it can serve as the reference.
    thumb->GetCorrection().ApplyRotation(&full);
    const int64_t fullBytes = static_cast<int64_t>(full.width) * full.height * 4;
    store.BeginExportMode(c.outputWidth, c.outputHeight);
    {
      ClResourceLock hold(thumb, nullptr);
      const ClBitmap* picture = thumb->GetBitmap();
      const int needed = thumb->GetExportWidth();
      EXPECT_GE(picture->width, needed) << c.quarterTurns << " " << c.outputWidth;
      EXPECT_LE(picture->width, std::max(needed, 1600)) << c.outputWidth;
      EXPECT_EQ(picture->width > picture->height, c.quarterTurns % 2 == 0) << "the photo keeps its turn";
      // Half of the photo's 1600 pixels is 800, so a smaller decode is demanded only up to that
      // need. The case of 640 x 1.3 = 832 lies beyond it and may decode in full.
      if (needed <= 800) {
        EXPECT_LT(thumb->GetMemorySize(), fullBytes) << "decoded at a reduced scale";
      }
      ClBitmap scaled(picture->width, picture->height, TPL_FORMAT_BGRA);
      ASSERT_EQ(TPLConvertImage(&scaled, &full), TPL_OK);
      EXPECT_GE(testimg::Psnr(*picture, scaled), 35.0) << c.quarterTurns << " " << c.outputWidth;
      scaled.Free();
    }
    store.EndExportMode();
    full.Free();
    // After the export the picture decodes in full again.
    ClResourceLock again(thumb, nullptr);
    EXPECT_EQ(thumb->GetBitmap()->width, c.quarterTurns % 2 == 0 ? 1600 : 1200);
  }
}

TEST_F(MediaTest, PreparedViewsShareOneConvertedCopy) {
  Store store;
  ClBitmap picture = Pattern(400, 300);
  ClResImagePrep* prep = store.CreatePrepImage(&picture, nullptr);
  picture.Free();
  ClBitmap* a = nullptr;
  ClBitmap* b = nullptr;
  ClBitmap* c = nullptr;
  ClBitmap* d = nullptr;
  {
    ClResImageView first(prep, &a, 320, 240, TPL_FORMAT_BGR);  // converted in place
    ClResImageView second(prep, &b, 320, 240, TPL_FORMAT_BGR);
    EXPECT_EQ(a->pixels, b->pixels);
    EXPECT_EQ(a->format, TPL_FORMAT_BGR);
    EXPECT_EQ(prep->GetShareCount(), 2);
    // A different size and format cannot use the shared copy, so this view gets its own. Such
    // private copies are not counted, which is why the share count is still 2 at the end of the
    // block.
    ClResImageView smaller(prep, &c, 160, 120, TPL_FORMAT_BGRA);
    EXPECT_NE(c->pixels, a->pixels);
    EXPECT_EQ(c->width, 160);
    // Larger than the shared copy while it is out: a private copy, no wait.
    ClResImageView larger(prep, &d, 400, 300, TPL_FORMAT_BGR);
    EXPECT_NE(d->pixels, a->pixels);
    EXPECT_EQ(d->width, 400);
    EXPECT_EQ(prep->GetShareCount(), 2);
  }
  EXPECT_EQ(prep->GetShareCount(), 0);
  // Once nobody shares, a larger request reloads and converts in place.
  ClResImageView again(prep, &a, 400, 300, TPL_FORMAT_BGRA);
  EXPECT_EQ(a->width, 400);
  EXPECT_EQ(prep->GetShareCount(), 1);
  // A size of -1 x -1 asks for whatever size the shared copy has now, here 400 x 300, so the view
  // joins it without a conversion.
  ClResImageView current(prep, &b, -1, -1, TPL_FORMAT_BGRA);
  EXPECT_EQ(a->pixels, b->pixels);
  // Unlike the thumbnail view, which leaves the pointer alone, this one sets it to null when there
  // is no resource.
  ClResImageView null(nullptr, &c, 10, 10, TPL_FORMAT_BGRA);
  EXPECT_EQ(c, nullptr);
}

namespace {

// The view's pixels row by row, without the stride's padding.
std::vector<uint8_t> ViewPixels(ClResImagePrep* prep, int width, int height) {
  // The view ends on return and takes its bitmap with it, so the pixels are copied out. Four bytes
  // a pixel holds because BGRA is asked for.
  ClBitmap* bitmap = nullptr;
  ClResImageView view(prep, &bitmap, width, height, TPL_FORMAT_BGRA);
  std::vector<uint8_t> pixels;
  for (int y = 0; y < bitmap->height; ++y) {
    const uint8_t* row = bitmap->pixels + static_cast<ptrdiff_t>(y) * bitmap->stride;
    pixels.insert(pixels.end(), row, row + bitmap->width * 4);
  }
  return pixels;
}

}  // namespace

// A picture edited by its users (a title's tile, a map) is drawn the same
// whatever another user asked for first: another size, another format,
// while that user's view is still out or after it was given back.
TEST_F(MediaTest, RepreparedPictureDoesNotDependOnEarlierRequests) {
  ClBitmap picture = Pattern(400, 300);
  // Alpha is given a ramp of its own, so a result made by way of a format without alpha cannot
  // match the expected pixels. PNG keeps that channel and loses nothing, which a JPEG would not.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[y * picture.stride + x * 4 + 3] = static_cast<uint8_t>(x * 255 / picture.width);
  const std::string path = Path("ornament.png");
  ASSERT_TRUE(picture.SaveFile(path.c_str(), BITMAP_FILE_PNG, 0));
  picture.Free();
  constexpr int kWidth = 100;
  constexpr int kHeight = 76;
  // The expected pixels come from a separate store where nobody asked for the picture before, with
  // the same mark set, so the earlier request is the one thing that differs.
  Store reference;
  ClResImagePrep* fresh = reference.GetPrepImageByFile(path.c_str(), nullptr);
  ASSERT_NE(fresh, nullptr);
  fresh->SetReprepare(true);
  const std::vector<uint8_t> expected = ViewPixels(fresh, kWidth, kHeight);

  struct Case {
    const char* name;
    int width, height, format;
    bool keepOut;
  };
  const Case cases[] = {
      {"smaller, given back", 60, 45, TPL_FORMAT_BGRA, false},
      {"larger, given back", 160, 120, TPL_FORMAT_BGRA, false},
      {"without alpha, given back", 160, 120, TPL_FORMAT_BGR, false},
      {"grey, given back", 160, 120, TPL_FORMAT_GRAY, false},
      {"packed luma, given back", 160, 120, TPL_FORMAT_YUY2, false},
      {"smaller, still out", 60, 45, TPL_FORMAT_BGRA, true},
      {"larger, still out", 160, 120, TPL_FORMAT_BGRA, true},
      {"without alpha, still out", 160, 120, TPL_FORMAT_BGR, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store store;
    ClResImagePrep* prep = store.GetPrepImageByFile(path.c_str(), nullptr);
    ASSERT_NE(prep, nullptr);
    prep->SetReprepare(true);
    ClBitmap* first = nullptr;
    // Held in an optional so that the view can be given back in the middle of the round. Otherwise
    // it stays out while the second request is served.
    std::optional<ClResImageView> earlier(std::in_place, prep, &first, c.width, c.height, c.format);
    if (!c.keepOut) earlier.reset();
    EXPECT_TRUE(ViewPixels(prep, kWidth, kHeight) == expected);
  }
}

// Without the mark a picture asked for larger than the shared copy while
// that copy is out is made from the decoded picture, not blown up.
TEST_F(MediaTest, LargerRequestBesideASharedCopyIsNotUpscaledFromIt) {
  ClBitmap picture = Pattern(400, 300);
  Store reference;
  ClResImagePrep* fresh = reference.CreatePrepImage(&picture, nullptr);
  Store store;
  ClResImagePrep* prep = store.CreatePrepImage(&picture, nullptr);
  picture.Free();
  const std::vector<uint8_t> expected = ViewPixels(fresh, 200, 150);
  ClBitmap* small = nullptr;
  // This 40 x 30 copy stays out during the next request, so it cannot be converted in place.
  // Stretching it five times to 200 x 150 would lose detail and fail the exact comparison.
  ClResImageView shared(prep, &small, 40, 30, TPL_FORMAT_BGRA);
  EXPECT_TRUE(ViewPixels(prep, 200, 150) == expected);
}
