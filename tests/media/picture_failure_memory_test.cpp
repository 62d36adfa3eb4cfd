// What a picture resource remembers of a load that gave no picture, and
// what it tells: bytes that do not decode are remembered against the file
// that holds them and told once per version of that file; a failure that
// may pass (a reader that did not answer, memory short) is tried again in
// the next use of the pictures, still told once, without a load started
// for every frame meanwhile. A relink decodes the chosen file before it
// touches the link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/exception.h"
#include "imaging/bitmap_io.h"
#include "imaging/isolated_load.h"
#include "media/picture_file_load.h"
#include "media/res_image.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "support/file_contents.h"
#include "support/media_fixture.h"
#include "support/pump_until.h"

using testmedia::MediaTest;
using testmedia::Store;

namespace {

// The reports shown, by text.
std::mutex g_reportLock;
std::vector<std::string> g_reports;

class Reports {
 public:
  Reports() {
    std::lock_guard<std::mutex> hold(g_reportLock);
    g_reports.clear();
    ClException::SetReportHandler([](HWND, const ClException& error) {
      std::lock_guard<std::mutex> guard(g_reportLock);
      g_reports.emplace_back(error.GetText());
    });
  }
  ~Reports() { ClException::SetReportHandler(nullptr); }
  std::vector<std::string> Shown() const {
    std::lock_guard<std::mutex> hold(g_reportLock);
    return g_reports;
  }
};

// A picture reader that does not answer, for one file; every other file
// loads as usual. Counts its tries.
std::string g_unanswered;
std::atomic<int> g_tries{0};
ClPictureFailure ReaderThatDoesNotAnswer(ClBitmap& target, const char* path, ClProgress* progress) {
  if (g_unanswered == path) {
    g_tries.fetch_add(1);
    return PICTURE_READER_FAILED;
  }
  SetPictureFileLoader(nullptr);
  const ClPictureFailure outcome = LoadPictureFile(target, path, progress);
  SetPictureFileLoader(&ReaderThatDoesNotAnswer);
  return outcome;
}

class StandInReader {
 public:
  explicit StandInReader(const std::string& path) {
    g_unanswered = path;
    g_tries = 0;
    SetPictureFileLoader(&ReaderThatDoesNotAnswer);
  }
  ~StandInReader() { SetPictureFileLoader(nullptr); }
};

// Every file read by a picture reader that cannot run on this system: the
// stand-in reader ends before it takes a request, as a reader does that
// the system does not let filter its system calls.
std::string g_brokenReader;
ClPictureFailure ReaderThatCannotRun(ClBitmap&, const char* path, ClProgress*) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return PICTURE_NOT_READABLE;
  ClIsolatedLoad load = OutsidePictureLoad(-1);
  load.program = g_brokenReader;
  ClBitmapIoHandle handle(nullptr);
  ClReaderPicture picture;
  try {
    const ClPictureFailure failure = ReadIsolatedPicture(load, file, 0, 100, handle, &picture);
    close(file);
    return failure;
  } catch (...) {
    close(file);
    throw;
  }
}

ClResImage* LinkImage(Store& store, const std::string& path) {
  auto* image = static_cast<ClResImage*>(store.CreateByType(RESOURCE_TYPE_IMAGE));
  image->SetSourceMode(IMAGE_SOURCE_LINKED);
  image->SetFromFile(path.c_str(), nullptr);
  return image;
}

// The error a load of the picture gives; fails the test when it loads.
std::exception_ptr LoadFailure(ClResImage* image) {
  try {
    ClResourceLock hold(image, nullptr);
  } catch (const ClErrBitmap&) {
    return std::current_exception();
  }
  ADD_FAILURE() << "the picture loaded";
  return nullptr;
}

// Reports the error as the user-interface thread does.
void Report(const std::exception_ptr& failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const ClException& error) {
    error.Report(nullptr);
  }
}

ClErrPictureUnusable::Reason ReasonOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ClErrPictureUnusable& error) {
    return error.GetReason();
  } catch (...) {
  }
  ADD_FAILURE() << "not a picture's error";
  return ClErrPictureUnusable::kMissing;
}

// A photo as a camera writes it: several kilobytes of its own header (an
// application block) before the picture's, so that its first 2,000 bytes
// hold no part of the picture.
testimg::Bytes CameraJpeg(int width, int height) {
  const testimg::Bytes plain = testimg::MakeJpeg(width, height);
  constexpr size_t kBlock = 8000;
  testimg::Bytes camera(plain.begin(), plain.begin() + 2);  // start of image
  camera.insert(camera.end(), {0xFF, 0xE9, static_cast<uint8_t>((kBlock + 2) >> 8), static_cast<uint8_t>(kBlock + 2)});
  for (size_t i = 0; i < kBlock; ++i) camera.push_back(static_cast<uint8_t>(i * 7));
  camera.insert(camera.end(), plain.begin() + 2, plain.end());
  return camera;
}

void Rewrite(const std::string& path, const testimg::Bytes& bytes) {
  const auto before = std::filesystem::last_write_time(path);
  testimg::WriteFile(path, bytes);
  // The stamp also sees a rewrite within the file system's time step.
  std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
}

}  // namespace

TEST_F(MediaTest, APictureThatGivesNoPictureIsNamedWithWhatIsWrong) {
  const testimg::Bytes whole = CameraJpeg(640, 480);
  testimg::Bytes random(50 * 1024);
  uint32_t seed = 7;
  for (uint8_t& byte : random) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string folder = Path("folder.jpg");
  std::filesystem::create_directories(folder);
  const struct {
    const char* what;
    std::string path;
    testimg::Bytes bytes;  // written when not empty
    ClErrPictureUnusable::Reason reason;
    const char* says;
  } kCases[] = {
      {"cut to its first 2,000 bytes", Path("cut.jpg"), testimg::Bytes(whole.begin(), whole.begin() + 2000),
       ClErrPictureUnusable::kNotDecodable, "not a picture that can be read"},
      {"overwritten with random bytes", Path("random.jpg"), random, ClErrPictureUnusable::kNotDecodable,
       "not a picture that can be read"},
      {"text named like a photo", Path("notes.jpg"), testimg::Bytes{'d', 'e', 'a', 'r', '\n'},
       ClErrPictureUnusable::kNotDecodable, "not a picture that can be read"},
      {"a folder named like a photo", folder, {}, ClErrPictureUnusable::kNotReadable, "could not be read"},
      {"gone", Path("gone.jpg"), {}, ClErrPictureUnusable::kMissing, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (!c.bytes.empty()) testimg::WriteFile(c.path, c.bytes);
    Store store;
    const std::exception_ptr failure = LoadFailure(LinkImage(store, c.path));
    ASSERT_TRUE(failure);
    EXPECT_EQ(ReasonOf(failure), c.reason);
    try {
      std::rethrow_exception(failure);
    } catch (const ClErrBitmapLoadFile& error) {
      const std::string text = error.GetText();
      EXPECT_NE(text.find(c.path), std::string::npos) << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      // A missing file keeps the plain message it always had.
      if (c.reason == ClErrPictureUnusable::kMissing) {
        EXPECT_EQ(error.GetMessageId(), ClErrBitmapLoadFile::kMessageId);
      }
    }
  }
}

TEST_F(MediaTest, DamagedBytesAreRememberedUntilTheFileChangesAndToldOncePerVersion) {
  Reports reports;
  const std::string photo = Path("photo.jpg");
  const testimg::Bytes whole = CameraJpeg(320, 240);
  testimg::WriteFile(photo, whole);
  const testimg::Bytes cut(whole.begin(), whole.begin() + 2000);
  Rewrite(photo, cut);
  Store store;
  ClResImage* image = LinkImage(store, photo);

  Report(LoadFailure(image));
  const int decodes = ClResImage::GetDecodeCount();
  // Asked again, in this use and the next: no decode, nothing told again.
  for (int use = 0; use < 2; ++use) {
    store.BeginPictureUse();
    EXPECT_TRUE(image->IsKnownUnloadable());
    EXPECT_TRUE(image->IsKnownNotToRead());
    Report(LoadFailure(image));
  }
  EXPECT_EQ(ClResImage::GetDecodeCount(), decodes);
  ASSERT_EQ(reports.Shown().size(), 1u);
  EXPECT_NE(reports.Shown()[0].find("photo.jpg"), std::string::npos);

  // The photo comes back whole: it loads.
  Rewrite(photo, whole);
  EXPECT_FALSE(image->IsKnownUnloadable());
  { ClResourceLock hold(image, nullptr); }
  image->UnloadIfIdle();
  // Damaged again: told again.
  Rewrite(photo, cut);
  Report(LoadFailure(image));
  EXPECT_EQ(reports.Shown().size(), 2u);
}

TEST_F(MediaTest, AFailureThatMayPassIsTriedAgainInTheNextUseAndToldOnce) {
  Reports reports;
  const std::string photo = WriteJpeg("photo.jpg", 320, 240);
  StandInReader reader(photo);
  Store store;
  store.SetBackgroundLoading(true);
  ClResImage* image = LinkImage(store, photo);

  const std::exception_ptr first = LoadFailure(image);
  EXPECT_EQ(ReasonOf(first), ClErrPictureUnusable::kReaderFailed);
  Report(first);
  EXPECT_EQ(g_tries.load(), 1);
  // The frames of this use neither try again nor start a load behind.
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_FALSE(image->StartBackgroundLoad());
    Report(LoadFailure(image));
  }
  EXPECT_EQ(g_tries.load(), 1);
  // A stored thumbnail may still stand in for it: the bytes are not known bad.
  EXPECT_FALSE(image->IsKnownNotToRead());

  // The next use tries once more; the same failure is not told again.
  store.BeginPictureUse();
  EXPECT_FALSE(image->IsKnownUnloadable());
  store.RequestBackgroundLoad(image);
  EXPECT_TRUE(vrtest::PumpUntil([&] { return !store.IsBusy(); }));
  EXPECT_EQ(g_tries.load(), 2);
  ClException queued;
  EXPECT_FALSE(store.TakeLoadError(queued)) << "a failure told already is not queued again";
  ASSERT_EQ(reports.Shown().size(), 1u);
  EXPECT_NE(reports.Shown()[0].find("photo.jpg"), std::string::npos);
  EXPECT_NE(reports.Shown()[0].find("picture reader"), std::string::npos) << reports.Shown()[0];

  // The reader answers again: the next use loads the picture.
  g_unanswered.clear();
  store.BeginPictureUse();
  ClResourceLock hold(image, nullptr);
  EXPECT_EQ(image->GetLoadState(), RESOURCE_LOADED);
}

TEST_F(MediaTest, ARelinkDecodesTheChosenFileBeforeItTouchesTheLink) {
  const std::string gone = Path("gone.jpg");
  const std::string text = Path("letter.jpg");
  testimg::WriteFile(text, testimg::Bytes{'D', 'e', 'a', 'r', ' ', 'A', 'n', 'n', '\n'});
  const std::string photo = WriteJpeg("found.jpg", 320, 240);
  Store store;
  // A background picture or effect map, and a storyboard photo with its
  // stored thumbnail.
  ClResImage* map = LinkImage(store, gone);
  auto* scene = static_cast<ClResImageThumb*>(store.GetThumbImageByFile(photo.c_str(), nullptr));
  ASSERT_NE(scene, nullptr);
  scene->SetFromFile(gone.c_str(), nullptr);
  const uint64_t thumbnail = scene->GetThumbnailChange();
  for (ClResImage* image : {map, static_cast<ClResImage*>(scene)}) {
    SCOPED_TRACE(image == map ? "map" : "scene photo");
    for (const std::string& refused : {text, Path("nowhere.jpg")}) {
      try {
        image->Relink(refused.c_str());
        ADD_FAILURE() << "took " << refused;
      } catch (const ClErrBitmapLoadFile& error) {
        EXPECT_NE(std::string(error.GetText()).find(refused), std::string::npos) << error.GetText();
      }
      char link[MAX_PATH];
      image->GetFileName(link);
      EXPECT_EQ(std::string(link), gone);
    }
    EXPECT_EQ(scene->GetThumbnailChange(), thumbnail) << "the stored thumbnail stays";
    image->Relink(photo.c_str());
    char link[MAX_PATH];
    image->GetFileName(link);
    EXPECT_EQ(std::string(link), photo);
  }
  EXPECT_NE(scene->GetThumbnailChange(), thumbnail) << "the found photo's thumbnail";
  scene->RemoveUser();
}

TEST_F(MediaTest, AJpegWhoseReaderRefusedItsReducedDecodeIsNotDecodedAgainInFull) {
  // A JPEG whose bytes the reader refuses (it could as well have broken or
  // hung on them) at the reduced size a relink check or a thumbnail decodes
  // at: the full decode that followed would meet the same bytes, and is not
  // tried. One request each; the picture is refused as the full decode
  // would refuse it.
  const std::string claims = Path("claims.jpg");
  testimg::WriteFile(claims,
                     vrtest::ReadFileBytes(VR_TEST_DATA_DIR "/imaging/picture-jpeg-222-bytes-claims-16384x16384.jpg"));
  const std::string photo = WriteJpeg("photo.jpg", 320, 240);
  Store store;
  auto* scene = static_cast<ClResImageThumb*>(store.GetThumbImageByFile(photo.c_str(), nullptr));
  ASSERT_NE(scene, nullptr);
  uint64_t requests = IsolatedLoadCounts().requests;
  EXPECT_THROW(scene->Relink(claims.c_str()), ClErrBitmapLoadFile);
  EXPECT_EQ(IsolatedLoadCounts().requests, requests + 1);
  // Linked as it is, its thumbnail is made from the reduced decode.
  scene->SetFromFile(claims.c_str(), nullptr);
  requests = IsolatedLoadCounts().requests;
  EXPECT_THROW(scene->EnsureThumbnail(nullptr, true), ClErrBitmapLoadFile);
  EXPECT_EQ(IsolatedLoadCounts().requests, requests + 1);
  scene->RemoveUser();
}

TEST_F(MediaTest, APictureReaderThatCannotRunIsToldOnceForEveryPictureNamingItAndWhy) {
  Reports reports;
  g_brokenReader = Path("fake-no-filter");
  ASSERT_EQ(symlink(VR_TEST_FIXTURE_DIR "/fake_picture_reader", g_brokenReader.c_str()), 0);
  SetPictureFileLoader(&ReaderThatCannotRun);
  Store store;
  std::vector<ClResImage*> images;
  for (const char* name : {"first.jpg", "second.jpg", "third.jpg"})
    images.push_back(LinkImage(store, WriteJpeg(name, 64, 48)));
  for (ClResImage* image : images) {
    const std::exception_ptr failure = LoadFailure(image);
    try {
      std::rethrow_exception(failure);
    } catch (const ClErrPictureReaderUnusable& error) {
      EXPECT_EQ(error.GetCause(), ClErrPictureReaderUnusable::kNoFilter);
    } catch (...) {
      ADD_FAILURE() << "not the reader's error";
    }
    Report(failure);
    // Not the picture's fault: a stored thumbnail may still stand in.
    EXPECT_FALSE(image->IsKnownNotToRead());
  }
  SetPictureFileLoader(nullptr);
  ASSERT_EQ(reports.Shown().size(), 1u);
  EXPECT_NE(reports.Shown()[0].find(g_brokenReader), std::string::npos) << reports.Shown()[0];
  EXPECT_NE(reports.Shown()[0].find("filter its system calls"), std::string::npos) << reports.Shown()[0];
}

// A linked photo written since the project was saved is checked as the
// project opens: bytes that are no picture any more are known not to read
// from then on (marked where the user looks), told once when the picture is
// first used; a photo untouched since is not decoded, and one rewritten as
// another photo is not marked.
TEST_F(MediaTest, APhotoRewrittenSinceTheSaveIsCheckedAsTheProjectOpens) {
  const std::string project = Path("rewritten.vxp");
  const std::string kept = Path("kept.jpg"), damaged = Path("damaged.jpg"), replaced = Path("replaced.jpg");
  const testimg::Bytes whole = CameraJpeg(320, 240);
  for (const std::string& photo : {kept, damaged, replaced}) testimg::WriteFile(photo, whole);
  {
    Store store;
    for (const std::string& photo : {kept, damaged, replaced})
      ASSERT_NE(store.GetThumbImageByFile(photo.c_str(), nullptr), nullptr);
    testmedia::Document document(project);
    store.SaveAll(project.c_str(), document.Root(), nullptr);
    ASSERT_TRUE(document.Close());
  }
  Rewrite(damaged, testimg::Bytes(whole.begin(), whole.begin() + 2000));
  Rewrite(replaced, CameraJpeg(200, 150));

  Reports reports;
  Store store;
  testmedia::Document document(project, false);
  const int decodes = ClResImage::GetDecodeCount();
  store.LoadAll(project.c_str(), document.Root(), nullptr);
  EXPECT_EQ(ClResImage::GetDecodeCount() - decodes, 2) << "the two rewritten photos alone";
  ASSERT_EQ(store.GetCount(ClResourceManager::kThumbList), 3);
  ClResImageThumb* unreadable = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* thumb = static_cast<ClResImageThumb*>(store.GetAt(ClResourceManager::kThumbList, i));
    char name[MAX_PATH] = "";
    thumb->GetFileName(name);
    EXPECT_EQ(thumb->IsKnownNotToRead(), name == damaged) << name;
    EXPECT_TRUE(thumb->GetThumbnail().HasPixels()) << name;
    if (name == damaged) unreadable = thumb;
  }
  ASSERT_NE(unreadable, nullptr);
  EXPECT_TRUE(reports.Shown().empty());
  const int checked = ClResImage::GetDecodeCount();
  for (int use = 0; use < 2; ++use) {
    const std::exception_ptr failure = LoadFailure(unreadable);
    EXPECT_EQ(ReasonOf(failure), ClErrPictureUnusable::kNotDecodable);
    Report(failure);
  }
  EXPECT_EQ(ClResImage::GetDecodeCount(), checked) << "not decoded again";
  ASSERT_EQ(reports.Shown().size(), 1u);
  EXPECT_NE(reports.Shown()[0].find(damaged), std::string::npos) << reports.Shown()[0];
}
