// SPDX-License-Identifier: GPL-3.0-or-later
// The display model and the key reads, driven directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "screen/display.h"
#include "screen/font.h"
#include "screen/frame_tracker.h"
#include "screen/host.h"
#include "text/cp862.h"

namespace trig {
namespace {

// Exercises the display model, the frame tracker, the renderers, the number reader and the code
// page tables by calling them directly and reading the outcome back. Drawing and text calls change
// one shared model, which the tests inspect through Screen(): its pixels, characters, attributes,
// cursor and window. Keys go into a shared queue before a read takes them, so no one has to type.
// As that state outlives a test, the fixture puts it back before each one: no host, a reset
// screen, an empty queue. Cell positions passed to GotoCell count from 1, while the arrays and
// cell rectangles count from 0.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(nullptr);
    ResetScreen();
    ClearKeys();
  }
  // Takes x first although the array is indexed by row first. There is no bounds check, so callers
  // must stay within 320 by 200.
  static int Px(int x, int y) { return Screen().pixels[y][x]; }
  // Counts over the whole picture and not just the window, so a pixel drawn outside the clipping
  // area also spoils the expected number.
  static int CountColour(int colour) {
    int n = 0;
    for (auto& row : Screen().pixels)
      for (uint8_t p : row) n += p == colour;
    return n;
  }
};

TEST_F(ScreenTest, SetWindowClampsAndRefusesEmptyWindows) {
  EnterGraphics();
  // Corners beyond the picture are pulled to its edges: -5 becomes 0, 400 becomes 319 and 300
  // becomes 199.
  SetWindow(-5, -5, 400, 300);
  EXPECT_EQ(Screen().winX1, 0);
  EXPECT_EQ(Screen().winY1, 0);
  EXPECT_EQ(Screen().winX2, 319);
  EXPECT_EQ(Screen().winY2, 199);
  // A valid window that the refused calls below must leave untouched, all four sides of it.
  SetWindow(10, 20, 30, 40);
  struct Case {
    int x1, y1, x2, y2;
  };
  // Equal sides count as empty just as reversed ones do. In the last case both x values lie beyond
  // the right edge, so clamping would bring them to the same column, 319.
  for (const Case c : {Case{30, 20, 30, 40}, Case{50, 20, 30, 40}, Case{10, 40, 30, 40}, Case{10, 20, 30, 10},
                       Case{400, 20, 500, 40}}) {
    SetWindow(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Screen().winX1, 10);
    EXPECT_EQ(Screen().winY1, 20);
    EXPECT_EQ(Screen().winX2, 30);
    EXPECT_EQ(Screen().winY2, 40);
  }
}

TEST_F(ScreenTest, LinesAreWindowRelativeAndClippedPixelByPixel) {
  EnterGraphics();
  SetWindow(100, 50, 120, 60);
  // From outside the window on the left to outside on the right, on the
  // window's row 5: exactly the 21 pixels inside are drawn.
  DrawLine(-50, 5, 80, 5, 2);
  EXPECT_EQ(CountColour(2), 21);
  // The window's row 5 is screen row 50 + 5 = 55, and its columns run from 100 to 120 with both
  // ends included, which makes 21.
  for (int x = 100; x <= 120; ++x) EXPECT_EQ(Px(x, 55), 2);
  EXPECT_EQ(Px(99, 55), 0);
  EXPECT_EQ(Px(121, 55), 0);
  // A diagonal through the window keeps only its inside points.
  DrawLine(-10, -10, 40, 40, 1);
  // LinePoints gives the unclipped points in window coordinates, so adding 100 and 50 finds them
  // on the screen. The window is 21 by 11 pixels, so of this diagonal the points (0,0) to (10,10)
  // survive. Point (5,5) lands on (105,55), where colour 1 replaces the 2 of the earlier line.
  for (const Point& p : LinePoints(-10, -10, 40, 40)) {
    const bool inside = p.x >= 0 && p.x <= 20 && p.y >= 0 && p.y <= 10;
    EXPECT_EQ(Px(std::clamp(p.x + 100, 0, 319), std::clamp(p.y + 50, 0, 199)) == 1, inside)
        << p.x << "," << p.y;
  }
}

TEST_F(ScreenTest, LineEndPointsAreBothIncluded) {
  for (auto [x1, y1, x2, y2] : std::vector<std::array<int, 4>>{
           {0, 0, 10, 3}, {10, 3, 0, 0}, {5, 5, 5, 5}, {3, 9, 3, -4}, {-2, 7, 12, -1}}) {
    auto pts = LinePoints(x1, y1, x2, y2);
    EXPECT_EQ(pts.front(), (Point{x1, y1}));
    EXPECT_EQ(pts.back(), (Point{x2, y2}));
    // One point for each step along the longer axis, plus the starting point: (0,0) to (10,3) has
    // 11 points, (3,9) to (3,-4) has 14, and a line from a point to itself has 1.
    EXPECT_EQ(static_cast<int>(pts.size()), std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
  }
}

TEST_F(ScreenTest, CircleIsSymmetricAtTheRoundedRadius) {
  for (int r : {1, 15, 23, 48}) {
    auto pts = CirclePoints(0, 0, r);
    std::set<std::pair<int, int>> set;
    for (auto p : pts) set.insert({p.x, p.y});
    // The set drops duplicates, so equal sizes mean that the octants do not repeat the points
    // where they meet.
    EXPECT_EQ(set.size(), pts.size()) << "no point twice";
    for (auto p : pts) {
      // Mirroring in both axes and swapping x with y together generate all eight octants, so these
      // three checks on every point cover the full symmetry.
      EXPECT_TRUE(set.count({-p.x, p.y}) && set.count({p.x, -p.y}) && set.count({p.y, p.x}));
      EXPECT_NEAR(std::hypot(p.x, p.y), r, 0.75);
    }
    EXPECT_TRUE(set.count({r, 0}) && set.count({0, -r}));
  }
  // Radius 0 gives the same points as radius 1, while a negative radius gives none.
  EXPECT_EQ(CirclePoints(5, 5, 0), CirclePoints(5, 5, 1));
  EXPECT_TRUE(CirclePoints(5, 5, -1).empty());
}

TEST_F(ScreenTest, ArcsStartAtTheGivenPointAndSweepUpwardsFirst) {
  // Counter-clockwise from the rightmost point: a quarter turn ends at the
  // top of the circle and never reaches below the centre.
  auto quarter = ArcPoints(75, 76, -90, 15);
  std::set<std::pair<int, int>> q;
  for (auto p : quarter) q.insert({p.x, p.y});
  EXPECT_TRUE(q.count({75, 76}));
  EXPECT_TRUE(q.count({60, 61}));
  for (auto p : quarter) {
    EXPECT_GE(p.x, 60);
    EXPECT_LE(p.y, 76);
  }
  // The whole turn is the circle of DrawCircle.
  auto full = ArcPoints(75, 76, -360, 15);
  EXPECT_EQ(full.size(), CirclePoints(60, 76, 15).size());
  // Clockwise from the leftmost point goes up first too.
  for (auto p : ArcPoints(10, 50, 90, 20)) {
    EXPECT_LE(p.x, 30);
    EXPECT_LE(p.y, 50);
  }
  // A negative radius flips the direction; tiny radii draw nothing.
  EXPECT_EQ(ArcPoints(10, 50, 90, -20).size(), ArcPoints(10, 50, -90, 20).size());
  EXPECT_TRUE(ArcPoints(10, 10, 90, 2).empty());
  EXPECT_TRUE(ArcPoints(10, 10, 0, 20).empty());
  // 280 degrees about (60,76) end below the centre, left of the start.
  bool reachesBottom = false;
  // The centre is (83 - 23, 76), so the lowest point is at y = 76 + 23 = 99. It is reached after
  // 270 degrees, and a sweep of 280 just passes it.
  for (auto p : ArcPoints(83, 76, -280, 23)) reachesBottom |= p.y == 99;
  EXPECT_TRUE(reachesBottom);
}

TEST_F(ScreenTest, GraphicsTextPaintsWholeCellsOrExclusiveOr) {
  EnterGraphics();
  SetPalette(2);
  // Starts from a picture full of colour 3, so that both a cleared cell and an inverted pixel
  // stand out.
  FillWindow(3);
  SetTextColour(3);
  GotoCell(2, 2);
  WriteText(" ");
  // Cell (2,2) covers pixels 8 to 15 both ways, as cells are 8 pixels square and count from 1.
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) EXPECT_EQ(Px(x, y), 0) << "a blank clears its cell";
  // Colour 31 switches graphics text to exclusive-or, where the blank parts of a cell leave the
  // picture alone instead of clearing it.
  SetTextColour(31);
  GotoCell(3, 2);
  WriteText(" ");
  for (int y = 8; y < 16; ++y)
    for (int x = 16; x < 24; ++x) EXPECT_EQ(Px(x, y), 3) << "an exclusive-or blank changes nothing";
  // Exclusive-or text twice restores what was there.
  const auto before = Screen().pixels;
  GotoCell(5, 5);
  WriteText(Cp("Aאα"));
  EXPECT_NE(Screen().pixels, before);
  bool darkGlyph = false;
  // Cell (5,5) begins at pixel (32,32), so columns 33 and 34 run through the letter A. Its set
  // pixels turn 3 into 3 xor 3 = 0.
  for (int y = 32; y < 40; ++y) darkGlyph |= Px(33, y) == 0 || Px(34, y) == 0;
  EXPECT_TRUE(darkGlyph) << "colour-3 exclusive-or text shows dark on colour 3";
  // The first write moved the cursor on, so it must go back for the second to cover the same
  // pixels and undo them.
  GotoCell(5, 5);
  WriteText(Cp("Aאα"));
  EXPECT_EQ(Screen().pixels, before);
}

TEST_F(ScreenTest, GotoCellIgnoresPositionsOffTheScreen) {
  GotoCell(7, 9);
  // A bad column or row refuses the whole move: (0,5) has a valid row, yet the cursor's row stays
  // 9 as well.
  for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 5}, {5, 26}, {81, 1}, {-1, -1}, {5, 0}}) {
    GotoCell(c, r);
    EXPECT_EQ(Screen().cursorCol, 7);
    EXPECT_EQ(Screen().cursorRow, 9);
  }
  GotoCell(80, 25);
  EXPECT_EQ(Screen().cursorCol, 80);
}

TEST_F(ScreenTest, TextCursorWrapsAndScrollsWithControlCodes) {
  EnterTextMode();
  GotoCell(79, 1);
  WriteText("ab");
  // The cursor wraps as soon as column 80 is filled, without waiting for another character.
  EXPECT_EQ(Screen().chars[0][78], 'a');
  EXPECT_EQ(Screen().chars[0][79], 'b');
  EXPECT_EQ(Screen().cursorCol, 1);
  EXPECT_EQ(Screen().cursorRow, 2);
  // Backspace moves the cursor without erasing, which is why y survives at the second column. Then
  // q replaces the z that had replaced x.
  WriteText("xy\b\bz\rq");
  EXPECT_EQ(Screen().chars[1][0], 'q');
  EXPECT_EQ(Screen().chars[1][1], 'y') << "z overwrote x, then CR went back";
  GotoCell(1, 1);
  WriteText("\b");
  EXPECT_EQ(Screen().cursorCol, 1) << "backspace stops at column 1";
  GotoCell(4, 25);
  // Must come before the line feed, since the row that scrolls in is painted with the attribute in
  // force at that moment.
  SetTextBackground(1);
  WriteText("\n");
  EXPECT_EQ(Screen().cursorRow, 25);
  EXPECT_EQ(Screen().cursorCol, 4) << "a line feed keeps the column";
  EXPECT_EQ(Screen().chars[0][0], 'q') << "the screen scrolled up one row";
  EXPECT_EQ(Screen().attrs[24][10] >> 4, 1) << "the new row takes the current attribute";
}

// The codes the course file and the page compiler refuse are exactly those
// the text writer does something with other than show: every code is
// written once, in the middle of the screen, and watched.
TEST_F(ScreenTest, TheWriterControlsAreTheCodesTheWriterActsOn) {
  // A code that sounds a tone may leave the cursor and the cells as they were, so tones are
  // counted through a host of the test's own.
  struct ToneCounter : Host {
    int tones = 0;
    void WaitForKey() override {}
    void Pause(int) override {}
    void Tone(int) override { ++tones; }
    void Silence() override {}
  } host;
  SetHost(&host);
  EnterGraphics();
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    // Put back for each code, as the one before may have moved the cursor.
    GotoCell(10, 12);
    host.tones = 0;
    WriteChar(static_cast<uint8_t>(code));
    // A code counts as shown when the cursor went one cell to the right, nothing sounded and the
    // cell records that very code. What an earlier code left in the cell cannot pass for it, since
    // each code is written once.
    const bool shown = Screen().cursorCol == 11 && Screen().cursorRow == 12 && host.tones == 0 &&
                       Screen().cellChars[11][9] == code;
    EXPECT_EQ(cp862::IsWriterControl(static_cast<uint8_t>(code)), !shown);
  }
  // The host is a local object, so it must be unregistered before it goes out of scope.
  SetHost(nullptr);
}

TEST_F(ScreenTest, TextColourAndBackgroundBits) {
  // 31 is 16 + 15: the low four bits give the colour 0x0F, and the 16 becomes the attribute's top
  // bit, 0x80.
  SetTextColour(31);
  EXPECT_EQ(Screen().attribute & 0x8F, 0x8F);
  SetTextBackground(7);
  // The background fills the three bits between, 0x70, and leaves the rest: 0x8F with 0x70 is
  // 0xFF.
  EXPECT_EQ(Screen().attribute, 0xFF);
  SetTextColour(2);
  // A new colour replaces the top bit as well as the low four, but keeps the background: 0x70 with
  // 2 is 0x72.
  EXPECT_EQ(Screen().attribute, 0x72);
  EnterTextMode();
  EXPECT_EQ(Screen().attribute, kNormalAttribute);
}

TEST_F(ScreenTest, FillsBlankTheCellsTheyCoverInTheTextShot) {
  EnterGraphics();
  GotoCell(1, 1);
  WriteText("abcd");
  // Cell 1 wholly covered, cell 2 only partly.
  SetWindow(0, 0, 11, 7);
  FillWindow(2);
  auto text = ScreenText(Screen());
  EXPECT_EQ(text.substr(0, 4), " bcd");
  SetSolidFill(0);
  // Pixels 16 to 23 are exactly cell 3, so the c goes too.
  FillBar(16, 0, 23, 7);
  EXPECT_EQ(ScreenText(Screen()).substr(0, 4), " b d");
  SetPenColour(3);
  // Pixel (24,8) is the corner of the fourth cell in the second row, so Z is recorded as text.
  // Pixel 3 is no cell's left edge, so Q is drawn but not recorded.
  TextAtPixel(24, 8, "Z");
  TextAtPixel(3, 8, "Q");
  // A graphics row in the text shot is 40 characters and a line break, so the second row starts at
  // 41.
  EXPECT_EQ(ScreenText(Screen()).substr(41, 4), "   Z") << "only text on the grid counts";
}

// What the frame tracker reports after each drawing operation: exactly the
// cells it touched, and never fewer than the pixels that changed (every
// pixel outside the rectangle is as it was presented).
TEST_F(ScreenTest, FrameTrackerReportsTheCellsEachChangeTouched) {
  struct Case {
    const char* what;
    std::function<void()> setUp;  // before the tracker presents
    std::function<void()> change;
    CellRect expected;  // empty: nothing to present
  };
  auto graphics = [] {
    EnterGraphics();
    SetPalette(1);
  };
  auto text = [] { EnterTextMode(); };
  // A rectangle whose last column and row lie before its first is empty.
  const CellRect none{0, 0, -1, -1};
  // Rectangles hold the first column and row, then the last, both included and counted from 0, so
  // GotoCell(5, 3) is {4, 2, 4, 2}. Pixels divide by 8: the bar from 300 to 250 spans columns 31
  // to 37 whichever corner comes first. Distant changes share one rectangle around them both. The
  // clipped line counts just where it shows, columns 100 / 8 = 12 to 200 / 8 = 25. A generation
  // raised without a place has to mean the whole screen.
  const std::vector<Case> cases = {
      {"a character in text mode", text, [] { GotoCell(5, 3), WriteText("A"); }, {4, 2, 4, 2}},
      {"two characters far apart",
       text,
       [] { GotoCell(5, 3), WriteText("A"), GotoCell(70, 20), WriteText("B"); },
       {4, 2, 69, 19}},
      {"a character in graphics mode", graphics, [] { GotoCell(39, 24), WriteText("x"); }, {38, 23, 38, 23}},
      {"the cursor moving", text, [] { GotoCell(9, 9); }, none},
      {"a line", graphics, [] { DrawLine(10, 10, 30, 20, 3); }, {1, 1, 3, 2}},
      {"a line clipped by the window",
       graphics,
       [] { SetWindow(100, 50, 200, 150), DrawLine(-20, 30, 150, 60, 2); },
       {12, 10, 25, 12}},
      {"a line wholly outside the window", graphics,
       [] { SetWindow(100, 50, 200, 150), DrawLine(150, 120, 200, 200, 1); }, none},
      {"a circle", graphics, [] { DrawCircle(100, 100, 10, 2); }, {11, 11, 13, 13}},
      {"an arc", graphics, [] { DrawArc(160, 100, 90, 20, 3); }, {20, 10, 22, 12}},
      {"a filled window", graphics, [] { SetWindow(17, 9, 40, 30), FillWindow(2); }, {2, 1, 5, 3}},
      {"a bar by the vector interface",
       graphics,
       [] { OpenVectorGraphics(), FillBar(300, 190, 250, 180); },
       {31, 22, 37, 23}},
      {"a pen line", graphics, [] { OpenVectorGraphics(), PenLine(0, 199, 7, 199); }, {0, 24, 0, 24}},
      {"text at a pixel", graphics, [] { OpenVectorGraphics(), TextAtPixel(3, 5, Cp("AB")); }, {0, 0, 2, 1}},
      {"blanks at a pixel", graphics, [] { OpenVectorGraphics(), TextAtPixel(3, 5, "  "); }, none},
      {"a scroll", text, [] { GotoCell(80, 25), WriteText("ab"); }, CellRect::Whole(Mode::kText)},
      {"a new palette", graphics, [] { SetPalette(2); }, CellRect::Whole(Mode::kGraphics)},
      {"a cleared screen", text, [] { ClearScreen(); }, CellRect::Whole(Mode::kText)},
      {"the other mode", text, [] { EnterGraphics(); }, CellRect::Whole(Mode::kGraphics)},
      {"a reset", graphics, [] { ResetScreen(); }, CellRect::Whole(Mode::kText)},
      {"a change that says nowhere", text, [] { ++Screen().generation; }, CellRect::Whole(Mode::kText)},
  };
  for (const Case& c : cases) {
    ResetScreen();
    c.setUp();
    // Something everywhere, so that any change shows.
    if (Screen().mode == Mode::kGraphics) {
      for (int y = 0; y < kGfxHeight; ++y)
        for (int x = 0; x < kGfxWidth; ++x) Screen().pixels[y][x] = static_cast<uint8_t>((x ^ y) & 1);
    } else {
      for (auto& row : Screen().chars) row.fill('.');
    }
    FrameTracker tracker;
    // Comes after the set-up and the fill, so that the tracker counts from here and reports the
    // change alone.
    tracker.Presented(Screen());
    const RgbImage before = Render(Screen());
    c.change();
    const FrameTracker::Changes changes = tracker.Check(Screen());
    EXPECT_EQ(changes.pixels, !c.expected.empty()) << c.what;
    if (!c.expected.empty()) {
      EXPECT_EQ(changes.cells, c.expected)
          << c.what << ": " << changes.cells.col0 << "," << changes.cells.row0 << " to " << changes.cells.col1
          << "," << changes.cells.row1;
    }
    const RgbImage after = Render(Screen());
    // A change of mode gives a picture of another width, 640 against 320, which cannot be compared
    // pixel by pixel; the rectangle was checked above.
    if (after.width != before.width) continue;
    for (int y = 0; y < after.height; ++y) {
      for (int x = 0; x < after.width; ++x) {
        // Cells are 8 pixels square in both modes. When no pixels are reported, every pixel counts
        // as outside, so the whole picture has to be unchanged.
        const bool inside = changes.pixels && x / 8 >= changes.cells.col0 && x / 8 <= changes.cells.col1 &&
                            y / 8 >= changes.cells.row0 && y / 8 <= changes.cells.row1;
        const size_t i = static_cast<size_t>(y) * after.width + x;
        if (!inside) {
          ASSERT_EQ(after.pixels[i], before.pixels[i]) << c.what << ": at " << x << "," << y;
        }
      }
    }
  }
}

// Each tracker counts from what it presented itself: a second change adds to
// the first until the host presents.
TEST_F(ScreenTest, FrameTrackerGathersChangesUntilPresented) {
  EnterTextMode();
  FrameTracker tracker;
  EXPECT_EQ(tracker.Check(Screen()).cells, CellRect::Whole(Mode::kText)) << "nothing presented yet";
  tracker.Presented(Screen());
  EXPECT_FALSE(tracker.Check(Screen()).any());
  GotoCell(10, 4);
  WriteText("a");
  GotoCell(3, 12);
  WriteText("b");
  const FrameTracker::Changes both = tracker.Check(Screen());
  EXPECT_TRUE(both.cursor);
  // The a is at column 9, row 3 and the b at column 2, row 11, counted from 0; the rectangle joins
  // the smallest and largest of each.
  EXPECT_EQ(both.cells, (CellRect{2, 3, 9, 11}));
  tracker.Presented(Screen());
  WriteText("c");
  EXPECT_EQ(tracker.Check(Screen()).cells, (CellRect{3, 11, 3, 11}));
  // The cursor is the one from the last Presented call, counted from 1. Writing c has since moved
  // the screen's own cursor on, and this value must not follow it.
  EXPECT_EQ(tracker.presentedCursor().col, 4);
  tracker.Invalidate();
  EXPECT_EQ(tracker.Check(Screen()).cells, CellRect::Whole(Mode::kText));
}

// The indexed picture the window draws from is Render's, colour for colour,
// and redrawing some cells changes those and nothing else.
TEST_F(ScreenTest, IndexedRenderMatchesRenderCellByCell) {
  // A failed ASSERT leaves just this lambda, so the test goes on to its later parts. The size is
  // checked first because the loop indexes both pictures.
  auto expectMatches = [](const std::vector<uint8_t>& indices, const RgbImage& expected, const char* what) {
    ASSERT_EQ(indices.size(), expected.pixels.size()) << what;
    for (size_t i = 0; i < indices.size(); ++i) {
      ASSERT_EQ(kCgaRgb[indices[i]], expected.pixels[i])
          << what << " at " << i % expected.width << "," << i / expected.width;
    }
  };
  std::vector<uint8_t> indices;
  EnterTextMode();
  for (int i = 0; i < kRows * kTextCols; ++i) {
    // As 7 is odd, i * 7 runs through all 256 codes while i runs through all 256 attributes, and
    // the pairing changes from cell to cell.
    Screen().chars[i / kTextCols][i % kTextCols] = static_cast<uint8_t>(i * 7);
    Screen().attrs[i / kTextCols][i % kTextCols] = static_cast<uint8_t>(i);
  }
  RenderIndexedInto(Screen(), CellRect::Whole(Mode::kText), indices);
  expectMatches(indices, Render(Screen()), "text, every character and attribute");

  // Some cells redrawn after a change that also touched others: only they
  // show it.
  const RgbImage before = Render(Screen());
  // Changes every cell's attribute, although only part of the screen is redrawn next. The buffer
  // must keep the earlier picture everywhere else, so a partial redraw relies on the full one
  // before it.
  for (auto& row : Screen().attrs) row.fill(0x1E);
  const CellRect part{10, 3, 20, 7};
  RenderIndexedInto(Screen(), part, indices);
  const RgbImage after = Render(Screen());
  for (int y = 0; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      const bool inside =
          x / 8 >= part.col0 && x / 8 <= part.col1 && y / 8 >= part.row0 && y / 8 <= part.row1;
      const size_t i = static_cast<size_t>(y) * after.width + x;
      ASSERT_EQ(kCgaRgb[indices[i]], (inside ? after : before).pixels[i]) << x << "," << y;
    }
  }

  for (int palette = 0; palette < 4; ++palette) {
    EnterGraphics();
    SetPalette(palette);
    // Stripes three pixels wide, shifted by a pixel on each row, use all four colours and do not
    // line up with the 8-pixel cells.
    for (int y = 0; y < kGfxHeight; ++y)
      for (int x = 0; x < kGfxWidth; ++x) Screen().pixels[y][x] = static_cast<uint8_t>((x / 3 + y) % 4);
    // The buffer still has the size of the last picture, so the first pass also shows that it is
    // resized from text to graphics.
    RenderIndexedInto(Screen(), CellRect::Whole(Mode::kGraphics), indices);
    expectMatches(indices, Render(Screen()), "graphics");
  }
}

TEST_F(ScreenTest, PalettesMapOntoTheCgaColours) {
  EXPECT_EQ(kCgaRgb[PaletteColour(2, 1)], 0x55FF55u);
  EXPECT_EQ(kCgaRgb[PaletteColour(2, 2)], 0xFF5555u);
  EXPECT_EQ(kCgaRgb[PaletteColour(2, 3)], 0xFFFF55u);
  EXPECT_EQ(kCgaRgb[PaletteColour(0, 3)], 0xAA5500u);
  EXPECT_EQ(kCgaRgb[PaletteColour(3, 3)], 0xFFFFFFu);
  EnterGraphics();
  SetPalette(2);
  // A line from a point to itself sets that one pixel, which then has to come out in palette 2's
  // yellow.
  DrawLine(0, 0, 0, 0, 3);
  auto img = Render(Screen());
  EXPECT_EQ(img.width, 320);
  EXPECT_EQ(img.pixels[0], 0xFFFF55u);
  EnterTextMode();
  EXPECT_EQ(Render(Screen()).width, 640);
}

TEST_F(ScreenTest, ExtendedKeysGiveEscapeThenTheirScanCodeAtOnce) {
  // ReadMenuKey turns an extended key into 27 and then its scan code, whereas ReadRawKey gives 0
  // first. The scan code is delivered ahead of the '5' that was queued behind the key.
  PushExtendedKey(scan::kF1);
  PushKey('5');
  EXPECT_EQ(ReadMenuKey(), 27);
  EXPECT_EQ(ReadMenuKey(), 59);
  EXPECT_EQ(ReadMenuKey(), '5');
  PushExtendedKey(scan::kLeft);
  EXPECT_EQ(ReadRawKey(), 0);
  EXPECT_EQ(ReadRawKey(), 75);
  // With no host, a read with nothing queued ends the program like a used-up
  // script.
  try {
    ReadMenuKey();
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 3);
  }
}

TEST_F(ScreenTest, ScanCodesOfThePcKeyboard) {
  struct Case {
    int n;
    bool shift, ctrl, alt;
    int scan;
  };
  // F1 starts at 59 on its own, 84 with Shift, 94 with Ctrl and 104 with Alt, each further key
  // adding one. With Shift and Ctrl together Ctrl wins: F3 gives 94 + 2 = 96.
  for (const Case c :
       {Case{1, false, false, false, 59}, Case{10, false, false, false, 68}, Case{1, true, false, false, 84},
        Case{2, false, true, false, 95}, Case{10, false, false, true, 113}, Case{3, true, true, false, 96}}) {
    EXPECT_EQ(scan::ForFunctionKey(c.n, c.shift, c.ctrl, c.alt), c.scan) << c.n;
  }
  // Letters follow their place on the keyboard, not the alphabet, and case makes no difference.
  // Anything that is not a letter gives 0.
  EXPECT_EQ(scan::ForLetter('a'), 30);
  EXPECT_EQ(scan::ForLetter('N'), 49);
  EXPECT_EQ(scan::ForLetter('z'), 44);
  EXPECT_EQ(scan::ForLetter('1'), 0);
}

TEST_F(ScreenTest, BreakEmptiesTheKeyboardWritesCaretCAndExits255) {
  EnterTextMode();
  PushKey('x');
  RequestBreak();
  try {
    // The request takes effect at the next write, which throws before any of its own text appears:
    // the first cells hold ^C instead of "he".
    WriteText("hello");
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 255);
  }
  // The x queued before the break is gone too.
  EXPECT_FALSE(KeyPending());
  EXPECT_EQ(Screen().chars[0][0], '^');
  EXPECT_EQ(Screen().chars[0][1], 'C');
  EXPECT_EQ(Screen().cursorRow, 2);
  EXPECT_EQ(Screen().cursorCol, 1);
}

void Type(const std::string& s) {
  // The cast keeps codes above 127 from turning negative where char is signed.
  for (char c : s) PushKey(static_cast<uint8_t>(c));
}

TEST_F(ScreenTest, ReadNumberParsesLinesAndKeepsTheRest) {
  struct Case {
    std::string typed;
    std::vector<std::optional<int16_t>> expected;
  };
  // Each expected value is one call of ReadNumber, so two values on one line show that the rest of
  // the line waits for the next call. Some strings are split in two because a hex escape takes in
  // every hex digit after it: "\x13" followed directly by 6 would be read as a single, longer
  // escape.
  const std::vector<Case> cases = {
      {"42\r", {42}},
      {"  7 99\r", {7, 99}},
      {"\r\r 13\r", {13}},        // empty lines ask again
      {"12x\r", {std::nullopt}},  // not a whole number
      {"abc\r", {std::nullopt}},
      {"32767\r-32768\r", {32767, -32768}},
      {"32768\r", {std::nullopt}},  // out of 16-bit range
      {"-5\r", {-5}},
      {"19\b8\r", {18}},  // backspace
      {"77\x13"
       "6\r",
       {76}},  // Ctrl-S removes the last one
      {"123\x1b"
       "9\r",
       {9}},  // ESC removes all
      {"55\x01"
       "4\r",
       {4}},  // Ctrl-A too
      {"\x07\x02"
       "8\r",
       {8}},  // other control keys do nothing
  };
  for (const Case& c : cases) {
    ClearKeys();
    EnterTextMode();
    Type(c.typed);
    for (auto want : c.expected) EXPECT_EQ(ReadNumber(), want) << c.typed;
    // The Enter that ends the line must be used up as well.
    EXPECT_FALSE(KeyPending()) << c.typed;
  }
}

TEST_F(ScreenTest, ReadNumberRecallsThePreviousLine) {
  EnterTextMode();
  // Ctrl-D copies one character of the previous line, at the position reached in the new one.
  // After 345, two of them give 34, and that becomes the line to recall from next.
  Type("345\r\x04\x04\r");
  EXPECT_EQ(ReadNumber(), 345);
  EXPECT_EQ(ReadNumber(), 34) << "Ctrl-D twice brings back two characters";
  Type("\x06\r");
  EXPECT_EQ(ReadNumber(), 34) << "Ctrl-F brings back the rest";
  // The typed 1 stands in for the first character of 34, so Ctrl-F adds what follows it, the 4,
  // and the result is 14.
  Type("1\x06\r");
  EXPECT_EQ(ReadNumber(), 14);
}

TEST_F(ScreenTest, ReadNumberEchoesAndEndsOnTheNextRow) {
  EnterTextMode();
  GotoCell(20, 20);
  Type("12\b3\r");
  EXPECT_EQ(ReadNumber(), 13);
  // The backspace also takes the 2 off the screen's line, so the 3 stands directly after the 1.
  EXPECT_EQ(Screen().chars[19][19], '1');
  EXPECT_EQ(Screen().chars[19][20], '3');
  EXPECT_EQ(Screen().cursorRow, 21);
  EXPECT_EQ(Screen().cursorCol, 1);
}

TEST_F(ScreenTest, ReadNumberTakesAtMost126Characters) {
  EnterTextMode();
  Type(std::string(130, '1'));
  Type("\r");
  // 126 digits are far beyond 16 bits, so the result is nothing. The limit itself shows in the
  // echo, where the last four digits are missing.
  EXPECT_EQ(ReadNumber(), std::nullopt);
  int ones = 0;
  // The digits run over the end of a row, so the whole screen is counted.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ones += Screen().chars[r][c] == '1';
  EXPECT_EQ(ones, 126);
}

// Every code point of the first planes, and a few far beyond, reads back as
// the code that shows it (the lowest, where two show the same), as one of
// the look-alikes, or as nothing.
TEST_F(ScreenTest, FromUnicodeInvertsToUnicodeOverEveryCodePoint) {
  const std::map<char32_t, uint8_t> lookAlikes = {{U'ß', cp862::code::kBeta},
                                                  {U'′', cp862::code::kMinute},
                                                  {U'׳', cp862::code::kMinute},
                                                  {U'’', cp862::code::kMinute},
                                                  {U'״', '"'}};
  std::map<char32_t, uint8_t> shown;
  // Counting down lets the lowest code have the last word on a shared character. Code 0 is left
  // out because its blank belongs to 32.
  for (int code = 255; code >= 1; --code) shown[cp862::ToUnicode(static_cast<uint8_t>(code))] = code;
  std::vector<char32_t> codePoints;
  for (char32_t cp = 0; cp < 0x30000; ++cp) codePoints.push_back(cp);
  // The largest valid code point, the first number past it and the largest 32-bit value: none may
  // be found, and none may upset the lookup.
  for (char32_t cp : {0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) codePoints.push_back(cp);
  int found = 0;
  for (char32_t cp : codePoints) {
    std::optional<uint8_t> expected;
    if (auto it = lookAlikes.find(cp); it != lookAlikes.end()) {
      expected = it->second;
    } else if (auto at = shown.find(cp); at != shown.end()) {
      expected = at->second;
    }
    ASSERT_EQ(cp862::FromUnicode(cp), expected) << "U+" << std::hex << static_cast<uint32_t>(cp);
    found += expected.has_value();
  }
  // The blank of code 0 reads back as the space, 32.
  EXPECT_EQ(cp862::FromUnicode(cp862::ToUnicode(0)), uint8_t{32});
  // The sum holds only if codes 1 to 255 show 255 different characters and none of the five
  // look-alikes is among them.
  EXPECT_EQ(found, 255 + 5);
}

TEST_F(ScreenTest, CpConvertsDisplayOrderLiteralsToCodePage862) {
  // The bytes come out in the order the characters are written; nothing is reordered for
  // right-to-left text.
  EXPECT_EQ(Cp("אתα β°`π τ►"), std::string("\x80\x9A\xE0 \xE1\xF8\x60\xE3 \xE7\x10"));
  // The German sharp s is taken for beta and gives the same byte as the β above.
  EXPECT_EQ(Cp("ß"), "\xE1");
  EXPECT_EQ(Cp("╔═╗"), "\xC9\xCD\xBB");
}

}  // namespace
}  // namespace trig
