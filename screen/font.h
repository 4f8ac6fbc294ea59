// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own 8 x 8 font of the whole of code page 862, used for text
// in both screen modes and by the vector interface.
#pragma once

#include <array>
#include <cstdint>

namespace trig {

// One glyph: 8 rows from the top, bit 7 of each row the leftmost pixel.
using GlyphRows = std::array<uint8_t, 8>;

const GlyphRows& Glyph(uint8_t code);

}  // namespace trig
