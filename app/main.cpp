// The trig program: the course in a window, or headless for tests, scripts
// and page export.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/headless/headless_host.h"
#include "screen/host.h"
#include "shell/program.h"
#ifdef TRIG_HAVE_WINDOW
#include "hosts/window/window_host.h"
#endif

namespace {

int RunHeadless(const std::string& script, const std::string& shots, const std::string& events) {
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
      std::fprintf(stderr, "trig: cannot make the shots folder %s: %s\n", shots.c_str(),
                   ec.message().c_str());
      return trig::exit_status::kUsage;
    }
  }
  trig::HeadlessHost host(std::move(*keys), shots, events);
  if (!host.ok()) {
    std::fprintf(stderr, "trig: %s\n", host.error().c_str());
    return trig::exit_status::kUsage;
  }
  const int status = trig::RunProgramOn(host);
  if (!host.ok()) {
    std::fprintf(stderr, "trig: %s\n", host.error().c_str());
    return trig::exit_status::kUsage;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Trigonometry: a course in two sections for Hebrew-reading students.\n"
      "With no options the course opens in a window."};
  app.set_version_flag("--version", std::string("trig ") + TRIG_VERSION);

  bool fullscreen = false;
  bool headless = false;
  std::string keys;
  std::string shots;
  std::string events;
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen (Alt+Enter toggles it)");
  auto* headlessFlag =
      app.add_flag("--headless", headless, "Run without a window, keys from --keys, time virtual");
  auto* keysOpt = app.add_option("--keys", keys,
                                 "Key script for --headless: characters, and names such as "
                                 "<enter> <esc> <f1> <left> <ctrl-a> <alt-x> <break> <lt>");
  auto* shotsOpt =
      app.add_option("--shots", shots, "Folder for the numbered PNG and TXT shots (made if missing)");
  auto* eventsOpt = app.add_option("--events", events, "File for the pause, tone and exit events");
  keysOpt->needs(headlessFlag);
  shotsOpt->needs(headlessFlag);
  eventsOpt->needs(headlessFlag);
  headlessFlag->needs(keysOpt);
  headlessFlag->excludes("--fullscreen");

  CLI11_PARSE(app, argc, argv);

  if (headless) return RunHeadless(keys, shots, events);

#ifdef TRIG_HAVE_WINDOW
  trig::WindowOptions options;
  options.fullscreen = fullscreen;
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
