// A thumbnail image (ClResImageThumb) is the picture of a scene. Besides the
// decoded picture it keeps a thumbnail of at most 200 x 200 pixels that
// survives unloading and is saved in the project file, a pyramid of up to
// eight copies each 0.72 times the size of the one before (a frame is drawn
// from the smallest copy wide enough), and the picture's corrections, which
// are applied whenever it is decoded. During an export it decodes pictures
// only as wide as the output needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/image_correction.h"
#include "media/res_image.h"
#include "platform/serving_waits.h"

class ClResImageThumb : public ClResImage {
 public:
  static constexpr int kPyramidLevels = 8;
  static constexpr int kThumbnailSide = 200;

  explicit ClResImageThumb(ClResourceManager* manager);
  ~ClResImageThumb() override;

  bool LoadInfo(CTAFStoreNode* node) override;
  int64_t GetMemorySize() override;
  int64_t GetExpectedMemorySize() const override;
  int GetType() const override { return RESOURCE_TYPE_THUMB_IMAGE; }
  void Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void LoadData(ClProgress* progress) override;
  void UnloadData() override;
  bool TryUnloadData() override;
  void SetFromBitmap(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory) override;
  void SetFromFile(const char* path, ClProgress* progress) override;
  // Links the replacement file and remakes the thumbnail from it; a file
  // that is missing or does not decode throws its picture error and
  // changes nothing.
  void Relink(const char* path) override;

  // Decodes afresh with the current corrections and remakes the thumbnail.
  void Rebuild(ClProgress* progress);
  int GetRotation() const;
  // The corrections turn their red-eye boxes too; the caller rebuilds.
  int SetRotation(int quarterTurns);
  // Makes the thumbnail when it is missing (always with force).
  void EnsureThumbnail(ClProgress* progress, bool force);
  // After SetRotation from `fromTurns`: turns the thumbnail by the
  // difference, which gives the thumbnail made afresh (the corrections turn
  // with the picture) without decoding again.
  void TurnThumbnail(int fromTurns);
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
  // True while the loaded picture is one an export reduced: it is no
  // picture for anything but that export.
  bool IsReducedForExport() const { return m_reducedForExport.load() != 0; }
  bool IsOrientationApplied() const { return m_orientationApplied.load() != 0; }
  void SetOrientationApplied(bool on) { m_orientationApplied.store(on ? 1 : 0); }
  ClImageCorrection& GetCorrection() { return *m_correction; }
  // The thumbnail (no pixels until made) and a pyramid level (1..8).
  const ClBitmap& GetThumbnail() const { return m_thumbnail; }
  // Names the thumbnail's present pixels: a new value, never used before in
  // this process by any picture, whenever the thumbnail is made, turned,
  // loaded or dropped, so a copy made from it can tell it is out of date.
  // Read it before the pixels.
  uint64_t GetThumbnailChange() const { return m_thumbnailChange.load(std::memory_order_acquire); }
  const ClBitmap& GetLevel(int level) const { return m_levels[level - 1]; }

  // Thumbnail size for a picture of w x h (each side at least 1).
  static void ThumbnailSize(int width, int height, int* thumbWidth, int* thumbHeight);

 private:
  // The thumbnail of a picture of fullWidth x fullHeight from a source of
  // any size showing it.
  void MakeThumbnail(const ClBitmap& source, int fullWidth, int fullHeight, bool applyCorrection, ClProgress* progress);
  // A new thumbnail made from such a source, with or without the corrections.
  ClBitmap ScaleThumbnail(const ClBitmap& source, int fullWidth, int fullHeight, bool applyCorrection,
                          ClProgress* progress);
  // A private copy to make the thumbnail from, reduced where the decoder can.
  bool DecodeForThumbnail(ClBitmap& copy, int* fullWidth, int* fullHeight);
  void BuildPyramid(ClProgress* progress);
  void FreeLevels();
  // The width the picture is shown at after its quarter turns.
  int ShownWidth(const ClBitmap& picture) const;
  // During an export a JPEG decodes straight at a reduced scale that still
  // covers the export width; false when the full decode must run.
  bool DecodeReducedForExport();
  void ReduceForExport();
  // After every change of m_thumbnail.
  void ThumbnailChanged();

  std::unique_ptr<ClImageCorrection> m_correction;
  std::atomic<int> m_levelUses{0};
  ClBitmap m_thumbnail;
  ClBitmap m_levels[kPyramidLevels];
  VrRecursiveMutex m_borrowGate;
  VrRecursiveMutex m_dataLock;
  VrRecursiveMutex m_thumbLock;
  std::atomic<int> m_exportWidth{-1};
  std::atomic<int> m_exportMark{0};
  std::atomic<int> m_reducedForExport{0};
  // The longer side a reduced JPEG decode needs for the export width.
  std::atomic<int> m_exportDecodeSide{-1};
  std::atomic<int> m_orientationApplied{0};
  std::atomic<uint64_t> m_thumbnailChange;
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
