// The program's side of the picture gate: only regular files are read, the
// common formats are told by their signatures, and no FreeImage reader but
// those of the common formats runs in the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/module.h"
#include "imaging/bitmap.h"
#include "imaging/exif_file.h"
#include "imaging/picture_signature.h"
#include "support/child_process.h"
#include "support/image_files.h"
#include "support/not_files.h"

using namespace testimg;

namespace {

const ClRgb kBlackFill(0, 0, 0, 255);

struct Owned : ClBitmap {
  ~Owned() { Free(); }
};

std::string FreshFolder(const std::string& name) {
  const std::string folder = TempPath(name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A JPEG carrying an Exif block with an orientation.
Bytes ExifJpeg() { return InsertAfterApp0(MakeJpeg(40, 30), ExifSegment(OrientationTiff(false, 6))); }

// A camera raw file's first bytes, then bytes of no picture.
Bytes RawLike() {
  const std::string head = "FUJIFILMCCD-RAW 0201FF393501";
  Bytes bytes(head.begin(), head.end());
  bytes.resize(4096, 0x5A);
  return bytes;
}

}  // namespace

TEST(PictureSignature, TellsTheCommonFormatsAndPhotoshopFilesByTheirFirstBytes) {
  FIBITMAP* pattern = MakePattern(6, 4);
  const struct {
    const char* what;
    Bytes bytes;
    int format;
  } cases[] = {
      {"jpeg", MakeJpeg(6, 4), FIF_JPEG},
      {"png", Encode(pattern, FIF_PNG), FIF_PNG},
      {"bmp", Encode(pattern, FIF_BMP), FIF_BMP},
      {"tiff", Encode(pattern, FIF_TIFF), FIF_TIFF},
      {"big-endian tiff", {'M', 'M', 0, 42, 0, 0, 0, 8}, FIF_TIFF},
      {"photoshop", {'8', 'B', 'P', 'S', 0, 1}, FIF_PSD},
      {"targa", Encode(pattern, FIF_TARGA), FIF_UNKNOWN},
      {"gif", {'G', 'I', 'F', '8', '9', 'a'}, FIF_UNKNOWN},
      {"camera raw", RawLike(), FIF_UNKNOWN},
      {"jpeg cut short", {0xFF, 0xD8}, FIF_UNKNOWN},
      {"png cut short", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, FIF_UNKNOWN},
      {"big tiff", {'I', 'I', 43, 0, 8, 0, 0, 0}, FIF_TIFF},
      {"big-endian big tiff", {'M', 'M', 0, 43, 0, 8, 0, 0}, FIF_TIFF},
      {"tiff of a wrong magic", {'I', 'I', 44, 0}, FIF_UNKNOWN},
      {"nothing", {}, FIF_UNKNOWN},
  };
  FreeImage_Unload(pattern);
  for (const auto& c : cases) EXPECT_EQ(PictureFormatFromSignature(c.bytes.data(), c.bytes.size()), c.format) << c.what;
  EXPECT_EQ(PictureFormatFromSignature(nullptr, 8), FIF_UNKNOWN);
}

// Every way a picture file is read refuses what is no regular file at
// once; a picture and a link to one are still read.
TEST(PictureGate, EntriesThatAreNoFilesFailAtOnceAndPicturesAndLinksToThemLoad) {
  const std::string folder = FreshFolder("picture_gate");
  const std::vector<std::string> notFiles = vrtest::MakeNotFiles(folder);
  ASSERT_FALSE(notFiles.empty());
  const std::string picture = folder + "/picture.jpg";
  WriteFile(picture, ExifJpeg());
  const std::string link = folder + "/link.jpg";
  const std::string namelessLink = folder + "/link";
  ASSERT_EQ(symlink(picture.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink(picture.c_str(), namelessLink.c_str()), 0);

  const struct {
    const char* route;
    std::function<bool(const std::string&)> read;
    bool namelessOnly;  // a name with an extension tells the format without a look inside
  } routes[] = {
      {"load, format by name and content",
       [](const std::string& path) {
         Owned bitmap;
         return bitmap.LoadFile(path.c_str(), -1, nullptr, kBlackFill);
       },
       false},
      {"load as JPEG",
       [](const std::string& path) {
         Owned bitmap;
         return bitmap.LoadFile(path.c_str(), FIF_JPEG, nullptr, kBlackFill);
       },
       false},
      {"format by content",
       [](const std::string& path) { return ClBitmap::FormatFromExtension(path.c_str()) == FIF_JPEG; }, true},
      {"exif",
       [](const std::string& path) {
         ClExifFile exif;
         return exif.Open(path.c_str()) && exif.GetIfd().FindTag(TIFF_TAG_ORIENTATION) >= 0;
       },
       false},
  };
  for (const auto& r : routes) {
    for (const std::string& path : notFiles) {
      if (r.namelessOnly && std::filesystem::path(path).has_extension()) continue;
      bool read = false;
      EXPECT_TRUE(vrtest::EndsInTime([read = r.read, path] { return read(path); }, &read)) << r.route << ": " << path;
      EXPECT_FALSE(read) << r.route << ": " << path;
    }
    for (const std::string& path : {picture, link, namelessLink}) EXPECT_TRUE(r.read(path)) << r.route << ": " << path;
  }
  std::filesystem::remove_all(folder);
}

// The library start leaves only the common formats' plug-ins to the
// program: a camera raw file or any other content reaches no parser in
// the program, and the common formats are still read and written. Runs in
// a process of its own, as the start holds for the rest of the process.
TEST(PictureGate, TheStartedProgramReadsAndWritesOnlyTheCommonFormats) {
  constexpr char kStartedVariable[] = "VR_PICTURE_GATE_STARTED";
  if (!std::getenv(kStartedVariable)) {
    EXPECT_EQ(vrtest::RunSelf("PictureGate.TheStartedProgramReadsAndWritesOnlyTheCommonFormats",
                              {std::string(kStartedVariable) + "=1"}),
              0);
    return;
  }
  ClModule module;
  module.Initialize(nullptr);
  const FREE_IMAGE_FORMAT common[] = {FIF_JPEG, FIF_PNG, FIF_BMP, FIF_TIFF};
  for (int format = 0; format < FreeImage_GetFIFCount(); ++format) {
    const bool isCommon = std::find(std::begin(common), std::end(common), format) != std::end(common);
    EXPECT_EQ(FreeImage_IsPluginEnabled(static_cast<FREE_IMAGE_FORMAT>(format)) == TRUE, isCommon)
        << FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(format));
  }
  EXPECT_FALSE(FreeImage_IsPluginEnabled(FIF_RAW));

  // Even FreeImage's own type check no longer reaches the raw parser; the
  // program sends such content to the picture reader, which finds no
  // picture in it.
  const std::string folder = FreshFolder("picture_gate_started");
  const Bytes raw = RawLike();
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(raw.data()), DWORD(raw.size()));
  EXPECT_EQ(FreeImage_GetFileTypeFromMemory(memory, 0), FIF_UNKNOWN);
  FreeImage_CloseMemory(memory);
  const std::string rawFile = folder + "/camera";
  WriteFile(rawFile, raw);
  Owned picture;
  EXPECT_EQ(ClBitmap::FormatFromExtension(rawFile.c_str()), -1);
  EXPECT_FALSE(picture.LoadFile(rawFile.c_str(), -1, nullptr, kBlackFill));
  EXPECT_FALSE(picture.LoadMemory(raw.data(), uint32_t(raw.size()), -1, nullptr, kBlackFill));
  EXPECT_FALSE(picture.HasPixels());

  // Each common format written by the program is read back by its content,
  // from a file without an extension and from memory.
  ClBitmap source(9, 7, TPL_FORMAT_BGR);
  for (int i = 0; i < source.height * source.stride; ++i) source.pixels[i] = uint8_t(i * 7);
  for (const FREE_IMAGE_FORMAT format : common) {
    ClBuffer encoded(10);
    ASSERT_TRUE(source.SaveMemory(encoded, format, 0)) << format;
    const std::string path = folder + "/picture" + std::to_string(format);
    ASSERT_TRUE(source.SaveFile(path.c_str(), format, 0)) << format;
    EXPECT_EQ(ClBitmap::FormatFromExtension(path.c_str()), format);
    Owned fromFile, fromMemory;
    ASSERT_TRUE(fromFile.LoadFile(path.c_str(), -1, nullptr, kBlackFill)) << format;
    ASSERT_TRUE(fromMemory.LoadMemory(encoded.GetData(), encoded.GetCount(), -1, nullptr, kBlackFill)) << format;
    for (const ClBitmap* loaded : {&fromFile, &fromMemory}) {
      EXPECT_EQ(loaded->width, source.width) << format;
      EXPECT_EQ(loaded->height, source.height) << format;
      // The lossless formats give the pixels back as they were.
      if (format != FIF_JPEG) {
        EXPECT_EQ(memcmp(loaded->pixels + 4 * 3, source.pixels + 3 * 3, 3), 0) << format;
      }
    }
  }
  source.Free();
  std::filesystem::remove_all(folder);
}
