// Writes the sample project the program ships: twelve painted photographs
// and a tune of one minute into <bin>/Sample, and <bin>/Sample.VXP, a show
// of them styled with a shipped style, with a title on the style's title
// page and the tune as its soundtrack, the show fitted to the tune.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/time.h"
#include "effects/scene_effect_base.h"
#include "media/audio_track.h"
#include "media/resource_manager.h"
#include "shell/sample/sample_photos.h"
#include "shell/sample/sample_tune.h"
#include "show/enhance_settings.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"
#include "titles/register_titles.h"

namespace {

constexpr char kStyleFile[] = "Presets/Styles/Seaside Postcard.STY";
constexpr char kTitle[] = "A Summer by the Sea";
constexpr char kTuneFile[] = "Summer Tune.mp3";
// The same picks of motions and transitions at every build.
constexpr uint32_t kStyleSeed = 0x53414D50u;
constexpr double kMusicPeak = 0.5;
constexpr uint32_t kFitLocks = SCENE_LOCK_LENGTH | SCENE_LOCK_OVERLAP;

bool BuildProject(const std::string& bin, const std::vector<std::string>& photos, const std::string& tune) {
  ClProject project;
  ClStyle style;
  bool built = false;
  try {
    project.Initialize(0);
    project.SetStyle(&style);
    style.SeedRandom(kStyleSeed);
    for (size_t i = 0; i < photos.size(); ++i)
      project.InsertScene(photos[i].c_str(), style.GetSceneLength(), static_cast<int>(i), nullptr);
    if (style.LoadAndApply((bin + "/" + kStyleFile).c_str(), nullptr)) {
      ClScene* page = project.GetScene(0);
      if (page && (page->GetFlags() & SCENE_TITLE_PAGE)) {
        // The style picks a title preset that suits the text, as it does for a
        // title typed on a scene.
        style.SetTitleText(page, kTitle);
        // The tune is the user's choice: the style leaves it as it is.
        project.UpdateFlags(PROJECT_USER_SOUNDTRACK, PROJECT_USER_SOUNDTRACK);
        ClAudioTrack* track = project.GetSoundtrack();
        track->RemoveAll();
        track->AddClip(tune.c_str(), 0, nullptr, kMusicPeak, false);
        // The show ends with the tune, as Fit Project on the Sound page
        // makes it: the style's timing scaled to the music, the scenes
        // locked to their lengths.
        style.ApplyTiming(nullptr);
        style.FitToDuration(track->GetEnd(false), nullptr);
        for (int i = 0; i < project.GetSceneCount(); ++i) {
          ClScene* scene = project.GetScene(i);
          scene->UpdateFlags(kFitLocks, kFitLocks);
          scene->Release();
        }
        project.SelectScene(0, 0);
        project.SaveFile((bin + "/Sample.VXP").c_str(), nullptr);
        built = true;
      }
      if (page) page->Release();
    }
    if (!built) std::fprintf(stderr, "sample_project: the style has no title page\n");
  } catch (const ClException& error) {
    std::fprintf(stderr, "sample_project: %s\n", error.GetText() ? error.GetText() : "failed");
  }
  project.ReleaseStyle();
  project.Clear();
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_project <program folder>\n");
    return 2;
  }
  const std::string bin = argv[1];
  const std::string folder = bin + "/Sample";
  std::filesystem::create_directories(folder);
  ClPathAliases::Get().Define("PRG", bin.c_str());
  // The project's temporary folder is a private one, removed at the end.
  const std::filesystem::path temp =
      std::filesystem::temp_directory_path() / ("sample_project_" + std::to_string(getpid()));
  std::filesystem::create_directories(temp);
  ClPathAliases::Get().Define("TMP", temp.c_str());
  char storeFolder[MAX_PATH];
  ClResourceManager::GetTempFolder(storeFolder);
  std::filesystem::create_directories(storeFolder);
  ClEnhanceSettings::Register();
  RegisterEffectClasses();
  RegisterTitleClasses();

  const std::vector<std::string> photos = WriteSamplePhotos(folder);
  const std::string tune = folder + "/" + kTuneFile;
  int result = 0;
  if (photos.empty() || !WriteSampleTune(tune)) {
    std::fprintf(stderr, "sample_project: cannot write the photographs or the tune\n");
    result = 1;
  } else if (!BuildProject(bin, photos, tune)) {
    result = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
  return result;
}
