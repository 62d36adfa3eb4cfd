#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "core/store/store_file.h"
#include "core/store/xml_store.h"
#include "imaging/free_image.h"
#include "imaging/isolated_load.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "media/res_audio.h"
#include "media/res_image_thumb.h"
#include "platform/regular_file.h"
#include "platform/temp_path.h"
#include "support/file_contents.h"
#include "support/loopback_listener.h"
#include "support/not_files.h"
#include "support/peak_memory.h"
#include "support/pump_until.h"
#include "support/show_fixture.h"
#include "support/sound_files.h"

using testshow::Seconds;
using testshow::ShowTest;

namespace {

constexpr char kMotion[] =
    R"(<ScKF hkID="0" Name="Drift" Caps="5" KfHotSpotAdjust="1" NbKfToAdjust="1" AdjustKeyTime0="0.5">
<KFPosition Type="Spline"><Key0 Time="0" Value="0.4 0.5"/><Key1 Time="1" Value="0.6 0.45"/></KFPosition>
<KFScale Type="Spline"><Key0 Time="0" Value="1.2"/><Key1 Time="1" Value="1.6"/></KFScale>
</ScKF>)";

class ProjectFile : public ShowTest {
 protected:
  void Build(ClProject& project) {
    for (int i = 0; i < 3; ++i) {
      const std::string name = "photo" + std::to_string(i) + ".jpg";
      project.InsertScene(WriteJpeg(name, 400 + 40 * i, 300).c_str(), Seconds(4 + i), i, nullptr);
    }
    Scene(project, 0)->SetOverlapLength(Seconds(1.5));
    Scene(project, 1)->UpdateFlags(SCENE_LOCK_MOTION | SCENE_LOCK_LENGTH, SCENE_LOCK_MOTION | SCENE_LOCK_LENGTH);
    CTAFXmlStore* motion = new CTAFXmlStore(1);
    ASSERT_TRUE(motion->OpenText(kMotion, 0, nullptr));
    Scene(project, 1)->LoadKeyframes(motion);
    motion->Release();
    Scene(project, 1)->SetHotSpot(0.8, 0.3);
    Scene(project, 1)->SetHotSpotActive(1);
    const std::string mp3 = Path("voice.mp3");
    ASSERT_TRUE(testsound::WriteMp3(mp3, testsound::Music(44100, 44100 * 2), 2, 44100));
    Scene(project, 2)->SetVoiceOverFile(mp3.c_str());
    project.UpdateFlags(PROJECT_USER_BACKGROUND, PROJECT_USER_BACKGROUND);
    project.SetBackgroundColor(ClRgb(10, 20, 30, 255));
  }
  static void ExpectSameScenes(ClProject& a, ClProject& b) {
    ASSERT_EQ(a.GetSceneCount(), b.GetSceneCount());
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
    EXPECT_EQ(a.GetDuration(), b.GetDuration());
    for (int i = 0; i < a.GetSceneCount(); ++i) {
      ClScene* x = Scene(a, i);
      ClScene* y = Scene(b, i);
      EXPECT_EQ(x->GetLength(), y->GetLength()) << i;
      EXPECT_EQ(x->GetStoredOverlap(), y->GetStoredOverlap()) << i;
      EXPECT_EQ(x->GetFlags(), y->GetFlags()) << i;
      ASSERT_NE(y->GetImageInfo(), nullptr) << i;
      EXPECT_EQ(x->GetImageInfo()->width, y->GetImageInfo()->width) << i;
      EXPECT_EQ(x->GetImageInfo()->height, y->GetImageInfo()->height) << i;
      EXPECT_EQ(x->IsHotSpotActive(), y->IsHotSpotActive()) << i;
      double hx, hy, kx, ky;
      x->GetHotSpot(hx, hy);
      y->GetHotSpot(kx, ky);
      EXPECT_EQ(hx, kx) << i;
      EXPECT_EQ(hy, ky) << i;
      EXPECT_EQ(x->GetAdjustMode(), y->GetAdjustMode()) << i;
      EXPECT_EQ(x->GetMotionCaps(), y->GetMotionCaps()) << i;
      EXPECT_STREQ(x->GetMotionName().GetText(), y->GetMotionName().GetText()) << i;
      ASSERT_EQ(x->GetKeyframeCount(), y->GetKeyframeCount()) << i;
      for (int k = 0; k < x->GetKeyframeCount(); ++k) {
        ClSceneKeyframe p, q;
        x->GetKeyframe(k, p);
        y->GetKeyframe(k, q);
        EXPECT_NEAR(p.time, q.time, 1e-6) << i;
        EXPECT_NEAR(p.position.x, q.position.x, 1e-6) << i;
        EXPECT_NEAR(p.position.y, q.position.y, 1e-6) << i;
        EXPECT_NEAR(p.scale, q.scale, 1e-6) << i;
      }
      ASSERT_EQ(x->GetVoiceOver() != nullptr, y->GetVoiceOver() != nullptr) << i;
      if (x->GetVoiceOver()) {
        EXPECT_EQ(x->GetVoiceOver()->GetInPt(), y->GetVoiceOver()->GetInPt());
        EXPECT_EQ(x->GetVoiceOver()->GetOutPt(), y->GetVoiceOver()->GetOutPt());
        EXPECT_EQ(x->GetVoiceOver()->GetFadeInLn(), y->GetVoiceOver()->GetFadeInLn());
      }
    }
  }
  static std::string Head(const std::string& path) {
    const auto bytes = vrtest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size()));
  }
  static bool AnyTemporary(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().string().ends_with(".VXPtmp")) return true;
    return false;
  }
  static void SetVersion(const std::string& path, int version) {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 0, nullptr));
    if (version < 0)
      file.GetRoot()->DeleteValue("Version");
    else
      file.GetRoot()->SetDword("Version", static_cast<DWORD>(version));
    ASSERT_TRUE(file.Close());
  }
};

TEST_F(ProjectFile, SavesAndLoadsAShowOfRealPictures) {
  const std::string path = Path("Holiday.VXP");
  {
    ClProject original;
    Build(original);
    ASSERT_EQ(Scene(original, 1)->GetKeyframeCount(), 3);  // the hot spot added a key at 0.5
    original.SaveFile(path.c_str(), nullptr);
    EXPECT_EQ(Head(path), "TCLA");
    EXPECT_FALSE(AnyTemporary(m_folder));

    ClProject loaded;
    loaded.LoadFile(path.c_str(), nullptr);
    ExpectSameScenes(original, loaded);
    ASSERT_NE(Scene(loaded, 2)->GetVoiceOver(), nullptr);
    // The clip is shorter than its scene: it plays to its end (about 2 s).
    EXPECT_NEAR(Scene(loaded, 2)->GetVoiceOver()->GetOutPt().GetTicks(), Seconds(2).GetTicks(),
                Seconds(0.1).GetTicks());
    EXPECT_TRUE(Scene(loaded, 1)->IsMotionFromPreset());
    EXPECT_EQ(Scene(loaded, 1)->GetMotionCaps(), 5);
    // The loaded pictures draw.
    testshow::OwnedFrame frame(64, 48, Seconds(1));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    loaded.RenderFrame(&request);
    EXPECT_NE(frame.Pixel(32, 24)[3], 0);
    EXPECT_EQ(loaded.GetBackgroundColor().GetValue(), ClRgb(10, 20, 30, 255).GetValue());
    char file[MAX_PATH] = "";
    loaded.GetFilePath(file);
    EXPECT_EQ(std::string(file), path);
    // Saving over the file goes through the temporary name and leaves none.
    loaded.SaveFile(path.c_str(), nullptr);
    EXPECT_FALSE(AnyTemporary(m_folder));
    ClProject again;
    again.LoadFile(path.c_str(), nullptr);
    ExpectSameScenes(original, again);
  }
}

TEST_F(ProjectFile, ANewerVersionIsRefusedAndChangesNothing) {
  const std::string path = Path("newer.VXP");
  {
    ClProject project;
    AddSolid(project, Seconds(3), 1, 2, 3);
    project.SaveFile(path.c_str(), nullptr);
  }
  SetVersion(path, 17);
  ClProject project;
  AddSolid(project, Seconds(2), 4, 5, 6);
  AddSolid(project, Seconds(2), 4, 5, 6);
  try {
    project.LoadFile(path.c_str(), nullptr);
    ADD_FAILURE() << "version 17 loaded";
  } catch (const ClErrVersionIncompatible& error) {
    EXPECT_EQ(error.GetMessageId(), 6134u);
  }
  EXPECT_EQ(project.GetSceneCount(), 2);
  EXPECT_EQ(project.GetDuration(), Seconds(4));

  SetVersion(path, -1);
  project.LoadFile(path.c_str(), nullptr);
  EXPECT_EQ(project.GetSceneCount(), 1);
  EXPECT_EQ(project.GetDuration(), Seconds(3));
}

TEST_F(ProjectFile, AFailedSaveKeepsTheOldFile) {
  const std::string path = Path("keep.VXP");
  ClProject project;
  AddSolid(project, Seconds(3), 1, 2, 3);
  project.SaveFile(path.c_str(), nullptr);
  const auto before = vrtest::ReadFileBytes(path);
  // A folder in the temporary file's place makes the write fail.
  std::filesystem::create_directory(path + "tmp");
  EXPECT_THROW(project.SaveFile(path.c_str(), nullptr), ClErrFileSave);
  EXPECT_EQ(vrtest::ReadFileBytes(path), before);
}

TEST_F(ProjectFile, ExifOrientationTurnsThePictureOnce) {
  const testimg::Bytes jpeg =
      testimg::InsertAfterApp0(testimg::MakeJpeg(320, 200), testimg::ExifSegment(testimg::OrientationTiff(false, 6)));
  const std::string path = Path("turned.jpg");
  testimg::WriteFile(path, jpeg);
  ClProject project;
  const int decodes = ClResImage::GetDecodeCount();
  project.InsertScene(path.c_str(), Seconds(3), 0, nullptr);
  EXPECT_EQ(Scene(project, 0)->GetImageRotation(), 1);
  EXPECT_LT(Scene(project, 0)->GetImageInfo()->width, Scene(project, 0)->GetImageInfo()->height);
  // The thumbnail of the one reduced decode turns; the picture itself waits
  // until a frame needs it.
  EXPECT_EQ(ClResImage::GetDecodeCount(), decodes + 1);
  EXPECT_EQ(Scene(project, 0)->GetImage()->GetLoadState(), RESOURCE_NOT_LOADED);
  ClDataBuffer bytes;
  ASSERT_EQ(Scene(project, 0)->GetOriginalImageData(bytes), 1);
  ASSERT_EQ(bytes.GetCount(), jpeg.size());
  EXPECT_EQ(std::memcmp(bytes.GetData(), jpeg.data(), jpeg.size()), 0);
}

TEST_F(ProjectFile, AnEmbeddedPictureOfARareFormatIsReadAwayFromTheProgram) {
  // A 13-byte CUT picture whose reader writes outside its buffer, embedded
  // with its format stored: the project loads, and drawing the scene gives
  // the picture's load error or a picture, never a write in the program's
  // heap (the sanitizer would end the test).
  ClProject project;
  project.LoadFile(VR_TEST_DATA_DIR "/show/project-embedded-cut-picture.vxp", nullptr);
  ASSERT_EQ(project.GetSceneCount(), 1);
  ClResImage* image = Scene(project, 0)->GetImage();
  ASSERT_NE(image, nullptr);
  try {
    ClResourceLock hold(image, nullptr);
    EXPECT_EQ(image->GetLoadState(), RESOURCE_LOADED);
  } catch (const ClErrBitmapLoad&) {
    EXPECT_EQ(image->GetLoadState(), RESOURCE_NOT_LOADED);
  }
}

TEST_F(ProjectFile, TwoHundredPicturesAtMost) {
  ClProject project;
  ClBitmap picture = testshow::Solid(16, 12, 9, 9, 9);
  for (int i = 0; i < ClProject::kMaxScenes; ++i) project.InsertSceneFromBitmap(&picture, Seconds(1), i, nullptr, 1);
  try {
    project.InsertSceneFromBitmap(&picture, Seconds(1), ClProject::kMaxScenes, nullptr, 1);
    ADD_FAILURE() << "201 pictures";
  } catch (const ClErrMaximumScenesExceeded& error) {
    EXPECT_STREQ(error.GetText(), "Maximum number of images exceeded (200)");
  }
  EXPECT_EQ(project.GetSceneCount(), ClProject::kMaxScenes);
  EXPECT_THROW(project.InsertSceneFromBitmap(&picture, Seconds(1), 300, nullptr, 1), ClErrMaximumScenesExceeded);
  picture.Free();
}

TEST_F(ProjectFile, ASecondInstanceLeavesTheTemporaryFilesAlone) {
  ClProject first;
  first.Initialize(0);
  const std::string kept = TempFile("tlvtmp1.jpg");
  testimg::WriteFile(kept, testimg::MakeJpeg(8, 8));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The second process starts its project and ends.
    ClProject second;
    second.Initialize(0);
    _exit(std::filesystem::exists(kept) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(ProjectFile, TheOnlyInstanceEmptiesTheTemporaryFolder) {
  const std::string stale = TempFile("tlvtmp9.jpg");
  testimg::WriteFile(stale, testimg::MakeJpeg(8, 8));
  ClProject only;
  only.Initialize(0);
  EXPECT_FALSE(std::filesystem::exists(stale));
}

// A fresh temporary folder (the usual name taken) is emptied as well, but
// keeps its mark: a later start removes only a marked folder once this run
// has ended.
TEST_F(ProjectFile, TheOnlyInstanceKeepsTheMarkOfAFreshTemporaryFolder) {
  const std::string shared = Path("shared");
  const std::string usual = TakenUsualFolder(shared);
  ClPathAliases::Get().Define("TMP", shared.c_str());
  char fresh[MAX_PATH];
  ClResourceManager::GetTempFolder(fresh);
  ASSERT_EQ(std::string(fresh).rfind(usual + "-", 0), 0u) << fresh;
  const std::string stale = std::string(fresh) + "/tlvtmp9.jpg";
  testimg::WriteFile(stale, testimg::MakeJpeg(8, 8));
  ClProject only;
  only.Initialize(0);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(
      std::filesystem::is_regular_file(std::filesystem::symlink_status(std::string(fresh) + "/" + kFreshFolderMark)));
}

}  // namespace

namespace {

TEST_F(ProjectFile, ABackgroundPictureFillsWhatTheCameraLeavesAndTravelsInTheFile) {
  const std::string green = Path("green.png");
  {
    ClBitmap picture = testshow::Solid(400, 300, 0, 255, 0);
    ASSERT_TRUE(picture.SaveFile(green.c_str(), FIF_PNG, 0));
    picture.Free();
  }
  const std::string path = Path("background.VXP");
  auto renderCorner = [](ClProject& project) {
    testshow::OwnedFrame frame(72, 48, Seconds(1), FRAME_FULL, 0.9f);
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    project.RenderFrame(&request);
    return std::make_pair(static_cast<int>(frame.Pixel(0, 0)[1]), static_cast<int>(frame.Pixel(0, 0)[2]));
  };
  {
    ClProject project;
    project.InsertScene(WriteJpeg("middle.jpg", 300, 200).c_str(), Seconds(3), 0, nullptr);
    ClSceneKeyframe far;
    far.time = 0.0;
    far.scale = 0.4;
    Scene(project, 0)->ResetMotion();
    Scene(project, 0)->AddKeyframe(far);
    project.SetBackgroundImage(green.c_str(), nullptr);
    ASSERT_EQ(project.GetBackgroundType(), BACKGROUND_PICTURE);
    EXPECT_EQ(renderCorner(project), std::make_pair(255, 0));
    project.SaveFile(path.c_str(), nullptr);
  }
  ClProject loaded;
  loaded.LoadFile(path.c_str(), nullptr);
  EXPECT_EQ(loaded.GetBackgroundType(), BACKGROUND_PICTURE);
  EXPECT_STREQ(loaded.GetBackgroundImageName(), green.c_str());
  EXPECT_EQ(renderCorner(loaded), std::make_pair(255, 0));
  // An unreadable picture falls back to black.
  loaded.SetBackgroundImage(Path("missing.png").c_str(), nullptr);
  EXPECT_EQ(loaded.GetBackgroundType(), BACKGROUND_COLOR);
  EXPECT_EQ(loaded.GetBackgroundColor().GetValue(), ClRgb(0, 0, 0, 255).GetValue());
}

}  // namespace

namespace {

TEST_F(ProjectFile, AVoiceOverLongerThanItsSceneIsCutAtTheSceneEnd) {
  ClProject project;
  project.InsertScene(WriteJpeg("short.jpg", 120, 90).c_str(), Seconds(1), 0, nullptr);
  const std::string mp3 = Path("long.mp3");
  ASSERT_TRUE(testsound::WriteMp3(mp3, testsound::Music(44100, 44100 * 3), 2, 44100));
  ClScene* scene = Scene(project, 0);
  scene->SetVoiceOverFile(mp3.c_str());
  ASSERT_NE(scene->GetVoiceOver(), nullptr);
  EXPECT_EQ(scene->GetVoiceOver()->GetOutPt(), Seconds(1));
  EXPECT_EQ(scene->GetVoiceOver()->GetFadeInLn(), ClTime(static_cast<int64_t>(ClScene::kMinVoiceFadeTicks)));
  // A file that cannot be opened leaves the present clip.
  ClAudioScene* present = scene->GetVoiceOver();
  EXPECT_THROW(scene->SetVoiceOverFile(Path("missing.mp3").c_str()), ClErrNonFatal);
  EXPECT_EQ(scene->GetVoiceOver(), present);
  // Growing the scene lets the clip play to its end.
  scene->SetLength(Seconds(5));
  EXPECT_NEAR(scene->GetVoiceOver()->GetOutPt().GetTicks(), Seconds(3).GetTicks(), Seconds(0.1).GetTicks());
}

}  // namespace

namespace {

TEST_F(ProjectFile, ACopiedPictureLivesInTheTemporaryFolderAndIsEmbedded) {
  const std::string source = WriteJpeg("card.jpg", 160, 120);
  ClProject project;
  project.InsertSceneCopy(source.c_str(), Seconds(2), 0, nullptr);
  ClScene* scene = Scene(project, 0);
  ASSERT_NE(scene->GetImage(), nullptr);
  EXPECT_TRUE(scene->GetImage()->IsEmbedded());
  char name[MAX_PATH] = "";
  scene->GetImageName(name);
  EXPECT_TRUE(std::string(name).ends_with(".jpg"));
  EXPECT_EQ(std::string(name).find('/'), std::string::npos);  // an embedded picture shows its file name
  ClDataBuffer bytes;
  ASSERT_EQ(scene->GetOriginalImageData(bytes), 1);
  EXPECT_EQ(bytes.GetCount(), vrtest::ReadFileBytes(source).size());
  EXPECT_THROW(project.InsertSceneCopy(Path("gone.jpg").c_str(), Seconds(2), 1, nullptr), ClErrFileLoad);
  EXPECT_EQ(project.GetSceneCount(), 1);
}

// A picture copied from a card is read through the gate: a FIFO without a
// writer or a device named like a picture is refused at once, and the
// project stays as it was.
TEST_F(ProjectFile, ACopyFromWhatIsNoFileIsRefusedWithoutBlocking) {
  const std::vector<std::string> notFiles = vrtest::MakeNotFiles(Path(""));
  ASSERT_FALSE(notFiles.empty());
  auto project = std::make_shared<ClProject>();
  for (const std::string& name : notFiles) {
    bool refused = false;
    ASSERT_TRUE(vrtest::EndsInTime(
        [project, name] {
          try {
            project->InsertSceneCopy(name.c_str(), Seconds(2), 0, nullptr);
          } catch (const ClErrFileLoad&) {
            return true;
          }
          return false;
        },
        &refused))
        << name << " held the copy";
    EXPECT_TRUE(refused) << name;
  }
  EXPECT_EQ(project->GetSceneCount(), 0);
}

// Reads of a card picture that end early: the card is pulled (the file
// shrinks after it was opened), or a read fails.
std::string g_cardFile;
int g_cardReads = 0;

ssize_t CardPulledMidCopy(int fd, void* buffer, size_t size) {
  if (++g_cardReads == 1) {
    EXPECT_EQ(truncate(g_cardFile.c_str(), static_cast<off_t>(std::filesystem::file_size(g_cardFile) / 2)), 0);
  }
  return read(fd, buffer, size);
}
ssize_t CardReadFails(int, void*, size_t) {
  errno = EIO;
  return -1;
}

// The temporary folder's entries named like the card's pictures.
std::vector<std::string> CopiesOf(const std::string& folder, const std::string& stem) {
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(stem, 0) == 0) copies.push_back(entry.path().filename().string());
  }
  return copies;
}

// Every import from a card that fails is refused with a message naming the
// card file, and leaves no copy behind: a copy that falls short of the
// file's size, a read that fails, bytes that are no picture, a FIFO. The
// name is free again for the next import.
TEST_F(ProjectFile, AFailedCopyIsRefusedAndLeavesNothingBehind) {
  ClProject project;
  const std::string fifo = Path("card.jpg.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    VrCopyRead read;
    bool picture;
    const char* source;
  } cases[] = {
      {"the card is pulled mid-copy", CardPulledMidCopy, true, nullptr},
      {"a read fails", CardReadFails, true, nullptr},
      {"no picture", nullptr, false, nullptr},
      {"a FIFO", nullptr, false, "card.jpg.fifo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_cardFile = c.source ? Path(c.source) : Path("card.jpg");
    if (!c.source) {
      if (c.picture) {
        WriteJpeg("card.jpg", 640, 480);
      } else {
        testimg::WriteFile(g_cardFile, testimg::Bytes(4000, 0x5A));
      }
    }
    g_cardReads = 0;
    VrSetCopyReadForTests(c.read);
    std::string message;
    try {
      project.InsertSceneCopy(g_cardFile.c_str(), Seconds(2), 0, nullptr);
      ADD_FAILURE() << "imported";
    } catch (const ClErrResource& error) {
      message = error.GetText();
    }
    VrSetCopyReadForTests(nullptr);
    EXPECT_NE(message.find(g_cardFile), std::string::npos) << message;
    EXPECT_EQ(project.GetSceneCount(), 0);
    EXPECT_EQ(CopiesOf(m_tempFolder, "card"), std::vector<std::string>());
  }
  WriteJpeg("card.jpg", 640, 480);
  project.InsertSceneCopy(Path("card.jpg").c_str(), Seconds(2), 0, nullptr);
  EXPECT_EQ(project.GetSceneCount(), 1);
  EXPECT_EQ(CopiesOf(m_tempFolder, "card"), std::vector<std::string>{"card.jpg"});
}

// Links planted at a copy's names in the temporary folder, to a file of the
// user's or where one would be made, are taken names: never followed.
TEST_F(ProjectFile, ACopyNeverWritesThroughALinkAtItsName) {
  const std::string victim = Path("notes.txt");
  testimg::WriteFile(victim, testimg::Bytes{'k', 'e', 'e', 'p'});
  std::filesystem::create_symlink(victim, TempFile("card.jpg"));
  std::filesystem::create_symlink(Path("planted.jpg"), TempFile("card_1.jpg"));
  const std::string source = WriteJpeg("card.jpg", 160, 120);
  ClProject project;
  project.InsertSceneCopy(source.c_str(), Seconds(2), 0, nullptr);
  ASSERT_EQ(project.GetSceneCount(), 1);
  EXPECT_EQ(vrtest::ReadFileBytes(victim), (testimg::Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(std::filesystem::exists(Path("planted.jpg")));
  EXPECT_EQ(vrtest::ReadFileBytes(TempFile("card_2.jpg")), vrtest::ReadFileBytes(source));
}

}  // namespace

namespace {

std::string DamagedFile(const char* name) { return std::string(VR_TEST_DATA_DIR "/show/") + name; }

TEST_F(ProjectFile, EmbeddedPicturesClaimingMoreThanTheirBytesHoldFailAtOnce) {
  // Pictures of the formats read in the program whose headers claim
  // 16,384 x 16,384 pixels or more in a few hundred bytes, each embedded in
  // a project: the project loads, the picture gives its load error at once
  // and its decoder allocates nothing.
  for (const char* name : {"project-embedded-bmp-54-bytes-claims-16384x16384.bmp.vxp",
                           "project-embedded-jpeg-222-bytes-claims-16384x16384.jpg.vxp",
                           "project-embedded-progressive-jpeg-242-bytes-claims-60000x60000.jpg.vxp",
                           "project-embedded-png-65-bytes-claims-16384x16384x64.png.vxp",
                           "project-embedded-tiff-166-bytes-claims-16384x16384x16.tif.vxp"}) {
    SCOPED_TRACE(name);
    ClProject project;
    project.LoadFile(DamagedFile(name).c_str(), nullptr);
    ASSERT_EQ(project.GetSceneCount(), 1);
    ClResImage* image = Scene(project, 0)->GetImage();
    ASSERT_NE(image, nullptr);
    const vrtest::PeakMemory peak;
    const uint64_t timedOut = IsolatedLoadCounts().timedOut;
    EXPECT_THROW(ClResourceLock hold(image, nullptr), ClErrBitmapLoad);
    // Refused by the reader itself, never stopped for its silence.
    EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut);
    EXPECT_LT(peak.BytesAboveStart(), vrtest::kRefusedLoadBytes);
    EXPECT_EQ(image->GetLoadState(), RESOURCE_NOT_LOADED);
  }
}

TEST_F(ProjectFile, AHugeSceneOrSoundCountWalksOnlyTheEntriesPresent) {
  // 2,147,483,647 scenes claimed, none present (XML), and a huge count
  // over none (container): each is refused at once as damaged, before the
  // project is touched; 2,147,483,647 sound clips claimed, none present:
  // it loads at once.
  ClProject project;
  AddSolid(project, Seconds(2), 1, 2, 3);
  for (const char* file : {"project-scene-count-2147483647.vxp", "project-scene-count-huge.vxp"}) {
    EXPECT_THROW(project.LoadFile(DamagedFile(file).c_str(), nullptr), ClErrNoStoredScenes) << file;
    EXPECT_EQ(project.GetSceneCount(), 1) << file;
  }
  project.LoadFile(DamagedFile("project-sound-count-2147483647.vxp").c_str(), nullptr);
  EXPECT_EQ(project.GetSceneCount(), 0);
  EXPECT_EQ(project.GetSoundtrack()->GetClipCount(), 0);
}

TEST_F(ProjectFile, AnEmbeddedSoundClaimingFourGigabytesIsMissingAtOnce) {
  // Three bytes stored, 4 GiB claimed: the project opens with the sound
  // missing (it holds its own bytes, so there is no file to look for), and
  // the open never holds memory near the claim: the peak is the kernel's
  // since the mark, not the whole process's.
  ClProject project;
  const vrtest::PeakMemory peak;
  EXPECT_NO_THROW(project.LoadFile(DamagedFile("project-embedded-sound-4gib.vxp").c_str(), nullptr));
  EXPECT_LT(peak.BytesAboveStart(), vrtest::kRefusedLoadBytes);
  EXPECT_EQ(project.GetSceneCount(), 0);
  ClResourceManager* store = project.GetResourceManager();
  ASSERT_EQ(store->GetCount(ClResourceManager::kAudioList), 1);
  auto* sound = static_cast<ClResAudio*>(store->GetAt(ClResourceManager::kAudioList, 0));
  EXPECT_TRUE(sound->IsEmbedded());
  EXPECT_FALSE(sound->IsOpen());
  char name[MAX_PATH] = "";
  sound->GetFileName(name);
  EXPECT_STREQ(name, "a.wav");
}

TEST_F(ProjectFile, StoredTimesGetTheRangesOfAnEditAndTheShowsLimitsHold) {
  // An overlap of 2^63 - 1 ticks loads as the longest an edit allows.
  ClProject project;
  project.LoadFile(DamagedFile("project-overlap-overflow.vxp").c_str(), nullptr);
  ASSERT_EQ(project.GetSceneCount(), 2);
  EXPECT_EQ(Scene(project, 0)->GetStoredOverlap(), ClTime(ClScene::kMaxOverlapTicks));
  EXPECT_EQ(project.GetDuration(), Seconds(2) + ClTime(ClScene::kMaxOverlapTicks));

  // Files beyond the show's limits are refused as an edit beyond them is,
  // and the project stays as it was.
  const auto write = [&](const std::string& name, int scenes, int64_t length, int64_t overlap) {
    std::string text = "<Project Version=\"16\"><Resources/><Scenes NbOfScenes=\"" + std::to_string(scenes) + "\">";
    for (int i = 0; i < scenes; ++i) {
      text += "<Scene" + std::to_string(i) + " ScNoOvlpLength=\"" + std::to_string(length) + "\" ScOvrlpLength=\"" +
              std::to_string(overlap) + "\"/>";
    }
    text += "</Scenes></Project>";
    const std::string path = Path(name);
    testimg::WriteFile(path, testimg::Bytes(text.begin(), text.end()));
    return path;
  };
  const int64_t second = Seconds(1).GetTicks();
  EXPECT_THROW(project.LoadFile(write("many.VXP", 300, second, 0).c_str(), nullptr), ClErrMaximumScenesExceeded);
  EXPECT_THROW(project.LoadFile(write("long.VXP", 2, 50 * 60 * second, 0).c_str(), nullptr),
               ClErrMaximumProjLengthExceeded);
  EXPECT_THROW(project.LoadFile(write("huge.VXP", 2, INT64_MAX, INT64_MAX).c_str(), nullptr),
               ClErrMaximumProjLengthExceeded);
  EXPECT_EQ(project.GetSceneCount(), 2);
  // At the limits themselves a file loads: 200 scenes of 9 seconds, 30 minutes in all.
  project.LoadFile(write("full.VXP", 200, 9 * second, 0).c_str(), nullptr);
  EXPECT_EQ(project.GetSceneCount(), 200);
  EXPECT_EQ(project.GetDuration(), ClTime(ClProject::kMaxDurationTicks));
  // Negative times count as none.
  project.LoadFile(write("negative.VXP", 2, -5, -7).c_str(), nullptr);
  EXPECT_EQ(project.GetDuration(), ClTime());
}

TEST_F(ProjectFile, ASaveRemovesWhatAnInterruptedSaveLeftBehind) {
  const std::string path = Path("litter.VXP");
  ClProject project;
  AddSolid(project, Seconds(2), 1, 2, 3);
  project.SaveFile(path.c_str(), nullptr);
  // What a save killed on the way leaves: the temporary file and the
  // store's copies of it; a file of another name stays.
  const std::string leftovers[] = {path + "tmp", path + "tmp.a1B2c3", path + "tmp.ZZ9zz9"};
  for (const std::string& file : leftovers) testimg::WriteFile(file, testimg::Bytes(100, 7));
  const std::string other = path + "tmp.keep-me";
  testimg::WriteFile(other, testimg::Bytes(3, 1));
  project.SaveFile(path.c_str(), nullptr);
  for (const std::string& file : leftovers) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(std::filesystem::exists(other));
  ClProject again;
  again.LoadFile(path.c_str(), nullptr);
  EXPECT_EQ(again.GetSceneCount(), 1);
}

TEST_F(ProjectFile, MissingAndDamagedPartsOfAFile) {
  const std::string path = Path("parts.VXP");
  {
    ClProject project;
    for (int i = 0; i < 3; ++i) AddSolid(project, Seconds(1 + i), 1, 2, 3);
    project.SaveFile(path.c_str(), nullptr);
  }
  {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 0, nullptr));
    CTAFStoreNode* scenes = file.GetRoot()->OpenChild("Scenes");
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->GetDword("NbOfScenes", 0), 3u);
    scenes->DeleteChild("Scene1");
    scenes->Release();
    ASSERT_TRUE(file.Close());
  }
  ClProject project;
  project.LoadFile(path.c_str(), nullptr);
  ASSERT_EQ(project.GetSceneCount(), 2);
  EXPECT_EQ(Scene(project, 1)->GetLength(), Seconds(3));  // the second from Scene2

  const std::string garbage = Path("garbage.VXP");
  testimg::WriteFile(garbage, testimg::Bytes(64, 0x5A));
  EXPECT_THROW(project.LoadFile(garbage.c_str(), nullptr), ClErrFileLoad);
  EXPECT_EQ(project.GetSceneCount(), 2);

  ClProject empty;
  const std::string none = Path("empty.VXP");
  empty.SaveFile(none.c_str(), nullptr);
  project.LoadFile(none.c_str(), nullptr);
  EXPECT_EQ(project.GetSceneCount(), 0);
  EXPECT_EQ(project.GetDuration(), ClTime());
}

}  // namespace

namespace {

// A project whose host writes down every file it is asked to find
// ("picture <name>", "sound <name>") and answers with a stand-in of that kind.
class LocatingProject : public ClProject {
 public:
  LocatingProject(std::string picture, std::string sound) : m_picture(std::move(picture)), m_sound(std::move(sound)) {}
  using ClProject::LocateAudioFile;
  using ClProject::LocateImageFile;
  int LocateImageFile(char* path, char* replacement) override {
    return Answer("picture ", m_picture, path, replacement);
  }
  int LocateAudioFile(char* path, char* replacement) override { return Answer("sound ", m_sound, path, replacement); }
  std::set<std::string> m_asked;

 private:
  // Without a stand-in the user goes on without the file.
  int Answer(const char* kind, const std::string& standIn, const char* path, char* replacement) {
    m_asked.insert(kind + std::string(path));
    if (standIn.empty()) return 0;
    std::snprintf(replacement, MAX_PATH, "%s", standIn.c_str());
    return 1;
  }
  std::string m_picture, m_sound;
};

// Loads the project in a child process, so that a load that blocks fails
// the test instead of holding it: the names its host was asked for, then
// "loaded <scenes>", "refused", or "blocked" when it did not end in time.
std::vector<std::string> LoadInChild(const std::string& project, const std::string& picture, const std::string& sound) {
  int channel[2];
  if (pipe(channel) != 0) return {"no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string report;
    {
      LocatingProject loading(picture, sound);
      std::string outcome;
      try {
        loading.LoadFile(project.c_str(), nullptr);
        outcome = "loaded " + std::to_string(loading.GetSceneCount());
      } catch (const ClErrNonFatal&) {
        outcome = "refused";
      }
      for (const std::string& asked : loading.m_asked) report += asked + "\n";
      report += outcome + "\n";
    }
    for (size_t written = 0; written < report.size();) {
      const ssize_t n = write(channel[1], report.data() + written, report.size() - written);
      if (n <= 0) _exit(1);
      written += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  int status = 0;
  const bool ended = child > 0 && vrtest::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (child > 0 && !ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; ended && (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  if (!ended) return {"blocked"};
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// A linked picture or sound that is a FIFO, a device or a URL is a missing
// one: the load neither blocks nor reaches the network, the host is asked
// for the file as for any missing file, and a project whose user goes on
// without it opens all the same.
TEST_F(ProjectFile, LinkedFilesThatAreNoLocalFilesAreMissing) {
  const std::string photo = WriteJpeg("photo.jpg", 64, 48);
  const std::string sound = Path("music.wav");
  testsound::WriteWav(sound, testsound::Music(22050, 22050), 2, 22050);
  const std::string withFifos = Path("fifos.VXP");
  {
    ClProject project;
    project.InsertScene(photo.c_str(), Seconds(3), 0, nullptr);
    project.GetSoundtrack()->AddClip(sound.c_str(), 0, nullptr, -1.0, false);
    project.SaveFile(withFifos.c_str(), nullptr);
  }
  for (const std::string& path : {photo, sound}) {
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  // Stand-ins under other names, so that each file is asked for.
  const std::string standInPicture = WriteJpeg("stand-in.jpg", 32, 24);
  const std::string standInSound = Path("stand-in.wav");
  testsound::WriteWav(standInSound, testsound::Music(22050, 22050), 2, 22050);

  vrtest::LoopbackListener listener;
  std::string urlText = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/probe.wav?from-project";
  {
    const auto stored = vrtest::ReadFileBytes(DamagedFile("project-sound-is-a-url.vxp"));
    std::string text(stored.begin(), stored.end());
    const size_t port = text.find("18765");
    ASSERT_NE(port, std::string::npos);
    text.replace(port, 5, std::to_string(listener.Port()));
    testimg::WriteFile(Path("url.vxp"), testimg::Bytes(text.begin(), text.end()));
  }
  const struct {
    std::string project;
    std::vector<std::string> expected;
  } cases[] = {
      {withFifos, {"picture " + photo, "sound " + sound, "loaded 1"}},
      {DamagedFile("project-picture-is-a-device.vxp"), {"picture /dev/ptmx", "loaded 0"}},
      {DamagedFile("project-sound-is-a-device.vxp"), {"sound /dev/ptmx", "loaded 0"}},
      {Path("url.vxp"), {"sound " + urlText, "loaded 0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadInChild(c.project, standInPicture, standInSound), c.expected) << c.project;
    EXPECT_EQ(LoadInChild(c.project, "", ""), c.expected) << c.project << " without the files";
  }
  EXPECT_FALSE(listener.Connected());
}

// Each scene's picture of a project as decoded now.
std::vector<ClBitmap> DecodedPictures(ClProject& project) {
  std::vector<ClBitmap> pictures;
  for (int i = 0; i < project.GetSceneCount(); ++i) {
    ClScene* scene = project.GetScene(i);
    ClBitmap picture;
    try {
      scene->LoadImageCopy(picture);
    } catch (const ClException& error) {
      ADD_FAILURE() << "scene " << i << ": " << error.GetText();
    }
    scene->Release();
    pictures.push_back(picture);
  }
  return pictures;
}

bool SamePixels(const ClBitmap& a, const ClBitmap& b) {
  if (!a.HasPixels() || !b.HasPixels() || a.width != b.width || a.height != b.height || a.format != b.format)
    return false;
  const size_t row = static_cast<size_t>(a.width) * 4;
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.pixels + static_cast<ptrdiff_t>(y) * a.stride, b.pixels + static_cast<ptrdiff_t>(y) * b.stride,
                    row) != 0)
      return false;
  return true;
}

TEST_F(ProjectFile, EmbeddedPhotosSurviveASaveWhicheverFormTheProjectCameIn) {
  // A container project of embedded photos, written by a save.
  const std::string container = Path("container.VXP");
  {
    ClProject project;
    for (int i = 0; i < 2; ++i) {
      project.InsertScene(WriteJpeg("embedded" + std::to_string(i) + ".jpg", 240 + 40 * i, 180).c_str(), Seconds(3), i,
                          nullptr);
      Scene(project, i)->EmbedImage();
    }
    project.SaveFile(container.c_str(), nullptr);
  }
  // The copy an earlier save made of the XML project: the picture's three
  // values copied raw into the container, number and bytes as their text.
  const std::string textCopy = Path("text-copy.VXP");
  {
    ClProject project;
    project.LoadFile(DamagedFile("project-xml-save-loses-photos.vxp").c_str(), nullptr);
    project.SaveFile(textCopy.c_str(), nullptr);
    CTAFStoreFile xml, copy;
    ASSERT_TRUE(xml.Open(DamagedFile("project-xml-save-loses-photos.vxp").c_str(), 1, nullptr));
    ASSERT_TRUE(copy.Open(textCopy.c_str(), 0, nullptr));
    CTAFNodeRef from(xml.GetRoot()->OpenKey("Resources"));
    CTAFNodeRef to(copy.GetRoot()->OpenKey("Resources"));
    ASSERT_TRUE(from && to);
    char name[kStoreNameBufferSize];
    int copied = 0;
    for (DWORD i = 0; from->GetChildName(i, name, sizeof name); ++i) {
      CTAFNodeRef source(from->OpenKey(name));
      CTAFNodeRef target(to->OpenKey(name));
      ASSERT_TRUE(target) << name;
      for (const char* value : {"FreeImageFormat", "OrigImgSize", "OrigImgData"}) {
        target->DeleteValue(value);
        ASSERT_TRUE(source->CopyValue(value, value, target.get())) << value;
        EXPECT_EQ(target->GetValueType(value), DWORD{kStoreString}) << value;
      }
      ++copied;
    }
    EXPECT_EQ(copied, 1);
    xml.Close();
    ASSERT_TRUE(copy.Close());
  }
  const std::string originals[] = {DamagedFile("project-xml-save-loses-photos.vxp"), container, textCopy};
  for (const std::string& original : originals) {
    SCOPED_TRACE(original);
    ClProject loaded;
    loaded.LoadFile(original.c_str(), nullptr);
    ASSERT_GT(loaded.GetSceneCount(), 0);
    std::vector<ClBitmap> before = DecodedPictures(loaded);
    const std::string saved = Path("saved.VXP");
    loaded.SaveFile(saved.c_str(), nullptr);
    // Saved twice over: the copy of a copy keeps them too.
    ClProject copy;
    copy.LoadFile(saved.c_str(), nullptr);
    copy.SaveFile(saved.c_str(), nullptr);
    ClProject again;
    again.LoadFile(saved.c_str(), nullptr);
    std::vector<ClBitmap> after = DecodedPictures(again);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SamePixels(before[i], after[i])) << "scene " << i;
    for (ClBitmap& picture : before) picture.Free();
    for (ClBitmap& picture : after) picture.Free();
  }
}

TEST_F(ProjectFile, AnEmbeddedEntryWithoutBytesStaysOneThroughEverySave) {
  // A named entry of the project file that holds no bytes of a picture: a
  // missing picture, never a link to a file named so (the next load would
  // look for it and refuse the project).
  const std::string original = DamagedFile("project-named-embedded-picture-without-bytes.vxp");
  ClProject first;
  first.LoadFile(original.c_str(), nullptr);
  ASSERT_EQ(first.GetSceneCount(), 1);
  const std::string copies[] = {Path("once.VXP"), Path("twice.VXP")};
  std::string from = original;
  for (const std::string& copy : copies) {
    SCOPED_TRACE(copy);
    {
      ClProject project;
      project.LoadFile(from.c_str(), nullptr);
      project.SaveFile(copy.c_str(), nullptr);
    }
    ClProject again;
    again.LoadFile(copy.c_str(), nullptr);
    ASSERT_EQ(again.GetSceneCount(), first.GetSceneCount());
    EXPECT_EQ(again.GetDuration(), first.GetDuration());
    EXPECT_EQ(Scene(again, 0)->GetLength(), Scene(first, 0)->GetLength());
    ClResImage* picture = Scene(again, 0)->GetImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSourceMode(), IMAGE_SOURCE_PROJECT);
    ClBitmap pixels;
    EXPECT_THROW(picture->LoadCopy(pixels), ClErrBitmap);

    CTAFStoreFile file;
    ASSERT_TRUE(file.Open(copy.c_str(), 1, nullptr));
    CTAFNodeRef resources(file.GetRoot()->OpenKey("Resources"));
    ASSERT_TRUE(resources);
    char name[kStoreNameBufferSize];
    ASSERT_TRUE(resources->GetChildName(0, name, sizeof name));
    EXPECT_FALSE(resources->GetChildName(1, name, sizeof name));
    CTAFNodeRef entry(resources->OpenKey(name));
    ASSERT_TRUE(entry);
    char stored[MAX_PATH] = "";
    entry->GetString("ResImgName", stored, sizeof stored, nullptr);
    EXPECT_STREQ(stored, "abc");
    EXPECT_TRUE(entry->ValueExists("OrigImgData"));
    EXPECT_EQ(entry->GetValueSize("OrigImgData"), 0);
    EXPECT_EQ(entry->GetDword("OrigImgSize", 99), 0u);
    from = copy;
  }
}

}  // namespace

namespace {

// Draws a frame of the show at `at`; true when its middle pixel is not black.
bool DrawsPicture(ClProject& project, ClTime at) {
  testshow::OwnedFrame frame(64, 48, at);
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  try {
    project.RenderFrame(&request);
  } catch (const ClException&) {
  }
  const uint8_t* middle = frame.Pixel(32, 24);
  return middle[0] != 0 || middle[1] != 0 || middle[2] != 0;
}

TEST_F(ProjectFile, APictureThatDoesNotDecodeIsDecodedOnceUntilItsSourceChanges) {
  constexpr int kFrames = 6;
  // A linked photo that is no picture at all, beside the embedded IFF
  // picture that claims 30,000 x 30,000 pixels.
  const std::string linked = Path("linked.VXP");
  const std::string photo = Path("photo.jpg");
  {
    ClProject project;
    project.InsertScene(WriteJpeg("photo.jpg", 64, 48).c_str(), Seconds(3), 0, nullptr);
    project.SaveFile(linked.c_str(), nullptr);
  }
  testimg::WriteFile(photo, testimg::Bytes(200, 0x33));
  const std::string good = WriteJpeg("good.jpg", 64, 48);
  const struct {
    std::string project;
    // Gives the picture a source that decodes.
    std::function<void(ClResImage*)> mend;
  } cases[] = {
      {DamagedFile("project-embedded-iff-every-frame.vxp"), [&](ClResImage* image) { image->Relink(good.c_str()); }},
      {linked,
       [&](ClResImage*) {
         // The file itself changes: the same name now holds a photo.
         std::filesystem::remove(photo);
         std::filesystem::copy_file(good, photo);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    ClProject project;
    // Once in all: the linked photo, written since the save, as the project
    // opens; the embedded picture by the first frame.
    const int before = ClResImage::GetDecodeCount();
    project.LoadFile(c.project.c_str(), nullptr);
    ASSERT_EQ(project.GetSceneCount(), 1);
    for (int i = 0; i < kFrames; ++i) EXPECT_FALSE(DrawsPicture(project, Seconds(0.4 * i))) << i;
    EXPECT_EQ(ClResImage::GetDecodeCount() - before, 1);
    c.mend(Scene(project, 0)->GetImage());
    EXPECT_TRUE(DrawsPicture(project, Seconds(1)));
  }
}

TEST_F(ProjectFile, AStoreThatCannotBeOpenedForAMomentDrawsAgainWithoutAReload) {
  const std::string path = Path("embedded.VXP");
  {
    ClProject project;
    project.InsertScene(WriteJpeg("photo.jpg", 64, 48).c_str(), Seconds(3), 0, nullptr);
    Scene(project, 0)->EmbedImage();
    project.SaveFile(path.c_str(), nullptr);
  }
  const struct {
    const char* what;
    // Gives the project's picture the source the case is about, and the
    // file that holds its bytes.
    std::function<std::string(ClProject&)> source;
  } cases[] = {
      {"an entry of the project file",
       [&](ClProject& project) {
         project.LoadFile(path.c_str(), nullptr);
         EXPECT_EQ(Scene(project, 0)->GetImage()->GetSourceMode(), IMAGE_SOURCE_PROJECT);
         return path;
       }},
      {"a temporary store",
       [&](ClProject& project) {
         project.InsertScene(WriteJpeg("edited.jpg", 64, 48).c_str(), Seconds(3), 0, nullptr);
         ClResImage* image = Scene(project, 0)->GetImage();
         ClResourceLock hold(image, nullptr);
         EXPECT_TRUE(image->StoreBitmap());
         char store[MAX_PATH];
         image->GetTempStorePath(store);
         return std::string(store);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClProject project;
    const std::string store = c.source(project);
    const std::string away = store + ".away";
    // The card drops out: the picture is missing while its store is.
    std::filesystem::rename(store, away);
    Scene(project, 0)->GetImage()->UnloadIfIdle();
    EXPECT_FALSE(DrawsPicture(project, Seconds(1)));
    EXPECT_FALSE(DrawsPicture(project, Seconds(2)));
    std::filesystem::rename(away, store);
    EXPECT_TRUE(vrtest::WaitUntil([&] { return DrawsPicture(project, Seconds(1)); }));
  }
}

}  // namespace

namespace {

// The texts of the errors reported while the recorder lives.
class ReportedErrors {
 public:
  ReportedErrors() {
    Texts().clear();
    ClException::SetReportHandler([](HWND, const ClException& error) { Texts().push_back(error.GetText()); });
  }
  ~ReportedErrors() { ClException::SetReportHandler(nullptr); }
  ReportedErrors(const ReportedErrors&) = delete;
  ReportedErrors& operator=(const ReportedErrors&) = delete;
  static std::string All() {
    std::string all;
    for (const std::string& text : Texts()) all += text + "\n";
    return all;
  }

 private:
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
};

TEST_F(ProjectFile, ASaveThatCannotReadAPictureFailsNamingItAndKeepsTheOldFile) {
  const std::string photo = WriteJpeg("photo.jpg", 80, 60);
  const std::string path = Path("pictures.VXP");
  // Each case saves a project, makes its picture's bytes unreadable, and
  // saves over the file again.
  const struct {
    const char* what;
    std::function<void(std::unique_ptr<ClProject>&)> breakPicture;
    // What the report names (a picture the project file keeps by its place
    // in the show); empty for one that has no name.
    std::string named;
  } cases[] = {
      {"a linked photo to embed, removed", [&](std::unique_ptr<ClProject>&) { std::filesystem::remove(photo); }, photo},
      {"an entry of the project file, gone from it",
       [&](std::unique_ptr<ClProject>& project) {
         project = std::make_unique<ClProject>();
         project->LoadFile(path.c_str(), nullptr);
         CTAFStoreFile file;
         ASSERT_TRUE(file.Open(path.c_str(), 0, nullptr));
         CTAFNodeRef resources(file.GetRoot()->OpenKey("Resources"));
         ASSERT_TRUE(resources);
         char name[kStoreNameBufferSize];
         while (resources->GetChildName(0, name, sizeof name)) ASSERT_TRUE(resources->DeleteChild(name));
         ASSERT_TRUE(file.Close());
       },
       "(picture 1)"},
      {"the project file, no longer one",
       [&](std::unique_ptr<ClProject>& project) {
         project = std::make_unique<ClProject>();
         project->LoadFile(path.c_str(), nullptr);
         testimg::WriteFile(path, testimg::Bytes(64, 0x5A));
       },
       "(picture 1)"},
      {"an edited picture, its temporary store removed",
       [&](std::unique_ptr<ClProject>& project) {
         ClResImage* image = Scene(*project, 0)->GetImage();
         ClResourceLock hold(image, nullptr);
         ASSERT_TRUE(image->StoreBitmap());
         char store[MAX_PATH];
         image->GetTempStorePath(store);
         ASSERT_TRUE(std::filesystem::remove(store)) << store;
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!std::filesystem::exists(photo)) WriteJpeg("photo.jpg", 80, 60);
    auto project = std::make_unique<ClProject>();
    project->InsertScene(photo.c_str(), Seconds(3), 0, nullptr);
    Scene(*project, 0)->EmbedImage();
    project->SaveFile(path.c_str(), nullptr);
    c.breakPicture(project);
    const auto before = vrtest::ReadFileBytes(path);
    ReportedErrors reports;
    EXPECT_THROW(project->SaveFile(path.c_str(), nullptr), ClErrFileSave);
    EXPECT_NE(ReportedErrors::All().find("Could not load image file."), std::string::npos) << ReportedErrors::All();
    if (!c.named.empty()) {
      EXPECT_NE(ReportedErrors::All().find(c.named), std::string::npos) << ReportedErrors::All();
    }
    EXPECT_EQ(vrtest::ReadFileBytes(path), before);
    EXPECT_FALSE(AnyTemporary(m_folder));
  }
}

}  // namespace
