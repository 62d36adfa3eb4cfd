// Rendered pictures as they travel between the renderers, the player and
// the exporter: a counted frame holds one picture and its time; a field
// frame holds a picture whose two interlaced fields have a time each.
#pragma once

#include "core/ref_object.h"
#include "core/time.h"
#include "imaging/bitmap.h"

struct PLGVideoRequest;

// Frame kinds.
enum {
  FRAME_ODD_FIELD = 1,   // the odd lines: the second field
  FRAME_EVEN_FIELD = 2,  // the even lines: the first field
  FRAME_FULL = 3
};

class ClFrame : public ClRefObject {
 public:
  // No pixels, time 0, a full frame at scale 1.
  ClFrame();
  // A view of the picture (not owned).
  ClFrame(const TPLImage& image, ClTime time, int kind, float scale);
  // A copy views the same pixels and never owns them.
  ClFrame(const ClFrame& other);
  ClFrame& operator=(const ClFrame&) = delete;
  ~ClFrame() override;

  virtual void SetTime(ClTime time) { m_time = time; }
  virtual ClTime GetTime() const { return m_time; }
  // Adds the delta to the time and returns the new time.
  virtual ClTime AddTime(ClTime delta);

  // Frees the old pixels when owned and views the new picture (not owned).
  void SetImage(const TPLImage& image, int kind);
  // From now on the frame frees its pixels (ClBitmap::Free) when the
  // picture is replaced or the frame is destroyed.
  void SetOwnsImage(bool owns) { m_ownsImage = owns ? 1 : 0; }
  bool OwnsImage() const { return m_ownsImage != 0; }

  ClBitmap& GetImage() { return m_image; }
  const ClBitmap& GetImage() const { return m_image; }
  int GetKind() const { return m_kind; }
  float GetScale() const { return m_scale; }

 private:
  void FreeOwnedImage();

  ClBitmap m_image;
  int32_t m_kind = FRAME_FULL;
  float m_scale = 1.0f;
  ClTime m_time;
  int32_t m_ownsImage = 0;
};

class ClFieldFrame : public ClFrame {
 public:
  // As a frame, the second field at the same time.
  ClFieldFrame(const TPLImage& image, ClTime time, int kind, float scale);
  // The exporter's picture, kind, scale and the two field times (not owned).
  explicit ClFieldFrame(const PLGVideoRequest& request);

  virtual void SetSecondTime(ClTime time) { m_secondTime = time; }
  virtual ClTime GetSecondTime() const { return m_secondTime; }
  // Adds the delta to both times; returns the first.
  ClTime AddTime(ClTime delta) override;

  // A view of the even lines (0, 2, 4...) of a full frame at the first
  // time, kind 2; of another kind of frame, the whole picture.
  ClFrame GetFirstField() const;
  // A view of the odd lines of a full frame at the second time, kind 1.
  ClFrame GetSecondField() const;

 private:
  ClTime m_secondTime;
};
