/*
 * Shows a scene inside a window of the frame and lays a partly transparent picture over the
 * result. Load reads the window as fractions together with the picture, and GetWindow turns the
 * fractions into pixels for the frame at hand. Render blackens the surroundings, lets the source
 * stage draw straight into the window's pixels and blends the picture last, so that it also covers
 * the scene.
 */
#include "effects/title_mask.h"

#include <algorithm>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "imaging/pixel_ops.h"
#include "media/resource_manager.h"

namespace {

constexpr double kDefaultCenter = 0.5;
constexpr double kDefaultSize = 1.0;
// The window is two pixels larger than its fraction, then cut to the frame.
constexpr double kWindowGrowth = 2.0;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// A pixel count truncated toward zero and kept within 0..limit (no number: 0).
int PixelsWithin(double value, int limit) {
  // Written as a negation because NaN fails every comparison and so ends here as 0. The limit is
  // tested before the cast, since converting a double too large for int is undefined.
  if (!(value > 0)) return 0;
  if (value >= limit) return limit;
  return static_cast<int>(value);
}

// The band shares the picture's pixels, so filling it writes into the frame. Empty bands, which
// occur when the window touches an edge, are skipped.
void FillOpaqueBlack(const ClBitmap& picture, int x, int y, int width, int height) {
  if (width < 1 || height < 1) return;
  ClBitmap band;
  picture.SubImage(&band, ClBitmapRect{x, y, width, height});
  (void)band.Fill(kOpaqueBlack, TPL_COLOR_RGBA);
}

}  // namespace

int ClEffectTitleMask::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  m_centerX = node->GetDouble("MskCenterX", kDefaultCenter);
  m_centerY = node->GetDouble("MskCenterY", kDefaultCenter);
  m_width = node->GetDouble("MskWidth", kDefaultSize);
  m_height = node->GetDouble("MskHeight", kDefaultSize);
  m_titlePos = static_cast<int>(node->GetDword("MskTitlePos", 0));
  ClResource* loaded = nullptr;
  if (!m_resources->LoadChildResource(&loaded, node, "ResImage") || !loaded) throw ClErrConfiguration();
  auto* picture = dynamic_cast<ClResImagePrep*>(loaded);
  if (!picture) {
    // The loaded resource carries a use that this method owns: Adopt takes it over, and a resource
    // of the wrong type must give it back before the throw.
    loaded->RemoveUser();
    throw ClErrConfiguration();
  }
  m_picture.Adopt(picture);
  return ClSceneEffectBase::Load(node);
}

void ClEffectTitleMask::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDouble("MskCenterX", m_centerX);
  node->SetDouble("MskCenterY", m_centerY);
  node->SetDouble("MskWidth", m_width);
  node->SetDouble("MskHeight", m_height);
  node->SetDword("MskTitlePos", static_cast<DWORD>(m_titlePos));
  // Opened or made: a first save has no reference child yet.
  CTAFNodeRef reference(node->OpenOrCreateChild("ResImage"));
  if (!reference) throw ClErrConfigKeyMissing();
  if (m_picture) m_picture.get()->SaveInfo(reference.get());
  ClSceneEffectBase::Save(node);
}

void ClEffectTitleMask::PrefetchResources() {
  if (m_picture) m_resources->RequestBackgroundLoad(m_picture.get());
}

void ClEffectTitleMask::MarkEmbedded() {
  if (m_picture) m_picture.get()->SetEmbedded();
}

// Computes size and position separately, then cuts the right and bottom edges. For width 1000,
// centre 0.75 and size 0.5, the width is 502 and x is 500; since 1002 passes the edge, the width
// becomes 500. A centre far to the right leaves a width of 0, and Render then draws no scene.
ClEffectTitleMask::Window ClEffectTitleMask::GetWindow(int width, int height) const {
  // Stored fractions may be anything: every edge stays inside the frame.
  Window window;
  window.width = PixelsWithin(width * m_width + kWindowGrowth, width);
  window.height = PixelsWithin(height * m_height + kWindowGrowth, height);
  window.x = PixelsWithin((m_centerX - m_width * 0.5) * width, width);
  window.y = PixelsWithin((m_centerY - m_height * 0.5) * height, height);
  if (window.x + window.width >= width) window.width = width - window.x;
  if (window.y + window.height >= height) window.height = height - window.y;
  // Rounded down to an even row (151 becomes 150), so rows inside the window keep the parity they
  // have in the frame.
  window.y &= ~1;
  return window;
}

void ClEffectTitleMask::Render(ClSceneRenderRequest* request) {
  if (!GetSource() || !request || !request->frame) throw ClErrProgram();
  ClFrame* frame = request->frame;
  const ClBitmap& target = frame->GetImage();
  const int width = target.width;
  const int height = target.height;
  const int kind = frame->GetKind();
  const Window window = GetWindow(width, height);

  // Outside the window the frame is black, whatever the buffer held before.
  const int bottom = window.y + std::max(window.height, 0);
  const int right = window.x + std::max(window.width, 0);
  // The top and bottom bands span the full width, the side bands only the window's rows, so no
  // pixel is filled twice. The window itself is left to the source stage.
  FillOpaqueBlack(target, 0, 0, width, window.y);
  FillOpaqueBlack(target, 0, bottom, width, height - bottom);
  FillOpaqueBlack(target, 0, window.y, window.x, bottom - window.y);
  FillOpaqueBlack(target, right, window.y, width - right, bottom - window.y);

  if (window.width > 0 && window.height > 0) {
    ClBitmap inside;
    target.SubImage(&inside, ClBitmapRect{window.x, window.y, window.width, window.height});
    ClFrame part(inside, frame->GetTime(), kind, frame->GetScale());
    // The source stage gets its own request because its frame is only the window. Settings are
    // copied one by one, so a field added to the request must be added here too; degraded is the
    // one value passed back.
    ClSceneRenderRequest inner;
    inner.frame = &part;
    inner.fraction = request->fraction;
    inner.nextFraction = request->nextFraction;
    inner.progress = request->progress;
    inner.draft = request->draft;
    inner.requester = request->requester;
    inner.effectOption = request->effectOption;
    inner.options = request->options;
    GetSource()->Render(&inner);
    if (inner.degraded) request->degraded = 1;
  }

  const bool field = kind == FRAME_ODD_FIELD || kind == FRAME_EVEN_FIELD;
  // A field frame holds every second row of the full picture, so the mask is asked for at double
  // height. For 288 rows it is 576 high: the odd field takes rows 1, 3, 5 and so on, the even
  // field rows 0, 2, 4, each 288 in number. Only the local descriptor is changed, not the picture.
  ClMapView view(m_picture.get(), width, field ? 2 * height : height, TPL_FORMAT_BGRA);
  if (!view.HasPixels()) throw ClErrSettings();
  TPLImage overlay = *view.get();
  if (field) {
    const int rows = overlay.height;
    if (kind == FRAME_ODD_FIELD) overlay.pixels += overlay.stride;
    overlay.height = kind == FRAME_ODD_FIELD ? rows / 2 : (rows + 1) / 2;
    overlay.stride *= 2;
  }
  // Both sides of the blend get the same size, no larger than the frame, even if the view differs
  // from the size asked for.
  overlay.height = std::min(overlay.height, height);
  overlay.width = std::min(overlay.width, width);
  TPLImage over = target;
  over.width = overlay.width;
  over.height = overlay.height;
  (void)AlphaOver(&over, &overlay);
}
