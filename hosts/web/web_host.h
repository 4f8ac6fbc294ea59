// SPDX-License-Identifier: GPL-3.0-or-later
// The browser host: the course compiled to WebAssembly, in our own page.
//
// The course's blocking waits become ASYNCIFY suspensions: a key read
// awaits a promise that the page's keydown handler resolves, a pause awaits
// a timer. Each wait first hands the display model's pixels to the page
// (web/trig.js), which scales them onto the visible canvas. Keys are named
// in browser_keys.h and given their PC codes by the PC key rules, so the page
// holds no key tables of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/display.h"
#include "screen/frame_tracker.h"
#include "screen/host.h"

namespace trig {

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

 private:
  void SleepUntil(double deadlineMs);

  RgbImage image_;
  std::vector<uint8_t> rgba_;
  uint64_t frames_ = 0;
  FrameTracker tracker_;
};

}  // namespace trig
