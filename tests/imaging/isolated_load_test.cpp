#include "imaging/isolated_load.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/exception.h"
#include "core/progress.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "support/file_contents.h"
#include "support/image_files.h"
#include "support/peak_memory.h"
#include "support/pump_until.h"
#include "support/rare_pictures.h"
#include "support/seconds_since.h"

using namespace testimg;
using vrtest::PeakGrowthKilobytes;

namespace {

// Long enough never to be reached by a reader that behaves.
constexpr int kGenerousMs = 10 * 60 * 1000;

class CancellingProgress : public ClProgress {
 public:
  void SetText(const char*) override {}
  void GetText(ClString& out) override { out = ""; }
  void OnUpdate() override {
    if (++updates > cancelAfter) SetCancelled(true);
  }
  int updates = 0;
  int cancelAfter = 0;
};

// A stand-in for the picture reader: a shell script.
std::string Script(const std::string& name, const std::string& body) {
  const std::string path = TempPath("reader-" + name + ".sh");
  const std::string text = "#!/bin/sh\n" + body + "\n";
  WriteFile(path, Bytes(text.begin(), text.end()));
  chmod(path.c_str(), 0755);
  return path;
}

// printf arguments for a record: magic "VRIP", kind, value, extra (little-endian).
std::string Record(int kind, const char* value, const char* extra) {
  return std::string("printf 'VRIP\\") + std::to_string(kind) + "\\0\\0\\0" + value + extra + "'";
}

ClIsolatedLoad Load(int format, const std::string& program, int silenceMs = kGenerousMs, int deadlineMs = kGenerousMs) {
  return {format, kMaxBitmapPixels, silenceMs, deadlineMs, program};
}

FIBITMAP* FromMemory(const ClIsolatedLoad& load, const Bytes& bytes, ClProgress* progress = nullptr) {
  ClBitmapMemoryHandle handle(bytes.data(), uint32_t(bytes.size()), progress);
  return LoadIsolatedMemory(load, bytes.data(), uint32_t(bytes.size()), handle);
}

FIBITMAP* FromFile(const ClIsolatedLoad& load, const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  ClBitmapFileHandle handle(file, nullptr);
  FIBITMAP* bitmap = LoadIsolatedFile(load, file, handle);
  fclose(file);
  return bitmap;
}

// The real reader, beside the test program.
std::string ReaderProgram() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string folder(path, size_t(length));
  return folder.substr(0, folder.rfind('/') + 1) + "picture_reader";
}

Bytes DataFile(const char* name) { return vrtest::ReadFileBytes(std::string(VR_TEST_DATA_DIR "/imaging/") + name); }

}  // namespace

TEST(IsolatedLoad, TheReaderProcessSendsThePictureFromMemoryOrAFile) {
  FIBITMAP* pattern = MakePattern(37, 23);
  const Bytes targa = Encode(pattern, FIF_TARGA);
  FreeImage_Unload(pattern);
  const Decoded reference(targa, FIF_TARGA);

  FIBITMAP* fromMemory = FromMemory(Load(FIF_TARGA, {}), targa);
  ASSERT_NE(fromMemory, nullptr);
  // A file is read from its current position.
  const std::string path = TempPath("isolated.tga");
  Bytes shifted(5, 0xEE);
  shifted.insert(shifted.end(), targa.begin(), targa.end());
  WriteFile(path, shifted);
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  fseek(file, 5, SEEK_SET);
  ClBitmapFileHandle handle(file, nullptr);
  FIBITMAP* fromFile = LoadIsolatedFile(Load(FIF_TARGA, {}), file, handle);
  fclose(file);
  ASSERT_NE(fromFile, nullptr);

  for (FIBITMAP* bitmap : {fromMemory, fromFile}) {
    ASSERT_EQ(FreeImage_GetWidth(bitmap), 37u);
    ASSERT_EQ(FreeImage_GetHeight(bitmap), 23u);
    ASSERT_EQ(FreeImage_GetBPP(bitmap), 32u);
    int mismatches = 0;
    for (int y = 0; y < 23; ++y) {
      const uint8_t* row = FreeImage_GetScanLine(bitmap, 22 - y);
      for (int x = 0; x < 37; ++x) mismatches += memcmp(row + x * 4, reference.At(x, y), 3) != 0;
    }
    EXPECT_EQ(mismatches, 0);
    FreeImage_Unload(bitmap);
  }
}

TEST(IsolatedLoad, AReaderThatFailsCrashesHangsOrClaimsTooMuchGivesNoPicture) {
  const std::string size = Record(3, "\\4\\0\\0\\0", "\\0\\0\\0\\0");     // 4 pixels announced
  const std::string picture = Record(2, "\\2\\0\\0\\0", "\\2\\0\\0\\0");  // 2 x 2 pixels
  const std::string progress = Record(1, "\\0\\50\\0\\0", "\\0\\0\\0\\0");
  const std::string announcesLess = Record(3, "\\3\\0\\0\\0", "\\0\\0\\0\\0");
  const struct {
    const char* name;
    std::string body;
    int silenceMs;
    int deadlineMs;
  } kCases[] = {
      {"fails", "exit 1", kGenerousMs, kGenerousMs},
      {"crashes", "kill -SEGV $$", kGenerousMs, kGenerousMs},
      {"garbage", "printf 'not a record at all'", kGenerousMs, kGenerousMs},
      {"huge", Record(2, "\\377\\377\\0\\0", "\\377\\377\\0\\0"), kGenerousMs, kGenerousMs},
      {"short", size + "; " + picture + "; printf '12345678'", kGenerousMs, kGenerousMs},
      {"ends-badly", size + "; " + picture + "; printf '12345678abcdefgh'; exit 3", kGenerousMs, kGenerousMs},
      {"unannounced", picture + "; printf '12345678abcdefgh'", kGenerousMs, kGenerousMs},
      {"larger-than-announced", announcesLess + "; " + picture + "; printf '12345678abcdefgh'", kGenerousMs,
       kGenerousMs},
      {"silent", "exec sleep 600", 300, kGenerousMs},
      {"never-done", "while :; do " + progress + "; sleep 0.05; done", kGenerousMs, 500},
      {"after-the-picture", size + "; " + picture + "; printf '12345678abcdefgh'; exec sleep 600", 300, kGenerousMs},
  };
  const Bytes input(100, 1);
  for (const auto& c : kCases) {
    const std::string program = c.body.empty() ? TempPath("no-such-reader") : Script(c.name, c.body);
    FIBITMAP* bitmap = FromMemory(Load(FIF_TARGA, program, c.silenceMs, c.deadlineMs), input);
    EXPECT_EQ(bitmap, nullptr) << c.name;
    if (bitmap) FreeImage_Unload(bitmap);
  }
  // A reader's sanitizer report is told apart from a picture it could not read.
  const uint64_t reports = IsolatedLoadCounts().sanitizerReports;
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, Script("reports", "exit 66")), input), nullptr);
  EXPECT_EQ(IsolatedLoadCounts().sanitizerReports, reports + 1);
  // The same reader ending well gives its picture.
  const std::string good = Script("good", size + "; " + picture + "; printf '12345678abcdefgh'");
  FIBITMAP* bitmap = FromMemory(Load(FIF_TARGA, good), input);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(bitmap), 2u);
  EXPECT_EQ(memcmp(FreeImage_GetScanLine(bitmap, 0), "12345678", 8), 0);
  FreeImage_Unload(bitmap);
}

TEST(IsolatedLoad, ACancelStopsAReaderThatHangs) {
  // Nothing arrives and no time limit is near: only the cancel ends the
  // load (the progress object is let run while the reader works).
  const std::string hangs = Script("hangs", "exec sleep 600");
  CancellingProgress progress;
  progress.cancelAfter = 2;
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, hangs), Bytes(100, 1), &progress), nullptr);
  EXPECT_GT(progress.updates, 2);
}

TEST(IsolatedLoad, AMissingReaderIsNamedInTheError) {
  // A program copied without its reader: every load of a rarer format says
  // so, with the place it was looked for, a file that is no program as well.
  const std::string notAProgram = TempPath("reader-not-a-program");
  WriteFile(notAProgram, Bytes(10, 'x'));
  chmod(notAProgram.c_str(), 0644);
  for (const std::string& program : {TempPath("no-such-reader"), notAProgram, TempPath("")}) {
    try {
      FromMemory(Load(FIF_TARGA, program), Bytes(100, 1));
      ADD_FAILURE() << program << " gave no error";
    } catch (const ClErrPictureReaderMissing& error) {
      EXPECT_NE(std::string(error.GetText()).find("picture reader is missing"), std::string::npos);
      EXPECT_NE(std::string(error.GetText()).find(program), std::string::npos) << error.GetText();
    }
  }
}

TEST(IsolatedLoad, TheReaderFindsItsFormatsByContentAndRefusesTheOthers) {
  FIBITMAP* pattern = MakePattern(6, 4);
  const Bytes png = Encode(pattern, FIF_PNG);
  const Bytes targa = Encode(pattern, FIF_TARGA);
  const Bytes runs = Encode(pattern, FIF_TARGA, TARGA_SAVE_RLE);
  const Bytes bmp = Encode(pattern, FIF_BMP);
  const Bytes jpeg = Encode(pattern, FIF_JPEG, JPEG_QUALITYSUPERB);
  FreeImage_Unload(pattern);
  const Decoded pngPixels(png, FIF_PNG);
  const Decoded jpegPixels(jpeg, FIF_JPEG);
  const Bytes iff = MakeIff(5, 3);
  const struct {
    const char* name;
    Bytes bytes;
    int format;
    const uint8_t* topLeft;  // B,G,R of pixel (1, 2); null: no picture
  } kCases[] = {
      {"iff", iff, FIF_IFF, nullptr},
      {"iff by content", iff, FIF_UNKNOWN, nullptr},
      {"mng", MakeMng(png, 6, 4), FIF_MNG, pngPixels.At(1, 2)},
      {"mng by content", MakeMng(png, 6, 4), FIF_UNKNOWN, pngPixels.At(1, 2)},
      {"jng by content", MakeJng(jpeg, 6, 4), FIF_UNKNOWN, jpegPixels.At(1, 2)},
      {"targa by content", targa, FIF_UNKNOWN, pngPixels.At(1, 2)},
      // Read to the file's last byte, and not one more.
      {"targa runs", runs, FIF_TARGA, pngPixels.At(1, 2)},
      // Formats the program reads itself are none of the reader's.
      {"png", png, FIF_UNKNOWN, nullptr},
      {"png by name", png, FIF_PNG, nullptr},
      {"bmp", bmp, FIF_UNKNOWN, nullptr},
      {"nothing known", Bytes(200, 0x5A), FIF_UNKNOWN, nullptr},
  };
  for (const auto& c : kCases) {
    FIBITMAP* bitmap = FromMemory(Load(c.format, {}), c.bytes);
    const bool isIff = std::string(c.name).rfind("iff", 0) == 0;
    if (!c.topLeft && !isIff) {
      EXPECT_EQ(bitmap, nullptr) << c.name;
    } else {
      ASSERT_NE(bitmap, nullptr) << c.name;
      const uint8_t* pixel = FreeImage_GetScanLine(bitmap, FreeImage_GetHeight(bitmap) - 1 - 2) + 1 * 4;
      if (isIff) {
        EXPECT_EQ(FreeImage_GetWidth(bitmap), 5u);
        EXPECT_EQ(pixel[0], 1 * 16 + 2) << c.name;  // grey: value x * 16 + y
        EXPECT_EQ(pixel[2], 1 * 16 + 2) << c.name;
      } else {
        EXPECT_EQ(FreeImage_GetWidth(bitmap), 6u) << c.name;
        EXPECT_EQ(memcmp(pixel, c.topLeft, 3), 0) << c.name;
      }
    }
    if (bitmap) FreeImage_Unload(bitmap);
  }
}

TEST(IsolatedLoad, RunLengthPicturesAreReadToTheirLastByte) {
  // A read past the file's end ends the reader; readers that read blocks
  // still load a picture whose runs end with the file: a PCX of 4 x 2
  // (8-bit runs, its palette at the end) and a Sun raster of 8 x 2 (1-bit
  // runs). One byte fewer of the raster's runs and there is no picture
  // (the PCX's last bytes are its palette, which its reader seeks to).
  Bytes pcx = {10, 5, 1, 8};
  for (const int value : {0, 0, 3, 1, 72, 72}) Put(pcx, value, 2, false);  // window, resolution
  pcx.resize(pcx.size() + 48 + 1);                                         // palette, reserved
  pcx.push_back(1);                                                        // planes
  Put(pcx, 4, 2, false);                                                   // bytes a row
  Put(pcx, 1, 2, false);
  pcx.resize(128);
  pcx.insert(pcx.end(), {0xC4, 5, 0xC4, 7});
  pcx.push_back(12);
  for (int i = 0; i < 3 * 256; ++i) pcx.push_back(uint8_t(i));
  Bytes raster;
  for (const int value : {0x59A66A95, 8, 2, 1, 4, 2, 0, 0}) Put(raster, uint32_t(value), 4, true);
  raster.insert(raster.end(), {0x80, 1, 0xAA, 0xFF, 0x00});
  const struct {
    const char* name;
    Bytes bytes;
    int format;
    unsigned width;
    bool endsWithRuns;
  } kCases[] = {{"pcx", pcx, FIF_PCX, 4, false}, {"raster", raster, FIF_RAS, 8, true}};
  for (const auto& c : kCases) {
    FIBITMAP* bitmap = FromMemory(Load(c.format, {}), c.bytes);
    ASSERT_NE(bitmap, nullptr) << c.name;
    EXPECT_EQ(FreeImage_GetWidth(bitmap), c.width) << c.name;
    EXPECT_EQ(FreeImage_GetHeight(bitmap), 2u) << c.name;
    FreeImage_Unload(bitmap);
    if (!c.endsWithRuns) continue;
    const Bytes cut(c.bytes.begin(), c.bytes.end() - 1);
    EXPECT_EQ(FromMemory(Load(c.format, {}), cut), nullptr) << c.name;
  }
}

TEST(IsolatedLoad, PictureBombsAreRefusedBeforeTheirPixelsAreDecoded) {
  // Each claims far more pixels than its bytes hold: an IFF header of
  // 30,000 x 30,000 (the reader used to grow to 2.9 GB), one just within
  // the pixel bound, an MNG picture of 30,000 x 30,000, a JNG whose header
  // is small but whose JPEG claims 30,000 x 30,000, and headers of Targa,
  // IFF and JNG pictures of 16,384 x 16,384 over zeros, as many as the
  // reader used to allow (it read zeros past the file's end, and decoded
  // 2 GB from them), and a wireless bitmap of 10 bytes whose type is
  // written in two. Each is refused from its header, from memory and from
  // a file: the reader refuses it itself (it is never stopped for its
  // silence), and neither it nor this program grows.
  const struct {
    const char* name;
    Bytes bytes;
    int format;
  } kCases[] = {
      {"iff", DataFile("picture-iff-30000x30000.iff"), FIF_IFF},
      {"iff by content", DataFile("picture-iff-30000x30000.iff"), FIF_UNKNOWN},
      {"iff within the bound", MakeIff(2, 2, 16000, 16000), FIF_IFF},
      {"mng", MakeMngHeaderOnly(30000, 30000), FIF_MNG},
      {"jng", MakeJng(WithJpegSize(MakeJpeg(16, 16), 30000, 30000), 16, 16), FIF_JNG},
      {"targa zeros", DataFile("picture-targa-262k-zeros-claims-16384x16384.tga"), FIF_TARGA},
      {"iff zeros", DataFile("picture-iff-262k-zeros-claims-16384x16384.iff"), FIF_IFF},
      {"jng zeros", DataFile("picture-jng-17k-zeros-claims-16384x16384.jng"), FIF_JNG},
      {"wbmp type in two bytes", DataFile("picture-wbmp-10-bytes-claims-65535x65535.wbmp"), FIF_WBMP},
  };
  for (const auto& c : kCases) {
    ASSERT_GT(c.bytes.size(), 0u) << c.name;
    const std::string path = TempPath(std::string("bomb-") + std::to_string(&c - kCases));
    WriteFile(path, c.bytes);
    for (const bool fromFile : {false, true}) {
      const ClIsolatedLoadCounts before = IsolatedLoadCounts();
      const auto start = std::chrono::steady_clock::now();
      FIBITMAP* bitmap = nullptr;
      const long programKilobytes = PeakGrowthKilobytes(
          [&] { bitmap = fromFile ? FromFile(Load(c.format, {}), path) : FromMemory(Load(c.format, {}), c.bytes); });
      const double seconds = vrtest::SecondsSince(start);
      const ClIsolatedLoadCounts after = IsolatedLoadCounts();
      EXPECT_EQ(bitmap, nullptr) << c.name;
      if (bitmap) FreeImage_Unload(bitmap);
      EXPECT_EQ(after.started, before.started + 1) << c.name;
      EXPECT_EQ(after.timedOut, before.timedOut) << c.name << " " << fromFile;
      EXPECT_LT(after.lastReaderKilobytes, vrtest::kRefusedLoadKilobytes) << c.name << " " << fromFile;
      EXPECT_GE(programKilobytes, 0);
      EXPECT_LT(programKilobytes, vrtest::kRefusedLoadKilobytes) << c.name << " " << fromFile;
      // Within the silence limit: the refusal is the reader's own.
      EXPECT_LT(seconds, kIsolatedSilenceWithoutProgressMs / 1000.0) << c.name << " " << fromFile;
    }
  }
}

TEST(IsolatedLoad, AReaderWithoutAProgressIsGivenSilenceByTheWorkItReports) {
  // Nobody can cancel a load without a progress object: its reader is given
  // a few seconds of silence, whatever the load allows...
  const Bytes input(100, 1);
  const uint64_t timedOut = IsolatedLoadCounts().timedOut;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, Script("silent-long", "exec sleep 600")), input), nullptr);
  EXPECT_LT(vrtest::SecondsSince(start), 3 * kIsolatedSilenceWithoutProgressMs / 1000.0);
  EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut + 1);
  // ... a reader whose header claims more than the bound is stopped there...
  const std::string claims = Script("claims-too-much", Record(3, "\\0\\0\\0\\0", "\\1\\0\\0\\0") + "; exec sleep 600");
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, claims), input), nullptr);
  EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut + 1);
  // ... and a header's claim of 48 million pixels buys no silence, while
  // the work of 48 million pixels reported does (a decode from memory, a
  // conversion). Each reader stays silent until the test releases it: the
  // one that reported work is released once the one that only claimed was
  // given up for its silence, so it was silent for longer than the short
  // limit too.
  const std::string size = Record(3, "\\0\\100\\334\\2", "\\0\\0\\0\\0");
  const std::string work = Record(1, "\\0\\0\\0\\0", "\\0\\100\\334\\2");
  const std::string picture = Record(2, "\\1\\0\\0\\0", "\\1\\0\\0\\0") + "; printf 'abcd'";
  const std::string worked = TempPath("reader-works-reported"), release = TempPath("reader-release");
  std::remove(worked.c_str());
  std::remove(release.c_str());
  const std::string awaitRelease = "; while [ ! -e '" + release + "' ]; do sleep 0.05; done; ";
  FIBITMAP* bitmap = nullptr;
  std::thread working([&] {
    const std::string works = Script("works", size + "; " + work + "; touch '" + worked + "'" + awaitRelease + picture);
    bitmap = FromMemory(Load(FIF_TARGA, works), input);
  });
  const bool reported = vrtest::WaitUntil([&] { return access(worked.c_str(), F_OK) == 0; });
  if (reported) {
    EXPECT_EQ(FromMemory(Load(FIF_TARGA, Script("claims", size + awaitRelease + picture)), input), nullptr);
    EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut + 2);
  }
  WriteFile(release, {});
  working.join();
  ASSERT_TRUE(reported) << "the reader reported no work";
  ASSERT_NE(bitmap, nullptr);
  FreeImage_Unload(bitmap);
  // The real reader's largest silence is its decode of an MNG picture from
  // memory: one of 12 million pixels loads.
  const Bytes rows = [] {
    FIBITMAP* grey = FreeImage_Allocate(4000, 3000, 8);
    Bytes png = Encode(grey, FIF_PNG);
    FreeImage_Unload(grey);
    return png;
  }();
  bitmap = FromMemory(Load(FIF_MNG, {}), MakeMng(rows, 4000, 3000));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(bitmap), 4000u);
  FreeImage_Unload(bitmap);
  EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut + 2);
}

TEST(IsolatedLoad, TheReaderWorksForTheProcessThatStartedItAlone) {
  // The program may itself be process 1 (in a container): the reader
  // compares its parent with the id it was given, and refuses a parent
  // that is not the one named (its starter ended before it).
  FIBITMAP* pattern = MakePattern(4, 3);
  const std::string path = TempPath("reader-parent.tga");
  WriteFile(path, Encode(pattern, FIF_TARGA));
  FreeImage_Unload(pattern);
  const std::string reader = ReaderProgram();
  const struct {
    const char* parent;
    int status;
  } kCases[] = {{"$$", 0}, {"1", 1}, {"0", 1}};
  for (const auto& c : kCases) {
    // The shell starts the reader as its child; $$ is the shell.
    const std::string command = "'" + reader + "' " + std::to_string(FIF_TARGA) + " 0 1000 " + c.parent + " < '" +
                                path + "' > /dev/null; exit $?";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.parent;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.parent;
  }
}
