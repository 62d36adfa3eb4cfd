/*
 * Makes one application object on the first BenchApp call and returns that same object on later
 * calls, until DeleteBenchApp destroys it.
 */
#include "bench/wizard/bench_app.h"

#include "core/path_aliases.h"
#include "effects/scene_effect_base.h"
#include "shell/app/slideshow_app.h"
#include "show/enhance_settings.h"
#include "titles/register_titles.h"

namespace {

CSlideshowApp* g_app = nullptr;

}  // namespace

CSlideshowApp& BenchApp() {
  static CSlideshowApp* app = g_app = [] {
    DefinePathAliases();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    ClEnhanceSettings::Register();
    RegisterEffectClasses();
    RegisterTitleClasses();
    auto* made = new CSlideshowApp;
    made->ClProject::Initialize(0);
    made->GetResourceManager()->SetBackgroundLoading(true);
    return made;
  }();
  return *app;
}

// Harmless if BenchApp never ran; afterwards, references from BenchApp are invalid.
void DeleteBenchApp() {
  delete g_app;
  g_app = nullptr;
}
