// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: a framed right triangle with the letter alpha, drawn
// with the course's own 8 x 8 font and graphics colours, at any of the sizes
// of the desktop's icon themes. The icon tool writes it as PNG files and the
// window host hands it to the window system.
#pragma once

#include <array>

#include "screen/display.h"

namespace trig {

// The sizes, in pixels, installed in the hicolor icon theme.
inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};
// The sizes the browser build's web app manifest names: the ones browsers
// ask for to put an app on the home screen.
inline constexpr std::array<int, 2> kWebIconSizes = {192, 512};

// The four CGA colours the icon is drawn in (0xRRGGBB).
inline constexpr uint32_t kIconBackground = 0x000000;  // black
inline constexpr uint32_t kIconFrame = 0x55FFFF;       // light cyan
inline constexpr uint32_t kIconLetter = 0xFF55FF;      // light magenta
inline constexpr uint32_t kIconTriangle = 0xFFFFFF;    // white

// Where the letter alpha sits: the top-left corner of its 8 x 8 cell and the
// scale of each font pixel, in icon pixels.
struct IconLetterCell {
  int x = 0;
  int y = 0;
  int scale = 1;
};

// A point strictly inside the triangle, in icon pixels.
struct IconPoint {
  int x = 0;
  int y = 0;
};

// The code page 862 code of the letter on the icon.
inline constexpr uint8_t kIconLetterCode = 224;  // α

// The layout is drawn on a grid of 16 x 16 units, so `size` must be a
// multiple of 16 (every size in kIconSizes and kWebIconSizes is).
IconLetterCell IconLetterAt(int size);
IconPoint IconTriangleInside(int size);

// The icon as `size` x `size` pixels, row by row.
RgbImage DrawIcon(int size);

}  // namespace trig
