// The browser host: the course compiled to WebAssembly, in our own page.
//
// The course's blocking waits become ASYNCIFY suspensions: a key read
// awaits a promise that the page's keydown handler resolves, a pause awaits
// a timer. Each wait first hands the display model's pixels to the page
// (web/trig.js), which scales them onto the visible canvas. Keys are mapped
// to PC codes here in C++, by the window host's rules, so the page holds no
// key tables of its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/display.h"
#include "screen/host.h"

namespace trig {

// Modifier bits the page passes with a key.
namespace web_mod {
inline constexpr unsigned kCtrl = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kShift = 4;
inline constexpr unsigned kAltGraph = 8;
}  // namespace web_mod

// What a browser key did; the page calls preventDefault for all but kIgnored.
enum class WebKeyResult : int {
  kIgnored = 0,     // not a key of the course: the browser keeps it
  kQueued = 1,      // PC codes were queued
  kBreak = 2,       // Ctrl+Break was requested
  kFullscreen = 3,  // Alt+Enter: the page toggles fullscreen
};

// Turns a browser keydown (KeyboardEvent.key and .code, web_mod bits) into
// PC codes on the key queue. `pendingCodes` is the number of codes pushed
// since the queue was last seen empty; codes beyond 256 pending are dropped,
// as a full PC keyboard buffer drops them.
WebKeyResult HandleBrowserKey(std::string_view key, std::string_view code, unsigned mods,
                              int& pendingCodes);

class WebHost : public Host {
 public:
  void WaitForKey() override;
  void Pause(int ms) override;
  void AnimationFrame(int ms) override;
  void Tone(int hz) override;
  void Silence() override;
  void Finish(int status) override;

  // Hands the screen to the page if it changed since last time.
  void Present();

  // The last frame handed to the page: native-size RGBA, row by row.
  const std::vector<uint8_t>& rgba() const { return rgba_; }
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  uint64_t frameCount() const { return frames_; }

  int& pendingCodes() { return pendingCodes_; }

 private:
  void SleepUntil(double deadlineMs);

  RgbImage image_;
  std::vector<uint8_t> rgba_;
  uint64_t frames_ = 0;
  bool shown_ = false;
  uint64_t shownGeneration_ = 0;
  Mode shownMode_ = Mode::kText;
  int shownCursorCol_ = 0, shownCursorRow_ = 0;
  uint8_t shownCursorAttr_ = 0;
  int pendingCodes_ = 0;
};

}  // namespace trig
