// SPDX-License-Identifier: GPL-3.0-or-later
// The closing page of a section: the course's farewell and its imprint on
// a yellow panel.
#include "pages/closing_page.h"

#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"

namespace trig {

void ClosingPage(StudyState& state, const PageEntry& /*entry*/) {
  state.chapterTitle = Course().Text("closing.title").text;
  BeginPage(state);
  WritePlaced("closing.text");
  SetWindow(21, 124, 173, 154);
  FillWindow(3);
  SetTextColour(31);
  WritePlaced("closing.imprint");
  AwaitPageKey(state);
  EnterTextMode();
}

}  // namespace trig
