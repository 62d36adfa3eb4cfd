#include "imaging/isolated_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/progress.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "support/image_files.h"

using namespace testimg;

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
  const std::string picture = Record(2, "\\2\\0\\0\\0", "\\2\\0\\0\\0");  // 2 x 2 pixels
  const std::string progress = Record(1, "\\0\\50\\0\\0", "\\0\\0\\0\\0");
  const struct {
    const char* name;
    std::string body;
    int silenceMs;
    int deadlineMs;
  } kCases[] = {
      {"missing", "", kGenerousMs, kGenerousMs},
      {"fails", "exit 1", kGenerousMs, kGenerousMs},
      {"crashes", "kill -SEGV $$", kGenerousMs, kGenerousMs},
      {"garbage", "printf 'not a record at all'", kGenerousMs, kGenerousMs},
      {"huge", Record(2, "\\377\\377\\0\\0", "\\377\\377\\0\\0"), kGenerousMs, kGenerousMs},
      {"short", picture + "; printf '12345678'", kGenerousMs, kGenerousMs},
      {"ends-badly", picture + "; printf '12345678abcdefgh'; exit 3", kGenerousMs, kGenerousMs},
      {"silent", "exec sleep 600", 300, kGenerousMs},
      {"never-done", "while :; do " + progress + "; sleep 0.05; done", kGenerousMs, 500},
      {"after-the-picture", picture + "; printf '12345678abcdefgh'; exec sleep 600", 300, kGenerousMs},
  };
  const Bytes input(100, 1);
  for (const auto& c : kCases) {
    const std::string program = c.body.empty() ? TempPath("no-such-reader") : Script(c.name, c.body);
    FIBITMAP* bitmap = FromMemory(Load(FIF_TARGA, program, c.silenceMs, c.deadlineMs), input);
    EXPECT_EQ(bitmap, nullptr) << c.name;
    if (bitmap) FreeImage_Unload(bitmap);
  }
  // The same reader ending well gives its picture.
  const std::string good = Script("good", picture + "; printf '12345678abcdefgh'");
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
