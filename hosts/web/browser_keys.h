// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's keys: KeyboardEvent names, as the PC keys they stand for.
//
// Kept apart from the host itself (which needs Emscripten) so that native
// tests cover it; what each PC key does is decided by screen/pc_keys.h.
#pragma once

#include <string_view>

#include "screen/pc_keys.h"

namespace trig {

// Modifier bits the page passes with a key.
namespace web_mod {
inline constexpr unsigned kCtrl = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kShift = 4;
inline constexpr unsigned kAltGraph = 8;
inline constexpr unsigned kMeta = 16;  // Cmd on a Mac, the Windows key elsewhere
}  // namespace web_mod

// Hands a browser keydown (KeyboardEvent.key and .code, web_mod bits) to
// the PC key rules. The page calls preventDefault for all but kIgnored.
// The browser keeps its own keys: F5, F11 and F12, every Cmd combination,
// and the Ctrl combinations the course has no use for (all but the line
// input's Ctrl+A, D, F and S), so reload, zoom and the rest work as usual.
KeyResult HandleBrowserKey(std::string_view key, std::string_view code, unsigned mods);

}  // namespace trig
