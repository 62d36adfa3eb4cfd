#include "imaging/isolated_load.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/exception.h"
#include "core/progress.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/descriptor_packets.h"
#include "imaging/picture_reader_protocol.h"
#include "imaging/reader_request_limits.h"
#include "imaging/reader_starter.h"
#include "imaging/reader_watch.h"
#include "support/file_contents.h"
#include "support/image_files.h"
#include "support/not_files.h"
#include "support/peak_memory.h"
#include "support/pump_until.h"
#include "support/rare_pictures.h"

using namespace testimg;
using vrtest::PeakGrowthKilobytes;

extern char** environ;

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

// The stand-in reader, started under a name that says how it misbehaves
// (with a tag, a second link of the same behaviour, with files of its own).
std::string Fake(const std::string& behaviour, const std::string& tag = {}) {
  const std::string link = TempPath("fake-" + behaviour + (tag.empty() ? "" : "." + tag));
  std::remove(link.c_str());
  EXPECT_EQ(symlink(VR_TEST_FIXTURE_DIR "/fake_picture_reader", link.c_str()), 0) << link;
  return link;
}

ClIsolatedLoad Load(int format, const std::string& program = {}, int silenceMs = kGenerousMs,
                    int deadlineMs = kGenerousMs) {
  return {format, kMaxBitmapPixels, silenceMs, deadlineMs, program};
}

ClPictureFailure FromMemory(const ClIsolatedLoad& load, const Bytes& bytes, ClReaderPicture* picture,
                            ClProgress* progress = nullptr) {
  ClBitmapIoHandle handle(progress);
  return ReadIsolatedMemory(load, bytes.data(), bytes.size(), handle, picture);
}

ClPictureFailure FromFile(const ClIsolatedLoad& load, const std::string& path, ClReaderPicture* picture,
                          uint64_t offset = 0) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return PICTURE_NOT_READABLE;
  struct stat status {};
  fstat(file, &status);
  ClBitmapIoHandle handle(nullptr);
  const ClPictureFailure failure =
      ReadIsolatedPicture(load, file, offset, uint64_t(status.st_size) - offset, handle, picture);
  close(file);
  return failure;
}

// The real reader, beside the test program.
std::string ReaderProgram() { return VR_BIN_DIR "/picture_reader"; }

Bytes DataFile(const char* name) { return vrtest::ReadFileBytes(std::string(VR_TEST_DATA_DIR "/imaging/") + name); }

// A small pattern encoded in the format.
Bytes EncodedPattern(FREE_IMAGE_FORMAT format) {
  FIBITMAP* pattern = MakePattern(4, 4);
  const Bytes bytes = Encode(pattern, format);
  FreeImage_Unload(pattern);
  return bytes;
}

// B,G,R of pixel (x, y) of a picture the reader handed over.
const uint8_t* PixelAt(const ClReaderPicture& picture, int x, int y) {
  const TPLImage view = picture.View();
  return view.pixels + static_cast<ptrdiff_t>(y) * view.stride + x * (view.bitsPerPixel / 8);
}

}  // namespace

TEST(IsolatedLoad, TheReaderHandsThePictureOverFromMemoryOrAFileLeavingTheFilePositionAlone) {
  FIBITMAP* pattern = MakePattern(37, 23);
  const Bytes targa = Encode(pattern, FIF_TARGA);
  const Bytes jpeg = Encode(pattern, FIF_JPEG, JPEG_QUALITYSUPERB);
  FreeImage_Unload(pattern);
  for (const auto& [bytes, format] : {std::pair{targa, FIF_TARGA}, std::pair{jpeg, FIF_JPEG}}) {
    const Decoded reference(bytes, format, format == FIF_JPEG ? JPEG_ACCURATE : 0);
    ClReaderPicture fromMemory;
    ASSERT_EQ(FromMemory(Load(format), bytes, &fromMemory), PICTURE_LOADED) << format;
    // A picture within a file: read from its offset, the file's own
    // position untouched.
    const std::string path = TempPath("isolated.bin");
    Bytes shifted(5, 0xEE);
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    WriteFile(path, shifted);
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    lseek(file, 2, SEEK_SET);
    ClBitmapIoHandle handle(nullptr);
    ClReaderPicture fromFile;
    ASSERT_EQ(ReadIsolatedPicture(Load(FIF_UNKNOWN), file, 5, bytes.size(), handle, &fromFile), PICTURE_LOADED);
    EXPECT_EQ(lseek(file, 0, SEEK_CUR), 2);
    close(file);
    for (const ClReaderPicture* picture : {&fromMemory, &fromFile}) {
      ASSERT_EQ(picture->Width(), 37);
      ASSERT_EQ(picture->Height(), 23);
      int mismatches = 0;
      for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) mismatches += memcmp(PixelAt(*picture, x, y), reference.At(x, y), 3) != 0;
      }
      EXPECT_EQ(mismatches, 0) << format;
    }
  }
}

TEST(IsolatedLoad, AReaderThatMisbehavesGivesNoPictureAndSaysWhetherTheBytesAreToBlame) {
  const struct {
    const char* behaviour;
    ClPictureFailure failure;
    int silenceMs;
    int deadlineMs;
  } kCases[] = {
      // Never took the request: it could not start.
      {"fails", PICTURE_READER_FAILED, kGenerousMs, kGenerousMs},
      // Took it, then broke on the bytes.
      {"crashes", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      // Killed by its filter or at its processor limit: the bytes took it there.
      {"filtered", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      {"out-of-time", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      {"garbage", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      // Asked for rows beyond its announced picture, or in a pitch they do
      // not fit; sent a picture it was granted no file for, or in a file of
      // its own.
      {"huge", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      {"short-pitch", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      {"unasked", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      {"own-file", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      {"unannounced", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      // Rows padded past the decoder's, as no decoder pads them.
      {"padded-pitch", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      // Claimed more than 100 bytes can hold, and handed it over.
      {"lies", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      // Announced more pixels than the load allows: refused at the word.
      {"claims-too-many", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      {"larger-than-announced", PICTURE_NOT_DECODABLE, kGenerousMs, kGenerousMs},
      // Took the request and stood still: the bytes put it there.
      {"silent", PICTURE_NOT_DECODABLE, 300, kGenerousMs},
      // Still at work by its word at the load's own limit: tried again next time.
      {"never-done", PICTURE_READER_FAILED, kGenerousMs, 500},
      {"refuses-read", PICTURE_NOT_READABLE, kGenerousMs, kGenerousMs},
  };
  const Bytes input(100, 1);
  for (const auto& c : kCases) {
    ClReaderPicture picture;
    const uint64_t timedOut = IsolatedLoadCounts().timedOut;
    EXPECT_EQ(FromMemory(Load(FIF_TARGA, Fake(c.behaviour), c.silenceMs, c.deadlineMs), input, &picture), c.failure)
        << c.behaviour;
    EXPECT_FALSE(picture.HasPixels()) << c.behaviour;
    const bool late = c.silenceMs != kGenerousMs || c.deadlineMs != kGenerousMs;
    EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut + (late ? 1 : 0)) << c.behaviour;
  }
  // A reader's sanitizer report is told apart from a picture it could not read.
  const uint64_t reports = IsolatedLoadCounts().sanitizerReports;
  ClReaderPicture none;
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, Fake("reports")), input, &none), PICTURE_NOT_DECODABLE);
  EXPECT_EQ(IsolatedLoadCounts().sanitizerReports, reports + 1);
  // A sanitized reader that ran out of memory at its limit found no fault:
  // the picture passed the limit.
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, Fake("at-limit")), input, &none), PICTURE_NOT_DECODABLE);
  EXPECT_EQ(IsolatedLoadCounts().sanitizerReports, reports + 1);
  // The same reader behaving gives its picture.
  ClReaderPicture picture;
  ASSERT_EQ(FromMemory(Load(FIF_TARGA, Fake("good")), input, &picture), PICTURE_LOADED);
  EXPECT_EQ(picture.Width(), 2);
  EXPECT_EQ(memcmp(PixelAt(picture, 0, 1), "12345678", 8), 0);  // the bottom row comes first
}

TEST(IsolatedLoad, AReaderThatSendsAFileOfItsOwnCostsTheProgramNothing) {
  // A sealed sparse file of 3 GiB holding a picture of 2 x 2: the program
  // maps none of it (it used to map it whole, its pages made).
  ClReaderPicture picture;
  ClPictureFailure failure = PICTURE_LOADED;
  const long programKilobytes =
      PeakGrowthKilobytes([&] { failure = FromMemory(Load(FIF_TARGA, Fake("sparse")), Bytes(100, 1), &picture); });
  EXPECT_EQ(failure, PICTURE_NOT_DECODABLE);
  EXPECT_FALSE(picture.HasPixels());
  EXPECT_LT(programKilobytes, vrtest::kRefusedLoadKilobytes);
}

TEST(IsolatedLoad, AReaderThatKeepsTheProcessorBusyIsEndedByItsLimitWithinSecondsOfASmallFile) {
  // The program sets the processor time of the request by the input's
  // bytes until the header gives a size: a reader that spins on 100 bytes
  // is ended by its limit (a second or two), long before the load's time
  // runs out, and told as bytes that do not decode.
  // (With a progress object, whose load is never given up for a short
  // silence: a busy machine gives the reader its second late.)
  const uint64_t timedOut = IsolatedLoadCounts().timedOut;
  CancellingProgress patient;
  patient.cancelAfter = INT_MAX;
  ClReaderPicture picture;
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, Fake("spins")), Bytes(100, 1), &picture, &patient), PICTURE_NOT_DECODABLE);
  EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut);
}

TEST(IsolatedLoad, EveryReaderServesOnePictureAndAFreshOneIsReadyForTheNext) {
  // A reader that has read an outside picture may have been taken over by
  // it: it is sent no other. Each picture is read and released at once.
  const auto loads = [](const ClIsolatedLoad& load, const Bytes& bytes) {
    ClReaderPicture picture;
    return FromMemory(load, bytes, &picture);
  };
  const Bytes input(100, 1);
  const std::string counted = Fake("good", "counted");
  std::remove((counted + ".second").c_str());
  const ClIsolatedLoadCounts before = IsolatedLoadCounts();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(loads(Load(FIF_TARGA, counted), input), PICTURE_LOADED);
  EXPECT_EQ(IsolatedLoadCounts().requests, before.requests + 3);
  EXPECT_NE(access((counted + ".second").c_str(), F_OK), 0) << "a reader was sent a second picture";
  // The real reader: a picture its header refuses ends its reader too, and
  // each ended reader's place is taken by a fresh one, ready for the next
  // load.
  ASSERT_EQ(loads(Load(FIF_UNKNOWN), EncodedPattern(FIF_PNG)), PICTURE_LOADED);
  const uint64_t started = IsolatedLoadCounts().started;
  EXPECT_EQ(loads(Load(FIF_UNKNOWN), DataFile("picture-jpeg-222-bytes-claims-16384x16384.jpg")), PICTURE_NOT_DECODABLE);
  ASSERT_EQ(loads(Load(FIF_UNKNOWN), EncodedPattern(FIF_PNG)), PICTURE_LOADED);
  EXPECT_EQ(IsolatedLoadCounts().started, started + 2);
  // A reader that ends while it waits for its request (killed, or gone for
  // any reason) costs that request nothing: a fresh one serves it.
  const std::string goneOnce = Fake("gone-once");
  std::remove((goneOnce + ".gone").c_str());
  EXPECT_EQ(loads(Load(FIF_TARGA, goneOnce), input), PICTURE_LOADED);
}

TEST(IsolatedLoad, APictureHoldsItsFileUntilItIsReleased) {
  // A fresh reader writes its picture into the file an earlier one handed
  // its picture over in: a picture still read keeps its file, and the next
  // loads get others.
  // Two pictures of one size (so of one hand-over file), unlike each other.
  FIBITMAP* pattern = MakePattern(16, 8);
  const Bytes first = Encode(pattern, FIF_PNG);
  FreeImage_Invert(pattern);
  const Bytes second = Encode(pattern, FIF_PNG);
  FreeImage_Unload(pattern);
  ClReaderPicture held;
  ASSERT_EQ(FromMemory(Load(FIF_UNKNOWN), first, &held), PICTURE_LOADED);
  const Decoded reference(first, FIF_PNG);
  for (int i = 0; i < 3; ++i) {
    ClReaderPicture next;
    ASSERT_EQ(FromMemory(Load(FIF_UNKNOWN), second, &next), PICTURE_LOADED);
  }
  int mismatches = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) mismatches += memcmp(PixelAt(held, x, y), reference.At(x, y), 3) != 0;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(IsolatedLoad, LoadsFromManyThreadsEachGetTheirOwnPicture) {
  std::vector<Bytes> files;
  for (int i = 0; i < 12; ++i) {
    FIBITMAP* pattern = MakePattern(8 + i, 5 + i);
    files.push_back(Encode(pattern, i % 2 ? FIF_PNG : FIF_TARGA));
    FreeImage_Unload(pattern);
  }
  std::vector<int> widths(files.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < files.size(); ++i) {
    threads.emplace_back([&, i] {
      ClReaderPicture picture;
      if (FromMemory(Load(FIF_UNKNOWN), files[i], &picture) == PICTURE_LOADED) widths[i] = picture.Width();
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(widths[i], int(8 + i)) << i;
}

TEST(IsolatedLoad, APictureInAFileOfItsOwnLeavesTheKeptFileForTheNext) {
  // Above 64 MB a picture goes into a file of its own; the reader's kept
  // file still serves the smaller pictures after it. Large ones first, then
  // small ones, so that every reader that took a large one takes a small
  // one after it.
  const auto flat = [](int width, int height) {
    FIBITMAP* grey = FreeImage_Allocate(width, height, 24);
    Bytes png = Encode(grey, FIF_PNG);
    FreeImage_Unload(grey);
    return png;
  };
  const Bytes large = flat(6000, 4000);  // 72 MB of rows
  const Bytes small = flat(64, 48);
  for (const auto& [bytes, width, count] : {std::tuple{&large, 6000, 3}, std::tuple{&small, 64, 6}}) {
    for (int i = 0; i < count; ++i) {
      ClReaderPicture picture;
      ASSERT_EQ(FromMemory(Load(FIF_PNG), *bytes, &picture), PICTURE_LOADED) << width << " " << i;
      EXPECT_EQ(picture.Width(), width);
    }
  }
}

TEST(IsolatedLoad, ACancelStopsAReaderThatHangs) {
  // Nothing arrives and no time limit is near: only the cancel ends the
  // load (the progress object is let run while the reader works).
  CancellingProgress progress;
  progress.cancelAfter = 2;
  ClReaderPicture picture;
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, Fake("silent")), Bytes(100, 1), &picture, &progress), PICTURE_CANCELLED);
  EXPECT_GT(progress.updates, 2);
}

TEST(IsolatedLoad, AMissingReaderIsNamedInTheError) {
  // A program copied without its reader: every load says so, with the
  // place it was looked for, a file that is no program as well.
  const std::string notAProgram = TempPath("reader-not-a-program");
  WriteFile(notAProgram, Bytes(10, 'x'));
  chmod(notAProgram.c_str(), 0644);
  for (const std::string& program : {TempPath("no-such-reader"), notAProgram, TempPath("")}) {
    try {
      ClReaderPicture picture;
      FromMemory(Load(FIF_TARGA, program), Bytes(100, 1), &picture);
      ADD_FAILURE() << program << " gave no error";
    } catch (const ClErrPictureReaderMissing& error) {
      EXPECT_NE(std::string(error.GetText()).find("picture reader is missing"), std::string::npos);
      EXPECT_NE(std::string(error.GetText()).find(program), std::string::npos) << error.GetText();
    }
  }
}

TEST(IsolatedLoad, TheReaderFindsEveryFormatByContent) {
  FIBITMAP* pattern = MakePattern(6, 4);
  const Bytes png = Encode(pattern, FIF_PNG);
  const Bytes targa = Encode(pattern, FIF_TARGA);
  const Bytes runs = Encode(pattern, FIF_TARGA, TARGA_SAVE_RLE);
  const Bytes bmp = Encode(pattern, FIF_BMP);
  const Bytes tiff = Encode(pattern, FIF_TIFF);
  const Bytes jpeg = Encode(pattern, FIF_JPEG, JPEG_QUALITYSUPERB);
  FreeImage_Unload(pattern);
  const Decoded pngPixels(png, FIF_PNG);
  // JPEG files are decoded accurately; the JNG reader decodes its JPEG as
  // its library does by default.
  const Decoded jpegPixels(jpeg, FIF_JPEG, JPEG_ACCURATE);
  const Decoded jngPixels(jpeg, FIF_JPEG);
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
      {"jng by content", MakeJng(jpeg, 6, 4), FIF_UNKNOWN, jngPixels.At(1, 2)},
      {"targa by content", targa, FIF_UNKNOWN, pngPixels.At(1, 2)},
      // Read to the file's last byte, and not one more.
      {"targa runs", runs, FIF_TARGA, pngPixels.At(1, 2)},
      {"png by content", png, FIF_UNKNOWN, pngPixels.At(1, 2)},
      {"bmp by content", bmp, FIF_UNKNOWN, pngPixels.At(1, 2)},
      {"tiff by content", tiff, FIF_UNKNOWN, pngPixels.At(1, 2)},
      {"jpeg by content", jpeg, FIF_UNKNOWN, jpegPixels.At(1, 2)},
      {"nothing known", Bytes(200, 0x5A), FIF_UNKNOWN, nullptr},
      // A format the reader does not serve, named: refused unread.
      {"xpm by name", png, FIF_XPM, nullptr},
  };
  for (const auto& c : kCases) {
    ClReaderPicture picture;
    const ClPictureFailure failure = FromMemory(Load(c.format), c.bytes, &picture);
    const bool isIff = std::string(c.name).rfind("iff", 0) == 0;
    if (!c.topLeft && !isIff) {
      EXPECT_EQ(failure, PICTURE_NOT_DECODABLE) << c.name;
      continue;
    }
    ASSERT_EQ(failure, PICTURE_LOADED) << c.name;
    const uint8_t* pixel = PixelAt(picture, 1, 2);
    if (isIff) {
      EXPECT_EQ(picture.Width(), 5);
      EXPECT_EQ(pixel[0], 1 * 16 + 2) << c.name;  // grey: value x * 16 + y
      EXPECT_EQ(pixel[2], 1 * 16 + 2) << c.name;
    } else {
      EXPECT_EQ(picture.Width(), 6) << c.name;
      EXPECT_EQ(memcmp(pixel, c.topLeft, 3), 0) << c.name;
    }
  }
}

TEST(IsolatedLoad, RunLengthPicturesAreReadToTheirLastByte) {
  // A read past the file's end ends the request; readers that read blocks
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
    int width;
    bool endsWithRuns;
  } kCases[] = {{"pcx", pcx, FIF_PCX, 4, false}, {"raster", raster, FIF_RAS, 8, true}};
  for (const auto& c : kCases) {
    ClReaderPicture picture;
    ASSERT_EQ(FromMemory(Load(c.format), c.bytes, &picture), PICTURE_LOADED) << c.name;
    EXPECT_EQ(picture.Width(), c.width) << c.name;
    EXPECT_EQ(picture.Height(), 2) << c.name;
    if (!c.endsWithRuns) continue;
    const Bytes cut(c.bytes.begin(), c.bytes.end() - 1);
    ClReaderPicture none;
    EXPECT_EQ(FromMemory(Load(c.format), cut, &none), PICTURE_NOT_DECODABLE) << c.name;
  }
}

TEST(IsolatedLoad, AFileThatEndsBeforeTheRequestSaysIsNotReadableAndBytesThatEndEarlyDoNotDecode) {
  FIBITMAP* pattern = MakePattern(40, 30);
  const Bytes targa = Encode(pattern, FIF_TARGA);
  FreeImage_Unload(pattern);
  const std::string path = TempPath("isolated-shrunk.tga");
  WriteFile(path, targa);
  // The file was this long when it was opened; it has shrunk since.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(truncate(path.c_str(), off_t(targa.size() / 2)), 0);
  ClBitmapIoHandle handle(nullptr);
  ClReaderPicture picture;
  EXPECT_EQ(ReadIsolatedPicture(Load(FIF_TARGA), file, 0, targa.size(), handle, &picture), PICTURE_NOT_READABLE);
  close(file);
  // A picture cut short is no picture: its reader is never given zeros for
  // the bytes that are not there.
  const Bytes cut(targa.begin(), targa.begin() + long(targa.size() / 2));
  EXPECT_EQ(FromMemory(Load(FIF_TARGA), cut, &picture), PICTURE_NOT_DECODABLE);
  EXPECT_EQ(FromMemory(Load(FIF_KOALA), DataFile("picture-koala-3-bytes-is-not-a-picture.koa"), &picture),
            PICTURE_NOT_DECODABLE);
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
      ClReaderPicture picture;
      ClPictureFailure failure = PICTURE_LOADED;
      const long programKilobytes = PeakGrowthKilobytes([&] {
        failure = fromFile ? FromFile(Load(c.format), path, &picture) : FromMemory(Load(c.format), c.bytes, &picture);
      });
      const ClIsolatedLoadCounts after = IsolatedLoadCounts();
      EXPECT_EQ(failure, PICTURE_NOT_DECODABLE) << c.name;
      EXPECT_EQ(after.requests, before.requests + 1) << c.name;
      // The refusal is the reader's own: it was never stopped for its silence.
      EXPECT_EQ(after.timedOut, before.timedOut) << c.name << " " << fromFile;
      EXPECT_LT(after.lastReaderKilobytes, vrtest::kRefusedLoadKilobytes) << c.name << " " << fromFile;
      EXPECT_GE(programKilobytes, 0);
      EXPECT_LT(programKilobytes, vrtest::kRefusedLoadKilobytes) << c.name << " " << fromFile;
    }
  }
}

TEST(IsolatedLoad, AReaderIsJudgedByWhatItDoesNotByWhatItSays) {
  // A reader taken over by its picture may stop and say nothing, report
  // progress for ever, never say it is ready, work in short bursts between
  // naps, or keep a processor busy with its limit's signal blocked. The
  // program watches its processor time, its reads and its state, and gives
  // each up within seconds of 100 bytes, though the load allows ten
  // minutes. One that took the request and stood still, or ran past its
  // processor allowance, did so on the bytes.
  constexpr int kStillMs = 300;
  const struct {
    const char* behaviour;
    ClPictureFailure failure;
  } kCases[] = {
      {"silent", PICTURE_NOT_DECODABLE},
      {"stops-after-go-ahead", PICTURE_NOT_DECODABLE},
      {"never-done", PICTURE_NOT_DECODABLE},
      {"never-ready", PICTURE_READER_FAILED},
      // Late, but never busy: a busy machine would look the same.
      {"naps", PICTURE_READER_FAILED},
      {"spins-signal-blocked", PICTURE_NOT_DECODABLE},
  };
  for (const auto& c : kCases) {
    const std::string program = Fake(c.behaviour);
    const ClPictureFailure expected = c.failure;
    bool asExpected = false;
    ASSERT_TRUE(vrtest::EndsInTime(
        [program, expected] {
          ClReaderPicture picture;
          return FromMemory(Load(FIF_TARGA, program, kStillMs), Bytes(100, 1), &picture) == expected;
        },
        &asExpected))
        << c.behaviour;
    EXPECT_TRUE(asExpected) << c.behaviour;
  }
  // The real reader's longest stretch without a word is its decode of an
  // MNG picture from memory: one of 12 million pixels loads, its work seen.
  const Bytes rows = [] {
    FIBITMAP* grey = FreeImage_Allocate(4000, 3000, 8);
    Bytes png = Encode(grey, FIF_PNG);
    FreeImage_Unload(grey);
    return png;
  }();
  constexpr int kHonestStillMs = 1000;
  ClReaderPicture picture;
  ASSERT_EQ(FromMemory(Load(FIF_MNG, {}, kHonestStillMs), MakeMng(rows, 4000, 3000), &picture), PICTURE_LOADED);
  EXPECT_EQ(picture.Width(), 4000);
}

TEST(IsolatedLoad, AReaderThatClaimsMoreThanItsInputHoldsCostsTheProgramNothing) {
  // Small real pictures: a reader that claims 16384 x 16384 for one and
  // hands rows of that size over is refused at its word, before the
  // program makes or maps anything of that size.
  for (const FREE_IMAGE_FORMAT format : {FIF_JPEG, FIF_TIFF, FIF_PNG}) {
    const Bytes bytes = EncodedPattern(format);
    ClReaderPicture picture;
    ClPictureFailure failure = PICTURE_LOADED;
    const long programKilobytes =
        PeakGrowthKilobytes([&] { failure = FromMemory(Load(format, Fake("lies")), bytes, &picture); });
    EXPECT_EQ(failure, PICTURE_NOT_DECODABLE) << format;
    EXPECT_LT(programKilobytes, vrtest::kRefusedLoadKilobytes) << format;
  }
  // What a reader says its decoder holds beside a picture of 4 pixels
  // lowers its data limit, never raises it.
  const std::string asks = Fake("asks-for-data");
  std::remove((asks + ".before").c_str());
  std::remove((asks + ".after").c_str());
  ClReaderPicture picture;
  ASSERT_EQ(FromMemory(Load(FIF_TARGA, asks), Bytes(100, 1), &picture), PICTURE_LOADED);
  const auto number = [](const std::string& path) {
    const Bytes text = vrtest::ReadFileBytes(path);
    return std::stoull(std::string(text.begin(), text.end()));
  };
  EXPECT_LE(number(asks + ".after"), number(asks + ".before"));
}

TEST(IsolatedLoad, AReaderThatSaysItEndsAndDoesNotIsStoppedNotWaitedFor) {
  // It refuses the picture, says it ends, and waits on its channel: the
  // load ends all the same, the reader killed after a short grace.
  bool refused = false;
  const std::string program = Fake("refuses-and-waits");
  ASSERT_TRUE(vrtest::EndsInTime(
      [program] {
        ClReaderPicture picture;
        return FromMemory(Load(FIF_TARGA, program), Bytes(100, 1), &picture) == PICTURE_NOT_DECODABLE;
      },
      &refused));
  EXPECT_TRUE(refused);
  // The next load gets a reader that serves.
  ClReaderPicture picture;
  EXPECT_EQ(FromMemory(Load(FIF_TARGA, Fake("good")), Bytes(100, 1), &picture), PICTURE_LOADED);
}

TEST(IsolatedLoad, AReaderKilledFromOutsideIsTriedOnceMoreAndNeverBlamesTheBytes) {
  // SIGKILL while it works, as the system's out-of-memory killer sends it:
  // a fresh reader takes the request once more. Killed once, the picture
  // loads; killed again, the failure is one that may pass, never bytes
  // that do not decode (which a picture would remember until its file
  // changes).
  const Bytes input(100, 1);
  const std::string once = Fake("killed-once");
  std::remove((once + ".killed").c_str());
  const struct {
    std::string program;
    ClPictureFailure failure;
  } kCases[] = {{once, PICTURE_LOADED}, {Fake("killed"), PICTURE_READER_FAILED}};
  for (const auto& c : kCases) {
    const uint64_t requests = IsolatedLoadCounts().requests;
    ClReaderPicture picture;
    EXPECT_EQ(FromMemory(Load(FIF_TARGA, c.program), input, &picture), c.failure) << c.program;
    EXPECT_EQ(IsolatedLoadCounts().requests, requests + 2) << c.program;
    EXPECT_FALSE(IsFailureOfTheBytes(c.failure));
  }
}

TEST(IsolatedLoad, AReaderThatCannotSetItselfUpIsToldOnceNamingItAndWhy) {
  // Every picture fails the same way while the reader cannot run here
  // (its limits, a kernel without its filter): the errors name the reader
  // and the cause, and share one mark, so that they are told once; after
  // a reader served, the next such failure is told again.
  std::vector<std::string> shown;
  static std::vector<std::string>* g_shown = nullptr;
  g_shown = &shown;
  ClException::SetReportHandler([](HWND, const ClException& error) { g_shown->push_back(error.GetText()); });
  const Bytes input(100, 1);
  const struct {
    const char* behaviour;
    ClErrPictureReaderUnusable::Cause cause;
    const char* says;
  } kCases[] = {{"no-filter", ClErrPictureReaderUnusable::kNoFilter, "filter its system calls"},
                {"no-limits", ClErrPictureReaderUnusable::kNoLimits, "limits"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.behaviour);
    const std::string program = Fake(c.behaviour);
    shown.clear();
    for (int picture = 0; picture < 3; ++picture) {
      try {
        ClReaderPicture none;
        FromMemory(Load(FIF_TARGA, program), input, &none);
        ADD_FAILURE() << "no error";
      } catch (const ClErrPictureReaderUnusable& error) {
        EXPECT_EQ(error.GetCause(), c.cause);
        EXPECT_EQ(error.IsReportDue(), picture == 0);
        error.Report(nullptr);
      }
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(program), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(c.says), std::string::npos) << shown[0];
    // A reader serves: told again at the next failure.
    ClReaderPicture picture;
    ASSERT_EQ(FromMemory(Load(FIF_TARGA, Fake("good")), input, &picture), PICTURE_LOADED);
  }
  // A missing reader is told once too.
  shown.clear();
  for (int picture = 0; picture < 2; ++picture) {
    try {
      ClReaderPicture none;
      FromMemory(Load(FIF_TARGA, TempPath("no-such-reader")), input, &none);
    } catch (const ClErrPictureReaderMissing& error) {
      error.Report(nullptr);
    }
  }
  EXPECT_EQ(shown.size(), 1u);
  ClException::SetReportHandler(nullptr);
}

TEST(IsolatedLoad, ABorrowWaitsForAReaderOnlyUntilItsLimit) {
  // A pool of two readers, both lent: the next borrow gives up at its
  // limit, and one that waits gets the reader given back meanwhile.
  ClPictureReaderPool pool(2);
  const std::string good = Fake("good");
  std::unique_ptr<ClReaderProcess> first = pool.Borrow(good, kGenerousMs);
  std::unique_ptr<ClReaderProcess> second = pool.Borrow(good, kGenerousMs);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(pool.Borrow(good, 50), nullptr);
  std::unique_ptr<ClReaderProcess> third;
  std::thread waiting([&] { third = pool.Borrow(good, kGenerousMs); });
  pool.GiveBack(std::move(first));
  waiting.join();
  ASSERT_NE(third, nullptr);
  pool.GiveBack(std::move(second));
  pool.GiveBack(std::move(third));
}

TEST(IsolatedLoad, AKeptReaderTakesTheRoomOfAnIdleOneOfAnotherProgram) {
  // A pool of one: its idle reader of another program is ended for the
  // kept one, which the next borrow gets; a pool full of its own program
  // ends the one offered.
  ClPictureReaderPool pool(1);
  const std::string good = Fake("good");
  pool.GiveBack(pool.Borrow(Fake("works"), kGenerousMs));
  std::unique_ptr<ClReaderProcess> kept = ClPictureReaderPool::Start(good);
  ASSERT_NE(kept, nullptr);
  const pid_t keptPid = kept->pid;
  EXPECT_TRUE(pool.Keep(std::move(kept)));
  std::unique_ptr<ClReaderProcess> lent = pool.Borrow(good, kGenerousMs);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(lent->pid, keptPid);
  pool.GiveBack(std::move(lent));
  std::unique_ptr<ClReaderProcess> spare = ClPictureReaderPool::Start(good);
  ASSERT_NE(spare, nullptr);
  EXPECT_FALSE(pool.Keep(std::move(spare)));
}

namespace {

// The real reader started by hand on a channel of its own, with the
// arguments given: its process id, and the program's end of the channel in
// `channel` (-1: closed at once); -1 when it could not start.
pid_t SpawnReader(const std::vector<std::string>& extra, int* channel) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  std::vector<std::string> arguments = {ReaderProgram(), std::to_string(getpid())};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (channel) {
    *channel = ends[0];
  } else {
    close(ends[0]);
  }
  return child;
}

// The same, waited for; how it ended.
int RunReader(const std::vector<std::string>& extra, bool closeChannel) {
  int channel = -1;
  const pid_t child = SpawnReader(extra, closeChannel ? nullptr : &channel);
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  if (channel >= 0) close(channel);
  return status;
}

}  // namespace

TEST(IsolatedLoad, TheReaderIsKilledWhenItOpensAFileOrASocket) {
  // Once its filter is set, a reader a hostile picture took over can open
  // nothing: the call kills it.
  for (const char* hook : {kPictureReaderHookOpenFile, kPictureReaderHookOpenSocket}) {
    const int status = RunReader({hook}, true);
    ASSERT_TRUE(WIFSIGNALED(status)) << hook << " status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSYS) << hook;
  }
  // Without a hook it ends well once its channel closes.
  const int status = RunReader({}, true);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(IsolatedLoad, TheReaderCannotSignalOthersRaiseItsLimitsShareMemoryOrLookAtPaths) {
  // What a reader a hostile picture took over could try beside opening
  // files: have the kernel signal the program (or any process) at the next
  // request, raise the limits the program set, map memory its data limit
  // does not count, learn which files exist. Each call kills it, or fails.
  const struct {
    const char* hook;
    bool killed;  // else refused
  } kCases[] = {
      {kPictureReaderHookSignalOwner, true},    {kPictureReaderHookSignalNumber, true},
      {kPictureReaderHookAsyncChannel, true},   {kPictureReaderHookRaiseData, true},
      {kPictureReaderHookRaiseProcessor, true}, {kPictureReaderHookMemoryFile, true},
      {kPictureReaderHookSharedMemory, true},   {kPictureReaderHookGrowsDown, true},
      {kPictureReaderHookPopulateWrite, true},  {kPictureReaderHookReadOnlyMemory, false},
      {kPictureReaderHookPathStat, false},
  };
  for (const auto& c : kCases) {
    const int status = RunReader({c.hook}, true);
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.hook << " status " << status;
      EXPECT_EQ(WTERMSIG(status), SIGSYS) << c.hook;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.hook << " status " << status;
      EXPECT_EQ(WEXITSTATUS(status), kPictureReaderHookRefusedStatus) << c.hook;
    }
  }
}

TEST(IsolatedLoad, AReaderIsACopyOfTheStarterAndAChildOfTheProgram) {
  // The real reader is started as a copy of its starter, which has loaded
  // the decoders' libraries once (its arguments are the starter's); a
  // stand-in with no starter as a fresh program. Either is this program's
  // child, waited for as any other.
  const auto commandOf = [](pid_t pid) {
    const Bytes text = vrtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
    return std::string(text.begin(), text.end());
  };
  for (const std::string& program : {ReaderProgram(), Fake("good")}) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    const pid_t reader = StartReaderProcess(program, ends[1]);
    close(ends[1]);
    ASSERT_GT(reader, 0) << program;
    ClPictureReply ready{};
    EXPECT_EQ(ReceivePacket(ends[0], &ready, sizeof ready, nullptr), ssize_t(sizeof ready)) << program;
    EXPECT_EQ(ready.kind, uint32_t{PICTURE_REPLY_READY}) << program;
    const bool copied = commandOf(reader).find(kPictureReaderStarter) != std::string::npos;
#if defined(VR_PICTURE_READER_THREAD_SANITIZED)
    // The thread sanitizer's runtime would not come over to a copy.
    EXPECT_FALSE(copied) << program;
#else
    EXPECT_EQ(copied, program == ReaderProgram()) << program;
#endif
    close(ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(reader, &status, 0), reader) << program;
  }
}

TEST(IsolatedLoad, AReaderThatBlocksItsProcessorLimitIsKilledAllTheSame) {
  // The real reader blocks the signal its processor limit sends and keeps a
  // processor busy: the program, by its own measure, sees it run past the
  // allowance it set, and with nobody watching the kernel kills it at its
  // hard limit a second later, so it outlives no program.
  int channel = -1;
  const pid_t reader = SpawnReader({kPictureReaderHookSpinSignalBlocked}, &channel);
  ASSERT_GT(reader, 0);
  // It says it is ready, as a reader does before its request.
  ClPictureReply ready{};
  ASSERT_EQ(ReceivePacket(channel, &ready, sizeof ready, nullptr), ssize_t(sizeof ready));
  EXPECT_EQ(ready.kind, uint32_t{PICTURE_REPLY_READY});
  ClReaderRequestLimits limits;
  ASSERT_TRUE(LimitReaderRequest(reader, 0, 100, &limits));
  ClReaderWatch watch(reader, {kGenerousMs, limits.processorUntilMs});
  EXPECT_TRUE(vrtest::WaitUntil([&] { return watch.Check() == ClReaderVerdict::kOverProcessor; }));
  EXPECT_GT(watch.ProcessorMs(), limits.processorUntilMs);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  close(channel);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(IsolatedLoad, TheFirstReaderIsReadyWithItsHandOverBeforeTheFirstLoad) {
  // Prepared while the program starts: the first picture's load starts no
  // process, and a photo of 4000 x 3000 goes into the file made for it.
  PrepareFirstPictureLoad(ReaderProgram());
  const uint64_t started = IsolatedLoadCounts().started;
  FIBITMAP* photo = FreeImage_Allocate(4000, 3000, 24);
  const Bytes bytes = Encode(photo, FIF_PNG);
  FreeImage_Unload(photo);
  ClReaderPicture picture;
  ASSERT_EQ(FromMemory(Load(FIF_PNG), bytes, &picture), PICTURE_LOADED);
  EXPECT_EQ(picture.Width(), 4000);
  // Only the fresh reader that takes the served one's place.
  EXPECT_EQ(IsolatedLoadCounts().started, started + 1);
  // A program without its reader starts as well: the first load says so.
  PrepareFirstPictureLoad(TempPath("no-such-reader"));
}

TEST(IsolatedLoad, TheReaderWorksForTheProcessThatStartedItAlone) {
  // The program may itself be process 1 (in a container): the reader
  // compares its parent with the id it was given, and refuses a parent
  // that is not the one named (its starter ended before it).
  const std::string reader = ReaderProgram();
  const struct {
    const char* parent;
    int status;
  } kCases[] = {{"$$", 0}, {"1", 1}, {"0", 1}};
  for (const auto& c : kCases) {
    // The shell starts the reader as its child; $$ is the shell. Its
    // channel is no socket: it serves nothing and ends.
    const std::string command = "'" + reader + "' " + c.parent + " < /dev/null > /dev/null; exit $?";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.parent;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.parent;
  }
}
