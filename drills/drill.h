// SPDX-License-Identifier: GPL-3.0-or-later
// How a drill page judges an answer. The drill pages themselves, their
// banks and their rules, are data of the course (format/course_data.h).
#pragma once

namespace trig {

// How a page judges an answer that differs from the expected one as text.
// When both read as decimal numbers they are compared as numbers: a typed
// number may lie this many units of the expected answer's last decimal
// place from it when the expected answer has decimals, and this many ones
// when it is a whole number. Zero for both: equal as numbers. Anything
// that is not a number is right only when it is the expected text, and
// with textOnly nothing but the expected text is.
struct AnswerRule {
  int decimalSlack = 0;
  int wholeSlack = 0;
  bool textOnly = false;
};

}  // namespace trig
