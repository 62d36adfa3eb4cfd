// The pictures the texture effects (bump and light map, clouds, snow) keep
// in the resource store: loading them from a node's "<child>/ResImage",
// saving their references, borrowing them, and drawing them tiled.
#pragma once

#include <initializer_list>

#include "effects/effect_pictures.h"
#include "media/res_image_prep.h"

class ClBitmap;
class ClResourceManager;
class CTAFStoreNode;

// One use of a prepared picture, given back with the holder.
class ClMapHolder {
 public:
  ClMapHolder() = default;
  ~ClMapHolder() { Reset(); }
  ClMapHolder(const ClMapHolder&) = delete;
  ClMapHolder& operator=(const ClMapHolder&) = delete;
  ClResImagePrep* get() const { return m_map; }
  explicit operator bool() const { return m_map != nullptr; }
  // Gives the use back.
  void Reset();
  // Takes over the other's use; the other holds nothing after.
  void Take(ClMapHolder& other);
  // Loads the map the node's child references, when the child exists: false
  // when it does not; ClErrConfiguration when the reference cannot be
  // loaded, is no prepared picture or has no pixels.
  bool Load(ClResourceManager* resources, CTAFStoreNode* node, const char* child);
  // Writes the reference keys into "<child>/ResImage"; false without a map.
  bool Save(CTAFStoreNode* node, const char* child) const;
  // Takes over a use the caller holds.
  void Adopt(ClResImagePrep* map);
  // Sets the map's embed mark, when there is a map.
  void MarkEmbedded() const;

 private:
  ClResImagePrep* m_map = nullptr;
};

// A map borrowed for a scope at a size and format (-1, -1: as it is now).
class ClMapView {
 public:
  ClMapView(ClResImagePrep* map, int width, int height, int format) : m_view(map, &m_bitmap, width, height, format) {}
  const TPLImage* get() const;
  bool HasPixels() const { return get() != nullptr; }

 private:
  ClBitmap* m_bitmap = nullptr;
  ClResImageView m_view;
};

// A pixel rectangle.
struct ClRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool IsEmpty() const { return width < 1 || height < 1; }
};

// The visible rectangle of a w x h picture for a region in fractions:
// rounded out by one pixel on each side and clamped to the picture.
ClRect VisibleRect(int width, int height, double left, double top, double regionWidth, double regionHeight);

// Lays the texture, tiled from (xOffset, yOffset) with wrap-around, over
// the rectangle of the destination through the texture's alpha.
void AlphaOverTiled(TPLImage* destination, const ClRect& rect, const TPLImage* texture, int xOffset, int yOffset);
// The same through the texture's alpha times the mask (the destination's size):
// destination = source with the texture composited over it.
void CompositeTiled(TPLImage* destination, const TPLImage* source, const TPLImage* mask, const ClRect& rect,
                    const TPLImage* texture, int xOffset, int yOffset);

// The bounding box of a grey picture's nonzero pixels in fractions of it;
// without any: left = top = 1 and negative width and height.
struct ClMaskBox {
  double left = 0, top = 0, width = 1, height = 1;
};
ClMaskBox FindMaskBox(const TPLImage& mask);

// A new mask (one use for the caller) holding the mask's picture turned
// from one rotation code to another, marked as the mask was; null when the
// mask has no picture. A new resource rather than the old one written back:
// a picture kept in memory cannot take a turned size in place.
ClResImagePrep* TurnMask(ClResourceManager* resources, ClResImagePrep* mask, int from, int to);

// Frees the bitmaps it names when the scope ends, however it ends.
class ClBitmapsFreedAtEnd {
 public:
  static constexpr int kMaxBitmaps = 3;
  ClBitmapsFreedAtEnd(std::initializer_list<ClBitmap*> bitmaps) {
    for (ClBitmap* bitmap : bitmaps)
      if (m_count < kMaxBitmaps) m_bitmaps[m_count++] = bitmap;
  }
  ClBitmapsFreedAtEnd(const ClBitmapsFreedAtEnd&) = delete;
  ClBitmapsFreedAtEnd& operator=(const ClBitmapsFreedAtEnd&) = delete;
  ~ClBitmapsFreedAtEnd() {
    for (int i = 0; i < m_count; ++i) m_bitmaps[i]->Free();
  }

 private:
  ClBitmap* m_bitmaps[kMaxBitmaps] = {};
  int m_count = 0;
};

// The mask's picture as a new 8-bit picture at its size as prepared now (the
// caller frees it); a picture without pixels when the mask has none.
ClBitmap CopyMaskPicture(ClResImagePrep* mask);
// A map's picture as stored, whatever size frames last prepared it at, in
// the format (the caller frees it); a picture without pixels when there is
// none.
ClBitmap StoredPicture(ClResImagePrep* map, int format);
// A new mask (one use for the caller) holding the picture, embedded when
// `like` is; null when the store makes none.
ClResImagePrep* MaskLike(ClResourceManager* resources, ClBitmap* picture, ClResImagePrep* like);

// A mask that follows the scene picture's rotation. The store may keep
// pictures lossily, so every turn starts from the mask as it was first
// turned away from, and turning back to that code gives that very mask.
class ClTurnableMask {
 public:
  ClMapHolder& Held() { return m_mask; }
  ClResImagePrep* get() const { return m_mask.get(); }
  explicit operator bool() const { return static_cast<bool>(m_mask); }
  int GetRotation() const { return m_rotation; }
  void SetRotation(int rotation) { m_rotation = rotation; }
  // A new mask for the rotation code (the caller's use is taken over).
  void Adopt(ClResImagePrep* mask, int rotation);
  void Take(ClMapHolder& mask);
  // True when the mask changed.
  bool TurnTo(ClResourceManager* resources, int rotation);
  // Holds a new mask for the current rotation (the caller's use is taken over).
  void Replace(ClResImagePrep* mask) { Adopt(mask, m_rotation); }
  // Marks the mask and the copy it turns from.
  void MarkEmbedded() const;

 private:
  ClMapHolder m_mask;
  ClMapHolder m_unturned;
  int m_rotation = 0;
  int m_unturnedRotation = 0;
};
