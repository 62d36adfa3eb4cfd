// Writes the styles the program ships into <bin>/Presets: their motions
// (Motions/), sound presets (Sounds/), music and loops synthesised here
// (Music/), the pictures of their title pages and backgrounds, and the style
// files themselves (Styles/), some as containers and some as XML. The transitions and
// filters they name are the ones the effects and transitions ship, the title
// presets and title masks those the titles ship.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "platform/sound_decoder.h"
#include "show/style_file.h"

namespace {

constexpr int kFreeImageJpeg = 2;
// Sample rate of both the music and the chime. Synthesise and ChimeWave turn it into sample
// counts, and WriteMusic and the wave header pass it on, so a change here reaches both.
constexpr int kMusicRate = 22050;
constexpr int kMusicBitRate = 96000;
constexpr int kStereo = 2;
constexpr double kPi = 3.14159265358979323846;
constexpr DWORD kAudioResourceType = 2;
constexpr double kChimePeak = 0.5;

// Hot-spot classes by row and column of the picture's thirds.
constexpr DWORD kTopRow = 0x7;
// The nine fields of the picture use one bit each, counted row by row: the middle row is bits 3 to
// 5, which gives 0x38.
constexpr DWORD kMiddleRow = 0x38;
constexpr DWORD kBottomRow = 0x1C0;
// One bit from each row, 1, 4 and 7: 0x02 + 0x10 + 0x80 = 0x92.
constexpr DWORD kMiddleColumn = 0x92;
// The three rows together cover all nine bits, 0x1FF. The two orientation bits lie above them, so
// spots and orientations can be combined in one caps value.
constexpr DWORD kAnySpot = kTopRow | kMiddleRow | kBottomRow;
constexpr DWORD kLandscape = 0x2000;
constexpr DWORD kPortrait = 0x1000;

// How the hot spot moves a motion's position keys.
enum HotSpotAdjust : DWORD {
  kCentreAtFirstTime = 1,  // the key at the first adjust time looks at the spot
  kShiftAcross = 2,
  kShiftUpDown = 3,
  kShiftBothWays = 4,
};

// Every motion has keys at the start and the end of its scene; the keys
// that frame the hot spot are among them.
constexpr double kStart = 0.0;
constexpr double kEnd = 1.0;
// These lists hold times at which a motion has a key. MotionText places its keys at kStart and
// kEnd only, so another time here would name a key that does not exist.
const std::vector<double> kBothEnds = {kStart, kEnd};
// For a zoom that begins close: ZoomOut has its larger scale, 1.6, at time 0.
const std::vector<double> kAtStart = {kStart};
// For a zoom that ends close: ZoomIn reaches 1.6 at time 1. Swapping a zoom's two scales means
// swapping this list as well.
const std::vector<double> kAtEnd = {kEnd};

// One row of the motion table, which MotionText turns into a preset with two position keys and two
// scale keys. The from and to strings hold "x y" and are copied into the text unchanged, while the
// scales are formatted as numbers.
struct Motion {
  const char* file;
  const char* name;
  DWORD caps;
  const char* from;
  const char* to;
  double scaleFrom;
  double scaleTo;
  DWORD adjust;
  // A reference to one of the vectors above, not a copy. Those live as long as the program, and a
  // new row should likewise refer to a vector that outlasts the table.
  const std::vector<double>& adjustTimes;
};

// A pan moves along one axis only, so it suits a hot spot on the row (or
// column) it travels; it is shifted along that axis to pass over the spot.
// A zoom looks at the spot at its close end; the drift is shifted both ways.
const Motion kMotions[] = {
    {"PanLeftRight.xml", "Pan Left to Right", kLandscape | kMiddleRow, "0.42 0.5", "0.58 0.5", 1.3, 1.3, kShiftAcross,
     kBothEnds},
    {"PanRightLeft.xml", "Pan Right to Left", kLandscape | kMiddleRow, "0.58 0.5", "0.42 0.5", 1.3, 1.3, kShiftAcross,
     kBothEnds},
    {"TiltDown.xml", "Tilt Down", kPortrait | kMiddleColumn, "0.5 0.42", "0.5 0.58", 1.3, 1.3, kShiftUpDown, kBothEnds},
    {"TiltUp.xml", "Tilt Up", kPortrait | kMiddleColumn, "0.5 0.58", "0.5 0.42", 1.3, 1.3, kShiftUpDown, kBothEnds},
    {"ZoomIn.xml", "Zoom In", kLandscape | kPortrait | kAnySpot, "0.5 0.5", "0.5 0.5", 1.0, 1.6, kCentreAtFirstTime,
     kAtEnd},
    {"ZoomOut.xml", "Zoom Out", kLandscape | kPortrait | kAnySpot, "0.5 0.5", "0.5 0.5", 1.6, 1.0, kCentreAtFirstTime,
     kAtStart},
    {"Drift.xml", "Drift", kLandscape | kPortrait | kAnySpot, "0.45 0.45", "0.55 0.55", 1.3, 1.35, kShiftBothWays,
     kBothEnds},
};

// Builds the preset as XML text in two steps: first the attributes that say which keys follow the
// hot spot, whose number varies, then the fixed body with a start and an end key for position and
// scale. Pan Left to Right gives adjust 2, a count of 2 and the key times 0 and 1. Its caps,
// 0x2000 | 0x38, appear in decimal as 8248.
std::string MotionText(const Motion& m) {
  std::string adjust = " KfHotSpotAdjust=\"" + std::to_string(m.adjust) + "\" NbKfToAdjust=\"" +
                       std::to_string(m.adjustTimes.size()) + "\"";
  // The attribute number and the list index are the same, and the count written before the loop
  // comes from the same vector, so the count and the times cannot disagree.
  for (size_t i = 0; i < m.adjustTimes.size(); ++i) {
    char time[64];
    std::snprintf(time, sizeof(time), " AdjustKeyTime%zu=\"%g\"", i, m.adjustTimes[i]);
    adjust += time;
  }
  char text[1024];
  // The strings go in without escaping, so names and positions in the table must not contain
  // quotes, ampersands or angle brackets. snprintf cuts text that does not fit, so a longer
  // template or longer names need a larger buffer to stay well-formed.
  std::snprintf(
      text, sizeof(text),
      "<ScKF hkID=\"0\" Name=\"%s\" Caps=\"%lu\"%s>"
      "<KFPosition Type=\"Spline\"><Key0 Time=\"%g\" Value=\"%s\"/><Key1 Time=\"%g\" Value=\"%s\"/></KFPosition>"
      "<KFScale Type=\"Spline\"><Key0 Time=\"%g\" Value=\"%g\"/><Key1 Time=\"%g\" Value=\"%g\"/></KFScale>"
      "</ScKF>\n",
      m.name, static_cast<unsigned long>(m.caps), adjust.c_str(), kStart, m.from, kEnd, m.to, kStart, m.scaleFrom, kEnd,
      m.scaleTo);
  return text;
}

bool WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps the line ends as they are in the string; text mode on Windows would turn
  // each into two characters.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The file is closed first, whether or not the write succeeded. Closing flushes the buffer, so a
  // full disk may show up only here, which is why its result counts too.
  return std::fclose(file) == 0 && written;
}

// A chord progression of soft sine voices with a pulse; `seconds` holds
// whole bars, so a loop joins itself without a click.
std::vector<int16_t> Synthesise(double seconds, double tempo, const std::vector<std::vector<double>>& chords) {
  // The fraction of a frame is dropped. 24 seconds give 529200 frames and, with two channels,
  // 1058400 samples.
  const int frames = static_cast<int>(seconds * kMusicRate);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * kStereo);
  const double beat = 60.0 / tempo;
  // Four beats to a bar and one chord per bar. At tempo 80 a beat lasts 0.75 s and a bar 3 s.
  const double bar = 4 * beat;
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / kMusicRate;
    // The bar number wraps around the chord list, so a piece may be longer than its progression:
    // with four chords and 3 s bars, t = 13 falls in bar 4 and plays chord 0 again. The list must
    // not be empty, since its size is the divisor.
    const auto& chord = chords[static_cast<size_t>(t / bar) % chords.size()];
    const double inBeat = std::fmod(t, beat) / beat;
    // The pulse is 1.0 on the beat and decays to about 0.56 just before the next one. It scales
    // the whole chord, so the voices sound on between beats.
    const double pulse = 0.55 + 0.45 * std::exp(-4.0 * inBeat);
    double left = 0.0;
    double right = 0.0;
    for (size_t v = 0; v < chord.size(); ++v) {
      // Each voice is a sine with its octave added at a quarter of the strength, so a tone stays
      // within 1.25 either way.
      const double tone = std::sin(2 * kPi * chord[v] * t) + 0.25 * std::sin(4 * kPi * chord[v] * t);
      (v % 2 ? right : left) += tone;
      (v % 2 ? left : right) += 0.6 * tone;
    }
    // Dividing by the number of voices keeps the level similar for chords of any size and leaves
    // ample headroom. With three voices the left channel sums to at most (1 + 0.6 + 1) * 1.25 =
    // 3.25; times 0.06 that is 0.195 of full scale, so the conversion to 16 bits cannot overflow.
    const double gain = 0.18 * pulse / static_cast<double>(chord.size());
    samples[2 * static_cast<size_t>(f)] = static_cast<int16_t>(std::lround(32767 * gain * left));
    samples[2 * static_cast<size_t>(f) + 1] = static_cast<int16_t>(std::lround(32767 * gain * right));
  }
  return samples;
}

// The sound writer is given frames, not samples, hence the division by the channel count. The bit
// rate applies to the encoded file only.
bool WriteMusic(const std::string& path, double seconds, double tempo, const std::vector<std::vector<double>>& chords) {
  const std::vector<int16_t> samples = Synthesise(seconds, tempo, chords);
  return VrWriteSoundFile(path.c_str(), samples.data(), static_cast<int64_t>(samples.size() / kStereo), kStereo,
                          kMusicRate, kMusicBitRate);
}

// A one-second bell as a wave file's bytes.
std::vector<uint8_t> ChimeWave() {
  // As many samples as the rate gives exactly one second of mono sound.
  const int rate = kMusicRate;
  std::vector<int16_t> samples(static_cast<size_t>(rate));
  for (int f = 0; f < rate; ++f) {
    const double t = static_cast<double>(f) / rate;
    // Two sines a fifth apart under a decay that has fallen to about 0.7 percent after the second,
    // so the bell ends almost silent. The sum is at most 1.5, and with the factor 0.3 the peak
    // stays below 0.45 of full scale.
    const double v = std::exp(-5.0 * t) * (std::sin(2 * kPi * 880 * t) + 0.5 * std::sin(2 * kPi * 1320 * t));
    samples[static_cast<size_t>(f)] = static_cast<int16_t>(std::lround(32767 * 0.3 * v));
  }
  std::vector<uint8_t> bytes;
  // Appends the low bytes of a value, lowest first, which is the order a wave file requires
  // whatever the byte order of the machine.
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  // Two bytes per sample: 22050 samples make 44100 bytes.
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own eight leading bytes: 36 bytes of remaining header plus the
  // data, here 44136 in a file of 44144 bytes.
  put(36 + data, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // The size of the format block that follows: the six fields up to the bits per sample add up to
  // 16 bytes. A field added there changes this number and the 36 above.
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame and bits per sample. All three follow from 16-bit mono
  // and must change together with the sample format.
  put(static_cast<uint32_t>(rate * 2), 4);
  put(2, 2);
  put(16, 2);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  // The cast to unsigned keeps the bit pattern of negative samples, so -2 is written as the bytes
  // FE FF.
  for (int16_t s : samples) put(static_cast<uint16_t>(s), 2);
  return bytes;
}

// A sound preset: the sound's bytes kept in the preset itself.
bool WriteSoundPreset(const std::string& path, const char* name, const std::vector<uint8_t>& wave) {
  CTAFStoreFile file;
  if (!file.Create(path.c_str(), kStoreTagXML, 1, "Sound")) return false;
  file.GetRoot()->SetString("Name", name);
  {
    // The inner block lets go of the node before the file is closed.
    CTAFNodeRef audio(file.GetRoot()->CreateKey("AudioRes"));
    audio->SetDword("ResourceType", kAudioResourceType);
    // The audio name and the peak volume are fixed for the chime whatever name is passed, so a
    // second sound would need them as parameters.
    audio->SetString("AudioName", "Chime.wav");
    audio->SetDouble("PeakVol", kChimePeak);
    audio->SetDword("OrigSize", static_cast<DWORD>(wave.size()));
    audio->SetBinary("OrigAudio", wave.data(), static_cast<DWORD>(wave.size()));
  }
  return file.Close() != 0;
}

// A soft vertical gradient with a lighter band: the title-page and
// background pictures.
bool WritePicture(const std::string& path, int width, int height, uint32_t top, uint32_t bottom) {
  // The height must be at least 2, because the gradient divides by height - 1 so that the last row
  // gets exactly the bottom colour plus the band.
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    const double k = static_cast<double>(y) / (height - 1);
    // A bell-shaped band around 62 percent of the height. It adds up to 40 to each colour channel
    // and falls to about 15 at a ninth of the height away, some 40 rows in a picture of 360.
    const double band = std::exp(-std::pow((k - 0.62) * 9.0, 2)) * 40.0;
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Colours are given as 0xRRGGBB. The lowest byte is blue and goes to byte 0 of the pixel,
        // as the BGRA layout wants: 0xE0B070 starts with blue 0x70, then green 0xB0 and red 0xE0.
        const double a = (top >> (8 * c)) & 0xFF;
        const double b = (bottom >> (8 * c)) & 0xFF;
        // The band can lift a bright colour past 255, and the limit keeps the byte from wrapping
        // to a dark value.
        row[x * 4 + c] = static_cast<uint8_t>(std::min(255.0, a + (b - a) * k + band));
      }
      row[x * 4 + 3] = 255;
    }
  }
  const bool saved = picture.SaveFile(path.c_str(), kFreeImageJpeg, 0);
  // The bitmap is released after the save whether it succeeded or not, so the result is kept in a
  // variable first.
  picture.Free();
  return saved;
}

// Style documents.
struct Entry {
  // A bare file name that belongs to the list's RootDir. The sound, by contrast, carries its whole
  // path, as kChime does.
  const char* file;
  const char* sound;  // or null
  DWORD caps;         // motions and titles; 0: from the preset
  const char* area;   // titles; null: from the preset
  DWORD rating;       // weighted lists; 0: the default
};

// A chance below 0 is not stored: the list takes the default.
void AddList(CTAFStoreNode* root, const char* section, const char* rootDir, int chance,
             const std::vector<Entry>& entries) {
  // The section node stays open while its entries are created beneath it; each entry's node is let
  // go at the end of its turn.
  CTAFNodeRef list(root->CreateKey(section));
  list->SetString("RootDir", rootDir);
  // A chance of 0 is stored as 0 and so differs from kDefaultChance, which leaves the value out.
  if (chance >= 0) list->SetDword("Chance", static_cast<DWORD>(chance));
  int index = 0;
  for (const Entry& e : entries) {
    // Entry names keep the list's order in both stored forms.
    char name[32];
    // Two digits make the names sort as text in list order, Entry09 before Entry10. That holds for
    // up to 100 entries.
    std::snprintf(name, sizeof(name), "Entry%02d", index++);
    CTAFNodeRef node(list->CreateKey(name));
    node->SetString("File", e.file);
    // Null and 0 mean that the value is left out of the file, so an entry cannot store an explicit
    // 0 for its caps or rating.
    if (e.sound) node->SetString("Sound", e.sound);
    if (e.caps) node->SetDword("Caps", e.caps);
    if (e.area) node->SetString("Area", e.area);
    if (e.rating) node->SetDword("Rating", e.rating);
  }
}

// What sets one style apart in its Info and General sections. Length and overlap share one unit,
// and each style here keeps the overlap well below the scene length.
struct StyleText {
  const char* name;
  const char* description;
  double length;
  double overlap;
  const char* aspect;
};

// Creates the style file and writes what all styles share: the guard value, Info, and General with
// its font. The caller then adds its own sections to the returned root and closes the file. The
// root is a plain pointer taken from the file, so the file object must outlive its use; null means
// the file could not be created and nothing may be added.
CTAFStoreNode* BeginStyle(CTAFStoreFile& file, const std::string& path, DWORD kind, const StyleText& text,
                          const char* face, DWORD dark, DWORD light) {
  // Clears away the style of an earlier run, so the new one starts from nothing. With no such
  // file, remove just returns false.
  std::filesystem::remove(path);
  if (!file.Create(path.c_str(), kind, 1, ClStyleFile::kRootName)) return nullptr;
  CTAFStoreNode* root = file.GetRoot();
  root->SetDword(ClStyleFile::kGuardName, 1);
  {
    CTAFNodeRef info(root->CreateKey("Info"));
    info->SetString("Name", text.name);
    info->SetString("Description", text.description);
  }
  CTAFNodeRef general(root->CreateKey("General"));
  general->SetDouble("SceneLength", text.length);
  general->SetDouble("SceneOverlap", text.overlap);
  general->SetDouble("TitleDelay", 0.5);
  general->SetString("AspectRatio", text.aspect);
  CTAFNodeRef font(general->CreateKey("FontInfo"));
  font->SetString("Font", face);
  // The general text colour is the light one, so the same value is stored again below as
  // LightColor.
  font->SetDword("Color", light);
  font->SetDword("Style", 0);
  font->SetDword("DarkColor", dark);
  font->SetDword("LightColor", light);
  return root;
}

// The part after {PRG} must match the folders main builds under the program folder. Motions and
// Sounds are filled here; the transitions, effects, titles and maps come from elsewhere.
const char kMotionsDir[] = "{PRG}\\Presets\\Motions";
const char kTransitions[] = "{PRG}\\Presets\\Transitions";
const char kEffects[] = "{PRG}\\Presets\\Effects";
const char kTitles[] = "{PRG}\\Presets\\Titles";
const char kMaps[] = "{PRG}\\Presets\\Maps";
const char kSounds[] = "{PRG}\\Presets\\Sounds";
const char kChime[] = "{PRG}\\Presets\\Sounds\\Chime.xml";
// How often a scene gets a title mask, in percent.
constexpr int kMaskChanceSeaside = 20;
constexpr int kMaskChanceWinter = 30;
constexpr int kDefaultChance = -1;

// Shared by Classic and Winter Evening. The names repeat the file fields of kMotions, so a renamed
// or added motion has to be changed in both tables.
const std::vector<Entry> kAllMotions = {
    {"PanLeftRight.xml", nullptr, 0, nullptr, 0}, {"PanRightLeft.xml", nullptr, 0, nullptr, 0},
    {"TiltDown.xml", nullptr, 0, nullptr, 0},     {"TiltUp.xml", nullptr, 0, nullptr, 0},
    {"ZoomIn.xml", nullptr, 0, nullptr, 0},       {"ZoomOut.xml", nullptr, 0, nullptr, 0},
    {"Drift.xml", nullptr, 0, nullptr, 0}};

// The title presets the titles ship; their Caps and Area are their own.
const std::vector<Entry> kTitleEntries = {
    {"RoundedPlate.xml", nullptr, 0, nullptr, 0},   {"LowerThird.xml", kChime, 0, nullptr, 0},
    {"GlowBlock.xml", nullptr, 0, nullptr, 0},      {"LongText.xml", nullptr, 0, nullptr, 0},
    {"Underlined.xml", nullptr, 0, nullptr, 0},     {"Swing.xml", nullptr, 0, nullptr, 0},
    {"VerticalColumn.xml", nullptr, 0, nullptr, 0}, {"VerticalBlock.xml", nullptr, 0, nullptr, 0},
    {"ZoomTitle.xml", nullptr, 0, nullptr, 0},      {"Ornament.xml", nullptr, 0, nullptr, 0}};

// Shared by Seaside Postcard and Winter Evening, which differ only in the chance they give the
// list. The oval mask has twice the rating of the edge mask.
const std::vector<Entry> kMaskEntries = {{"OvalMask.xml", nullptr, 0, nullptr, 2},
                                         {"EdgeMask.xml", nullptr, 0, nullptr, 1}};

// Written as a container. Its wipe is the 4x3 variant, matching the aspect text, as in the other
// styles whose wipes come in two shapes.
bool WriteClassic(const std::string& styles) {
  CTAFStoreFile file;
  const StyleText text{"Classic", "Gentle pans and zooms with soft dissolves and a piano-like theme.", 5.0, 1.0,
                       "@4:3"};
  CTAFStoreNode* root = BeginStyle(file, styles + "/Classic.STY", kStoreTagTAF, text, "Arial", 0x202020, 0xF8F8F8);
  if (!root) return false;
  {
    CTAFNodeRef audio(root->CreateKey("Audio"));
    audio->SetString("File", "{PRG}\\Presets\\Music\\ClassicTheme.mp3");
    audio->SetString("Loop", "{PRG}\\Presets\\Music\\ClassicLoop.mp3");
    // Equal to the 24 seconds main synthesises for ClassicTheme.mp3; a new length there needs a
    // new value here.
    audio->SetDouble("Out", 24.0);
  }
  CTAFNodeRef(root->CreateKey("Background"))->SetDword("Color", 0x000000);
  AddList(root, "Motions", kMotionsDir, kDefaultChance, kAllMotions);
  AddList(root, "Transitions", kTransitions, kDefaultChance,
          {{"AdditiveDissolve.xml", nullptr, 0, nullptr, 5},
           {"FadeThroughBlack.xml", nullptr, 0, nullptr, 2},
           {"WipeSoftNoise4x3.xml", nullptr, 0, nullptr, 1},
           {"3DFlipVerticalAxis.xml", nullptr, 0, nullptr, 1},
           {"3DDoor.xml", nullptr, 0, nullptr, 1}});
  AddList(root, "Titles", kTitles, kDefaultChance, kTitleEntries);
  return file.Close() != 0;
}

// Written as XML, and the fullest of the styles: it alone has a title page and a Sounds list. Its
// pictures, music, motion and chime are the ones main writes before it.
bool WriteSeaside(const std::string& styles) {
  CTAFStoreFile file;
  const StyleText text{"Seaside Postcard", "Warm colours, a title card and the sound of a bell.", 6.0, 1.5, "@16:9"};
  CTAFStoreNode* root =
      BeginStyle(file, styles + "/Seaside Postcard.STY", kStoreTagXML, text, "Arial", 0x3A2A10, 0xF0FAFF);
  if (!root) return false;
  {
    CTAFNodeRef page(root->CreateKey("TitlePage"));
    page->SetString("Image", "{PRG}\\Presets\\Styles\\Pictures\\SeasideTitle.jpg");
    page->SetString("Motion", "{PRG}\\Presets\\Motions\\ZoomOut.xml");
    page->SetString("Transition", "{PRG}\\Presets\\Transitions\\FadeThroughWhite.xml");
    page->SetDouble("Length", 4.0);
    CTAFNodeRef font(page->CreateKey("FontInfo"));
    font->SetString("Font", "Arial");
    font->SetDword("Color", 0xFFFFFF);
    font->SetDword("Style", 2);
  }
  {
    CTAFNodeRef audio(root->CreateKey("Audio"));
    audio->SetString("File", "{PRG}\\Presets\\Music\\SeasideTheme.mp3");
    audio->SetString("Loop", "{PRG}\\Presets\\Music\\SeasideLoop.mp3");
    audio->SetDouble("In", 0.5);
    // The two loop points lie a quarter of a second inside the ends of the 16 second loop main
    // writes, so a shorter loop needs a smaller LoopOut.
    audio->SetDouble("LoopIn", 0.25);
    audio->SetDouble("LoopOut", 15.75);
  }
  {
    CTAFNodeRef background(root->CreateKey("Background"));
    background->SetString("Image", "{PRG}\\Presets\\Styles\\Pictures\\SeasideBackground.jpg");
    background->SetDword("Color", 0x805020);
  }
  AddList(root, "Motions", kMotionsDir, kDefaultChance,
          {{"PanLeftRight.xml", nullptr, 0, nullptr, 0},
           {"TiltDown.xml", nullptr, 0, nullptr, 0},
           {"ZoomIn.xml", nullptr, 0, nullptr, 0}});
  AddList(root, "Transitions", kTransitions, kDefaultChance,
          {{"WipeLeftRight16x9.xml", nullptr, 0, nullptr, 3},
           {"WipeIris16x9.xml", nullptr, 0, nullptr, 2},
           {"PageRoll.xml", nullptr, 0, nullptr, 1},
           {"3DFlag.xml", nullptr, 0, nullptr, 1},
           {"3DPagePeelFromRight.xml", nullptr, 0, nullptr, 1}});
  AddList(root, "Titles", kTitles, kDefaultChance, kTitleEntries);
  AddList(root, "Masks", kMaps, kMaskChanceSeaside, kMaskEntries);
  AddList(root, "Filters", kEffects, 35,
          {{"WarmCast.xml", nullptr, 0, nullptr, 4},
           {"Sepia.xml", kChime, 0, nullptr, 1},
           {"SoftFocus.xml", nullptr, 0, nullptr, 2}});
  AddList(root, "Sounds", kSounds, kDefaultChance, {{"Chime.xml", nullptr, 0, nullptr, 0}});
  return file.Close() != 0;
}

// Written as a container. It has theme music but names no loop, and main writes none for it; it
// has masks and filters but no title list.
bool WriteWinter(const std::string& styles) {
  CTAFStoreFile file;
  const StyleText text{"Winter Evening", "Falling snow and drifting clouds over slow motions.", 7.0, 2.0, "@4:3"};
  CTAFStoreNode* root =
      BeginStyle(file, styles + "/Winter Evening.STY", kStoreTagTAF, text, "Arial", 0x402010, 0xFFF4E8);
  if (!root) return false;
  CTAFNodeRef(root->CreateKey("Audio"))->SetString("File", "{PRG}\\Presets\\Music\\WinterTheme.mp3");
  CTAFNodeRef(root->CreateKey("Background"))->SetDword("Color", 0x301808);
  AddList(root, "Motions", kMotionsDir, kDefaultChance, kAllMotions);
  AddList(root, "Transitions", kTransitions, kDefaultChance,
          {{"FadeThroughWhite.xml", nullptr, 0, nullptr, 3},
           {"WipeDiamond4x3.xml", nullptr, 0, nullptr, 1},
           {"WipeClock4x3.xml", nullptr, 0, nullptr, 1},
           {"3DCurtain.xml", nullptr, 0, nullptr, 1},
           {"3DCylinder.xml", nullptr, 0, nullptr, 1}});
  AddList(root, "Masks", kMaps, kMaskChanceWinter, kMaskEntries);
  AddList(root, "Filters", kEffects, 60,
          {{"LightSnow.xml", nullptr, 0, nullptr, 3},
           {"HeavySnow.xml", nullptr, 0, nullptr, 1},
           {"CloudDrift.xml", nullptr, 0, nullptr, 2},
           {"CoolCast.xml", nullptr, 0, nullptr, 2}});
  return file.Close() != 0;
}

// Written as XML. It leaves out the Audio and Background sections altogether, so no music file
// belongs to it.
bool WriteQuickCuts(const std::string& styles) {
  CTAFStoreFile file;
  const StyleText text{"Quick Cuts", "Short pictures, page curls and wipes, no music.", 2.5, 0.5, "@16:9"};
  CTAFStoreNode* root = BeginStyle(file, styles + "/Quick Cuts.STY", kStoreTagXML, text, "Arial", 0x000000, 0xFFFFFF);
  if (!root) return false;
  AddList(root, "Motions", kMotionsDir, kDefaultChance,
          {{"ZoomIn.xml", nullptr, 0, nullptr, 0},
           {"PanRightLeft.xml", nullptr, 0, nullptr, 0},
           {"TiltUp.xml", nullptr, 0, nullptr, 0}});
  AddList(root, "Transitions", kTransitions, kDefaultChance,
          {{"PageCurlLeft.xml", nullptr, 0, nullptr, 2},
           {"PageCurlUpRight.xml", nullptr, 0, nullptr, 1},
           {"WipeBlinds16x9.xml", nullptr, 0, nullptr, 2},
           {"WipeCheckerboard16x9.xml", nullptr, 0, nullptr, 1},
           {"3DCube.xml", nullptr, 0, nullptr, 1},
           {"3DFlyOff.xml", nullptr, 0, nullptr, 1},
           {"3DZoomIn.xml", nullptr, 0, nullptr, 1}});
  // The ratings are 0 and therefore not stored, so both filters take the default weight.
  AddList(root, "Filters", kEffects, 15,
          {{"Glow.xml", nullptr, 0, nullptr, 0}, {"BlurIn.xml", nullptr, 0, nullptr, 0}});
  return file.Close() != 0;
}

}  // namespace

// Takes the program folder, creates the preset folders, then writes motions, the chime, music,
// pictures and last the styles that name them. It returns 0 when all went well, 1 when a file
// could not be written and 2 for a wrong number of arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: style_presets <program folder>\n");
    return 2;
  }
  const std::string presets = std::string(argv[1]) + "/Presets";
  const std::string motions = presets + "/Motions";
  const std::string sounds = presets + "/Sounds";
  const std::string music = presets + "/Music";
  const std::string styles = presets + "/Styles";
  const std::string pictures = styles + "/Pictures";
  // The folders must exist before anything is written, as fopen creates none. Styles is not listed
  // because creating its Pictures folder creates it too; folders already there are left alone.
  for (const std::string& folder : {motions, sounds, music, pictures}) {
    std::filesystem::create_directories(folder);
  }
  bool ok = true;
  // The call stands before "&& ok" so that it runs even after an earlier failure: one bad file
  // does not keep the others from being written.
  for (const Motion& m : kMotions) ok = WriteText(motions + "/" + m.file, MotionText(m)) && ok;
  ok = WriteSoundPreset(sounds + "/Chime.xml", "Chime", ChimeWave()) && ok;
  // Chords as frequencies; each piece holds whole bars.
  const std::vector<std::vector<double>> calm = {
      {261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}};
  const std::vector<std::vector<double>> bright = {
      {293.66, 369.99, 440.0}, {246.94, 293.66, 369.99}, {196.0, 246.94, 293.66}, {220.0, 277.18, 329.63}};
  const std::vector<std::vector<double>> cold = {{220.0, 261.63, 329.63}, {196.0, 233.08, 293.66}};
  // The lengths are whole bars. At tempo 80 a bar is 3 s, so 24 s hold eight bars, the four chords
  // twice, and the 12 s loop holds them once.
  ok = WriteMusic(music + "/ClassicTheme.mp3", 24.0, 80.0, calm) && ok;
  ok = WriteMusic(music + "/ClassicLoop.mp3", 12.0, 80.0, calm) && ok;
  // At tempo 120 a bar is 2 s, so 16 s are eight bars.
  ok = WriteMusic(music + "/SeasideTheme.mp3", 16.0, 120.0, bright) && ok;
  ok = WriteMusic(music + "/SeasideLoop.mp3", 16.0, 120.0, bright) && ok;
  // At tempo 64 a bar is 3.75 s, so 30 s are eight bars and the two chords alternate four times.
  ok = WriteMusic(music + "/WinterTheme.mp3", 30.0, 64.0, cold) && ok;
  ok = WritePicture(pictures + "/SeasideTitle.jpg", 640, 360, 0xE0B070, 0x805020) && ok;
  ok = WritePicture(pictures + "/SeasideBackground.jpg", 640, 360, 0xF0E0C0, 0xC09060) && ok;
  // The styles are tried even if something above failed, but among themselves they stop at the
  // first failure, and the ones after it are not written in that run.
  ok = WriteClassic(styles) && WriteSeaside(styles) && WriteWinter(styles) && WriteQuickCuts(styles) && ok;
  if (!ok) std::fprintf(stderr, "style_presets: a file could not be written\n");
  return ok ? 0 : 1;
}
