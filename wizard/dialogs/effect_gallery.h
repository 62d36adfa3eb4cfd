// The Effects dialog's gallery: one square tile per entry of the effect
// list, with the entry's picture and its name below, the selected tile
// framed in red. A click strictly inside a tile selects it; nothing else
// reacts. The list is read, and the tiles laid out, once when the window
// is made.
#pragma once

#include <vector>

#include "shell/framework/taf_wnd.h"
#include "wizard/dialogs/effect_gallery_geometry.h"

class CEffectsDlg;
class ClBitmap;

class CEffectGallery : public CTAFWnd {
 public:
  static constexpr BYTE kNoPictureGrey = 128;

  explicit CEffectGallery(CEffectsDlg* owner) : m_owner(owner) {}
  ~CEffectGallery() override;

  // A visible child with sibling clipping; the owner reads its list while
  // the window is made.
  BOOL Create(const RECT& rect, CWnd* parent, UINT id);

  // Lays out `count` tiles over the client area and starts an empty picture
  // list of tile-sized pictures.
  void Layout(int count);
  // The next entry's picture, stretched to the tile; without one (null or
  // no pixels), or when its tile picture cannot be made, the tile is grey.
  void AddPicture(const ClBitmap* picture);
  // The entry's picture in GetPictures(); -1 when it has none.
  int GetTilePicture(int entry) const;

  RECT GetTileRect(int index) const;
  const GalleryGeometry& GetGeometry() const { return m_geometry; }
  int GetTileSize() const { return m_geometry.tileSize; }
  int GetEntryCount() const { return m_count; }
  int GetSelected() const { return m_selected; }
  HIMAGELIST GetPictures() const { return m_pictures; }

  void Draw(CDC* dc, const RECT* rect) override;
  // Draws over the whole client area.
  void Paint(CDC* dc);

 protected:
  void OnCreate();
  LRESULT OnLButtonDown(WPARAM, LPARAM point);
  void DrawName(HDC dc, const RECT& tile, const char* name) const;

  CEffectsDlg* m_owner;
  int m_selected = 0;
  int m_count = 0;
  GalleryGeometry m_geometry;
  HIMAGELIST m_pictures = nullptr;
  // Entry by entry, as added: a picture that could not be made must not
  // move the later entries' pictures onto the wrong tiles.
  std::vector<int> m_tilePictures;

  DECLARE_MESSAGE_MAP()
};
