// SPDX-License-Identifier: GPL-3.0-or-later
// The drill page flow, common to all six drill pages: title word and figure
// once per visit, then questions drawn at random until the student chooses
// to leave, and the navigation prompt as on every page.

#include "drills/drill_pages.h"

#include <string_view>

#include "drills/answers.h"
#include "pages/page_engine.h"
#include "screen/display.h"
#include "text/cp862.h"

namespace trig {

namespace {

constexpr std::string_view kExercises = "םיליגרת";  // exercises
// "1 for another exercise, enter to leave", 28 characters at (8, 23).
constexpr std::string_view kDrillPrompt = " האיציל enter ,ףסונ ליגרתל 1";
constexpr int kPromptColumn = 8;
constexpr int kPromptRow = 23;
constexpr int kVerdictPauseMs = 2500;
// Rows from here to 23 hold the question, the field, the verdict, the score
// and the prompt; everything above (header, title word, figure) stays.
constexpr int16_t kFirstDrillRow = 16;

void WriteAt(int column, int row, std::string_view utf8) {
  GotoCell(column, row);
  WriteText(Cp(utf8));
}

void AskOneQuestion(StudyState& state, const DrillPageData& data) {
  PickQuestion(state);
  GotoCell(7, kPromptRow);
  WriteText(std::string(30, ' '));  // the prompt row, cleared
  const DrillQuestion& q = data.questions[static_cast<size_t>(state.questionNo - 1)];
  WriteAt(data.questionColumn, data.questionRow, q.line);
  if (!q.secondLine.empty()) WriteAt(q.secondColumn, q.secondRow, q.secondLine);
  state.expectedAnswer = q.answer;
  DrillStep(state, data.rule);
  Pause(kVerdictPauseMs);  // keys typed meanwhile stay queued for the prompt
  state.fieldCol = kFirstDrillRow;
  ClearRows(state);
}

}  // namespace

void DrillPage(StudyState& state, const DrillPageData& data) {
  if (!data.title.empty()) state.chapterTitle = Cp(data.title);
  BeginPage(state);
  if (data.figure != nullptr) data.figure();
  WriteAt(data.titleColumn, data.titleRow, kExercises);
  do {
    AskOneQuestion(state, data);
    WriteAt(kPromptColumn, kPromptRow, kDrillPrompt);
    GotoCell(kPromptColumn, kPromptRow);
    state.menuKey = ReadMenuKey();
  } while (state.menuKey == '1');
  AwaitPageKey(state);
}

}  // namespace trig
