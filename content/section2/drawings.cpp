// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/section2/drawings.h"

#include <span>

#include "content/section2/figures.h"
#include "screen/display_list.h"

namespace trig::section2 {

namespace {

// clang-format off

// The drawings run after the page's text lines: a label repaints its cell
// of a line, blanks included; a bar is drawn over the line. Bars at
// y = 8·row − 4 run through the middle of a text row, those at
// y = 8·row − 6 on its third pixel line. Labels are in text colour 3.

constexpr Step kPage43[] = {
    Line(288, 98, 312, 98, 3),
};

// The signs of X and Y in each quadrant; the Y axis of the figure runs
// through the blank column 8 of both labels.
constexpr Step kPage44[] = {
    Line(216, 42, 302, 42, 3),
    Label(4, 8, "-XY   YX"),
    Label(4, 12, "-X-Y -YX"),
    Figure(QuadrantAxesFigure),
};

// A ray into the first quadrant and an arc of 280° about the origin (60,76)
// from the positive X axis, ending at about (64,99) beside the ►.
constexpr Step kPage45[] = {
    Figure(QuadrantAxesFigure),
    Line(60, 76, 92, 44, 3),
    Label(9, 13, "►"),
    Arc(83, 76, -280, 23, 3),
};

// Pages 46 to 49: the ray moves from quadrant to quadrant and the arc of
// radius 15 about the origin grows by a quarter turn each page.
constexpr Step kPage46[] = {
    Line(224, 50, 302, 50, 3),
    Figure(QuadrantAxesFigure),
    Line(60, 76, 92, 44, 3),
    Arc(75, 76, -90, 15, 2),
};

constexpr Step kPage47[] = {
    Line(240, 42, 302, 42, 3),
    Figure(QuadrantAxesFigure),
    Line(60, 76, 28, 44, 3),
    Arc(75, 76, -180, 15, 2),
};

constexpr Step kPage48[] = {
    Line(224, 42, 302, 42, 3),
    Figure(QuadrantAxesFigure),
    Line(60, 76, 28, 108, 3),
    Arc(75, 76, -270, 15, 2),
};

constexpr Step kPage49[] = {
    Line(224, 42, 304, 42, 3),
    Figure(QuadrantAxesFigure),
    Line(60, 76, 92, 108, 3),
    Arc(75, 76, -360, 15, 2),
};

constexpr Step kPage50[] = {
    Line(112, 42, 294, 42, 3),
};

constexpr Step kPage51[] = {
    Line(128, 130, 152, 130, 3),
    Line(120, 162, 152, 162, 3),
};

// A table of five columns and three bands, horizontals first.
constexpr Step kPage52[] = {
    Line(22, 62, 312, 62, 3),
    Line(22, 71, 312, 71, 3),
    Line(22, 88, 312, 88, 3),
    Line(22, 146, 312, 146, 3),
    Line(22, 62, 22, 146, 3),
    Line(84, 62, 84, 146, 3),
    Line(148, 62, 148, 146, 3),
    Line(216, 62, 216, 146, 3),
    Line(268, 62, 268, 146, 3),
    Line(312, 62, 312, 146, 3),
};

constexpr Step kPage53[] = {
    Line(176, 82, 214, 82, 3),
    Line(152, 138, 192, 138, 3),
};

constexpr Step kPage59[] = {
    Line(176, 42, 280, 42, 3),
    Line(208, 130, 280, 130, 3),
};

constexpr Step kPage60[] = {
    Line(40, 164, 72, 164, 3),
    Line(112, 164, 144, 164, 3),
    Label(9, 13, "α"),
    Label(20, 13, "τ"),
    Label(8, 16, "α"),
    Label(20, 16, "τ"),
    Label(9, 18, "α"),
    Label(20, 18, "τ"),
    Label(9, 22, "α"),             // under the first bar
    Label(18, 22, "τ"),            // under the second bar
    Figure(GeneralTriangleFigure),
};

constexpr Step kPage61[] = {
    Line(32, 100, 64, 100, 3),
    Line(96, 100, 128, 100, 3),
    Line(40, 156, 72, 156, 3),
    Line(96, 156, 128, 156, 3),
    Line(152, 156, 184, 156, 3),
    Label(8, 14, "β"),             // under the bars, in order
    Label(16, 14, "τ"),
    Label(9, 21, "α"),
    Label(16, 21, "β"),
    Label(23, 21, "τ"),
};

constexpr Step kPage62[] = {
    Figure(InscribedAnglesFigure),
};

constexpr Step kPage63[] = {
    Line(64, 36, 80, 36, 3),
    Line(144, 36, 160, 36, 3),
    Line(192, 132, 207, 132, 3),
    Line(152, 156, 184, 156, 3),
    Label(7, 5, "α"),
    Label(17, 5, "α"),
    Label(28, 15, "β=α"),
    Label(23, 17, "β"),
    Label(23, 21, "β"),            // under the fourth bar
    Figure(InscribedAnglesFigure),
};

// The labels come first here; the bars of rows 9 and 14 follow.
constexpr Step kPage65[] = {
    Label(13, 5, "β"),
    Label(20, 5, "α"),
    Label(7, 10, "β"),             // under the first bar
    Label(12, 10, "α"),            // under the second bar
    Label(22, 19, "τ"),
    Label(5, 21, "τ"),
    Label(12, 21, "α"),
    Label(14, 21, "β"),
    Line(24, 68, 56, 68, 3),
    Line(64, 68, 96, 68, 3),
    Line(24, 108, 72, 108, 3),
    Line(80, 108, 128, 108, 3),
    Line(160, 108, 248, 108, 3),
};

constexpr Step kPage66[] = {
    Line(24, 44, 56, 44, 3),
    Line(64, 44, 96, 44, 3),
    Line(40, 84, 104, 84, 3),
    Line(128, 84, 224, 84, 3),
    Label(7, 7, "τ"),              // under the first bar
    Label(12, 7, "α"),             // under the second bar
    Label(13, 10, "τ"),
    Label(11, 12, "α"),            // under the third bar
};

constexpr Step kPage68[] = {
    Line(160, 42, 280, 42, 3),
};

constexpr Step kPage69[] = {
    Label(21, 17, "α"),
    Figure(GeneralTriangleFigure),
};

constexpr Step kPage70[] = {
    Label(15, 16, "2"),
    Figure(GeneralTriangleFigure),
};

constexpr Step kPage71[] = {
    Label(27, 12, "α"),
    Label(22, 14, "α"),
    Label(21, 19, "β"),
    Label(37, 21, "τ"),
    Figure(GeneralTriangleFigure),
};

// "One may say that the theorem of Pythagoras is a special case", display
// order, columns 3 to 38. The eight blanks of the second label clear
// columns 20 to 27 of row 6 between the two α.
constexpr Step kPage72[] = {
    Label(3, 16, "יטרפ הרקמ אוה סרוגתפ טפשמש רמול רשפא"),
    Label(19, 6, "α        α"),
    Label(28, 8, "α"),
};

constexpr Step kPage73[] = {
    Label(18, 10, "τ"),
    Label(19, 15, "τ"),
};

constexpr Step kPage74[] = {
    Line(72, 156, 96, 156, 3),
    Label(8, 10, "τ"),
    Label(21, 13, "τ"),
    Label(23, 15, "τ"),
    Label(11, 17, "τ"),
    Label(8, 20, "τ"),
    Label(22, 20, "τ"),
};

// A box around text row 21, columns 7 to 33.
constexpr Step kPage77[] = {
    Line(54, 158, 258, 158, 3),
    Line(54, 170, 258, 170, 3),
    Line(54, 158, 54, 170, 3),
    Line(258, 158, 258, 170, 3),
};

constexpr Step kPage78[] = {
    Label(39, 17, "α"),
    Figure(CentralAngleFigure),
};

constexpr Step kPage79[] = {
    Figure(CentralAngleFigure),
};

constexpr Step kPage80[] = {
    Label(7, 6, "π"),
    Label(37, 11, "π"),
    Label(37, 15, "π"),
};

constexpr Step kPage81[] = {
    Label(17, 16, "π"),            // under the first bar
    Line(120, 116, 144, 116, 3),
    Line(160, 116, 192, 116, 3),
    Line(120, 148, 152, 148, 3),
    Label(11, 5, "π"),
    Label(13, 12, "π"),
};

// Seven π in row 16, one in each cell of the lower band of a table of seven
// columns; the blanks between them clear the row, and the grid drawn after
// them runs through those blanks.
constexpr Step kPage82[] = {
    Line(112, 132, 128, 132, 3),   // under the π in column 16
    Label(6, 16, "π   π"),
    Label(16, 16, "π    π    π    π    π"),
    Line(22, 62, 298, 62, 3),
    Line(22, 108, 298, 108, 3),
    Line(22, 146, 298, 146, 3),
    Line(22, 62, 22, 146, 3),
    Line(60, 62, 60, 146, 3),
    Line(97, 62, 97, 146, 3),
    Line(144, 62, 144, 146, 3),
    Line(184, 62, 184, 146, 3),
    Line(224, 62, 224, 146, 3),
    Line(264, 62, 264, 146, 3),
    Line(298, 62, 298, 146, 3),
};

// clang-format on

// Pages 58, 64 and 75 have no drawing; the drill pages 57, 67, 76 and 83
// draw their own, and the highlight boxes of pages 54 to 56 go with their
// text lines.
constexpr PageDrawing kDrawings[] = {
    {43, kPage43}, {44, kPage44}, {45, kPage45}, {46, kPage46}, {47, kPage47}, {48, kPage48}, {49, kPage49},
    {50, kPage50}, {51, kPage51}, {52, kPage52}, {53, kPage53}, {59, kPage59}, {60, kPage60}, {61, kPage61},
    {62, kPage62}, {63, kPage63}, {65, kPage65}, {66, kPage66}, {68, kPage68}, {69, kPage69}, {70, kPage70},
    {71, kPage71}, {72, kPage72}, {73, kPage73}, {74, kPage74}, {77, kPage77}, {78, kPage78}, {79, kPage79},
    {80, kPage80}, {81, kPage81}, {82, kPage82},
};

}  // namespace

void DrawPageDrawing(int page) { DrawPage(kDrawings, page); }

}  // namespace trig::section2
