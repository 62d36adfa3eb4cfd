// The Image Editor's brightness change on a corpus photo.
//
// BM_EditorBrightnessChange opens the editor on photo01.jpg of the standard
// corpus (../shared/bench/make_corpus.sh, folder in VR_BENCH_CORPUS) as the
// Enhance command gives it (32-bit, 4000 x 3000; automatic levels on, as a
// new picture has them) and times one brightness step typed on the
// Brightness slider, from the key reaching the slider to the view's back
// buffer rendered again and painted: the preview made from the source, the
// corrections applied, the view scaled and shown. In the same run
// BM_EnhanceApplyAlone times ClEnhanceSettings::Apply on a copy of the same
// picture with the same settings (copy excluded), the processing the change
// cannot do without; editor_ms / apply_ms is the change's overhead over it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "bench/support/standard_show.h"
#include "core/path_aliases.h"
#include "imaging/bitmap.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/enhance_settings.h"
#include "wizard/dialogs/image_editor/image_editor_dlg.h"

namespace {

constexpr int kChanges = 12;

double g_applyMs = 0;

// The corpus photo as the editor gets it, loaded once.
const ClBitmap* Photo() {
  static ClBitmap* photo = [] {
    auto* loaded = new ClBitmap;
    const std::string path = standardshow::CorpusFolder(VR_SOURCE_DIR) + "/photo01.jpg";
    loaded->SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
    loaded->pixels = nullptr;
    if (!loaded->LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255))) {
      delete loaded;
      return static_cast<ClBitmap*>(nullptr);
    }
    return loaded;
  }();
  return photo;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_EnhanceApplyAlone(benchmark::State& state) {
  const ClBitmap* photo = Photo();
  if (!photo) {
    state.SkipWithError("no corpus photo (run make_corpus.sh or set VR_BENCH_CORPUS)");
    return;
  }
  ClEnhanceSettings settings;
  settings.SetBrightness(0.01);
  ClBitmap copy(photo->width, photo->height, TPL_FORMAT_BGRA);
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)TPLConvertImage(&copy, photo);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    settings.Apply(&copy);
    total += MillisecondsSince(start);
    ++runs;
  }
  copy.Free();
  g_applyMs = runs ? total / runs : 0;
  state.counters["apply_ms"] = g_applyMs;
}
BENCHMARK(BM_EnhanceApplyAlone)->Iterations(kChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorBrightnessChange(benchmark::State& state) {
  const ClBitmap* photo = Photo();
  if (!photo) {
    state.SkipWithError("no corpus photo (run make_corpus.sh or set VR_BENCH_CORPUS)");
    return;
  }
  ClEnhanceSettings settings;
  CImageEditorDlg editor(photo, &settings, nullptr);
  double total = 0;
  int runs = 0;
  VrSetModalLoopHook([&](HWND window) {
    VrSetModalLoopHook(nullptr);
    HWND page = editor.GetPage() ? editor.GetPage()->m_hWnd : nullptr;
    HWND slider = page ? GetDlgItem(page, IDC_ENHANCE_BRIGHTNESS) : nullptr;
    if (!slider) {
      state.SkipWithError("no brightness slider");
    } else {
      VrPumpMessages();
      int step = 0;
      bool missed = false;
      for (auto _ : state) {
        // Up and down in turn: every change is a real one.
        const WPARAM key = (step++ % 2) ? VK_LEFT : VK_RIGHT;
        const auto start = std::chrono::steady_clock::now();
        SendMessageA(slider, WM_KEYDOWN, key, 0);
        editor.GetView().RenderNow();
        editor.GetView().UpdateNow();
        total += MillisecondsSince(start);
        ++runs;
        const double wanted = (step % 2) ? 0.01 : 0.0;
        if (std::abs(settings.GetBrightness() - wanted) > 1e-9) missed = true;
      }
      if (missed) state.SkipWithError("a key did not change the brightness");
    }
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  editor.DoModal();
  if (runs == 0) return;
  state.counters["editor_ms"] = total / runs;
  if (g_applyMs > 0) state.counters["editor_over_apply"] = total / runs / g_applyMs;
}
BENCHMARK(BM_EditorBrightnessChange)->Iterations(kChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
