// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/display_list.h"

#include "screen/display.h"
#include "text/cp862.h"

namespace trig {

// Plays a list of steps on the one screen, each kind giving a to e its own meaning; DrawPage picks
// a page's list and hands it over here.
void Draw(std::span<const Step> steps) {
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Kind::kLine:
        DrawLine(s.a, s.b, s.c, s.d, s.e);
        break;
      case Step::Kind::kCircle:
        DrawCircle(s.a, s.b, s.c, s.d);
        break;
      case Step::Kind::kArc:
        DrawArc(s.a, s.b, s.c, s.d, s.e);
        break;
      case Step::Kind::kLabel:
        GotoCell(s.a, s.b);
        WriteText(Cp(s.text));
        break;
      case Step::Kind::kTextColour:
        SetTextColour(s.a);
        break;
      case Step::Kind::kFigure:
        // The figure finishes before the next step, so a text colour it sets carries over to later
        // labels.
        if (s.figure != nullptr) s.figure();
        break;
    }
  }
}

void DrawPage(std::span<const PageDrawing> drawings, int page) {
  for (const PageDrawing& d : drawings) {
    if (d.page == page) {
      Draw(d.steps);
      // The first entry for a page wins.
      return;
    }
  }
}

}  // namespace trig
