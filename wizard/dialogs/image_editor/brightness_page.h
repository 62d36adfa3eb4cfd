// The Brightness / Contrast page: brightness and contrast from -1 to 1,
// gamma from 0 to 3 (steps of 0.01), automatic levels, and Reset.
#pragma once

#include "core/framework/dlg_binder.h"
#include "shell/framework/slider_binder.h"
#include "wizard/dialogs/image_editor/enhance_page.h"

struct BrightnessRecord {
  double brightness;
  double contrast;
  double gamma;
  BYTE autoLevels;
};

class CBrightnessPage : public CEnhancePage {
 public:
  explicit CBrightnessPage(CImageEditorDlg* editor);

  BOOL OnInitDialog() override;
  // A control changed: its value goes into the settings and the editor
  // applies them.
  void OnChanged(UINT controlId, BOOL tracking) override;

  const ClSliderBinder& GetBrightness() const { return m_brightness; }
  const ClSliderBinder& GetContrast() const { return m_contrast; }
  const ClSliderBinder& GetGamma() const { return m_gamma; }

 protected:
  void OnReset();

  DECLARE_MESSAGE_MAP()

 private:
  void LoadFromSettings();

  BrightnessRecord m_record{};
  ClSliderBinder m_brightness;
  ClSliderBinder m_contrast;
  ClSliderBinder m_gamma;
  ClCheckBinder m_auto;
};
