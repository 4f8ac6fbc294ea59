// SPDX-License-Identifier: GPL-3.0-or-later
// The trig program: the course in a window, headless for tests and
// scripts, or exported as a booklet.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/export.h"
#include "drills/answers.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/png_writer.h"
#include "pages/course.h"
#include "pages/places.h"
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

// The key script in the file `path` ("-": standard input), whole; false
// with the reason.
bool ReadKeyScript(const std::string& path, std::string& script, std::string& error) {
  const bool stdinput = path == "-";
  const int fd = stdinput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    if (!stdinput) ::close(fd);
    error = "it is a folder";
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = std::strerror(errno);
    if (got <= 0) break;
    script.append(buffer, static_cast<size_t>(got));
  }
  if (!stdinput) ::close(fd);
  return error.empty();
}

// --scale's value: a whole number in decimal (no sign, no base prefix, no
// fraction), 1 to kMaxPictureScale. Empty when it is one, else why not.
std::string ScaleProblem(const std::string& text, int& scale) {
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "--scale: " + trig::cp862::EscapeControls(text) + " is not a whole number";
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
  if (ec != std::errc() || end != text.data() + text.size() || scale < 1 || scale > trig::kMaxPictureScale) {
    return "--scale: " + trig::cp862::EscapeControls(text) + " is out of range (1 to " +
           std::to_string(trig::kMaxPictureScale) + ")";
  }
  return {};
}

// --seed's value: a whole number in decimal, 0 to 4294967295.
std::string SeedProblem(const std::string& text, uint32_t& seed) {
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "--seed: " + trig::cp862::EscapeControls(text) + " is not a whole number";
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (ec != std::errc() || end != text.data() + text.size()) {
    return "--seed: " + trig::cp862::EscapeControls(text) + " is out of range (0 to 4294967295)";
  }
  return {};
}

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "trig: %s\nTry 'trig --help' for more information.\n", reason.c_str());
  return trig::exit_status::kUsage;
}

int RunHeadless(const std::string& script, const std::string& scriptFile, const std::string& shots,
                const std::string& events, bool logicalText, int scale) {
  std::string error;
  std::string fromFile;
  if (!scriptFile.empty() && !ReadKeyScript(scriptFile, fromFile, error)) {
    std::fprintf(stderr, "trig: cannot read the key script %s: %s\n",
                 trig::cp862::EscapeControls(scriptFile).c_str(), error.c_str());
    return trig::exit_status::kUsage;
  }
  auto keys = trig::ParseKeyScript(scriptFile.empty() ? script : fromFile, error);
  if (!keys) {
    if (!scriptFile.empty()) {
      error = (scriptFile == "-" ? std::string("standard input") : trig::cp862::EscapeControls(scriptFile)) +
              ": " + error;
    }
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
  // A reader that goes away (an events FIFO, a pipe on standard output)
  // makes a write fail with EPIPE, reported as any output error, instead of
  // ending the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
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
  std::string keysFile;
  std::string shots;
  std::string events;
  std::string textOrder = "display";
  std::string exportDir;
  std::string scaleText;
  int scale = 0;
  std::string course;
  std::string seedText;
  app.add_option("--course", course,
                 "The course to show: a course's name (original, the default, or another installed "
                 "one), or a folder with a compiled course (txt.dat and course.dat), written with a "
                 "'/' (./mycourse)")
      ->type_name("NAME|DIR");
  auto* seedOpt = app.add_option("--seed", seedText,
                                 "For --headless: the seed of the shuffled drill questions of a course that "
                                 "draws them as a deck (default 1, so that runs repeat)")
                      ->type_name("N");
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen (Alt+Enter toggles it)");
  auto* headlessFlag = app.add_flag("--headless", headless,
                                    "Run without a window, keys from --keys or --keys-file, time virtual");
  auto* keysOpt = app.add_option("--keys", keys,
                                 "Key script for --headless: characters, and names such as "
                                 "<enter> <esc> <f1> <left> <ctrl-a> <alt-x> <break> <lt>")
                      ->type_name("SCRIPT");
  auto* keysFileOpt =
      app.add_option("--keys-file", keysFile,
                     "Key script for --headless from this file (- for standard input), of any length")
          ->type_name("FILE");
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
  auto* scaleOpt = app.add_option("--scale", scaleText,
                                  "Pictures at 4:3, this many times 320 x 240 (text screens 640 x 480), for "
                                  "--export (default 3) and --shots (default: the screen's own size); "
                                  "1 to 16, in decimal")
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
  keysFileOpt->needs(headlessFlag)->excludes(keysOpt);
  textOpt->needs(shotsOpt);
  shotsOpt->needs(headlessFlag);
  eventsOpt->needs(headlessFlag);
  headlessFlag->excludes("--fullscreen");

  // A usage error as GNU tools report one: "trig: " and the reason on
  // standard error, status 2; --help and --version print on standard output.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    const int status = app.exit(e);
    // --help or --version into a pipe whose reader has gone.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "trig: cannot write to standard output: %s\n", std::strerror(errno));
      return trig::exit_status::kOutputFailed;
    }
    return status;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "trig: %s\nTry 'trig --help' for more information.\n",
                 trig::cp862::EscapeControls(e.what()).c_str());
    return trig::exit_status::kUsage;
  }
  if (headless && keysOpt->count() == 0 && keysFileOpt->count() == 0) {
    return UsageError("--headless requires --keys or --keys-file");
  }
  // An empty folder or file name would mean no shots or no events, and
  // the run would look as if it had written them.
  if (shotsOpt->count() > 0 && shots.empty()) return UsageError("--shots: give a folder, not an empty name");
  if (eventsOpt->count() > 0 && events.empty()) return UsageError("--events: give a file, not an empty name");
  if (keysFileOpt->count() > 0 && keysFile.empty()) {
    return UsageError("--keys-file: give a file (or - for standard input), not an empty name");
  }
  if (scaleOpt->count() > 0 && exportOpt->count() == 0 && shotsOpt->count() == 0) {
    return UsageError("--scale is for --export and --shots");
  }
  if (scaleOpt->count() > 0) {
    if (std::string problem = ScaleProblem(scaleText, scale); !problem.empty()) return UsageError(problem);
  }

  // A name with a '/' is a folder ("./mycourse"), any other a course's name.
  if (!course.empty()) trig::ChooseCourse(course);

  // A course that shuffles its drill questions: fixed (or --seed) for a
  // headless run or the booklet, so that they repeat; from the clock for a
  // student at the window.
  uint32_t seed = 1;
  if (seedOpt->count() > 0) {
    if (!headless) return UsageError("--seed is for --headless");
    if (std::string problem = SeedProblem(seedText, seed); !problem.empty()) return UsageError(problem);
  } else if (!headless && exportOpt->count() == 0) {
    seed = static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
  trig::SeedQuestionDecks(seed);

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
  if (headless) return RunHeadless(keys, keysFile, shots, events, textOrder == "logical", scale);

#ifdef TRIG_HAVE_WINDOW
  trig::WindowOptions options;
  options.fullscreen = fullscreen;
  options.savePicture = [](const trig::RgbImage& picture, std::vector<uint8_t>& png, std::string& error) {
    return trig::EncodePng(picture, png, error);
  };
  // Where the student stopped, kept in their own state folder, for a
  // course that offers to go back there.
  trig::PlaceFile places(trig::PlaceFile::DefaultPath());
  trig::SetPlaceStore(&places);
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
