// SPDX-License-Identifier: GPL-3.0-or-later
// One drill question from choice to verdict: the question number drawn,
// the answer field, the check against the right answer and the running
// percentage score of the section.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drills/drill.h"
#include "pages/study_state.h"

namespace trig {

// The program-wide pseudo-random sequence of question numbers. Its 32-bit
// state is 0 when the program starts and is never seeded from the clock, so
// every run asks the same questions in the same order: 1, 11, 11, 11, 1, 7,
// 8, 11, 9, 1, 7, 9, ... over all drill pages of both sections.
int16_t NextQuestionNumber(int bankSize = 11);
// Puts the sequence back to its start-of-program state; for tests and for
// the walk through the course that the booklet is made from (the program
// itself never resets it).
void ResetQuestionSequence();

// A course that draws questions as a deck (its `draws deck` setting):
// every question of a bank once before any comes again, never the same one
// twice in a row, each drill page's deck its own. The shuffles come from a
// generator started from `seed`: the window and the browser seed it from
// the clock, a headless run with a fixed number (or --seed), so that runs
// repeat. Seeding starts every deck afresh.
void SeedQuestionDecks(uint32_t seed);
// The next question, 1 to bankSize, of the deck of `page` of `section`.
int16_t NextFromDeck(int section, int page, int bankSize);

// Sets state.questionNo to the next question, 1 to bankSize: from the
// page's deck or from the sequence, as the course draws them.
void PickQuestion(StudyState& state, int bankSize);
// Shows the course's answer field (">_______<") at (fieldCol, fieldRow), edits seven blanks in
// the line editor and stores the text, trailing blanks removed (one blank
// stays of an untouched field), in typedAnswer.
void AskAnswer(StudyState& state);
// A decimal number as a student writes it: units / 10^decimals, held as
// whole units of its last decimal place so that comparing is exact.
struct DecimalNumber {
  int64_t units = 0;
  int decimals = 0;
  bool operator==(const DecimalNumber&) const = default;
};
// Reads "40", "-30", "0.50", ".5" or "5." with blanks around it; nothing
// else reads as a number (no plus sign, no second point, no blank inside,
// no letters, at least one digit, at most nine).
std::optional<DecimalNumber> ReadDecimal(std::string_view text);

// Whether `typed` is right for `expected`: the same text, or, when both
// read as decimal numbers, no farther apart than the rule allows.
bool AnswerIsRight(std::string_view typed, std::string_view expected, AnswerRule rule);

// Judges typedAnswer against expectedAnswer by the page's rule, counts it,
// and writes the verdict box, the right answer when wrong, and the score.
// An answer that matches one of `alternatives` (other forms the page has
// taught, such as "-cos30" for "-30") by the same rule is right too.
void CheckAnswer(StudyState& state, AnswerRule rule, std::span<const std::string> alternatives = {});
// The answer field at the course's cell for it, then AskAnswer and CheckAnswer.
void DrillStep(StudyState& state, AnswerRule rule, std::span<const std::string> alternatives = {});

}  // namespace trig
