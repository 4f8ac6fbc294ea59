// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "screen/font.h"
#include "screen/host.h"
#include "screen/internal.h"
#include "text/cp862.h"

namespace trig {

namespace {

// Keeps the one screen model, g_screen, and carries out what is written and drawn on it.
// Characters go in at the cursor, while lines, circles and arcs are first worked out as lists of
// points and then plotted within bounds. Changes to the picture stamp the rows and columns they
// touch with a new generation number. In graphics mode the pixels and the characters known to
// stand in the cells are kept side by side, and overwriting cells also drops or trims the reading
// notes on them. The render functions and ScreenText only read the model they are given. The
// cursor and the notes count cells from 1, the arrays from 0.
DisplayModel FreshModel() {
  DisplayModel m;
  for (auto& row : m.chars) row.fill(' ');
  for (auto& row : m.attrs) row.fill(kNormalAttribute);
  // -1 stands for no known character, since 0 is itself a character code.
  for (auto& row : m.cellChars) row.fill(-1);
  return m;
}

DisplayModel g_screen = FreshModel();

// A change of the whole screen.
void Touch() {
  DisplayModel& s = g_screen;
  // A row or column whose stamp is above an earlier generation has changed since then.
  ++s.generation;
  s.rowChanged.fill(s.generation);
  s.colChanged.fill(s.generation);
}

// A change of the cells from (col0, row0) to (col1, row1), counted from 0;
// nothing when the rectangle is empty.
void TouchCells(int col0, int row0, int col1, int row1) {
  col0 = std::max(col0, 0);
  row0 = std::max(row0, 0);
  col1 = std::min(col1, kTextCols - 1);
  row1 = std::min(row1, kRows - 1);
  if (col0 > col1 || row0 > row1) return;
  DisplayModel& s = g_screen;
  // Rows and columns are stamped apart, so the marked area can be larger than the change: cells
  // (2, 3) and (10, 7) together also mark (2, 7) and (10, 3).
  ++s.generation;
  std::fill(s.rowChanged.begin() + row0, s.rowChanged.begin() + row1 + 1, s.generation);
  std::fill(s.colChanged.begin() + col0, s.colChanged.begin() + col1 + 1, s.generation);
}

// A change of the graphics pixels from (x0, y0) to (x1, y1).
void TouchPixels(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, kGfxWidth - 1);
  y1 = std::min(y1, kGfxHeight - 1);
  if (x0 > x1 || y0 > y1) return;
  // Both corners are inclusive and stay so after the division: pixels 5 to 16 touch cells 0 to 2.
  TouchCells(x0 / 8, y0 / 8, x1 / 8, y1 / 8);
}

int MaxColumn() { return g_screen.mode == Mode::kText ? kTextCols : kGfxCols; }

// Plots `points`, moved by (dx, dy), where they fall within the pixels
// from (left, top) to (right, bottom), and marks the cells they fell in. The
// bounds are kept in locals: a pixel store may alias anything else.
void PlotPoints(const std::vector<Point>& points, int dx, int dy, int left, int top, int right, int bottom,
                int colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kGfxWidth - 1);
  bottom = std::min(bottom, kGfxHeight - 1);
  const auto c = static_cast<uint8_t>(colour & 3);
  // The box starts inside out. If no point lands within the bounds it stays so, and TouchPixels
  // returns without a new generation.
  int x0 = kGfxWidth, y0 = kGfxHeight, x1 = -1, y1 = -1;
  for (const Point& p : points) {
    const int x = p.x + dx;
    const int y = p.y + dy;
    if (x < left || x > right || y < top || y > bottom) continue;
    g_screen.pixels[y][x] = c;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  TouchPixels(x0, y0, x1, y1);
}

// Plots window-relative points, keeping only what falls inside the window.
void PlotInWindow(const std::vector<Point>& points, int colour) {
  const DisplayModel& s = g_screen;
  // The window's corner serves both as the shift and as the clipping limit: with a window from
  // (40, 20), point (3, 2) lands on (43, 22).
  PlotPoints(points, s.winX1, s.winY1, s.winX1, s.winY1, s.winX2, s.winY2, colour);
}

// Cells (from 1) written or wiped: the notes on them no longer say what
// they show. A note that reads as nothing on one row (it keeps a drawing's
// labels from being read) keeps the cells on either side.
void ForgetNotes(int col1, int row1, int col2, int row2) {
  std::vector<ReadingNote>& notes = g_screen.notes;
  // Taken before the loop, because the pieces pushed below already lie outside the wiped cells and
  // need no second look.
  const size_t count = notes.size();
  bool removed = false;
  for (size_t i = 0; i < count; ++i) {
    const ReadingNote& n = notes[i];
    // Notes on figures are passed over, as they belong to no cells.
    if (n.figure || n.firstColumn > col2 || n.lastColumn < col1 || n.firstRow > row2 || n.lastRow < row1)
      continue;
    // An empty note on columns 5 to 20, with 10 to 12 wiped, is cut to 5 to 9 and a copy gets 13
    // to 20. With 3 to 8 wiped it shrinks to 9 to 20. A note that has text goes as a whole, even
    // when one of its cells is hit.
    if (n.text.empty() && n.firstRow == n.lastRow && (n.firstColumn < col1 || n.lastColumn > col2)) {
      const int16_t first = n.firstColumn, last = n.lastColumn;
      if (first >= col1) {
        notes[i].firstColumn = static_cast<int16_t>(col2 + 1);
      } else {
        notes[i].lastColumn = static_cast<int16_t>(col1 - 1);
        if (last > col2) {
          // A copy first: pushing may move the notes.
          ReadingNote right = notes[i];
          right.firstColumn = static_cast<int16_t>(col2 + 1);
          right.lastColumn = last;
          notes.push_back(std::move(right));
        }
      }
      continue;
    }
    notes[i].firstRow = -1;  // marked: removed below
    removed = true;
  }
  if (removed) std::erase_if(notes, [](const ReadingNote& n) { return n.firstRow == -1; });
}

// Graphics cells wholly inside the rectangle no longer show a character.
void ForgetCoveredCells(int x1, int y1, int x2, int y2) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kGfxCols; ++col) {
      // Column 2 covers pixels 16 to 23, so a rectangle that starts at x = 17 leaves its character
      // known.
      if (col * 8 >= x1 && col * 8 + 7 <= x2 && row * 8 >= y1 && row * 8 + 7 <= y2) {
        g_screen.cellChars[row][col] = -1;
      }
    }
  }
}

// Takes screen coordinates and ignores the window; FillWindow passes the window's own corners. The
// corners must come in order, or nothing is filled.
void FillRectAbsolute(int x1, int y1, int x2, int y2, int colour) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kGfxWidth - 1);
  y2 = std::min(y2, kGfxHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) {
    std::fill(g_screen.pixels[y].begin() + x1, g_screen.pixels[y].begin() + x2 + 1,
              static_cast<uint8_t>(colour & 3));
  }
  ForgetCoveredCells(x1, y1, x2, y2);
  // Notes go from cells that are covered even in part, whereas characters are forgotten only in
  // cells covered whole.
  if (!g_screen.notes.empty()) ForgetNotes(x1 / 8 + 1, y1 / 8 + 1, x2 / 8 + 1, y2 / 8 + 1);
  TouchPixels(x1, y1, x2, y2);
}

void ScrollUp() {
  DisplayModel& s = g_screen;
  if (s.mode == Mode::kText) {
    // From the top down, so that each row is read before it is overwritten.
    for (int r = 0; r + 1 < kRows; ++r) {
      s.chars[r] = s.chars[r + 1];
      s.attrs[r] = s.attrs[r + 1];
    }
    s.chars[kRows - 1].fill(' ');
    // The new row takes the current attribute, so a chosen background shows in it at once; in
    // graphics mode it is colour 0.
    s.attrs[kRows - 1].fill(s.attribute);
  } else {
    for (int y = 0; y + 8 < kGfxHeight; ++y) s.pixels[y] = s.pixels[y + 8];
    for (int y = kGfxHeight - 8; y < kGfxHeight; ++y) s.pixels[y].fill(0);
    for (int r = 0; r + 1 < kRows; ++r) s.cellChars[r] = s.cellChars[r + 1];
    s.cellChars[kRows - 1].fill(-1);
  }
  // The notes are dropped, not moved up with their rows, and the row bits go with them.
  s.notes.clear();
  s.notedRows = 0;
  Touch();
}

// Moves down and keeps the column; at the last row the screen scrolls and the cursor stays there.
void LineFeed() {
  if (g_screen.cursorRow >= kRows) {
    ScrollUp();
    g_screen.cursorRow = kRows;
  } else {
    ++g_screen.cursorRow;
  }
}

// Draws one character into its graphics cell, whole or by exclusive-or.
void DrawGlyphInCell(int col, int row, uint8_t c, uint8_t attribute) {
  const GlyphRows& g = Glyph(c);
  const int fg = attribute & 3;
  // The top bit of the attribute selects exclusive-or: ink flips the pixels under it and blanks
  // leave them alone, so drawing the same character twice brings the old pixels back. Otherwise
  // the whole cell is replaced, with colour 0 behind the ink.
  const bool xorMode = (attribute & 0x80) != 0;
  const int x0 = (col - 1) * 8;
  const int y0 = (row - 1) * 8;
  for (int gy = 0; gy < 8; ++gy) {
    auto& line = g_screen.pixels[y0 + gy];
    for (int gx = 0; gx < 8; ++gx) {
      const bool ink = (g[gy] >> (7 - gx)) & 1;
      uint8_t& px = line[x0 + gx];
      if (xorMode) {
        if (ink) px = static_cast<uint8_t>(px ^ fg);
      } else {
        px = static_cast<uint8_t>(ink ? fg : 0);
      }
    }
  }
  g_screen.cellChars[row - 1][col - 1] = c;
}

void PutPrintable(uint8_t c) {
  DisplayModel& s = g_screen;
  // GotoCell accepts columns up to kTextCols in either mode, so in graphics the cursor can stand
  // past the end of the row.
  if (s.cursorCol > MaxColumn()) {
    s.cursorCol = 1;
    LineFeed();
  }
  // The row bits spare a search through the notes for each character. A bit may outlast its notes,
  // which costs only a search that finds nothing.
  if ((s.notedRows >> (s.cursorRow - 1)) & 1u)
    ForgetNotes(s.cursorCol, s.cursorRow, s.cursorCol, s.cursorRow);
  if (s.mode == Mode::kText) {
    s.chars[s.cursorRow - 1][s.cursorCol - 1] = c;
    s.attrs[s.cursorRow - 1][s.cursorCol - 1] = s.attribute;
  } else {
    DrawGlyphInCell(s.cursorCol, s.cursorRow, c, s.attribute);
  }
  TouchCells(s.cursorCol - 1, s.cursorRow - 1, s.cursorCol - 1, s.cursorRow - 1);
  ++s.cursorCol;
  // Wraps as soon as the last column is filled, not at the next character, so writing the last
  // cell of the last row scrolls the screen at once.
  if (s.cursorCol > MaxColumn()) {
    s.cursorCol = 1;
    LineFeed();
  }
}

}  // namespace

namespace detail {

void PutCharNoBreakCheck(uint8_t c) {
  switch (c) {
    case 7:
      if (Host* h = CurrentHost()) {
        h->Tone(800);
        h->Silence();
      }
      return;
    case 8:
      // Moves the cursor only; the character stays, and column 1 is the limit.
      if (g_screen.cursorCol > 1) --g_screen.cursorCol;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      g_screen.cursorCol = 1;
      return;
    default:
      PutPrintable(c);
  }
}

}  // namespace detail

DisplayModel& Screen() { return g_screen; }

void ResetScreen() {
  // Carried over the reset so that the number does not fall back; the fresh screen then counts as
  // a later change than what came before.
  const uint64_t generation = g_screen.generation;
  g_screen = FreshModel();
  g_screen.generation = generation;
  Touch();
}

// clang-format off
const std::array<uint32_t, 16> kCgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// clang-format on

int PaletteColour(int palette, int c) {
  // Colours 1 to 3 of the four CGA palettes; 2 and 3 are the bright forms
  // of 0 and 1.
  static constexpr int kPalettes[4][3] = {{2, 4, 6}, {3, 5, 7}, {10, 12, 14}, {11, 13, 15}};
  // Colour 0 is black in all four palettes. Palette 1 with colour 3 gives 7, palette 2 with colour
  // 1 gives 10, and a colour above 3 counts as 3.
  if (c <= 0) return 0;
  return kPalettes[palette & 3][std::min(c, 3) - 1];
}

void RenderInto(const DisplayModel& m, RgbImage& img) {
  if (m.mode == Mode::kText) {
    img.width = kTextCols * 8;
    img.height = kRows * 8;
    // Passing the same image again reuses its storage as long as the size stays the same.
    img.pixels.resize(static_cast<size_t>(img.width) * img.height);
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kTextCols; ++col) {
        const GlyphRows& g = Glyph(m.chars[row][col]);
        const uint8_t a = m.attrs[row][col];
        // The low four bits are the ink and the next three the background: 0x1E is colour 14 on 1.
        // The top bit has no effect here.
        const uint32_t fg = kCgaRgb[a & 15];
        const uint32_t bg = kCgaRgb[(a >> 4) & 7];
        for (int gy = 0; gy < 8; ++gy) {
          uint32_t* out = &img.pixels[static_cast<size_t>(row * 8 + gy) * img.width + col * 8];
          // Bit 7 of a glyph row is its leftmost pixel.
          for (int gx = 0; gx < 8; ++gx) out[gx] = ((g[gy] >> (7 - gx)) & 1) ? fg : bg;
        }
      }
    }
    return;
  }
  img.width = kGfxWidth;
  img.height = kGfxHeight;
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  uint32_t lut[4];
  for (int c = 0; c < 4; ++c) lut[c] = kCgaRgb[PaletteColour(m.palette, c)];
  for (int y = 0; y < kGfxHeight; ++y) {
    for (int x = 0; x < kGfxWidth; ++x) {
      img.pixels[static_cast<size_t>(y) * kGfxWidth + x] = lut[m.pixels[y][x] & 3];
    }
  }
}

CellRect CellRect::Union(const CellRect& o) const {
  // An empty rectangle is left out, as its corners would otherwise stretch the result.
  if (empty()) return o;
  if (o.empty()) return *this;
  return {std::min(col0, o.col0), std::min(row0, o.row0), std::max(col1, o.col1), std::max(row1, o.row1)};
}

CellRect CellRect::Whole(Mode mode) {
  return {0, 0, (mode == Mode::kText ? kTextCols : kGfxCols) - 1, kRows - 1};
}

// Writes only the pixels of `cells`; the rest of `indices` keeps what it held. A partial update
// therefore needs the buffer of the picture before it, drawn in the same mode, because the mode
// can change the row width. CellRect::Whole asks for the full picture.
void RenderIndexedInto(const DisplayModel& m, const CellRect& cells, std::vector<uint8_t>& indices) {
  const bool text = m.mode == Mode::kText;
  const int width = text ? kTextCols * 8 : kGfxWidth;
  const int cols = text ? kTextCols : kGfxCols;
  indices.resize(static_cast<size_t>(width) * kRows * 8);
  const int col0 = std::max(cells.col0, 0);
  const int col1 = std::min(cells.col1, cols - 1);
  const int row0 = std::max(cells.row0, 0);
  const int row1 = std::min(cells.row1, kRows - 1);
  for (int row = row0; row <= row1; ++row) {
    for (int gy = 0; gy < 8; ++gy) {
      const int y = row * 8 + gy;
      uint8_t* out = &indices[static_cast<size_t>(y) * width];
      if (!text) {
        uint8_t lut[4];
        for (int c = 0; c < 4; ++c) lut[c] = static_cast<uint8_t>(PaletteColour(m.palette, c));
        for (int x = col0 * 8; x < (col1 + 1) * 8; ++x) out[x] = lut[m.pixels[y][x] & 3];
        continue;
      }
      for (int col = col0; col <= col1; ++col) {
        const uint8_t g = Glyph(m.chars[row][col])[gy];
        const uint8_t a = m.attrs[row][col];
        const auto fg = static_cast<uint8_t>(a & 15);
        const auto bg = static_cast<uint8_t>((a >> 4) & 7);
        for (int gx = 0; gx < 8; ++gx) out[col * 8 + gx] = ((g >> (7 - gx)) & 1) ? fg : bg;
      }
    }
  }
}

RgbImage Render(const DisplayModel& m) {
  RgbImage img;
  RenderInto(m, img);
  return img;
}

std::string ScreenText(const DisplayModel& m) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    if (m.mode == Mode::kText) {
      for (int col = 0; col < kTextCols; ++col) cp862::AppendUtf8(cp862::ToUnicode(m.chars[row][col]), out);
    } else {
      for (int col = 0; col < kGfxCols; ++col) {
        // Only characters known to the cells are read out; lines and other drawings come out as
        // blanks.
        const int16_t c = m.cellChars[row][col];
        cp862::AppendUtf8(c < 0 ? U' ' : cp862::ToUnicode(static_cast<uint8_t>(c)), out);
      }
    }
    out.push_back('\n');
  }
  return out;
}

// ---- Display operations -------------------------------------------------

void EnterGraphics() {
  DisplayModel& s = g_screen;
  s.mode = Mode::kGraphics;
  for (auto& row : s.pixels) row.fill(0);
  for (auto& row : s.cellChars) row.fill(-1);
  s.notes.clear();
  s.notedRows = 0;
  s.palette = 0;
  s.winX1 = 0;
  s.winY1 = 0;
  s.winX2 = kGfxWidth - 1;
  s.winY2 = kGfxHeight - 1;
  s.cursorCol = 1;
  s.cursorRow = 1;
  Touch();
}

void EnterTextMode() {
  DisplayModel& s = g_screen;
  s.mode = Mode::kText;
  for (auto& row : s.chars) row.fill(' ');
  for (auto& row : s.attrs) row.fill(s.normalAttribute);
  s.notes.clear();
  s.notedRows = 0;
  s.cursorCol = 1;
  s.cursorRow = 1;
  // Unlike ClearScreen, which keeps the colours in use, this goes back to the normal attribute for
  // the cells and for what is written next.
  s.attribute = s.normalAttribute;
  Touch();
}

void SetPalette(int n) {
  // The stored pixels stay as they are and only their colours change when rendered, so the whole
  // screen has to be marked.
  g_screen.palette = n & 3;
  Touch();
}

void SetWindow(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kGfxWidth - 1);
  y2 = std::min(y2, kGfxHeight - 1);
  // After clipping, a window must span at least two pixels each way; otherwise the previous window
  // stays.
  if (x1 >= x2 || y1 >= y2) return;
  g_screen.winX1 = x1;
  g_screen.winY1 = y1;
  g_screen.winX2 = x2;
  g_screen.winY2 = y2;
}

void FillWindow(int colour) {
  FillRectAbsolute(g_screen.winX1, g_screen.winY1, g_screen.winX2, g_screen.winY2, colour);
}

// Steps from the first end to the second with an integer error term, dy being kept negative. From
// (0, 0) to (4, 2) err starts at 2 and the points are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2): both
// ends are included, and the longer side plus one is the count reserved.
std::vector<Point> LinePoints(int x1, int y1, int x2, int y2) {
  std::vector<Point> pts;
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1;
  int y = y1;
  pts.reserve(static_cast<size_t>(std::max(dx, -dy)) + 1);
  for (;;) {
    pts.push_back({x, y});
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return pts;
}

void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  PlotInWindow(LinePoints(x1, y1, x2, y2), colour);
}

// Works out one eighth of the circle and mirrors it seven times. Radius 0 is drawn as radius 1,
// which gives four points around the centre; a negative radius gives none.
std::vector<Point> CirclePoints(int cx, int cy, int r) {
  std::vector<Point> pts;
  if (r < 0) return pts;
  if (r == 0) r = 1;
  auto add = [&](int x, int y) {
    const Point p{cx + x, cy + y};
    // The mirrored points coincide where dx is 0 or equals dy, so repeats are dropped here.
    if (std::find(pts.begin(), pts.end(), p) == pts.end()) pts.push_back(p);
  };
  for (int dx = 0;; ++dx) {
    const int dy =
        static_cast<int>(std::lround(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dx) * dx)));
    // Reached at dx = r at the latest, where dy is 0, so the root is not taken of a negative
    // number.
    if (dy < dx) break;
    add(dx, dy);
    add(-dx, dy);
    add(dx, -dy);
    add(-dx, -dy);
    add(dy, dx);
    add(-dy, dx);
    add(dy, -dx);
    add(-dy, -dx);
  }
  return pts;
}

void DrawCircle(int x, int y, int r, int colour) { PlotInWindow(CirclePoints(x, y, r), colour); }

// (x, y) is the point where the arc starts, not its centre. The sign of `a` gives the direction,
// and a negative radius turns it round. Radii of 1 and 2 give no points.
std::vector<Point> ArcPoints(int x, int y, int a, int r) {
  std::vector<Point> pts;
  if (r == 0 || a == 0) return pts;
  if (r < 0) {
    r = -r;
    a = -a;
  }
  if (r <= 2) return pts;
  const bool counterClockwise = a < 0;
  int sweep = std::abs(a);
  // 400 degrees become 40, while 720 become 0 and then a full turn.
  if (sweep > 360) sweep %= 360;
  if (sweep == 0) sweep = 360;
  // Counter-clockwise arcs start at the rightmost point of their circle,
  // clockwise ones at the leftmost; both go upwards first.
  const int cx = counterClockwise ? x - r : x + r;
  const double kPi = 3.14159265358979323846;
  for (const Point& p : CirclePoints(cx, y, r)) {
    // Angle measured counter-clockwise on the screen from the +x direction.
    double theta = std::atan2(-(p.y - y), p.x - cx) * 180.0 / kPi;
    if (theta < 0) theta += 360.0;
    // Degrees travelled from the start. Clockwise arcs start at theta 180, which gives 0; the top,
    // theta 90, gives 90, and the rightmost point gives 180.
    const double along = counterClockwise ? theta : std::fmod(180.0 - theta + 360.0, 360.0);
    // The small allowance keeps an end point whose angle comes out a trace too large.
    if (along <= sweep + 1e-9 || sweep >= 360) pts.push_back(p);
  }
  return pts;
}

void DrawArc(int x, int y, int a, int r, int colour) { PlotInWindow(ArcPoints(x, y, a, r), colour); }

namespace {

// The points of an arc that is round on the 4:3 screen: a pixel is 6/5 as
// tall as it is wide there, so the arc is an ellipse of r pixels across and
// 5r/6 up and down, and an angle of the screen is an angle of the points'
// true positions. From `from` to `to` degrees, counter-clockwise from the
// +x direction; consecutive points touch, so the arc has no gaps.
std::vector<Point> RoundArcPoints(int cx, int cy, int r, int from, int to) {
  std::vector<Point> pts;
  if (r <= 0) return pts;
  while (to < from) to += 360;
  // An arc from 350 to 10 has become 350 to 370 by now, 20 degrees across the +x direction; more
  // than a full turn is cut to one.
  if (to - from > 360) to = from + 360;
  const double kPi = 3.14159265358979323846;
  // More steps than the arc has pixels: for r = 50 and 90 degrees it is 100 + 8, against a length
  // of about 79.
  const int steps = std::max(8, 8 * r * (to - from) / 360 + 8);
  for (int k = 0; k <= steps; ++k) {
    const double t = (from + (to - from) * static_cast<double>(k) / steps) * kPi / 180.0;
    const Point p{cx + static_cast<int>(std::lround(r * std::cos(t))),
                  cy - static_cast<int>(std::lround(r * 5.0 / 6.0 * std::sin(t)))};
    // The cheap test catches a step that stayed on the same pixel; the search catches earlier
    // points, such as the start of a full circle met again at its end.
    if (pts.empty() || !(pts.back() == p)) {
      if (std::find(pts.begin(), pts.end(), p) == pts.end()) pts.push_back(p);
    }
  }
  return pts;
}

}  // namespace

void DrawRoundArc(int cx, int cy, int r, int from, int to, int colour) {
  PlotInWindow(RoundArcPoints(cx, cy, r, from, to), colour);
}

void DrawRoundCircle(int cx, int cy, int r, int colour) { DrawRoundArc(cx, cy, r, 0, 360, colour); }

void GotoCell(int column, int row) {
  // A position off the screen is ignored and the cursor stays where it was.
  if (column <= 0 || row <= 0 || column > kTextCols || row > kRows) return;
  g_screen.cursorCol = column;
  g_screen.cursorRow = row;
}

void SetTextColour(int n) {
  uint8_t a = g_screen.attribute;
  // Keeps the background bits. A colour above 15 sets the top bit, which DrawGlyphInCell takes as
  // exclusive-or: 17 gives 0x81, exclusive-or with colour 1.
  a = static_cast<uint8_t>((a & 0x70) | (n & 15) | (n > 15 ? 0x80 : 0));
  g_screen.attribute = a;
}

void SetTextBackground(int n) {
  uint8_t a = g_screen.attribute;
  // Keeps the ink and the top bit; three bits are left for the background, so 9 becomes 1.
  a = static_cast<uint8_t>((a & 0x8F) | ((n & 7) << 4));
  g_screen.attribute = a;
}

void ClearScreen() {
  DisplayModel& s = g_screen;
  if (s.mode == Mode::kText) {
    for (auto& row : s.chars) row.fill(' ');
    for (auto& row : s.attrs) row.fill(s.attribute);
  } else {
    for (auto& row : s.pixels) row.fill(0);
    for (auto& row : s.cellChars) row.fill(-1);
  }
  s.notes.clear();
  s.notedRows = 0;
  s.cursorCol = 1;
  s.cursorRow = 1;
  Touch();
}

void WriteText(std::string_view s) {
  // Looked at once, before the first character, and not between characters. WriteLine calls this
  // twice and so looks twice.
  if (BreakRequested()) detail::ActOnBreak();
  for (char c : s) detail::PutCharNoBreakCheck(static_cast<uint8_t>(c));
}

void WriteChar(uint8_t c) {
  const char ch = static_cast<char>(c);
  WriteText(std::string_view(&ch, 1));
}

void WriteNumber(int n) { WriteText(std::to_string(n)); }

void WriteLine(std::string_view s) {
  WriteText(s);
  WriteText("\r\n");
}

void NoteReading(int firstColumn, int firstRow, int lastColumn, int lastRow, std::string_view text) {
  firstColumn = std::clamp(firstColumn, 1, kTextCols);
  lastColumn = std::clamp(lastColumn, firstColumn, kTextCols);
  firstRow = std::clamp(firstRow, 1, kRows);
  lastRow = std::clamp(lastRow, firstRow, kRows);
  // Must come before the new note is added, or the new note would be removed with the old ones.
  ForgetNotes(firstColumn, firstRow, lastColumn, lastRow);
  // Rows 3 to 4 set bits 2 and 3; PutPrintable and TextAtPixel look at these bits before they
  // search the notes.
  for (int r = firstRow; r <= lastRow; ++r) g_screen.notedRows |= 1u << (r - 1);
  g_screen.notes.push_back({static_cast<int16_t>(firstColumn), static_cast<int16_t>(firstRow),
                            static_cast<int16_t>(lastColumn), static_cast<int16_t>(lastRow), false,
                            std::string(text)});
}

void NoteFigure(int afterRow, std::string_view description) {
  const auto row = static_cast<int16_t>(std::clamp(afterRow, 1, kRows));
  // Column 0 is no cell, and the figure flag makes ForgetNotes pass it by, so no row bit is
  // needed. It goes when the screen is cleared, scrolled or reset, or changes mode.
  g_screen.notes.push_back({0, row, 0, row, true, std::string(description)});
}

// ---- Vector interface ---------------------------------------------------

void OpenVectorGraphics() {
  // Our vector interface needs no driver file: it draws into the same model
  // as the rest of the layer, so opening it always succeeds.
  g_screen.vectorOpen = true;
  g_screen.penColour = 3;
  g_screen.fillColour = 3;
}

void SetPenColour(int colour) { g_screen.penColour = colour & 3; }

// Screen coordinates, clipped to the whole screen; DrawLine instead counts from the window and is
// clipped to it.
void PenLine(int x1, int y1, int x2, int y2) {
  PlotPoints(LinePoints(x1, y1, x2, y2), 0, 0, 0, 0, kGfxWidth - 1, kGfxHeight - 1, g_screen.penColour);
}

void SetSolidFill(int colour) { g_screen.fillColour = colour & 3; }

void FillBar(int x1, int y1, int x2, int y2) {
  // FillRectAbsolute fills nothing when the corners are out of order, so they are sorted first.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  FillRectAbsolute(x1, y1, x2, y2, g_screen.fillColour);
}

// Paints the ink in the pen colour and leaves the pixels between as they are. The text cursor
// plays no part, and control codes are drawn as glyphs like other bytes.
void TextAtPixel(int x, int y, std::string_view s) {
  const auto colour = static_cast<uint8_t>(g_screen.penColour & 3);
  int left = kGfxWidth, top = kGfxHeight, right = -1, bottom = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    const GlyphRows& g = Glyph(c);
    const int x0 = x + static_cast<int>(i) * 8;
    for (int gy = 0; gy < 8; ++gy) {
      const int py = y + gy;
      for (int gx = 0; gx < 8; ++gx) {
        const int px = x0 + gx;
        if (!((g[gy] >> (7 - gx)) & 1) || px < 0 || py < 0 || px >= kGfxWidth || py >= kGfxHeight) continue;
        g_screen.pixels[py][px] = colour;
        left = std::min(left, px);
        top = std::min(top, py);
        right = std::max(right, px);
        bottom = std::max(bottom, py);
      }
    }
    // A character drawn exactly on the cell grid counts as written there;
    // a blank paints nothing here, so the cell keeps what it showed.
    const bool hasInk = std::any_of(g.begin(), g.end(), [](uint8_t row) { return row != 0; });
    // The sign tests are needed because -8 % 8 is also 0. At x = 16, y = 8 the character goes to
    // cellChars[1][2], and the notes on cell (3, 2), counted from 1, are forgotten.
    if (hasInk && x0 % 8 == 0 && y % 8 == 0 && x0 >= 0 && y >= 0 && x0 / 8 < kGfxCols && y / 8 < kRows) {
      g_screen.cellChars[y / 8][x0 / 8] = c;
      if ((g_screen.notedRows >> (y / 8)) & 1u) ForgetNotes(x0 / 8 + 1, y / 8 + 1, x0 / 8 + 1, y / 8 + 1);
    }
  }
  TouchPixels(left, top, right, bottom);
}

}  // namespace trig
