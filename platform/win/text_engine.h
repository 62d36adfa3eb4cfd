// The layer's text engine: fonts resolved through the face map and
// fontconfig, measured and drawn with FreeType. One glyph per character,
// unkerned and unshaped. Usable on any thread: each face file is opened once
// and work on a face is serialised; every font has size objects of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win/gdi.h"

namespace vrwin {

struct FontFace;

// Cell metrics in pixels, in the sense of the design's TEXTMETRIC.
struct TextFontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 1;
  int maxCharWidth = 1;
  int weight = FW_NORMAL;
  bool fixedPitch = false;
};

struct GlyphAbc {
  int a = 0;
  int b = 0;
  int c = 0;
};

// A coverage mask of drawn text: `alpha` has `width` * `height` bytes (0 or
// 255 when drawn for a 1-bit target), placed with its top left at (`left`,
// `top`) relative to the text's reference point on the baseline.
struct TextMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;
};

// One rasterised glyph: coverage bytes, top left relative to its origin.
struct TextGlyphImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;
};

// Glyphs are rasterised up to this many pixels on each side; a larger one
// is not drawn (its advance still counts), so no font size asks for more
// memory than that.
inline constexpr int kLargestGlyphPixels = 4096;

class TextFont {
 public:
  // Resolves the logical font; never fails while any font is installed.
  static std::shared_ptr<TextFont> Create(const LOGFONTA& logical);
  // With the face name in full, when it is longer than the LOGFONT holds.
  static std::shared_ptr<TextFont> Create(const LOGFONTA& logical, const std::string& face);
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  const TextFontMetrics& GetMetrics() const { return m_metrics; }
  // The family of the face that draws the font.
  const std::string& GetFamily() const { return m_family; }
  bool IsVertical() const { return m_vertical; }
  // Advance of one character, from the unhinted outline, rounded.
  int GetAdvance(char32_t code) const;
  GlyphAbc GetAbc(char32_t code) const;
  int Measure(std::u32string_view text) const;
  // Draws `text` with its reference point (left end of the baseline) at
  // (0, 0), turned by the font's escapement. With `within` (relative to the
  // reference point) the mask covers only that part of the text.
  TextMask Render(std::u32string_view text, bool monochrome, const RECT* within = nullptr) const;
  // Hands out the glyphs of `text` one by one with the x of their origin on
  // the baseline (0 for turned glyphs, which are placed already). With
  // `within`, glyphs of unturned text that cannot reach it are skipped.
  void ForEachGlyph(std::u32string_view text, bool monochrome,
                    const std::function<void(const std::shared_ptr<const TextGlyphImage>&, int)>& use,
                    const RECT* within = nullptr) const;

 private:
  struct FaceUse;
  TextFont() = default;
  static std::shared_ptr<TextFont> Build(const LOGFONTA& logical, const std::string& face);
  FaceUse& UseFor(char32_t code, unsigned* glyph) const;
  FaceUse& AddUse(FontFace* face) const;
  int LoadAdvance(char32_t code) const;
  // The glyph with its origin at (x, y) (FreeType's y up); unturned glyphs
  // at the origin are cached.
  std::shared_ptr<const TextGlyphImage> RasteriseGlyph(char32_t code, bool monochrome, double x, double y) const;
  bool IsUpright(char32_t code) const;

  TextFontMetrics m_metrics;
  std::string m_family;
  double m_sizeX = 0;  // pixels per em, horizontally
  double m_sizeY = 0;
  double m_escapement = 0;  // radians, counter-clockwise
  bool m_vertical = false;
  bool m_emboldenSynthetic = false;
  bool m_obliqueSynthetic = false;
  static constexpr int kLatinCount = 256;  // advances kept in a plain table
  int m_latinAdvances[kLatinCount] = {};

  FaceUse* m_primary = nullptr;  // set once at creation: read without the lock
  mutable std::mutex m_lock;     // the fallback list and the caches
  mutable std::vector<std::unique_ptr<FaceUse>> m_uses;
  mutable std::unordered_map<char32_t, int> m_advances;
  mutable std::unordered_map<char32_t, int> m_fallback;  // code -> index in m_uses
  mutable std::vector<std::string> m_fallbackFiles;
  mutable std::vector<int> m_fallbackIndexes;
  mutable std::unordered_map<uint64_t, std::shared_ptr<const TextGlyphImage>> m_glyphs;
};

// UTF-8 to code points; invalid bytes are read as Windows-1252.
std::u32string DecodeText(const char* text, size_t length);

}  // namespace vrwin
