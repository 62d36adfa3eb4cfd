#include "media/resource_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "media/background_loading_pause.h"
#include "media/res_image_prep.h"
#include "media/res_image_thumb.h"
#include "platform/temp_path.h"
#include "support/child_process.h"
#include "support/fake_project.h"
#include "support/file_contents.h"
#include "support/media_fixture.h"

using testmedia::MediaTest;

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
int64_t g_physical = 0;
int64_t InjectedMemory() { return g_physical; }

// Restores the system's physical memory after a test that injected one.
struct InjectedPhysicalMemory {
  explicit InjectedPhysicalMemory(int64_t bytes) {
    g_physical = bytes;
    ClResourceManager::SetPhysicalMemoryQuery(&InjectedMemory);
  }
  ~InjectedPhysicalMemory() { ClResourceManager::SetPhysicalMemoryQuery(nullptr); }
};

// A small in-memory picture of one grey level.
ClBitmap Grey(int width, int height, uint8_t level) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  bitmap.Fill(ClRgb(level, level, level, 255).GetValue(), TPL_COLOR_RGBA);
  return bitmap;
}

class CountingEffect : public ClCachedEffect {
 public:
  void ReleaseCache() override { ++m_released; }
  int m_released = 0;
};

}  // namespace

TEST(ResourceBudget, FollowsThePhysicalMemory) {
  const struct {
    int64_t physical;
    int64_t budget;
  } kCases[] = {{2048 * kMiB, 475 * kMiB}, {750 * kMiB, 475 * kMiB}, {749 * kMiB, 350 * kMiB}, {512 * kMiB, 350 * kMiB},
                {350 * kMiB, 275 * kMiB},  {256 * kMiB, 200 * kMiB}, {255 * kMiB, 150 * kMiB}, {0, 150 * kMiB}};
  for (const auto& c : kCases) {
    InjectedPhysicalMemory memory(c.physical);
    EXPECT_EQ(ClResourceManager::MemoryBudget(), c.budget) << c.physical / kMiB << " MiB";
    testmedia::Store manager;
    EXPECT_EQ(manager.GetBudget(), c.budget);
  }
  EXPECT_GE(ClResourceManager::MemoryBudget(), 150 * kMiB) << "the system's own memory";
}

TEST(ResourceBudget, ExportModeUsesSixtyFivePercent) {
  InjectedPhysicalMemory memory(1024 * kMiB);
  testmedia::Store manager;
  manager.BeginExportMode(720, 576);
  EXPECT_TRUE(manager.IsExportMode());
  EXPECT_EQ(manager.GetBudget(), 323747840);
  manager.EndExportMode();
  EXPECT_FALSE(manager.IsExportMode());
  EXPECT_EQ(manager.GetBudget(), 475 * kMiB);
}

TEST_F(MediaTest, TrimUnloadsFromTheEndAndKeepsTheRecentOnes) {
  constexpr int kImages = 10;
  constexpr int64_t kPictureBytes = 64 * 64 * 4;
  const struct {
    int64_t budget;
    int firstUnloaded;  // indices from here on are unloaded
  } kCases[] = {
      {6 * kPictureBytes + 1, 6},              // under budget once four are gone
      {0, 4},                                  // never under budget: all but the four kept
      {kImages * kPictureBytes + 1, kImages},  // under budget: nothing
  };
  for (const auto& c : kCases) {
    testmedia::Store manager;
    std::vector<ClResImage*> images;
    for (int i = 0; i < kImages; ++i) {
      const ClBitmap picture = Grey(64, 64, static_cast<uint8_t>(i * 20));
      images.push_back(manager.CreateImageFromBitmap(&picture));
      ClBitmap(picture).Free();
    }
    for (ClResImage* image : images) {
      image->AddLoad(nullptr);
      image->DropLoad();
    }
    ASSERT_EQ(manager.GetMemoryInUse(), kImages * kPictureBytes);
    manager.SetBudget(c.budget);
    manager.TrimDefault();
    for (int i = 0; i < kImages; ++i) {
      EXPECT_EQ(images[i]->GetLoadState(), i < c.firstUnloaded ? RESOURCE_LOADED : RESOURCE_NOT_LOADED)
          << "index " << i << ", budget " << c.budget;
    }
  }
}

TEST_F(MediaTest, TrimLeavesHeldPicturesAlone) {
  testmedia::Store manager;
  manager.SetBudget(0);
  std::vector<ClResImage*> images;
  for (int i = 0; i < 6; ++i) {
    ClBitmap picture = Grey(16, 16, 100);
    images.push_back(manager.CreateImageFromBitmap(&picture));
    picture.Free();
    images.back()->AddLoad(nullptr);
  }
  images[5]->DropLoad();
  manager.Trim(1, 1, 1, false);
  EXPECT_EQ(images[5]->GetLoadState(), RESOURCE_NOT_LOADED);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(images[i]->GetLoadState(), RESOURCE_LOADED) << i;
  for (int i = 0; i < 5; ++i) images[i]->DropLoad();
}

TEST_F(MediaTest, AcquireMovesToTheFront) {
  testmedia::Store manager;
  std::vector<ClResImage*> images;
  for (int i = 0; i < 3; ++i) {
    ClBitmap picture = Grey(8, 8, 50);
    images.push_back(manager.CreateImageFromBitmap(&picture));
    picture.Free();
  }
  {
    ClResourceLock hold(images[2], nullptr);
    EXPECT_EQ(manager.GetAt(ClResourceManager::kImageList, 0), images[2]);
    EXPECT_EQ(manager.GetAt(ClResourceManager::kImageList, 1), images[0]);
    EXPECT_EQ(images[2]->TryGetLoadCount(), 1);
  }
  EXPECT_EQ(images[2]->TryGetLoadCount(), 0);
}

TEST_F(MediaTest, PurgeReleasesOnlyWhatNobodyUsesOrHolds) {
  testmedia::Store manager;
  ClBitmap picture = Grey(8, 8, 50);
  ClResImage* unused = manager.CreateImageFromBitmap(&picture);
  ClResImage* held = manager.CreateImageFromBitmap(&picture);
  ClResImage* used = manager.CreateImageFromBitmap(&picture);
  picture.Free();
  char tempStore[MAX_PATH];
  unused->GetTempStorePath(tempStore);
  ASSERT_TRUE(std::filesystem::exists(tempStore));
  unused->RemoveUser();
  held->RemoveUser();
  held->AddLoad(nullptr);
  manager.PurgeUnused();
  EXPECT_EQ(manager.GetCount(ClResourceManager::kImageList), 2);
  EXPECT_FALSE(std::filesystem::exists(tempStore)) << "the temporary store goes with its resource";
  held->DropLoad();
  manager.PurgeUnused();
  EXPECT_EQ(manager.GetCount(ClResourceManager::kImageList), 1);
  EXPECT_EQ(manager.GetAt(ClResourceManager::kImageList, 0), used);
}

TEST_F(MediaTest, TempFilesTakeTheNextFreeNumber) {
  testmedia::Store manager;
  testimg::WriteFile(TempFile("tlvtmp0.ivp"), {1});
  testimg::WriteFile(TempFile("tlvtmp1.ivp"), {1});
  char name[MAX_PATH];
  close(manager.MakeTempFile(".ivp", name));
  EXPECT_EQ(std::string(name), TempFile("tlvtmp2.ivp"));
  ASSERT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(std::filesystem::file_size(name), 0u) << "a new file is made empty";
  close(manager.MakeTempFile(nullptr, name));
  EXPECT_EQ(std::string(name), TempFile("tlvtmp3.tmp"));
  // The counter belongs to the store: another store starts again at 0.
  testmedia::Store other;
  close(other.MakeTempFile(".tmp", name));
  EXPECT_EQ(std::string(name), TempFile("tlvtmp0.tmp"));

  testimg::WriteFile(TempFile("photo.jpg"), {1, 2, 3});
  // A link planted at the next name, to a file outside, is a taken name.
  testimg::WriteFile(Path("outside.txt"), {4, 5});
  std::filesystem::create_symlink(Path("outside.txt"), TempFile("photo_1.jpg"));
  int fd = manager.MakeTempFileLike("photo.jpg", name);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(std::filesystem::file_size(name), 0u) << "a new file is made empty, nothing of the name's file";
  EXPECT_EQ(write(fd, "new", 3), 3);  // written through the descriptor of the creation
  close(fd);
  EXPECT_EQ(std::string(name), TempFile("photo_2.jpg"));
  EXPECT_EQ(vrtest::ReadFileBytes(name).size(), 3u);
  EXPECT_EQ(vrtest::ReadFileBytes(TempFile("photo.jpg")), (testimg::Bytes{1, 2, 3}))
      << "the existing file is left alone";
  EXPECT_EQ(vrtest::ReadFileBytes(Path("outside.txt")), (testimg::Bytes{4, 5})) << "the link is not followed";
  close(manager.MakeTempFileLike("photo.jpg", name));
  EXPECT_EQ(std::string(name), TempFile("photo_3.jpg"));
  close(manager.MakeTempFileLike("notes", name));
  EXPECT_EQ(std::string(name), TempFile("notes"));
}

// The store's folder removed while the program runs (a clean-up of {TMP}):
// the next file makes it again, the user's own, at the same place. {TMP}
// itself gone: no file can be made, and nothing is made.
TEST_F(MediaTest, TempFilesAfterTheirFolderIsRemoved) {
  testmedia::Store manager;
  char name[MAX_PATH];
  close(manager.MakeTempFile(".ivp", name));
  std::filesystem::remove_all(m_tempFolder);
  close(manager.MakeTempFile(".ivp", name));
  EXPECT_EQ(std::filesystem::path(name).parent_path(), m_tempFolder);
  EXPECT_TRUE(std::filesystem::exists(name));
  std::filesystem::remove_all(m_tempFolder);
  close(manager.MakeTempFileLike("photo.jpg", name));
  EXPECT_EQ(std::string(name), TempFile("photo.jpg"));
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_TRUE(VrIsPrivateFolder(m_tempFolder.c_str()));

  std::filesystem::remove_all(m_folder);
  EXPECT_THROW(close(manager.MakeTempFile(".ivp", name)), ClErrFileSave);
  EXPECT_THROW(close(manager.MakeTempFileLike("photo.jpg", name)), ClErrFileSave);
  EXPECT_FALSE(std::filesystem::exists(m_folder));
}

// The store's folder in a {TMP} shared with others: a folder of that name
// made beforehand by another user, open to all, or a link to elsewhere
// receives nothing; the store's files go to a fresh folder of the user's own,
// the same one for every file of the run.
TEST_F(MediaTest, TempFilesGoToAFolderOfTheUsersOwn) {
  const bool root = geteuid() == 0;  // only root can give a folder to another user
  const std::string elsewhere = Path("elsewhere");
  std::filesystem::create_directories(elsewhere);
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"another user's",
       [](const std::string& at) {
         ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
         ASSERT_EQ(chown(at.c_str(), 4242, 4242), 0);
       }},
      {"open to all",
       [](const std::string& at) {
         ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
         ASSERT_EQ(chmod(at.c_str(), 0777), 0);
       }},
      {"a link", [&](const std::string& at) { std::filesystem::create_directory_symlink(elsewhere, at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!root && std::string(c.name) == "another user's") continue;
    const std::string shared = Path(std::string("shared-") + std::to_string(&c - cases));
    std::filesystem::create_directories(shared);
    char usual[MAX_PATH];
    ClPathAliases::Get().Define("TMP", shared.c_str());
    const std::string taken = shared + "/Vistrelle Rizurez";
    c.make(taken);
    ClResourceManager::GetTempFolder(usual);
    EXPECT_NE(std::string(usual), taken);
    EXPECT_TRUE(VrIsPrivateFolder(usual)) << usual;
    testmedia::Store manager;
    char first[MAX_PATH], second[MAX_PATH];
    close(manager.MakeTempFile(".ivp", first));
    close(manager.MakeTempFileLike("photo.jpg", second));
    EXPECT_EQ(std::filesystem::path(first).parent_path(), usual);
    EXPECT_EQ(std::filesystem::path(second).parent_path(), usual);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    if (!std::filesystem::is_symlink(taken)) {
      EXPECT_TRUE(std::filesystem::is_empty(taken));
    }
  }
}

// Child part of the test below: takes the store's folder in the {TMP} it is
// given, makes files in it, writes the folder's name beside it and ends.
TEST(ChildProcess, MakeTemporaryFilesAndEnd) {
  const char* shared = std::getenv("VR_CHILD_TEMP_PARENT");
  if (!shared) GTEST_SKIP() << "runs as a child process of MediaTest.AFreshTempFolderGoesWithItsFilesAtTheEnd";
  ClPathAliases::Get().Define("TMP", shared);
  char folder[MAX_PATH];
  ClResourceManager::GetTempFolder(folder);
  testmedia::Store manager;
  char first[MAX_PATH], second[MAX_PATH];
  close(manager.MakeTempFile(".ivp", first));
  close(manager.MakeTempFileLike("photo.jpg", second));
  std::filesystem::create_directory(std::string(folder) + "/inner");
  std::ofstream(std::string(folder) + "/inner/tlvtmp9.wav") << "sound";
  std::ofstream(std::string(shared) + "/chosen") << folder;
}

// The fresh folder a process made because the usual name was taken goes
// with its files when the process ends; whatever took the name stays as it
// was, and so does the usual folder when it was the one used.
TEST_F(MediaTest, AFreshTempFolderGoesWithItsFilesAtTheEnd) {
  const bool root = geteuid() == 0;  // only root can give a folder to another user
  const std::string elsewhere = Path("elsewhere");
  std::filesystem::create_directories(elsewhere);
  std::ofstream(elsewhere + "/kept.jpg") << "photo";
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    bool fresh;
  } cases[] = {
      {"another user's",
       [](const std::string& at) {
         ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
         ASSERT_EQ(chown(at.c_str(), 4242, 4242), 0);
       },
       true},
      {"open to all",
       [](const std::string& at) {
         ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
         ASSERT_EQ(chmod(at.c_str(), 0777), 0);
       },
       true},
      {"a link", [&](const std::string& at) { std::filesystem::create_directory_symlink(elsewhere, at); }, true},
      {"free", [](const std::string&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!root && std::string(c.name) == "another user's") continue;
    const std::string shared = Path(std::string("shared-") + std::to_string(&c - cases));
    std::filesystem::create_directories(shared);
    const std::string usual = shared + "/Vistrelle Rizurez";
    c.make(usual);
    ASSERT_EQ(vrtest::RunSelf("ChildProcess.MakeTemporaryFilesAndEnd", {"VR_CHILD_TEMP_PARENT=" + shared}), 0);
    const std::string chosen = vrtest::ReadFileText(shared + "/chosen");
    if (c.fresh) {
      EXPECT_EQ(chosen.rfind(usual + "-", 0), 0u) << chosen;
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(chosen))) << chosen;
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(usual)));
    } else {
      EXPECT_EQ(chosen, usual);
      EXPECT_TRUE(VrIsPrivateFolder(usual.c_str()));
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(usual), std::filesystem::directory_iterator()), 3);
    }
  }
  EXPECT_EQ(vrtest::ReadFileText(elsewhere + "/kept.jpg"), "photo");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere), std::filesystem::directory_iterator()), 1);
}

// Child part of the test below: takes the store's folder in the {TMP} it is
// given, makes a file in it, tells the folder's name on the channel it is
// given and runs until the channel closes (or it is killed).
TEST(ChildProcess, TakeTemporaryFolderAndRun) {
  const char* shared = std::getenv("VR_CHILD_TEMP_PARENT");
  const char* channel = std::getenv("VR_CHILD_CHANNEL");
  if (!shared || !channel)
    GTEST_SKIP() << "runs as a child process of MediaTest.AFreshTempFolderOfAKilledRunGoesAtTheNextStart";
  ClPathAliases::Get().Define("TMP", shared);
  char folder[MAX_PATH];
  ClResourceManager::GetTempFolder(folder);
  testmedia::Store manager;
  char file[MAX_PATH];
  close(manager.MakeTempFile(".ivp", file));
  const int fd = std::atoi(channel);
  const std::string told = std::string(folder) + "\n";
  ASSERT_EQ(write(fd, told.data(), told.size()), static_cast<ssize_t>(told.size()));
  char byte;
  while (read(fd, &byte, 1) > 0) {
  }
}

// A run killed before it could remove its fresh folder leaves it; the next
// run to use that {TMP} removes it, and leaves the folder of a run that
// still goes on, which removes its own when it ends.
TEST_F(MediaTest, AFreshTempFolderOfAKilledRunGoesAtTheNextStart) {
  const std::string shared = Path("shared-killed");
  const std::string usual = TakenUsualFolder(shared);
  struct Run {
    pid_t pid = -1;
    int channel = -1;
    std::string folder;
  };
  auto start = [&] {
    Run run;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return run;
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    run.pid = vrtest::StartSelf("ChildProcess.TakeTemporaryFolderAndRun",
                                {"VR_CHILD_TEMP_PARENT=" + shared, "VR_CHILD_CHANNEL=" + std::to_string(ends[1])});
    close(ends[1]);
    run.channel = ends[0];
    char byte;
    while (read(run.channel, &byte, 1) == 1 && byte != '\n') run.folder += byte;
    return run;
  };
  Run killed = start();
  Run living = start();
  ASSERT_GT(killed.pid, 0);
  ASSERT_GT(living.pid, 0);
  for (const Run* run : {&killed, &living}) {
    EXPECT_EQ(run->folder.rfind(usual + "-", 0), 0u) << run->folder;
    EXPECT_TRUE(VrIsPrivateFolder(run->folder.c_str())) << run->folder;
  }
  kill(killed.pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(killed.pid, &status, 0), killed.pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  close(killed.channel);
  EXPECT_TRUE(VrIsPrivateFolder(killed.folder.c_str())) << "left by the kill";

  ClPathAliases::Get().Define("TMP", shared.c_str());
  char folder[MAX_PATH];
  ClResourceManager::GetTempFolder(folder);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(killed.folder)));
  EXPECT_TRUE(VrIsPrivateFolder(living.folder.c_str()));
  // Its file and the mark of a fresh folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(living.folder), std::filesystem::directory_iterator()),
            2);
  EXPECT_NE(std::string(folder), living.folder);

  close(living.channel);  // the run ends normally
  EXPECT_EQ(vrtest::WaitChild(living.pid), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(living.folder)));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(usual)));
}

TEST(ResourceEffects, OnlyThreeKeepTheirCaches) {
  testmedia::Store manager;
  CountingEffect a, b, c, d;
  manager.TouchEffect(&a);
  manager.TouchEffect(&b);
  manager.TouchEffect(&c);  // c, b, a
  manager.TouchEffect(&b);  // b, c, a: nobody asked
  EXPECT_EQ(a.m_released + b.m_released + c.m_released, 0);
  manager.TouchEffect(&d);  // a, the oldest, drops its cache
  EXPECT_EQ(a.m_released, 1);
  EXPECT_EQ(b.m_released + c.m_released + d.m_released, 0);
  manager.TouchEffect(&a);  // d, b, c -> a, d, b: c drops
  EXPECT_EQ(c.m_released, 1);
  manager.ForgetEffect(&b);
  manager.TouchEffect(&c);  // the place b left is not asked to drop anything
  EXPECT_EQ(b.m_released, 0);
}

TEST_F(MediaTest, ByFileLookupsFindTheSameResourceByExactName) {
  testmedia::Store manager;
  const std::string path = WriteJpeg("Photo.jpg", 64, 48);
  ClResImageThumb* first = manager.GetThumbImageByFile(path.c_str(), nullptr);
  ClResImageThumb* again = manager.GetThumbImageByFile(path.c_str(), nullptr);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->IsInUse(), 2);
  // Another letter case names another file on this system.
  std::string lower = path;
  lower.replace(lower.size() - 9, 9, "photo.jpg");
  EXPECT_EQ(manager.FindThumbImageByFile(lower.c_str()), nullptr);
  ClResImageThumb* found = manager.FindThumbImageByFile(path.c_str());
  ASSERT_EQ(found, first);
  EXPECT_EQ(found->GetRefCount(), 2);
  found->Release();
  EXPECT_EQ(manager.FindThumbImageByFile(""), nullptr);
  EXPECT_EQ(manager.GetPrepImageByFile(path.c_str(), nullptr)->GetType(), RESOURCE_TYPE_PREP_IMAGE);
}

TEST_F(MediaTest, CreationFailureLeavesTheListAsItWas) {
  testmedia::Store manager;
  EXPECT_THROW(manager.CreateByType(2), ClErrConfiguration);
  EXPECT_THROW(manager.CreateImageFromBitmap(nullptr), ClErrProgram);
  EXPECT_EQ(manager.GetCount(ClResourceManager::kImageList), 0);
  EXPECT_EQ(manager.CreatePrepImage(nullptr, nullptr), nullptr);
  ClBitmap empty;
  EXPECT_EQ(manager.CreateThumbImage(&empty, nullptr, true), nullptr);
  // Without {TMP} (where the temporary folder is made), a picture cannot be stored.
  std::filesystem::remove_all(m_folder);
  ClBitmap picture = Grey(8, 8, 1);
  EXPECT_THROW(manager.CreatePrepImage(&picture, nullptr), ClErrFileSave);
  picture.Free();
  EXPECT_EQ(manager.GetCount(ClResourceManager::kPrepList), 0);
}

TEST(ResourceBackgroundLoading, PausesRestoreWhatWasBefore) {
  testmedia::Store manager;
  EXPECT_FALSE(manager.IsBackgroundLoading()) << "off until start-up ends";
  {
    ClBackgroundLoadingPause pause(&manager);
    EXPECT_FALSE(manager.IsBackgroundLoading());
  }
  EXPECT_FALSE(manager.IsBackgroundLoading()) << "a pause never switches it on";
  manager.SetBackgroundLoading(true);
  {
    ClBackgroundLoadingPause outer(&manager);
    {
      ClBackgroundLoadingPause inner(&manager);
      EXPECT_FALSE(manager.IsBackgroundLoading());
    }
    EXPECT_FALSE(manager.IsBackgroundLoading()) << "still inside the outer pause";
  }
  EXPECT_TRUE(manager.IsBackgroundLoading());
  ClBackgroundLoadingPause none(nullptr);
}
