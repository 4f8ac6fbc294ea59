// SPDX-License-Identifier: GPL-3.0-or-later
// The window's picture (hosts/window/scaler.h) in window sizes of every
// kind: at 4:3, sharp, rows equally tall, and any rectangle drawn again on
// its own coming out as a whole redraw would make it.

#include "hosts/window/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace trig {
namespace {

constexpr uint32_t kSentinel = 0x12345678;

struct Size {
  int w, h;
};

// Both source sizes (text and graphics) in windows that are whole
// multiples, near misses, wider and taller than 4:3, and smaller than the
// source.
const Size kSources[] = {{640, 200}, {320, 200}};
const Size kWindows[] = {{960, 720},  {1920, 1440}, {1600, 1200}, {1280, 960}, {1000, 600},
                         {880, 1000}, {641, 481},   {3200, 2400}, {320, 240},  {2560, 800}};

std::string Name(Size source, Size window) {
  return std::to_string(source.w) + "x" + std::to_string(source.h) + " in " + std::to_string(window.w) + "x" +
         std::to_string(window.h);
}

WindowPalette TestPalette() {
  WindowPalette p{};
  for (size_t c = 0; c < p.size(); ++c) p[c] = 0xFF000000u | static_cast<uint32_t>(c * 0x0F0B07u);
  return p;
}

std::vector<uint8_t> RandomIndices(Size source, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(static_cast<size_t>(source.w) * source.h);
  for (uint8_t& i : v) i = static_cast<uint8_t>(rng() % 16);
  return v;
}

struct Window {
  Size size;
  std::vector<uint32_t> pixels;
  explicit Window(Size s) : size(s), pixels(static_cast<size_t>(s.w) * s.h, kSentinel) {}
  PixelTarget Target() { return {pixels.data(), size.w, {0, 0, size.w, size.h}}; }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * size.w + x]; }
};

TEST(Scaler, PictureIsFourByThreeCentredAndFramedInBlack) {
  for (Size source : kSources) {
    for (Size window : kWindows) {
      const std::string what = Name(source, window);
      Scaler s;
      s.Configure(source.w, source.h, window.w, window.h);
      const PixelRect c = s.content();
      EXPECT_NEAR(c.w * 3.0, c.h * 4.0, 4.0) << what;
      EXPECT_TRUE(c.w == window.w || c.h == window.h) << what;
      EXPECT_LE(std::abs(c.x * 2 + c.w - window.w), 1) << what;
      EXPECT_LE(std::abs(c.y * 2 + c.h - window.h), 1) << what;

      Window out(window);
      const std::vector<uint8_t> indices = RandomIndices(source, 1);
      s.Draw(indices, TestPalette(), nullptr, {0, 0, window.w, window.h}, out.Target());
      s.DrawBorders(0, out.Target());
      for (int y = 0; y < window.h; ++y) {
        for (int x = 0; x < window.w; ++x) {
          const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
          ASSERT_NE(out.at(x, y), kSentinel) << what << ": " << x << "," << y << " not drawn";
          if (!inside) {
            ASSERT_EQ(out.at(x, y), 0u) << what << ": " << x << "," << y << " in the border";
          }
        }
      }
    }
  }
}

// Where the picture of stripes `period` source pixels wide (starting
// `offset` pixels in) changes colour along one axis, in window pixels from
// the picture's edge, found to a fraction of a pixel where the colour
// crosses half way; and the most window pixels in a row that are neither
// colour.
struct Edges {
  std::vector<double> at;
  int worstBlur = 0;
};

Edges StripeEdges(const Scaler& s, Size source, bool vertical, int period, int offset) {
  const WindowPalette palette = TestPalette();
  std::vector<uint8_t> indices(static_cast<size_t>(source.w) * source.h);
  for (int y = 0; y < source.h; ++y) {
    for (int x = 0; x < source.w; ++x) {
      indices[static_cast<size_t>(y) * source.w + x] = (((vertical ? y : x) + offset) / period) % 2 ? 15 : 0;
    }
  }
  const PixelRect c = s.content();
  Window out({s.windowW(), s.windowH()});
  s.Draw(indices, palette, nullptr, vertical ? PixelRect{c.x, c.y, 1, c.h} : PixelRect{c.x, c.y, c.w, 1},
         out.Target());
  const int shown = vertical ? c.h : c.w;
  Edges e;
  int blur = 0;
  double last = 0;
  for (int i = 0; i < shown; ++i) {
    const uint32_t p = vertical ? out.at(c.x, c.y + i) : out.at(c.x + i, c.y);
    const double share = double(p & 0xFF) / double(palette[15] & 0xFF);
    blur = share > 0.02 && share < 0.98 ? blur + 1 : 0;
    e.worstBlur = std::max(e.worstBlur, blur);
    if (i > 0 && (last - 0.5) * (share - 0.5) <= 0 && last != share && !(last == 0.5 && i > 1)) {
      e.at.push_back(i - 1 + (0.5 - last) / (share - last) + 0.5);
    }
    last = share;
  }
  return e;
}

// Every source row and column as wide as every other, to within a window
// pixel; whole multiples in plain nearest neighbour; edges between cells
// blurred over at most two window pixels.
TEST(Scaler, RowsAndColumnsAreEquallyWideAndEdgesSharp) {
  for (Size source : kSources) {
    for (Size window : kWindows) {
      const std::string what = Name(source, window);
      Scaler s;
      s.Configure(source.w, source.h, window.w, window.h);
      const PixelRect c = s.content();
      if (c.w < source.w || c.h < source.h) continue;  // source pixels are skipped there, not shown
      for (bool vertical : {false, true}) {
        const std::string axis = what + (vertical ? ", rows" : ", columns");
        const int n = vertical ? source.h : source.w;
        const int shown = vertical ? c.h : c.w;
        // Stripes two pixels wide, at both offsets: every boundary between
        // two source pixels once.
        std::vector<double> edges = StripeEdges(s, source, vertical, 2, 0).at;
        const std::vector<double> odd = StripeEdges(s, source, vertical, 2, 1).at;
        edges.insert(edges.end(), odd.begin(), odd.end());
        std::sort(edges.begin(), edges.end());
        ASSERT_EQ(static_cast<int>(edges.size()), n - 1) << axis;
        double narrowest = 1e9, widest = 0;
        for (size_t k = 1; k < edges.size(); ++k) {
          narrowest = std::min(narrowest, edges[k] - edges[k - 1]);
          widest = std::max(widest, edges[k] - edges[k - 1]);
        }
        EXPECT_LE(widest - narrowest, 1.0) << axis << ": from " << narrowest << " to " << widest;
        EXPECT_NEAR((narrowest + widest) / 2, double(shown) / n, 0.5) << axis;
        const Edges cells = StripeEdges(s, source, vertical, 8, 0);
        EXPECT_LE(cells.worstBlur, shown % n == 0 ? 0 : 2) << axis;
        if (shown % n == 0) {
          for (size_t k = 0; k < cells.at.size(); ++k) {
            EXPECT_EQ(cells.at[k], double((k + 1) * 8 * (shown / n))) << axis;
          }
        }
      }
    }
  }
}

// Changes of the source redrawn only where Reach says, and the cursor's
// overlay moved, come out exactly as a whole redraw of the new state.
TEST(Scaler, RedrawingWhatChangedEqualsRedrawingEverything) {
  const WindowPalette palette = TestPalette();
  std::mt19937 rng(7);
  for (Size source : kSources) {
    for (Size window : kWindows) {
      const std::string what = Name(source, window);
      Scaler s;
      s.Configure(source.w, source.h, window.w, window.h);
      std::vector<uint8_t> indices = RandomIndices(source, 2);
      Overlay cursor{{8, 6, 8, 2}, 14};
      Window partial(window);
      s.Draw(indices, palette, &cursor, s.content(), partial.Target());
      for (int round = 0; round < 8; ++round) {
        // Some cells change, and the cursor moves (or goes).
        const int cw = source.w / 8, ch = source.h / 8;
        const int col0 = static_cast<int>(rng() % cw), row0 = static_cast<int>(rng() % ch);
        const PixelRect cells{col0 * 8, row0 * 8, static_cast<int>(1 + rng() % 3) * 8,
                              static_cast<int>(1 + rng() % 2) * 8};
        const PixelRect changed = cells.Intersect({0, 0, source.w, source.h});
        for (int y = changed.y; y < changed.y + changed.h; ++y)
          for (int x = changed.x; x < changed.x + changed.w; ++x)
            indices[static_cast<size_t>(y) * source.w + x] = static_cast<uint8_t>(rng() % 16);
        const Overlay moved{{static_cast<int>(rng() % cw) * 8, static_cast<int>(rng() % ch) * 8 + 6, 8, 2},
                            static_cast<uint8_t>(rng() % 16)};
        const bool shown = round % 3 != 2;
        const Overlay* now = shown ? &moved : nullptr;
        for (const PixelRect& area : {s.Reach(changed), s.Reach(cursor.area), s.Reach(moved.area)}) {
          s.Draw(indices, palette, now, area, partial.Target());
        }
        cursor = moved;
        Window whole(window);
        s.Draw(indices, palette, now, s.content(), whole.Target());
        ASSERT_EQ(partial.pixels, whole.pixels) << what << ", round " << round;
      }
    }
  }
}

// Drawing writes only the rectangle asked for, into a buffer that holds
// just that part of the window.
TEST(Scaler, DrawsOnlyTheAreaAskedIntoAPartialBuffer) {
  Scaler s;
  s.Configure(640, 200, 960, 720);
  const std::vector<uint8_t> indices = RandomIndices({640, 200}, 3);
  Window whole({960, 720});
  s.Draw(indices, TestPalette(), nullptr, s.content(), whole.Target());
  const PixelRect area{100, 50, 37, 23};
  std::vector<uint32_t> part(static_cast<size_t>(area.w + 4) * area.h, kSentinel);
  // A buffer of the area's pixels, four values a row wider than it.
  s.Draw(indices, TestPalette(), nullptr, area, {part.data(), area.w + 4, area});
  for (int y = 0; y < area.h; ++y) {
    for (int x = 0; x < area.w + 4; ++x) {
      const uint32_t p = part[static_cast<size_t>(y) * (area.w + 4) + x];
      if (x < area.w) {
        ASSERT_EQ(p, whole.at(area.x + x, area.y + y)) << x << "," << y;
      } else {
        ASSERT_EQ(p, kSentinel) << "written past the area at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace trig
