// A three-line block (fitted to its format, with glow and shadow) over a
// rounded plate drawn into a 1280 x 720 frame on one core: still, with the
// zoom keyed (scaled mask and glow rebuilt every frame), and a text change
// (layout, fit and glyph mask). The peer is a copy of the frame's pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/store/xml_store.h"
#include "imaging/frame.h"
#include "titles/register_titles.h"
#include "titles/title_caption.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

const char kBlock[] =
    R"(<Title Text="Summer 2024&#13;&#10;On the beach&#13;&#10;With friends" Font="DejaVu Sans" Color="16777215">)"
    R"(<Object0 Type="Rectangle"><Position Type="Static" Value="0.5 0.5"/><Offset Type="Static" Value="0.5 0.5"/>)"
    R"(<Size Type="Static" Value="0.75 0.45"/><Alpha Type="Static" Value="0.6"/>)"
    R"(<CornerRadius Type="Static" Value="0.3"/></Object0>)"
    R"(<Object1 Type="TextMulti" Line="1" Glow="1" Align="Center" VAlign="Center" FormatWidth="0.7" )"
    R"(FormatHeight="0.4" AutoSize="1"><Position Type="Static" Value="0.5 0.5"/>)"
    R"(<Offset Type="Static" Value="0.5 0.5"/><ShadowOffset Type="Static" Value="0.06 0.06"/>%s</Object1></Title>)";
const char kZoom[] = R"(<Zoom Type="Linear"><Key0 Time="0" Value="1"/><Key1 Time="1" Value="1.2"/></Zoom>)";

struct Scene {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 0);
  TPLImage image{TPL_FORMAT_BGRA, kWidth, kHeight, kWidth * 4, 32, pixels.data()};
  ClFrame frame{image, ClTime(), FRAME_FULL, 1.0f};
  ClTitleCaption caption;

  explicit Scene(bool zoom) {
    RegisterTitleClasses();
    std::vector<char> xml(sizeof kBlock + sizeof kZoom);
    std::snprintf(xml.data(), xml.size(), kBlock, zoom ? kZoom : "");
    CTAFXmlStore* store = new CTAFXmlStore(1);
    if (!store->OpenText(xml.data(), 0, nullptr) || !caption.Load(store, 0)) std::abort();
    store->Release();
    caption.Render(&frame, 0.0);
  }
};

void BM_BlockStill(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) {
    scene.caption.Render(&scene.frame, 0.5);
    benchmark::DoNotOptimize(scene.pixels[0]);
  }
}
BENCHMARK(BM_BlockStill)->Unit(benchmark::kMillisecond);

void BM_BlockZooming(benchmark::State& state) {
  Scene scene(true);
  double time = 0.0;
  for (auto _ : state) {
    time = time < 1.0 ? time + 0.001 : 0.0;
    scene.caption.Render(&scene.frame, time);
    benchmark::DoNotOptimize(scene.pixels[0]);
  }
}
BENCHMARK(BM_BlockZooming)->Unit(benchmark::kMillisecond);

void BM_BlockTextChange(benchmark::State& state) {
  Scene scene(false);
  const char* texts[] = {"Summer 2024\r\nOn the beach\r\nWith friends", "Winter 2025\r\nIn the hills\r\nAt dusk"};
  int i = 0;
  for (auto _ : state) {
    scene.caption.SetText(texts[i ^= 1]);
    scene.caption.Render(&scene.frame, 0.5);
    benchmark::DoNotOptimize(scene.pixels[0]);
  }
}
BENCHMARK(BM_BlockTextChange)->Unit(benchmark::kMillisecond);

// The peer: one copy of the frame's pixels.
void BM_FrameCopy(benchmark::State& state) {
  std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to[0]);
  }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
