// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/pc_keys.h"

#include <string>

#include "screen/host.h"
#include "text/cp862.h"

namespace trig {

namespace {

// Turns key presses and typed text into PC key codes on the pending queue. Named and letter keys
// are first mapped to a PcCodes value without touching the queue; one shared step then requests a
// break, hands other results back, or pushes the codes if they fit. Typed text needs no such
// mapping and sends each character's code through that same step.
constexpr PcCodes Code(uint8_t code) { return {KeyResult::kQueued, 1, {code, 0}}; }
constexpr PcCodes Extended(uint8_t scanCode) { return {KeyResult::kQueued, 2, {0, scanCode}}; }

// Queues a key's codes. A key beyond the limit is dropped, but it is still
// the course's key, so a browser does not get it either.
KeyResult Queue(const PcCodes& c) {
  if (c.result == KeyResult::kBreak) RequestBreak();
  if (c.result != KeyResult::kQueued) return c.result;
  // Counts both codes of an extended key: with 255 pending a plain key still fits, but an extended
  // one is dropped whole.
  if (PendingKeyCount() + c.count <= kMaxPendingCodes) {
    if (c.count == 2) {
      PushExtendedKey(c.codes[1]);
    } else {
      PushKey(c.codes[0]);
    }
  }
  return KeyResult::kQueued;
}

// The scan code of a cursor key, or 0.
uint8_t CursorScan(PcKey key) {
  switch (key) {
    case PcKey::kHome:
      return scan::kHome;
    case PcKey::kUp:
      return scan::kUp;
    case PcKey::kPgUp:
      return scan::kPgUp;
    case PcKey::kLeft:
      return scan::kLeft;
    case PcKey::kRight:
      return scan::kRight;
    case PcKey::kEnd:
      return scan::kEnd;
    case PcKey::kDown:
      return scan::kDown;
    case PcKey::kPgDn:
      return scan::kPgDn;
    case PcKey::kIns:
      return scan::kIns;
    case PcKey::kDel:
      return scan::kDel;
    default:
      return 0;
  }
}

}  // namespace

PcCodes CodesOfKey(PcKey key, KeyMods mods) {
  if (key == PcKey::kEnter && mods.alt && !mods.ctrl) return {KeyResult::kFullscreen};
  // Tested before the switch, which ignores these two keys when Ctrl is up.
  if ((key == PcKey::kPause || key == PcKey::kScrollLock) && mods.ctrl) return {KeyResult::kBreak};
  switch (key) {
    case PcKey::kEnter:
      return Code(mods.ctrl ? 10 : 13);
    case PcKey::kEscape:
      return Code(27);
    case PcKey::kBackspace:
      return Code(mods.ctrl ? 127 : 8);
    case PcKey::kTab:
      return mods.shift ? Extended(15) : Code(9);  // Shift+Tab sends 0 and 15
    case PcKey::kPause:
    case PcKey::kScrollLock:
      return {};
    default:
      break;
  }
  if (key >= PcKey::kF1 && key <= PcKey::kF10) {
    // Relies on kF1 to kF10 being declared in sequence, so kF3 gives 3.
    const int n = static_cast<int>(key) - static_cast<int>(PcKey::kF1) + 1;
    return Extended(scan::ForFunctionKey(n, mods.shift, mods.ctrl, mods.alt));
  }
  if (const uint8_t s = CursorScan(key); s != 0) return Extended(s);
  return {};
}

PcCodes CodesOfLetterKey(char letter, KeyMods mods) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return {};
  // Ctrl+C gives 3. Ctrl and Alt held together match neither test, so the key is ignored.
  if (mods.ctrl && !mods.alt) return Code(static_cast<uint8_t>(letter - 'a' + 1));
  if (mods.alt && !mods.ctrl) return Extended(scan::ForLetter(letter));
  return {};
}

KeyResult PressKey(PcKey key, KeyMods mods) { return Queue(CodesOfKey(key, mods)); }

KeyResult PressLetterKey(char letter, KeyMods mods) { return Queue(CodesOfLetterKey(letter, mods)); }

KeyResult TypeText(std::string_view utf8) {
  std::u32string cps;
  // If decoding fails, nothing is queued, not even a valid beginning.
  if (!cp862::DecodeUtf8(utf8, cps)) return KeyResult::kIgnored;
  KeyResult result = KeyResult::kIgnored;
  for (char32_t cp : cps) {
    const auto code = cp862::FromUnicode(cp);
    // Code 0 is skipped because a 0 on the queue introduces an extended key. Later characters that
    // cannot be shown leave an earlier kQueued in place.
    if (code && *code != 0) result = Queue(Code(*code));
  }
  return result;
}

}  // namespace trig
