// Each show: two scenes of 16 x 12 photos overlapping by a second, the first
// given one shipped preset in the role of its kind, saved by the project
// and copied without its thumbnails; every other one in the XML form too,
// written by the project into an XML document.
#include "show_seeds.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "imaging/bitmap.h"
#include "platform/native_path.h"
#include "show/project.h"
#include "show/scene.h"

namespace fuzz {
namespace {

constexpr int kPhotoWidth = 16;
constexpr int kPhotoHeight = 12;
constexpr int64_t kSceneTicks = 3 * ClTime::kTicksPerSecond;
constexpr int64_t kOverlapTicks = ClTime::kTicksPerSecond;

enum class Role { kEffect, kMask, kTitle, kTransition, kMotion };

struct PresetFolder {
  const char* name;
  Role role;
};

constexpr PresetFolder kFolders[] = {{"Effects", Role::kEffect},
                                     {"Maps", Role::kMask},
                                     {"Titles", Role::kTitle},
                                     {"Transitions", Role::kTransition},
                                     {"Motions", Role::kMotion}};

// A photo-like picture: a sky-to-ground gradient with a warm blob whose
// place depends on the variant, so the two scenes differ.
ClBitmap MakePhoto(int variant) {
  ClBitmap photo(kPhotoWidth, kPhotoHeight, TPL_FORMAT_BGRA);
  if (!photo.HasPixels()) return photo;
  const int blobX = 4 + 7 * variant, blobY = 5;
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      uint8_t* p = photo.pixels + y * photo.stride + x * 4;
      const int d = (x - blobX) * (x - blobX) + (y - blobY) * (y - blobY);
      const int warm = std::max(0, 120 - 12 * d);
      p[0] = uint8_t(std::clamp(230 - 15 * y - warm, 0, 255));
      p[1] = uint8_t(std::clamp(140 + 5 * x - 4 * y + warm / 3, 0, 255));
      p[2] = uint8_t(std::clamp(60 + 10 * y + warm, 0, 255));
      p[3] = 255;
    }
  return photo;
}

void ApplyPreset(ClProject& project, Role role, CTAFStoreNode* preset) {
  ClScene* scene = project.GetScene(0);
  try {
    switch (role) {
      case Role::kEffect:
        scene->SetEffect(preset);
        break;
      case Role::kMask:
        scene->SetMask(preset);
        break;
      case Role::kTitle:
        scene->SetTitle(preset);
        scene->SetTitleText("Seaside 1998");
        break;
      case Role::kTransition:
        scene->SetTransition(preset);
        break;
      case Role::kMotion:
        scene->LoadKeyframes(preset);
        break;
    }
  } catch (...) {
    scene->Release();
    throw;
  }
  scene->Release();
}

// The saved document again, in the form asked for, without the pictures'
// thumbnails: a load makes them again, and they would make each seed larger
// than the inputs the targets take.
bool WriteSeedCopy(const std::string& saved, const std::string& target, DWORD kind) {
  CTAFStoreFile source;
  if (!source.Open(saved.c_str(), 1, nullptr) || !source.GetRoot()) return false;
  CTAFStoreFile copy;
  bool ok = copy.Create(target.c_str(), kind, 1, kind == kStoreTagXML ? "Project" : nullptr) && copy.GetRoot() &&
            copy.GetRoot()->CopyFrom(source.GetRoot(), 0);
  source.Close();
  if (ok) {
    CTAFNodeRef resources(copy.GetRoot()->OpenKey("Resources"));
    char name[kStoreNameBufferSize];
    for (DWORD i = 0; resources && resources->GetChildName(i, name, sizeof name); ++i) {
      CTAFNodeRef resource(resources->OpenKey(name));
      if (resource) resource->DeleteKey("ResImgThmb");
    }
  }
  return copy.Close() && ok;
}

// The project written into an XML document as SaveFile writes a container:
// its values as text, as the XML form keeps them.
void SaveXml(ClProject& project, const std::string& path) {
  CTAFStoreFile document;
  if (!document.Create(path.c_str(), kStoreTagXML, 1, "Project") || !document.GetRoot())
    throw ClErrFileSave(path.c_str());
  try {
    document.GetRoot()->SetDword("Version", ClProject::GetFileVersion());
    project.Save(document.GetRoot());
    project.GetResourceManager()->SaveAll(path.c_str(), document.GetRoot(), nullptr);
  } catch (...) {
    document.Close();
    throw;
  }
  if (!document.Close()) throw ClErrFileSave(path.c_str());
}

// The show with the preset, saved as a container and, when a path is
// given, as XML; false when it could not be made.
bool SaveShow(const std::string& presetPath, Role role, const std::string& saved, const std::string& savedXml) {
  CTAFStoreFile preset;
  if (!preset.Open(presetPath.c_str(), 1, nullptr) || !preset.GetRoot()) return false;
  ClProject project;
  bool ok = true;
  try {
    for (int variant = 0; variant < 2; ++variant) {
      ClBitmap photo = MakePhoto(variant);
      project.InsertSceneFromBitmap(&photo, ClTime(kSceneTicks), variant, nullptr, 0);
      photo.Free();
    }
    ClScene* first = project.GetScene(0);
    first->SetOverlapLength(ClTime(kOverlapTicks));
    first->Release();
    ApplyPreset(project, role, preset.GetRoot());
    project.SaveFile(saved.c_str(), nullptr);
    if (!savedXml.empty()) SaveXml(project, savedXml);
  } catch (const ClException& error) {
    std::fprintf(stderr, "%s: %s\n", presetPath.c_str(), error.GetText());
    ok = false;
  }
  preset.Close();
  return ok;
}

// A copy of a show seed with one title value changed: the hostile values
// the title drawing once mishandled.
bool WriteTitleVariant(const std::string& folder, const char* show, const char* name,
                       const std::function<bool(CTAFStoreNode*)>& change) {
  const std::string target = folder + "/" + name;
  std::error_code error;
  std::filesystem::copy_file(folder + "/" + show, target, std::filesystem::copy_options::overwrite_existing, error);
  CTAFStoreFile document;
  if (error || !document.Open(target.c_str(), 0, nullptr) || !document.GetRoot()) return false;
  bool changed;
  {
    CTAFNodeRef object(document.GetRoot()->OpenKey("Scenes\\Scene0\\SceneTitler\\Object0"));
    changed = object && change(object.get());
  }
  return document.Close() && changed;
}

bool WriteHostileTitleSeeds(const std::string& folder) {
  // A row of the most tiles a count holds, its width made from its height.
  bool ok = WriteTitleVariant(folder, "Titles_Ornament.vxp", "title-tiles-2147483647.vxp",
                              [](CTAFStoreNode* tile) { return tile->SetDword("HorizontalTile", 0x7FFFFFFF); });
  ok = WriteTitleVariant(folder, "Titles_Ornament.vxp", "title-tile-height-1e300.vxp",
                         [](CTAFStoreNode* tile) {
                           CTAFNodeRef height(tile->OpenKey("Height"));
                           return height && height->SetDouble("Value", 1e300);
                         }) &&
       ok;
  ok = WriteTitleVariant(folder, "Titles_RoundedPlate.vxp", "title-plate-size-1e300.vxp",
                         [](CTAFStoreNode* plate) {
                           CTAFNodeRef size(plate->OpenKey("Size"));
                           const double value[2] = {1e300, 0.17};
                           return size && size->SetBinary("Value", value, sizeof value);
                         }) &&
       ok;
  if (!ok) std::fprintf(stderr, "the hostile title seeds could not be written\n");
  return ok;
}

}  // namespace

bool WriteShowSeeds(const std::string& folder) {
  const std::filesystem::path presets = VrNativePath(ExpandPath("{PRG}\\Presets").GetText());
  bool ok = true;
  int made = 0;
  for (const PresetFolder& kind : kFolders) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(presets / kind.name, error))
      if (entry.path().extension() == ".xml") files.push_back(entry.path());
    if (files.empty()) {
      std::fprintf(stderr, "no %s presets in %s\n", kind.name, presets.c_str());
      ok = false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      const std::string name = folder + "/" + kind.name + "_" + file.stem().string();
      const std::string saved = name + ".vxp.saved";
      const std::string savedXml = made++ % 2 == 1 ? name + "-xml.vxp.saved" : "";
      const bool written = SaveShow(file.string(), kind.role, saved, savedXml) &&
                           WriteSeedCopy(saved, name + ".vxp", kStoreTagTAF) &&
                           (savedXml.empty() || WriteSeedCopy(savedXml, name + "-xml.vxp", kStoreTagXML));
      std::remove(saved.c_str());
      if (!savedXml.empty()) std::remove(savedXml.c_str());
      if (!written) std::fprintf(stderr, "no show seed for %s\n", file.c_str());
      ok = written && ok;
    }
  }
  return WriteHostileTitleSeeds(folder) && ok;
}

}  // namespace fuzz
