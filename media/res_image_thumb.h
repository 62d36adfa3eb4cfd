// Storyboard photos and prepared pictures, the two ways the program draws a
// picture resource.
//
// A thumbnail image (ClResImageThumb) is the picture of a scene. Besides the
// decoded picture it keeps a thumbnail of at most 200 x 200 pixels that
// survives unloading and is saved in the project file, a pyramid of up to
// eight copies each 0.72 times the size of the one before (a frame is drawn
// from the smallest copy wide enough), and the picture's corrections, which
// are applied whenever it is decoded. During an export it decodes pictures
// only as wide as the output needs.
//
// A prepared image (ClResImagePrep) is a picture used at the frame's own
// size and format (masks, maps, title images, the background): it converts
// its decoded picture in place to the size and format last asked for and
// shares that copy among concurrent views; other requests get private
// converted copies.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "media/image_correction.h"
#include "media/res_image.h"

class ClResImageThumb : public ClResImage {
 public:
  static constexpr int kPyramidLevels = 8;
  static constexpr int kThumbnailSide = 200;

  explicit ClResImageThumb(ClResourceManager* manager);
  ~ClResImageThumb() override;

  bool LoadInfo(CTAFStoreNode* node) override;
  int64_t GetMemorySize() override;
  int GetType() const override { return RESOURCE_TYPE_THUMB_IMAGE; }
  void Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void LoadData(ClProgress* progress) override;
  void UnloadData() override;
  bool TryUnloadData() override;
  void SetFromBitmap(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory) override;
  void SetFromFile(const char* path, ClProgress* progress) override;
  // Links the replacement file and remakes the thumbnail from it.
  void Relink(const char* path) override;

  // Decodes afresh with the current corrections and remakes the thumbnail.
  void Rebuild(ClProgress* progress);
  int GetRotation() const;
  // The corrections turn their red-eye boxes too; the caller rebuilds.
  int SetRotation(int quarterTurns);
  // Makes the thumbnail when it is missing (always with force).
  void EnsureThumbnail(ClProgress* progress, bool force);
  // The bitmap to draw the width from; with noLoad a picture that is not
  // loaded gives the thumbnail (usedThumb 1). Counts a view out; the caller
  // gives it back with ReturnBitmap.
  ClBitmap* GetBitmapForSize(int width, bool noLoad, int* usedThumb);
  void ReturnBitmap();
  bool HasViewsOut() const { return m_levelUses.load() != 0; }
  // The number (1..8) of the smallest level at least that wide, -1 for none.
  int FindLevel(int width);
  // The width an export at that output size needs (-1: no reduction).
  void ComputeExportSize(int outputWidth, int outputHeight);
  int GetExportWidth() const { return m_exportWidth.load(); }
  void SetExportMark(bool on) { m_exportMark.store(on ? 1 : 0); }
  bool IsOrientationApplied() const { return m_orientationApplied.load() != 0; }
  void SetOrientationApplied(bool on) { m_orientationApplied.store(on ? 1 : 0); }
  ClImageCorrection& GetCorrection() { return *m_correction; }
  // The thumbnail (no pixels until made) and a pyramid level (1..8).
  const ClBitmap& GetThumbnail() const { return m_thumbnail; }
  const ClBitmap& GetLevel(int level) const { return m_levels[level - 1]; }

  // Thumbnail size for a picture of w x h (each side at least 1).
  static void ThumbnailSize(int width, int height, int* thumbWidth, int* thumbHeight);

 private:
  // The thumbnail of a picture of fullWidth x fullHeight from a source of
  // any size showing it.
  void MakeThumbnail(const ClBitmap& source, int fullWidth, int fullHeight, bool applyCorrection, ClProgress* progress);
  // A private copy to make the thumbnail from, reduced where the decoder can.
  bool DecodeForThumbnail(ClBitmap& copy, int* fullWidth, int* fullHeight);
  void BuildPyramid(ClProgress* progress);
  void FreeLevels();
  void ReduceForExport();

  std::unique_ptr<ClImageCorrection> m_correction;
  std::atomic<int> m_levelUses{0};
  ClBitmap m_thumbnail;
  ClBitmap m_levels[kPyramidLevels];
  std::recursive_mutex m_borrowGate;
  std::recursive_mutex m_dataLock;
  std::recursive_mutex m_thumbLock;
  std::atomic<int> m_exportWidth{-1};
  std::atomic<int> m_exportMark{0};
  std::atomic<int> m_orientationApplied{0};
};

class ClResImagePrep : public ClResImage {
 public:
  explicit ClResImagePrep(ClResourceManager* manager);
  ~ClResImagePrep() override;

  int GetType() const override { return RESOURCE_TYPE_PREP_IMAGE; }
  void LoadData(ClProgress* progress) override;

  // Fills the view with the picture at w x h in the format (-1, -1: its
  // current size): the shared in-place copy or a private one.
  void Prepare(class ClResImageView* view, int width, int height, int format);
  // Set by users that edit the picture: a mismatching request always
  // reloads and converts in place.
  void SetReprepare(bool on) { m_reprepare.store(on ? 1 : 0); }
  void DropShare();
  int GetShareCount();

 private:
  void ConvertInPlace(int width, int height, int format);
  void WaitForNoSharers();

  int m_loadedWidth = 0;
  int m_loadedHeight = 0;
  int m_loadedFormat = -2;
  std::recursive_mutex m_prepareLock;
  std::atomic<int> m_reprepare{0};
  std::mutex m_shareLock;
  int m_shareCount = 0;
};

// Borrows a prepared picture at a size and format for a scope, read-only.
class ClResImageView {
 public:
  // A null resource gives a null bitmap.
  ClResImageView(ClResImagePrep* resource, ClBitmap** out, int width, int height, int format);
  ClResImageView(const ClResImageView&) = delete;
  ClResImageView& operator=(const ClResImageView&) = delete;
  virtual ~ClResImageView();

 private:
  friend class ClResImagePrep;
  ClResImagePrep* m_resource = nullptr;
  ClBitmap m_bitmap;
  int m_owned = 0;
  int m_shared = 0;
};

// Borrows a storyboard photo's best bitmap for drawing a width, read-only.
class ClResThumbView {
 public:
  // A null resource borrows nothing and leaves the out pointer unwritten.
  ClResThumbView(ClResImageThumb* resource, ClBitmap** out, int width, bool noLoad);
  ClResThumbView(const ClResThumbView&) = delete;
  ClResThumbView& operator=(const ClResThumbView&) = delete;
  virtual ~ClResThumbView();
  bool UsedThumbnail() const { return m_usedThumb != 0; }

 private:
  ClResImageThumb* m_resource = nullptr;
  int m_noLoad = 0;
  int m_usedThumb = 0;
  int m_borrowed = 0;
};
