#include "effects/image_wipe.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl/image.h"
#include "media/res_image_prep.h"
#include "media/resource_manager.h"

namespace {

constexpr double kPositiveGainStep = 0.01;
constexpr float kNegativeGainStep = 0.0001f;
constexpr double kRampOne = 256.0;

// Holds the picture's data loaded for a scope (its stored size is then known).
class LoadedPicture {
 public:
  LoadedPicture(ClResourceManager* manager, ClResource* resource) : m_manager(manager), m_resource(resource) {
    m_manager->Acquire(m_resource, nullptr);
  }
  ~LoadedPicture() { m_manager->Release(m_resource); }
  LoadedPicture(const LoadedPicture&) = delete;
  LoadedPicture& operator=(const LoadedPicture&) = delete;

 private:
  ClResourceManager* m_manager;
  ClResource* m_resource;
};

// A zero map, for the cross-fade a missing map falls back to.
struct ZeroMap {
  TPLImage image{};
  ~ZeroMap() {
    if (image.pixels) (void)TPLFreeImage(&image);
  }
};

}  // namespace

ClTrnsImageWipe::~ClTrnsImageWipe() {
  if (m_map) m_map->RemoveUser();
}

int ClTrnsImageWipe::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  const auto sharpness = static_cast<int32_t>(node->GetDword("Sharpness", 0));
  m_sharpness = std::clamp(sharpness, kMinSharpness, kMaxSharpness);
  m_useColor = static_cast<int32_t>(node->GetDword("UseColor", 0));
  m_color = node->GetDword("Color", 0);
  m_keepAR = static_cast<int32_t>(node->GetDword("KeepAR", 0));
  ClResource* slot = m_map;
  if (!m_resources || !m_resources->LoadChildResource(&slot, node, "ResImage")) throw ClErrConfiguration();
  if (slot != m_map) {
    // The slot's old map was given up already.
    m_map = nullptr;
    auto* map = dynamic_cast<ClResImagePrep*>(slot);
    if (!map) {
      slot->RemoveUser();
      throw ClErrConfiguration();
    }
    m_map = map;
  }
  return ClTwoSceneTransition::Load(node);
}

void ClTrnsImageWipe::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDword("Sharpness", static_cast<DWORD>(m_sharpness));
  node->SetDword("UseColor", static_cast<DWORD>(m_useColor));
  node->SetDword("Color", m_color);
  node->SetDword("KeepAR", static_cast<DWORD>(m_keepAR));
  if (m_map) {
    CTAFNodeRef child(node->CreateKey("ResImage"));
    if (child) {
      if (m_embedMap) {
        m_map->SetEmbedded();
        m_map->Save(child.get());
      }
      m_map->SaveInfo(child.get());
    }
  }
  ClTwoSceneTransition::Save(node);
}

void ClTrnsImageWipe::PrefetchResources() {
  if (m_map && m_resources) m_resources->RequestBackgroundLoad(m_map);
}

void ClTrnsImageWipe::GetRamp(int sharpness, double progress, int* offset, int* gain) {
  double u = 1.0;
  if (sharpness > 0) {
    u = 1.0 + kPositiveGainStep * sharpness * sharpness;
  } else if (sharpness < 0) {
    const float square = static_cast<float>(sharpness) * static_cast<float>(sharpness);
    u = 1.0f - kNegativeGainStep * square;
  }
  *offset = static_cast<int>((1.0 - (u + 1.0) * progress) * kRampOne);
  *gain = static_cast<int>(u * kRampOne);
}

void ClTrnsImageWipe::Combine(TPLImage* target, const TPLImage* incoming, double progress) {
  // Without the frame's kind the map is taken as for a full frame.
  ClFrame frame(*target, ClTime(), FRAME_FULL, 1.0f);
  ClSceneRenderRequest request;
  request.frame = &frame;
  request.progress = progress;
  CombineFrame(&request, incoming);
}

void ClTrnsImageWipe::CombineFrame(ClSceneRenderRequest* request, const TPLImage* incoming) {
  TPLImage* target = &request->frame->GetImage();
  const int kind = request->frame->GetKind();
  const bool field = kind == FRAME_ODD_FIELD || kind == FRAME_EVEN_FIELD;
  double scale = request->frame->GetScale();
  if (!(scale > 0)) scale = 1.0;
  const int width = target->width;
  const int mapHeightNeeded = field ? 2 * target->height : target->height;
  if (!m_map || width <= 0 || mapHeightNeeded <= 0) {
    Blend(target, incoming, nullptr, request->progress);
    return;
  }

  std::optional<LoadedPicture> loaded;
  std::optional<ClResImageView> view;
  ClBitmap* borrowed = nullptr;
  try {
    int mapWidth = width;
    int mapHeight = mapHeightNeeded;
    if (m_keepAR) {
      loaded.emplace(m_resources, m_map);
      const double storedWidth = m_map->GetBufferWidth();
      const double storedHeight = m_map->GetBufferHeight();
      if (storedWidth > 0 && storedHeight > 0) {
        // Cover the frame: the side that falls short grows.
        if (mapHeight / (storedHeight * scale) < mapWidth / storedWidth) {
          mapHeight = static_cast<int>(scale * storedHeight * mapWidth / storedWidth);
        } else {
          mapWidth = static_cast<int>(storedWidth * mapHeight / storedHeight / scale);
        }
        mapWidth = std::max(mapWidth, width);
        mapHeight = std::max(mapHeight, mapHeightNeeded);
      }
    }
    view.emplace(m_map, &borrowed, mapWidth, mapHeight, TPL_FORMAT_GRAY);
  } catch (const ClErrNonFatal&) {
    borrowed = nullptr;
  }
  if (!borrowed || !borrowed->pixels || borrowed->bitsPerPixel != 8 || borrowed->width < width ||
      borrowed->height < mapHeightNeeded) {
    Blend(target, incoming, nullptr, request->progress);
    return;
  }
  // The middle of the borrowed map, then the rows of this field.
  const int left = (borrowed->width - width) / 2;
  const int top = (borrowed->height - mapHeightNeeded) / 2;
  uint8_t* origin = borrowed->pixels + static_cast<ptrdiff_t>(top) * borrowed->stride + left;
  TPLImage map{};
  if (field) {
    const bool odd = kind == FRAME_ODD_FIELD;
    const int rows = odd ? mapHeightNeeded / 2 : (mapHeightNeeded + 1) / 2;
    if (odd) origin += borrowed->stride;
    if (TPLInitImage(&map, width, rows, TPL_FORMAT_GRAY, 2 * borrowed->stride, origin) != TPL_OK) {
      throw ClErrProgram();
    }
  } else if (TPLInitImage(&map, width, mapHeightNeeded, TPL_FORMAT_GRAY, borrowed->stride, origin) != TPL_OK) {
    throw ClErrProgram();
  }
  Blend(target, incoming, &map, request->progress);
}

void ClTrnsImageWipe::Blend(TPLImage* target, const TPLImage* incoming, const TPLImage* map, double progress) const {
  int offset, gain;
  GetRamp(map ? m_sharpness : kMinSharpness, progress, &offset, &gain);
  ZeroMap zero;
  if (!map) {
    if (TPLCreateImage(&zero.image, target->width, target->height, TPL_FORMAT_GRAY) != TPL_OK || !zero.image.pixels) {
      throw ClErrOutOfMemory();
    }
    if (TPLFillImage(&zero.image, 0, TPL_COLOR_GRAY) != TPL_OK) throw ClErrProgram();
    map = &zero.image;
  }
  // Weight 256 keeps the outgoing scene (in the target), 0 shows the incoming.
  const int done = m_useColor ? RampBlendThroughColor(target, target, incoming, map, offset, gain, m_color)
                              : RampBlend(target, target, incoming, map, offset, gain);
  if (!done) throw ClErrProgram();
}
