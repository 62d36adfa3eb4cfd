// Fonts: logical fonts, the stock fonts and dialog base units.
#include <QFontMetricsF>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/win/gdi_objects.h"
#include "platform/win/gui_thread.h"

namespace vrwin {
namespace {

// Builds font objects from logical descriptions and reads them back. CreateFontA,
// CreateFontIndirectA and StockFont go through MakeFont, which pairs the LOGFONTA with a TextFont
// engine and registers the object with AddObject; when no engine can be made they get null.
// FontBaseUnits measures with the engine stored in the object, while FontFromLogical creates an
// engine just to learn its family name and then sets up a QFont. GetTextFaceA answers from the
// stored LOGFONTA, not from the engine.
HFONT MakeFont(const LOGFONTA& lf, bool stock, const char* fullFace = nullptr) {
  auto f = std::make_unique<FontObject>();
  f->logical = lf;
  f->text = fullFace ? TextFont::Create(lf, fullFace) : TextFont::Create(lf);
  // Without any installed face there is nothing to measure or draw with.
  if (!f->text) return nullptr;
  f->stock = stock;
  return static_cast<HFONT>(AddObject(std::move(f)));
}

// The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
// stays terminated.
LOGFONTA Logical(int height, int weight, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = ANSI_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace

QFont FontFromLogical(const LOGFONTA& lf) {
  EnsureApplication();
  const std::shared_ptr<TextFont> engine = TextFont::Create(lf);
  QFont font(engine ? QString::fromStdString(engine->GetFamily()) : QStringLiteral("DejaVu Sans"));
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
  // Weight 0 counts as FW_NORMAL (400); other values are held to 100 to 900, so 1000 becomes 900.
  font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight ? lf.lfWeight : FW_NORMAL, 100, 900)));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  int pixels = 13;
  if (lf.lfHeight < 0) {
    pixels = -lf.lfHeight;  // the character height (em)
  } else if (lf.lfHeight > 0) {
    // A positive height is the cell height (ascent + descent).
    QFont probe = font;
    // Measuring at 100 pixels gives the ratio of cell to em. With ascent 93 and descent 24 there,
    // a cell of 16 gives 1600 / 117 = 13.7, rounded to 14 pixels.
    probe.setPixelSize(100);
    const QFontMetricsF fm(probe);
    pixels = std::max(1, static_cast<int>(lf.lfHeight * 100.0 / (fm.ascent() + fm.descent()) + 0.5));
  }
  font.setPixelSize(std::max(pixels, 1));
  return font;
}

HFONT StockFont(int index) {
  static HFONT fonts[20] = {};
  static std::once_flag once;
  // The handles are made once, on first use, and shared by later callers. Slots not assigned here
  // stay null, so the index of a stock object that is no font yields null.
  std::call_once(once, [] {
    const HFONT system = MakeFont(Logical(16, FW_BOLD, "System"), true);
    const HFONT fixed = MakeFont(Logical(-12, FW_NORMAL, "Courier New"), true);
    fonts[SYSTEM_FONT] = system;
    fonts[DEVICE_DEFAULT_FONT] = system;
    fonts[DEFAULT_GUI_FONT] = MakeFont(Logical(-11, FW_NORMAL, "MS Shell Dlg"), true);
    fonts[ANSI_VAR_FONT] = MakeFont(Logical(-11, FW_NORMAL, "MS Sans Serif"), true);
    fonts[ANSI_FIXED_FONT] = fixed;
    fonts[OEM_FIXED_FONT] = fixed;
    fonts[SYSTEM_FIXED_FONT] = fixed;
  });
  return index >= 0 && index < 20 ? fonts[index] : nullptr;
}

SIZE FontBaseUnits(HFONT font) {
  FontObject* f = AsObject<FontObject>(font, GdiKind::Font);
  if (!f) f = AsObject<FontObject>(StockFont(SYSTEM_FONT), GdiKind::Font);
  const int alphabet = f->text->Measure(U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The string holds 52 letters, so this is their average width, rounded: a total of 338 gives 338
  // / 26 = 13, then 14 / 2 = 7.
  return SIZE{(alphabet / 26 + 1) / 2, f->text->GetMetrics().height};
}

}  // namespace vrwin

using namespace vrwin;

HFONT CreateFontIndirectA(const LOGFONTA* font) { return font ? MakeFont(*font, false) : nullptr; }

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  // The face is kept in full, whatever its length.
  return MakeFont(lf, false, faceName);
}

int GetTextFaceA(HDC dc, int bufferMax, LPSTR face) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  // The read stops at LF_FACESIZE because a caller's LOGFONTA may fill the array without a
  // terminator.
  const std::string name(CurrentFont(*d)->logical.lfFaceName,
                         strnlen(CurrentFont(*d)->logical.lfFaceName, LF_FACESIZE));
  // A null buffer asks for the size with the terminator; a copy returns the count without it.
  // "Courier New" gives 12 for the query, while a buffer of 8 receives "Courier" and returns 7.
  if (!face) return static_cast<int>(name.size()) + 1;
  if (bufferMax <= 0) return 0;
  const size_t n = std::min(name.size(), static_cast<size_t>(bufferMax - 1));
  name.copy(face, n);
  face[n] = '\0';
  return static_cast<int>(n);
}
