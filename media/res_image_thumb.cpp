// Storyboard photos: thumbnail, pyramid, corrections and the export's
// reduced decode.
#include "media/res_image_thumb.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/path_files.h"
#include "core/progress.h"
#include "core/store/store_node.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl_result.h"
#include "media/reduced_jpeg.h"
#include "media/resource_manager.h"
#include "platform/thread.h"

namespace {

// Each pyramid level is this fraction of the one before.
constexpr double kLevelFactor = 0.72;
// Levels stop once a side would be this small or smaller.
constexpr int kSmallestLevelSide = 50;
// Sum of kLevelFactor^k for k = 0..8: the picture and its levels.
constexpr double kPyramidMemoryFactor = 1 + 0.72 + 0.72 * 0.72 + 0.72 * 0.72 * 0.72 + 0.72 * 0.72 * 0.72 * 0.72 +
                                        0.72 * 0.72 * 0.72 * 0.72 * 0.72 + 0.72 * 0.72 * 0.72 * 0.72 * 0.72 * 0.72 +
                                        0.72 * 0.72 * 0.72 * 0.72 * 0.72 * 0.72 * 0.72 +
                                        0.72 * 0.72 * 0.72 * 0.72 * 0.72 * 0.72 * 0.72 * 0.72;
// An export reduces a picture only when it needs less than this share.
constexpr double kExportReduceRatio = 0.9;
// The smallest width an export decodes.
constexpr int kSmallestExportWidth = 50;
constexpr DWORD kViewWaitMs = 5;
// The reduced decode's wanted longer side is this much above the need, for
// the thumbnail's proportions are rounded.
constexpr double kReducedHintMargin = 1.01;
// A reduced decode is at least this many times the thumbnail's side, so
// that scaling it down still averages several pixels into one.
constexpr int kReducedDecodeFactor = 2;

// A new B,G,R,A picture of the size converted from the source.
bool MakeScaledCopy(ClBitmap& out, const ClBitmap& source, int width, int height) {
  if (TPLCreateImage(&out, width, height, TPL_FORMAT_BGRA) != TPL_OK || !out.HasPixels()) return false;
  if (TPLConvertImage(&out, &source) != TPL_OK) {
    out.Free();
    return false;
  }
  return true;
}

// The source of thumbnail change values, shared by every picture.
uint64_t NextThumbnailChange() {
  static std::atomic<uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

void FreeBitmap(ClBitmap& bitmap) {
  bitmap.Free();
  bitmap.pixels = nullptr;
  bitmap.width = bitmap.height = 0;
}

}  // namespace

ClResImageThumb::ClResImageThumb(ClResourceManager* manager)
    : ClResImage(manager), m_correction(NewImageCorrection()), m_thumbnailChange(NextThumbnailChange()) {
  if (manager && manager->GetProject()) m_correction->SetAutoLevels(manager->GetProject()->GetDefaultAutoLevels());
}

ClResImageThumb::~ClResImageThumb() {
  FreeLevels();
  FreeBitmap(m_thumbnail);
}

void ClResImageThumb::ThumbnailSize(int width, int height, int* thumbWidth, int* thumbHeight) {
  if (width > height) {
    *thumbWidth = kThumbnailSide;
    *thumbHeight = static_cast<int>(static_cast<int64_t>(height) * kThumbnailSide / width);
  } else {
    *thumbWidth = height > 0 ? static_cast<int>(static_cast<int64_t>(width) * kThumbnailSide / height) : 0;
    *thumbHeight = kThumbnailSide;
  }
  // A very long, thin picture still gets a visible thumbnail.
  *thumbWidth = std::max(1, *thumbWidth);
  *thumbHeight = std::max(1, *thumbHeight);
}

int64_t ClResImageThumb::GetMemorySize() {
  return static_cast<int64_t>(static_cast<double>(ClResImage::GetMemorySize()) * kPyramidMemoryFactor);
}

int64_t ClResImageThumb::GetExpectedMemorySize() const {
  return static_cast<int64_t>(static_cast<double>(ClResImage::GetExpectedMemorySize()) * kPyramidMemoryFactor);
}

void ClResImageThumb::FreeLevels() {
  for (ClBitmap& level : m_levels) FreeBitmap(level);
}

void ClResImageThumb::BuildPyramid(ClProgress* progress) {
  FreeLevels();
  const ClBitmap* previous = &OwnBitmap();
  int w = previous->width;
  int h = previous->height;
  ClProgressSteps steps(progress);
  const double levelShare = 100.0 / kPyramidLevels;
  for (ClBitmap& level : m_levels) {
    steps.Begin(levelShare);
    w = static_cast<int>(w * kLevelFactor);
    h = static_cast<int>(h * kLevelFactor);
    if (w <= kSmallestLevelSide || h <= kSmallestLevelSide) break;
    if (!MakeScaledCopy(level, *previous, w, h)) throw ClErrOutOfMemory();
    previous = &level;
    steps.End();
  }
}

int ClResImageThumb::ShownWidth(const ClBitmap& picture) const {
  return m_correction->GetRotation() % 2 != 0 ? picture.height : picture.width;
}

bool ClResImageThumb::DecodeReducedForExport() {
  const int exportWidth = m_exportWidth.load();
  const int decodeSide = m_exportDecodeSide.load();
  if (!m_exportMark.load() || exportWidth <= 0 || decodeSide <= 0) return false;
  if (!LoadReducedJpeg(decodeSide)) return false;
  if (ShownWidth(OwnBitmap()) >= exportWidth) return true;
  // Too narrow after all (a thumbnail of other proportions): decode in full.
  ClResImage::UnloadData();
  return false;
}

void ClResImageThumb::ReduceForExport() {
  ClBitmap& picture = OwnBitmap();
  const int exportWidth = m_exportWidth.load();
  const int shownWidth = ShownWidth(picture);
  if (!m_exportMark.load() || exportWidth <= 0 || shownWidth <= 0) return;
  const double r = static_cast<double>(exportWidth) / shownWidth;
  if (r >= kExportReduceRatio) return;
  ClBitmap reduced;
  // The shown width becomes the export width exactly.
  const bool turned = m_correction->GetRotation() % 2 != 0;
  const int width = turned ? std::max(1, static_cast<int>(picture.width * r)) : exportWidth;
  const int height = turned ? exportWidth : std::max(1, static_cast<int>(picture.height * r));
  if (TPLCreateImage(&reduced, width, height, picture.format) != TPL_OK || !reduced.HasPixels()) {
    throw ClErrOutOfMemory();
  }
  ThrowOnTplFailure(TPLConvertImage(&reduced, &picture));
  picture.Free();
  picture = reduced;
}

void ClResImageThumb::LoadData(ClProgress* progress) {
  std::lock_guard<VrRecursiveMutex> hold(m_dataLock);
  std::lock_guard<VrRecursiveMutex> image(ImageLock());
  if (OwnBitmap().HasPixels()) return;
  // A picture known not to read (a file the user went without) fails at
  // once, every frame that asks, without looking for its file again.
  ThrowIfKnownUnloadable();
  if (!DecodeReducedForExport()) ClResImage::LoadData(nullptr);
  try {
    ReduceForExport();
    m_reducedForExport.store(m_exportMark.load() && m_exportWidth.load() > 0 ? 1 : 0);
    m_correction->ApplyRotation(&OwnBitmap());
    m_correction->Apply(&OwnBitmap());
    BuildPyramid(progress);
  } catch (...) {
    FreeLevels();
    ClResImage::UnloadData();
    throw;
  }
}

void ClResImageThumb::UnloadData() {
  // The gate comes before the data lock, as in a rebuild.
  std::lock_guard<VrRecursiveMutex> gate(m_borrowGate);
  while (m_levelUses.load() != 0) Sleep(kViewWaitMs);
  std::lock_guard<VrRecursiveMutex> hold(m_dataLock);
  std::lock_guard<VrRecursiveMutex> image(ImageLock());
  ClResImage::UnloadData();
  FreeLevels();
  m_reducedForExport.store(0);
}

bool ClResImageThumb::TryUnloadData() {
  std::unique_lock<VrRecursiveMutex> hold(m_dataLock, std::try_to_lock);
  if (!hold.owns_lock()) return false;
  // Trimming never waits, neither for a view to come back nor for a
  // rebuild that holds the gate: it skips the picture.
  std::unique_lock<VrRecursiveMutex> gate(m_borrowGate, std::try_to_lock);
  if (!gate.owns_lock() || m_levelUses.load() != 0) return false;
  std::lock_guard<VrRecursiveMutex> image(ImageLock());
  ClResImage::UnloadData();
  FreeLevels();
  m_reducedForExport.store(0);
  return true;
}

void ClResImageThumb::MakeThumbnail(const ClBitmap& source, int fullWidth, int fullHeight, bool applyCorrection,
                                    ClProgress* progress) {
  if (m_thumbnail.HasPixels()) return;
  m_thumbnail = ScaleThumbnail(source, fullWidth, fullHeight, applyCorrection, progress);
  ThumbnailChanged();
}

ClBitmap ClResImageThumb::ScaleThumbnail(const ClBitmap& source, int fullWidth, int fullHeight, bool applyCorrection,
                                         ClProgress* progress) {
  int w, h;
  ThumbnailSize(fullWidth, fullHeight, &w, &h);
  ClProgressSteps steps(progress);
  steps.Begin(15);
  ClBitmap thumbnail;
  if (TPLCreateImage(&thumbnail, w, h, TPL_FORMAT_BGRA) != TPL_OK || !thumbnail.HasPixels()) {
    throw ClErrOutOfMemory();
  }
  try {
    steps.End();
    steps.Begin(70);
    if (source.HasPixels()) ThrowOnTplFailure(TPLConvertImage(&thumbnail, &source));
    steps.End();
    steps.Begin(15);
    if (applyCorrection) {
      m_correction->ApplyRotation(&thumbnail);
      m_correction->Apply(&thumbnail);
    }
    steps.End();
  } catch (...) {
    FreeBitmap(thumbnail);
    throw;
  }
  return thumbnail;
}

void ClResImageThumb::ThumbnailChanged() { m_thumbnailChange.store(NextThumbnailChange(), std::memory_order_release); }

bool ClResImageThumb::DecodeForThumbnail(ClBitmap& copy, int* fullWidth, int* fullHeight) {
  // A JPEG decodes at a reduced size, a few times the thumbnail's, in a
  // fraction of the time a full decode takes.
  const int minSide = kThumbnailSide * kReducedDecodeFactor;
  ClPictureFailure reduced = PICTURE_LOADED;
  if (GetSourceMode() == IMAGE_SOURCE_LINKED) {
    char name[MAX_PATH];
    GetFileName(name);
    if (DecodeReducedJpegFile(name, minSide, copy, fullWidth, fullHeight, &reduced)) {
      CountDecode();
      return true;
    }
  } else if (GetSourceMode() == IMAGE_SOURCE_TEMP || GetSourceMode() == IMAGE_SOURCE_PROJECT) {
    ClDataBuffer bytes;
    if (ReadOriginalBytes(bytes) &&
        DecodeReducedJpegMemory(bytes.GetData(), bytes.GetCount(), minSide, copy, fullWidth, fullHeight, &reduced)) {
      CountDecode();
      return true;
    }
  }
  NoteReducedDecode(reduced);
  copy.Free();
  copy.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
  copy.pixels = nullptr;
  DecodeInto(copy, nullptr);
  *fullWidth = copy.width;
  *fullHeight = copy.height;
  return true;
}

void ClResImageThumb::EnsureThumbnail(ClProgress* progress, bool force) {
  std::lock_guard<VrRecursiveMutex> hold(m_thumbLock);
  if (force) {
    std::lock_guard<VrRecursiveMutex> gate(m_borrowGate);
    while (m_levelUses.load() != 0) Sleep(kViewWaitMs);
    FreeBitmap(m_thumbnail);
    ThumbnailChanged();
  }
  if (m_thumbnail.HasPixels()) return;
  ClProgressSteps steps(progress);
  ClBitmap copy;
  int fullWidth = 0;
  int fullHeight = 0;
  steps.Begin(50);
  DecodeForThumbnail(copy, &fullWidth, &fullHeight);
  steps.End();
  try {
    steps.Begin(50);
    MakeThumbnail(copy, fullWidth, fullHeight, true, progress);
    steps.End();
  } catch (...) {
    copy.Free();
    throw;
  }
  copy.Free();
}

void ClResImageThumb::TurnThumbnail(int fromTurns) {
  constexpr int kQuarterTurns = 4;
  std::lock_guard<VrRecursiveMutex> hold(m_thumbLock);
  const int turns = ((GetRotation() - fromTurns) % kQuarterTurns + kQuarterTurns) % kQuarterTurns;
  if (turns == 0 || !m_thumbnail.HasPixels()) {
    EnsureThumbnail(nullptr, false);
    return;
  }
  const bool swap = turns % 2 != 0;
  ClBitmap turned;
  if (TPLCreateImage(&turned, swap ? m_thumbnail.height : m_thumbnail.width,
                     swap ? m_thumbnail.width : m_thumbnail.height, TPL_FORMAT_BGRA) != TPL_OK ||
      !RotateImage(&turned, &m_thumbnail, turns)) {
    FreeBitmap(turned);
    EnsureThumbnail(nullptr, true);
    return;
  }
  std::lock_guard<VrRecursiveMutex> gate(m_borrowGate);
  while (m_levelUses.load() != 0) Sleep(kViewWaitMs);
  FreeBitmap(m_thumbnail);
  m_thumbnail = turned;
  ThumbnailChanged();
}

void ClResImageThumb::Rebuild(ClProgress* progress) {
  ClProgressSteps steps(progress);
  bool wasLoaded;
  {
    // No view starts while the picture, its levels and its thumbnail are
    // remade: the load state stays "loaded" throughout.
    std::lock_guard<VrRecursiveMutex> thumbnail(m_thumbLock);
    std::lock_guard<VrRecursiveMutex> gate(m_borrowGate);
    while (m_levelUses.load() != 0) Sleep(kViewWaitMs);
    steps.Begin(10);
    {
      std::lock_guard<VrRecursiveMutex> image(ImageLock());
      wasLoaded = OwnBitmap().HasPixels();
    }
    UnloadData();
    steps.End();
    steps.Begin(75);
    LoadData(progress);
    steps.End();
    steps.Begin(15);
    FreeBitmap(m_thumbnail);
    ThumbnailChanged();
    const int level = FindLevel(kThumbnailSide);
    const ClBitmap& source = level > 0 ? m_levels[level - 1] : OwnBitmap();
    MakeThumbnail(source, source.width, source.height, false, nullptr);
  }
  ClResourceManager* manager = GetManager();
  if (ClResourceProject* project = manager ? manager->GetProject() : nullptr) {
    for (int scene = 0; scene < project->GetSceneCount(); ++scene) {
      if (project->GetScenePicture(scene) == this) project->RecheckMotion(scene);
    }
  }
  steps.End();
  if (!wasLoaded) UnloadData();
}

int ClResImageThumb::GetRotation() const { return m_correction->GetRotation(); }

int ClResImageThumb::SetRotation(int quarterTurns) { return m_correction->SetRotation(quarterTurns); }

int ClResImageThumb::FindLevel(int width) {
  for (int k = kPyramidLevels; k >= 1; --k) {
    const ClBitmap& level = m_levels[k - 1];
    if (level.HasPixels() && level.width >= width) return k;
  }
  return -1;
}

ClBitmap* ClResImageThumb::GetBitmapForSize(int width, bool noLoad, int* usedThumb) {
  *usedThumb = 0;
  {
    // Counted while the gate is held: an unload that holds the gate sees
    // every view that got past it.
    std::lock_guard<VrRecursiveMutex> gate(m_borrowGate);
    m_levelUses.fetch_add(1);
  }
  try {
    if (noLoad) {
      if (GetLoadState() != RESOURCE_LOADED) {
        // A picture whose bytes cannot be read is not drawn from its
        // thumbnail: its scene shows everything but the picture, as when
        // it loads. One that failed for a passing cause shows its
        // thumbnail until it is tried again.
        if (IsKnownNotToRead()) ThrowIfKnownUnloadable();
        EnsureThumbnail(nullptr, false);
        *usedThumb = 1;
        return &m_thumbnail;
      }
      if (ClResourceManager* manager = GetManager()) manager->MoveToFront(this);
    }
    const int level = FindLevel(width);
    return level > 0 ? &m_levels[level - 1] : &OwnBitmap();
  } catch (...) {
    m_levelUses.fetch_sub(1);
    throw;
  }
}

void ClResImageThumb::ReturnBitmap() { m_levelUses.fetch_sub(1); }

void ClResImageThumb::ComputeExportSize(int outputWidth, int outputHeight) {
  m_exportWidth.store(-1);
  m_exportDecodeSide.store(-1);
  ClResourceManager* manager = GetManager();
  ClResourceProject* project = manager ? manager->GetProject() : nullptr;
  if (!project) return;
  double largestScale = 0.0;
  bool shown = false;
  for (int scene = 0; scene < project->GetSceneCount(); ++scene) {
    if (project->GetScenePicture(scene) != this) continue;
    // A scene whose camera's zoom is not known may show the picture at any
    // size: no reduction.
    const double scale = project->GetLargestScale(scene);
    if (!(scale > 0.0)) return;
    shown = true;
    largestScale = std::max(largestScale, scale);
  }
  if (!shown) return;
  // The shown proportions; the thumbnail's sides are whole pixels, rounded
  // down.
  double shownAspect = 0.0;
  {
    std::lock_guard<VrRecursiveMutex> hold(m_thumbLock);
    if (m_thumbnail.HasPixels() && m_thumbnail.height > 0) {
      shownAspect = static_cast<double>(m_thumbnail.width) / m_thumbnail.height;
    }
  }
  // A picture wider than the frame is drawn as high as the frame, so its
  // shown width is the frame's height times its proportions.
  const double frameSpan = std::max(static_cast<double>(outputWidth), outputHeight * shownAspect);
  const int exportWidth = std::max(kSmallestExportWidth, static_cast<int>(std::ceil(frameSpan * largestScale)));
  m_exportWidth.store(exportWidth);
  // The longer side a reduced decode must reach for that shown width.
  if (shownAspect > 0.0) {
    const double longerSide = exportWidth * std::max(1.0, 1.0 / shownAspect);
    m_exportDecodeSide.store(static_cast<int>(longerSide * kReducedHintMargin) + 1);
  }
}

void ClResImageThumb::Load(CTAFStoreNode* node) {
  if (!node) throw ClErrProgram();
  {
    CTAFNodeRef corrections(node->OpenKey("ImagePrep"));
    if (corrections) m_correction->Load(corrections.get());
  }
  {
    CTAFNodeRef thumbnail(node->OpenKey("ResImgThmb"));
    if (thumbnail) {
      std::lock_guard<VrRecursiveMutex> hold(m_thumbLock);
      FreeBitmap(m_thumbnail);
      m_thumbnail.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
      m_thumbnail.pixels = nullptr;
      if (!m_thumbnail.LoadNode(thumbnail.get(), nullptr)) FreeBitmap(m_thumbnail);
      ThumbnailChanged();
    }
  }
  // The stored rotation already holds the file's orientation, also for a
  // file that is missing now and comes back later.
  SetOrientationApplied(true);
  ClResImage::Load(node);
}

void ClResImageThumb::Save(CTAFStoreNode* node) {
  if (!node) throw ClErrProgram();
  {
    CTAFNodeRef thumbnail(node->CreateKey("ResImgThmb"));
    std::lock_guard<VrRecursiveMutex> hold(m_thumbLock);
    if (thumbnail && m_thumbnail.HasPixels()) m_thumbnail.SaveNode(thumbnail.get(), 0, 0);
  }
  ClResImage::Save(node);
  CTAFNodeRef corrections(node->CreateKey("ImagePrep"));
  if (corrections) m_correction->Save(corrections.get());
}

bool ClResImageThumb::LoadInfo(CTAFStoreNode* node) {
  if (!node) return false;
  ClResImage::LoadInfo(node);
  EnsureThumbnail(nullptr, false);
  return true;
}

void ClResImageThumb::SetFromFile(const char* path, ClProgress* progress) {
  ClProgressSteps steps(progress);
  steps.Begin(20);
  ClResImage::SetFromFile(path, progress);
  steps.End();
  steps.Begin(80);
  EnsureThumbnail(progress, false);
  steps.End();
}

void ClResImageThumb::SetFromBitmap(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory) {
  ClProgressSteps steps(progress);
  steps.Begin(20);
  ClResImage::SetFromBitmap(bitmap, progress, keepInMemory);
  steps.End();
  steps.Begin(80);
  EnsureThumbnail(progress, false);
  steps.End();
}

void ClResImageThumb::Relink(const char* path) {
  // The replacement's thumbnail is made before anything of the picture
  // changes: a file that is no picture is refused, saying why, and leaves
  // the link, its time and the stored thumbnail as the project file gave
  // them.
  ClBitmap copy;
  int fullWidth = 0, fullHeight = 0;
  DecodeFile(path, kThumbnailSide * kReducedDecodeFactor, copy, &fullWidth, &fullHeight);
  ClBitmap thumbnail;
  try {
    thumbnail = ScaleThumbnail(copy, fullWidth, fullHeight, true, nullptr);
  } catch (...) {
    copy.Free();
    throw;
  }
  copy.Free();
  SetSourceMode(IMAGE_SOURCE_LINKED);
  ClResImage::SetFromFile(path, nullptr);
  std::lock_guard<VrRecursiveMutex> hold(m_thumbLock);
  std::lock_guard<VrRecursiveMutex> gate(m_borrowGate);
  while (m_levelUses.load() != 0) Sleep(kViewWaitMs);
  FreeBitmap(m_thumbnail);
  m_thumbnail = thumbnail;
  ThumbnailChanged();
}
