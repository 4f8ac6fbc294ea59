// SPDX-License-Identifier: GPL-3.0-or-later
// The figures that several Section I pages share. Each draws its fixed
// display list in the text colour in force (3 on every page) and changes
// neither the colour, the palette nor the window.
#pragma once

namespace trig::section1 {

// Angle α at A between rays AC and AB, with the perpendicular DE.
void OnePerpendicularFigure();
// As above, plus the perpendicular FG.
void TwoPerpendicularsFigure();
// As above, plus the perpendicular IH.
void ThreePerpendicularsFigure();
// Right triangle ABC, right angle at C, sides a, b, c, angles α, β.
void RightTriangleFigure();
// Three right triangles from A with hypotenuses of about 90 pixels.
void EqualHypotenusesFigure();
// Three right triangles on the common leg BA.
void CommonLegFigure();

}  // namespace trig::section1
