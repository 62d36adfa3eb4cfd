#include "effects/page_roll.h"

#include "core/exception.h"
#include "core/store/store_node.h"
#include "effects/effect_pictures.h"
#include "effects/page_roll_geometry.h"
#include "effects/stage_render_job.h"
#include "imaging/compositor/compositor.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"

namespace {

constexpr int kColorTextureSize = 16;
constexpr int kPackedHeightShift = 16;
constexpr int32_t kSourceFlag = 1;

// A compositor record released at the end of a scope.
struct OwnedRecord {
  ClCompositorBitmap record;
  OwnedRecord() = default;
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;
  ~OwnedRecord() { record.Release(); }
};

int FieldOfKind(int kind) { return kind == FRAME_ODD_FIELD ? 1 : kind == FRAME_EVEN_FIELD ? 2 : 0; }

// A picture to draw into at the target's size. For a field it is the
// field's rows of a frame buffer twice as high, as the compositor describes
// fields; a full frame is the buffer itself.
TPLImage MakeDrawable(ClOwnedImage& buffer, const TPLImage& like, int field) {
  if (!buffer.Create(like.width, field ? 2 * like.height : like.height, like.format)) throw ClErrOutOfMemory();
  if (!field) return buffer.image;
  TPLImage view{};
  uint8_t* first = buffer.image.pixels + (field == 1 ? buffer.image.stride : 0);
  if (TPLInitImage(&view, like.width, like.height, like.format, 2 * buffer.image.stride, first) != TPL_OK) {
    throw ClErrProgram();
  }
  return view;
}

// True when a field picture lies in a frame buffer (every other row).
bool IsInterlaced(const TPLImage& picture) {
  const int rowBytes = picture.width * (picture.bitsPerPixel / 8);
  return picture.stride >= 2 * rowBytes;
}

void LoadTrack(CTAFStoreNode* node, const char* name, ClKeyTrack1& track) {
  CTAFNodeRef child(node->OpenKey(name));
  if (child) track.Load(child.get());
}

void SaveTrack(CTAFStoreNode* node, const char* name, ClKeyTrack1& track) {
  CTAFNodeRef child(node->CreateKey(name));
  if (child) track.Save(child.get());
}

}  // namespace

ClTrnsPageRoll::ClTrnsPageRoll(ClResourceManager* resources) : ClTransitionBase(resources) {
  for (ClKeyTrack1* track : {&m_direction, &m_radius, &m_progress}) track->SetType(ClKeyTrack::kTypeStatic);
  m_direction.SetStaticValue(0.0);
  m_radius.SetStaticValue(kDefaultRadius);
  m_progress.SetStaticValue(kDefaultProgress);
}

int ClTrnsPageRoll::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  m_roll = static_cast<int32_t>(node->GetDword("Roll", 0));
  m_reverseAB = static_cast<int32_t>(node->GetDword("ReverseAB", 0));
  m_backside = static_cast<int32_t>(node->GetDword("Backside", 0));
  m_backsideColor = node->GetDword("BacksideColor", 0);
  m_colorKind = TPL_COLOR_RGBA;
  LoadTrack(node, "Radius", m_radius);
  LoadTrack(node, "Direction", m_direction);
  LoadTrack(node, "Progress", m_progress);
  return ClTransitionBase::Load(node);
}

void ClTrnsPageRoll::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDword("Roll", static_cast<DWORD>(m_roll));
  node->SetDword("ReverseAB", static_cast<DWORD>(m_reverseAB));
  node->SetDword("Backside", static_cast<DWORD>(m_backside));
  node->SetDword("BacksideColor", m_backsideColor);
  SaveTrack(node, "Radius", m_radius);
  SaveTrack(node, "Direction", m_direction);
  SaveTrack(node, "Progress", m_progress);
  ClTransitionBase::Save(node);
}

void ClTrnsPageRoll::Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) {
  if (!request || !request->frame || !outgoing || !incoming) throw ClErrProgram();
  ClFrame* frame = request->frame;
  TPLImage* target = &frame->GetImage();
  const int kind = frame->GetKind();

  // 1. The revealed page into the target on a worker, the sheet into P here.
  ClSceneRenderRequest revealedRequest = *request;
  revealedRequest.degraded = 0;
  ClSceneRenderRequest sheetRequest = *request;
  sheetRequest.degraded = 0;
  ClSceneStage* revealed = incoming;
  ClSceneStage* sheetStage = outgoing;
  if (m_reverseAB) {
    revealed = outgoing;
    sheetStage = incoming;
    sheetRequest.fraction = request->nextFraction;
  } else {
    revealedRequest.fraction = request->nextFraction;
  }
  const int field = FieldOfKind(kind);
  if (target->width <= 0 || target->height <= 0) {
    // Nothing to bend: the revealed page alone.
    revealed->Render(&revealedRequest);
    if (revealedRequest.degraded) request->degraded = 1;
    return;
  }
  ClOwnedImage sheet;
  const TPLImage sheetPicture = MakeDrawable(sheet, *target, field);
  ClFrame sheetFrame(sheetPicture, frame->GetTime(), kind, frame->GetScale());
  sheetRequest.frame = &sheetFrame;
  RenderStagesSideBySide(revealed, &revealedRequest, sheetStage, &sheetRequest);
  if (revealedRequest.degraded || sheetRequest.degraded) request->degraded = 1;

  // 2, 3. The pictures as compositor bitmaps; the back's texture. A field
  // picture of its own (not rows of a frame buffer) is drawn in a copy.
  TPLImage drawTarget = *target;
  ClOwnedImage targetCopy;
  if (field && !IsInterlaced(*target)) {
    drawTarget = MakeDrawable(targetCopy, *target, field);
    if (TPLCopyImage(&drawTarget, target) != TPL_OK) throw ClErrProgram();
  }
  OwnedRecord targetRecord, sheetRecord, backRecord;
  if (!targetRecord.record.Attach(drawTarget, field) || !sheetRecord.record.Attach(sheetPicture, field)) {
    throw ClErrProgram();
  }
  ClOwnedImage backPicture;
  ClCompositorBitmap* back = &sheetRecord.record;
  if (m_backside == PAGE_ROLL_BACK_REVEALED) {
    // The revealed page as it stood after the wait, whatever is drawn later.
    TPLImage revealedCopy = MakeDrawable(backPicture, *target, field);
    if (TPLCopyImage(&revealedCopy, target) != TPL_OK) throw ClErrProgram();
    backRecord.record.Attach(revealedCopy, field);
    back = &backRecord.record;
  } else if (m_backside == PAGE_ROLL_BACK_COLOR) {
    if (!backPicture.Create(kColorTextureSize, kColorTextureSize, TPL_FORMAT_BGRA)) throw ClErrOutOfMemory();
    if (TPLFillImage(&backPicture.image, m_backsideColor, m_colorKind) != TPL_OK) throw ClErrProgram();
    backRecord.record.Attach(backPicture.image, 0);
    back = &backRecord.record;
  }

  // 4. The compositor over the target.
  ClCompositor compositor;
  const int32_t packed = (target->width & 0xFFFF) | (target->height << kPackedHeightShift);
  if (!compositor.Create(packed, kSourceFlag, field ? kCompositorCreateFields : 0)) return;
  // From here on the copy, when there is one, goes back into the target.
  struct CopyBack {
    TPLImage* target;
    const TPLImage* drawn;
    ~CopyBack() {
      if (drawn) (void)TPLCopyImage(target, drawn);
    }
  } copyBack{target, targetCopy.image.pixels ? &drawTarget : nullptr};
  compositor.SetCameraDistance(ClPageRollGeometry::kCameraDistance);
  compositor.SetTarget(targetRecord.record, field);

  // 5 - 7. The tracks at the progress, the geometry, the drawing.
  const double t = request->progress;
  double amount = m_progress.GetValue(t);
  if (m_reverseAB) amount = 1 - amount;
  ClPageRollParams params{};
  params.width = static_cast<float>(target->width);
  params.height = static_cast<float>(field ? 2 * target->height : target->height);
  params.radius = static_cast<float>(m_radius.GetValue(t));
  params.direction = static_cast<float>(m_direction.GetValue(t));
  params.roll = m_roll;
  params.sheetWidth = static_cast<float>(sheetRecord.record.width);
  params.sheetHeight = static_cast<float>(sheetRecord.record.height);
  params.backWidth = static_cast<float>(back->width);
  params.backHeight = static_cast<float>(back->height);
  params.amount = static_cast<float>(amount);
  params.scale = frame->GetScale();
  const ClPageRollGeometry geometry(params);
  geometry.Draw(compositor, &sheetRecord.record, back, true);

  // 8. Finish; the records and pictures go with their owners.
  compositor.Finish();
}
