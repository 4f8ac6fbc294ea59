// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/window/sdl_keys.h"

namespace trig {

namespace {

// Turns an SDL scancode and modifier state into a PC key, a letter or a request for a picture.
// NameSdlKey tests in a fixed order: the picture key, keys with a name of their own, keypad keys
// that double as cursor keys, then letters. The first match ends the search, and a key that
// matches nothing comes back with just its modifiers.
std::optional<PcKey> NamedKey(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return PcKey::kEnter;
    case SDL_SCANCODE_ESCAPE:
      return PcKey::kEscape;
    case SDL_SCANCODE_BACKSPACE:
      return PcKey::kBackspace;
    case SDL_SCANCODE_TAB:
      return PcKey::kTab;
    case SDL_SCANCODE_HOME:
      return PcKey::kHome;
    case SDL_SCANCODE_UP:
      return PcKey::kUp;
    case SDL_SCANCODE_PAGEUP:
      return PcKey::kPgUp;
    case SDL_SCANCODE_LEFT:
      return PcKey::kLeft;
    case SDL_SCANCODE_RIGHT:
      return PcKey::kRight;
    case SDL_SCANCODE_END:
      return PcKey::kEnd;
    case SDL_SCANCODE_DOWN:
      return PcKey::kDown;
    case SDL_SCANCODE_PAGEDOWN:
      return PcKey::kPgDn;
    case SDL_SCANCODE_INSERT:
      return PcKey::kIns;
    case SDL_SCANCODE_DELETE:
      return PcKey::kDel;
    // SDL has no Break key: Ctrl+Pause is what the PC keyboard sends as
    // Ctrl+Break, and Ctrl+ScrollLock stands in on keyboards without Pause.
    case SDL_SCANCODE_PAUSE:
      return PcKey::kPause;
    case SDL_SCANCODE_SCROLLLOCK:
      return PcKey::kScrollLock;
    default:
      break;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    // This relies on the PcKey values from F1 to F10 being consecutive, as SDL's are: F3 is kF1 +
    // 2.
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (sc - SDL_SCANCODE_F1));
  }
  return std::nullopt;
}

std::optional<PcKey> KeypadCursorKey(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_7:
      return PcKey::kHome;
    case SDL_SCANCODE_KP_8:
      return PcKey::kUp;
    case SDL_SCANCODE_KP_9:
      return PcKey::kPgUp;
    case SDL_SCANCODE_KP_4:
      return PcKey::kLeft;
    case SDL_SCANCODE_KP_6:
      return PcKey::kRight;
    case SDL_SCANCODE_KP_1:
      return PcKey::kEnd;
    case SDL_SCANCODE_KP_2:
      return PcKey::kDown;
    case SDL_SCANCODE_KP_3:
      return PcKey::kPgDn;
    case SDL_SCANCODE_KP_0:
      return PcKey::kIns;
    case SDL_SCANCODE_KP_PERIOD:
      return PcKey::kDel;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyMods SdlModsOf(Uint16 mod) {
  // The values are given by position, so they must follow the order of the fields in KeyMods. Each
  // SDL mask covers both the left and the right key.
  return KeyMods{(mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0};
}

SdlKey NameSdlKey(SDL_Scancode sc, Uint16 mod) {
  SdlKey k;
  k.mods = SdlModsOf(mod);
  // F12 is taken first and whatever modifiers are held, with no key or letter set.
  if (sc == SDL_SCANCODE_F12) {
    k.pictureKey = true;
    return k;
  }
  k.key = NamedKey(sc);
  if (k.key) return k;
  if (const auto keypad = KeypadCursorKey(sc); keypad) {
    // With Ctrl or Alt a keypad key does nothing.
    if (!k.mods.ctrl && !k.mods.alt) {
      k.key = keypad;
      // NumLock is not looked at here; the flag tells the caller that the cursor key came from the
      // keypad.
      k.keypadCursor = true;
    }
    return k;
  }
  // Scancodes name places on the keyboard, so the letter does not depend on the layout in force.
  // It is lower case even with Shift, which is found in `mods`.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) k.letter = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
  return k;
}

}  // namespace trig
