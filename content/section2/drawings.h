// SPDX-License-Identifier: GPL-3.0-or-later
// The page drawings of Section II: what each page draws after its lines.
#pragma once

namespace trig::section2 {

// Draws the drawing of `page` (43 to 82); pages without one draw nothing.
void DrawPageDrawing(int page);

}  // namespace trig::section2
