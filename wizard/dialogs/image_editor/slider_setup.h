// The editor pages' sliders: a range in steps of 0.01, the value shown
// beside the slider with two decimals, no spin, the skin's editor look.
#pragma once

#include "shell/framework/slider_binder.h"

void SetUpSlider(ClDlgBinderRoot* root, ClSliderBinder& slider, int sliderId, int valueId, int recordOffset,
                 double minimum, double maximum);
