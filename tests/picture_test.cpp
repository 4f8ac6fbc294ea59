// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a 4:3 picture: sizes, and the nearest-neighbour enlargement
// that keeps every source row equally tall and every column equally wide.

#include "screen/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "screen/display.h"
#include "screen/host.h"

namespace trig {
namespace {

// A native image whose every pixel names its own place.
RgbImage Numbered(int w, int h) {
  RgbImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) img.pixels[static_cast<size_t>(y) * w + x] = uint32_t(y) << 12 | uint32_t(x);
  }
  return img;
}

// How many output rows (or columns) each source row (column) got, read back
// from the picture; fails if they are out of order or any is missing.
std::vector<int> RunLengths(const RgbImage& out, bool rows) {
  std::vector<int> runs;
  const int n = rows ? out.height : out.width;
  int last = -1;
  for (int i = 0; i < n; ++i) {
    const uint32_t p =
        rows ? out.pixels[static_cast<size_t>(i) * out.width] : out.pixels[static_cast<size_t>(i)];
    const int source = rows ? int(p >> 12) : int(p & 0xFFF);
    if (source != last) {
      EXPECT_EQ(source, last + 1) << (rows ? "row " : "column ") << i << " skips or goes back";
      runs.push_back(0);
      last = source;
    }
    ++runs.back();
  }
  return runs;
}

TEST(Picture, EverySourceRowAndColumnEquallyLargeToWithinOnePixel) {
  struct Case {
    int w, h, width, height;
  };
  const Case kCases[] = {
      {320, 200, 960, 720},    // graphics at 3: rows of 3 or 4, 3.6 on average
      {320, 200, 320, 240},    // graphics at 1: rows of 1 or 2
      {320, 200, 1280, 960},   // graphics at 4
      {640, 200, 640, 480},    // text at 1
      {640, 200, 1920, 1440},  // text at 3
      {320, 200, 933, 700},    // a size that is no whole multiple
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.width << "x" << c.height);
    RgbImage out;
    ScaleImage(Numbered(c.w, c.h), c.width, c.height, out);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    ASSERT_EQ(out.pixels.size(), static_cast<size_t>(c.width) * c.height);
    for (bool rows : {true, false}) {
      const std::vector<int> runs = RunLengths(out, rows);
      ASSERT_EQ(runs.size(), static_cast<size_t>(rows ? c.h : c.w));
      const int total = rows ? c.height : c.width;
      const int n = rows ? c.h : c.w;
      for (int r : runs) {
        EXPECT_GE(r, total / n);
        EXPECT_LE(r, (total + n - 1) / n);
      }
    }
    // Nearest neighbour: no pixel is a mixture, and each is its source's.
    for (int y = 0; y < c.height; y += 7) {
      for (int x = 0; x < c.width; x += 5) {
        const uint32_t p = out.pixels[static_cast<size_t>(y) * c.width + x];
        EXPECT_EQ(int(p >> 12), y * c.h / c.height);
        EXPECT_EQ(int(p & 0xFFF), x * c.w / c.width);
      }
    }
  }
}

TEST(Picture, TheScreenAtEachScaleIsTheNativeRenderEnlarged) {
  SetHost(nullptr);
  for (Mode mode : {Mode::kGraphics, Mode::kText}) {
    ResetScreen();
    if (mode == Mode::kGraphics) {
      EnterGraphics();
      SetPalette(2);
      DrawLine(0, 0, 319, 199, 2);
      DrawCircle(160, 100, 40, 3);
    } else {
      EnterTextMode();
    }
    GotoCell(3, 5);
    WriteText("sin 30 = 0.5");
    const RgbImage native = Render(Screen());
    for (int scale : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << (mode == Mode::kText ? "text" : "graphics") << " at " << scale);
      const RgbImage picture = RenderPicture(Screen(), scale);
      // 4:3, `scale` times the screen's own width.
      EXPECT_EQ(picture.width, native.width * scale);
      EXPECT_EQ(picture.width * 3, picture.height * 4);
      const PictureSize size = PictureSizeOf(mode, scale);
      EXPECT_EQ(size.width, picture.width);
      EXPECT_EQ(size.height, picture.height);
      int wrong = 0;
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          const uint32_t expected =
              native
                  .pixels[static_cast<size_t>(y * native.height / picture.height) * native.width + x / scale];
          wrong += picture.pixels[static_cast<size_t>(y) * picture.width + x] != expected;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(Picture, ScalesOutsideTheRangeAreHeldToIt) {
  EXPECT_EQ(PictureSizeOf(Mode::kGraphics, 0).width, 320);
  EXPECT_EQ(PictureSizeOf(Mode::kGraphics, -4).width, 320);
  EXPECT_EQ(PictureSizeOf(Mode::kGraphics, 1000).width, 320 * kMaxPictureScale);
}

}  // namespace
}  // namespace trig

namespace trig {
namespace {

// The box that every pixel unlike the top left one (the background)
// fills in `picture`.
struct Extent {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
Extent DrawnExtent(const RgbImage& picture) {
  Extent e;
  const uint32_t background = picture.pixels.front();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.pixels[static_cast<size_t>(y * picture.width + x)] == background) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
    }
  }
  return e;
}

// On the 4:3 screen a pixel is taller than it is wide: a circle round in
// pixels shows as an upright ellipse, and the round circle as round, as
// wide as it is tall to within a pixel of the screen, measured on the
// picture the student sees.
TEST(Picture, RoundCirclesAreRoundAtFourToThree) {
  for (const int r : {20, 45, 90}) {
    SCOPED_TRACE(r);
    auto picture = [&](void (*draw)(int, int, int, int)) {
      ResetScreen();
      EnterGraphics();
      SetPalette(2);
      draw(160, 100, r, 3);
      return DrawnExtent(RenderPicture(Screen(), 3));
    };
    // At scale 3 a screen pixel is 3 picture pixels across and 3.6 down.
    const Extent round = picture(DrawRoundCircle);
    EXPECT_LE(std::abs(round.width() - round.height()), 4) << round.width() << " x " << round.height();
    const Extent pixels = picture(DrawCircle);
    EXPECT_GT(pixels.height(), pixels.width() * 115 / 100) << "an upright ellipse";
  }
}

}  // namespace
}  // namespace trig
