// SPDX-License-Identifier: GPL-3.0-or-later
// The window host: the course in a real desktop window, with SDL2.
//
// The screen is shown at 4:3 with every source row equally tall, keys
// arrive as PC codes (Hebrew letters from the system's Hebrew layout as
// their code page 862 codes), and the speaker is a square wave. Waiting is
// event-driven: at a prompt the program sleeps in SDL_WaitEvent. F12 saves
// the screen as a 4:3 picture in the user's pictures folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/display.h"
#include "screen/host.h"

namespace trig {

struct WindowOptions {
  bool fullscreen = false;
  int width = 960;
  int height = 720;
  // Encodes a picture as the bytes of a PNG file, giving false and a
  // message on failure: what the picture key (F12) saves with (SaveNewFile
  // writes the bytes). Without it the key does nothing.
  std::function<bool(const RgbImage& picture, std::vector<uint8_t>& png, std::string& error)> savePicture;
  // Present through an SDL renderer and a texture even where the window
  // has pixels of its own, as on platforms that have none (for comparing
  // the two in the benchmark).
  bool renderer = false;
};

class WindowHost : public Host {
 public:
  explicit WindowHost(const WindowOptions& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // False when no window could be opened; error() says why.
  bool ok() const;
  const std::string& error() const;

  void WaitForKey() override;
  void Pause(int ms) override;
  void AnimationFrame(int ms) override;
  void Tone(int hz) override;
  void Silence() override;
  void Finish(int status) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace trig
