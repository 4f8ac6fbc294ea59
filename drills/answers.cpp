// Answer entry, checking and the score. All text goes to the graphics
// screen's cells in the text colour in force (3 on a drill page); Hebrew
// literals are in display order.

#include "drills/answers.h"

#include <string_view>

#include "drills/line_editor.h"
#include "screen/display.h"
#include "text/cp862.h"

namespace trig {

namespace {

// The sequence's state: 0 at program start, as a static initialised before
// anything runs, and changed only by draws (and by tests).
uint32_t g_questionState = 0;

constexpr int kAnswerLength = 7;

constexpr std::string_view kAnswerField = ">_______<";
constexpr std::string_view kScoreLabel = ":ןויצ";  // score:
constexpr std::string_view kBoxTop = "╔════╗";
constexpr std::string_view kBoxMiddle = "║    ║";
constexpr std::string_view kBoxBottom = "╚════╝";
constexpr std::string_view kRight = "ןוכנ";                     // correct
constexpr std::string_view kWrong = "תועט";                     // error
constexpr std::string_view kRightAnswerTail = " :הנוכנ הבושת";  // the right answer:

void WriteAt(int column, int row, std::string_view cp862) {
  GotoCell(column, row);
  WriteText(cp862);
}

void VerdictBox(std::string_view word) {
  WriteAt(3, 18, Cp(kBoxTop));
  WriteAt(3, 19, Cp(kBoxMiddle));
  WriteAt(4, 19, Cp(word));
  WriteAt(3, 20, Cp(kBoxBottom));
}

}  // namespace

int16_t NextQuestionNumber() {
  g_questionState = g_questionState * 134775813u + 1u;  // modulo 2^32 by unsigned wrap
  return static_cast<int16_t>((g_questionState >> 16) % 11 + 1);
}

void ResetQuestionSequence() { g_questionState = 0; }

void PickQuestion(StudyState& state) { state.questionNo = NextQuestionNumber(); }

void AskAnswer(StudyState& state) {
  WriteAt(state.fieldCol, state.fieldRow, kAnswerField);
  GotoCell(state.fieldCol + 1, state.fieldRow);
  EditBuffer = RepeatChar(' ', kAnswerLength);
  // Any end key but 'M': the operators are typed as ordinary characters, so
  // that answers such as "-30" can be given. How the input ended is not
  // looked at; the text in the field is the answer.
  uint8_t endKey = 0;
  LineEditor(EditBuffer, kAnswerLength, state.fieldCol + 1, state.fieldRow, endKey);
  for (int n = 0; n < kAnswerLength - 1; ++n) {
    if (!EditBuffer.empty() && EditBuffer.back() == ' ') EditBuffer.pop_back();
  }
  state.typedAnswer = EditBuffer;
}

void CheckAnswer(StudyState& state) {
  WriteAt(6, 22, Cp(kScoreLabel));
  ++state.attemptCount;
  if (state.typedAnswer.str() == state.expectedAnswer.str()) {
    ++state.correctCount;
    VerdictBox(kRight);
    WriteAt(20, 22, RepeatChar(' ', 18));
  } else {
    VerdictBox(kWrong);
    GotoCell(20, 22);
    WriteText(state.expectedAnswer);
    WriteText(Cp(kRightAnswerTail));
  }
  // Divide first, then scale: the order the score has always been worked
  // out in, which decides how a product such as 2/3 * 100 truncates.
  state.scoreRatio = static_cast<double>(state.correctCount) / state.attemptCount;
  state.scoreRatio *= 100;
  state.scorePercent = static_cast<int16_t>(state.scoreRatio);
  WriteAt(3, 22, "   ");
  GotoCell(3, 22);
  WriteNumber(state.scorePercent);
}

void DrillStep(StudyState& state) {
  state.fieldCol = 20;
  state.fieldRow = 19;
  AskAnswer(state);
  CheckAnswer(state);
}

}  // namespace trig
