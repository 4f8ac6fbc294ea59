// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter title cards: a colour-2 screen with the course's card frame
// and the chapter's own lines, shown for a fixed pause.

#include <algorithm>
#include <string_view>

#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"

namespace trig {

namespace {

constexpr int kCardPauseMs = 2750;

}  // namespace

void DrawCardFrame() {
  EnterGraphics();
  SetPalette(2);
  FillWindow(2);
  // No colour is set here: every path to a card leaves a text attribute
  // whose two low bits select colour 3.
  WritePlaced("card.frame");
}

void ShowChapterCard(int chapter) {
  const ChapterData* data = Course().Chapter(chapter);
  if (data == nullptr) return;
  DrawCardFrame();
  SetTextColour(3);
  int first = 25, last = 1;
  for (const PlacedText& line : data->card) {
    WritePlaced(line);
    first = std::min<int>(first, line.row);
    last = std::max<int>(last, line.row);
  }
  // The card reads as one line: its number and name, not letter by letter.
  if (first <= last) NoteReading(1, first, 40, last, data->cardReading);
  // A course whose pauses end at a key lets a student who has read the
  // card go on, without the key also turning the page after it.
  if (Course().settings.pauseKeysEnd) {
    PauseUntilKey(kCardPauseMs);
  } else {
    Pause(kCardPauseMs);
  }
}

}  // namespace trig
