// The corrections of one storyboard picture (rotation, levels, colour,
// red-eye), as the resource store applies and stores them. The show model
// implements them and registers its maker at start-up; without a
// registration a picture keeps only its rotation.
#pragma once

class ClBitmap;
class CTAFStoreNode;

class ClImageCorrection {
 public:
  virtual ~ClImageCorrection() = default;
  // 0 for a null node, else 1.
  virtual int Load(CTAFStoreNode* node) = 0;
  virtual int Save(CTAFStoreNode* node) = 0;
  // Turns the picture by the rotation held; owners call it before Apply.
  virtual void ApplyRotation(ClBitmap* bitmap) = 0;
  // Applies the corrections to a 32-bit B,G,R,A picture; 0 without pixels.
  virtual int Apply(ClBitmap* bitmap) = 0;
  virtual int SetRotation(int quarterTurns) = 0;
  virtual int GetRotation() const = 0;
  virtual void SetAutoLevels(int on) = 0;
};

typedef ClImageCorrection* (*ClImageCorrectionMaker)();
// The maker of new corrections (null: the rotation-only default).
void RegisterImageCorrectionMaker(ClImageCorrectionMaker maker);
// New corrections from the registered maker; never null.
ClImageCorrection* NewImageCorrection();
