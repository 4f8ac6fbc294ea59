// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's picture at window size, drawn straight into the window's
// pixels, one rectangle at a time.
//
// The picture is shown at 4:3, centred, with black bars on the other sides.
// Along each axis the source pixels are first enlarged by the largest whole
// number that fits, nearest neighbour; only when the window is not a whole
// multiple of that is the rest of the way made with linear filtering. So
// pixels stay sharp (an edge blends over at most one window pixel), every
// source row comes out equally tall to within a pixel, and a window of a
// whole multiple gets plain nearest-neighbour pixels. Nothing depends on
// anything outside the rectangle drawn, so any part can be drawn again on
// its own and comes out as a whole redraw would make it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace trig {

// A rectangle of pixels: x, y, width and height.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;

  bool empty() const { return w <= 0 || h <= 0; }
  PixelRect Intersect(const PixelRect& other) const;
  PixelRect Union(const PixelRect& other) const;
  bool operator==(const PixelRect&) const = default;
};

// The text cursor drawn over the picture: source pixels `area` shown in
// colour `colour` instead of their own.
struct Overlay {
  PixelRect area;
  uint8_t colour = 0;
};

// Pixel values of the window (in its own format, 8 bits a channel) for the
// 16 CGA colours.
using WindowPalette = std::array<uint32_t, 16>;

// Where a window's pixels land in a buffer: `pixels` holds the window's
// rectangle `area` (usually the whole window), `pitch` values a row.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  PixelRect area;
};

class Scaler {
 public:
  // A picture of `sourceW` x `sourceH` pixels in a window of `windowW` x
  // `windowH`.
  void Configure(int sourceW, int sourceH, int windowW, int windowH);

  int sourceW() const { return sourceW_; }
  int sourceH() const { return sourceH_; }
  int windowW() const { return windowW_; }
  int windowH() const { return windowH_; }
  // The 4:3 area of the window that shows the picture.
  const PixelRect& content() const { return content_; }
  // The whole-number factors of the nearest-neighbour step.
  int factorX() const { return x_.factor; }
  int factorY() const { return y_.factor; }

  // The window pixels whose colour depends on source pixels `source`.
  PixelRect Reach(const PixelRect& source) const;

  // Draws the window pixels `area` (clipped to the picture) from `indices`
  // (sourceW x sourceH CGA colour indices, row by row) through `palette`,
  // with `overlay` over the source if given.
  void Draw(const std::vector<uint8_t>& indices, const WindowPalette& palette, const Overlay* overlay,
            const PixelRect& area, const PixelTarget& target) const;
  // Paints the window outside the picture in `black`.
  void DrawBorders(uint32_t black, const PixelTarget& target) const;

 private:
  // One window pixel along an axis: the two source pixels it lies between
  // and the weight of the second, 0 to 256 (0 where it lies on one).
  struct Tap {
    int first = 0;
    int second = 0;
    int weight = 0;
    bool operator==(const Tap&) const = default;
  };
  struct Axis {
    int factor = 1;
    std::vector<Tap> taps;     // for each window pixel of the content
    std::vector<int> lowest;   // for each source pixel: the first window pixel it reaches
    std::vector<int> highest;  // and the last, relative to the content
    void Configure(int source, int shown);
  };

  // Source row `y` through the overlay, scaled along x for window columns
  // [x0, x1) of the content, into `out`.
  void ScaleRow(const std::vector<uint8_t>& indices, const WindowPalette& palette, const Overlay* overlay,
                int y, int x0, int x1, uint32_t* out) const;

  int sourceW_ = 0, sourceH_ = 0, windowW_ = 0, windowH_ = 0;
  PixelRect content_;
  Axis x_, y_;
};

}  // namespace trig
