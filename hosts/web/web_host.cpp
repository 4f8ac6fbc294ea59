// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>

// The page's side of each call is in web/trig.js (the `trigPage` object),
// which the build puts in front of the generated JavaScript.

// The model's pixels (RGBA, w x h) and where the text cursor is: column and
// row from 1, or 0 when none is shown, and its colour as 0xRRGGBB. `rgba`
// is null when only the cursor moved.
EM_JS(void, trig_js_present,
      (const uint8_t* rgba, int w, int h, double frame, int cursorCol, int cursorRow, int cursorRgb), {
        trigPage.present(rgba ? HEAPU8.subarray(rgba, rgba + w * h * 4) : null, w, h, frame, cursorCol,
                         cursorRow, cursorRgb);
      });

// Suspends the program: until a key or break arrives (forKey 1), or for `ms`
// milliseconds, during which keys are only queued (forKey 0).
EM_ASYNC_JS(void, trig_js_wait, (int forKey, double ms), { await trigPage.wait(forKey, ms); });

EM_JS(void, trig_js_tone, (int hz), { trigPage.tone(hz); });
EM_JS(void, trig_js_finish, (int status), { trigPage.finish(status); });

namespace trig {

// ---- The host -----------------------------------------------------------

void WebHost::Present() {
  const DisplayModel& m = Screen();
  const FrameTracker::Changes changes = tracker_.Check(m);
  if (!changes.any()) return;
  if (changes.pixels) {
    RenderInto(m, image_);
    rgba_.resize(image_.pixels.size() * 4);
    uint8_t* out = rgba_.data();
    for (uint32_t p : image_.pixels) {
      *out++ = static_cast<uint8_t>(p >> 16);
      *out++ = static_cast<uint8_t>(p >> 8);
      *out++ = static_cast<uint8_t>(p);
      *out++ = 255;
    }
    ++frames_;
  }
  tracker_.Presented(m);
  const CursorCell cursor = CursorOf(m);
  trig_js_present(changes.pixels ? rgba_.data() : nullptr, image_.width, image_.height,
                  static_cast<double>(frames_), cursor.col, cursor.row,
                  static_cast<int>(kCgaRgb[cursor.attr & 15]));
}

void WebHost::WaitForKey() {
  Present();
  while (!KeyPending() && !BreakRequested()) trig_js_wait(1, 0);
}

void WebHost::SleepUntil(double deadlineMs) {
  for (;;) {
    const double left = deadlineMs - emscripten_get_now();
    if (left <= 0) return;
    trig_js_wait(0, left);
  }
}

void WebHost::Pause(int ms) {
  const double deadline = emscripten_get_now() + std::max(ms, 0);
  Present();
  SleepUntil(deadline);
}

void WebHost::AnimationFrame(int ms) {
  // The deadline is taken before presenting, so the frame's own drawing
  // time counts towards its length and the animation keeps its pace.
  const double deadline = emscripten_get_now() + std::max(ms, 0);
  Present();
  SleepUntil(deadline);
}

void WebHost::Tone(int hz) {
  if (hz > 0) trig_js_tone(hz);
}

void WebHost::Silence() { trig_js_tone(0); }

void WebHost::Finish(int status) {
  Present();
  trig_js_finish(status);
}

}  // namespace trig
