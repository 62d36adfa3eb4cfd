// A scene as a node of the value store: what Save writes, what Load reads
// with which defaults, and how a damaged node is loaded as far as it goes.
#include <algorithm>
#include <cstdio>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "media/audio_scene.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

// A child node for reading, released at the end of the step.
class ChildNode {
 public:
  // Holds the reference that OpenChild hands out. It may be null, so callers test the holder
  // through operator bool before they use get().
  ChildNode(CTAFStoreNode* parent, const char* name) : m_node(parent->OpenChild(name)) {}
  ~ChildNode() {
    if (m_node) m_node->Release();
  }
  ChildNode(const ChildNode&) = delete;
  ChildNode& operator=(const ChildNode&) = delete;
  CTAFStoreNode* get() const { return m_node; }
  explicit operator bool() const { return m_node != nullptr; }

 private:
  CTAFStoreNode* m_node;
};

// Runs write on the child and gives the child back on both paths; an exception from write goes on
// to the caller of Save after the release.
template <class Write>
void SaveChild(CTAFStoreNode* node, const char* name, Write write) {
  CTAFStoreNode* child = node->OpenOrCreateChild(name);
  if (!child) throw ClErrFileSave();
  try {
    write(child);
  } catch (...) {
    child->Release();
    throw;
  }
  child->Release();
}

// The count bounds what Load reads back: with a count of 2 the entries are AdjustKeyTime0 and
// AdjustKeyTime1, and a higher-numbered entry left in a reused node is ignored.
void WriteAdjustTimes(CTAFStoreNode* node, int count, const double* times) {
  node->SetDword("NbKfToAdjust", static_cast<DWORD>(count));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "AdjustKeyTime%i", i);
    node->SetDouble(name, times[i]);
  }
}

}  // namespace

int ClScene::Save(CTAFStoreNode* node) {
  if (!node) return 0;
  node->SetQword("ScNoOvlpLength", static_cast<QWORD>(m_length.GetTicks()));
  node->SetQword("ScOvrlpLength", static_cast<QWORD>(m_overlap.GetTicks()));
  node->SetDword("Flags", m_flags);
  // Optional parts get a child only when present. For the effect, mask, title and transition, Load
  // takes a missing child as its cue to remove the part or set the default.
  if (m_image) SaveChild(node, "ResImage", [this](CTAFStoreNode* child) { m_image->SaveInfo(child); });
  if (m_effect) SaveChild(node, "SceneEffect", [this](CTAFStoreNode* child) { m_effect->Save(child); });
  if (m_mask) SaveChild(node, "SceneMask", [this](CTAFStoreNode* child) { m_mask->Save(child); });
  if (m_title) SaveChild(node, "SceneTitler", [this](CTAFStoreNode* child) { m_title->Save(child); });
  if (m_transition) SaveChild(node, "SceneTrns", [this](CTAFStoreNode* child) { m_transition->Save(child); });
  SaveChild(node, "ScKF", [this](CTAFStoreNode* child) { SaveKeyframes(child); });
  if (m_voiceOver) SaveChild(node, "AudioScene", [this](CTAFStoreNode* child) { m_voiceOver->Save(child); });
  SaveChild(node, "SceneHS", [this](CTAFStoreNode* child) {
    // Keeps the flag, the position and the adjust times from one moment, as Load changes them
    // under the same lock.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    child->SetDword("SceneHSActive", static_cast<DWORD>(m_hotSpotActive));
    child->SetDouble("SceneHS_X", m_hotSpotX);
    child->SetDouble("SceneHS_Y", m_hotSpotY);
    child->SetDword("KfHotSpotAdjust", static_cast<DWORD>(m_adjustMode));
    WriteAdjustTimes(child, m_adjustCount, m_adjustTimes);
  });
  SaveRendererType(node);
  return 1;
}

// Non-fatal errors in the length, picture, part and voice-over steps are reported and the next
// step goes on. The result is that of LoadRendererType, or 0 for a null node.
int ClScene::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  // Stored times get the ranges an edit keeps: a length from none to the
  // show's limit, an overlap from none to 10 seconds. So no sum of them
  // overflows, whatever the file says.
  try {
    const auto length = static_cast<int64_t>(node->GetQword("ScNoOvlpLength", 0));
    // Seen as signed, a stored value with the top bit set is negative and clamps to 0: all 64 bits
    // set reads as -1 and gives no length.
    SetLength(ClTime(std::clamp<int64_t>(length, 0, kMaxProjectTicks)));
  } catch (const ClErrNonFatal& error) {
    error.Report(nullptr);
  }
  const auto overlap = static_cast<int64_t>(node->GetQword("ScOvrlpLength", 0));
  m_overlap = ClTime(std::clamp<int64_t>(overlap, 0, kMaxOverlapTicks));
  m_flags = node->GetDword("Flags", 0);

  try {
    ClResource* picture = m_image;
    if (!m_resources->LoadChildResource(&picture, node, "ResImage")) throw ClErrConfiguration();
    if (picture != m_image) {
      auto* image = dynamic_cast<ClResImageThumb*>(picture);
      if (!image) {
        // The slot's old picture was given up already.
        picture->RemoveUser();
        m_image = nullptr;
        throw ClErrConfiguration();
      }
      m_image = image;
    }
  } catch (const ClErrNonFatal& error) {
    error.Report(nullptr);
  }

  struct PartStep {
    const char* name;
    void (ClScene::*set)(CTAFStoreNode*);
    void (ClScene::*remove)();
  };
  // Each row pairs a child's name with the call for a child that is there and the call for one
  // that is missing or fails. The transition falls back to the default one instead of to none.
  static constexpr PartStep kParts[] = {{"SceneEffect", &ClScene::SetEffect, &ClScene::RemoveEffect},
                                        {"SceneMask", &ClScene::SetMask, &ClScene::RemoveMask},
                                        {"SceneTitler", &ClScene::SetTitle, &ClScene::RemoveTitle},
                                        {"SceneTrns", &ClScene::SetTransition, &ClScene::SetDefaultTransition}};
  for (const PartStep& step : kParts) {
    ChildNode child(node, step.name);
    try {
      if (child)
        (this->*step.set)(child.get());
      else
        (this->*step.remove)();
    } catch (const ClErrNonFatal& error) {
      error.Report(nullptr);
      (this->*step.remove)();
    }
  }

  {
    // Without this child the scene's keyframes stay as they are.
    ChildNode motion(node, "ScKF");
    if (motion) LoadKeyframes(motion.get());
  }

  {
    ChildNode audio(node, "AudioScene");
    if (audio) {
      // Declared outside the try so that the handler can release a clip that failed halfway. The
      // old voice-over is removed only once the new one has loaded, so a damaged node leaves the
      // old clip in place.
      ClAudioScene* clip = nullptr;
      try {
        clip = MakeVoiceOver();
        if (!clip->Load(audio.get())) throw ClErrConfiguration();
        clip->SetOwnerScene(this);
        clip->SetEmbedded();
        RemoveVoiceOver();
        m_voiceOver = clip;
      } catch (const ClErrNonFatal& error) {
        if (clip) clip->Release();
        error.Report(nullptr);
      }
    }
  }

  {
    ChildNode hotSpot(node, "SceneHS");
    if (hotSpot) {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      CTAFStoreNode* hs = hotSpot.get();
      m_hotSpotActive = static_cast<int32_t>(hs->GetDword("SceneHSActive", 0));
      m_hotSpotX = hs->GetDouble("SceneHS_X", 0.5);
      m_hotSpotY = hs->GetDouble("SceneHS_Y", 0.5);
      m_adjustMode = static_cast<int32_t>(hs->GetDword("KfHotSpotAdjust", 0));
      const int count = static_cast<int32_t>(hs->GetDword("NbKfToAdjust", 0));
      // A count above the array's size is cut to it and a negative one becomes 0; a stored
      // 0xFFFFFFFF reads as -1.
      m_adjustCount = count < 0 ? 0 : (count > kMaxAdjustTimes ? kMaxAdjustTimes : count);
      // Covers the whole array: slots from the count on get -1.0, the same value as a missing
      // entry, so no time from before the load survives.
      for (int i = 0; i < kMaxAdjustTimes; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "AdjustKeyTime%i", i);
        m_adjustTimes[i] = i < m_adjustCount ? hs->GetDouble(name, -1.0) : -1.0;
      }
    }
  }

  try {
    FitVoiceOver();
  } catch (...) {  // a clip that cannot be fitted keeps its points
  }
  return LoadRendererType(node);
}
