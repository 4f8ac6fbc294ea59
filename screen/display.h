// SPDX-License-Identifier: GPL-3.0-or-later
// The screen and keyboard layer: the display model of a CGA-class PC and
// the operations every screen of the course is drawn with.
//
// The model keeps exactly what the original machine kept: in text mode 80 x
// 25 cells of character and attribute, in graphics mode 320 x 200 pixels of
// two bits each, plus the palette, the graphics window, the text cursor and
// the attribute. Nothing is converted to RGB until a host presents it
// (Render below), so drawing code and tests see what the program knew.
//
// All operations are free functions on the one screen of the program, as the
// course's procedures expect. Coordinates and colours are those of the PC:
// text cells (column, row) from 1, pixels (x, y) from 0 with y downwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trig {

enum class Mode { kText, kGraphics };

inline constexpr int kTextCols = 80;
inline constexpr int kRows = 25;
inline constexpr int kGfxCols = 40;
inline constexpr int kGfxWidth = 320;
inline constexpr int kGfxHeight = 200;

// The attribute the screen had at start-up (light grey on black).
inline constexpr uint8_t kNormalAttribute = 7;
// The text colour in force at start-up, as in colour text mode 3 (yellow).
inline constexpr uint8_t kStartupAttribute = 14;

// What the program says a part of the screen reads, in the words of its
// source (UTF-8, logical order), for screen readers and text exports: a
// line of a page, a menu, a verdict. Its cells, counted from 1, are read
// as this text instead of what they show; text written into any of them
// later takes the note away. A figure's note names no cells: it is read
// after row `firstRow` and lasts until the screen is cleared.
struct ReadingNote {
  int16_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
  bool figure = false;
  std::string text;
};

struct DisplayModel {
  Mode mode = Mode::kText;
  // Text mode cells.
  std::array<std::array<uint8_t, kTextCols>, kRows> chars{};
  std::array<std::array<uint8_t, kTextCols>, kRows> attrs{};
  // Graphics mode pixels, colours 0 to 3.
  std::array<std::array<uint8_t, kGfxWidth>, kGfxHeight> pixels{};
  // For readable shots: the character last written into each graphics cell
  // since the screen was cleared, or -1.
  std::array<std::array<int16_t, kGfxCols>, kRows> cellChars{};
  int palette = 0;
  int winX1 = 0, winY1 = 0, winX2 = kGfxWidth - 1, winY2 = kGfxHeight - 1;
  int cursorCol = 1, cursorRow = 1;  // counted from 1
  uint8_t attribute = kStartupAttribute;
  uint8_t normalAttribute = kNormalAttribute;
  // Vector interface state.
  int penColour = 3;
  int fillColour = 3;
  bool vectorOpen = false;
  // Bumped on every change, so hosts present only when something changed.
  uint64_t generation = 0;
  // The generation of the last change to each row and each column of cells
  // (8 x 8 pixels in either mode; graphics mode uses the first 40 columns),
  // so that a host can redraw only what changed since it last presented.
  // A change that bumps the generation without marking any counts as a
  // change of the whole screen.
  std::array<uint64_t, kRows> rowChanged{};
  std::array<uint64_t, kTextCols> colChanged{};
  // What the screen reads as, where the program said (ReadingNote), and
  // the rows that text notes may cover (bit r - 1 for row r), so that
  // writing a character on any other row need not look at them.
  std::vector<ReadingNote> notes;
  uint32_t notedRows = 0;
};

// The program's one screen. Tests may inspect and reset it.
DisplayModel& Screen();
// Back to the state of a freshly started machine (text mode, cleared).
void ResetScreen();

// The 16 CGA colours as 0xRRGGBB.
extern const std::array<uint32_t, 16> kCgaRgb;
// The CGA colour index (0 to 15) that graphics colour c (0 to 3) shows under
// palette p.
int PaletteColour(int palette, int c);

// Cells from (col0, row0) to (col1, row1) inclusive, counted from 0; each is
// 8 x 8 pixels of the model's picture in either mode.
struct CellRect {
  int col0 = 0, row0 = 0, col1 = -1, row1 = -1;

  bool empty() const { return col1 < col0 || row1 < row0; }
  // The smallest rectangle holding this one and `other`.
  CellRect Union(const CellRect& other) const;
  // Every cell of a screen in mode `mode`.
  static CellRect Whole(Mode mode);
  bool operator==(const CellRect&) const = default;
};

// The model as RGB pixels at its native size: 320 x 200 in graphics mode,
// 640 x 200 in text mode (80 cells of 8 x 8). No cursor is drawn.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
};
RgbImage Render(const DisplayModel& model);
void RenderInto(const DisplayModel& model, RgbImage& image);

// The pixels of `cells` as CGA colour indices (0 to 15, kCgaRgb's) into
// `indices`, the whole picture at native size row by row as Render lays it
// out (resized to fit the mode); the rest is left as it was.
void RenderIndexedInto(const DisplayModel& model, const CellRect& cells, std::vector<uint8_t>& indices);

// The 25 rows of the screen as readable UTF-8 text: the 80 cells of each row
// in text mode, the 40 characters last written into each cell in graphics
// mode (a blank where none was).
std::string ScreenText(const DisplayModel& model);

// ---- Display operations -------------------------------------------------

void EnterGraphics();
void EnterTextMode();
void SetPalette(int n);
void SetWindow(int x1, int y1, int x2, int y2);
void FillWindow(int colour);
void DrawLine(int x1, int y1, int x2, int y2, int colour);
void DrawCircle(int x, int y, int r, int colour);
void DrawArc(int x, int y, int a, int r, int colour);
// A circle and an arc that are round on the 4:3 screen, where a pixel is
// taller than it is wide: r pixels across from the centre (cx, cy), 5r/6 up
// and down; the arc from `from` to `to` degrees as the screen shows them,
// counter-clockwise from the +x direction.
void DrawRoundCircle(int cx, int cy, int r, int colour);
void DrawRoundArc(int cx, int cy, int r, int from, int to, int colour);
void GotoCell(int column, int row);
void SetTextColour(int n);
void SetTextBackground(int n);
void ClearScreen();
// Strings are code page 862 bytes; Cp() (text/cp862.h) converts literals.
void WriteText(std::string_view s);
void WriteChar(uint8_t c);
void WriteNumber(int n);
void WriteLine(std::string_view s);
// Notes that cells (columns and rows from 1, inclusive) read as `text`,
// in place of any earlier note on them; an empty text reads as nothing.
void NoteReading(int firstColumn, int firstRow, int lastColumn, int lastRow, std::string_view text);
// Notes a figure's description, read after row `afterRow`.
void NoteFigure(int afterRow, std::string_view description);

// ---- Keyboard, time and sound -------------------------------------------

// One key: an ordinary key gives its code; an extended key 27, and its scan
// code on the next read at once.
uint8_t ReadMenuKey();
// As ReadMenuKey, but an extended key gives 0 first.
uint8_t ReadRawKey();
// Line input with echo, then a whole number from the line. A text that is
// not a whole number in 16-bit range gives nullopt.
std::optional<int16_t> ReadNumber();
void Pause(int ms);
// Waits `ms` milliseconds or until a key is pressed; the keys pressed
// meanwhile are dropped, not kept for the next read.
void PauseUntilKey(int ms);
void Tone(int hz);
void Silence();

// ---- The vector interface used by the line editor ------------------------

void OpenVectorGraphics();
void SetPenColour(int colour);
void PenLine(int x1, int y1, int x2, int y2);
void SetSolidFill(int colour);
void FillBar(int x1, int y1, int x2, int y2);
// Sets only the glyph pixels, in the pen colour.
void TextAtPixel(int x, int y, std::string_view s);

// ---- Helpers ------------------------------------------------------------

// The pixel sequences of the drawing algorithms, apart from any surface, so
// that they can be tested as lists of points. Coordinates are relative.
struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};
std::vector<Point> LinePoints(int x1, int y1, int x2, int y2);
std::vector<Point> CirclePoints(int cx, int cy, int r);
std::vector<Point> ArcPoints(int x, int y, int a, int r);

}  // namespace trig
