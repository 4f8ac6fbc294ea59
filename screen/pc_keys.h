// SPDX-License-Identifier: GPL-3.0-or-later
// The PC keyboard's rules: what codes each key puts on the key queue.
//
// Every host names its platform's keys as PcKey values (or as text typed,
// or a letter key by its place) and hands them here; what a key means to
// the course, and the size of the queue, are decided in this one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trig {

// The keys that type no text of their own.
enum class PcKey : uint8_t {
  kEnter,
  kEscape,
  kBackspace,
  kTab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kPause,
  kScrollLock,
};

struct KeyMods {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

// What a key did, for the host: kIgnored tells a browser to keep the key.
enum class KeyResult : int {
  kIgnored = 0,     // not a key of the course
  kQueued = 1,      // PC codes were queued, or dropped on a full queue
  kBreak = 2,       // Ctrl+Break was requested
  kFullscreen = 3,  // Alt+Enter: the host toggles fullscreen
};

// Keys beyond this many pending codes are dropped, as a full PC keyboard
// buffer drops them, so that a key storm cannot grow the queue without end.
// An extended key takes two codes.
inline constexpr size_t kMaxPendingCodes = 256;

// What a key means, before it meets the queue: the result, and the codes it
// queues (one code, or 0 and a scan code for an extended key).
struct PcCodes {
  KeyResult result = KeyResult::kIgnored;
  uint8_t count = 0;
  uint8_t codes[2] = {0, 0};
};
PcCodes CodesOfKey(PcKey key, KeyMods mods);
PcCodes CodesOfLetterKey(char letter, KeyMods mods);

// A named key pressed with modifiers. Ctrl+Pause (or Ctrl+ScrollLock, for
// keyboards without Pause) is the PC's Ctrl+Break; Alt+Enter is left to
// the host as kFullscreen.
KeyResult PressKey(PcKey key, KeyMods mods);

// A letter key 'a' to 'z' by its place on the keyboard, so that Ctrl and
// Alt combinations work whatever layout (Hebrew too) is in force: Ctrl
// gives codes 1 to 26, Alt the extended scan code. Without Ctrl or Alt the
// key's text arrives through TypeText instead, and this does nothing.
KeyResult PressLetterKey(char letter, KeyMods mods);

// Characters typed (UTF-8): each one the code page 862 can show is queued
// as its code. kIgnored if none could be.
KeyResult TypeText(std::string_view utf8);

}  // namespace trig
