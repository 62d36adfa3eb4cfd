#include "media/res_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/store/base64.h"
#include "core/store/store_node.h"
#include "imaging/free_image.h"
#include "imaging/isolated_load.h"
#include "media/res_image_prep.h"
#include "media/res_image_thumb.h"
#include "support/fake_project.h"
#include "support/file_contents.h"
#include "support/media_fixture.h"
#include "support/peak_memory.h"
#include "support/pump_until.h"

using testmedia::Document;
using testmedia::FakeProject;
using testmedia::MediaTest;
using testmedia::Store;

namespace {

// A picture is read linked, made a thumbnail of and embedded in a project,
// each within this much of the reader's processor time.
constexpr uint64_t kRoutes = 3;
constexpr uint64_t kAnsweredReaderMilliseconds = 1000;

// Whether two pictures have the same size and the same pixels.
bool SamePixels(const ClBitmap& a, const ClBitmap& b) {
  if (a.width != b.width || a.height != b.height || a.format != b.format) return false;
  const size_t rowBytes = static_cast<size_t>(a.width) * (a.bitsPerPixel / 8);
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(a.pixels + static_cast<ptrdiff_t>(y) * a.stride, b.pixels + static_cast<ptrdiff_t>(y) * b.stride,
                    rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

ClResImage* LinkImage(Store& store, const std::string& path) {
  ClResImage* image = static_cast<ClResImage*>(store.CreateByType(RESOURCE_TYPE_IMAGE));
  image->SetSourceMode(IMAGE_SOURCE_LINKED);
  image->SetFromFile(path.c_str(), nullptr);
  ClResID id;
  NewResID(image, id);
  image->SetResID(id);
  return image;
}

// A project whose one resource is the picture's bytes, embedded.
void WriteEmbeddingProject(const std::string& project, const testimg::Bytes& bytes, int format) {
  ClBase64 base64;
  std::ofstream out(project);
  out << "<?xml version=\"1.0\"?>\n<Project Flags=\"0\" Version=\"16\"><Resources>"
      << "<_7b_11EEF6EB_2d_B8E7_2d_40A7_2d_98CD_2d_F96AF9FD1784_7d_ FreeImageFormat=\"" << format << "\" OrigImgData=\""
      << base64.Encode(bytes.data(), DWORD(bytes.size())) << "\" OrigImgSize=\"" << bytes.size()
      << "\" ResID=\"{11EEF6EB-B8E7-40A7-98CD-F96AF9FD1784}\" ResImgBufferHeight=\"12\" "
         "ResImgBufferWidth=\"16\" ResImgModifTime=\"0\" ResImgName=\"\" ResourceType=\"1\" />"
      << "</Resources></Project>\n";
}

std::vector<uint8_t> Binary(CTAFStoreNode* node, const char* name) {
  const int size = node->GetValueSize(name);
  std::vector<uint8_t> bytes(size > 0 ? size : 0);
  if (size > 0) node->GetBinary(name, bytes.data(), static_cast<DWORD>(size), nullptr);
  return bytes;
}

}  // namespace

TEST_F(MediaTest, LinkedPicturesDecodeWithinTheSideLimit) {
  const struct {
    int width, height;
    int decodedWidth, decodedHeight;
  } kCases[] = {
      {3000, 2000, 2500, 1666},  // r = 0.833
      {2000, 3000, 1666, 2500},
      {2700, 1000, 2700, 1000},  // r = 0.926: kept whole
  };
  for (const auto& c : kCases) {
    Store store;
    const std::string path = WriteJpeg("picture.jpg", c.width, c.height);
    ClResImage* image = LinkImage(store, path);
    {
      ClResourceLock hold(image, nullptr);
      const ClBitmap* picture = image->GetBitmap();
      EXPECT_EQ(picture->width, c.decodedWidth);
      EXPECT_EQ(picture->height, c.decodedHeight);
      EXPECT_EQ(picture->format, TPL_FORMAT_BGRA);
      EXPECT_EQ(image->GetBufferWidth(), c.decodedWidth);
      EXPECT_EQ(image->GetMemorySize(), int64_t{c.decodedWidth} * c.decodedHeight * 4);
    }
    // The private copy is the whole picture and leaves the sizes alone.
    ClBitmap copy;
    image->LoadCopy(copy);
    EXPECT_EQ(copy.width, c.width);
    EXPECT_EQ(copy.height, c.height);
    EXPECT_EQ(copy.format, TPL_FORMAT_BGRA);
    EXPECT_EQ(image->GetBufferWidth(), c.decodedWidth);
    copy.Free();
    // The last-write time is kept in the platform's file-time units.
    const auto written = std::filesystem::last_write_time(path);
    const int64_t unixSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch())
            .count();
    EXPECT_EQ(image->GetModifiedTime() / 10000000, unixSeconds + 11644473600LL);
  }
}

TEST_F(MediaTest, MissingLinkedFileFailsWithItsName) {
  Store store;
  ClResImage* image = LinkImage(store, Path("gone.jpg"));
  try {
    ClResourceLock hold(image, nullptr);
    FAIL() << "decoded a missing file";
  } catch (const ClErrBitmapLoadFile& e) {
    EXPECT_EQ(e.GetMessageId(), 6119u);
    EXPECT_NE(std::strstr(e.GetText(), "gone.jpg"), nullptr);
  }
  EXPECT_EQ(image->TryGetLoadCount(), 0);
  EXPECT_EQ(image->GetLoadState(), RESOURCE_NOT_LOADED);
}

TEST_F(MediaTest, HostilePictureFilesFailWithTheirNames) {
  // Photoshop files that crash the library's reader, and a Targa header
  // that claims 1.5 GB of pixels: the picture's load error, nothing more.
  Store store;
  for (const char* name : {"picture-psd-negative-section.psd", "picture-psd-crash.psd", "picture-targa-1500mb.tga"}) {
    ClResImage* image = LinkImage(store, std::string(VR_TEST_DATA_DIR "/imaging/") + name);
    try {
      ClResourceLock hold(image, nullptr);
      ADD_FAILURE() << "decoded " << name;
    } catch (const ClErrBitmapLoadFile& e) {
      EXPECT_NE(std::strstr(e.GetText(), name), nullptr);
    }
    EXPECT_EQ(image->GetLoadState(), RESOURCE_NOT_LOADED) << name;
  }
  // A CUT picture whose reader writes outside its buffer and a wireless
  // bitmap whose reader loops on failed reads: read in the picture reader
  // process, they give the load error or a picture, never a fault here.
  for (const char* name : {"picture-cut-heap-write.cut", "picture-wbmp-cancel-hang.wbmp"}) {
    ClResImage* image = LinkImage(store, std::string(VR_TEST_DATA_DIR "/imaging/") + name);
    try {
      ClResourceLock hold(image, nullptr);
      EXPECT_EQ(image->GetLoadState(), RESOURCE_LOADED) << name;
    } catch (const ClErrBitmapLoadFile& e) {
      EXPECT_NE(std::strstr(e.GetText(), name), nullptr);
      EXPECT_EQ(image->GetLoadState(), RESOURCE_NOT_LOADED) << name;
    }
  }
}

TEST_F(MediaTest, PicturesOfZerosFailLinkedAsThumbnailsAndEmbedded) {
  // Headers claiming 16,384 x 16,384 pixels over zeros, and a wireless
  // bitmap of 10 bytes claiming 65,535 x 65,535: the picture reader used
  // to decode gigabytes from them. Linked, made a thumbnail of and
  // embedded in a project, each gives the load error naming the file, and
  // neither this program nor the reader grows.
  const struct {
    const char* name;
    int format;
  } kCases[] = {{"picture-targa-262k-zeros-claims-16384x16384.tga", FIF_TARGA},
                {"picture-iff-262k-zeros-claims-16384x16384.iff", FIF_IFF},
                {"picture-jng-17k-zeros-claims-16384x16384.jng", FIF_JNG},
                {"picture-wbmp-10-bytes-claims-65535x65535.wbmp", FIF_WBMP},
                // Read in the program: a row size that wraps, a frame behind a
                // stuffed pair, fields stored as bytes, tiles larger than the
                // picture.
                {"picture-tiff-138-bytes-row-size-wraps.tif", FIF_TIFF},
                {"picture-jpeg-182-bytes-frame-behind-a-stuffed-pair.jpg", FIF_JPEG},
                {"picture-tiff-byte-typed-fields-claims-16384x16384.tif", FIF_TIFF},
                {"picture-tiff-64x64-with-16384-tiles.tif", FIF_TIFF},
                // Blank fax pages larger than any scanner's.
                {"picture-tiff-g4-638-bytes-claims-65535x4096-costs-2gb.tif", FIF_TIFF},
                {"picture-tiff-g4-2kb-claims-16384x16384-costs-2gb.tif", FIF_TIFF},
                // A segment running past the end; Photoshop thumbnails
                // claiming 16,384 x 16,384 and 60,000 x 60,000; three bytes
                // of a fixed-size format.
                {"picture-jpeg-165-bytes-segment-runs-past-the-end.jpg", FIF_JPEG},
                {"picture-psd-thumbnail-resource-claims-16384x16384.psd", FIF_PSD},
                {"picture-psd-9kb-thumbnail-60000-crashes-the-reader.psd", FIF_PSD},
                {"picture-koala-3-bytes-is-not-a-picture.koa", FIF_KOALA},
                // More application blocks, or more scans, than any encoder
                // writes: the JPEG library held a load for seconds on each.
                {"picture-jpeg-200kb-50000-empty-segments-holds-a-load.jpg", FIF_JPEG},
                {"picture-jpeg-311kb-2081-progressive-scans-holds-a-load.jpg", FIF_JPEG},
                // A PCX cut short.
                {"picture-pcx-447x144-cut-after-130-data-bytes.pcx", FIF_PCX}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(VR_TEST_DATA_DIR "/imaging/") + c.name;
    const testimg::Bytes bytes = vrtest::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    const std::string project = Path("zeros.vxp");
    WriteEmbeddingProject(project, bytes, c.format);
    const uint64_t timedOut = IsolatedLoadCounts().timedOut;
    const uint64_t readerMilliseconds = IsolatedLoadCounts().readerMilliseconds;
    const long grown = vrtest::PeakGrowthKilobytes([&] {
      Store store;
      ClResImage* image = LinkImage(store, path);
      try {
        ClResourceLock hold(image, nullptr);
        ADD_FAILURE() << "decoded when linked";
      } catch (const ClErrBitmapLoadFile& e) {
        EXPECT_NE(std::strstr(e.GetText(), c.name), nullptr) << e.GetText();
      }
      EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes);
      try {
        store.GetThumbImageByFile(path.c_str(), nullptr);
        ADD_FAILURE() << "made a thumbnail";
      } catch (const ClErrBitmapLoadFile& e) {
        EXPECT_NE(std::strstr(e.GetText(), c.name), nullptr) << e.GetText();
      }
      EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes);

      Store embedded;
      Document document(project, false);
      embedded.LoadAll(project.c_str(), document.Root(), nullptr);
      ASSERT_EQ(embedded.GetCount(ClResourceManager::kThumbList), 1);
      auto* thumb = static_cast<ClResImageThumb*>(embedded.GetAt(ClResourceManager::kThumbList, 0));
      try {
        ClResourceLock hold(thumb, nullptr);
        ADD_FAILURE() << "decoded when embedded";
      } catch (const ClErrBitmapLoadFile& e) {
        EXPECT_NE(std::strstr(e.GetText(), "zeros.vxp"), nullptr) << e.GetText();
      }
      EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes);
    });
    EXPECT_GE(grown, 0);
    EXPECT_LT(grown, vrtest::kRefusedLoadKilobytes);
    // Each was refused by the reader at its header, not stopped for its
    // silence, within a second of the reader's time on each route.
    EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut);
    EXPECT_LT(IsolatedLoadCounts().readerMilliseconds - readerMilliseconds, kRoutes * kAnsweredReaderMilliseconds);
  }
}

TEST_F(MediaTest, PicturesWithThumbnailsGiveTheirMainPictureOnEveryRoute) {
  // Thumbnails claiming 16,384 x 16,384 pixels in an Exif block or a TIFF
  // sub-directory, Photoshop resources of a negative size, and a BigTIFF:
  // linked, made a thumbnail of and embedded in a project, each gives its
  // main picture, and nothing but that picture is decoded.
  const struct {
    const char* name;
    int format;
    int width;
    int height;
  } kCases[] = {{"picture-jpeg-exif-thumbnail-claims-16384x16384.jpg", FIF_JPEG, 64, 48},
                {"picture-tiff-sub-directory-claims-16384x16384.tif", FIF_TIFF, 1, 1},
                {"picture-tiff-photoshop-resource-negative-size.tif", FIF_TIFF, 1, 1},
                {"picture-bigtiff-64x48-loads.tif", FIF_TIFF, 64, 48},
                // A thumbnail behind a marker the JPEG library steps over, or
                // with a size that wraps past its block: hidden as any other.
                {"picture-jpeg-3kb-thumbnail-behind-a-reserved-marker.jpg", FIF_JPEG, 64, 48},
                {"picture-jpeg-3kb-thumbnail-size-wraps-reads-past-its-block.jpg", FIF_JPEG, 64, 48},
                // A photo after a million restart-interval blocks, and one
                // with compressed texts inflating to 128 MB, never inflated.
                {"picture-jpeg-6mb-million-restart-segments-slows-the-exif-read.jpg", FIF_JPEG, 64, 48},
                {"picture-png-125kb-sixteen-compressed-texts-of-8mb.png", FIF_PNG, 64, 48},
                // Real pictures coded tighter than a bound used to allow.
                {"picture-tiff-ycbcr-4x1-must-load.tif", FIF_TIFF, 64, 64},
                // (kept at the store's largest side)
                {"picture-jpeg-arithmetic-flat-4000x3000-must-load.jpg", FIF_JPEG, 2500, 1875},
                {"picture-tiff-g4-blank-a4-page-must-load.tif", FIF_TIFF, 1755, 2500},
                // Forms the picture library refused or changed.
                {"picture-bmp-v5-header-as-image-editors-write-it-must-load.bmp", FIF_BMP, 64, 48},
                {"picture-bmp-rle8-must-load.bmp", FIF_BMP, 64, 48},
                {"picture-bmp-rle4-must-load.bmp", FIF_BMP, 64, 48},
                {"picture-bmp-bitfields-565-must-load.bmp", FIF_BMP, 64, 48},
                {"picture-tiff-16bit-grey-dark-levels-kept.tif", FIF_TIFF, 256, 64},
                {"picture-tiff-16bit-grey-alpha-dark-levels-kept.tif", FIF_TIFF, 256, 64},
                {"picture-tiff-8bit-grey-associated-alpha-in-planes-must-load.tif", FIF_TIFF, 64, 48},
                // A photo whose scan a bad card damaged: shown grey from there.
                {"picture-jpeg-damaged-scan-ff05-shows-with-grey-must-load.jpg", FIF_JPEG, 640, 480}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(VR_TEST_DATA_DIR "/imaging/") + c.name;
    const testimg::Bytes bytes = vrtest::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    const std::string project = Path("thumbnails.vxp");
    WriteEmbeddingProject(project, bytes, c.format);
    const long grown = vrtest::PeakGrowthKilobytes([&] {
      Store store;
      ClResImage* image = LinkImage(store, path);
      {
        ClResourceLock hold(image, nullptr);
        ASSERT_NE(image->GetBitmap(), nullptr);
        EXPECT_EQ(image->GetBitmap()->width, c.width);
        EXPECT_EQ(image->GetBitmap()->height, c.height);
      }
      EXPECT_NE(store.GetThumbImageByFile(path.c_str(), nullptr), nullptr);

      Store embedded;
      Document document(project, false);
      embedded.LoadAll(project.c_str(), document.Root(), nullptr);
      ASSERT_EQ(embedded.GetCount(ClResourceManager::kThumbList), 1);
      auto* thumb = static_cast<ClResImageThumb*>(embedded.GetAt(ClResourceManager::kThumbList, 0));
      ClResourceLock hold(thumb, nullptr);
      EXPECT_EQ(thumb->GetLoadState(), RESOURCE_LOADED);
    });
    EXPECT_GE(grown, 0);
    EXPECT_LT(grown, vrtest::kRefusedLoadKilobytes);
  }
}

TEST_F(MediaTest, PictureFromABitmapLivesInATemporaryStore) {
  Store store;
  ClBitmap source(120, 80, TPL_FORMAT_BGRA);
  source.Fill(ClRgb(200, 100, 50, 255).GetValue(), TPL_COLOR_RGBA);
  ClResImage* image = store.CreateImageFromBitmap(&source);
  source.Free();
  char name[MAX_PATH], temp[MAX_PATH];
  image->GetFileName(name);
  image->GetTempStorePath(temp);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(image->GetSourceMode(), IMAGE_SOURCE_TEMP);
  EXPECT_EQ(image->GetBufferWidth(), 0);
  EXPECT_TRUE(image->IsEmbedded());
  ASSERT_NE(std::strstr(temp, ".ivp"), nullptr);
  {
    Document document(temp, false);
    CTAFNodeRef data(document.Root()->OpenKey("ResImage"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetDword("FreeImageFormat", 99), DWORD{BITMAP_FILE_JPEG});
    EXPECT_EQ(data->GetDword("OrigImgSize", 0), Binary(data.get(), "OrigImgData").size());
  }
  ClDataBuffer bytes;
  ASSERT_TRUE(image->ReadOriginalBytes(bytes));
  EXPECT_EQ(bytes.GetData()[0], 0xFF);
  EXPECT_EQ(bytes.GetData()[1], 0xD8);
  {
    ClResourceLock hold(image, nullptr);
    const ClBitmap* picture = image->GetBitmap();
    EXPECT_EQ(picture->width, 120);
    EXPECT_NEAR(picture->pixels[2], 200, 3);  // R of B,G,R,A after a JPEG round trip
  }
  EXPECT_EQ(image->GetBufferWidth(), 120);
}

TEST_F(MediaTest, InMemoryPictureIsKeptAsGiven) {
  Store store;
  ClBitmap source(30, 20, TPL_FORMAT_BGR);
  source.Fill(ClRgb(1, 2, 3, 255).GetValue(), TPL_COLOR_RGBA);
  ClResImageThumb* thumb = store.CreateThumbImage(&source, nullptr, true);
  EXPECT_EQ(thumb->GetSourceMode(), IMAGE_SOURCE_MEMORY);
  EXPECT_EQ(thumb->GetThumbnail().width, 200);
  ClDataBuffer bytes;
  EXPECT_FALSE(thumb->ReadOriginalBytes(bytes));
  ClBitmap copy;
  thumb->LoadCopy(copy);
  EXPECT_TRUE(SamePixels(copy, source));
  copy.Free();
  source.Free();
  EXPECT_TRUE(thumb->StoreBitmap());
}

TEST_F(MediaTest, OriginalBytesAreExactlyTheFile) {
  Store store;
  const std::string path = WriteJpeg("exact.jpg", 90, 60);
  const testimg::Bytes file = vrtest::ReadFileBytes(path);
  ClResImage* linked = LinkImage(store, path);
  ClDataBuffer bytes;
  ASSERT_TRUE(linked->ReadOriginalBytes(bytes));
  EXPECT_EQ(testimg::Bytes(bytes.GetData(), bytes.GetData() + bytes.GetCount()), file);

  // The same bytes carried by a node: copied into a ".tmp" store.
  Document document(Path("node.taf"));
  CTAFNodeRef node(document.Root()->CreateKey("Picture"));
  node->SetDword("ResourceType", RESOURCE_TYPE_IMAGE);
  node->SetDword("FreeImageFormat", BITMAP_FILE_JPEG);
  node->SetDword("OrigImgSize", static_cast<DWORD>(file.size()));
  node->SetBinary("OrigImgData", file.data(), static_cast<DWORD>(file.size()));
  ClResource* copied = store.GetOrCreate(node.get(), true);
  ClResImage* image = static_cast<ClResImage*>(copied);
  EXPECT_EQ(image->GetSourceMode(), IMAGE_SOURCE_TEMP);
  char temp[MAX_PATH];
  image->GetTempStorePath(temp);
  EXPECT_NE(std::strstr(temp, ".tmp"), nullptr);
  bytes.SetCount(0);
  ASSERT_TRUE(image->ReadOriginalBytes(bytes));
  EXPECT_EQ(testimg::Bytes(bytes.GetData(), bytes.GetData() + bytes.GetCount()), file);
}

TEST_F(MediaTest, EmbeddedPictureRoundTripsThroughAProjectFile) {
  const std::string path = WriteJpeg("holiday.jpg", 320, 240);
  const testimg::Bytes file = vrtest::ReadFileBytes(path);
  const std::string project = Path("show.vxp");
  ClBitmap before;
  ClResID id;
  {
    Store store;
    ClResImageThumb* thumb = store.GetThumbImageByFile(path.c_str(), nullptr);
    thumb->SetEmbedded();
    thumb->GetResID(id);
    thumb->LoadCopy(before);
    Document document(project);
    store.SaveAll(project.c_str(), document.Root(), nullptr);
    ASSERT_TRUE(document.Close());
  }
  {
    Document document(project, false);
    CTAFNodeRef resources(document.Root()->OpenKey("Resources"));
    ASSERT_TRUE(resources);
    char name[kResIDTextSize];
    GuidToText(id, name);
    CTAFNodeRef entry(resources->OpenKey(name));
    ASSERT_TRUE(entry);
    EXPECT_EQ(Binary(entry.get(), "OrigImgData"), file);
    EXPECT_EQ(entry->GetDword("OrigImgSize", 0), file.size());
    EXPECT_EQ(entry->GetDword("FreeImageFormat", 99), DWORD{BITMAP_FILE_JPEG});
    EXPECT_EQ(entry->GetDword("ResourceType", 99), DWORD{RESOURCE_TYPE_THUMB_IMAGE});
  }
  std::filesystem::remove(path);
  {
    Store store;
    Document document(project, false);
    store.LoadAll(project.c_str(), document.Root(), nullptr);
    ASSERT_EQ(store.GetCount(ClResourceManager::kThumbList), 1);
    auto* thumb = static_cast<ClResImageThumb*>(store.GetAt(ClResourceManager::kThumbList, 0));
    EXPECT_EQ(thumb->GetSourceMode(), IMAGE_SOURCE_PROJECT);
    EXPECT_EQ(thumb->IsInUse(), 0) << "unclaimed until an owner asks";
    ClBitmap after;
    thumb->LoadCopy(after);
    EXPECT_TRUE(SamePixels(before, after));
    after.Free();
    ClDataBuffer bytes;
    ASSERT_TRUE(thumb->ReadOriginalBytes(bytes));
    EXPECT_EQ(testimg::Bytes(bytes.GetData(), bytes.GetData() + bytes.GetCount()), file);
  }
  before.Free();
}

TEST_F(MediaTest, InMemoryPictureIsEmbeddedWhenTheProjectIsSaved) {
  const std::string project = Path("memory.vxp");
  ClBitmap source(64, 48, TPL_FORMAT_BGR);
  source.Fill(ClRgb(40, 160, 220, 255).GetValue(), TPL_COLOR_RGBA);
  {
    Store store;
    store.CreateThumbImage(&source, nullptr, true);
    Document document(project);
    store.SaveAll(project.c_str(), document.Root(), nullptr);
    ASSERT_TRUE(document.Close());
  }
  Store store;
  Document document(project, false);
  store.LoadAll(project.c_str(), document.Root(), nullptr);
  ASSERT_EQ(store.GetCount(ClResourceManager::kThumbList), 1);
  auto* thumb = static_cast<ClResImageThumb*>(store.GetAt(ClResourceManager::kThumbList, 0));
  ClBitmap after;
  thumb->LoadCopy(after);
  ASSERT_EQ(after.width, 64);
  ASSERT_EQ(after.height, 48);
  EXPECT_NEAR(after.pixels[0], 220, 3);  // B after a JPEG round trip
  EXPECT_NEAR(after.pixels[2], 40, 3);
  after.Free();
  source.Free();
}

TEST_F(MediaTest, SavedLinkWritesOnlyItsDescription) {
  const std::string path = WriteJpeg("link.jpg", 64, 48);
  Store store;
  ClResImage* image = LinkImage(store, path);
  Document document(Path("link.taf"));
  CTAFNodeRef node(document.Root()->CreateKey("Entry"));
  image->Save(node.get());
  char valueName[64];
  std::vector<std::string> names;
  for (DWORD i = 0; node->GetValueName(i, valueName, sizeof valueName); ++i) names.push_back(valueName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ResID", "ResImgBufferHeight", "ResImgBufferWidth", "ResImgModifTime",
                                             "ResImgName", "ResourceType"}));
  EXPECT_EQ(node->GetQword("ResImgModifTime", 0), static_cast<QWORD>(image->GetModifiedTime()));

  // A node written for the same file finds this resource by its name.
  CTAFNodeRef other(document.Root()->CreateKey("Other"));
  other->SetString("ResImgName", path.c_str());
  EXPECT_TRUE(image->MatchesNode(other.get(), false));
  other->SetString("ResImgName", (path + "x").c_str());
  EXPECT_FALSE(image->MatchesNode(other.get(), false));
}

TEST_F(MediaTest, StoringAnEditedLinkedPictureKeepsTheOriginal) {
  const std::string path = WriteJpeg("original.jpg", 80, 60);
  const testimg::Bytes file = vrtest::ReadFileBytes(path);
  Store store;
  ClResImage* image = LinkImage(store, path);
  ClResourceLock hold(image, nullptr);
  ClBitmap* picture = image->GetBitmap();
  picture->Fill(ClRgb(0, 0, 255, 255).GetValue(), TPL_COLOR_RGBA);
  ASSERT_TRUE(image->StoreBitmap());
  EXPECT_EQ(vrtest::ReadFileBytes(path), file) << "the user's file is never overwritten";
  EXPECT_EQ(image->GetSourceMode(), IMAGE_SOURCE_TEMP);
  EXPECT_TRUE(image->IsEmbedded());
  ClBitmap copy;
  image->LoadCopy(copy);
  EXPECT_NEAR(copy.pixels[0], 255, 3);  // blue
  EXPECT_NEAR(copy.pixels[2], 0, 3);
  copy.Free();
}

TEST_F(MediaTest, ProjectLoadAsksForMovedFiles) {
  const std::string path = WriteJpeg("moved.jpg", 64, 48);
  const std::string project = Path("moved.vxp");
  {
    Store store;
    store.GetThumbImageByFile(path.c_str(), nullptr);
    store.GetPrepImageByFile(path.c_str(), nullptr);
    LinkImage(store, path);
    Document document(project);
    store.SaveAll(project.c_str(), document.Root(), nullptr);
    ASSERT_TRUE(document.Close());
  }
  const std::string moved = Path("elsewhere.jpg");
  std::filesystem::rename(path, moved);
  {
    // Every picture kind is relinked: the first answer fails, the retry
    // names the file.
    FakeProject host;
    host.m_answers = {{LOCATE_CHOSEN, Path("nothing.jpg")},
                      {LOCATE_CHOSEN, moved},
                      {LOCATE_RELOCATED, moved},
                      {LOCATE_RELOCATED, moved}};
    Store store;
    store.SetProject(&host);
    Document document(project, false);
    store.LoadAll(project.c_str(), document.Root(), nullptr);
    ASSERT_EQ(host.m_asked.size(), 4u);
    EXPECT_EQ(host.m_asked[0], std::make_pair(path, 0));
    EXPECT_EQ(host.m_asked[1], std::make_pair(path, 1));
    EXPECT_EQ(host.m_relocations, (std::vector<std::pair<std::string, std::string>>{{path, moved}}));
    for (int list : {ClResourceManager::kImageList, ClResourceManager::kThumbList, ClResourceManager::kPrepList}) {
      ClResource* resource = store.GetAt(list, 0);
      char name[MAX_PATH];
      resource->GetFileName(name);
      EXPECT_EQ(std::string(name), moved);
      EXPECT_FALSE(resource->IsGivenUp()) << list;
    }
    EXPECT_EQ(static_cast<ClResImageThumb*>(store.GetAt(ClResourceManager::kThumbList, 0))->GetThumbnail().width, 200);
  }
  // Given up at once, or after a replacement that failed: the project is
  // not refused, and every picture keeps the name the project gives it.
  for (const bool triedAnother : {false, true}) {
    FakeProject host;
    if (triedAnother) host.m_answers = {{LOCATE_CHOSEN, Path("nothing.jpg")}};
    Store store;
    store.SetProject(&host);
    Document document(project, false);
    store.LoadAll(project.c_str(), document.Root(), nullptr);
    EXPECT_EQ(host.m_asked.size(), triedAnother ? 4u : 3u);
    EXPECT_TRUE(host.m_relocations.empty());
    for (int list : {ClResourceManager::kImageList, ClResourceManager::kThumbList, ClResourceManager::kPrepList}) {
      ClResource* resource = store.GetAt(list, 0);
      ASSERT_NE(resource, nullptr) << list;
      char name[MAX_PATH];
      resource->GetFileName(name);
      EXPECT_EQ(std::string(name), path) << list << " " << triedAnother;
      // The user went without it: its failures are told no more.
      EXPECT_TRUE(resource->IsGivenUp()) << list << " " << triedAnother;
    }
  }
}

// A picture that fails is met again by every holder, frame and background
// load that asks for it: its failure is told once, naming the file, however
// often it is reported; a picture the user went without is told nothing.
TEST_F(MediaTest, APictureThatFailsIsToldOnceAndOneGivenUpNever) {
  static std::vector<std::string> told;
  told.clear();
  ClException::SetReportHandler([](HWND, const ClException& error) { told.push_back(error.GetText()); });
  const std::string damaged = Path("damaged.jpg");
  std::ofstream(damaged) << "these bytes are no picture";
  constexpr int kRounds = 3;
  for (const bool givenUp : {false, true}) {
    SCOPED_TRACE(givenUp);
    told.clear();
    Store store;
    store.SetBackgroundLoading(true);
    ClResImage* picture = LinkImage(store, damaged);
    if (givenUp) picture->GiveUp();
    for (int round = 0; round < kRounds; ++round) {
      // A background load (the first asks before anyone holds the picture)
      // queues its failure for the window's turn; a load known to fail is
      // not started again...
      store.RequestBackgroundLoad(picture);
      ASSERT_TRUE(vrtest::WaitUntil([&] { return !store.IsBusy(); }));
      // ...and a holder on this thread (an effect, a page) reports what it
      // catches.
      try {
        ClResourceLock hold(picture, nullptr);
        ADD_FAILURE() << "the bytes decoded";
      } catch (const ClErrBitmap& error) {
        error.Report(nullptr);
      }
      picture->UnloadIfIdle();
    }
    // The queued failure is the one the holders told.
    EXPECT_EQ(store.ReportLoadErrors(nullptr), givenUp ? 0 : 1);
    if (givenUp) {
      EXPECT_TRUE(told.empty()) << told.size() << ": " << told[0];
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find(damaged), std::string::npos) << told[0];
    }
    picture->RemoveUser();
  }
  // Another file in its place is a new source: its failure is told again.
  told.clear();
  Store store;
  ClResImage* picture = LinkImage(store, damaged);
  for (const char* name : {"damaged.jpg", "other.jpg"}) {
    const std::string path = Path(name);
    std::ofstream(path) << "no picture either";
    picture->SetFromFile(path.c_str(), nullptr);
    for (int round = 0; round < kRounds; ++round) {
      ClBitmap copy;
      try {
        picture->LoadCopy(copy);
      } catch (const ClErrBitmap& error) {
        error.Report(nullptr);
      }
      copy.Free();
    }
  }
  EXPECT_EQ(told.size(), 2u);
  picture->RemoveUser();
  ClException::SetReportHandler(nullptr);
}

TEST_F(MediaTest, SaveGoesOnPastAFailedResource) {
  const std::string kept = WriteJpeg("kept.jpg", 40, 30);
  const std::string lost = WriteJpeg("lost.jpg", 40, 30);
  const std::string project = Path("partial.vxp");
  Store store;
  ClResImage* first = LinkImage(store, lost);
  first->SetEmbedded();
  ClResImage* second = LinkImage(store, kept);
  second->SetEmbedded();
  std::filesystem::remove(lost);
  Document document(project);
  try {
    store.SaveAll(project.c_str(), document.Root(), nullptr);
    FAIL() << "a resource could not be saved";
  } catch (const ClErrFileSave& e) {
    EXPECT_EQ(e.GetMessageId(), 6125u);
    EXPECT_NE(std::strstr(e.GetText(), "partial.vxp"), nullptr);
  }
  ClResID id;
  second->GetResID(id);
  char name[kResIDTextSize];
  GuidToText(id, name);
  CTAFNodeRef resources(document.Root()->OpenKey("Resources"));
  CTAFNodeRef entry(resources->OpenKey(name));
  ASSERT_TRUE(entry);
  EXPECT_EQ(Binary(entry.get(), "OrigImgData"), vrtest::ReadFileBytes(kept));
}

TEST_F(MediaTest, OwnersFindTheirResourcesAgain) {
  const std::string path = WriteJpeg("owner.jpg", 64, 48);
  Store store;
  ClResImageThumb* thumb = store.GetThumbImageByFile(path.c_str(), nullptr);
  Document document(Path("owner.taf"));
  CTAFNodeRef scene(document.Root()->CreateKey("Scene"));
  {
    CTAFNodeRef reference(scene->CreateKey("ResImage"));
    thumb->SaveInfo(reference.get());
  }
  ClResource* slot = nullptr;
  ASSERT_TRUE(store.LoadChildResource(&slot, scene.get(), "ResImage"));
  EXPECT_EQ(slot, thumb);
  EXPECT_EQ(thumb->IsInUse(), 2);
  EXPECT_FALSE(store.LoadChildResource(&slot, scene.get(), "Missing"));

  // A private picture is not shared: the reference gets a copy of it.
  thumb->SetPrivate();
  ClResource* copy = nullptr;
  ASSERT_TRUE(store.LoadChildResource(&copy, scene.get(), "ResImage"));
  EXPECT_NE(copy, thumb);
  EXPECT_EQ(copy->GetType(), RESOURCE_TYPE_THUMB_IMAGE);
  EXPECT_EQ(static_cast<ClResImage*>(copy)->GetSourceMode(), IMAGE_SOURCE_TEMP);
  ClResID a, b;
  thumb->GetResID(a);
  copy->GetResID(b);
  EXPECT_FALSE(a == b);
}
