// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/section2/figures.h"

#include "screen/display_list.h"

namespace trig::section2 {

namespace {

// clang-format off

// The origin (60,76); X axis from x = 24 to 96, Y axis from y = 41 to 111.
constexpr Step kQuadrantAxes[] = {
    Label(2, 10, "-X         X"),
    Label(8, 5, "Y"),
    Label(7, 15, "-Y"),
    Label(4, 6, "2       1"),      // quadrants 2 and 1
    Label(4, 14, "3       4"),     // quadrants 3 and 4
    Line(24, 76, 96, 76, 3),       // X axis
    Line(60, 41, 60, 111, 3),      // Y axis
    Label(8, 10, "o"),             // repaints the crossing of the axes
};

// Apex B (68,33), C (17,68), A (103,68), foot of the altitude D (68,68).
constexpr Step kGeneralTriangle[] = {
    Label(9, 4, "B"),
    Label(2, 9, "C           A"),
    Label(7, 10, "b D"),
    Label(5, 8, "τ     α"),
    Label(6, 6, "a     c"),
    Line(17, 68, 103, 68, 3),      // base CA
    Line(17, 68, 68, 33, 3),       // side CB
    Line(68, 33, 103, 68, 3),      // side BA
    Line(68, 33, 68, 68, 3),       // altitude BD
    Label(9, 6, "β"),              // cuts the altitude
    Label(8, 8, "H"),
};

// Circle about (60,120), radius 48, through A (70,74), B (21,145),
// C (105,138), D (41,165); β at B and α at D stand on chord AC.
constexpr Step kInscribedAngles[] = {
    Circle(60, 120, 48, 3),
    Line(41, 165, 70, 74, 3),      // chord DA
    Line(41, 165, 105, 138, 3),    // chord DC
    Line(21, 145, 70, 74, 2),      // chord BA
    Line(21, 145, 105, 138, 2),    // chord BC
    Line(70, 74, 105, 138, 3),     // chord AC
    Label(6, 22, "D"),
    Label(10, 9, "A"),
    Label(2, 19, "B"),
    Label(14, 18, "C"),
    Label(12, 13, "b"),
    Label(4, 18, "β"),
    Label(7, 20, "α"),
};

// Centre B (70,128), radius 48; diameter AC, radius BD to D (96,90). Five
// arcs from C with centres near B thicken the arc CD into a band.
constexpr Step kCentralAngle[] = {
    Label(3, 16, "A"),
    Label(10, 16, "α"),
    Circle(70, 128, 48, 3),
    Line(22, 128, 118, 128, 3),    // diameter AC
    Line(70, 128, 96, 90, 3),      // radius BD
    Label(16, 16, "C"),
    Label(9, 17, "B"),
    Label(13, 11, "D"),
    Arc(118, 128, -53, 47, 2),
    Arc(118, 128, -54, 48, 2),
    Arc(118, 128, -55, 49, 2),
    Arc(118, 128, -56, 46, 2),
    Arc(118, 128, -56, 45, 2),
};

// clang-format on

}  // namespace

void QuadrantAxesFigure() { Draw(kQuadrantAxes); }
void GeneralTriangleFigure() { Draw(kGeneralTriangle); }
void InscribedAnglesFigure() { Draw(kInscribedAngles); }
void CentralAngleFigure() { Draw(kCentralAngle); }

}  // namespace trig::section2
