/*
 * Carries the red, green and blue balance between three sliders and the editor's settings,
 * converting between slider values and whole amounts. The binders work on m_record in slider
 * units; a change is rounded to amounts, stored in the settings and applied by the editor to its
 * preview. Reset takes the opposite way, from settings through the record to the sliders.
 */
#include "wizard/dialogs/image_editor/color_balance_page.h"

#include <cmath>
#include <cstddef>

#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/enhance_settings.h"
#include "wizard/dialogs/image_editor/button_icon.h"
#include "wizard/dialogs/image_editor/image_editor_dlg.h"
#include "wizard/dialogs/image_editor/slider_setup.h"

BEGIN_MESSAGE_MAP(CColorBalancePage, CEnhancePage)
ON_BN_CLICKED(IDC_BALANCE_RESET, CColorBalancePage::OnReset)
END_MESSAGE_MAP()

namespace {

constexpr double kLimit = 1.0;
// The settings' colour amounts run from -100 to 100.
constexpr double kAmountScale = 100.0;
// The inverse of kAmountScale: a stored amount of 20 puts the slider at 0.20.
constexpr double kSliderScale = 0.01;

// The amount a slider value stands for. The settings apply whole amounts,
// and a value in steps of 0.01 is not exact in binary: 0.2 times 100 may
// come out as 19.999..., which would apply 19 while the slider shows 0.20.
double AmountOf(double sliderValue) { return std::round(sliderValue * kAmountScale); }

}  // namespace

CColorBalancePage::CColorBalancePage(CImageEditorDlg* editor) : CEnhancePage(editor, IDD_COLOR_BALANCE_PAGE) {
  SetRecord(&m_record);
  SetUpSlider(this, m_red, IDC_BALANCE_RED, IDC_BALANCE_RED_VALUE, offsetof(ColorBalanceRecord, red), -kLimit, kLimit);
  SetUpSlider(this, m_green, IDC_BALANCE_GREEN, IDC_BALANCE_GREEN_VALUE, offsetof(ColorBalanceRecord, green), -kLimit,
              kLimit);
  SetUpSlider(this, m_blue, IDC_BALANCE_BLUE, IDC_BALANCE_BLUE_VALUE, offsetof(ColorBalanceRecord, blue), -kLimit,
              kLimit);
  Append(&m_red);
  Append(&m_green);
  Append(&m_blue);
  LoadFromSettings();
}

// Fills the record only, in slider units; the constructor does so before the window exists, and
// OnReset follows it with LoadRecord.
void CColorBalancePage::LoadFromSettings() {
  const ClEnhanceSettings& settings = Settings();
  m_record.red = settings.GetRed() * kSliderScale;
  m_record.green = settings.GetGreen() * kSliderScale;
  m_record.blue = settings.GetBlue() * kSliderScale;
}

BOOL CColorBalancePage::OnInitDialog() {
  CEnhancePage::OnInitDialog();
  PutIconOnButton(m_hWnd, IDC_BALANCE_RESET, IDI_RESET);
  return TRUE;
}

// The comparison is made in amounts, after rounding. A slider at 0.2 gives 20, which equals a
// stored 20 exactly, so an unchanged value starts no new rendering.
void CColorBalancePage::OnChanged(UINT, BOOL) {
  Run([this] {
    StoreRecord();
    ClEnhanceSettings& settings = Settings();
    const double red = AmountOf(m_record.red);
    const double green = AmountOf(m_record.green);
    const double blue = AmountOf(m_record.blue);
    if (settings.GetRed() == red && settings.GetGreen() == green && settings.GetBlue() == blue) return;
    settings.SetColorBalance(red, green, blue);
    m_editor->Apply();
  });
}

// The settings are cleared first because the record is read back from them, and the sliders from
// the record.
void CColorBalancePage::OnReset() {
  Run([this] {
    Settings().SetColorBalance(0, 0, 0);
    LoadFromSettings();
    LoadRecord();
    m_editor->Apply();
  });
}
