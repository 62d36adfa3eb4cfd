// Writes the title presets the program ships into <bin>/Presets/Titles (one
// title document per preset, without text or font, so that applying one
// keeps the user's), the ornament picture one of them tiles, and the title
// masks with their pictures into <bin>/Presets/Maps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/store/store_node.h"
#include "core/store/xml_store.h"
#include "imaging/bitmap.h"
#include "platform/guid.h"

namespace {

constexpr int kFreeImagePng = 13;
constexpr DWORD kPrepImageType = 4;
constexpr int kOpaque = 255;
// "RendererType": the render stage of the title and of the mask.
constexpr DWORD kTitleStage = 5;
constexpr DWORD kMaskStage = 3;

// Title-text classes a preset suits.
constexpr DWORD kShortFirst = 0x1;
constexpr DWORD kLongFirst = 0x2;
// The classes are bits to be combined with OR. The lower third, for example, has 0x1 | 0x2 | 0x10
// | 0x1000 = 0x1013, which WriteTitle writes in decimal as 4115.
constexpr DWORD kAnyFirst = kShortFirst | kLongFirst;
constexpr DWORD kOneLine = 0x10;
constexpr DWORD kUpTo3 = 0x20;
constexpr DWORD kUpTo6 = 0x40;
constexpr DWORD kLonger = 0x80;
constexpr DWORD kHorizontal = 0x1000;
constexpr DWORD kVertical = 0x2000;
// Placement classes.
constexpr DWORD kAreaAny = 0;
// The placement values double as a mask's MskTitlePos, where they may be combined: the edge mask
// passes 8 | 16 = 24.
constexpr DWORD kAreaBottom = 8;
constexpr DWORD kAreaCenter = 16;

// The value is spliced in unescaped, so it must already be valid inside an XML attribute. Tracks
// with several components separate them with spaces, as in "0.5 0.5".
std::string Track(const char* name, const char* value) {
  return std::string("<") + name + " Type=\"Static\" Value=\"" + value + "\"/>";
}

// A linear track through (time, value) keys.
std::string Keys(const char* name, std::initializer_list<std::pair<double, const char*>> keys) {
  std::string text = std::string("<") + name + " Type=\"Linear\">";
  int i = 0;
  for (const auto& [time, value] : keys) {
    // Keys are numbered from Key0 in list order and are not sorted, so callers list them by rising
    // time. std::to_string gives six decimals: 0.1 is written as 0.100000.
    text += "<Key" + std::to_string(i++) + " Time=\"" + std::to_string(time) + "\" Value=\"" + value + "\"/>";
  }
  return text + "</" + name + ">";
}

// A fade in over the first tenth and out over the last.
const std::string kFade = Keys("Alpha", {{0.0, "0"}, {0.1, "1"}, {0.9, "1"}, {1.0, "0"}});

// The index becomes part of the element name, so it must be unique among siblings. Numbering
// starts again at 0 inside a group. Attributes and children are inserted as raw XML.
std::string Object(int index, const char* type, const std::string& attributes, const std::string& children) {
  const std::string name = "Object" + std::to_string(index);
  return "<" + name + " Type=\"" + type + "\" " + attributes + ">" + children + "</" + name + ">";
}

// Presets fills this by position, so a new field in the middle would shift the initialisers after
// it. The ornament flag comes last because most entries leave it at its default.
struct TitlePreset {
  const char* file;
  const char* name;
  DWORD caps;
  DWORD area;
  std::string objects;
  bool ornament = false;
};

// Fixed ids, so repeated runs write the same ResID into the documents. The three differ only in
// the final digits of their first field.
const GUID kOrnamentId{0x5A3E0100u, 0x7A51, 0x4C0E, {0x9D, 0x21, 0x6E, 0x0B, 0x45, 0x17, 0x00, 0x02}};
const GUID kOvalMaskId{0x5A3E0101u, 0x7A51, 0x4C0E, {0x9D, 0x21, 0x6E, 0x0B, 0x45, 0x17, 0x00, 0x02}};
const GUID kEdgeMaskId{0x5A3E0102u, 0x7A51, 0x4C0E, {0x9D, 0x21, 0x6E, 0x0B, 0x45, 0x17, 0x00, 0x02}};

std::vector<TitlePreset> Presets() {
  const std::string centred = Track("Position", "0.5 0.5") + Track("Offset", "0.5 0.5");
  std::vector<TitlePreset> presets;
  presets.push_back({"LowerThird.xml", "Lower Third", kAnyFirst | kOneLine | kHorizontal, kAreaBottom,
                     Object(0, "TextSingle", R"(Line="1" Align="Left" VAlign="Bottom")",
                            Track("Position", "0.08 0.9") + Track("Offset", "0 1") + Keys("Width", {{0.0, "0.84"}}) +
                                Keys("Height", {{0.0, "0.09"}}) + Track("ShadowOffset", "0.08 0.08") + kFade)});
  // Plate and text share a centre, so the plate's larger size leaves a margin of (0.74 - 0.64) / 2
  // = 0.05 at the sides and (0.17 - 0.11) / 2 = 0.03 above and below. The plate has its own alpha
  // keys because it peaks at 0.6, but their times match kFade so that both fade together.
  presets.push_back(
      {"RoundedPlate.xml", "Rounded Plate", kAnyFirst | kOneLine | kHorizontal, kAreaCenter,
       Object(0, "Rectangle", "",
              centred + Track("Size", "0.74 0.17") + Track("Color", "0.08 0.08 0.1") +
                  Keys("Alpha", {{0.0, "0"}, {0.1, "0.6"}, {0.9, "0.6"}, {1.0, "0"}}) + Track("CornerRadius", "1")) +
           Object(1, "TextSingle", R"(Line="1" Align="Center" VAlign="Center")",
                  centred + Keys("Width", {{0.0, "0.64"}}) + Keys("Height", {{0.0, "0.11"}}) + kFade)});
  presets.push_back({"GlowBlock.xml", "Glowing Block", kAnyFirst | kOneLine | kUpTo3 | kHorizontal, kAreaCenter,
                     Object(0, "TextMulti",
                            R"(Line="1" Align="Center" VAlign="Center" Glow="1" )"
                            R"(FormatWidth="0.7" FormatHeight="0.3" AutoSize="1")",
                            centred + kFade)});
  presets.push_back({"LongText.xml", "Long Text", kAnyFirst | kUpTo6 | kLonger | kHorizontal, kAreaCenter,
                     Object(0, "TextMulti",
                            R"(Line="1" Align="Left" VAlign="Center" FormatWidth="0.8" FormatHeight="0.76" )"
                            R"(AutoSize="1")",
                            centred + Track("ShadowOffset", "0.06 0.06") + kFade)});
  // The group's condition is spliced into XML as it stands, which is why its comparison sign is
  // written as an entity.
  presets.push_back(
      {"Underlined.xml", "Underlined Lines", kAnyFirst | kOneLine | kUpTo3 | kHorizontal, kAreaAny,
       Object(0, "TextMulti",
              R"(Line="1" Align="Center" VAlign="Bottom" FormatWidth="0.7" FormatHeight="0.28" AutoSize="1")",
              Track("Position", "0.5 0.62") + Track("Offset", "0.5 1") + kFade) +
           // Below two or more lines a bar sets them apart from the picture.
           Object(1, "Group", R"(Condition="lines &gt; 1")",
                  Object(0, "Rectangle", "",
                         Track("Position", "0.5 0.65") + Track("Offset", "0.5 0") + Track("Size", "0.6 0.012") +
                             Track("Color", "1 1 1") + kFade))});
  // The last Escapement key repeats the first, so the swing ends where it began, passing 0 at
  // times 0.25 and 0.75.
  presets.push_back({"Swing.xml", "Swinging Title", kShortFirst | kOneLine | kHorizontal, kAreaCenter,
                     Object(0, "TextRotate", R"(Line="1" Align="Center" VAlign="Center")",
                            centred + Keys("Width", {{0.0, "0.5"}}) + Keys("Height", {{0.0, "0.12"}}) +
                                Keys("Escapement", {{0.0, "-60"}, {0.5, "60"}, {1.0, "-60"}}) + kFade)});
  presets.push_back({"VerticalColumn.xml", "Vertical Column", kAnyFirst | kOneLine | kVertical, kAreaAny,
                     Object(0, "TextVertical", R"(Line="1" Align="Center" VAlign="Center")",
                            Track("Position", "0.85 0.5") + Track("Offset", "0.5 0.5") + Keys("Width", {{0.0, "0.1"}}) +
                                Keys("Height", {{0.0, "0.8"}}) + kFade)});
  presets.push_back({"VerticalBlock.xml", "Vertical Block", kAnyFirst | kUpTo3 | kUpTo6 | kLonger | kVertical, kAreaAny,
                     Object(0, "TextMultiVertical",
                            R"(Line="1" Align="Center" VAlign="Top" FormatWidth="0.5" FormatHeight="0.8" )"
                            R"(AutoSize="1")",
                            centred + kFade)});
  presets.push_back(
      {"ZoomTitle.xml", "Zooming Title", kAnyFirst | kOneLine | kUpTo3 | kHorizontal, kAreaCenter,
       Object(0, "TextMulti",
              R"(Line="1" Align="Center" VAlign="Center" FormatWidth="0.6" FormatHeight="0.25" )"
              R"(AutoSize="1")",
              centred + Keys("Zoom", {{0.0, "0.8"}, {1.0, "1.15"}}) + Track("ShadowOffset", "0.05 0.05") + kFade)});
  // The tile has to stay Object0: WriteTitle looks it up by that name to attach the picture when
  // the ornament flag is set.
  presets.push_back(
      {"Ornament.xml", "Ornament", kShortFirst | kOneLine | kHorizontal, kAreaCenter,
       Object(0, "ImageTile", R"(HorizontalTile="1" VerticalTile="1" SizeRatio="3")",
              Track("Position", "0.5 0.42") + Track("Offset", "0.5 1") + Track("Height", "0.09") + kFade) +
           Object(1, "TextSingle", R"(Line="1" Align="Center" VAlign="Top")",
                  Track("Position", "0.5 0.45") + Track("Offset", "0.5 0") + Keys("Width", {{0.0, "0.6"}}) +
                      Keys("Height", {{0.0, "0.1"}}) + kFade),
       true});
  return presets;
}

// The path keeps its {PRG} prefix unexpanded, so the document does not depend on the folder given
// on the command line.
void Reference(CTAFStoreNode* node, const GUID& id, const std::string& path) {
  CTAFNodeRef reference(node->OpenOrCreateChild("ResImage"));
  reference->SetDword("ResourceType", kPrepImageType);
  reference->SetGuid("ResID", id);
  reference->SetString("ResImgName", path.c_str());
}

// The XML text is parsed into a store before saving, so malformed preset text fails here and no
// document is saved for it. The store also lets the picture reference be added as nodes. A failure
// is reported here, and main only collects the result.
bool WriteTitle(const std::string& folder, const TitlePreset& preset) {
  const std::string text = std::string("<SceneTitler hkID=\"1000\" Name=\"") + preset.name +
                           "\" TitleTiming=\"0\" Caps=\"" + std::to_string(preset.caps) + "\" Area=\"" +
                           std::to_string(preset.area) + "\">" + preset.objects + "</SceneTitler>";
  CTAFXmlStore* store = new CTAFXmlStore(1);
  bool ok = store->OpenText(text.c_str(), 0, nullptr) != 0;
  if (ok) {
    if (preset.ornament) {
      // The tile's picture is found by its id, else by its name.
      CTAFNodeRef tile(store->OpenKey("Object0"));
      if (tile) Reference(tile.get(), kOrnamentId, "{PRG}\\Presets\\Titles\\Ornament.png");
    }
    store->SetDword("RendererType", kTitleStage);
    ok = store->Save((folder + "/" + preset.file).c_str()) != 0;
  }
  // Reached whether or not parsing and saving worked. The tile reference has already gone out of
  // scope with its block.
  store->Release();
  if (!ok) std::fprintf(stderr, "title_presets: cannot write %s\n", preset.file);
  return ok;
}

// A flourish: a gold diamond between two tapering bars, clear around them.
ClBitmap DrawOrnament(int width, int height) {
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  const double cx = width / 2.0, cy = height / 2.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Distances are taken from pixel centres, which keeps the drawing symmetric: at width 240,
      // columns 119 and 120 both lie 0.5 from the middle.
      const double dx = std::fabs(x + 0.5 - cx), dy = std::fabs(y + 0.5 - cy);
      const double diamond = 1.0 - (dx / (height * 0.45) + dy / (height * 0.45));
      const double taper = 1.0 - dx / (width * 0.5);
      const double bar = taper * height * 0.06 - dy;
      // The larger value joins the two shapes, and clamping turns distance past an edge into
      // partial cover. In the 240 by 80 picture, column 180 has dx 60.5 and a bar half-height of
      // 0.4958 * 4.8 = 2.38. A row at dy 1.5 gets cover 0.88 and alpha 224, and one at dy 2.5 gets
      // 0.
      const double cover = std::clamp(std::max(diamond * height * 0.2, bar), 0.0, 1.0);
      uint8_t* p = picture.pixels + y * picture.stride + x * 4;
      // Bytes run blue, green, red, alpha. The gold is stored even where alpha is 0, since colour
      // is not multiplied by alpha, so blending at the rim brings in no dark fringe.
      p[0] = 60;
      p[1] = 190;
      p[2] = 235;
      p[3] = static_cast<uint8_t>(cover * kOpaque + 0.5);
    }
  return picture;
}

// Dark and opaque outside an ellipse, clear inside it, with a soft rim.
ClBitmap DrawOvalMask(int width, int height, double rx, double ry, double cy) {
  // The radii are half-axes as fractions of the picture, and cy is the centre's height as a
  // fraction. For 640 by 480 with 0.4, 0.36 and 0.42, that gives half-axes of 256 and 172.8 pixels
  // around row 201.6.
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5 - width / 2.0) / (rx * width);
      const double v = (y + 0.5 - cy * height) / (ry * height);
      const double r = std::sqrt(u * u + v * v);
      // The rim lies inside the ellipse: cover is 0 up to r = 0.94 and full from r = 1. Midway, at
      // 0.97, it is 0.5, giving alpha 128.
      const double cover = std::clamp((r - 0.94) / 0.06, 0.0, 1.0);
      uint8_t* p = picture.pixels + y * picture.stride + x * 4;
      p[0] = 40;
      p[1] = 24;
      p[2] = 16;
      p[3] = static_cast<uint8_t>(cover * kOpaque + 0.5);
    }
  return picture;
}

// Clear in the middle, darkening toward every edge.
ClBitmap DrawEdgeMask(int width, int height) {
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  const double band = 0.12;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double fx = std::min(x + 0.5, width - x - 0.5) / width;
      const double fy = std::min(y + 0.5, height - y - 0.5) / height;
      // The nearest edge alone decides, so darkness does not add up in the corners. The band is
      // 12% of each dimension, 76.8 pixels at the sides and 57.6 at top and bottom for 640 by 480.
      const double cover = std::clamp(1.0 - std::min(fx, fy) / band, 0.0, 1.0);
      uint8_t* p = picture.pixels + y * picture.stride + x * 4;
      p[0] = p[1] = p[2] = 0;
      // Squaring makes the shade fall off faster toward the middle: halfway through the band,
      // cover 0.5 becomes 0.25 and alpha 64. At mid-height the outermost column of a 640-wide
      // picture gets 252, just short of opaque.
      p[3] = static_cast<uint8_t>(cover * cover * kOpaque + 0.5);
    }
  return picture;
}

// Takes over the picture and frees it whether or not the save worked, so callers pass a fresh one
// and do not use it afterwards.
bool SavePicture(const std::string& path, ClBitmap picture) {
  const bool saved = picture.HasPixels() && picture.SaveFile(path.c_str(), kFreeImagePng, 0);
  picture.Free();
  if (!saved) std::fprintf(stderr, "title_presets: cannot write %s\n", path.c_str());
  return saved;
}

// The window argument is ready-made attribute text and may be empty. The picture argument is a
// bare file name and must match the one main saves in the Maps folder.
bool WriteMask(const std::string& folder, const char* file, const char* name, const char* window, DWORD titlePos,
               const GUID& id, const char* picture) {
  const std::string text = std::string("<SceneMask hkID=\"1001\" Name=\"") + name + "\" " + window + " MskTitlePos=\"" +
                           std::to_string(titlePos) + "\"/>";
  CTAFXmlStore* store = new CTAFXmlStore(1);
  bool ok = store->OpenText(text.c_str(), 0, nullptr) != 0;
  if (ok) {
    // A mask carries its picture on the root itself, unlike a title, where the reference hangs
    // from the tile object.
    Reference(store, id, std::string("{PRG}\\Presets\\Maps\\") + picture);
    store->SetDword("RendererType", kMaskStage);
    ok = store->Save((folder + "/" + file).c_str()) != 0;
  }
  store->Release();
  if (!ok) std::fprintf(stderr, "title_presets: cannot write %s\n", file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: title_presets <program folder>\n");
    return 2;
  }
  const std::string titles = std::string(argv[1]) + "/Presets/Titles";
  const std::string maps = std::string(argv[1]) + "/Presets/Maps";
  // Must come before the first save. Folders that already exist are accepted, so the program can
  // run again over its earlier output.
  std::filesystem::create_directories(titles);
  std::filesystem::create_directories(maps);
  bool ok = SavePicture(titles + "/Ornament.png", DrawOrnament(240, 80));
  // The call stands left of && so that it runs even after an earlier failure. One bad preset
  // therefore does not keep the others from being written.
  for (const TitlePreset& preset : Presets()) ok = WriteTitle(titles, preset) && ok;
  ok = SavePicture(maps + "/OvalMask.png", DrawOvalMask(640, 480, 0.4, 0.36, 0.42)) && ok;
  ok = SavePicture(maps + "/EdgeMask.png", DrawEdgeMask(640, 480)) && ok;
  // The window describes the ellipse drawn above and must change with it: width 0.8 and height
  // 0.72 are twice the half-axes 0.4 and 0.36, and the centre height 0.42 is the same.
  ok = WriteMask(maps, "OvalMask.xml", "Oval", R"(MskCenterX="0.5" MskCenterY="0.42" MskWidth="0.8" MskHeight="0.72")",
                 kAreaBottom, kOvalMaskId, "OvalMask.png") &&
       ok;
  ok = WriteMask(maps, "EdgeMask.xml", "Soft Edge", "", kAreaBottom | kAreaCenter, kEdgeMaskId, "EdgeMask.png") && ok;
  // Exit code 1 means at least one file could not be written; wrong usage returns 2.
  return ok ? 0 : 1;
}
