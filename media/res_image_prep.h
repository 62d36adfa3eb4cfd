// A prepared image (ClResImagePrep) is a picture used at the frame's own
// size and format (masks, maps, title images, the background): it converts
// its decoded picture in place to the size and format last asked for and
// shares that copy among concurrent views; other requests get private
// converted copies.
#pragma once

#include <atomic>
#include <mutex>

#include "media/res_image.h"
#include "platform/serving_waits.h"

class ClResImageView;

class ClResImagePrep : public ClResImage {
 public:
  explicit ClResImagePrep(ClResourceManager* manager);
  ~ClResImagePrep() override;

  int GetType() const override { return RESOURCE_TYPE_PREP_IMAGE; }
  void LoadData(ClProgress* progress) override;

  // Fills the view with the picture at w x h in the format (-1, -1: its
  // current size): the shared in-place copy or a private one.
  void Prepare(ClResImageView* view, int width, int height, int format);
  // Set by users that edit the picture: a mismatching request always
  // reloads and converts in place.
  void SetReprepare(bool on) { m_reprepare.store(on ? 1 : 0); }
  void DropShare();
  int GetShareCount();

 private:
  void ConvertInPlace(int width, int height, int format);
  // Decodes the picture afresh at its loaded format and size limit.
  void DecodeAsLoaded(ClBitmap& target);
  void WaitForNoSharers();

  int m_loadedWidth = 0;
  int m_loadedHeight = 0;
  int m_loadedFormat = -2;
  VrRecursiveMutex m_prepareLock;
  std::atomic<int> m_reprepare{0};
  VrMutex m_shareLock;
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
