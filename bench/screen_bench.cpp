// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the screen layer: what a host pays to present a frame, and what
// drawing a screenful costs.

#include <benchmark/benchmark.h>

#include <memory>

#include "hosts/headless/png_writer.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "pages/section.h"
#include "pages/study_state.h"
#include "screen/display.h"
#include "screen/picture.h"
#include "text/cp862.h"
#ifdef TRIG_HAVE_WINDOW
#include <SDL.h>

#include "hosts/window/window_host.h"
#endif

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
  const trig::Section& section = *trig::LoadCourse().Section(state.range(0) < 43 ? 1 : 2);
  trig::StudyState study(section);
  study.courseFile.Open(trig::Course());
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

// Loading the course as the program does: course.dat read and checked at
// start-up, then txt.dat opened and checked against it when a section opens.
void BM_LoadCourse(benchmark::State& state) {
  for (auto _ : state) {
    trig::ChooseCourse(std::string(trig::kDefaultCourse));
    const trig::CourseData& course = trig::LoadCourse();
    trig::StudyState study(*course.Section(1));
    study.courseFile.Open(course);
    benchmark::DoNotOptimize(&study);
  }
}
BENCHMARK(BM_LoadCourse);

// A headless shot's PNG, straight from the model (as the headless host
// writes them) and from its RGB picture: a text screen full of characters in
// several colours (the course's busiest), and a graphics course page (page
// 29).
void BM_EncodePng(benchmark::State& state) {
  trig::ResetScreen();
  if (state.range(0) == 0) {
    trig::EnterTextMode();
    for (int row = 1; row <= trig::kRows; ++row) {
      trig::GotoCell(1, row);
      trig::SetTextColour(row % 15 + 1);
      trig::SetTextBackground(row % 8);
      trig::WriteText(std::string(trig::kTextCols - 1, static_cast<char>('A' + row)));
    }
  } else {
    const trig::Section& section = *trig::LoadCourse().Section(1);
    trig::StudyState study(section);
    study.courseFile.Open(trig::Course());
    for (const auto& e : section.pages) {
      if (e.page != 29) continue;
      study.page = e.page;
      trig::BeginPage(study);
      trig::ShowPageLines(study, e);
      trig::DrawPageDrawing(study, e);
    }
  }
  const trig::RgbImage image = trig::Render(trig::Screen());
  const bool fromModel = state.range(1) == 0;
  std::vector<uint8_t> png;
  std::string error;
  for (auto _ : state) {
    const bool ok =
        fromModel ? trig::EncodePng(trig::Screen(), png, error) : trig::EncodePng(image, png, error);
    if (!ok) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_EncodePng)->ArgNames({"graphics", "rgb"})->ArgsProduct({{0, 1}, {0, 1}});

#ifdef TRIG_HAVE_WINDOW
// The window's present path on SDL's dummy video driver, at 960 x 720 and
// 1920 x 1440: the drawing into the window's pixels and the hand-over to
// the driver, which here shows nothing. Arguments: the window's width, and
// the presenter (0 the window surface, 1 SDL's software renderer with one
// streaming texture, the path of platforms without a window surface).
struct DummyWindow {
  std::unique_ptr<trig::WindowHost> host;
  DummyWindow(int width, bool renderer) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    trig::WindowOptions options;
    options.width = width;
    options.height = width * 3 / 4;
    options.renderer = renderer;
    host = std::make_unique<trig::WindowHost>(options);
  }
  // One present: a wait that is already over.
  void Present() { host->AnimationFrame(0); }
};

// A key's echo at a prompt: one character written and taken back, one cell
// of a text screen drawn again (and the cursor with it).
void BM_PresentKeyEcho(benchmark::State& state) {
  DummyWindow w(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (!w.host->ok()) return state.SkipWithError(w.host->error().c_str());
  trig::ResetScreen();
  trig::EnterTextMode();
  trig::GotoCell(10, 23);
  trig::WriteText(trig::Cp(":ךתריחב שקה "));
  w.Present();
  for (auto _ : state) {
    trig::WriteText("7");
    w.Present();
    trig::WriteText("\b \b");
    w.Present();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PresentKeyEcho)->ArgNames({"width", "renderer"})->ArgsProduct({{960, 1920}, {0, 1}});

// A page turn: a whole graphics page drawn again (page 29 and the title
// page of a chapter take turns).
void BM_PresentPageTurn(benchmark::State& state) {
  DummyWindow w(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (!w.host->ok()) return state.SkipWithError(w.host->error().c_str());
  trig::ResetScreen();
  trig::EnterGraphics();
  bool flip = false;
  for (auto _ : state) {
    trig::SetPalette(flip ? 2 : 3);
    trig::DrawLine(0, flip ? 0 : 199, 319, flip ? 199 : 0, 3);
    flip = !flip;
    w.Present();
  }
}
BENCHMARK(BM_PresentPageTurn)->ArgNames({"width", "renderer"})->ArgsProduct({{960, 1920}, {0, 1}});
#endif

}  // namespace

BENCHMARK_MAIN();
