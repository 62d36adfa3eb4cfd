/*
 * Draws a picture repeated in a grid over part of a frame, with an opacity that changes over time.
 * Load takes one use of the picture from the resource store; Render turns the tracks into a pixel
 * rectangle at the title's time, and DrawTiles lays a cached mosaic of that size over the frame.
 * BuildCache remakes the mosaic when the size changes. The lock covers the picture pointer, the
 * size ratio and the cache, which loading, resetting and rendering share.
 */
#include "titles/title_image_tile.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "imaging/pixel_ops.h"
#include "media/res_image_prep.h"
#include "media/resource_manager.h"
#include "titles/object_tracks.h"
#include "titles/title_caption.h"

using namespace titleparts;

namespace {

// Negative marks a side that is not given, which Render derives from the other one.
constexpr double kDefaultSize = -1.0;

// Tile counts below 1 read as 1.
int TileCount(DWORD stored) { return std::max(1, static_cast<int>(stored)); }

}  // namespace

ClTitleImageTile::ClTitleImageTile(ClTitleCaption* caption) : ClTitleObject(caption) {
  m_width.SetStaticValue(kDefaultSize);
  m_height.SetStaticValue(kDefaultSize);
  m_alpha.SetStaticValue(1.0);
}

ClTitleImageTile::~ClTitleImageTile() {
  m_cache.Free();
  if (m_image) m_image->RemoveUser();
}

void ClTitleImageTile::Reset() {
  ClAutoLock lock(m_lock);
  m_cache.Free();
}

void ClTitleImageTile::PrefetchResources() {
  ClResourceManager* store = m_caption->GetResourceStore();
  if (m_image && store) store->RequestBackgroundLoad(m_image);
}

BOOL ClTitleImageTile::Load(CTAFStoreNode* node, int arg) {
  if (!node || !LoadChildTrack(node, "Position", m_position)) return FALSE;
  LoadChildTrack(node, "Width", m_width);
  LoadChildTrack(node, "Height", m_height);
  LoadChildTrack(node, "Offset", m_offset);
  LoadChildTrack(node, "Alpha", m_alpha);
  m_horizontalTiles = TileCount(node->GetDword("HorizontalTile", 1));
  m_verticalTiles = TileCount(node->GetDword("VerticalTile", 1));
  m_imageIndex = static_cast<int>(node->GetDword("ImageIndex", 0));
  ClResourceManager* store = m_caption->GetResourceStore();
  if (!store) throw ClErrConfiguration();
  ClString file;
  file.ReadValue(node, "ImageFile");
  ClResImagePrep* image = nullptr;
  double ratio = 1.0;
  if (arg && !file.IsEmpty()) {
    image = store->GetPrepImageByFile(file, nullptr);
    if (!image) throw ClErrConfiguration();
    try {
      ClResourceLock hold(image, nullptr);
      // The size as decoded: the picture itself may be another tile's
      // converted copy by now.
      (void)image->GetBitmap();
      const int width = image->GetBufferWidth();
      const int height = image->GetBufferHeight();
      // The ratio is width over height, so a 200 x 100 picture gives 2.0. A picture without a
      // usable size keeps 1.0.
      if (width > 0 && height > 0) ratio = double(width) / height;
    } catch (...) {
      // The use taken above belongs to this function until m_image holds it, so a failed decode
      // has to give it back.
      image->RemoveUser();
      throw;
    }
  } else {
    ClResource* loaded = nullptr;
    if (!store->LoadChildResource(&loaded, node, "ResImage") || !loaded) throw ClErrConfiguration();
    // The reference may lead to a resource of another type, whose use is given back before the
    // load fails.
    image = dynamic_cast<ClResImagePrep*>(loaded);
    if (!image) {
      loaded->RemoveUser();
      throw ClErrConfiguration();
    }
    ratio = node->GetDouble("SizeRatio", 1.0);
  }
  // Every size is made from the picture as loaded.
  image->SetReprepare(true);
  {
    // The new picture is swapped in once it is complete, under the lock Render holds while
    // drawing. Picture and ratio change together, so a frame cannot mix the old one with the new.
    ClAutoLock lock(m_lock);
    if (m_image) m_image->RemoveUser();
    m_image = image;
    m_sizeRatio = ratio;
  }
  // DrawTiles compares just the size of the cache, so a mosaic of the previous picture or grid
  // would be drawn again if it stayed. Reset takes the lock itself, which is why the block above
  // ends first.
  Reset();
  return TRUE;
}

BOOL ClTitleImageTile::Save(CTAFStoreNode* node, int arg) {
  if (!node) return FALSE;
  WriteTitleObjectType(node, TITLE_OBJECT_IMAGE_TILE);
  node->SetDword("HorizontalTile", static_cast<DWORD>(m_horizontalTiles));
  node->SetDword("VerticalTile", static_cast<DWORD>(m_verticalTiles));
  node->SetDouble("SizeRatio", m_sizeRatio);
  node->SetDword("ImageIndex", static_cast<DWORD>(m_imageIndex));
  if (!SaveChildTrack(node, "Position", m_position) || !SaveKeyedChildTrack(node, "Width", m_width) ||
      !SaveKeyedChildTrack(node, "Height", m_height) || !SaveKeyedChildTrack(node, "Offset", m_offset) ||
      !SaveKeyedChildTrack(node, "Alpha", m_alpha))
    return FALSE;
  // The child is created even when there is no picture to write into it.
  CTAFNodeRef reference(node->OpenOrCreateChild("ResImage"));
  if (!reference) throw ClErrProgram();
  if (!m_image) return TRUE;
  try {
    if (arg) {
      m_image->SetEmbedded();
      ClResourceLock hold(m_image, nullptr);
      m_image->Save(reference.get());
    } else {
      m_image->SaveInfo(reference.get());
    }
  } catch (const ClErrNonFatal& error) {
    // A non-fatal failure to write the picture is reported, and the object still counts as saved.
    error.Report(nullptr);
  }
  return TRUE;
}

void ClTitleImageTile::Render(const TitleRenderContext& context) {
  ClFrame* frame = context.frame;
  const int kind = frame ? frame->GetKind() : 0;
  if (frame && kind >= FRAME_ODD_FIELD && kind <= FRAME_FULL) {
    ClAutoLock lock(m_lock);
    const double t = context.time;
    const double frameW = frame->GetImage().width;
    const double frameH = FullFrameHeight(*frame);
    double scale = frame->GetScale();
    if (!(scale > 0.0)) scale = 1.0;
    // For example, with w not given, h = 100, 2 rows, 4 columns, a ratio of 1.5 and a scale of 1,
    // a tile is 50 high and 75 wide, so w becomes 300. With neither side given both stay negative,
    // and there is nothing to draw.
    double h = m_height.GetValue(t) * frameH;
    double w = m_width.GetValue(t) * frameW;
    // A side not given keeps each tile in its picture's proportions.
    if (w < 0.0)
      w = h / m_verticalTiles * (m_sizeRatio / scale) * m_horizontalTiles;
    else if (h < 0.0)
      h = w / m_horizontalTiles * m_verticalTiles / (m_sizeRatio / scale);
    const ClVector2 anchor = m_position.GetValue(t);
    const ClVector2 offset = m_offset.GetValue(t);
    const double left = frameW * anchor.x - w * offset.x;
    const double top = frameH * anchor.y - h * offset.y;
    const int x0 = SnapToPixel(left);
    const int y0 = SnapToPixel(top);
    // The size is the distance between the snapped edges, so the right and bottom edges land where
    // their own positions snap instead of depending on a separately rounded size.
    DrawTiles(frame, x0, y0, SnapToPixel(left + w) - x0, SnapToPixel(top + h) - y0, m_alpha.GetValue(t));
  }
  ClTitleObject::Render(context);
}

bool ClTitleImageTile::BuildCache(int w, int h) {
  m_cache.Free();
  // At most one tile per pixel of the area: a tile is at least a pixel, and
  // more tiles than pixels would only make a larger mosaic of the same
  // one-pixel tiles (a preset may ask for millions) to be scaled down again.
  const int columns = std::min(m_horizontalTiles, w);
  const int rows = std::min(m_verticalTiles, h);
  // Both divisors are at least 1, because DrawTiles refuses empty areas and Load keeps the counts
  // at 1 or more. Division rounds down: 3 columns in 100 pixels give tiles of 33 and a mosaic of
  // 99, which is stretched to 100 below.
  const int tileW = w / columns;
  const int tileH = h / rows;
  ClBitmap* tile = nullptr;
  ClResImageView view(m_image, &tile, tileW, tileH, TPL_FORMAT_BGRA);
  if (!tile || !tile->HasPixels() || tile->width != tileW || tile->height != tileH) return false;
  // The mosaic is then scaled to the area.
  const int mosaicW = tileW * columns;
  const int mosaicH = tileH * rows;
  ClBitmap mosaic(mosaicW, mosaicH, TPL_FORMAT_BGRA);
  if (!mosaic.HasPixels()) throw ClErrOutOfMemory();
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      TPLImage place = SubView(mosaic, column * tileW, row * tileH, tileW, tileH);
      (void)TPLConvertImage(&place, tile);
    }
  // An area that divides evenly, such as 4 columns in 120 pixels, needs no second scaling.
  if (mosaicW == w && mosaicH == h) {
    m_cache = mosaic;
    return true;
  }
  m_cache = ClBitmap(w, h, TPL_FORMAT_BGRA);
  const bool scaled = m_cache.HasPixels() && TPLConvertImage(&m_cache, &mosaic) == TPL_OK;
  mosaic.Free();
  // An empty cache makes the next draw try again instead of showing a half-made picture.
  if (!scaled) m_cache.Free();
  return scaled;
}

void ClTitleImageTile::DrawTiles(ClFrame* frame, int x, int y, int w, int h, double alpha) {
  // Written as a negation so that an opacity that is not a number is refused too.
  if (!(alpha > 0.0) || w < 1 || h < 1 || !m_image) return;
  // Position and opacity are applied after this step, so a title that merely moves or fades reuses
  // the mosaic.
  if (!m_cache.HasPixels() || m_cache.width != w || m_cache.height != h) {
    if (!BuildCache(w, h)) return;
  }
  TPLImage target, source;
  if (!PlaceOnFrame(frame->GetImage(), frame->GetKind(), x, y, m_cache, target, source)) return;
  if (alpha >= 1.0) {
    (void)AlphaOver(&target, &source);
    return;
  }
  // The area turns opaque, and the tile fades in through its own alpha
  // times the opacity.
  ClBitmap area(target);
  (void)area.SetOpaque();
  (void)TPLBlendImage(&target, &source, static_cast<int>(alpha * static_cast<double>(TPL_WEIGHT_FULL)));
}
