// Opening a project file: a refused file leaves the show, its store and its
// path as they were; an embedded sound whose bytes are no sound opens as a
// missing, silent sound, told once, and its entry is saved as it came.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/sample_block.h"
#include "core/store/store_file.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "media/res_audio.h"
#include "media/res_id.h"
#include "media/res_image_thumb.h"
#include "show/change_listener.h"
#include "support/file_contents.h"
#include "support/show_fixture.h"
#include "support/unknown_entry.h"

using testshow::Seconds;
using testshow::ShowTest;

namespace {

// Counts what the hub delivers while it lives.
class ChangeCounter : public ClChangeListener {
 public:
  int OnChange(int, int) override {
    ++m_count;
    return 0;
  }
  int m_count = 0;
};

// The texts of the errors reported while it lives.
class Reports {
 public:
  Reports() {
    s_texts.clear();
    ClException::SetReportHandler([](HWND, const ClException& error) { s_texts.emplace_back(error.GetText()); });
  }
  ~Reports() { ClException::SetReportHandler(nullptr); }
  const std::vector<std::string>& Texts() const { return s_texts; }

 private:
  static inline std::vector<std::string> s_texts;
};

std::string DamagedFile(const char* name) { return std::string(VR_TEST_DATA_DIR "/show/") + name; }

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The files of the program's temporary folder.
std::set<std::string> TemporaryFiles() {
  char folder[MAX_PATH] = "";
  ClResourceManager::GetTempFolder(folder);
  std::set<std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) files.insert(entry.path().string());
  return files;
}

// The values of a file's sound entry (resource type 3) as a load reads them.
struct SoundEntry {
  std::string id, name;
  std::vector<uint8_t> bytes;
  DWORD claimed = 0;
  bool operator==(const SoundEntry&) const = default;
};

SoundEntry SoundEntryOf(const std::string& project) {
  SoundEntry entry;
  CTAFStoreFile file;
  if (!file.Open(project.c_str(), 1, nullptr)) return entry;
  CTAFNodeRef resources(file.GetRoot()->OpenKey("Resources"));
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; resources && resources->GetChildName(i, name, sizeof name); ++i) {
    CTAFNodeRef child(resources->OpenKey(name));
    if (child->GetDword("ResourceType", 0) != RESOURCE_TYPE_AUDIO) continue;
    ClResID id{};
    const ClResID none{};
    child->GetGuid("ResID", &id, &none);
    char text[MAX_PATH] = "";
    GuidToText(id, text);
    entry.id = text;
    child->GetString("AudioName", text, sizeof text, "");
    entry.name = text;
    const int stored = child->GetValueSize("OrigAudio");
    entry.bytes.resize(static_cast<size_t>(std::max(stored, 0)));
    const int read = child->GetBinary("OrigAudio", entry.bytes.data(), static_cast<DWORD>(entry.bytes.size()), nullptr);
    entry.bytes.resize(static_cast<size_t>(std::max(read, 0)));
    entry.claimed = child->GetDword("OrigSize", 0);
  }
  file.Close();
  return entry;
}

ClResAudio* OnlySound(ClProject& project) {
  ClResourceManager* store = project.GetResourceManager();
  if (store->GetCount(ClResourceManager::kAudioList) != 1) return nullptr;
  return static_cast<ClResAudio*>(store->GetAt(ClResourceManager::kAudioList, 0));
}

class ProjectOpen : public ShowTest {};

TEST_F(ProjectOpen, ARefusedFileLeavesTheShowItsStoreAndItsPathAsTheyWere) {
  const std::string photo = WriteJpeg("photo.jpg", 320, 240);
  const std::string whole = Path("whole.vxp");
  {
    ClProject made;
    made.InsertScene(photo.c_str(), Seconds(3), 0, nullptr);
    made.SaveFile(whole.c_str(), nullptr);
  }
  // The same show with an entry of a kind no store knows after its photo:
  // the load is refused once the photo has loaded.
  const std::string unknownKind = Path("unknown-kind.vxp");
  {
    ClProject made;
    made.InsertScene(photo.c_str(), Seconds(3), 0, nullptr);
    made.SaveFile(unknownKind.c_str(), nullptr);
    ASSERT_TRUE(vrtest::AddEntryOfNoKnownKind(unknownKind));
  }

  ClProject project;
  project.LoadFile(whole.c_str(), nullptr);
  AddSolid(project, Seconds(2), 1, 2, 3);
  project.SetPosition(Seconds(1));
  ClResourceManager* store = project.GetResourceManager();
  ClScene* first = Scene(project, 0);
  ChangeCounter changes;
  const struct {
    std::string file;
  } refused[] = {{unknownKind}, {DamagedFile("project-scene-count-huge.vxp")}, {Path("none.vxp")}};
  for (const auto& file : refused) {
    SCOPED_TRACE(file.file);
    EXPECT_THROW(project.LoadFile(file.file.c_str(), nullptr), ClErrNonFatal);
    ASSERT_EQ(project.GetSceneCount(), 2);
    EXPECT_EQ(Scene(project, 0), first);
    EXPECT_EQ(project.GetResourceManager(), store);
    EXPECT_EQ(project.GetPosition(), Seconds(1));
    char path[MAX_PATH] = "";
    project.GetFilePath(path);
    EXPECT_EQ(path, whole);
    ClBitmap picture;
    ASSERT_NO_THROW(first->LoadImageCopy(picture));
    EXPECT_EQ(picture.width, 320);
    picture.Free();
  }
  EXPECT_EQ(changes.m_count, 0);

  // A file that opens replaces the show, and the hub hears of it.
  project.LoadFile(whole.c_str(), nullptr);
  EXPECT_EQ(project.GetSceneCount(), 1);
  EXPECT_GT(changes.m_count, 0);
  ClBitmap picture;
  ASSERT_NO_THROW(Scene(project, 0)->LoadImageCopy(picture));
  EXPECT_EQ(picture.width, 320);
  picture.Free();
}

// A store the memory query of refuses to be made, as an allocation that
// fails; the system's memory is asked again when it goes.
class StoresCannotBeMade {
 public:
  StoresCannotBeMade() { ClResourceManager::SetPhysicalMemoryQuery(&Refuse); }
  ~StoresCannotBeMade() { ClResourceManager::SetPhysicalMemoryQuery(nullptr); }

 private:
  static int64_t Refuse() { throw std::bad_alloc(); }
};

// Taking a loaded show when the loaded project's next store cannot be made:
// nothing has changed hands, so each project still owns its own store once
// (and destroys it once), the user's show is as it was, and the same loaded
// show is taken once memory is there.
TEST_F(ProjectOpen, AStoreThatCannotBeMadeLeavesEachProjectItsOwn) {
  const std::string photo = WriteJpeg("photo.jpg", 320, 240);
  const std::string whole = Path("whole.vxp");
  {
    ClProject made;
    made.InsertScene(photo.c_str(), Seconds(3), 0, nullptr);
    made.SaveFile(whole.c_str(), nullptr);
  }
  ClProject project;
  AddSolid(project, Seconds(2), 1, 2, 3);
  AddSolid(project, Seconds(2), 4, 5, 6);
  ClScene* first = Scene(project, 0);
  ClResourceManager* store = project.GetResourceManager();
  std::unique_ptr<ClProject> loaded = project.ReadFile(whole.c_str(), nullptr);
  ClResourceManager* loadedStore = loaded->GetResourceManager();
  {
    StoresCannotBeMade refused;
    EXPECT_THROW(project.TakeLoaded(*loaded), std::bad_alloc);
  }
  EXPECT_EQ(project.GetResourceManager(), store);
  EXPECT_EQ(loaded->GetResourceManager(), loadedStore);
  ASSERT_EQ(project.GetSceneCount(), 2);
  EXPECT_EQ(Scene(project, 0), first);
  EXPECT_EQ(loaded->GetSceneCount(), 1);

  project.TakeLoaded(*loaded);
  EXPECT_EQ(project.GetResourceManager(), loadedStore);
  EXPECT_NE(loaded->GetResourceManager(), loadedStore);
  EXPECT_EQ(loaded->GetSceneCount(), 0);
  loaded.reset();
  ASSERT_EQ(project.GetSceneCount(), 1);
  ClBitmap picture;
  ASSERT_NO_THROW(Scene(project, 0)->LoadImageCopy(picture));
  EXPECT_EQ(picture.width, 320);
  picture.Free();
}

// The file with a clip of two seconds that plays its sound entry.
std::string WithClip(const std::string& file, const std::string& copy) {
  std::string text = vrtest::ReadFileText(file);
  const std::string clip = "<Audio NbAudioScenes=\"1\"><AudioScene0 OutPt=\"" + std::to_string(Seconds(2).GetTicks()) +
                           "\"><AudioRes ResID=\"{11EEF6EB-B8E7-40A7-98CD-F96AF9FD1785}\" ResourceType=\"3\"/>"
                           "</AudioScene0></Audio></Project>";
  text.replace(text.rfind("</Project>"), std::strlen("</Project>"), clip);
  WriteText(copy, text);
  return copy;
}

void ExpectSilentForItsLength(ClProject& project) {
  ClAudioTrack* track = project.GetSoundtrack();
  ASSERT_EQ(track->GetClipCount(), 1);
  EXPECT_TRUE(track->GetClip(0)->IsSourceMissing());
  EXPECT_EQ(track->GetClipLength(0), Seconds(2));
  constexpr int kRate = 22050;
  ClSampleBlock block(kRate, ClSampleFormat::Pcm(2, kRate, 16), kRate);
  ASSERT_NE(block.GetData(), nullptr);
  std::memset(block.GetData(), 0x55, kRate * 4);
  track->GetClip(0)->ReadSamples(block, true, true, false, true);
  const std::vector<uint8_t> silence(kRate * 4, 0);
  EXPECT_EQ(std::memcmp(block.GetData(), silence.data(), silence.size()), 0);
}

TEST_F(ProjectOpen, AnEmbeddedSoundThatIsNoSoundIsMissingToldOnceAndSavedAsItCame) {
  const struct {
    const char* file;
    const char* sound;
    int scenes;
  } cases[] = {{"project-embedded-sound-4gib.vxp", "a.wav", 0},
               {"project-embedded-sound-not-a-sound.vxp", "music.mp3", 1}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.file);
    const std::set<std::string> before = TemporaryFiles();
    // As it is: the show opens, the sound is missing, one message names it.
    {
      Reports reports;
      ClProject project;
      project.LoadFile(DamagedFile(entry.file).c_str(), nullptr);
      ASSERT_EQ(reports.Texts().size(), 1u);
      EXPECT_NE(reports.Texts()[0].find(entry.sound), std::string::npos) << reports.Texts()[0];
      EXPECT_EQ(project.GetSceneCount(), entry.scenes);
      ClResAudio* sound = OnlySound(project);
      ASSERT_NE(sound, nullptr);
      EXPECT_FALSE(sound->IsOpen());
      EXPECT_EQ(TemporaryFiles(), before);
    }
    // Played by a clip: silence for the clip's length, and every save
    // writes the entry as the file held it.
    std::string saved = WithClip(DamagedFile(entry.file), Path("clip.vxp"));
    const SoundEntry stored = SoundEntryOf(saved);
    ASSERT_FALSE(stored.bytes.empty());
    for (int round = 0; round < 2; ++round) {
      Reports reports;
      ClProject project;
      project.LoadFile(saved.c_str(), nullptr);
      EXPECT_EQ(reports.Texts().size(), 1u);
      EXPECT_EQ(project.GetSceneCount(), entry.scenes);
      ExpectSilentForItsLength(project);
      saved = Path("saved" + std::to_string(round) + ".vxp");
      project.SaveFile(saved.c_str(), nullptr);
      EXPECT_EQ(SoundEntryOf(saved), stored);
    }
    EXPECT_EQ(TemporaryFiles(), before);
  }
}

TEST_F(ProjectOpen, APictureTheFileKeepsThatDoesNotDecodeIsNamedByItsPlaceInTheShow) {
  // Two scenes; the second shows a JPEG kept in the file that ends after
  // its first marker.
  ClProject project;
  const std::string damaged = DamagedFile("project-embedded-jpeg-damaged.vxp");
  project.LoadFile(damaged.c_str(), nullptr);
  AddSolid(project, Seconds(2), 1, 2, 3);
  project.MoveScene(0, 1);
  ASSERT_EQ(project.GetSceneCount(), 2);
  ClResImage* picture = Scene(project, 1)->GetImage();
  try {
    ClResourceLock hold(picture, nullptr);
    ADD_FAILURE() << "a damaged picture decoded";
  } catch (const ClErrBitmapLoad& error) {
    const std::string text = error.GetText();
    EXPECT_EQ(text.rfind("Could not load image file. \n(picture 2)\n", 0), 0u) << text;
    EXPECT_NE(text.find("not a picture that can be read"), std::string::npos) << text;
  }
}

}  // namespace
