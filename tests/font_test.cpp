// SPDX-License-Identifier: GPL-3.0-or-later
// Links: trig_screen
//
// Properties of the course font that reading Hebrew, formulas and framed
// screens depend on.
#include "screen/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/cp862.h"

namespace trig {
namespace {

bool Ink(const GlyphRows& g, int x, int y) { return (g[static_cast<size_t>(y)] & (0x80 >> x)) != 0; }

bool IsBlank(const GlyphRows& g) {
  for (uint8_t row : g) {
    if (row != 0) return false;
  }
  return true;
}

// The codes of a UTF-8 string, one per character.
std::vector<uint8_t> Codes(std::string_view utf8) {
  std::u32string cps;
  EXPECT_TRUE(cp862::DecodeUtf8(utf8, cps)) << utf8;
  std::vector<uint8_t> codes;
  for (char32_t cp : cps) {
    auto code = cp862::FromUnicode(cp);
    EXPECT_TRUE(code.has_value()) << "U+" << std::hex << static_cast<uint32_t>(cp);
    codes.push_back(code.value_or(0));
  }
  return codes;
}

uint8_t Code(std::string_view utf8_char) {
  auto codes = Codes(utf8_char);
  EXPECT_EQ(codes.size(), 1u) << utf8_char;
  return codes.empty() ? 0 : codes[0];
}

constexpr std::string_view kHebrew = "אבגדהוזחטיךכלםמןנסעףפץצקרשת";

TEST(FontTest, OnlyTheBlankCodesAreBlank) {
  for (int code = 0; code < 256; ++code) {
    bool should_be_blank = code == 0 || code == 32 || code == 255;
    EXPECT_EQ(IsBlank(Glyph(static_cast<uint8_t>(code))), should_be_blank) << "code " << code;
  }
}

TEST(FontTest, HebrewLettersArePairwiseDistinct) {
  auto letters = Codes(kHebrew);
  ASSERT_EQ(letters.front(), 128);
  ASSERT_EQ(letters.back(), 154);
  for (size_t i = 0; i < letters.size(); ++i) {
    for (size_t j = i + 1; j < letters.size(); ++j) {
      EXPECT_NE(Glyph(letters[i]), Glyph(letters[j]))
          << "codes " << int{letters[i]} << " and " << int{letters[j]} << " look the same";
    }
  }
}

// Letters stand on rows 1 to 6 with column 7 free, so that the letters of a
// word never touch. Only lamed rises into row 0; only final kaf, final nun,
// final pe, final tsadi and qof go below the baseline into row 7.
TEST(FontTest, HebrewLettersShareBaselineAndLeaveAGap) {
  const std::set<uint8_t> descenders = {Code("ך"), Code("ן"), Code("ף"), Code("ץ"), Code("ק")};
  const uint8_t lamed = Code("ל");
  const uint8_t yod = Code("י");
  for (int code = 128; code <= 154; ++code) {
    const GlyphRows& g = Glyph(static_cast<uint8_t>(code));
    for (int y = 0; y < 8; ++y) {
      EXPECT_FALSE(Ink(g, 7, y)) << "code " << code << " row " << y;
    }
    EXPECT_EQ(g[0] != 0, code == lamed) << "code " << code;
    EXPECT_EQ(g[7] != 0, descenders.count(static_cast<uint8_t>(code)) > 0) << "code " << code;
    EXPECT_NE(g[1], 0) << "code " << code << " does not reach the top line";
    if (code != yod) {
      EXPECT_NE(g[6], 0) << "code " << code << " is off the baseline";
    }
  }
}

TEST(FontTest, LatinLettersAndDigitsAreDistinctAndDescendOnlyWhereDue) {
  std::string chars;
  for (char c = 'A'; c <= 'Z'; ++c) chars += c;
  for (char c = 'a'; c <= 'z'; ++c) chars += c;
  for (char c = '0'; c <= '9'; ++c) chars += c;
  const std::string_view descending = "gjpqy";
  for (size_t i = 0; i < chars.size(); ++i) {
    const GlyphRows& g = Glyph(static_cast<uint8_t>(chars[i]));
    bool descends = descending.find(chars[i]) != std::string_view::npos;
    EXPECT_EQ(g[7] != 0, descends) << "'" << chars[i] << "'";
    for (size_t j = i + 1; j < chars.size(); ++j) {
      EXPECT_NE(g, Glyph(static_cast<uint8_t>(chars[j])))
          << "'" << chars[i] << "' and '" << chars[j] << "' look the same";
    }
  }
}

// The minute mark (the back quote) and the degree sign follow digits, as in
// 70°14`, so they must stay small marks in the upper part of the cell.
TEST(FontTest, AngleMarksSitAtTheTop) {
  for (uint8_t code : {Code("`"), Code("°")}) {
    const GlyphRows& g = Glyph(code);
    EXPECT_FALSE(IsBlank(g)) << "code " << int{code};
    for (int y = 4; y < 8; ++y) {
      EXPECT_EQ(g[static_cast<size_t>(y)], 0) << "code " << int{code};
    }
  }
  EXPECT_NE(Glyph(Code("`")), Glyph(Code("'")));
}

// Where each box-drawing character's lines leave the cell: 0 no line, 1 a
// single line, 2 a double line.
struct Arms {
  const char* ch;
  int up, down, left, right;
};

constexpr Arms kBoxArms[] = {
    {"│", 1, 1, 0, 0}, {"┤", 1, 1, 1, 0}, {"╡", 1, 1, 2, 0}, {"╢", 2, 2, 1, 0}, {"╖", 0, 2, 1, 0},
    {"╕", 0, 1, 2, 0}, {"╣", 2, 2, 2, 0}, {"║", 2, 2, 0, 0}, {"╗", 0, 2, 2, 0}, {"╝", 2, 0, 2, 0},
    {"╜", 2, 0, 1, 0}, {"╛", 1, 0, 2, 0}, {"┐", 0, 1, 1, 0}, {"└", 1, 0, 0, 1}, {"┴", 1, 0, 1, 1},
    {"┬", 0, 1, 1, 1}, {"├", 1, 1, 0, 1}, {"─", 0, 0, 1, 1}, {"┼", 1, 1, 1, 1}, {"╞", 1, 1, 0, 2},
    {"╟", 2, 2, 0, 1}, {"╚", 2, 0, 0, 2}, {"╔", 0, 2, 0, 2}, {"╩", 2, 0, 2, 2}, {"╦", 0, 2, 2, 2},
    {"╠", 2, 2, 0, 2}, {"═", 0, 0, 2, 2}, {"╬", 2, 2, 2, 2}, {"╧", 1, 0, 2, 2}, {"╨", 2, 0, 1, 1},
    {"╤", 0, 1, 2, 2}, {"╥", 0, 2, 1, 1}, {"╙", 2, 0, 0, 1}, {"╘", 1, 0, 0, 2}, {"╒", 0, 1, 0, 2},
    {"╓", 0, 2, 0, 1}, {"╫", 2, 2, 1, 1}, {"╪", 1, 1, 2, 2}, {"┘", 1, 0, 1, 0}, {"┌", 0, 1, 0, 1},
};

// The pixels a line of the given kind occupies on an edge: a single line
// row/column 3, a double one rows/columns 2 and 4.
std::set<int> EdgePixels(int kind) {
  if (kind == 1) return {3};
  if (kind == 2) return {2, 4};
  return {};
}

TEST(FontTest, BoxLinesMeetEveryEdgeAtTheSamePlaces) {
  std::set<uint8_t> seen;
  for (const Arms& a : kBoxArms) {
    uint8_t code = Code(a.ch);
    EXPECT_GE(code, 179) << a.ch;
    EXPECT_LE(code, 218) << a.ch;
    EXPECT_TRUE(seen.insert(code).second) << a.ch;
    const GlyphRows& g = Glyph(code);
    std::set<int> top, bottom, left, right;
    for (int i = 0; i < 8; ++i) {
      if (Ink(g, i, 0)) top.insert(i);
      if (Ink(g, i, 7)) bottom.insert(i);
      if (Ink(g, 0, i)) left.insert(i);
      if (Ink(g, 7, i)) right.insert(i);
    }
    EXPECT_EQ(top, EdgePixels(a.up)) << a.ch << " top edge";
    EXPECT_EQ(bottom, EdgePixels(a.down)) << a.ch << " bottom edge";
    EXPECT_EQ(left, EdgePixels(a.left)) << a.ch << " left edge";
    EXPECT_EQ(right, EdgePixels(a.right)) << a.ch << " right edge";
  }
}

// A picture of text drawn with the font, one 8 x 8 cell per character.
struct Picture {
  int width = 0, height = 0;
  std::vector<bool> ink;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<size_t>(y * width + x)];
  }
};

Picture Draw(const std::vector<std::string_view>& lines) {
  std::vector<std::vector<uint8_t>> rows;
  Picture p;
  for (auto line : lines) {
    rows.push_back(Codes(line));
    p.width = std::max(p.width, static_cast<int>(rows.back().size()) * 8);
  }
  p.height = static_cast<int>(rows.size()) * 8;
  p.ink.assign(static_cast<size_t>(p.width * p.height), false);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const GlyphRows& g = Glyph(rows[r][c]);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          int px = static_cast<int>(c) * 8 + x;
          int py = static_cast<int>(r) * 8 + y;
          p.ink[static_cast<size_t>(py * p.width + px)] = Ink(g, x, y);
        }
      }
    }
  }
  return p;
}

int Neighbours(const Picture& p, int x, int y) {
  return p.At(x - 1, y) + p.At(x + 1, y) + p.At(x, y - 1) + p.At(x, y + 1);
}

int Components(const Picture& p) {
  std::vector<bool> done(p.ink.size(), false);
  int count = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!p.At(x, y) || done[static_cast<size_t>(y * p.width + x)]) continue;
      ++count;
      std::vector<std::pair<int, int>> stack = {{x, y}};
      done[static_cast<size_t>(y * p.width + x)] = true;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          int nx = cx + dx, ny = cy + dy;
          if (p.At(nx, ny) && !done[static_cast<size_t>(ny * p.width + nx)]) {
            done[static_cast<size_t>(ny * p.width + nx)] = true;
            stack.push_back({nx, ny});
          }
        }
      }
    }
  }
  return count;
}

// A double-line frame split into four panes is drawn as closed one-pixel
// lines: the outer line around everything and one inner line around each
// pane. Every pixel of a closed line has exactly two neighbours; a gap or
// misplaced stroke at any cell boundary leaves an end or a lump.
TEST(FontTest, DoubleFramesCloseIntoRings) {
  Picture p = Draw({
      "╔══╦══╗",
      "║  ║  ║",
      "╠══╬══╣",
      "║  ║  ║",
      "╚══╩══╝",
  });
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.At(x, y)) {
        EXPECT_EQ(Neighbours(p, x, y), 2) << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(Components(p), 5);
}

// Frames of single lines, and of single lines crossing double ones, are one
// connected drawing with no loose ends.
TEST(FontTest, SingleAndMixedFramesJoinWithoutLooseEnds) {
  const std::vector<std::vector<std::string_view>> frames = {
      {"┌─┬─┐", "│ │ │", "├─┼─┤", "│ │ │", "└─┴─┘"},
      {"╓─╥─╖", "║ ║ ║", "╟─╫─╢", "║ ║ ║", "╙─╨─╜"},
      {"╒═╤═╕", "│ │ │", "╞═╪═╡", "│ │ │", "╘═╧═╛"},
  };
  for (const auto& frame : frames) {
    Picture p = Draw(frame);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (p.At(x, y)) {
          EXPECT_GE(Neighbours(p, x, y), 2) << frame[0] << " pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(Components(p), 1) << frame[0];
  }
}

TEST(FontTest, HalfBlocksSplitTheFullBlock) {
  const GlyphRows& full = Glyph(Code("█"));
  for (uint8_t row : full) EXPECT_EQ(row, 0xFF);
  for (auto [a, b] : {std::pair{"▀", "▄"}, {"▌", "▐"}}) {
    const GlyphRows& ga = Glyph(Code(a));
    const GlyphRows& gb = Glyph(Code(b));
    for (size_t y = 0; y < 8; ++y) {
      EXPECT_EQ(ga[y] & gb[y], 0) << a << b << " row " << y;
      EXPECT_EQ(ga[y] | gb[y], full[y]) << a << b << " row " << y;
    }
  }
}

}  // namespace
}  // namespace trig
