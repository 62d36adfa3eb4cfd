// A picture of the resource store repeated in a grid of tiles, placed and
// sized in fractions of the frame and laid over it with a keyframed
// opacity: the ornaments of titles.
#pragma once

#include "core/sync.h"
#include "imaging/bitmap.h"
#include "show/key_track.h"
#include "titles/title_object.h"

class ClResImagePrep;

class ClTitleImageTile : public ClTitleObject {
 public:
  explicit ClTitleImageTile(ClTitleCaption* caption);
  ~ClTitleImageTile() override;

  // Frees the cached picture; not passed on.
  void Reset() override;
  void ResetOwn() override { Reset(); }
  // Asks the store to load the picture in the background.
  void PrefetchResources() override;
  // With a non-zero arg a non-empty "ImageFile" names the picture; else the
  // "ResImage" reference does (ClErrConfiguration when it cannot load).
  BOOL Load(CTAFStoreNode* node, int arg) override;
  // With a non-zero arg the picture's bytes go into the node.
  BOOL Save(CTAFStoreNode* node, int arg) override;
  void Render(const TitleRenderContext& context) override;

  // Draws the tiles into the area (x, y, w, h in full-frame pixels) with the
  // opacity (lock held).
  void DrawTiles(ClFrame* frame, int x, int y, int w, int h, double alpha);

  ClResImagePrep* GetImage() const { return m_image; }
  double GetSizeRatio() const { return m_sizeRatio; }

 private:
  // Builds the cache of the tiled area at w x h; false when the picture
  // cannot be had.
  bool BuildCache(int w, int h);

  ClKeyTrack2 m_position;
  ClKeyTrack2 m_offset;
  ClKeyTrack1 m_width;
  ClKeyTrack1 m_height;
  ClKeyTrack1 m_alpha;
  ClResImagePrep* m_image = nullptr;  // one use held
  int m_imageIndex = 0;
  int m_horizontalTiles = 1;
  int m_verticalTiles = 1;
  double m_sizeRatio = 1.0;
  ClCriticalSection m_lock;
  ClBitmap m_cache;  // B,G,R,A of the last drawn size
};
