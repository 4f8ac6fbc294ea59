// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/icon.h"

#include <algorithm>
#include <cmath>

#include "screen/font.h"

namespace trig {

namespace {

// The layout on the 16 x 16 grid: the letter's cell in the top-left corner,
// above the hypotenuse, and the triangle in the bottom-right, with its right
// angle at C as the course's figures draw it.
constexpr int kGrid = 16;
constexpr int kLetterUnit = 1;
struct Unit {
  int x, y;
};
constexpr Unit kA = {3, 13};
constexpr Unit kB = {13, 4};
constexpr Unit kC = {13, 13};

// Pixels per grid unit, and the thickness of the frame and the triangle's
// sides: thin lines, as on the course's screens, at every size.
int UnitPixels(int size) { return size / kGrid; }
int LinePixels(int size) { return std::max(1, UnitPixels(size) / 2); }

struct Vec {
  double x, y;
};

// The centre line of a side through grid unit `n`: the line covers the
// unit's first LinePixels() pixels.
Vec Centre(Unit p, int size) {
  const double u = UnitPixels(size);
  const double half = LinePixels(size) / 2.0;
  return {p.x * u + half, p.y * u + half};
}

double DistanceToSegment(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

IconLetterCell IconLetterAt(int size) {
  const int u = UnitPixels(size);
  return {kLetterUnit * u, kLetterUnit * u, u};
}

IconPoint IconTriangleInside(int size) {
  const Vec a = Centre(kA, size), b = Centre(kB, size), c = Centre(kC, size);
  return {static_cast<int>((a.x + b.x + c.x) / 3), static_cast<int>((a.y + b.y + c.y) / 3)};
}

RgbImage DrawIcon(int size) {
  RgbImage img;
  img.width = size;
  img.height = size;
  img.pixels.assign(static_cast<size_t>(size) * size, kIconBackground);
  auto at = [&](int x, int y) -> uint32_t& { return img.pixels[static_cast<size_t>(y) * size + x]; };
  const int u = UnitPixels(size);
  const int t = LinePixels(size);

  // The frame: one line at the smallest size, a double line (as the
  // course's framed titles have) from two pixels a unit up.
  auto ring = [&](int inset) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
        if (edge >= inset && edge < inset + t) at(x, y) = kIconFrame;
      }
    }
  };
  ring(0);
  if (u >= 2) ring(2 * t);

  // The triangle's three sides: every pixel whose centre lies within half a
  // line's thickness of a side.
  const Vec a = Centre(kA, size), b = Centre(kB, size), c = Centre(kC, size);
  const double half = t / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Vec p = {x + 0.5, y + 0.5};
      if (DistanceToSegment(p, a, c) <= half || DistanceToSegment(p, c, b) <= half ||
          DistanceToSegment(p, b, a) <= half) {
        at(x, y) = kIconTriangle;
      }
    }
  }

  // The letter from the course's font, each font pixel a square of u x u.
  const IconLetterCell cell = IconLetterAt(size);
  const GlyphRows& glyph = Glyph(kIconLetterCode);
  for (int gy = 0; gy < 8; ++gy) {
    for (int gx = 0; gx < 8; ++gx) {
      if (!((glyph[gy] >> (7 - gx)) & 1)) continue;
      for (int dy = 0; dy < cell.scale; ++dy) {
        for (int dx = 0; dx < cell.scale; ++dx) {
          at(cell.x + gx * cell.scale + dx, cell.y + gy * cell.scale + dy) = kIconLetter;
        }
      }
    }
  }
  return img;
}

}  // namespace trig
