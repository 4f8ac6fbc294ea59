// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter index of each section: a text screen of the section's
// chapters and sub-chapters with their first pages; the student types a
// number, and the section driver runs the page loop from there.

#include "shell/chapter_index.h"

#include <string_view>

#include "screen/display.h"
#include "text/cp862.h"

namespace trig {

namespace {

// clang-format off
constexpr std::string_view kIndexHeader =
    "  ףד                        קרפ םש       קרפ-תת   קרפ `סמ ";
constexpr std::string_view kIndexAsk = " הריחבל קרפה רפסמ תא  :שקה";
constexpr std::string_view kIndexLeave = "           האיציל 99";
constexpr std::string_view kNoSuchChapter = "בוש הסנ ...יביבח הזכ קרפ ןיא";
// clang-format on

constexpr int16_t kLeaveIndex = 99;

}  // namespace

void ChapterIndexMenu(StudyState& state) {
  const ChapterIndexData& index = *state.section->index;
  DrawMenuFrame();
  GotoCell(28, 2);
  SetTextBackground(7);
  SetTextColour(0);
  WriteText(Cp(index.title));
  GotoCell(14, 5);
  WriteText(Cp(kIndexHeader));
  for (int i = 0; i < 12; ++i) {
    GotoCell(14, 7 + i);
    WriteText(Cp(index.lines[i]));
  }
  SetTextBackground(0);
  SetTextColour(7);
  GotoCell(4, 21);
  WriteText(Cp(kIndexAsk));
  GotoCell(4, 22);
  WriteText(Cp(kIndexLeave));
  for (;;) {
    GotoCell(2, 23);
    WriteText("  ");
    GotoCell(2, 23);
    // A text that is not a whole number names no chapter: 0 is in no map.
    state.chapterChoice = ReadNumber().value_or(0);
    for (const ChapterIndexEntry& e : index.map) {
      if (e.number == state.chapterChoice) {
        state.page = e.page;
        return;
      }
    }
    if (state.chapterChoice == kLeaveIndex) {
      state.page = 0;
      state.menuKey = '0';
      return;
    }
    GotoCell(35, 20);
    Tone(990);
    Pause(100);
    Silence();
    WriteText(Cp(kNoSuchChapter));
  }
}

}  // namespace trig
