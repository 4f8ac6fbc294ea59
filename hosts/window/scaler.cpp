// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/window/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace trig {

namespace {

// The screen is shown at 4:3.
constexpr int kAspectW = 4;
constexpr int kAspectH = 3;

// `b` weighted `w` / 256 against `a`, each of the four 8-bit channels on its
// own, whatever their order.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
  // The weights add up to 256, so a channel's sum is at most 255 * 256 and fits in 16 bits. That
  // lets two channels share one word without spilling into each other.
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  // The other two channels are moved down before multiplying. Their products then already stand 8
  // bits up, in the right place, and need only the mask.
  const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

}  // namespace

// Right and bottom edges are exclusive, so rectangles that merely touch give the all-zero
// rectangle, never one with a negative size.
PixelRect PixelRect::Intersect(const PixelRect& o) const {
  const int x0 = std::max(x, o.x);
  const int y0 = std::max(y, o.y);
  const int x1 = std::min(x + w, o.x + o.w);
  const int y1 = std::min(y + h, o.y + o.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::Union(const PixelRect& o) const {
  // An empty rectangle is left out, since its position would otherwise stretch the result.
  if (empty()) return o;
  if (o.empty()) return *this;
  const int x0 = std::min(x, o.x);
  const int y0 = std::min(y, o.y);
  return {x0, y0, std::max(x + w, o.x + o.w) - x0, std::max(y + h, o.y + o.h) - y0};
}

// Fills the table of taps and then its inverse, which Reach uses. Both sizes must be at least 1,
// which Scaler::Configure sees to. For 320 source pixels shown on 1000, the factor is 3 and the
// enlarged size 960; window pixel 3 falls at 2.86, between enlarged pixels 2 and 3, so it blends
// source pixels 0 and 1 with weight 220.
void Scaler::Axis::Configure(int source, int shown) {
  // When fewer pixels are shown than the source has, the factor stays 1 and the linear step does
  // the shrinking.
  factor = std::max(1, shown / source);
  const int enlarged = factor * source;
  taps.assign(static_cast<size_t>(shown), Tap{});
  for (int i = 0; i < shown; ++i) {
    Tap& t = taps[static_cast<size_t>(i)];
    if (enlarged == shown) {
      t.first = t.second = i / factor;
      continue;
    }
    // Where the window pixel's centre falls in the enlarged picture, and
    // the two enlarged pixels either side of it.
    const double u = std::clamp((i + 0.5) * enlarged / shown - 0.5, 0.0, double(enlarged - 1));
    const int j0 = static_cast<int>(std::floor(u));
    const int j1 = std::min(j0 + 1, enlarged - 1);
    const int weight = static_cast<int>(std::lround((u - j0) * 256));
    t.first = j0 / factor;
    t.second = j1 / factor;
    // Enlarged pixels of the same source pixel need no blending. Making both taps equal with
    // weight 0 lets drawing copy the colour and keeps unused source pixels out of the reach table.
    if (t.first == t.second || weight == 0) {
      t.second = t.first;
    } else if (weight >= 256) {
      t.first = t.second;
    } else {
      t.weight = weight;
    }
  }
  // These starting values mean that no window pixel is reached; a source pixel skipped in
  // shrinking keeps them.
  lowest.assign(static_cast<size_t>(source), shown);
  highest.assign(static_cast<size_t>(source), -1);
  for (int i = 0; i < shown; ++i) {
    const Tap& t = taps[static_cast<size_t>(i)];
    for (int s : {t.first, t.second}) {
      lowest[static_cast<size_t>(s)] = std::min(lowest[static_cast<size_t>(s)], i);
      highest[static_cast<size_t>(s)] = std::max(highest[static_cast<size_t>(s)], i);
    }
  }
}

void Scaler::Configure(int sourceW, int sourceH, int windowW, int windowH) {
  sourceW_ = std::max(1, sourceW);
  sourceH_ = std::max(1, sourceH);
  windowW_ = std::max(1, windowW);
  windowH_ = std::max(1, windowH);
  // The largest 4:3 rectangle that fits, centred; the rest is letterbox.
  PixelRect r;
  // Cross-multiplying compares the shapes without rounding, and 64 bits keep the products from
  // overflowing. A 1920 x 1080 window gives 5760 >= 4320, so the height is filled, the width is
  // 1440 and the picture starts at x = 240.
  if (int64_t{windowW_} * kAspectH >= int64_t{windowH_} * kAspectW) {
    r.h = windowH_;
    r.w = std::min(windowW_, static_cast<int>(std::lround(windowH_ * double(kAspectW) / kAspectH)));
  } else {
    r.w = windowW_;
    r.h = std::min(windowH_, static_cast<int>(std::lround(windowW_ * double(kAspectH) / kAspectW)));
  }
  r.w = std::max(1, r.w);
  r.h = std::max(1, r.h);
  r.x = (windowW_ - r.w) / 2;
  r.y = (windowH_ - r.h) / 2;
  content_ = r;
  x_.Configure(sourceW_, r.w);
  y_.Configure(sourceH_, r.h);
}

PixelRect Scaler::Reach(const PixelRect& source) const {
  const PixelRect s = source.Intersect({0, 0, sourceW_, sourceH_});
  if (s.empty()) return {};
  // Takes the outermost window pixels over a range of source pixels. If none of them is shown,
  // `hi` stays -1, below `lo`, and Reach returns an empty rectangle.
  auto span = [](const Axis& a, int from, int to, int& lo, int& hi) {
    lo = std::numeric_limits<int>::max();
    hi = -1;
    for (int k = from; k < to; ++k) {
      lo = std::min(lo, a.lowest[static_cast<size_t>(k)]);
      hi = std::max(hi, a.highest[static_cast<size_t>(k)]);
    }
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  span(x_, s.x, s.x + s.w, x0, x1);
  span(y_, s.y, s.y + s.h, y0, y1);
  if (x1 < x0 || y1 < y0) return {};
  // The spans include their last pixel, hence the + 1, and are relative to the content, hence the
  // offset.
  return {content_.x + x0, content_.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

void Scaler::ScaleRow(const std::vector<uint8_t>& indices, const WindowPalette& palette,
                      const Overlay* overlay, int y, int x0, int x1, uint32_t* out) const {
  const uint8_t* row = &indices[static_cast<size_t>(y) * sourceW_];
  std::vector<uint8_t> patched;
  if (overlay != nullptr && y >= overlay->area.y && y < overlay->area.y + overlay->area.h) {
    // The overlay is put into a copy of the source row before scaling, so its edges blend like
    // those of the picture and `indices` stays unchanged.
    patched.assign(row, row + sourceW_);
    const PixelRect a = overlay->area.Intersect({0, 0, sourceW_, sourceH_});
    std::fill(patched.begin() + a.x, patched.begin() + a.x + a.w, overlay->colour);
    row = patched.data();
  }
  for (int i = x0; i < x1; ++i) {
    const Tap& t = x_.taps[static_cast<size_t>(i)];
    const uint32_t a = palette[row[t.first] & 15];
    *out++ = t.weight == 0 ? a : Blend(a, palette[row[t.second] & 15], static_cast<uint32_t>(t.weight));
  }
}

void Scaler::Draw(const std::vector<uint8_t>& indices, const WindowPalette& palette, const Overlay* overlay,
                  const PixelRect& area, const PixelTarget& target) const {
  // Too small a buffer draws nothing, since reading rows from it would run past its end.
  if (indices.size() < static_cast<size_t>(sourceW_) * sourceH_) return;
  const PixelRect a = area.Intersect(content_).Intersect(target.area);
  if (a.empty()) return;
  const int x0 = a.x - content_.x;
  const int x1 = x0 + a.w;
  const auto width = static_cast<size_t>(a.w);
  // Source rows scaled along x, kept while the window rows that follow use
  // them (a source row covers several window rows).
  struct Line {
    int row = -1;
    std::vector<uint32_t> pixels;
  };
  Line lines[2];
  auto scaled = [&](int row) -> const uint32_t* {
    for (Line& l : lines) {
      if (l.row == row) return l.pixels.data();
    }
    // Window rows are drawn downwards, so the lower-numbered source row is the one no longer
    // needed. With rows 4 and 5 held, asking for 6 replaces 4, and a pointer to row 5 stays valid
    // for the blend.
    Line& l = lines[0].row < lines[1].row ? lines[0] : lines[1];
    l.row = row;
    l.pixels.resize(width);
    ScaleRow(indices, palette, overlay, row, x0, x1, l.pixels.data());
    return l.pixels.data();
  };
  const Tap* previous = nullptr;
  const uint32_t* previousOut = nullptr;
  for (int wy = a.y; wy < a.y + a.h; ++wy) {
    // The buffer may hold just part of the window, so its own origin is subtracted. The pitch
    // counts 32-bit values, not bytes.
    uint32_t* out =
        target.pixels + static_cast<ptrdiff_t>(wy - target.area.y) * target.pitch + (a.x - target.area.x);
    const Tap& t = y_.taps[static_cast<size_t>(wy - content_.y)];
    // An equal tap gives an equal row, so the one just drawn in the target is copied.
    if (previous != nullptr && *previous == t) {
      std::memcpy(out, previousOut, width * sizeof(uint32_t));
    } else if (t.weight == 0) {
      std::memcpy(out, scaled(t.first), width * sizeof(uint32_t));
    } else {
      const uint32_t* top = scaled(t.first);
      const uint32_t* bottom = scaled(t.second);
      for (size_t i = 0; i < width; ++i) out[i] = Blend(top[i], bottom[i], static_cast<uint32_t>(t.weight));
    }
    previous = &t;
    previousOut = out;
  }
}

void Scaler::DrawBorders(uint32_t black, const PixelTarget& target) const {
  const PixelRect& c = content_;
  // The side bars span only the picture's height, leaving the corners to the bars above and below.
  // The picture fills the window in at least one direction, so at least one pair is empty and
  // paints nothing.
  const PixelRect bars[] = {
      {0, 0, windowW_, c.y},                           // above
      {0, c.y + c.h, windowW_, windowH_ - c.y - c.h},  // below
      {0, c.y, c.x, c.h},                              // left
      {c.x + c.w, c.y, windowW_ - c.x - c.w, c.h},     // right
  };
  for (const PixelRect& bar : bars) {
    const PixelRect r = bar.Intersect(target.area);
    for (int y = r.y; y < r.y + r.h; ++y) {
      uint32_t* out =
          target.pixels + static_cast<ptrdiff_t>(y - target.area.y) * target.pitch + (r.x - target.area.x);
      std::fill(out, out + r.w, black);
    }
  }
}

}  // namespace trig
