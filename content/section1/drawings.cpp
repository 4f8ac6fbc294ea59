// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/section1/drawings.h"

#include <span>

#include "content/section1/figures.h"
#include "screen/display_list.h"

namespace trig::section1 {

namespace {

// clang-format off

// Every drawing starts and ends with the text colour at 3. The marks sit
// among the page's text lines, which are already on the screen: a label
// repaints its cell of the line, a bar is drawn over the line.

// A right triangle of the page's own, right angle at (116,152), with the
// Hebrew words for hypotenuse and leg (display order), then two bars in
// text rows 18 and 22.
constexpr Step kPage02[] = {
    Label(5, 16, "רתי"),           // hypotenuse
    Line(116, 82, 116, 152, 3),    // vertical leg
    Line(116, 152, 16, 152, 3),    // base
    Line(16, 152, 116, 82, 3),     // hypotenuse
    Label(16, 16, "בצינ"),         // leg, right of the vertical leg
    Label(8, 19, "בצינ"),          // leg, just above the base
    Line(200, 138, 248, 138, 3),
    Line(56, 170, 80, 170, 3),
};

constexpr Step kPage03[] = {
    Line(56, 164, 72, 164, 3),
    Line(96, 164, 120, 164, 3),
    Figure(OnePerpendicularFigure),
};

// The bar at y = 116 with "4.2" above and "6" below is the fraction 4.2/6.
constexpr Step kPage04[] = {
    Line(152, 116, 168, 116, 3),
    Line(192, 116, 216, 116, 3),
    Label(20, 8, "4.2"),
    Label(20, 9, "6"),
    Label(25, 14, "4.2"),
    Label(26, 16, "6"),
    Figure(TwoPerpendicularsFigure),
};

// "4.9" over "7" about the bar at y = 92.
constexpr Step kPage05[] = {
    Label(25, 11, "4.9"),
    Label(26, 13, "7"),
    Line(152, 92, 168, 92, 3),
    Line(192, 92, 216, 92, 3),
    Label(21, 19, "α"),
    Figure(ThreePerpendicularsFigure),
};

constexpr Step kPage06[] = {
    Line(224, 74, 272, 74, 3),
    Line(208, 138, 240, 138, 3),
    Label(34, 11, "α"),
    Label(5, 15, "α"),
    Label(17, 19, "α"),
    Label(25, 21, "α"),
    Figure(RightTriangleFigure),
};

// Marks only, no figure.
constexpr Step kPage07[] = {
    Line(56, 44, 172, 44, 3),
    Line(120, 148, 192, 148, 3),
    Label(18, 10, "α"),
    Label(19, 16, "α"),
    Label(12, 19, "α"),
};

// Pages 9 to 14 point two arrowheads, in colour 2, at the sides of
// RightTriangleFigure whose ratio is the page's function.
constexpr Step kArrowAtA = Label(14, 9, "►");   // left of side a (x = 112)
constexpr Step kArrowAtB = Label(10, 12, "▼");  // above side b (y = 100)
constexpr Step kArrowAtC = Label(9, 10, "▲");   // below side c

// Tangent, a over b. The box frames text rows 5 and 6; α comes last.
constexpr Step kPage09[] = {
    Line(174, 30, 299, 30, 3),
    Line(174, 48, 299, 48, 3),
    Line(174, 30, 174, 48, 3),
    Line(299, 30, 299, 48, 3),
    Figure(RightTriangleFigure),
    TextColour(2),
    kArrowAtA,
    kArrowAtB,
    TextColour(3),
    Label(13, 20, "α"),
};

// Sine, a over c.
constexpr Step kPage10[] = {
    Label(13, 20, "α"),
    Figure(RightTriangleFigure),
    TextColour(2), kArrowAtA, kArrowAtC, TextColour(3),
};

// Cosecant, c over a.
constexpr Step kPage11[] = {
    Label(13, 20, "α"),
    Figure(RightTriangleFigure),
    TextColour(2), kArrowAtC, kArrowAtA, TextColour(3),
};

// Cosine, b over c.
constexpr Step kPage12[] = {
    Label(13, 20, "α"),
    Figure(RightTriangleFigure),
    TextColour(2), kArrowAtB, kArrowAtC, TextColour(3),
};

// Cotangent; its α stands one row higher and one column further right.
constexpr Step kPage13[] = {
    Label(14, 19, "α"),
    Figure(RightTriangleFigure),
    TextColour(2), kArrowAtA, kArrowAtB, TextColour(3),
};

// Secant, c over b.
constexpr Step kPage14[] = {
    Label(13, 20, "α"),
    Figure(RightTriangleFigure),
    TextColour(2), kArrowAtC, kArrowAtB, TextColour(3),
};

// A box around text row 13.
constexpr Step kPage19[] = {
    Line(62, 94, 298, 94, 3),
    Line(62, 106, 298, 106, 3),
    Line(62, 94, 62, 106, 3),
    Line(298, 94, 298, 106, 3),
};

constexpr Step kPage20[] = {
    Line(64, 82, 112, 82, 3),
};

constexpr Step kPage21[] = {
    Line(224, 50, 304, 50, 3),
    Line(96, 74, 128, 74, 3),
    Line(96, 114, 128, 114, 3),
};

// Pages 25 to 30 solve right triangles: symbols, bars, then the triangle.
constexpr Step kPage25[] = {
    Label(29, 7, "α"),
    Label(21, 9, "β"),
    Label(26, 9, "α"),
    Label(37, 9, "β"),
    Label(26, 13, "α"),
    Line(144, 42, 280, 42, 3),
    Line(160, 132, 173, 132, 3),
    Line(112, 155, 160, 155, 3),
    Figure(RightTriangleFigure),
};

constexpr Step kPage26[] = {
    Label(26, 6, "α"),
    Line(176, 108, 221, 108, 3),
    Figure(RightTriangleFigure),
};

constexpr Step kPage27[] = {
    Label(28, 7, "α"),
    Label(21, 9, "β"),
    Label(26, 9, "α"),
    Label(35, 9, "β"),
    Label(26, 13, "α"),
    Line(142, 42, 270, 42, 3),
    Line(158, 132, 174, 132, 3),
    Figure(RightTriangleFigure),
};

constexpr Step kPage28[] = {
    Label(26, 7, "α"),
    Line(160, 84, 173, 84, 3),
    Figure(RightTriangleFigure),
};

constexpr Step kPage29[] = {
    Label(37, 9, "α"),
    Label(24, 10, "α"),
    Label(21, 13, "α"),
    Label(22, 16, "β"),
    Label(27, 16, "α"),
    Label(37, 16, "β"),
    Label(11, 20, "α"),
    Line(144, 42, 280, 42, 3),
    Line(216, 76, 229, 76, 3),
    Line(168, 156, 185, 156, 3),
    Line(208, 156, 248, 156, 3),
    Figure(RightTriangleFigure),
};

constexpr Step kPage30[] = {
    Label(37, 9, "α"),
    Label(24, 10, "α"),
    Label(21, 13, "α"),
    Label(22, 15, "β"),
    Label(27, 15, "α"),
    Label(37, 15, "β"),
    Label(24, 18, "α"),
    Line(152, 42, 280, 42, 3),
    Line(216, 76, 232, 76, 3),
    Line(96, 155, 112, 155, 3),
    Figure(RightTriangleFigure),
};

constexpr Step kPage32[] = {
    Label(5, 14, "α+β"),
};

constexpr Step kPage33[] = {
    Line(184, 42, 304, 42, 3),
    Label(8, 7, "β"),
    Label(15, 7, "α"),
    Label(25, 8, "β"),
    Label(32, 8, "α"),
    Label(8, 11, "β"),
    Label(15, 11, "α"),
    Label(25, 12, "β"),
    Label(32, 12, "α"),
};

// Pages 37 to 40: α in the text lines, then a family of triangles.
constexpr Step kPage37[] = {
    Label(24, 7, "α"),
    Label(25, 15, "α"),
    Label(23, 17, "α"),
    Label(30, 19, "α"),
    Label(33, 21, "α"),
    Figure(EqualHypotenusesFigure),
};

constexpr Step kPage38[] = {
    Label(18, 5, "α"),
    Label(28, 15, "α"),
    Figure(EqualHypotenusesFigure),
};

constexpr Step kPage39[] = {
    Label(31, 15, "α"),
    Label(18, 17, "α"),
    Label(12, 19, "α"),
    Label(31, 19, "α"),
    Figure(CommonLegFigure),
};

constexpr Step kPage40[] = {
    Label(28, 5, "α"),
    Figure(CommonLegFigure),
};

// A table of six columns: header band between y = 62 and 74, a double rule
// at 74 and 76, body to 172. The horizontals stop at x = 273; the right
// border is the vertical at x = 274.
constexpr Step kPage41[] = {
    Line(14, 62, 273, 62, 3),
    Line(14, 74, 273, 74, 3),
    Line(14, 76, 273, 76, 3),
    Line(14, 172, 273, 172, 3),
    Line(14, 62, 14, 172, 3),
    Line(68, 62, 68, 172, 3),
    Line(84, 62, 84, 172, 3),
    Line(140, 62, 140, 172, 3),
    Line(196, 62, 196, 172, 3),
    Line(252, 62, 252, 172, 3),
    Line(274, 62, 274, 172, 3),
    Label(33, 15, "~"),           // last column
    Label(10, 17, "~"),           // one-cell column
    Label(33, 19, "~"),
    Label(10, 21, "~"),
};

constexpr Step kPage42[] = {
    Label(20, 11, "α"),
    Line(264, 50, 304, 50, 3),
};

// clang-format on

// Pages 1, 8, 15 to 18, 22, 24 and 34 to 36 have no drawing; the drill
// pages 23 and 31 draw their own.
constexpr PageDrawing kDrawings[] = {
    {2, kPage02},  {3, kPage03},  {4, kPage04},  {5, kPage05},  {6, kPage06},  {7, kPage07},
    {9, kPage09},  {10, kPage10}, {11, kPage11}, {12, kPage12}, {13, kPage13}, {14, kPage14},
    {19, kPage19}, {20, kPage20}, {21, kPage21}, {25, kPage25}, {26, kPage26}, {27, kPage27},
    {28, kPage28}, {29, kPage29}, {30, kPage30}, {32, kPage32}, {33, kPage33}, {37, kPage37},
    {38, kPage38}, {39, kPage39}, {40, kPage40}, {41, kPage41}, {42, kPage42},
};

}  // namespace

void DrawPageDrawing(int page) { DrawPage(kDrawings, page); }

}  // namespace trig::section1
