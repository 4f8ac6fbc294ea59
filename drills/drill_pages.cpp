// SPDX-License-Identifier: GPL-3.0-or-later
// The drill page flow, common to every drill page: title word and figure
// once per visit, then questions drawn at random until the student chooses
// to leave, and the navigation prompt as on every page.

#include "drills/drill_pages.h"

#include "drills/answers.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"

namespace trig {

namespace {

constexpr int kVerdictPauseMs = 2500;
// Rows from here to 23 hold the question, the field, the verdict, the score
// and the prompt; everything above (header, title word, figure) stays.
constexpr int16_t kFirstDrillRow = 16;

AnswerRule RuleOf(const DrillData& drill) { return {drill.decimalSlack, drill.wholeSlack, drill.textOnly}; }

void AskOneQuestion(StudyState& state, const DrillData& data) {
  PickQuestion(state, static_cast<int>(data.questions.size()));
  WritePlaced("drill.prompt-clear");
  const DrillQuestionData& q = data.questions[static_cast<size_t>(state.questionNo - 1)];
  GotoCell(data.questionColumn, data.questionRow);
  WriteText(q.line);
  NoteReading(data.questionColumn, data.questionRow,
              data.questionColumn + static_cast<int>(q.line.size()) - 1, data.questionRow, q.reading);
  if (!q.second.text.empty()) WritePlaced(q.second, q.secondReading);
  state.expectedAnswer = q.answer;
  DrillStep(state, RuleOf(data), q.alternatives);
  // A course whose verdict waits keeps it on the screen, beside the
  // prompt, until the student's next key.
  if (Course().settings.verdictWaits) return;
  Pause(kVerdictPauseMs);  // keys typed meanwhile stay queued for the prompt
  state.fieldCol = kFirstDrillRow;
  ClearRows(state);
}

}  // namespace

void DrillPage(StudyState& state, const PageEntry& entry) {
  const DrillData& data = entry.drill;
  SetPageTitle(state, entry);
  BeginPage(state);
  // The page's own lines (how to write the answer, say), then its figure.
  for (int n = entry.firstRecord; n <= entry.lastRecord; ++n) ShowCourseLine(state, static_cast<int16_t>(n));
  if (data.figure >= 0 && static_cast<size_t>(data.figure) < Course().figures.size())
    DrawSteps(Course().figures[static_cast<size_t>(data.figure)].steps);
  NotePageReading(entry);
  WritePlaced({data.headingColumn, data.headingRow, Course().Text("drill.heading").text},
              Course().Reading("drill.heading"));
  do {
    AskOneQuestion(state, data);
    WritePlaced("drill.prompt");
    GotoPlaced("drill.prompt");
    state.menuKey = ReadMenuKey();
    if (Course().settings.verdictWaits) {
      state.fieldCol = kFirstDrillRow;
      ClearRows(state);
    }
  } while (state.menuKey == '1');
  AwaitPageKey(state);
}

void RunDrillPage(StudyState& state, const PageEntry& entry) {
  if (entry.drill.questions.empty()) {
    // A drill with no bank cannot come from the compiler; show an empty
    // page rather than stop the page loop.
    BeginPage(state);
    AwaitPageKey(state);
    return;
  }
  DrillPage(state, entry);
}

}  // namespace trig
