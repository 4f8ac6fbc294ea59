// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the figures and page drawings leave on the screen: which marks stay
// visible where a label and a line share a cell, where lines end, which
// colours the marks have, and which pages draw nothing. Each case draws one
// routine on a fresh page-like screen and reads pixels and cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screen/display.h"
#include "screen/font.h"
#include "tests/course_fixture.h"
#include "text/cp862.h"

namespace trig {
namespace {

using cp862::code::kAlpha;
using cp862::code::kBeta;
using cp862::code::kDownArrow;
using cp862::code::kPi;
using cp862::code::kRightArrow;
using cp862::code::kUpArrow;

using Routine = void (*)();

// The state BeginPage leaves before a drawing runs, without frame or text.
void FreshPage() {
  ResetScreen();
  EnterGraphics();
  SetPalette(2);
  SetTextColour(3);
}

void DrawOnFreshPage(Routine routine) {
  FreshPage();
  routine();
}

int Pixel(int x, int y) { return Screen().pixels[y][x]; }
int CellChar(int column, int row) { return Screen().cellChars[row - 1][column - 1]; }

// The cell holds exactly the glyph of `code`: its ink in `colour`, every
// other pixel 0, so no line drawn earlier shows through it.
::testing::AssertionResult CellShowsOnlyGlyph(int column, int row, uint8_t code, int colour) {
  if (CellChar(column, row) != code) {
    return ::testing::AssertionFailure() << "cell (" << column << "," << row << ") holds "
                                         << CellChar(column, row) << ", not " << int{code};
  }
  const GlyphRows& glyph = Glyph(code);
  int ink = 0;
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      const bool set = (glyph[dy] & (0x80 >> dx)) != 0;
      const int want = set ? colour : 0;
      const int x = 8 * (column - 1) + dx;
      const int y = 8 * (row - 1) + dy;
      if (Pixel(x, y) != want) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") is " << Pixel(x, y) << ", want " << want;
      }
      ink += set ? 1 : 0;
    }
  }
  if (ink == 0) return ::testing::AssertionFailure() << "glyph " << int{code} << " has no ink";
  return ::testing::AssertionSuccess();
}

// Every pixel of the horizontal or vertical segment has the colour.
::testing::AssertionResult SegmentIs(int x1, int y1, int x2, int y2, int colour) {
  const int dx = (x2 > x1) - (x2 < x1);
  const int dy = (y2 > y1) - (y2 < y1);
  for (int x = x1, y = y1;; x += dx, y += dy) {
    if (Pixel(x, y) != colour) {
      return ::testing::AssertionFailure()
             << "pixel (" << x << "," << y << ") is " << Pixel(x, y) << ", want " << colour;
    }
    if (x == x2 && y == y2) break;
  }
  return ::testing::AssertionSuccess();
}

// ---- Labels written after lines cut the lines inside their cells ----------

struct CutCase {
  const char* what;
  Routine routine;
  int column, row;
  uint8_t code;
};

TEST(FiguresTest, LabelWrittenAfterLinesShowsOnlyItsGlyph) {
  const CutCase cases[] = {
      {"origin o over the crossing axes", TRIG_FIGURE(QuadrantAxes), 8, 10, 'o'},
      {"beta over the altitude", TRIG_FIGURE(GeneralTriangle), 9, 6, kBeta},
      {"B over the diameter and radius", TRIG_FIGURE(CentralAngle), 9, 17, 'B'},
      {"beta over chord BA", TRIG_FIGURE(InscribedAngles), 4, 18, kBeta},
      {"C over the circle", TRIG_FIGURE(InscribedAngles), 14, 18, 'C'},
      {"alpha over hypotenuse AC", TRIG_FIGURE(CommonLeg), 9, 16, kAlpha},
      {"alpha over hypotenuse AD", TRIG_FIGURE(EqualHypotenuses), 5, 17, kAlpha},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    DrawOnFreshPage(c.routine);
    EXPECT_TRUE(CellShowsOnlyGlyph(c.column, c.row, c.code, 3));
  }
}

// ---- Lines drawn after labels run through their blanks --------------------

struct SegmentCase {
  const char* what;
  Routine routine;
  int x1, y1, x2, y2;
};

TEST(FiguresTest, LineDrawnAfterLabelsStaysWhole) {
  const SegmentCase cases[] = {
      // A itself, x = 86, is repainted by the hypotenuses drawn after BA.
      {"common leg BA through \"B        A\"", TRIG_FIGURE(CommonLeg), 24, 132, 85, 132},
      {"IH from I up to y = 45", TRIG_FIGURE(ThreePerpendiculars), 93, 116, 93, 45},
      {"base CA through \"C           A\"", TRIG_FIGURE(GeneralTriangle), 17, 68, 103, 68},
      {"altitude above beta", TRIG_FIGURE(GeneralTriangle), 68, 33, 68, 39},
      {"altitude below beta", TRIG_FIGURE(GeneralTriangle), 68, 48, 68, 68},
      {"X axis left of the origin", TRIG_FIGURE(QuadrantAxes), 24, 76, 55, 76},
      {"X axis right of the origin", TRIG_FIGURE(QuadrantAxes), 64, 76, 96, 76},
      {"Y axis above the origin", TRIG_FIGURE(QuadrantAxes), 60, 41, 60, 71},
      {"Y axis below the origin", TRIG_FIGURE(QuadrantAxes), 60, 80, 60, 111},
      {"page 44 Y axis through its upper signs", [] { fixture::DrawPageDrawingOf(44); }, 60, 41, 60, 71},
      {"page 44 Y axis through its lower signs", [] { fixture::DrawPageDrawingOf(44); }, 60, 80, 60, 111},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.what);
    DrawOnFreshPage(c.routine);
    EXPECT_TRUE(SegmentIs(c.x1, c.y1, c.x2, c.y2, 3));
  }
}

TEST(FiguresTest, ThreePerpendicularsIHShowsNothingAboveY45) {
  DrawOnFreshPage(TRIG_FIGURE(ThreePerpendiculars));
  // IH stops at y = 45, inside the cell of H (12,6), which was written
  // before it: above that the column x = 93 shows only the H's own ink and
  // the empty cell above it. (The course font's H has its right stroke in
  // this column, so the exact end among rows 40 to 46 is hidden by the H.)
  const GlyphRows& h = Glyph('H');
  for (int y = 32; y < 45; ++y) {
    const bool ink = y >= 40 && (h[y - 40] & (0x80 >> (93 - 88))) != 0;
    EXPECT_EQ(Pixel(93, y), ink ? 3 : 0) << "y = " << y;
  }
}

// ---- Arrowheads of the six functions ---------------------------------------

struct Arrow {
  int column, row;
  uint8_t code;
};
constexpr Arrow kAtA{14, 9, kRightArrow};
constexpr Arrow kAtB{10, 12, kDownArrow};
constexpr Arrow kAtC{9, 10, kUpArrow};

struct ArrowPage {
  int page;
  int alphaColumn, alphaRow;
  Arrow first, second, absent;
};

TEST(PageDrawingsTest, FunctionPagesPointColourTwoArrowsAtTheirSides) {
  const ArrowPage pages[] = {
      {9, 13, 20, kAtA, kAtB, kAtC},   // tangent
      {10, 13, 20, kAtA, kAtC, kAtB},  // sine
      {11, 13, 20, kAtC, kAtA, kAtB},  // cosecant
      {12, 13, 20, kAtB, kAtC, kAtA},  // cosine
      {13, 14, 19, kAtA, kAtB, kAtC},  // cotangent
      {14, 13, 20, kAtC, kAtB, kAtA},  // secant
  };
  for (const ArrowPage& p : pages) {
    SCOPED_TRACE("page " + std::to_string(p.page));
    FreshPage();
    fixture::DrawPageDrawingOf(p.page);
    EXPECT_TRUE(CellShowsOnlyGlyph(p.first.column, p.first.row, p.first.code, 2));
    EXPECT_TRUE(CellShowsOnlyGlyph(p.second.column, p.second.row, p.second.code, 2));
    EXPECT_EQ(CellChar(p.absent.column, p.absent.row), -1);
    EXPECT_TRUE(CellShowsOnlyGlyph(p.alphaColumn, p.alphaRow, kAlpha, 3));
    // The triangle's letters stay in colour 3.
    EXPECT_TRUE(CellShowsOnlyGlyph(16, 9, 'a', 3));
    EXPECT_EQ(Screen().attribute & 0x8F, 3) << "text colour not back to 3";
  }
}

// ---- Arcs about the origin of the quadrant axes -----------------------------

constexpr int kOriginX = 60;
constexpr int kOriginY = 76;

struct RingPixel {
  int x, y;
  double angle;  // degrees counterclockwise on the screen from +X, [0, 360)
};

// The pixels of `colour` within a pixel of radius r about the origin.
std::vector<RingPixel> RingPixels(int colour, int r) {
  std::vector<RingPixel> out;
  for (int y = 0; y < kGfxHeight; ++y) {
    for (int x = 0; x < kGfxWidth; ++x) {
      if (Pixel(x, y) != colour) continue;
      const double dx = x - kOriginX;
      const double dy = kOriginY - y;
      if (std::abs(std::hypot(dx, dy) - r) > 1.0) continue;
      double a = std::atan2(dy, dx) * 180.0 / 3.14159265358979;
      if (a < 0) a += 360.0;
      out.push_back({x, y, a});
    }
  }
  return out;
}

std::set<int> TenDegreeBins(const std::vector<RingPixel>& ring) {
  std::set<int> bins;
  for (const RingPixel& p : ring) bins.insert(static_cast<int>(p.angle) / 10);
  return bins;
}

TEST(PageDrawingsTest, QuadrantArcsGrowByQuarterTurnsFromThePositiveXAxis) {
  const struct {
    int page;
    int sweep;
  } pages[] = {{46, 90}, {47, 180}, {48, 270}, {49, 360}};
  for (const auto& p : pages) {
    SCOPED_TRACE("page " + std::to_string(p.page));
    FreshPage();
    fixture::DrawPageDrawingOf(p.page);
    const std::vector<RingPixel> ring = RingPixels(2, 15);
    // The arc is the only colour-2 mark, and all of it lies on the ring.
    int colourTwo = 0;
    for (const auto& row : Screen().pixels) {
      for (uint8_t c : row) colourTwo += c == 2 ? 1 : 0;
    }
    EXPECT_EQ(static_cast<int>(ring.size()), colourTwo);
    EXPECT_EQ(Pixel(75, 76), 2) << "arc does not start on the positive X axis";
    const std::set<int> bins = TenDegreeBins(ring);
    for (int b = 0; b < p.sweep / 10; ++b) {
      EXPECT_TRUE(bins.count(b)) << "nothing between " << 10 * b << " and " << 10 * b + 10;
    }
    if (p.sweep < 360) {
      for (const RingPixel& px : ring) {
        const bool nearStart = px.angle > 356.0;
        EXPECT_TRUE(px.angle <= p.sweep + 4.0 || nearStart)
            << "(" << px.x << "," << px.y << ") at " << px.angle << " degrees";
      }
    }
  }
}

TEST(PageDrawingsTest, Page45ArcRunsTo280DegreesAndEndsBesideTheArrow) {
  DrawOnFreshPage([] { fixture::DrawPageDrawingOf(45); });
  // The ► cell (9,13) is x 64-71, y 96-103; the arc ends on its left edge
  // and adds nothing to it.
  EXPECT_TRUE(CellShowsOnlyGlyph(9, 13, kRightArrow, 3));
  std::vector<RingPixel> outside;
  for (const RingPixel& p : RingPixels(3, 23)) {
    const bool inArrowCell = p.x >= 64 && p.x <= 71 && p.y >= 96 && p.y <= 103;
    if (!inArrowCell) outside.push_back(p);
  }
  const std::set<int> bins = TenDegreeBins(outside);
  for (int b = 0; b < 28; ++b) {
    EXPECT_TRUE(bins.count(b)) << "nothing between " << 10 * b << " and " << 10 * b + 10;
  }
  for (const RingPixel& p : outside) {
    EXPECT_FALSE(p.angle > 285.0 && p.angle < 356.0)
        << "(" << p.x << "," << p.y << ") at " << p.angle << " degrees";
  }
}

// ---- Table grids -----------------------------------------------------------

TEST(PageDrawingsTest, Page41GridStopsAtTheRightBorder) {
  DrawOnFreshPage([] { fixture::DrawPageDrawingOf(41); });
  for (int y : {62, 74, 76, 172}) {
    SCOPED_TRACE("rule y = " + std::to_string(y));
    EXPECT_TRUE(SegmentIs(14, y, 274, y, 3));
    EXPECT_EQ(Pixel(13, y), 0);
    EXPECT_EQ(Pixel(275, y), 0);
  }
  EXPECT_EQ(Pixel(273, 75), 0) << "the double rule is two lines";
  for (int x : {14, 68, 84, 140, 196, 252, 274}) {
    SCOPED_TRACE("rule x = " + std::to_string(x));
    EXPECT_TRUE(SegmentIs(x, 62, x, 172, 3));
    EXPECT_EQ(Pixel(x, 61), 0);
    EXPECT_EQ(Pixel(x, 173), 0);
  }
  // The "~" marks sit inside the one-cell and the last column, clear of rules.
  for (const auto& [column, row] : {std::pair{33, 15}, {10, 17}, {33, 19}, {10, 21}}) {
    EXPECT_TRUE(CellShowsOnlyGlyph(column, row, '~', 3));
  }
}

TEST(PageDrawingsTest, Page82PutsOnePiInEachCellOfTheLowerBand) {
  DrawOnFreshPage([] { fixture::DrawPageDrawingOf(82); });
  // The vertical rules are the pixel columns full from y = 62 to 146; they
  // are drawn after the π labels, so their blanks do not break them.
  std::vector<int> rules;
  for (int x = 0; x < kGfxWidth; ++x) {
    bool full = true;
    for (int y = 62; y <= 146 && full; ++y) full = Pixel(x, y) == 3;
    if (full) rules.push_back(x);
  }
  ASSERT_EQ(rules, (std::vector<int>{22, 60, 97, 144, 184, 224, 264, 298}));
  EXPECT_TRUE(SegmentIs(22, 108, 298, 108, 3)) << "rule between the bands";
  EXPECT_TRUE(SegmentIs(22, 146, 298, 146, 3)) << "bottom rule";
  for (size_t i = 0; i + 1 < rules.size(); ++i) {
    SCOPED_TRACE("between x = " + std::to_string(rules[i]) + " and " + std::to_string(rules[i + 1]));
    int pis = 0;
    for (int column = 1; column <= kGfxCols; ++column) {
      const int left = 8 * (column - 1);
      if (left > rules[i] && left + 7 < rules[i + 1] && CellChar(column, 16) == kPi) {
        EXPECT_TRUE(CellShowsOnlyGlyph(column, 16, kPi, 3));
        ++pis;
      }
    }
    EXPECT_EQ(pis, 1);
  }
}

// ---- Labels that clear what the text lines had -----------------------------

TEST(PageDrawingsTest, Page72BlanksClearTheRowBetweenItsAlphas) {
  FreshPage();
  GotoCell(2, 6);  // stands in for the text line of row 6
  WriteText(std::string(38, 'X'));
  fixture::DrawPageDrawingOf(72);
  EXPECT_TRUE(CellShowsOnlyGlyph(19, 6, kAlpha, 3));
  EXPECT_TRUE(CellShowsOnlyGlyph(28, 6, kAlpha, 3));
  for (int column = 20; column <= 27; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    EXPECT_EQ(CellChar(column, 6), ' ');
    EXPECT_TRUE(SegmentIs(8 * (column - 1), 44, 8 * column - 1, 44, 0));
  }
  EXPECT_EQ(CellChar(18, 6), 'X');
  EXPECT_EQ(CellChar(29, 6), 'X');
  // The Hebrew sentence fills columns 3 to 38 of row 16, read from the
  // right: alef (128) of its first word in column 38, yod (137) of its last
  // word in column 3.
  EXPECT_EQ(CellChar(2, 16), -1);
  EXPECT_EQ(CellChar(3, 16), 137);
  EXPECT_EQ(CellChar(38, 16), 128);
  EXPECT_EQ(CellChar(39, 16), -1);
}

// ---- Which pages draw ------------------------------------------------------

struct SectionPages {
  void (*draw)(int);
  int first, last;
  std::set<int> blank;  // no drawing of this kind
};

TEST(PageDrawingsTest, OnlyPagesWithADrawingDrawAndAllLeaveColourThree) {
  const SectionPages sections[] = {
      {fixture::DrawSectionIPageDrawing, 1, 43, {1, 8, 15, 16, 17, 18, 22, 23, 24, 31, 34, 35, 36, 43}},
      {fixture::DrawSectionIIPageDrawing, 43, 84, {54, 55, 56, 57, 58, 64, 67, 75, 76, 83, 84}},
  };
  for (const SectionPages& s : sections) {
    for (int page = s.first; page <= s.last; ++page) {
      SCOPED_TRACE("page " + std::to_string(page) + (s.first == 1 ? " of I" : " of II"));
      FreshPage();
      s.draw(page);
      bool drew = false;
      for (const auto& row : Screen().pixels) {
        for (uint8_t c : row) drew = drew || c != 0;
      }
      EXPECT_EQ(drew, s.blank.count(page) == 0);
      EXPECT_EQ(Screen().attribute & 0x8F, 3);
    }
  }
}

}  // namespace
}  // namespace trig
