// A one-line title with glow and drop shadow drawn into a 1280 x 720 frame
// on one core: still (masks cached), and with position and size keyed so
// that the scaled mask and the glow are rebuilt for every frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/store/xml_store.h"
#include "imaging/frame.h"
#include "titles/title_caption.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

const char kStill[] =
    R"(<Title Text="Vistrelle Rizurez" Font="DejaVu Sans" Color="16777215"><Object0 Type="TextSingle" Glow="1" )"
    R"(Align="Center" VAlign="Center"><Position Type="Static" Value="0.5 0.5"/><Offset Type="Static" Value="0.5 0.5"/>)"
    R"(<ShadowOffset Type="Static" Value="0.08 0.08"/>)"
    R"(<CharHeight Type="Linear"><Key0 Time="0" Value="0.1"/></CharHeight></Object0></Title>)";

const char kMoving[] =
    R"(<Title Text="Vistrelle Rizurez" Font="DejaVu Sans" Color="16777215"><Object0 Type="TextSingle" Glow="1" )"
    R"(Align="Center" VAlign="Center"><Position Type="Linear"><Key0 Time="0" Value="0.3 0.4"/>)"
    R"(<Key1 Time="1" Value="0.7 0.6"/></Position><Offset Type="Static" Value="0.5 0.5"/>)"
    R"(<ShadowOffset Type="Static" Value="0.08 0.08"/><CharHeight Type="Linear"><Key0 Time="0" Value="0.08"/>)"
    R"(<Key1 Time="1" Value="0.12"/></CharHeight></Object0></Title>)";

void DrawTitle(benchmark::State& state, const char* xml, bool moving) {
  CTAFXmlStore* store = new CTAFXmlStore(1);
  if (!store->OpenText(xml, 0, nullptr)) std::abort();
  ClTitleCaption caption;
  if (!caption.Load(store, 0)) std::abort();
  store->Release();
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
  const TPLImage image{TPL_FORMAT_BGRA, kWidth, kHeight, kWidth * 4, 32, pixels.data()};
  ClFrame frame(image, ClTime(), FRAME_FULL, 1.0f);
  caption.Render(&frame, 0.0);  // the glyph mask is made once
  double time = 0.0;
  for (auto _ : state) {
    if (moving) time = time < 1.0 ? time + 0.001 : 0.0;
    caption.Render(&frame, time);
    benchmark::DoNotOptimize(pixels[0]);
  }
}

void BM_TitleStill(benchmark::State& state) { DrawTitle(state, kStill, false); }
BENCHMARK(BM_TitleStill)->Unit(benchmark::kMillisecond);

void BM_TitleMoving(benchmark::State& state) { DrawTitle(state, kMoving, true); }
BENCHMARK(BM_TitleMoving)->Unit(benchmark::kMillisecond);

}  // namespace
