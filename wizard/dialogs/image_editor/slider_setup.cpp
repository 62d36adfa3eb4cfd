/*
 * Ties one slider to its record field, range, value box and skin, so that sliders set up through
 * here share the same step and number format.
 */
#include "wizard/dialogs/image_editor/slider_setup.h"

namespace {

constexpr double kStep = 0.01;
constexpr int kValueWidth = 3;
constexpr int kValuePrecision = 2;
constexpr LPARAM kEditorSliderSkin = 5;

}  // namespace

void SetUpSlider(ClDlgBinderRoot* root, ClSliderBinder& slider, int sliderId, int valueId, int recordOffset,
                 double minimum, double maximum) {
  slider.Bind(root, sliderId, recordOffset);
  slider.Init(minimum, maximum, kStep);
  slider.BindEdit(valueId, kValueWidth, kValuePrecision);
  slider.SetSkinOption(kEditorSliderSkin);
}
