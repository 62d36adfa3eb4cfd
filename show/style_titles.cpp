// The style's titles: the classes of a title text, the title colour that
// stands out against the picture, and the title edits that keep a fitting
// preset.
#include "core/exception.h"
#include "core/module.h"
#include "imaging/bitmap.h"
#include "imaging/tpl/image.h"
#include "show/scene.h"
#include "show/style.h"

namespace {

// Both limits are inclusive: 3 words and 20 characters still make a short line, while a 4th word
// or a 21st character makes a long one.
constexpr int kShortLineWords = 3;
constexpr int kShortLineChars = 20;
constexpr UINT kFewLines = 3;
constexpr UINT kFewLinesBytes = 80;
constexpr UINT kSomeLines = 6;
constexpr UINT kSomeLinesBytes = 200;
// A picture whose mean luma is at most this gets the light colour.
constexpr uint64_t kDarkPictureLuma = 128;
constexpr int kYuy2BytesPerPixel = 2;

// The face bit of a font: vertical faces begin with '@'.
int FaceCaps(const ClTitleFont& font) { return font.IsVertical() ? TEXT_CAPS_VERTICAL : TEXT_CAPS_HORIZONTAL; }

// The mean luma of a picture, or -1 when it has no pixels.
int64_t MeanLuma(const ClBitmap& picture) {
  // -1 lies outside the 0 to 255 of a real mean, so a caller can tell a picture without pixels
  // from a black one.
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return -1;
  TPLImage yuy2{};
  if (TPLCreateImage(&yuy2, picture.width, picture.height, TPL_FORMAT_YUY2) != 0 || !yuy2.pixels) return -1;
  int64_t mean = -1;
  if (TPLConvertImage(&yuy2, &picture) == 0) {
    uint64_t sum = 0;
    for (int y = 0; y < yuy2.height; ++y) {
      const uint8_t* row = yuy2.pixels + static_cast<ptrdiff_t>(y) * yuy2.stride;
      // YUY2 stores two bytes a pixel with the luma first, so a step of two bytes reads the luma
      // and passes over the chroma between.
      for (int x = 0; x < yuy2.width; ++x) sum += row[x * kYuy2BytesPerPixel];
    }
    mean = static_cast<int64_t>(sum / (static_cast<uint64_t>(yuy2.width) * static_cast<uint64_t>(yuy2.height)));
  }
  (void)TPLFreeImage(&yuy2);
  return mean;
}

}  // namespace

int ClStyle::ClassifyTitleText(ClScene* scene, const char* text) {
  const ClString title(text ? text : "");
  int caps = title.CountWords(0) > kShortLineWords || title.CountChars(0) > kShortLineChars ? TEXT_CAPS_LONG_LINE
                                                                                            : TEXT_CAPS_SHORT_LINE;
  const UINT lines = title.CountLines();
  const UINT bytes = title.GetLength();
  // Lines and bytes must both fit a class: 2 lines of 90 bytes are too long for few lines and
  // count as some lines, 2 lines of 201 bytes as many. A single line is not tested for its bytes.
  if (lines == 1) {
    caps |= TEXT_CAPS_ONE_LINE;
  } else if (lines <= kFewLines && bytes <= kFewLinesBytes) {
    caps |= TEXT_CAPS_FEW_LINES;
  } else if (lines <= kSomeLines && bytes <= kSomeLinesBytes) {
    caps |= TEXT_CAPS_SOME_LINES;
  } else {
    caps |= TEXT_CAPS_MANY_LINES;
  }
  // The result joins three choices: line length, line count and the face of the font the scene has
  // or would get. For a scene without a title this lookup also updates the colour of m_titleFont.
  ClTitleFont font;
  (void)GetTitleFont(scene, font);
  return caps | FaceCaps(font);
}

void ClStyle::ChooseTitleColour(ClScene* scene, ClTitleFont& font) {
  const ClBitmap* thumb = scene ? scene->GetImageInfo() : nullptr;
  const int64_t luma = thumb ? MeanLuma(*thumb) : -1;
  // The choice is written to the style's own font and stays there. With no measurable picture the
  // font therefore keeps the colour chosen last. A mean of 128 gives m_lightColor, 129
  // m_darkColor.
  if (luma >= 0) m_titleFont.SetColor(static_cast<uint64_t>(luma) <= kDarkPictureLuma ? m_lightColor : m_darkColor);
  font.Assign(m_titleFont);
}

int ClStyle::GetTitleFont(ClScene* scene, ClTitleFont& font) {
  if (scene && scene->GetTitle()) {
    font.Assign(scene->GetTitleFont());
    return 1;
  }
  ChooseTitleColour(scene, font);
  return 0;
}

void ClStyle::SetTitleFont(ClScene* scene, ClTitleFont font) {
  if (!scene) return;
  scene->SetTitleFont(font);
  // A locked preset stays even when it does not offer the direction of the new face; the font
  // itself is already stored.
  if (scene->GetFlags() & SCENE_LOCK_TITLE_PRESET) return;
  if (!(scene->GetTitleCaps() & FaceCaps(font))) PickTitle(scene);
}

void ClStyle::SetTitleText(ClScene* scene, const char* text) {
  if (!scene || !text) return;
  if (*text) {
    const int textCaps = ClassifyTitleText(scene, text);
    const int present = scene->GetTitle() ? scene->GetTitleCaps() : 0;
    // The preset must offer every bit of the text; sharing some of them is not enough.
    if ((present & textCaps) != textCaps) {
      try {
        PickTitleFor(scene, textCaps);
        // Caps of 0 stand for a scene that had no title, so it gets the style's font and timing.
        // When one preset replaces another, this step is skipped.
        if (present == 0) {
          ClTitleFont font;
          ChooseTitleColour(scene, font);
          scene->SetTitleFont(font);
          scene->SetTitleTiming(m_titleDelay);
        }
      } catch (const ClErrNonFatal& error) {
        // A failed pick ends here: the error is reported without an owner window and a title still
        // present is removed, yet the text is stored below.
        error.Report(nullptr);
        if (scene->GetTitle()) scene->RemoveTitle();
      }
    }
  }
  scene->SetTitleText(text);
}
