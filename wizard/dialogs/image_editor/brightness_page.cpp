/*
 * Carries brightness, contrast, gamma and automatic levels between the page's controls and the
 * editor's settings. The binders work on m_record, each at its field's offset, and m_record stands
 * between them and the settings in both directions. A change goes from controls to record to
 * settings and then to the editor, which redraws the preview; Reset goes from the settings back to
 * the controls.
 */
#include "wizard/dialogs/image_editor/brightness_page.h"

#include <cstddef>

#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/enhance_settings.h"
#include "wizard/dialogs/image_editor/button_icon.h"
#include "wizard/dialogs/image_editor/image_editor_dlg.h"
#include "wizard/dialogs/image_editor/slider_setup.h"

BEGIN_MESSAGE_MAP(CBrightnessPage, CEnhancePage)
ON_BN_CLICKED(IDC_ENHANCE_RESET, CBrightnessPage::OnReset)
END_MESSAGE_MAP()

namespace {

constexpr double kLevelLimit = 1.0;
constexpr double kGammaMaximum = 3.0;
constexpr double kNeutralGamma = 1.0;
constexpr BYTE kAutoBit = 1;

}  // namespace

// The record is filled here, before the page has a window, so the controls have values to show
// once they are made.
CBrightnessPage::CBrightnessPage(CImageEditorDlg* editor) : CEnhancePage(editor, IDD_BRIGHTNESS_PAGE) {
  SetRecord(&m_record);
  SetUpSlider(this, m_brightness, IDC_ENHANCE_BRIGHTNESS, IDC_ENHANCE_BRIGHTNESS_VALUE,
              offsetof(BrightnessRecord, brightness), -kLevelLimit, kLevelLimit);
  SetUpSlider(this, m_contrast, IDC_ENHANCE_CONTRAST, IDC_ENHANCE_CONTRAST_VALUE, offsetof(BrightnessRecord, contrast),
              -kLevelLimit, kLevelLimit);
  SetUpSlider(this, m_gamma, IDC_ENHANCE_GAMMA, IDC_ENHANCE_GAMMA_VALUE, offsetof(BrightnessRecord, gamma), 0,
              kGammaMaximum);
  m_gamma.AddTick(kNeutralGamma);
  m_auto.Bind(this, IDC_ENHANCE_AUTO, offsetof(BrightnessRecord, autoLevels));
  m_auto.SetMask(kAutoBit);
  Append(&m_brightness);
  Append(&m_contrast);
  Append(&m_gamma);
  Append(&m_auto);
  LoadFromSettings();
}

// Fills only the record; a page already on screen also needs LoadRecord to show the values.
void CBrightnessPage::LoadFromSettings() {
  const ClEnhanceSettings& settings = Settings();
  m_record.brightness = settings.GetBrightness();
  m_record.contrast = settings.GetContrast();
  m_record.gamma = settings.GetGamma();
  m_record.autoLevels = settings.GetAutoLevels() ? kAutoBit : 0;
}

BOOL CBrightnessPage::OnInitDialog() {
  CEnhancePage::OnInitDialog();
  PutIconOnButton(m_hWnd, IDC_ENHANCE_RESET, IDI_RESET);
  return TRUE;
}

void CBrightnessPage::OnChanged(UINT, BOOL) {
  Run([this] {
    StoreRecord();
    ClEnhanceSettings& settings = Settings();
    const int autoLevels = (m_record.autoLevels & kAutoBit) ? 1 : 0;
    // With nothing changed the picture is not rendered again. The return leaves only the lambda.
    if (settings.GetBrightness() == m_record.brightness && settings.GetContrast() == m_record.contrast &&
        settings.GetGamma() == m_record.gamma && settings.GetAutoLevels() == autoLevels) {
      return;
    }
    settings.SetBrightness(m_record.brightness);
    settings.SetContrast(m_record.contrast);
    settings.SetGamma(m_record.gamma);
    settings.SetAutoLevels(autoLevels);
    m_editor->Apply();
  });
}

// The neutral values come from a default-made settings object, so they are defined in one place.
// Only this page's four values are reset; rotation and colour balance stay.
void CBrightnessPage::OnReset() {
  Run([this] {
    const ClEnhanceSettings neutral;
    ClEnhanceSettings& settings = Settings();
    settings.SetBrightness(neutral.GetBrightness());
    settings.SetContrast(neutral.GetContrast());
    settings.SetGamma(neutral.GetGamma());
    settings.SetAutoLevels(neutral.GetAutoLevels());
    // The record must be refilled before LoadRecord, or the controls would show the old values.
    LoadFromSettings();
    LoadRecord();
    m_editor->Apply();
  });
}
