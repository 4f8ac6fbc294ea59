// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon at every installed size: drawn only in its four
// colours, framed to the edge, the letter exactly the course font's alpha
// with nothing drawn over it, and the triangle a closed outline.

#include "screen/icon.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "screen/font.h"

namespace trig {
namespace {

class IconAtSize : public ::testing::TestWithParam<int> {
 protected:
  uint32_t At(const RgbImage& img, int x, int y) const {
    return img.pixels[static_cast<size_t>(y) * img.width + x];
  }
};

TEST_P(IconAtSize, IsSquareInTheFourColoursAndFramedToTheEdge) {
  const int size = GetParam();
  const RgbImage img = DrawIcon(size);
  ASSERT_EQ(img.width, size);
  ASSERT_EQ(img.height, size);
  ASSERT_EQ(img.pixels.size(), static_cast<size_t>(size) * size);
  const std::set<uint32_t> allowed = {kIconBackground, kIconFrame, kIconLetter, kIconTriangle};
  std::set<uint32_t> used;
  for (uint32_t p : img.pixels) {
    ASSERT_TRUE(allowed.count(p)) << std::hex << p;
    used.insert(p);
  }
  EXPECT_EQ(used, allowed);
  for (int i = 0; i < size; ++i) {
    EXPECT_EQ(At(img, i, 0), kIconFrame) << "top, x " << i;
    EXPECT_EQ(At(img, i, size - 1), kIconFrame) << "bottom, x " << i;
    EXPECT_EQ(At(img, 0, i), kIconFrame) << "left, y " << i;
    EXPECT_EQ(At(img, size - 1, i), kIconFrame) << "right, y " << i;
  }
}

// Every font pixel of the letter is a whole square of the letter's colour,
// every blank one shows no letter colour, and no letter colour is drawn
// anywhere else: the letter is legible and nothing overlaps it.
TEST_P(IconAtSize, LetterIsTheCourseFontsAlphaUncovered) {
  const int size = GetParam();
  const RgbImage img = DrawIcon(size);
  const IconLetterCell cell = IconLetterAt(size);
  ASSERT_GE(cell.scale, 1);
  ASSERT_LE(cell.x + 8 * cell.scale, size);
  ASSERT_LE(cell.y + 8 * cell.scale, size);
  const GlyphRows& glyph = Glyph(kIconLetterCode);
  int ink = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int gx = (x - cell.x) / cell.scale, gy = (y - cell.y) / cell.scale;
      const bool inCell = x >= cell.x && y >= cell.y && gx < 8 && gy < 8;
      const bool set = inCell && ((glyph[gy] >> (7 - gx)) & 1);
      ink += set;
      if (set) {
        ASSERT_EQ(At(img, x, y), kIconLetter) << "x " << x << " y " << y;
      } else {
        ASSERT_NE(At(img, x, y), kIconLetter) << "x " << x << " y " << y;
      }
    }
  }
  EXPECT_GT(ink, 0);
}

// Filling the background from inside the triangle (through side-by-side
// neighbours only) stays inside: it never reaches a pixel next to the frame
// or the letter. A gap in a thin side, at any size, would let it out.
TEST_P(IconAtSize, TriangleIsAClosedOutline) {
  const int size = GetParam();
  const RgbImage img = DrawIcon(size);
  const IconPoint inside = IconTriangleInside(size);
  ASSERT_EQ(At(img, inside.x, inside.y), kIconBackground);
  std::vector<bool> seen(img.pixels.size());
  std::vector<IconPoint> todo = {inside};
  seen[static_cast<size_t>(inside.y) * size + inside.x] = true;
  int filled = 0;
  while (!todo.empty()) {
    const IconPoint p = todo.back();
    todo.pop_back();
    ++filled;
    const IconPoint next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
    for (const IconPoint& n : next) {
      ASSERT_TRUE(n.x >= 0 && n.y >= 0 && n.x < size && n.y < size);
      const uint32_t c = At(img, n.x, n.y);
      ASSERT_NE(c, kIconFrame) << "the inside reaches the frame at x " << n.x << " y " << n.y;
      ASSERT_NE(c, kIconLetter) << "the inside reaches the letter at x " << n.x << " y " << n.y;
      const size_t i = static_cast<size_t>(n.y) * size + n.x;
      if (c == kIconBackground && !seen[i]) {
        seen[i] = true;
        todo.push_back(n);
      }
    }
  }
  // The inside is a real area, not a pocket between two lines.
  EXPECT_GT(filled, size * size / 16);
}

std::string SizeName(const ::testing::TestParamInfo<int>& size) { return std::to_string(size.param) + "px"; }

INSTANTIATE_TEST_SUITE_P(HicolorSizes, IconAtSize, ::testing::ValuesIn(kIconSizes), SizeName);
INSTANTIATE_TEST_SUITE_P(WebAppSizes, IconAtSize, ::testing::ValuesIn(kWebIconSizes), SizeName);

}  // namespace
}  // namespace trig
