// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed display lists: the figures and page drawings of the course as data.
//
// A figure or page drawing is a list of steps drawn in order: lines,
// circles and arcs in pixels of the whole 320 x 200 screen, characters
// written into text cells, a change of text colour, or another figure with
// all of its steps. The order matters: a character repaints its whole 8 x 8
// cell, so a label written after a line cuts the line inside that cell, and
// a line drawn after a label crosses it.
//
// Lists read like the tables they come from:
//
//   constexpr Step kPage19[] = {
//       Line(62, 94, 298, 94, 3),
//       Label(13, 20, "α"),
//       TextColour(2),
//       Figure(RightTriangleFigure),
//   };
#pragma once

#include <span>
#include <string_view>

namespace trig {

struct Step {
  enum class Kind { kLine, kCircle, kArc, kLabel, kTextColour, kFigure };
  Kind kind;
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  // Label text in UTF-8, display order; converted to code page 862 when drawn.
  std::string_view text{};
  void (*figure)() = nullptr;
};

constexpr Step Line(int x1, int y1, int x2, int y2, int colour) {
  return {Step::Kind::kLine, x1, y1, x2, y2, colour};
}
constexpr Step Circle(int x, int y, int r, int colour) { return {Step::Kind::kCircle, x, y, r, colour}; }
// DrawArc(x, y, angle, r, colour): the arc starts at (x, y).
constexpr Step Arc(int x, int y, int angle, int r, int colour) {
  return {Step::Kind::kArc, x, y, angle, r, colour};
}
// GotoCell(column, row) and WriteText(text) in the text colour in force.
constexpr Step Label(int column, int row, std::string_view text) {
  return {Step::Kind::kLabel, column, row, 0, 0, 0, text};
}
constexpr Step TextColour(int colour) { return {Step::Kind::kTextColour, colour}; }
constexpr Step Figure(void (*figure)()) { return {Step::Kind::kFigure, 0, 0, 0, 0, 0, {}, figure}; }

// Draws the steps in order.
void Draw(std::span<const Step> steps);

// The drawings of a set of pages: which list each page draws.
struct PageDrawing {
  int page;
  std::span<const Step> steps;
};

// Draws the list of `page`, or nothing when the page has none.
void DrawPage(std::span<const PageDrawing> drawings, int page);

}  // namespace trig
