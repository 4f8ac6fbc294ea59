// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser_keys.h"

#include <optional>
#include <string>

#include "text/cp862.h"

namespace trig {

namespace {

// The PC key a KeyboardEvent.key names, if it types no text. The keypad's
// keys with NumLock off have the cursor keys' names too; with NumLock on
// they type digits, which arrive as text.
std::optional<PcKey> NamedKey(std::string_view key) {
  struct Name {
    std::string_view name;
    PcKey key;
  };
  static constexpr Name kNames[] = {
      {"Enter", PcKey::kEnter},
      {"Escape", PcKey::kEscape},
      {"Backspace", PcKey::kBackspace},
      {"Tab", PcKey::kTab},
      {"Home", PcKey::kHome},
      {"ArrowUp", PcKey::kUp},
      {"PageUp", PcKey::kPgUp},
      {"ArrowLeft", PcKey::kLeft},
      {"ArrowRight", PcKey::kRight},
      {"End", PcKey::kEnd},
      {"ArrowDown", PcKey::kDown},
      {"PageDown", PcKey::kPgDn},
      {"Insert", PcKey::kIns},
      {"Delete", PcKey::kDel},
      // Browsers name Pause "Pause" or, with Ctrl held, "Cancel".
      {"Pause", PcKey::kPause},
      {"Cancel", PcKey::kPause},
  };
  for (const Name& n : kNames) {
    if (n.name == key) return n.key;
  }
  // "F1" to "F10".
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1);
  }
  return std::nullopt;
}

}  // namespace

KeyResult HandleBrowserKey(std::string_view key, std::string_view code, unsigned mods) {
  // AltGr is reported as Ctrl+Alt on some systems; what it types is text.
  const bool altGraph = (mods & web_mod::kAltGraph) != 0;
  KeyMods m;
  m.ctrl = (mods & web_mod::kCtrl) != 0 && !altGraph;
  m.alt = (mods & web_mod::kAlt) != 0 && !altGraph;
  m.shift = (mods & web_mod::kShift) != 0;
  if ((mods & web_mod::kMeta) != 0) return KeyResult::kIgnored;

  std::optional<PcKey> named = NamedKey(key);
  // F5 is the browser's reload; the course reads no F5.
  if (named == PcKey::kF5) return KeyResult::kIgnored;
  // Ctrl+Break may also come by the key's place (code), whatever it is named.
  if (m.ctrl && (code == "Pause" || code == "ScrollLock")) named = PcKey::kPause;
  if (named) return PressKey(*named, m);

  if (m.ctrl || m.alt) {
    // Ctrl and Alt with a letter key, by the key's place on the keyboard
    // (KeyboardEvent.code), so that they work whatever layout is in force.
    // Ctrl+Shift combinations are left to the browser (its developer tools,
    // reload without cache).
    if (m.ctrl && m.shift) return KeyResult::kIgnored;
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
      const char letter = static_cast<char>(code[3] - 'A' + 'a');
      // Of the Ctrl letters the course reads only the line input's; the
      // rest stay the browser's (reload, new tab, print, ...).
      const bool lineInputKey = letter == 'a' || letter == 'd' || letter == 'f' || letter == 's';
      if (m.ctrl && !m.alt && !lineInputKey) return KeyResult::kIgnored;
      return PressLetterKey(letter, m);
    }
    return KeyResult::kIgnored;
  }

  // A key that types one character: its code page 862 code. The student's
  // Hebrew layout gives the Hebrew letters themselves in KeyboardEvent.key;
  // other keys have names of several characters ("Shift"), which type
  // nothing.
  std::u32string cps;
  if (!cp862::DecodeUtf8(key, cps) || cps.size() != 1) return KeyResult::kIgnored;
  return TypeText(key);
}

}  // namespace trig
