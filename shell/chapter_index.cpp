// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter index of each section: a text screen of the section's
// chapters and sub-chapters with their first pages; the student types a
// number, and the section driver runs the page loop from there.

#include "shell/chapter_index.h"

#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"

namespace trig {

namespace {

constexpr int16_t kLeaveIndex = 99;

}  // namespace

void ChapterIndexMenu(StudyState& state) {
  const Section& section = *state.section;
  DrawMenuFrame();
  SetTextBackground(7);
  SetTextColour(0);
  WritePlaced(section.indexTitle);
  WritePlaced("index.header");
  const PlacedText& first = Course().Text("index.lines");
  int row = first.row;
  for (const IndexLine& line : section.index) {
    GotoCell(first.column, row++);
    WriteText(line.text);
  }
  SetTextBackground(0);
  SetTextColour(7);
  WritePlaced("index.ask");
  WritePlaced("index.leave");
  for (;;) {
    GotoPlaced("index.cursor");
    WriteText("  ");
    GotoPlaced("index.cursor");
    // A text that is not a whole number names no chapter: 0 leads nowhere.
    state.chapterChoice = ReadNumber().value_or(0);
    for (const IndexLine& line : section.index) {
      if (line.number != 0 && line.number == state.chapterChoice) {
        state.page = line.page;
        return;
      }
    }
    if (state.chapterChoice == kLeaveIndex) {
      state.page = 0;
      state.menuKey = '0';
      return;
    }
    GotoPlaced("index.no-such");
    Tone(990);
    Pause(100);
    Silence();
    WriteText(Course().Text("index.no-such").text);
  }
}

}  // namespace trig
