// SPDX-License-Identifier: GPL-3.0-or-later
// The page drawings of Section I: what each page draws after its lines.
#pragma once

namespace trig::section1 {

// Draws the drawing of `page` (2 to 42); pages without one draw nothing.
void DrawPageDrawing(int page);

}  // namespace trig::section1
