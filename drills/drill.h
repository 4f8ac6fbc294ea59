// SPDX-License-Identifier: GPL-3.0-or-later
// A drill page as data: its row of the drill page table (chapter title,
// figure, where the title word and the questions go) and its bank of eleven
// questions with their expected answers. The banks themselves are content
// (content/drill_banks.cpp); the drill page flow (drill_pages.h) runs them.
//
// Question lines are UTF-8 in display order, written left to right exactly
// as they stand (so the Hebrew reads right to left on the screen), and are
// converted with Cp() when written: α β τ ° ` and " become the code page 862
// characters 224, 225, 231, 248, 96 and 34. Expected answers are plain ASCII;
// how a typed answer is judged against them is the page's AnswerRule.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trig {

struct DrillQuestion {
  std::string_view line;    // at the page's question cell
  std::string_view answer;  // at most 7 characters
  // A second line at a cell of its own (page 67, question 11), or empty.
  std::string_view secondLine = {};
  int secondColumn = 0;
  int secondRow = 0;
};

// How a page judges an answer that differs from the expected one as text.
// When both read as decimal numbers they are compared as numbers: a typed
// number may lie this many units of the expected answer's last decimal
// place from it when the expected answer has decimals, and this many ones
// when it is a whole number. Zero for both: equal as numbers. Anything
// that is not a number is right only when it is the expected text.
struct AnswerRule {
  int decimalSlack = 0;
  int wholeSlack = 0;
};

struct DrillPageData {
  int16_t page;
  // The chapter title the page sets (25 characters), or empty to keep the
  // title already held.
  std::string_view title;
  // The page's figure, drawn once per visit, or null.
  void (*figure)();
  int titleColumn, titleRow;                // where "םיליגרת" (exercises) goes
  int questionColumn, questionRow;          // where each question's line starts
  AnswerRule rule;                          // how the page judges answers
  std::array<DrillQuestion, 11> questions;  // questionNo 1 to 11
};

}  // namespace trig
