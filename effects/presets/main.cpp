// Writes the effect presets the program ships into <bin>/Presets: the maps
// they reference (Maps/), one preset document per effect (Effects/) with an
// icon of the effect applied to a drawn picture, and the effect list
// Effects.PBF whose entry 0 stands for no effect and shows the plain picture.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/store/store_node.h"
#include "core/store/xml_store.h"
#include "effects/frame_effects.h"
#include "effects/presets/maps.h"
#include "effects/scene_effect_base.h"
#include "effects/sky_effects.h"
#include "imaging/frame.h"
#include "media/resource_manager.h"

namespace {

// Format code that SaveMap passes to SaveFile. The map names all end in .png, so the code and the
// names have to change together.
constexpr int kFreeImagePng = 13;
constexpr int kIconWidth = 160;
constexpr int kIconHeight = 120;
constexpr int64_t kIconTime = 27000000;  // one second into the scene
constexpr double kIconPosition = 0.5;
constexpr DWORD kPrepImageType = 4;

// One generated picture and its identity. The id is added to the first field of a shared GUID, so
// kSoftMask with id 3 gets 0x5A3E0003. Ids must stay distinct, and changing one breaks the match
// by id for presets that were already written.
struct MapFile {
  const char* name;
  uint32_t id;  // the last part of the map's fixed resource id
};

constexpr MapFile kLight{"LightMap.png", 1};
constexpr MapFile kBump{"BumpMap.png", 2};
constexpr MapFile kSoftMask{"SoftMask.png", 3};
constexpr MapFile kCloudsA{"CloudsA.png", 4};
constexpr MapFile kCloudsB{"CloudsB.png", 5};
constexpr MapFile kSnowA{"SnowA.png", 6};
constexpr MapFile kSnowB{"SnowB.png", 7};

// The text holds one complete effect node. WritePreset adds each entry of maps as a child key,
// where the first half names the key the effect looks for and the second the picture it refers to.
struct Preset {
  const char* file;
  const char* text;  // the effect node without its maps
  std::vector<std::pair<const char*, MapFile>> maps;
};

// One key: a track with keys is stored again when the preset is saved.
#define VR_KEY(name, value) "<" name " Type=\"Linear\"><Key0 Time=\"0\" Value=\"" value "\"/></" name ">"

const Preset kPresets[] = {
    {"SoftFocus.xml", "<Effect hkID=\"1\" Name=\"Soft Focus\">" VR_KEY("BlurRad", "0.35") "</Effect>", {}},
    {"BlurIn.xml",
     "<Effect hkID=\"1\" Name=\"Blur In\"><BlurRad Type=\"Linear\"><Key0 Time=\"0\" Value=\"1\"/>"
     "<Key1 Time=\"0.4\" Value=\"0\"/></BlurRad></Effect>",
     {}},
    {"BlurOut.xml",
     "<Effect hkID=\"1\" Name=\"Blur Out\"><BlurRad Type=\"Linear\"><Key0 Time=\"0.6\" Value=\"0\"/>"
     "<Key1 Time=\"1\" Value=\"1\"/></BlurRad></Effect>",
     {}},
    {"Sepia.xml",
     "<Effect hkID=\"4\" Name=\"Sepia\">" VR_KEY("Blend", "1") VR_KEY("Color", "0.9 0.7 0.45") "</Effect>",
     {}},
    {"CoolCast.xml",
     "<Effect hkID=\"4\" Name=\"Cool Cast\">" VR_KEY("Blend", "0.6") VR_KEY("Color", "0.35 0.55 0.95") "</Effect>",
     {}},
    {"WarmCast.xml",
     "<Effect hkID=\"4\" Name=\"Warm Cast\">" VR_KEY("Blend", "0.6") VR_KEY("Color", "0.95 0.65 0.35") "</Effect>",
     {}},
    {"Glow.xml",
     "<Effect hkID=\"6\" Name=\"Glow\">" VR_KEY("Limit", "0.45") VR_KEY("Factor", "0.6")
         VR_KEY("Color", "1 0.95 0.8") "</Effect>",
     {}},
    {"ShimmeringLight.xml",
     "<Effect hkID=\"1002\" Name=\"Shimmering Light\" Cycle=\"4\" Speed=\"0.5\">" VR_KEY("Direction",
                                                                                         "0.7853981635") "</Effect>",
     {{"LightMap", kLight}, {"Mask", kSoftMask}, {"BumpMap", kBump}}},
    {"CloudDrift.xml",
     "<Effect hkID=\"1003\" Name=\"Cloud Drift\" Direction=\"0\" Speed=\"0.04\"/>",
     {{"CloudMap", kCloudsA}}},
    {"CloudDriftUp.xml",
     "<Effect hkID=\"1003\" Name=\"Rising Clouds\" Direction=\"0.5\" Speed=\"0.07\"/>",
     {{"CloudMap", kCloudsB}}},
    {"LightSnow.xml",
     "<Effect hkID=\"1004\" Name=\"Light Snowfall\" DirectionA=\"-1.5707963268\" DirectionB=\"-1.45\" "
     "SpeedA=\"0.08\" SpeedB=\"0.13\"/>",
     {{"SnowMapA", kSnowA}, {"SnowMapB", kSnowB}}},
    {"HeavySnow.xml",
     "<Effect hkID=\"1004\" Name=\"Heavy Snowfall\" DirectionA=\"-1.35\" DirectionB=\"-1.75\" SpeedA=\"0.18\" "
     "SpeedB=\"0.3\"/>",
     {{"SnowMapA", kSnowB}, {"SnowMapB", kSnowA}}},
};

#undef VR_KEY

// Frees the bitmap whether or not the write worked, so a caller can hand over a freshly drawn map
// and keep nothing. The picture must not be used after the call.
bool SaveMap(const std::string& folder, const MapFile& map, ClBitmap bitmap) {
  const bool saved = bitmap.SaveFile((folder + "/" + map.name).c_str(), kFreeImagePng, 0);
  bitmap.Free();
  if (!saved) std::fprintf(stderr, "effect_presets: cannot write %s\n", map.name);
  return saved;
}

// Builds child/ResImage below the effect node and stores type, id and name there. It works on the
// open document only; nothing reaches the disk until WritePreset saves.
void Reference(CTAFStoreNode* node, const char* child, const MapFile& map) {
  CTAFNodeRef parent(node->CreateKey(child));
  CTAFNodeRef reference(parent->OpenOrCreateChild("ResImage"));
  // Fixed ids: the program finds a map by its id before its name.
  const GUID id{0x5A3E0000u + map.id, 0x7A51, 0x4C0E, {0x9D, 0x21, 0x6E, 0x0B, 0x45, 0x17, 0x00, 0x01}};
  reference->SetDword("ResourceType", kPrepImageType);
  reference->SetGuid("ResID", id);
  // The path starts with the PRG alias and not with the real folder, so the preset stays valid
  // wherever the program is installed. While this tool runs, main points the alias at the folder
  // given on the command line.
  reference->SetString("ResImgName", (std::string("{PRG}\\Presets\\Maps\\") + map.name).c_str());
}

// The effect applied to the drawn picture.
ClBitmap RenderIcon(ClSceneEffect* effect, ClResourceManager& store, const ClBitmap& picture) {
  ClBitmap icon(kIconWidth, kIconHeight, TPL_FORMAT_BGRA);
  // A frame effect changes the pixels of a frame in place, so the picture is copied into the icon
  // first and the frame is laid over the icon. Other effects take the picture as a separate input
  // further down.
  if (auto* frameEffect = dynamic_cast<ClFrameEffect*>(effect)) {
    (void)TPLCopyImage(&icon, &picture);
    ClFieldFrame frame(icon, ClTime(kIconTime), FRAME_FULL, 1.0f);
    ClSceneRenderRequest request;
    request.frame = &frame;
    request.fraction = kIconPosition;
    // ApplyToFrame is called directly because Render would first ask a source to draw, and here
    // the frame already holds the finished input.
    frameEffect->ApplyToFrame(&request);
    return icon;
  }
  if (auto* clouds = dynamic_cast<ClEffectClouds*>(effect)) {
    // The application's host answers the sky request with white.
    ClBitmap white(kIconWidth, kIconHeight, TPL_FORMAT_GRAY);
    white.Fill(0xFFFFFFFFu, TPL_COLOR_RGBA);
    clouds->AdoptMask(store.CreatePrepImage(&white, nullptr));
    white.Free();
  }
  const ClSceneEffect::RenderArgs args{&icon,           &picture, 1.0, ClTime(kIconTime), 0, 0, 1, 1, kIconWidth * 2,
                                       kIconHeight * 2, 0,        0};
  (void)TPLCopyImage(&icon, &picture);
  // The icon already contains the plain picture at this point, so wherever the effect draws
  // nothing the picture still shows.
  effect->RenderPicture(args);
  return icon;
}

// Parses the preset text, completes it with map references, creates the effect from that same
// document, renders its icon, stores the icon beside the settings and saves. Returns false when
// parsing, storing the icon or saving fails; an exception from an effect passes through to main.
bool WritePreset(const Preset& preset, const std::string& folder, ClResourceManager& store, const ClBitmap& picture) {
  CTAFXmlStore* document = new CTAFXmlStore(1);
  CTAFNodeRef hold(document);
  if (!document->OpenText(preset.text, 0, nullptr)) return false;
  // The references must be in place before CreateSceneEffect, since the effect is set up from this
  // document.
  for (const auto& [child, map] : preset.maps) Reference(document, child, map);
  ClSceneEffect* effect = CreateSceneEffect(document, &store);
  ClBitmap icon = RenderIcon(effect, store, picture);
  // The effect is needed for the icon alone; the document is saved from its own nodes, not through
  // the effect's Save.
  effect->Release();
  CTAFNodeRef iconNode(document->CreateKey("PresetIcon"));
  // Raw rows: an XML store reports an encoded value's text length as its
  // size, which an encoded icon's reader takes for the data's.
  const bool stored = icon.SaveNode(iconNode.get(), 0, 0);
  icon.Free();
  // Without a stored icon the save is skipped, so no preset is written that lacks its picture.
  return stored && document->Save((folder + "/" + preset.file).c_str());
}

// Entry 0 stands for no effect: its icon is the plain picture the other
// icons show with their effect.
bool WriteList(const std::string& presets, const ClBitmap& picture) {
  CTAFXmlStore* list = new CTAFXmlStore(1);
  CTAFNodeRef hold(list);
  if (!list->New("Effects", 0)) return false;
  {
    CTAFNodeRef none(list->CreateKey("Effect0"));
    none->SetString("Name", "No effect");
    CTAFNodeRef icon(none->CreateKey("Icon"));
    // The picture is only read here. It stays with main, which frees it after the list is done.
    if (!picture.SaveNode(icon.get(), 0, 0)) return false;
  }
  // Counting starts at 1 because Effect0 is taken by the entry above.
  int index = 1;
  for (const Preset& preset : kPresets) {
    CTAFNodeRef entry(list->CreateKey(("Effect" + std::to_string(index++)).c_str()));
    // An entry holds just the path of its preset; the icon was stored inside that document by
    // WritePreset.
    entry->SetString("File", (std::string("{PRG}\\Presets\\Effects\\") + preset.file).c_str());
  }
  return list->Save((presets + "/Effects.PBF").c_str());
}

}  // namespace

// The steps depend on each other: the aliases come before anything that resolves a path, the maps
// before the effects that refer to them, the class registration before the first
// CreateSceneEffect, and the presets before the list that names them. Returns 0 on success, 1 when
// something could not be made and 2 for a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: effect_presets <program folder>\n");
    return 2;
  }
  const std::string bin = argv[1];
  const std::string presets = bin + "/Presets";
  const std::string maps = presets + "/Maps";
  const std::string effects = presets + "/Effects";
  std::filesystem::create_directories(maps);
  std::filesystem::create_directories(effects);
  ClPathAliases::Get().Define("PRG", bin.c_str());
  // Masks made for the icons live in the store's temporary folder.
  const std::filesystem::path temp =
      std::filesystem::temp_directory_path() / ("effect_presets_" + std::to_string(getpid()));
  std::filesystem::create_directories(temp);
  ClPathAliases::Get().Define("TMP", temp.c_str());
  char storeFolder[MAX_PATH];
  ClResourceManager::GetTempFolder(storeFolder);
  std::filesystem::create_directories(storeFolder);
  // The chain stops at the first map that cannot be written, and later maps are then not even
  // drawn. The seeds and sizes fix the look of the shipped maps, so changing a number changes the
  // picture.
  const bool mapsSaved = SaveMap(maps, kLight, DrawLightMap(128, 11)) && SaveMap(maps, kBump, DrawBumpMap(128, 23)) &&
                         SaveMap(maps, kSoftMask, DrawSoftMask(256, 192)) &&
                         SaveMap(maps, kCloudsA, DrawCloudMap(256, 37, 0.55)) &&
                         SaveMap(maps, kCloudsB, DrawCloudMap(256, 41, 0.35)) &&
                         SaveMap(maps, kSnowA, DrawSnowMap(256, 53, 90, 0.8, 1.8)) &&
                         SaveMap(maps, kSnowB, DrawSnowMap(256, 67, 40, 1.6, 3.2));
  if (!mapsSaved) return 1;
  RegisterEffectClasses();
  int result = 0;
  {
    // The manager lives in this inner block so that it is destroyed before the temporary folder is
    // removed below.
    ClResourceManager store;
    ClBitmap picture = DrawIconPicture(kIconWidth, kIconHeight);
    try {
      for (const Preset& preset : kPresets) {
        // A preset that cannot be written is reported and the loop goes on, so one run names each
        // such file. An exception, in contrast, leaves the loop and skips the remaining presets.
        if (!WritePreset(preset, effects, store, picture)) {
          std::fprintf(stderr, "effect_presets: cannot write %s\n", preset.file);
          result = 1;
        }
      }
    } catch (const ClException&) {
      std::fprintf(stderr, "effect_presets: an effect failed to load\n");
      result = 1;
    }
    // The list is written only after every preset succeeded, so it does not point to a file this
    // run failed to produce.
    if (result == 0 && !WriteList(presets, picture)) result = 1;
    picture.Free();
  }
  // With an error code remove_all reports a failure instead of throwing, so a leftover folder does
  // not change the result.
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
  return result;
}
