#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "screen/cp862.h"

// The page's side of each call is in web/trig.js (the `trigPage` object),
// which the build puts in front of the generated JavaScript.

// The model's pixels (RGBA, w x h) and where the text cursor is: column and
// row from 1, or 0 when none is shown, and its colour as 0xRRGGBB. `rgba`
// is null when only the cursor moved.
EM_JS(void, trig_js_present,
      (const uint8_t* rgba, int w, int h, double frame, int cursorCol, int cursorRow, int cursorRgb), {
        trigPage.present(rgba ? HEAPU8.subarray(rgba, rgba + w * h * 4) : null, w, h, frame,
                         cursorCol, cursorRow, cursorRgb);
      });

// Suspends the program: until a key or break arrives (forKey 1), or for `ms`
// milliseconds, during which keys are only queued (forKey 0).
EM_ASYNC_JS(void, trig_js_wait, (int forKey, double ms), {
  await trigPage.wait(forKey, ms);
});

EM_JS(void, trig_js_tone, (int hz), { trigPage.tone(hz); });
EM_JS(void, trig_js_finish, (int status), { trigPage.finish(status); });

namespace trig {

namespace {

constexpr int kMaxPendingCodes = 256;

// A key beyond the limit is dropped, but it is still the course's key, so
// the browser does not get it either.
WebKeyResult Push(uint8_t code, int& pending) {
  if (pending + 1 <= kMaxPendingCodes) {
    ++pending;
    PushKey(code);
  }
  return WebKeyResult::kQueued;
}

WebKeyResult PushExtended(uint8_t scanCode, int& pending) {
  if (pending + 2 <= kMaxPendingCodes) {
    pending += 2;
    PushExtendedKey(scanCode);
  }
  return WebKeyResult::kQueued;
}

// The scan code of a cursor key by its KeyboardEvent.key name, or 0. The
// keypad's keys with NumLock off have these names too; with NumLock on they
// type digits, which arrive as text.
uint8_t CursorKey(std::string_view key) {
  if (key == "Home") return scan::kHome;
  if (key == "ArrowUp") return scan::kUp;
  if (key == "PageUp") return scan::kPgUp;
  if (key == "ArrowLeft") return scan::kLeft;
  if (key == "ArrowRight") return scan::kRight;
  if (key == "End") return scan::kEnd;
  if (key == "ArrowDown") return scan::kDown;
  if (key == "PageDown") return scan::kPgDn;
  if (key == "Insert") return scan::kIns;
  if (key == "Delete") return scan::kDel;
  return 0;
}

// 1 to 10 for "F1" to "F10", else 0.
int FunctionKey(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

WebKeyResult HandleBrowserKey(std::string_view key, std::string_view code, unsigned mods,
                              int& pendingCodes) {
  // AltGr is reported as Ctrl+Alt on some systems; what it types is text.
  const bool altGraph = (mods & web_mod::kAltGraph) != 0;
  const bool ctrl = (mods & web_mod::kCtrl) != 0 && !altGraph;
  const bool alt = (mods & web_mod::kAlt) != 0 && !altGraph;
  const bool shift = (mods & web_mod::kShift) != 0;

  if (alt && !ctrl && key == "Enter") return WebKeyResult::kFullscreen;
  // Ctrl+Pause is what the PC keyboard sends as Ctrl+Break; browsers name
  // it "Pause" or "Cancel". Ctrl+ScrollLock too, for keyboards without Pause.
  if (ctrl && (key == "Pause" || key == "Cancel" || code == "Pause" || code == "ScrollLock")) {
    RequestBreak();
    return WebKeyResult::kBreak;
  }

  if (key == "Enter") return Push(ctrl ? 10 : 13, pendingCodes);
  if (key == "Escape") return Push(27, pendingCodes);
  if (key == "Backspace") return Push(ctrl ? 127 : 8, pendingCodes);
  if (key == "Tab") {
    // Shift+Tab sends 0 and 15, as on the PC.
    return shift ? PushExtended(15, pendingCodes) : Push(9, pendingCodes);
  }

  if (const int n = FunctionKey(key); n != 0) {
    return PushExtended(scan::ForFunctionKey(n, shift, ctrl, alt), pendingCodes);
  }
  if (const uint8_t s = CursorKey(key); s != 0) return PushExtended(s, pendingCodes);

  if (ctrl || alt) {
    // Ctrl and Alt with a letter key, by the key's place on the keyboard
    // (KeyboardEvent.code), so that they work whatever layout is in force.
    // Ctrl+Shift combinations are left to the browser (its developer tools,
    // reload without cache).
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
      const char letter = static_cast<char>(code[3] - 'A' + 'a');
      if (ctrl && !alt && !shift) return Push(static_cast<uint8_t>(letter - 'a' + 1), pendingCodes);
      if (alt && !ctrl) return PushExtended(scan::ForLetter(letter), pendingCodes);
    }
    return WebKeyResult::kIgnored;
  }

  // A key that types one character: its code page 862 code. The student's
  // Hebrew layout gives the Hebrew letters themselves in KeyboardEvent.key.
  std::u32string cps;
  if (!cp862::DecodeUtf8(key, cps) || cps.size() != 1) return WebKeyResult::kIgnored;
  const auto pc = cp862::FromUnicode(cps[0]);
  if (!pc || *pc == 0) return WebKeyResult::kIgnored;
  return Push(*pc, pendingCodes);
}

// ---- The host -----------------------------------------------------------

void WebHost::Present() {
  const DisplayModel& m = Screen();
  const bool text = m.mode == Mode::kText;
  const bool cursorVisible = text && m.cursorCol >= 1 && m.cursorCol <= kTextCols &&
                             m.cursorRow >= 1 && m.cursorRow <= kRows;
  const uint8_t cursorAttr =
      cursorVisible ? m.attrs[m.cursorRow - 1][m.cursorCol - 1] : static_cast<uint8_t>(0);
  const bool pixelsChanged = !shown_ || m.generation != shownGeneration_ || m.mode != shownMode_;
  const int col = cursorVisible ? m.cursorCol : 0;
  const int row = cursorVisible ? m.cursorRow : 0;
  if (!pixelsChanged && col == shownCursorCol_ && row == shownCursorRow_ && cursorAttr == shownCursorAttr_) {
    return;
  }
  if (pixelsChanged) {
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
  shown_ = true;
  shownGeneration_ = m.generation;
  shownMode_ = m.mode;
  shownCursorCol_ = col;
  shownCursorRow_ = row;
  shownCursorAttr_ = cursorAttr;
  trig_js_present(pixelsChanged ? rgba_.data() : nullptr, image_.width, image_.height,
                  static_cast<double>(frames_), col, row, static_cast<int>(kCgaRgb[cursorAttr & 15]));
}

void WebHost::WaitForKey() {
  Present();
  if (!KeyPending()) pendingCodes_ = 0;
  while (!KeyPending() && !BreakRequested()) trig_js_wait(1, 0);
}

void WebHost::SleepUntil(double deadlineMs) {
  if (!KeyPending()) pendingCodes_ = 0;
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
