/*
 * Provides a fallback correction that holds a rotation of 0 to 3 quarter turns and leaves
 * everything else in the picture alone, plus the process-wide slot for a maker. NewImageCorrection
 * asks the maker first and uses the fallback when there is none or it returns null.
 */
#include "media/image_correction.h"

#include <atomic>

#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "imaging/pixel_ops.h"

namespace {

constexpr int kQuarterTurnMask = 3;

// What a picture keeps when the show model registered no corrections: its
// rotation, stored under the same key.
class ClRotationOnly : public ClImageCorrection {
 public:
  int Load(CTAFStoreNode* node) override {
    if (!node) return 0;
    // The mask keeps the two low bits, so a stored 5 becomes 1 and -1 becomes 3.
    m_rotation = static_cast<int>(node->GetDword("rotate", 0)) & kQuarterTurnMask;
    return 1;
  }
  int Save(CTAFStoreNode* node) override {
    if (!node) return 0;
    node->SetDword("rotate", static_cast<DWORD>(m_rotation));
    return 1;
  }
  void ApplyRotation(ClBitmap* bitmap) override {
    if (!bitmap || !bitmap->HasPixels() || m_rotation == ROTATE_COPY) return;
    // A quarter turn swaps the sides: 640 x 480 needs a 480 x 640 target, while a half turn keeps
    // the size.
    const bool swap = m_rotation == ROTATE_CLOCKWISE || m_rotation == ROTATE_COUNTERCLOCKWISE;
    ClBitmap turned;
    if (TPLCreateImage(&turned, swap ? bitmap->height : bitmap->width, swap ? bitmap->width : bitmap->height,
                       TPL_FORMAT_BGRA) != TPL_OK) {
      return;
    }
    if (!RotateImage(&turned, bitmap, m_rotation)) return;
    // Both failures return before this, so the old pixels go only once the turned picture is
    // complete.
    bitmap->Free();
    *bitmap = turned;
  }
  int Apply(ClBitmap* bitmap) override { return bitmap && bitmap->HasPixels() ? 1 : 0; }
  int SetRotation(int quarterTurns) override {
    m_rotation = quarterTurns & kQuarterTurnMask;
    return 0;
  }
  int GetRotation() const override { return m_rotation; }
  void SetAutoLevels(int) override {}

 private:
  int m_rotation = 0;
};

std::atomic<ClImageCorrectionMaker> g_maker{nullptr};

}  // namespace

void RegisterImageCorrectionMaker(ClImageCorrectionMaker maker) { g_maker.store(maker); }

ClImageCorrection* NewImageCorrection() {
  const ClImageCorrectionMaker maker = g_maker.load();
  ClImageCorrection* made = maker ? maker() : nullptr;
  return made ? made : new ClRotationOnly();
}
