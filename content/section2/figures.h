// SPDX-License-Identifier: GPL-3.0-or-later
// The figures that several Section II pages share. Each draws its fixed
// display list in the text colour in force (3 on every page) and changes
// neither the colour, the palette nor the window.
#pragma once

namespace trig::section2 {

// X and Y axes crossing at (60,76), quadrant numbers 1 to 4, the origin o.
void QuadrantAxesFigure();
// Triangle with apex B, base CA, altitude BD = H, angles α, β, τ.
void GeneralTriangleFigure();
// Circle through A, B, C, D with the angles β at B and α at D on chord AC.
void InscribedAnglesFigure();
// Circle with centre B, diameter AC, radius BD and the central angle α.
void CentralAngleFigure();

}  // namespace trig::section2
