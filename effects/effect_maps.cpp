/*
 * Holds, loads, saves, turns and tiles the pictures that texture effects draw with. A ClMapHolder
 * owns one use of a resource: Adopt and Take move a use in, and Reset or the destructor gives it
 * back. ClTurnableMask builds on two such holders, and its TurnTo makes turned masks from the
 * first one through TurnMask. The bitmaps returned by CopyMaskPicture and StoredPicture belong to
 * the caller, who must free them. Both tiled drawing functions split their rectangle with
 * ForEachTile.
 */
#include "effects/effect_maps.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "imaging/pixel_ops.h"
#include "media/resource_manager.h"

namespace {

constexpr int kQuarterTurns = 4;

// The code that undoes a rotation code.
int Inverse(int code) {
  if (code == ROTATE_CLOCKWISE) return ROTATE_COUNTERCLOCKWISE;
  if (code == ROTATE_COUNTERCLOCKWISE) return ROTATE_CLOCKWISE;
  return code;
}

bool IsQuarterTurn(int code) { return code >= ROTATE_COPY && code <= ROTATE_COUNTERCLOCKWISE; }

// Turns the picture by the code into a new picture that replaces it.
bool Turn(ClBitmap& picture, int code) {
  if (code == ROTATE_COPY) return true;
  const bool swap = code == ROTATE_CLOCKWISE || code == ROTATE_COUNTERCLOCKWISE;
  // A quarter turn swaps width and height; on a failure below the caller's picture stays
  // untouched.
  ClBitmap turned(swap ? picture.height : picture.width, swap ? picture.width : picture.height, picture.format);
  if (!turned.HasPixels()) return false;
  if (!RotateImage(&turned, &picture, code)) {
    turned.Free();
    return false;
  }
  // The old pixels go first, then picture takes over those of turned, which must not be freed
  // after this.
  picture.Free();
  picture = turned;
  return true;
}

}  // namespace

void ClMapHolder::Reset() {
  if (m_map) m_map->RemoveUser();
  m_map = nullptr;
}

void ClMapHolder::Take(ClMapHolder& other) {
  // Without this test Reset would drop the very use that is being moved.
  if (&other == this) return;
  Reset();
  m_map = other.m_map;
  other.m_map = nullptr;
}

void ClMapHolder::MarkEmbedded() const {
  if (m_map) m_map->SetEmbedded();
}

void ClMapHolder::Adopt(ClResImagePrep* map) {
  Reset();
  m_map = map;
  // The preparation mark: every other size is made from the picture as
  // loaded, so what a frame gets does not depend on the sizes asked for before.
  if (m_map) m_map->SetReprepare(true);
}

bool ClMapHolder::Load(ClResourceManager* resources, CTAFStoreNode* node, const char* child) {
  if (!node) return false;
  CTAFNodeRef reference(node->OpenKey(child));
  if (!reference) return false;
  ClResource* loaded = nullptr;
  if (!resources->LoadChildResource(&loaded, reference.get(), "ResImage") || !loaded) throw ClErrConfiguration();
  // The use goes back on every way out but the one that keeps it.
  ClMapHolder held;
  held.m_map = dynamic_cast<ClResImagePrep*>(loaded);
  if (!held) {
    // The cast failed, so held has nothing to give back and the use is returned through the base
    // pointer.
    loaded->RemoveUser();
    throw ClErrConfiguration();
  }
  // The picture must load now: a map that fails later would fail every
  // frame. A picture that cannot be read is reported as what it is.
  bool usable = false;
  {
    // Held, not borrowed: a borrow would convert the shared copy in place.
    ClResourceLock hold(held.m_map, nullptr);
    try {
      usable = held.m_map->GetBitmap()->HasPixels();
    } catch (const ClErrBitmap&) {
      usable = false;
    }
  }
  if (!usable) throw ClErrConfiguration();
  Adopt(held.m_map);
  // The use now belongs to this holder; held must forget it or its destructor would give it back a
  // second time.
  held.m_map = nullptr;
  return true;
}

bool ClMapHolder::Save(CTAFStoreNode* node, const char* child) const {
  if (!m_map || !node) return false;
  CTAFNodeRef parent(node->CreateKey(child));
  if (!parent) return false;
  CTAFNodeRef reference(parent->OpenOrCreateChild("ResImage"));
  if (!reference) return false;
  if (!m_map->SaveInfo(reference.get())) return false;
  // A map is loaded whole: the size it was last borrowed at for a frame
  // would make a reloaded map decode smaller and draw differently.
  reference->DeleteValue("ResImgBufferWidth");
  reference->DeleteValue("ResImgBufferHeight");
  return true;
}

const TPLImage* ClMapView::get() const {
  // A non-null result promises pixels and a positive size, so callers need no further check.
  if (!m_bitmap || !m_bitmap->HasPixels() || m_bitmap->width <= 0 || m_bitmap->height <= 0) return nullptr;
  return m_bitmap;
}

ClRect VisibleRect(int width, int height, double left, double top, double regionWidth, double regionHeight) {
  // For width 100, left 0.25 and regionWidth 0.5 this gives x0 = 24 and x1 = 76, so 52 columns. A
  // region wholly outside clamps both edges to the same side, which IsEmpty then catches.
  const int x0 = std::clamp(RoundToInt(width * left) - 1, 0, width);
  const int y0 = std::clamp(RoundToInt(height * top) - 1, 0, height);
  const int x1 = std::clamp(RoundToInt(width * (left + regionWidth)) + 1, 0, width);
  const int y1 = std::clamp(RoundToInt(height * (top + regionHeight)) + 1, 0, height);
  return ClRect{x0, y0, x1 - x0, y1 - y0};
}

namespace {

// Calls draw(x, y, w, h, tx, ty) for every piece of the rectangle that one
// copy of the tiled texture covers: (tx, ty) is where the piece starts in it.
template <class Draw>
void ForEachTile(const ClRect& rect, int tileWidth, int tileHeight, int xOffset, int yOffset, Draw draw) {
  // The callers bring the offsets into range with WrapOffset, and the rectangle must not start
  // below 0, since % would then give a negative start.
  int ty = (rect.y + yOffset) % tileHeight;
  for (int y = rect.y; y < rect.y + rect.height;) {
    const int h = std::min(tileHeight - ty, rect.y + rect.height - y);
    // Only the first piece of a row starts inside the tile: x = 10, offset 5, width 20 and a tile
    // of 8 give tx = 7 and pieces of 1, 8, 8 and 3.
    int tx = (rect.x + xOffset) % tileWidth;
    for (int x = rect.x; x < rect.x + rect.width;) {
      const int w = std::min(tileWidth - tx, rect.x + rect.width - x);
      draw(x, y, w, h, tx, ty);
      x += w;
      tx = 0;
    }
    y += h;
    ty = 0;
  }
}

}  // namespace

void AlphaOverTiled(TPLImage* destination, const ClRect& rect, const TPLImage* texture, int xOffset, int yOffset) {
  if (rect.IsEmpty() || !texture || texture->width <= 0 || texture->height <= 0) return;
  ForEachTile(rect, texture->width, texture->height, WrapOffset(xOffset, texture->width),
              WrapOffset(yOffset, texture->height), [&](int x, int y, int w, int h, int tx, int ty) {
                TPLImage target = SubView(*destination, x, y, w, h);
                const TPLImage piece = SubView(*texture, tx, ty, w, h);
                (void)AlphaOver(&target, &piece);
              });
}

void CompositeTiled(TPLImage* destination, const TPLImage* source, const TPLImage* mask, const ClRect& rect,
                    const TPLImage* texture, int xOffset, int yOffset) {
  if (rect.IsEmpty() || !texture || texture->width <= 0 || texture->height <= 0) return;
  ForEachTile(rect, texture->width, texture->height, WrapOffset(xOffset, texture->width),
              WrapOffset(yOffset, texture->height), [&](int x, int y, int w, int h, int tx, int ty) {
                TPLImage target = SubView(*destination, x, y, w, h);
                // Source and mask are read at the destination's own coordinates; only the texture
                // repeats.
                const TPLImage under = SubView(*source, x, y, w, h);
                const TPLImage weights = SubView(*mask, x, y, w, h);
                const TPLImage piece = SubView(*texture, tx, ty, w, h);
                (void)CompositeThroughMask(const_cast<TPLImage*>(&under), &weights, &piece, &target);
              });
}

ClMaskBox FindMaskBox(const TPLImage& mask) {
  int first = -1, last = -1, left = mask.width, right = -1;
  for (int y = 0; y < mask.height; ++y) {
    // One byte per pixel is read, so the mask must be 8-bit grey; stride steps over any row
    // padding.
    const uint8_t* row = mask.pixels + static_cast<ptrdiff_t>(y) * mask.stride;
    int x0 = -1, x1 = -1;
    for (int x = 0; x < mask.width; ++x) {
      if (row[x]) {
        if (x0 < 0) x0 = x;
        x1 = x;
      }
    }
    if (x0 < 0) continue;
    if (first < 0) first = y;
    last = y;
    left = std::min(left, x0);
    right = std::max(right, x1);
  }
  ClMaskBox box;
  if (first < 0 || mask.width <= 0 || mask.height <= 0) {
    box.left = box.top = 1;
    box.width = box.height = -1;
    return box;
  }
  box.left = static_cast<double>(left) / mask.width;
  box.top = static_cast<double>(first) / mask.height;
  // Last minus first, without adding 1: columns 20 to 59 of 100 give left 0.2 and width 0.39, and
  // a single column gives 0. Users must add a margin, as RenderPicture does.
  box.width = static_cast<double>(right - left) / mask.width;
  box.height = static_cast<double>(last - first) / mask.height;
  return box;
}

ClBitmap CopyMaskPicture(ClResImagePrep* mask) {
  ClMapView view(mask, -1, -1, TPL_FORMAT_GRAY);
  if (!view.HasPixels()) return ClBitmap();
  // The view is only borrowed for this scope, so its pixels are copied out.
  ClBitmap picture(view.get()->width, view.get()->height, TPL_FORMAT_GRAY);
  if (!picture.HasPixels()) throw ClErrOutOfMemory();
  (void)TPLCopyImage(&picture, view.get());
  return picture;
}

ClBitmap StoredPicture(ClResImagePrep* map, int format) {
  ClBitmap stored;
  if (!map) return stored;
  map->LoadCopy(stored);
  if (!stored.HasPixels() || stored.format == format) return stored;
  ClBitmap converted(stored.width, stored.height, format);
  const bool ok = converted.HasPixels() && TPLConvertImage(&converted, &stored) == TPL_OK;
  // Done with on both paths, since only converted can be returned from here.
  stored.Free();
  if (!ok) {
    converted.Free();
    throw ClErrOutOfMemory();
  }
  return converted;
}

ClResImagePrep* MaskLike(ClResourceManager* resources, ClBitmap* picture, ClResImagePrep* like) {
  ClResImagePrep* result = resources->CreatePrepImage(picture, nullptr);
  if (result && like && like->IsEmbedded()) result->SetEmbedded();
  return result;
}

ClResImagePrep* TurnMask(ClResourceManager* resources, ClResImagePrep* mask, int from, int to) {
  if (!mask) return nullptr;
  ClBitmap picture = CopyMaskPicture(mask);
  // Named by address, so it frees whatever picture holds after Turn has replaced it.
  ClBitmapsFreedAtEnd freer{&picture};
  if (!picture.HasPixels()) return nullptr;
  bool turned;
  if (IsQuarterTurn(from) && IsQuarterTurn(to)) {
    // Works only while the codes count quarter turns from 0 at ROTATE_COPY. The added
    // kQuarterTurns and second remainder keep the result in 0 to 3: from 3 to 1 is -2, which
    // becomes 2.
    turned = Turn(picture, ((to - from) % kQuarterTurns + kQuarterTurns) % kQuarterTurns);
  } else {
    // With a code outside the quarter turns, the old turn is undone first and the new one applied
    // to the result.
    turned = Turn(picture, Inverse(from)) && Turn(picture, to);
  }
  if (!turned) return nullptr;
  return MaskLike(resources, &picture, mask);
}

void ClTurnableMask::Adopt(ClResImagePrep* mask, int rotation) {
  m_unturned.Reset();
  m_mask.Adopt(mask);
  m_rotation = rotation;
}

void ClTurnableMask::Take(ClMapHolder& mask) {
  m_unturned.Reset();
  m_mask.Take(mask);
}

void ClTurnableMask::MarkEmbedded() const {
  m_mask.MarkEmbedded();
  m_unturned.MarkEmbedded();
}

bool ClTurnableMask::TurnTo(ClResourceManager* resources, int rotation) {
  if (rotation == m_rotation) return false;
  if (!m_mask) {
    m_rotation = rotation;
    return false;
  }
  if (!m_unturned) {
    // Both holders now share one resource, and each gives back its own use, hence the extra one.
    m_mask.get()->AddUser();
    m_unturned.Adopt(m_mask.get());
    m_unturnedRotation = m_rotation;
  }
  if (rotation == m_unturnedRotation) {
    m_unturned.get()->AddUser();
    m_mask.Adopt(m_unturned.get());
  } else {
    // Turned from the first mask, not the current one: after a turn from 0 to 1, a turn to 2 goes
    // from 0 to 2.
    ClResImagePrep* turned = TurnMask(resources, m_unturned.get(), m_unturnedRotation, rotation);
    // The old mask and m_rotation stay, so a later call with the same code tries again.
    if (!turned) return false;
    m_mask.Adopt(turned);
  }
  m_rotation = rotation;
  return true;
}
