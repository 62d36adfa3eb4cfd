/*
 * Computes two scene transitions: an additive dissolve and a fade through a colour. The fade turns
 * progress into a phase with GetPhase; Render then either fills the frame with the colour or
 * renders one scene and blends the colour over it. Load and Save keep the three phase lengths and
 * the colour in a store node.
 */
#include "effects/blend_transitions.h"

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl/image.h"

// Holds one picture at full weight while the other ramps: progress 0.25 gives 1 and 0.5, progress
// 0.75 gives 0.5 and 1.
void ClTrnsAddDissolve::GetWeights(double progress, double* outgoing, double* incoming) {
  if (progress < 0.5) {
    *outgoing = 1.0;
    *incoming = 2.0 * progress;
  } else {
    *outgoing = 2.0 * (1.0 - progress);
    *incoming = 1.0;
  }
}

void ClTrnsAddDissolve::Combine(TPLImage* target, const TPLImage* incoming, double progress) {
  double a, b;
  GetWeights(progress, &a, &b);
  if (!LinearCombine(target, incoming, a, b)) throw ClErrProgram();
}

int ClTrnsColorFade::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  m_timeA = node->GetDouble("TimeA", kMissingTime);
  m_timeColor = node->GetDouble("TimeColor", kMissingTime);
  m_timeB = node->GetDouble("TimeB", kMissingTime);
  m_color = node->GetDword("Color", 0);
  // The kind is not stored; a loaded colour is taken as RGBA.
  m_colorKind = TPL_COLOR_RGBA;
  return ClTransitionBase::Load(node);
}

void ClTrnsColorFade::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDouble("TimeA", m_timeA);
  node->SetDouble("TimeColor", m_timeColor);
  node->SetDouble("TimeB", m_timeB);
  node->SetDword("Color", m_color);
  ClTransitionBase::Save(node);
}

ClTrnsColorFade::Phase ClTrnsColorFade::GetPhase(double progress) const {
  // Negative lengths, and lengths that are not numbers, count as 0.
  const double a = m_timeA > 0 ? m_timeA : 0.0;
  const double c = m_timeColor > 0 ? m_timeColor : 0.0;
  const double b = m_timeB > 0 ? m_timeB : 0.0;
  if (a + c + b <= 0) return PhaseOf(kDefaultTimeA, kDefaultTimeColor, kDefaultTimeB, progress);
  return PhaseOf(a, c, b, progress);
}

// Lengths 1, 2 and 1 total 4: progress 0.125 is elapsed 0.5, the outgoing scene at colour weight
// 0.5; progress 0.5 is colour alone; 0.875 is the incoming scene at 0.5. The tests for a length
// above 0 also avoid dividing by zero.
ClTrnsColorFade::Phase ClTrnsColorFade::PhaseOf(double a, double c, double b, double progress) {
  const double total = a + c + b;
  const double elapsed = total * progress;
  if (a > 0 && elapsed < a) return {0, elapsed / a};
  if (c > 0 && elapsed < a + c) return {-1, 1.0};
  // The last phase; with no length it is reached only at its very end.
  return {1, b > 0 ? (total - elapsed) / b : 0.0};
}

void ClTrnsColorFade::Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) {
  if (!request || !request->frame || !outgoing || !incoming) throw ClErrProgram();
  const Phase phase = GetPhase(request->progress);
  TPLImage* target = &request->frame->GetImage();
  if (phase.scene < 0) {
    if (TPLFillImage(target, m_color, m_colorKind) != TPL_OK) throw ClErrProgram();
    return;
  }
  if (phase.scene == 0) {
    outgoing->Render(request);
  } else {
    // A copy lets the incoming scene use nextFraction without changing the caller's request; a
    // degraded flag it raises is passed back.
    ClSceneRenderRequest incomingRequest = *request;
    incomingRequest.fraction = request->nextFraction;
    incomingRequest.degraded = 0;
    incoming->Render(&incomingRequest);
    if (incomingRequest.degraded) request->degraded = 1;
  }
  if (!BlendColor(target, ClRgb(m_color), phase.colorWeight)) throw ClErrProgram();
}
