// SPDX-License-Identifier: GPL-3.0-or-later
// Answer entry, checking and the score. All text goes to the graphics
// screen's cells in the text colour in force (3 on a drill page); Hebrew
// literals are in display order.

#include "drills/answers.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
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

// More digits than the seven-character field holds, and few enough that
// both numbers scaled to the finer of their last places fit in 64 bits.
constexpr int kMaxDigits = 9;

int64_t PowerOfTen(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

std::optional<DecimalNumber> ReadDecimal(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  DecimalNumber number;
  int digits = 0;
  bool point = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (++digits > kMaxDigits) return std::nullopt;
      number.units = number.units * 10 + (c - '0');
      if (point) ++number.decimals;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  if (negative) number.units = -number.units;
  return number;
}

bool AnswerIsRight(std::string_view typed, std::string_view expected, AnswerRule rule) {
  if (typed == expected) return true;
  const auto t = ReadDecimal(typed);
  const auto e = ReadDecimal(expected);
  if (!t || !e) return false;
  // Both in units of the finer of the two last places.
  const int decimals = std::max(t->decimals, e->decimals);
  const int64_t typedUnits = t->units * PowerOfTen(decimals - t->decimals);
  const int64_t expectedUnits = e->units * PowerOfTen(decimals - e->decimals);
  const int slack = e->decimals > 0 ? rule.decimalSlack : rule.wholeSlack;
  return std::llabs(typedUnits - expectedUnits) <= slack * PowerOfTen(decimals - e->decimals);
}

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

void CheckAnswer(StudyState& state, AnswerRule rule) {
  WriteAt(6, 22, Cp(kScoreLabel));
  // The counts are 16 bits, as they always were; they stop at the largest
  // they hold (both together, so the score stays that of the answers
  // counted) instead of wrapping round to a negative count.
  const bool counted = state.attemptCount < std::numeric_limits<int16_t>::max();
  if (counted) ++state.attemptCount;
  if (AnswerIsRight(state.typedAnswer, state.expectedAnswer, rule)) {
    if (counted) ++state.correctCount;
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

void DrillStep(StudyState& state, AnswerRule rule) {
  state.fieldCol = 20;
  state.fieldRow = 19;
  AskAnswer(state);
  CheckAnswer(state, rule);
}

}  // namespace trig
