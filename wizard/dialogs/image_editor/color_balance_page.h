// The Color Balance page: cyan to red, magenta to green and yellow to blue
// from -1 to 1 (the settings keep a hundred times the value), and Reset.
#pragma once

#include "shell/framework/slider_binder.h"
#include "wizard/dialogs/image_editor/enhance_page.h"

struct ColorBalanceRecord {
  double red;
  double green;
  double blue;
};

class CColorBalancePage : public CEnhancePage {
 public:
  explicit CColorBalancePage(CImageEditorDlg* editor);

  BOOL OnInitDialog() override;
  void OnChanged(UINT controlId, BOOL tracking) override;

 protected:
  void OnReset();

  DECLARE_MESSAGE_MAP()

 private:
  void LoadFromSettings();

  ColorBalanceRecord m_record{};
  ClSliderBinder m_red;
  ClSliderBinder m_green;
  ClSliderBinder m_blue;
};
