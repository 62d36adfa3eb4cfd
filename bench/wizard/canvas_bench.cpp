// The picture canvas: a 1280 x 720 offscreen CToolServerPreview showing
// photo01.jpg of the standard show (../shared/bench/make_corpus.sh, folder
// in VR_BENCH_CORPUS) as the image editor gets it, 32-bit 4000 x 3000. Each
// benchmark times a command (a scroll, a zoom step, Fit) to the window's
// backing image updated (the paint that renders the back buffer and copies
// it). BM_CanvasPan pans at zoom 1, 2 and 10; BM_CanvasZoomStep takes one
// step to each zoom factor; BM_CanvasFit fits from zoom 1. Beside each,
// libswscale (SWS_AREA, one thread) scales the same source rectangle to the
// same size (BM_SwsArea*). One processor.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/standard_show.h"
#include "imaging/bitmap.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "ui/classlib/wnd.h"
#include "wizard/canvas/tool_server_preview.h"

namespace {

constexpr int kViewWidth = 1280, kViewHeight = 720;
// The zoom factors a step lands on.
const double kZoomSteps[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The photo and a canvas showing it, made once.
struct Canvas {
  ClBitmap photo;
  HWND host = nullptr;
  CWnd parent;
  CToolServerPreview view;
  bool ready = false;

  Canvas() {
    standardshow::PinToCores(1);
    const std::string path = standardshow::CorpusFolder(VR_SOURCE_DIR) + "/photo01.jpg";
    if (!photo.LoadFile(path.c_str(), -1, nullptr, ClRgb(0, 0, 0, 255)) || photo.width != 4000) return;
    host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kViewWidth, kViewHeight, nullptr, nullptr,
                           nullptr, nullptr);
    parent.Attach(host);
    if (!view.Create(0, WS_VISIBLE, RECT{0, 0, kViewWidth, kViewHeight}, &parent, 1)) return;
    view.SetPicture(&photo, TRUE);
    VrPumpMessages();
    ready = true;
  }
  // The command's paint: render and copy to the window's backing image.
  void Show() { UpdateWindow(view.m_hWnd); }
};

Canvas& TheCanvas() {
  static Canvas* canvas = new Canvas;
  return *canvas;
}

double ScaleOf(double zoom) { return 1.0 / zoom; }

void BM_CanvasPan(benchmark::State& state) {
  Canvas& c = TheCanvas();
  if (!c.ready) return state.SkipWithError("no corpus photo01.jpg (run make_corpus.sh, set VR_BENCH_CORPUS)");
  const double zoom = static_cast<double>(state.range(0));
  c.view.SetScale(ScaleOf(zoom), ScaleOf(zoom), TRUE);
  c.view.CentreImage(TRUE);
  c.Show();
  int step = 0;
  for (auto _ : state) {
    // Scroll right by 40 pixels, back at the end.
    const int position = -c.view.GetOffsetX() + ((step++ / 20) % 2 ? -40 : 40);
    SendMessageA(c.view.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)), 0);
    c.Show();
  }
}
BENCHMARK(BM_CanvasPan)->Arg(1)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

// One step to each zoom factor: in from the step below it, or out to 0.1
// from 0.2.
void BM_CanvasZoomStep(benchmark::State& state) {
  Canvas& c = TheCanvas();
  if (!c.ready) return state.SkipWithError("no corpus photo01.jpg");
  const int step = static_cast<int>(state.range(0));
  const double before = step > 0 ? kZoomSteps[step - 1] : kZoomSteps[1];
  for (auto _ : state) {
    state.PauseTiming();
    c.view.SetScale(ScaleOf(before), ScaleOf(before), TRUE);
    c.view.CentreImage(TRUE);
    c.Show();
    state.ResumeTiming();
    const POINT centre = c.view.ViewCentreInImage();
    if (step > 0)
      c.view.ZoomIn(centre.x, centre.y);
    else
      c.view.ZoomOut(centre.x, centre.y);
    c.Show();
  }
  state.counters["zoom"] = 1.0 / c.view.GetScaleX();
}
BENCHMARK(BM_CanvasZoomStep)->DenseRange(0, 18)->Unit(benchmark::kMillisecond);

void BM_CanvasFit(benchmark::State& state) {
  Canvas& c = TheCanvas();
  if (!c.ready) return state.SkipWithError("no corpus photo01.jpg");
  for (auto _ : state) {
    state.PauseTiming();
    c.view.SetScale(1.0, 1.0, TRUE);
    c.Show();
    state.ResumeTiming();
    c.view.Fit(TRUE);
    c.Show();
  }
}
BENCHMARK(BM_CanvasFit)->Unit(benchmark::kMillisecond);

// libswscale scaling the source rectangle the canvas draws at a zoom (the
// whole picture when it fits the view) to the size it draws it.
void SwsArea(benchmark::State& state, double zoom) {
  Canvas& c = TheCanvas();
  if (!c.ready) return state.SkipWithError("no corpus photo01.jpg");
  const double scale = ScaleOf(zoom);
  const int shownWidth = static_cast<int>(c.photo.width / scale + 0.5);
  const int shownHeight = static_cast<int>(c.photo.height / scale + 0.5);
  const int dstWidth = std::min(shownWidth, kViewWidth), dstHeight = std::min(shownHeight, kViewHeight);
  const int srcWidth = std::min(c.photo.width, static_cast<int>(std::ceil(dstWidth * scale)));
  const int srcHeight = std::min(c.photo.height, static_cast<int>(std::ceil(dstHeight * scale)));
  SwsContext* context = sws_getContext(srcWidth, srcHeight, AV_PIX_FMT_BGRA, dstWidth, dstHeight, AV_PIX_FMT_BGRA,
                                       SWS_AREA, nullptr, nullptr, nullptr);
  if (!context) return state.SkipWithError("no scaler");
  std::vector<uint8_t> out(static_cast<size_t>(dstWidth) * dstHeight * 4);
  const int left = (c.photo.width - srcWidth) / 2, top = (c.photo.height - srcHeight) / 2;
  const uint8_t* source[1] = {c.photo.pixels + static_cast<ptrdiff_t>(top) * c.photo.stride + left * 4};
  const int sourceStride[1] = {c.photo.stride};
  uint8_t* target[1] = {out.data()};
  const int targetStride[1] = {dstWidth * 4};
  for (auto _ : state) sws_scale(context, source, sourceStride, 0, srcHeight, target, targetStride);
  sws_freeContext(context);
}

void BM_SwsAreaZoom(benchmark::State& state) { SwsArea(state, kZoomSteps[state.range(0)]); }
BENCHMARK(BM_SwsAreaZoom)->DenseRange(0, 18)->Unit(benchmark::kMillisecond);

void BM_SwsAreaFit(benchmark::State& state) {
  SwsArea(state, std::min(static_cast<double>(kViewWidth) / 4000, static_cast<double>(kViewHeight) / 3000));
}
BENCHMARK(BM_SwsAreaFit)->Unit(benchmark::kMillisecond);

}  // namespace
