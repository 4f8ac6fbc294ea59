// SPDX-License-Identifier: GPL-3.0-or-later
// The trig program: the course in a window, headless for tests and
// scripts, or exported as a booklet.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/export.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/png_writer.h"
#include "screen/host.h"
#include "screen/picture.h"
#include "shell/program.h"
#include "text/cp862.h"
#ifdef TRIG_HAVE_WINDOW
#include "hosts/window/window_host.h"
#endif

namespace {

// What --version prints: the version, the copyright and the licence's short
// notice, as GNU programs print them.
constexpr const char* kVersionText =
    "trig " TRIG_VERSION
    "\n"
    "Copyright (C) 2026 The trig developers.\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

int RunHeadless(const std::string& script, const std::string& shots, const std::string& events,
                bool logicalText, int scale) {
  std::string error;
  auto keys = trig::ParseKeyScript(script, error);
  if (!keys) {
    std::fprintf(stderr, "trig: %s\n", error.c_str());
    return trig::exit_status::kUsage;
  }
  if (!shots.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
    if (ec) {
      std::fprintf(stderr, "trig: cannot make the shots folder %s: %s\n",
                   trig::cp862::EscapeControls(shots).c_str(), ec.message().c_str());
      return trig::exit_status::kOutputFailed;
    }
  }
  trig::HeadlessHost host(std::move(*keys), shots, events);
  host.WriteLogicalText(logicalText);
  host.SetPictureScale(scale);
  if (!host.ok()) {
    std::fprintf(stderr, "trig: %s\n", host.error().c_str());
    return trig::exit_status::kOutputFailed;
  }
  // The first shot or event that cannot be written ends the run.
  const int status = trig::RunProgramOn(host);
  if (!host.ok()) {
    std::fprintf(stderr, "trig: %s\n", host.error().c_str());
    return trig::exit_status::kOutputFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Named `trig` whatever path it was started by, so that --help reads the
  // same for everyone.
  CLI::App app{
      "Trigonometry: a course in two sections for Hebrew-reading students.\n"
      "With no options the course opens in a window.",
      "trig"};
  app.set_version_flag("--version", kVersionText, "Print the version, copyright and licence and exit");
  app.footer(
      "Exit status: 0 after ESC at the main menu, 1 when no window can be opened,\n"
      "2 for a usage error or headless output that cannot be written, 3 when a\n"
      "headless key script runs out, 255 after Ctrl+Break.\n\n"
      "Report problems as the README says (README.md in the sources,\n"
      "share/doc/trig/README.md where the program is installed).");

  bool fullscreen = false;
  bool headless = false;
  std::string keys;
  std::string shots;
  std::string events;
  std::string textOrder = "display";
  std::string exportDir;
  int scale = 0;
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen (Alt+Enter toggles it)");
  auto* headlessFlag =
      app.add_flag("--headless", headless, "Run without a window, keys from --keys, time virtual");
  auto* keysOpt = app.add_option("--keys", keys,
                                 "Key script for --headless: characters, and names such as "
                                 "<enter> <esc> <f1> <left> <ctrl-a> <alt-x> <break> <lt>")
                      ->type_name("SCRIPT");
  auto* shotsOpt =
      app.add_option("--shots", shots, "Folder for the numbered PNG and TXT shots (made if missing)")
          ->type_name("DIR");
  auto* eventsOpt =
      app.add_option("--events", events, "File for the pause, tone and exit events")->type_name("FILE");
  auto* textOpt = app.add_option("--text", textOrder,
                                 "Text shots: display (the 25 rows as shown, the default) or "
                                 "logical (the lines in reading order)")
                      ->type_name("ORDER")
                      ->check(CLI::IsMember({"display", "logical"}));
  auto* exportOpt = app.add_option("--export", exportDir,
                                   "Write the whole course as a booklet to this folder: pictures of "
                                   "every page and chapter card, index.html and course.txt")
                        ->type_name("DIR");
  auto* scaleOpt = app.add_option("--scale", scale,
                                  "Pictures at 4:3, this many times 320 x 240 (text screens 640 x 480), for "
                                  "--export (default 3) and --shots (default: the screen's own size)")
                       ->check(CLI::Range(1, trig::kMaxPictureScale))
                       ->type_name("N");
  // The booklet for print: two course pages to a sheet, and a range of pages.
  int perSheet = 1;
  std::string pageRange;
  auto* perSheetOpt = app.add_option("--per-sheet", perSheet,
                                     "For --export: course pages to a printed A4 sheet, 1 (the default) or 2")
                          ->check(CLI::IsMember({1, 2}))
                          ->type_name("N")
                          ->needs(exportOpt);
  auto* pagesOpt = app.add_option("--pages", pageRange,
                                  "For --export: only these course pages (numbered 1 to 84 through both "
                                  "sections), such as 24-31, with the cards of the chapters they open")
                       ->type_name("A-B")
                       ->needs(exportOpt);
  exportOpt->excludes(headlessFlag)->excludes("--fullscreen");
  keysOpt->needs(headlessFlag);
  textOpt->needs(shotsOpt);
  shotsOpt->needs(headlessFlag);
  eventsOpt->needs(headlessFlag);
  headlessFlag->needs(keysOpt);
  headlessFlag->excludes("--fullscreen");

  // A usage error as GNU tools report one: "trig: " and the reason on
  // standard error, status 2; --help and --version print on standard output.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "trig: %s\nTry 'trig --help' for more information.\n",
                 trig::cp862::EscapeControls(e.what()).c_str());
    return trig::exit_status::kUsage;
  }
  if (scaleOpt->count() > 0 && exportOpt->count() == 0 && shotsOpt->count() == 0) {
    std::fprintf(stderr,
                 "trig: --scale is for --export and --shots\nTry 'trig --help' for more information.\n");
    return trig::exit_status::kUsage;
  }

  if (exportOpt->count() > 0) {
    trig::ExportOptions options;
    options.dir = exportDir;
    options.scale = scale > 0 ? scale : 3;
    options.progress = isatty(STDERR_FILENO) != 0;
    options.perSheet = perSheetOpt->count() > 0 ? perSheet : 1;
    if (pagesOpt->count() > 0) {
      std::string error;
      if (!trig::ParsePageRange(pageRange, options.firstPage, options.lastPage, error)) {
        std::fprintf(stderr, "trig: %s\nTry 'trig --help' for more information.\n",
                     trig::cp862::EscapeControls(error).c_str());
        return trig::exit_status::kUsage;
      }
    }
    return trig::ExportBooklet(options);
  }
  if (headless) return RunHeadless(keys, shots, events, textOrder == "logical", scale);

#ifdef TRIG_HAVE_WINDOW
  trig::WindowOptions options;
  options.fullscreen = fullscreen;
  options.savePicture = [](const std::string& path, const trig::RgbImage& picture, std::string& error) {
    return trig::WritePng(path, picture, error);
  };
  trig::WindowHost host(options);
  if (!host.ok()) {
    std::fprintf(stderr, "trig: cannot open a window: %s\n", host.error().c_str());
    return trig::exit_status::kFailure;
  }
  return trig::RunProgramOn(host);
#else
  std::fprintf(stderr, "trig: this build has no window; use --headless\n");
  return trig::exit_status::kFailure;
#endif
}
