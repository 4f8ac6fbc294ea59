// Speed of the screen layer: what a host pays to present a frame, and what
// drawing a screenful costs.

#include <benchmark/benchmark.h>

#include "content/sections.h"
#include "pages/page_engine.h"
#include "pages/section.h"
#include "pages/study_state.h"
#include "screen/display.h"
#include "screen/picture.h"
#include "text/cp862.h"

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

// A 4:3 picture of the graphics screen at three times, as the booklet, the
// picture key and the scaled shots make it.
void BM_PictureAtThreeTimes(benchmark::State& state) {
  trig::ResetScreen();
  trig::EnterGraphics();
  trig::SetPalette(2);
  trig::DrawLine(0, 0, 319, 199, 3);
  for (auto _ : state) {
    trig::RgbImage picture = trig::RenderPicture(trig::Screen(), 3);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
}
BENCHMARK(BM_PictureAtThreeTimes);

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

// A whole course page as a student sees it appear: frame, header, lines of
// course text from txt.dat and the page's figure (page 29: seven labels,
// four bars and the right triangle; page 82: a table grid of 14 lines).
void BM_DrawCoursePage(benchmark::State& state) {
  const trig::Section& section = state.range(0) < 43 ? trig::Section1() : trig::Section2();
  trig::StudyState study(section);
  study.courseFile.Open();
  const trig::PageEntry* entry = nullptr;
  for (const auto& e : section.pages)
    if (e.page == state.range(0)) entry = &e;
  trig::ResetScreen();
  for (auto _ : state) {
    study.page = entry->page;
    trig::BeginPage(study);
    trig::ShowPageLines(study, *entry);
    trig::DrawPageDrawing(study, *entry);
  }
}
BENCHMARK(BM_DrawCoursePage)->Arg(29)->Arg(82);

}  // namespace

BENCHMARK_MAIN();
