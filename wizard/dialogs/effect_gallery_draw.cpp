// Painting the gallery: the gradient, each tile's name below it, the red
// frame of the selected tile, then the pictures over the frame.
#include <cstring>

#include "imaging/rgb.h"
#include "shell/framework/drawing.h"
#include "ui/classlib/gdi_objects.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/dialogs/effect_gallery.h"
#include "wizard/dialogs/effects_dlg.h"

namespace {

constexpr int kBackgroundColor = 0;
// The skin's text colour: it stands out from the gradient around colour 0.
constexpr int kNameColor = 7;
constexpr int kNameBackColor = 20;
constexpr TUISTYLE kModuleStyle = 4;
constexpr int kGradientShift = 20;
constexpr int kNameGap = 5;  // between a tile's bottom and its name's top
constexpr COLORREF kSelectionColor = RGB(255, 0, 0);

COLORREF Shifted(COLORREF color, int amount) {
  ClRgb rgb(color);
  rgb.Add(amount);
  return RGB(rgb.bytes[0], rgb.bytes[1], rgb.bytes[2]);
}

// A copy of a font: the gallery draws with its own handle.
HFONT CopyOf(HFONT font) {
  LOGFONTA logical{};
  if (!font || !::GetObjectA(font, sizeof logical, &logical)) return nullptr;
  return ::CreateFontIndirectA(&logical);
}

}  // namespace

void CEffectGallery::Draw(CDC* dc, const RECT*) { Paint(dc); }

void CEffectGallery::Paint(CDC* dc) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const COLORREF skin = TUIGetColor(kBackgroundColor, kModuleStyle);
  GradientFillRect(dc, client, Shifted(skin, kGradientShift), Shifted(skin, -kGradientShift), FALSE);
  CFont font;
  font.Attach(CopyOf(reinterpret_cast<HFONT>(::SendMessageA(m_owner->m_hWnd, WM_GETFONT, 0, 0))));
  HDC hdc = dc->GetSafeHdc();
  CSelectGuard selected(hdc, font.GetSafeHandle());
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, TUIGetColor(kNameColor, kModuleStyle));
  ::SetBkColor(hdc, TUIGetColor(kNameBackColor, kModuleStyle));
  const std::vector<EffectEntry>& entries = m_owner->GetEntries();
  for (size_t i = 0; i < m_geometry.tiles.size(); ++i) {
    const RECT& tile = m_geometry.tiles[i];
    if (i < entries.size()) DrawName(hdc, tile, entries[i].name.c_str());
    if (static_cast<int>(i) == m_selected) dc->FillSolidRect(GallerySelectionRect(tile), kSelectionColor);
    const int picture = GetTilePicture(static_cast<int>(i));
    if (picture >= 0)
      ::ImageList_Draw(m_pictures, picture, hdc, tile.left, tile.top, ILD_NORMAL);
    else
      dc->FillSolidRect(tile, RGB(kNoPictureGrey, kNoPictureGrey, kNoPictureGrey));
  }
}

void CEffectGallery::DrawName(HDC dc, const RECT& tile, const char* name) const {
  if (!name || !*name) return;
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  // Centred under the tile, the baseline one text height and a gap below it.
  const UINT oldAlign = ::SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  ::TextOutA(dc, (tile.left + tile.right) / 2, tile.bottom + metrics.tmHeight + kNameGap, name,
             static_cast<int>(std::strlen(name)));
  ::SetTextAlign(dc, oldAlign);
}
