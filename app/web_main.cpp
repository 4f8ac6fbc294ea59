// SPDX-License-Identifier: GPL-3.0-or-later
// The course in a browser: the entry point of the WebAssembly build, and
// the functions the page (web/trig.js) calls.

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "hosts/web/browser_keys.h"
#include "hosts/web/web_host.h"
#include "screen/display.h"
#include "screen/reading_text.h"
#include "shell/program.h"

namespace {

trig::WebHost g_host;

}  // namespace

extern "C" {

// A keydown from the page; returns a trig::KeyResult.
EMSCRIPTEN_KEEPALIVE int trig_key_down(const char* key, const char* code, int mods) {
  return static_cast<int>(trig::HandleBrowserKey(key, code, static_cast<unsigned>(mods)));
}

// The frame last handed to the page, at native size, for tests and tools:
// RGBA bytes row by row, its size, and how many frames there have been.
EMSCRIPTEN_KEEPALIVE const uint8_t* trig_frame_rgba() { return g_host.rgba().data(); }
EMSCRIPTEN_KEEPALIVE int trig_frame_width() { return g_host.width(); }
EMSCRIPTEN_KEEPALIVE int trig_frame_height() { return g_host.height(); }
EMSCRIPTEN_KEEPALIVE double trig_frame_count() { return static_cast<double>(g_host.frameCount()); }

// The screen as it stands, as a reader reads it: UTF-8 lines in logical
// order, each ending in a newline. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* trig_reading_text() {
  static std::string text;
  text = trig::ReadingText(trig::Screen());
  return text.c_str();
}

}  // extern "C"

int main() { return trig::RunProgramOn(g_host); }
