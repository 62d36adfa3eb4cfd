/*
 * Keeps a picture with its kind, scale and time, and frees the pixels only while the ownership
 * flag is set. A copy starts with that flag clear. Field frames split a full picture into views of
 * the same pixels, which must not be used once those are freed.
 */
#include "imaging/frame.h"

#include "plugin_api/plugin_contract.h"

ClFrame::ClFrame() = default;

ClFrame::ClFrame(const TPLImage& image, ClTime time, int kind, float scale)
    : m_image(image), m_kind(kind), m_scale(scale), m_time(time) {}

ClFrame::ClFrame(const ClFrame& other)
    : ClRefObject(other), m_image(other.m_image), m_kind(other.m_kind), m_scale(other.m_scale), m_time(other.m_time) {}

ClFrame::~ClFrame() { FreeOwnedImage(); }

void ClFrame::FreeOwnedImage() {
  if (m_ownsImage) m_image.Free();
  m_ownsImage = 0;
}

ClTime ClFrame::AddTime(ClTime delta) {
  m_time += delta;
  return m_time;
}

void ClFrame::SetImage(const TPLImage& image, int kind) {
  // Comes before the assignment, which would lose the old pixels' pointer.
  FreeOwnedImage();
  m_image = ClBitmap(image);
  m_kind = kind;
}

ClFieldFrame::ClFieldFrame(const TPLImage& image, ClTime time, int kind, float scale)
    : ClFrame(image, time, kind, scale), m_secondTime(time) {}

ClFieldFrame::ClFieldFrame(const PLGVideoRequest& request)
    : ClFrame(request.image, ClTime(request.time), request.fieldKind, static_cast<float>(request.scale)),
      m_secondTime(request.secondTime) {}

ClTime ClFieldFrame::AddTime(ClTime delta) {
  m_secondTime += delta;
  return ClFrame::AddTime(delta);
}

ClFrame ClFieldFrame::GetFirstField() const {
  TPLImage field = GetImage();
  if (GetKind() == FRAME_FULL) {
    field.stride *= 2;
    // Rounds up: a height of 5 gives 3 lines, 0, 2 and 4.
    field.height = (field.height + 1) / 2;
  }
  return ClFrame(field, GetTime(), FRAME_EVEN_FIELD, GetScale());
}

ClFrame ClFieldFrame::GetSecondField() const {
  TPLImage field = GetImage();
  if (GetKind() == FRAME_FULL) {
    field.pixels += field.stride;
    field.stride *= 2;
    field.height /= 2;
  }
  return ClFrame(field, m_secondTime, FRAME_ODD_FIELD, GetScale());
}
