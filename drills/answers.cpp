// SPDX-License-Identifier: GPL-3.0-or-later
// Answer entry, checking and the score. All text goes to the graphics
// screen's cells in the text colour in force (3 on a drill page); Hebrew
// literals are in display order.

#include "drills/answers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "drills/line_editor.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"
#include "text/cp862.h"

namespace trig {

namespace {

// The sequence's state: 0 at program start, as a static initialised before
// anything runs, and changed only by draws (and by tests).
uint32_t g_questionState = 0;

// The decks of the courses that draw questions as a deck, one a drill page
// of a section: the order of the bank's questions, and where in it the next
// one is. The generator starts from the seed the host sets.
struct Deck {
  std::vector<int16_t> order;
  size_t next = 0;
};
std::map<std::pair<int, int>, Deck> g_decks;  // (section, page)
std::mt19937 g_deckRandom(1);

// The next question of `deck` for a bank of `size`: a new shuffle once all
// have come, whose first is never the last of the one before.
int16_t DrawFromDeck(Deck& deck, int size) {
  if (deck.order.size() != static_cast<size_t>(size) || deck.next >= deck.order.size()) {
    const int16_t last = deck.order.empty() || deck.next == 0 ? 0 : deck.order[deck.next - 1];
    deck.order.resize(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) deck.order[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    std::shuffle(deck.order.begin(), deck.order.end(), g_deckRandom);
    if (size > 1 && deck.order.front() == last) std::swap(deck.order.front(), deck.order.back());
    deck.next = 0;
  }
  return deck.order[deck.next++];
}

constexpr int kAnswerLength = 7;

void VerdictBox(std::string_view word) {
  WritePlaced("drill.box");
  WritePlaced(word);
}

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
  if (rule.textOnly) return false;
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

int16_t NextQuestionNumber(int bankSize) {
  g_questionState = g_questionState * 134775813u + 1u;  // modulo 2^32 by unsigned wrap
  const uint32_t size = bankSize < 1 ? 1u : static_cast<uint32_t>(std::min(bankSize, 32767));
  return static_cast<int16_t>((g_questionState >> 16) % size + 1);
}

void ResetQuestionSequence() { g_questionState = 0; }

void SeedQuestionDecks(uint32_t seed) {
  g_deckRandom.seed(seed);
  g_decks.clear();
}

int16_t NextFromDeck(int section, int page, int bankSize) {
  return DrawFromDeck(g_decks[{section, page}], std::clamp(bankSize, 1, 32767));
}

void PickQuestion(StudyState& state, int bankSize) {
  if (Course().settings.drawsDeck) {
    state.questionNo = NextFromDeck(state.section->number, state.page, bankSize);
  } else {
    state.questionNo = NextQuestionNumber(bankSize);
  }
}

void AskAnswer(StudyState& state) {
  GotoCell(state.fieldCol, state.fieldRow);
  WriteText(Course().Text("drill.field").text);
  GotoCell(state.fieldCol + 1, state.fieldRow);
  EditBuffer = RepeatChar(' ', kAnswerLength);
  // The field reads as the course's word for it and what is typed in it,
  // not as its brackets and blanks.
  const int fieldCol = state.fieldCol, fieldRow = state.fieldRow;
  const int fieldEnd = fieldCol + static_cast<int>(Course().Text("drill.field").text.size()) - 1;
  const auto noteField = [fieldCol, fieldRow, fieldEnd](std::string_view typed) {
    std::string reading = Course().Reading("drill.field");
    const size_t first = typed.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      reading += ' ';
      reading += cp862::ToUtf8(typed.substr(first, typed.find_last_not_of(' ') - first + 1));
    }
    NoteReading(fieldCol, fieldRow, fieldEnd, fieldRow, reading);
  };
  // Any end key but 'M': the operators are typed as ordinary characters, so
  // that answers such as "-30" can be given. How the input ended is not
  // looked at; the text in the field is the answer.
  uint8_t endKey = 0;
  LineEditor(EditBuffer, kAnswerLength, state.fieldCol + 1, state.fieldRow, endKey, noteField);
  for (int n = 0; n < kAnswerLength - 1; ++n) {
    if (!EditBuffer.empty() && EditBuffer.back() == ' ') EditBuffer.pop_back();
  }
  state.typedAnswer = EditBuffer;
}

void CheckAnswer(StudyState& state, AnswerRule rule, std::span<const std::string> alternatives) {
  const CourseData& course = Course();
  // Enter on an empty field passes the question over where the course says
  // so: nothing is judged or counted, and the score stands as it was.
  if (course.settings.emptyAnswerSkips && state.typedAnswer.str().find_first_not_of(' ') == std::string::npos)
    return;
  WritePlaced("drill.score-label");
  // The counts are 16 bits, as they always were; they stop at the largest
  // they hold (both together, so the score stays that of the answers
  // counted) instead of wrapping round to a negative count.
  const bool counted = state.attemptCount < std::numeric_limits<int16_t>::max();
  if (counted) ++state.attemptCount;
  const PlacedText& answer = course.Text("drill.answer");
  bool right = AnswerIsRight(state.typedAnswer, state.expectedAnswer, rule);
  for (const std::string& other : alternatives)
    right = right || AnswerIsRight(state.typedAnswer, other, rule);
  if (right) {
    if (counted) ++state.correctCount;
    VerdictBox("drill.right");
    GotoCell(answer.column, answer.row);
    WriteText(course.Text("drill.answer").text);
  } else {
    VerdictBox("drill.wrong");
    // The right answer and the words that name it, in the course's reading
    // order: the words read first, so they stand on the reading side.
    GotoCell(answer.column, answer.row);
    const std::string& words = course.Text("drill.right-answer").text;
    if (course.rightToLeft) {
      WriteText(state.expectedAnswer);
      WriteText(words);
    } else {
      WriteText(words);
      WriteText(state.expectedAnswer);
    }
    NoteReading(answer.column, answer.row,
                answer.column + static_cast<int>(words.size() + state.expectedAnswer.str().size()) - 1,
                answer.row, course.Reading("drill.right-answer") + " " + state.expectedAnswer.str());
  }
  // Divide first, then scale: the order the score has always been worked
  // out in, which decides how a product such as 2/3 * 100 truncates.
  state.scoreRatio = static_cast<double>(state.correctCount) / state.attemptCount;
  state.scoreRatio *= 100;
  state.scorePercent = static_cast<int16_t>(
      course.settings.scoreRounds ? std::lround(state.scoreRatio) : static_cast<long>(state.scoreRatio));
  WritePlaced("drill.score");
  GotoPlaced("drill.score");
  WriteNumber(state.scorePercent);
}

void DrillStep(StudyState& state, AnswerRule rule, std::span<const std::string> alternatives) {
  const PlacedText& field = Course().Text("drill.field");
  state.fieldCol = field.column;
  state.fieldRow = field.row;
  AskAnswer(state);
  CheckAnswer(state, rule, alternatives);
}

}  // namespace trig
