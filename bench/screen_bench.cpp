// Speed of the screen layer: what a host pays to present a frame, and what
// drawing a screenful costs.

#include <benchmark/benchmark.h>

#include "screen/display.h"

namespace {

void BM_RenderGraphics(benchmark::State& state) {
  trig::ResetScreen();
  trig::EnterGraphics();
  trig::SetPalette(2);
  trig::RgbImage image;
  for (auto _ : state) {
    trig::RenderInto(trig::Screen(), image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_RenderGraphics);

void BM_RenderText(benchmark::State& state) {
  trig::ResetScreen();
  trig::EnterTextMode();
  trig::RgbImage image;
  for (auto _ : state) {
    trig::RenderInto(trig::Screen(), image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_RenderText);

void BM_WriteFortyCells(benchmark::State& state) {
  trig::ResetScreen();
  trig::EnterGraphics();
  const std::string line = trig::Cp("║  ה י ר ט מ ו נ ו ג י ר ט  ║ sin70°14` ..");
  for (auto _ : state) {
    trig::GotoCell(1, 10);
    trig::WriteText(line);
  }
}
BENCHMARK(BM_WriteFortyCells);

void BM_CircleAndArc(benchmark::State& state) {
  trig::ResetScreen();
  trig::EnterGraphics();
  for (auto _ : state) {
    trig::DrawCircle(60, 120, 48, 3);
    trig::DrawArc(118, 128, -54, 48, 2);
  }
}
BENCHMARK(BM_CircleAndArc);

}  // namespace

BENCHMARK_MAIN();
