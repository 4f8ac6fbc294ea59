// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's 8 x 8 font as one PNG sheet: 16 x 16 glyphs, each
// magnified and framed, so that anyone can look the whole font over.
//   fontsheet OUT.png [SCALE]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/headless/png_writer.h"
#include "screen/font.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fontsheet OUT.png [SCALE]\n");
    return 2;
  }
  const int scale = argc > 2 ? std::atoi(argv[2]) : 4;
  if (scale < 1 || scale > 16) {
    std::fprintf(stderr, "fontsheet: SCALE must be 1 to 16\n");
    return 2;
  }
  // Each glyph sits in a cell of 10 x 10 source pixels: the glyph and a
  // one-pixel grey gutter around it, so cell edges stay visible.
  constexpr int kCell = 10;
  trig::RgbImage sheet;
  sheet.width = 16 * kCell * scale;
  sheet.height = 16 * kCell * scale;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0x555555);
  for (int code = 0; code < 256; ++code) {
    const trig::GlyphRows& g = trig::Glyph(static_cast<uint8_t>(code));
    const int cx = (code % 16) * kCell + 1;
    const int cy = (code / 16) * kCell + 1;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t colour = ((g[y] >> (7 - x)) & 1) ? 0xFFFF55 : 0x000000;
        for (int sy = 0; sy < scale; ++sy) {
          for (int sx = 0; sx < scale; ++sx) {
            sheet.pixels[static_cast<size_t>((cy + y) * scale + sy) * sheet.width + (cx + x) * scale + sx] =
                colour;
          }
        }
      }
    }
  }
  std::string error;
  if (!trig::WritePng(argv[1], sheet, error)) {
    std::fprintf(stderr, "fontsheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
