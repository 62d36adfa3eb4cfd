/*
 * Corrects a decoded picture in place: red-eye boxes first, then levels, colour balance and
 * sharpness, each stage working on the pixels the one before it left. Quarter turns are a separate
 * step that has to come first, since the boxes are fractions of the turned picture. The box arrays
 * form one history in which a count marks how many boxes are in effect, so undo and redo just move
 * that count. Concurrent Apply calls share the measured levels, which a mutex guards.
 */
#include "show/enhance_settings.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl/blur_filter.h"
#include "imaging/tpl/color_balance_filter.h"
#include "imaging/tpl/levels_filter.h"
#include "imaging/tpl/sharpen_filter.h"
#include "imaging/tpl_result.h"

namespace {

// The low two bits reduce negative counts too: -1 & 3 is 3, three turns clockwise or one back.
constexpr int kQuarterTurnMask = 3;
// Auto levels stretch until the range is at least this wide.
constexpr int kAutoLevelsMinimumRange = 128;
// Gamma 0 in a document: the levels run with the smallest gamma instead.
constexpr double kSmallestGamma = 0.0001;
constexpr int kLevelLow = 0;
constexpr int kLevelHigh = 255;
// Stored forms: sharpness x 0.1, colour amounts x 0.01.
constexpr double kSharpnessScale = 0.1;
constexpr double kColorScale = 0.01;
// The sharpen filter's smallest radius.
constexpr float kSmallestSharpenRadius = 0.6f;
constexpr float kSharpenAmount = 1.0f;
constexpr int kColorBalanceMode = 1;
constexpr int kDecorrelate = 1;
// Holds the longest key: nine letters, at most eleven characters of a 32-bit index and the
// terminating zero make 21.
constexpr int kKeyNameSize = 32;

// A point of the unit square turned by n quarter turns clockwise.
void TurnPoint(double& x, double& y, int n) {
  // Both old coordinates are kept because each new one needs the other. With y pointing down, one
  // turn takes the top left (0, 0) to (1, 0).
  const double ox = x;
  const double oy = y;
  switch (n & kQuarterTurnMask) {
    case 1:
      x = 1 - oy;
      y = ox;
      break;
    case 2:
      x = 1 - ox;
      y = 1 - oy;
      break;
    case 3:
      x = oy;
      y = 1 - ox;
      break;
    default:
      break;
  }
}

// Turns two opposite corners and sorts them again, since a turn changes which one is left or top.
// One turn takes (0.1, 0.2) and (0.3, 0.4) to (0.8, 0.1) and (0.6, 0.3), so left becomes 0.6 and
// right 0.8.
ClRedEyeBox TurnBox(const ClRedEyeBox& box, int n) {
  double x1 = box.left, y1 = box.top, x2 = box.right, y2 = box.bottom;
  TurnPoint(x1, y1, n);
  TurnPoint(x2, y2, n);
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool StrictlyInside(double value) { return value > 0 && value < 1; }

bool SameBox(const ClRedEyeBox& a, const ClRedEyeBox& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rounds a non-negative fraction to the nearest pixel edge: 0.25 of 150 is 37.5 and gives 38.
int PixelEdge(int size, double fraction) { return static_cast<int>(size * fraction + 0.5); }

ClImageCorrection* MakeSettings() { return new ClEnhanceSettings(); }

}  // namespace

ClEnhanceSettings::ClEnhanceSettings() = default;

ClEnhanceSettings::~ClEnhanceSettings() = default;

void ClEnhanceSettings::Register() { RegisterImageCorrectionMaker(&MakeSettings); }

int ClEnhanceSettings::Save(CTAFStoreNode* node) {
  if (!node) return 0;
  node->SetDouble("brightness", m_brightness);
  node->SetDouble("contrast", m_contrast);
  node->SetDouble("gamma", m_gamma);
  node->SetDouble("clean", m_clean);
  node->SetDouble("sharp", m_sharpness * kSharpnessScale);
  node->SetDouble("colorred", m_red * kColorScale);
  node->SetDouble("colorgreen", m_green * kColorScale);
  node->SetDouble("colorblue", m_blue * kColorScale);
  node->SetDword("autolevels", static_cast<DWORD>(m_autoLevels));
  node->SetDword("rotate", static_cast<DWORD>(m_rotation));
  node->SetDword("numboxes", static_cast<DWORD>(m_activeBoxes));
  char key[kKeyNameSize];
  for (int i = 0; i < m_activeBoxes; ++i) {
    const ClRedEyeBox& box = GetBox(i);
    std::snprintf(key, sizeof key, "boxleft%i", i);
    node->SetDouble(key, box.left);
    std::snprintf(key, sizeof key, "boxright%i", i);
    node->SetDouble(key, box.right);
    std::snprintf(key, sizeof key, "boxtop%i", i);
    node->SetDouble(key, box.top);
    std::snprintf(key, sizeof key, "boxbottom%i", i);
    node->SetDouble(key, box.bottom);
    std::snprintf(key, sizeof key, "boxfactor%i", i);
    node->SetDword(key, static_cast<DWORD>(GetBoxFactor(i)));
  }
  return 1;
}

int ClEnhanceSettings::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  ClearRedEye();
  m_brightness = node->GetDouble("brightness", 0);
  m_contrast = node->GetDouble("contrast", 0);
  // A missing gamma is no gamma (1.0), not the near-black 0.
  m_gamma = node->GetDouble("gamma", 1.0);
  m_clean = static_cast<int>(node->GetDouble("clean", 0));
  m_sharpness = node->GetDouble("sharp", 0) / kSharpnessScale;
  m_red = node->GetDouble("colorred", 0) / kColorScale;
  m_green = node->GetDouble("colorgreen", 0) / kColorScale;
  m_blue = node->GetDouble("colorblue", 0) / kColorScale;
  m_autoLevels = static_cast<int>(node->GetDword("autolevels", 0));
  // Set directly and not through SetRotation, because the stored boxes are already turned by this
  // rotation and must not turn again.
  m_rotation = static_cast<int>(node->GetDword("rotate", 0));
  const int count = static_cast<int>(node->GetDword("numboxes", 0));
  char key[kKeyNameSize];
  for (int i = 0; i < count; ++i) {
    ClRedEyeBox box;
    std::snprintf(key, sizeof key, "boxleft%i", i);
    box.left = node->GetDouble(key, 0);
    std::snprintf(key, sizeof key, "boxright%i", i);
    box.right = node->GetDouble(key, 0);
    std::snprintf(key, sizeof key, "boxtop%i", i);
    box.top = node->GetDouble(key, 0);
    std::snprintf(key, sizeof key, "boxbottom%i", i);
    box.bottom = node->GetDouble(key, 0);
    std::snprintf(key, sizeof key, "boxfactor%i", i);
    // AddBox repeats its checks here, so a box with a missing edge, read as 0, is dropped and the
    // later boxes move down an index.
    AddBox(box, static_cast<int>(node->GetDword(key, 0)));
  }
  return 1;
}

void ClEnhanceSettings::ApplyLevels(ClBitmap* bitmap) const {
  if (!m_autoLevels && m_brightness == 0 && m_contrast == 0 && m_gamma == 1.0) return;
  ClPictureLevels measured;
  // Measured before the levels filter runs, on the picture as red-eye reduction left it. If
  // measuring fails, the other adjustments still go ahead.
  const bool stretch = m_autoLevels && AutoLevelsFor(*bitmap, &measured);
  TPLLevelsFilter* levels = TPLCreateLevelsFilter();
  if (!levels) return;
  // Settings the filter refuses leave it as it was; the picture is still drawn.
  // The stretch is the table the search itself makes of the levels it finds.
  if (stretch) (void)levels->SetLevels(1.0, measured.low, measured.high, kLevelLow, kLevelHigh);
  if (m_brightness != 0) (void)levels->SetBrightness(m_brightness);
  if (m_contrast != 0) (void)levels->SetContrast(m_contrast);
  if (m_gamma == 0) {
    (void)levels->SetLevels(kSmallestGamma, kLevelLow, kLevelHigh, kLevelLow, kLevelHigh);
  } else if (m_gamma != 1.0) {
    (void)levels->SetLevels(m_gamma, kLevelLow, kLevelHigh, kLevelLow, kLevelHigh);
  }
  const int result = levels->Apply(bitmap, bitmap);
  // Released before the result is checked, because that check may throw.
  levels->Release();
  ThrowOnTplFailure(result);
}

// Compares against the active boxes only, so an undo, a redo or a turn of the boxes makes the kept
// levels unfit without an explicit reset.
bool ClEnhanceSettings::MeasuredFits(const ClPictureLikeness& likeness) const {
  if (!m_measured.valid || !m_measured.likeness.Resembles(likeness)) return false;
  if (m_measured.boxes.size() != static_cast<size_t>(m_activeBoxes)) return false;
  for (int i = 0; i < m_activeBoxes; ++i) {
    if (!SameBox(m_measured.boxes[static_cast<size_t>(i)], GetBox(i)) ||
        m_measured.factors[static_cast<size_t>(i)] != GetBoxFactor(i)) {
      return false;
    }
  }
  return true;
}

bool ClEnhanceSettings::AutoLevelsFor(const ClBitmap& picture, ClPictureLevels* levels) const {
  // Built on every call, even when kept levels are reused, because the likeness to compare comes
  // from it.
  const ClLevelsMeasure measure(picture);
  // Held across the check, the measuring and the storing, so that a second thread waits and can
  // reuse the first one's levels instead of measuring again.
  std::lock_guard<std::mutex> hold(m_measuredLock);
  if (!MeasuredFits(measure.Likeness())) {
    ClPictureLevels found;
    // A failed measure returns before anything is stored, so the levels kept earlier survive.
    if (!measure.Measure(kAutoLevelsMinimumRange, &found)) return false;
    m_measured.valid = true;
    m_measured.likeness = measure.Likeness();
    m_measured.boxes.clear();
    m_measured.factors.clear();
    for (int i = 0; i < m_activeBoxes; ++i) {
      m_measured.boxes.push_back(GetBox(i));
      m_measured.factors.push_back(GetBoxFactor(i));
    }
    m_measured.levels = found;
  }
  *levels = m_measured.levels;
  return true;
}

bool ClEnhanceSettings::GetMeasuredLevels(ClPictureLevels* levels) const {
  std::lock_guard<std::mutex> hold(m_measuredLock);
  if (!m_measured.valid) return false;
  *levels = m_measured.levels;
  return true;
}

void ClEnhanceSettings::ApplyColorBalance(ClBitmap* bitmap) const {
  if (m_red == 0 && m_green == 0 && m_blue == 0) return;
  TPLColorBalanceFilter* balance = TPLCreateColorBalanceFilter(kColorBalanceMode);
  if (!balance) return;
  // A balance the filter refuses leaves the picture as it is.
  int result = TPL_OK;
  // The filter takes blue first and whole numbers, so the amounts lose their fraction: 12.9 is
  // passed as 12.
  if (balance->SetColorBalance(static_cast<int>(m_blue), static_cast<int>(m_green), static_cast<int>(m_red),
                               kDecorrelate) == TPL_OK)
    result = balance->Apply(bitmap, bitmap);
  balance->Release();
  ThrowOnTplFailure(result);
}

// The sign chooses the filter: -2.5 blurs with radius 2.5, a positive value sharpens, and 0 leaves
// the picture alone.
void ClEnhanceSettings::ApplySharpness(ClBitmap* bitmap) const {
  if (m_sharpness < 0) {
    TPLBlurFilter* blur = TPLCreateBlurFilter();
    if (!blur) return;
    int result = TPL_OK;
    if (blur->SetRadius(static_cast<float>(-m_sharpness)) == TPL_OK) result = blur->Apply(bitmap, bitmap);
    blur->Release();
    ThrowOnTplFailure(result);
  } else if (m_sharpness > 0) {
    ClBitmap result;
    if (TPLCreateImage(&result, bitmap->width, bitmap->height, bitmap->format) != TPL_OK) return;
    TPLSharpenFilter* sharpen = TPLCreateSharpenFilter();
    if (sharpen) {
      int status = TPL_OK;
      // The lower bound applies to the radius only: sharpness 0.3 gives radius 0.6, while Apply is
      // still passed 0.3.
      if (sharpen->SetRadius(std::max(kSmallestSharpenRadius, static_cast<float>(m_sharpness))) == TPL_OK) {
        status = sharpen->Apply(&result, bitmap, static_cast<float>(m_sharpness), kSharpenAmount);
        if (status == TPL_OK) status = TPLConvertImage(bitmap, &result);
      }
      sharpen->Release();
      // Freed here on failure because the next line may throw and skip the Free at the end.
      if (status != TPL_OK) result.Free();
      ThrowOnTplFailure(status);
    }
    result.Free();
  }
}

int ClEnhanceSettings::Apply(ClBitmap* bitmap) {
  if (!bitmap || !bitmap->HasPixels()) return 0;
  // The fractions become pixels of this copy's own size, so one box serves every copy: a left edge
  // of 0.25 is pixel 100 at width 400 and 50 at width 200.
  for (int i = 0; i < m_activeBoxes; ++i) {
    const ClRedEyeBox& box = GetBox(i);
    const ClPixelRect rect{PixelEdge(bitmap->width, box.left), PixelEdge(bitmap->height, box.top),
                           PixelEdge(bitmap->width, box.right), PixelEdge(bitmap->height, box.bottom)};
    // A box too thin to hold an inner pixel is refused and changes nothing.
    (void)ReduceRedEye(bitmap, bitmap, rect, GetBoxFactor(i));
  }
  ApplyLevels(bitmap);
  ApplyColorBalance(bitmap);
  ApplySharpness(bitmap);
  return 1;
}

void ClEnhanceSettings::RotateBitmap(ClBitmap* bitmap, int quarterTurns) {
  if (!bitmap || !bitmap->HasPixels()) return;
  const int code = quarterTurns & kQuarterTurnMask;
  const bool swap = code == ROTATE_CLOCKWISE || code == ROTATE_COUNTERCLOCKWISE;
  ClBitmap turned;
  if (TPLCreateImage(&turned, swap ? bitmap->height : bitmap->width, swap ? bitmap->width : bitmap->height,
                     TPL_FORMAT_BGRA) != TPL_OK) {
    return;
  }
  if (!RotateImage(&turned, bitmap, code)) {
    turned.Free();
    return;
  }
  // The old pixels are given up only after the turn has succeeded, so either failure above leaves
  // the caller's picture as it was.
  bitmap->Free();
  *bitmap = turned;
}

void ClEnhanceSettings::ApplyRotation(ClBitmap* bitmap) { RotateBitmap(bitmap, m_rotation); }

int ClEnhanceSettings::SetRotation(int quarterTurns) {
  if (m_totalBoxes <= 0) {
    m_rotation = quarterTurns;
    return 0;
  }
  // The boxes already carry the old rotation, so only the difference is applied: going from 3 to 0
  // gives -3, masked to one clockwise turn.
  const int n = (quarterTurns - m_rotation) & kQuarterTurnMask;
  // Undone boxes are turned as well, so that a later redo puts them in the right place.
  for (int i = 0; i < m_totalBoxes; ++i) m_boxes[static_cast<UINT>(i)] = TurnBox(GetBox(i), n);
  m_rotation = quarterTurns;
  return quarterTurns;
}

int ClEnhanceSettings::AddRedEyeAt(int x, int y, ClBitmap* bitmap) {
  if (!bitmap || !bitmap->HasPixels()) return 0;
  if (!FindRedEyeSeed(bitmap, &x, &y)) return 0;
  if (m_activeBoxes > kMaxActiveBoxes) return 0;
  ClPixelRect rect;
  int factor = 0;
  // A seed without a region still returns 1, so that result does not prove that a box was added.
  if (!GrowRedEyeRegion(bitmap, x, y, &rect, &factor)) return 1;
  // Fractions make the box independent of the size of the copy clicked: 50 in a width of 200 is
  // 0.25. Without the casts the integer division would give 0.
  const ClRedEyeBox box{static_cast<double>(rect.left) / bitmap->width, static_cast<double>(rect.top) / bitmap->height,
                        static_cast<double>(rect.right) / bitmap->width,
                        static_cast<double>(rect.bottom) / bitmap->height};
  AddBox(box, factor);
  return 1;
}

int ClEnhanceSettings::AddBox(const ClRedEyeBox& box, int factor) {
  // Written as a negated test so that a NaN edge is refused too.
  if (!(box.left < box.right && box.top < box.bottom)) return 0;
  if (!StrictlyInside(box.left) || !StrictlyInside(box.top) || !StrictlyInside(box.right) ||
      !StrictlyInside(box.bottom)) {
    return 0;
  }
  for (int i = m_activeBoxes - 1; i >= 0; --i) {
    if (SameBox(GetBox(i), box)) return 0;
  }
  // Cutting both arrays to the active count removes the undone boxes and puts the new one right
  // after the active ones. With 3 of 5 active, two are dropped and both counts become 4.
  m_boxes.SetCount(static_cast<UINT>(m_activeBoxes));
  m_factors.SetCount(static_cast<UINT>(m_activeBoxes));
  m_boxes.Add(box);
  m_factors.Add(factor);
  m_activeBoxes = m_totalBoxes = m_activeBoxes + 1;
  return 1;
}

// Empties the undone boxes too, so a clear cannot be taken back by undo or redo.
int ClEnhanceSettings::ClearRedEye() {
  m_boxes.SetCount(0);
  m_factors.SetCount(0);
  m_activeBoxes = m_totalBoxes = 0;
  return 1;
}

// The box stays in the arrays for RedoRedEye until AddBox or ClearRedEye removes it. Returns 1
// even when nothing was left to undo.
int ClEnhanceSettings::UndoRedEye() {
  if (m_activeBoxes > 0) --m_activeBoxes;
  return 1;
}

int ClEnhanceSettings::RedoRedEye() {
  if (m_activeBoxes < m_totalBoxes) ++m_activeBoxes;
  return 1;
}

void ClEnhanceSettings::GetUndoRedoState(int* canUndo, int* canRedo) const {
  if (canUndo) *canUndo = m_activeBoxes > 0;
  if (canRedo) *canRedo = m_activeBoxes < m_totalBoxes;
}

void ClEnhanceSettings::CopyFrom(const ClEnhanceSettings& other) {
  // Copying onto itself would clear the boxes before they were read.
  if (&other == this) return;
  m_autoLevels = other.m_autoLevels;
  m_brightness = other.m_brightness;
  m_contrast = other.m_contrast;
  m_gamma = other.m_gamma;
  m_clean = other.m_clean;
  m_sharpness = other.m_sharpness;
  m_red = other.m_red;
  m_green = other.m_green;
  m_blue = other.m_blue;
  m_rotation = other.m_rotation;
  ClearRedEye();
  // Only the active boxes are taken, so the copy starts with nothing to redo.
  for (int i = 0; i < other.m_activeBoxes; ++i) AddBox(other.GetBox(i), other.GetBoxFactor(i));
  // The kept levels pass through a local so that the two locks are never held together; otherwise
  // two objects copying from each other at once could deadlock.
  MeasuredLevels measured;
  {
    std::lock_guard<std::mutex> hold(other.m_measuredLock);
    measured = other.m_measured;
  }
  std::lock_guard<std::mutex> hold(m_measuredLock);
  m_measured = std::move(measured);
}

// Undone boxes take part in the comparison, while the measured levels do not, being derived from a
// picture. Rotations are compared as stored, so 0 and 4 differ.
int ClEnhanceSettings::IsSame(const ClEnhanceSettings& other) const {
  if (m_autoLevels != other.m_autoLevels || m_brightness != other.m_brightness || m_contrast != other.m_contrast ||
      m_gamma != other.m_gamma || m_clean != other.m_clean || m_sharpness != other.m_sharpness ||
      m_red != other.m_red || m_green != other.m_green || m_blue != other.m_blue ||
      m_activeBoxes != other.m_activeBoxes || m_boxes.GetCount() != other.m_boxes.GetCount() ||
      m_factors.GetCount() != other.m_factors.GetCount() || m_rotation != other.m_rotation) {
    return 0;
  }
  for (UINT i = 0; i < m_boxes.GetCount(); ++i) {
    if (!SameBox(m_boxes[i], other.m_boxes[i]) || m_factors[i] != other.m_factors[i]) return 0;
  }
  return 1;
}
