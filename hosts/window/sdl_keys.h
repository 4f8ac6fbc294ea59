// SPDX-License-Identifier: GPL-3.0-or-later
// The window's keys: SDL's names for them, as the PC keys they stand for.
//
// What each PC key then does is the PC key rules' business (screen/pc_keys.h);
// this only names keys, so that it can be tested without a window.
#pragma once

#include <SDL.h>

#include <optional>

#include "screen/pc_keys.h"

namespace trig {

struct SdlKey {
  std::optional<PcKey> key;  // a key that types no text, if it is one
  // A keypad key that is a cursor key with NumLock off and a digit with it
  // on. SDL's idea of NumLock can be wrong (it only sees the key presses it
  // got), but the system knows: it sends the digit as text right after the
  // key. So the host holds such a key back until the next event shows
  // whether text came.
  bool keypadCursor = false;
  char letter = 0;  // 'a' to 'z': a letter key by its place, for Ctrl and Alt
  // F12, with or without Shift, Ctrl or Alt: the window's picture key, which
  // saves the screen and is not one of the course's keys.
  bool pictureKey = false;
  KeyMods mods;
};

KeyMods SdlModsOf(Uint16 mod);
SdlKey NameSdlKey(SDL_Scancode sc, Uint16 mod);

}  // namespace trig
