#include "screen/pc_keys.h"

#include <string>

#include "screen/host.h"
#include "text/cp862.h"

namespace trig {

namespace {

// A key beyond the limit is dropped, but it is still the course's key, so a
// browser does not get it either.
KeyResult Push(uint8_t code) {
  if (PendingKeyCount() + 1 <= kMaxPendingCodes) PushKey(code);
  return KeyResult::kQueued;
}

KeyResult PushExtended(uint8_t scanCode) {
  if (PendingKeyCount() + 2 <= kMaxPendingCodes) PushExtendedKey(scanCode);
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

KeyResult PressKey(PcKey key, KeyMods mods) {
  if (key == PcKey::kEnter && mods.alt && !mods.ctrl) return KeyResult::kFullscreen;
  if ((key == PcKey::kPause || key == PcKey::kScrollLock) && mods.ctrl) {
    RequestBreak();
    return KeyResult::kBreak;
  }
  switch (key) {
    case PcKey::kEnter:
      return Push(mods.ctrl ? 10 : 13);
    case PcKey::kEscape:
      return Push(27);
    case PcKey::kBackspace:
      return Push(mods.ctrl ? 127 : 8);
    case PcKey::kTab:
      return mods.shift ? PushExtended(15) : Push(9);  // Shift+Tab sends 0 and 15
    case PcKey::kPause:
    case PcKey::kScrollLock:
      return KeyResult::kIgnored;
    default:
      break;
  }
  if (key >= PcKey::kF1 && key <= PcKey::kF10) {
    const int n = static_cast<int>(key) - static_cast<int>(PcKey::kF1) + 1;
    return PushExtended(scan::ForFunctionKey(n, mods.shift, mods.ctrl, mods.alt));
  }
  if (const uint8_t s = CursorScan(key); s != 0) return PushExtended(s);
  return KeyResult::kIgnored;
}

KeyResult PressLetterKey(char letter, KeyMods mods) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return KeyResult::kIgnored;
  if (mods.ctrl && !mods.alt) return Push(static_cast<uint8_t>(letter - 'a' + 1));
  if (mods.alt && !mods.ctrl) return PushExtended(scan::ForLetter(letter));
  return KeyResult::kIgnored;
}

KeyResult TypeText(std::string_view utf8) {
  std::u32string cps;
  if (!cp862::DecodeUtf8(utf8, cps)) return KeyResult::kIgnored;
  KeyResult result = KeyResult::kIgnored;
  for (char32_t cp : cps) {
    const auto code = cp862::FromUnicode(cp);
    if (code && *code != 0) result = Push(*code);
  }
  return result;
}

}  // namespace trig
