/*
 * Renders the source's picture first, then lays the caption over the frame while the scene is
 * inside the title's window. Render reads the overlaps and the length from the scene given to
 * SetOwnerScene, has GetWindow turn them and m_timing into a tick range, and passes the caption
 * its position in that range, from 0 to 1. Without an owner scene only the source is rendered.
 */
#include "titles/title_timing_effect.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "media/resource_manager.h"
#include "show/scene.h"

namespace {
constexpr double kMinTiming = -1.0;
constexpr double kMaxTiming = 1.0;

int64_t RoundTicks(double v) { return static_cast<int64_t>(v + 0.5); }
}  // namespace

ClEffectTitleTiming::ClEffectTitleTiming(ClResourceManager* resources) : m_resources(resources) {
  if (!resources) throw ClErrProgram();
  m_caption.SetResourceStore(resources);
}

ClEffectTitleTiming::~ClEffectTitleTiming() { m_resources->ForgetEffect(this); }

int ClEffectTitleTiming::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  m_timing = std::clamp(node->GetDouble("TitleTiming", m_timing), kMinTiming, kMaxTiming);
  if (!m_caption.Load(node, 0)) return 0;
  node->GetDword("hkID", 0);
  m_name.ReadLocalizedValue(node, "Name", 0);
  return LoadRendererType(node);
}

void ClEffectTitleTiming::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDouble("TitleTiming", m_timing);
  m_caption.Save(node, TRUE, 0);
  node->SetDword("hkID", static_cast<DWORD>(kTypeId));
  node->SetString("Name", m_name);
  SaveRendererType(node);
}

void ClEffectTitleTiming::PrefetchResources() { m_caption.GetObjects().PrefetchResources(); }

void ClEffectTitleTiming::SetText(const char* text) { m_caption.SetText(text); }

const char* ClEffectTitleTiming::GetText() {
  ClAutoLock lock(m_textLock);
  m_textCopy = m_caption.GetText();
  return m_textCopy;
}

// Timing -1 covers both overlaps, 0 covers just the scene's own length, and positive values trim
// both ends evenly until nothing is left at 1. With previous 100, length 400 and next 200, timing
// -0.5 gives 50 to 600 and timing 0.5 gives 200 to 400.
bool ClEffectTitleTiming::GetWindow(int64_t previous, int64_t length, int64_t next, double timing, int64_t& start,
                                    int64_t& end) {
  if (timing < 0.0) {
    start = RoundTicks((timing + 1.0) * static_cast<double>(previous));
    end = previous + length + RoundTicks(-timing * static_cast<double>(next));
  } else {
    start = previous + RoundTicks(static_cast<double>(length) * timing / 2.0);
    end = previous + RoundTicks(static_cast<double>(length) * (1.0 - timing / 2.0));
  }
  // An empty window has no relative time to draw at.
  return end > start;
}

void ClEffectTitleTiming::Render(ClSceneRenderRequest* request) {
  if (GetSource()) GetSource()->Render(request);
  if (!request || !request->frame || !m_scene) return;
  const int64_t previous = m_scene->GetOverlapWithPrevious().GetTicks();
  const int64_t length = m_scene->GetLength().GetTicks();
  const int64_t next = m_scene->GetOverlapWithNext().GetTicks();
  int64_t start = 0, end = 0;
  if (!GetWindow(previous, length, next, m_timing, start, end)) return;
  // The fraction runs over both overlaps plus the length, so t counts from the same origin as
  // start and end.
  const int64_t t = RoundTicks(static_cast<double>(previous + length + next) * request->fraction);
  if (t < start || t > end) return;
  const double u = static_cast<double>(t - start) / static_cast<double>(end - start);
  m_resources->TouchEffect(this);
  m_caption.Render(request->frame, u);
}
