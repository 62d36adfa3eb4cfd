// The corrections of one picture: quarter turns, automatic levels,
// brightness, contrast, gamma, colour balance, softening or sharpening, and
// red-eye removal in boxes the user clicked (a linear undo history). One
// object lives in every storyboard photo, which applies it (rotation first)
// whenever it decodes the picture or makes its thumbnail and stores it as
// its "ImagePrep" node.
//
// The automatic levels are measured once for the picture and the red-eye
// boxes in effect, on the picture's measuring copy (show/auto_levels.h),
// and those levels are applied to every copy the photo decodes (the
// preview's full picture, an export's reduced one, the thumbnail), so that
// they all show the same tones whatever was decoded first. A copy whose
// measuring copy does not resemble the one measured (the file changed) is
// measured afresh.
//
// Threads: Apply may run on several threads at once (an export's render
// threads decode pictures while the thumbnail is made); the levels kept
// are guarded, so each call gets what a single call would. Changes of the
// settings themselves are serialised with Apply by the owner.
#pragma once

#include <mutex>
#include <vector>

#include "core/array.h"
#include "core/ref_object.h"
#include "media/image_correction.h"
#include "show/auto_levels.h"

// A red-eye box: fractions 0..1 of the turned picture's width and height.
struct ClRedEyeBox {
  double left;
  double top;
  double right;
  double bottom;
};

class ClEnhanceSettings : public ClRefObject, public ClImageCorrection {
 public:
  // Most boxes in effect at once.
  static constexpr int kMaxActiveBoxes = 100;

  ClEnhanceSettings();
  ClEnhanceSettings(const ClEnhanceSettings&) = delete;
  ClEnhanceSettings& operator=(const ClEnhanceSettings&) = delete;
  ~ClEnhanceSettings() override;

  // The storyboard photos' corrections become these (program start-up).
  static void Register();

  int Load(CTAFStoreNode* node) override;
  int Save(CTAFStoreNode* node) override;
  int Apply(ClBitmap* bitmap) override;
  void ApplyRotation(ClBitmap* bitmap) override;
  // Turns every held box along; 1 when boxes were turned, else 0.
  int SetRotation(int quarterTurns) override;
  int GetRotation() const override { return m_rotation; }
  void SetAutoLevels(int on) override { m_autoLevels = on; }

  // A new 32-bit picture turned by the quarter turns replaces the bitmap's.
  static void RotateBitmap(ClBitmap* bitmap, int quarterTurns);

  // A click at (x, y) in picture pixels: adds the red region around it.
  int AddRedEyeAt(int x, int y, ClBitmap* bitmap);
  // Refuses boxes not strictly inside the picture and duplicates of active
  // boxes; drops the redo tail.
  int AddBox(const ClRedEyeBox& box, int factor);
  int ClearRedEye();
  int UndoRedEye();
  int RedoRedEye();
  void GetUndoRedoState(int* canUndo, int* canRedo) const;

  // The automatic levels kept from the last measure; false before any.
  bool GetMeasuredLevels(ClPictureLevels* levels) const;

  // Copies the settings and the levels kept (which a copy of another
  // picture does not resemble).
  void CopyFrom(const ClEnhanceSettings& other);
  int IsSame(const ClEnhanceSettings& other) const;
  int IsDifferent(const ClEnhanceSettings& other) const { return !IsSame(other); }

  int GetAutoLevels() const { return m_autoLevels; }
  double GetBrightness() const { return m_brightness; }
  void SetBrightness(double value) { m_brightness = value; }
  double GetContrast() const { return m_contrast; }
  void SetContrast(double value) { m_contrast = value; }
  double GetGamma() const { return m_gamma; }
  void SetGamma(double value) { m_gamma = value; }
  int GetClean() const { return m_clean; }
  void SetClean(int value) { m_clean = value; }
  double GetSharpness() const { return m_sharpness; }
  void SetSharpness(double value) { m_sharpness = value; }
  double GetRed() const { return m_red; }
  double GetGreen() const { return m_green; }
  double GetBlue() const { return m_blue; }
  void SetColorBalance(double red, double green, double blue) {
    m_red = red;
    m_green = green;
    m_blue = blue;
  }
  int GetActiveBoxCount() const { return m_activeBoxes; }
  int GetTotalBoxCount() const { return m_totalBoxes; }
  const ClRedEyeBox& GetBox(int index) const { return m_boxes[static_cast<UINT>(index)]; }
  int GetBoxFactor(int index) const { return m_factors[static_cast<UINT>(index)]; }

 private:
  // The levels measured on one copy and what they were measured for.
  struct MeasuredLevels {
    bool valid = false;
    ClPictureLikeness likeness;
    std::vector<ClRedEyeBox> boxes;
    std::vector<int> factors;
    ClPictureLevels levels;
  };

  void ApplyLevels(ClBitmap* bitmap) const;
  // The automatic levels for a copy of the picture: those kept when its
  // measuring copy resembles the one they were measured on and the same
  // red-eye boxes are in effect, else measured on it and kept. False when
  // they cannot be measured.
  bool AutoLevelsFor(const ClBitmap& picture, ClPictureLevels* levels) const;
  // Under m_measuredLock.
  bool MeasuredFits(const ClPictureLikeness& likeness) const;
  void ApplyColorBalance(ClBitmap* bitmap) const;
  void ApplySharpness(ClBitmap* bitmap) const;

  int m_autoLevels = 1;
  double m_brightness = 0;
  double m_contrast = 0;
  double m_gamma = 1.0;
  int m_clean = 0;
  double m_sharpness = 0;
  double m_red = 0;
  double m_green = 0;
  double m_blue = 0;
  int m_rotation = 0;
  ClArray<ClRedEyeBox> m_boxes;
  ClArray<int> m_factors;
  int m_activeBoxes = 0;
  int m_totalBoxes = 0;
  mutable std::mutex m_measuredLock;
  mutable MeasuredLevels m_measured;
};
