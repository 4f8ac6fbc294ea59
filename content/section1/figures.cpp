// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/section1/figures.h"

#include "screen/display_list.h"

namespace trig::section1 {

namespace {

// clang-format off

// Vertex A (24,116); ray AC along y = 116, ray AB up at 45 degrees to
// (100,40); D (76,64) on AB above E (76,116) on AC.
constexpr Step kOnePerpendicular[] = {
    Label(10, 8, "D"),
    Line(24, 116, 128, 116, 3),   // ray AC
    Line(24, 116, 100, 40, 3),    // ray AB
    Label(3, 15, "A"),
    Label(10, 16, "E"),
    Label(17, 15, "C"),
    Label(14, 5, "B"),
    Line(76, 116, 76, 64, 3),     // perpendicular ED
    Label(6, 14, "α"),
};

// Adds F (85,55) on AB above G (85,116). Its own top label comes first.
constexpr Step kTwoPerpendiculars[] = {
    Label(11, 7, "F"),
    Figure(OnePerpendicularFigure),
    Line(85, 116, 85, 55, 3),     // perpendicular GF
    Label(11, 16, "G"),
};

// Adds H above I (93,116); IH stops at y = 45, two pixels above AB.
constexpr Step kThreePerpendiculars[] = {
    Label(12, 6, "H"),
    Figure(TwoPerpendicularsFigure),
    Line(93, 116, 93, 45, 3),     // perpendicular IH
    Label(12, 16, "I"),
};

// A (24,100), C (112,100), B (112,32); the right angle at C.
constexpr Step kRightTriangle[] = {
    Line(24, 100, 112, 100, 3),   // side b = AC
    Line(24, 100, 112, 32, 3),    // side c = AB, the hypotenuse
    Line(112, 100, 112, 32, 3),   // side a = CB
    Label(3, 13, "A"),
    Label(16, 13, "C"),
    Label(15, 4, "B"),
    Label(10, 14, "b"),
    Label(9, 8, "c"),
    Label(16, 9, "a"),
    Label(6, 12, "α"),
    Label(14, 6, "β"),
};

// Three right triangles from A (28,143) with hypotenuses of about 90
// pixels, so that C, D and E lie close to one quarter circle about A.
constexpr Step kEqualHypotenuses[] = {
    Label(4, 19, "A   F   G B"),
    Label(8, 7, "E"),
    Label(13, 10, "D"),
    Label(15, 13, "C"),
    Line(28, 143, 118, 143, 3),   // base AFGB
    Line(28, 143, 28, 54, 3),     // upright at A
    Line(28, 143, 107, 100, 3),   // hypotenuse AC
    Line(107, 100, 107, 143, 3),  // leg CB
    Line(28, 143, 92, 80, 2),     // hypotenuse AD
    Line(92, 80, 92, 143, 2),     // leg DG
    Line(28, 143, 56, 58, 1),     // hypotenuse AE
    Line(56, 58, 56, 143, 1),     // leg EF
    Label(5, 17, "α"),
};

// Right angle at B (24,132); common leg BA to A (86,132); C, D, E on the
// upright at B.
constexpr Step kCommonLeg[] = {
    Label(3, 17, "B        A"),
    Label(3, 13, "C"),
    Label(3, 9, "D"),
    Label(3, 5, "E"),
    Line(24, 132, 86, 132, 3),    // common leg BA
    Line(24, 132, 24, 40, 3),     // upright BE through C and D
    Line(86, 132, 24, 100, 3),    // hypotenuse AC
    Line(86, 132, 24, 70, 2),     // hypotenuse AD
    Line(86, 132, 24, 40, 1),     // hypotenuse AE
    Label(9, 16, "α"),
};

// clang-format on

}  // namespace

void OnePerpendicularFigure() { Draw(kOnePerpendicular); }
void TwoPerpendicularsFigure() { Draw(kTwoPerpendiculars); }
void ThreePerpendicularsFigure() { Draw(kThreePerpendiculars); }
void RightTriangleFigure() { Draw(kRightTriangle); }
void EqualHypotenusesFigure() { Draw(kEqualHypotenuses); }
void CommonLegFigure() { Draw(kCommonLeg); }

}  // namespace trig::section1
