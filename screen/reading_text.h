// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a reader reads it: lines of text in logical order, for
// screen readers, text exports and tests.
//
// The screen holds Hebrew in display order: each row is laid out left to
// right as it looks, so Hebrew words stand reversed while numbers, formulas
// and Latin letters read left to right inside them. Reading a row puts it
// back into the order a reader takes it in: a row with Hebrew on it is read
// from the right, and its left-to-right runs (numbers, Latin and Greek
// letters, and the operators between them) keep their own order inside it;
// brackets outside those runs turn round, as they do when the text is laid
// out from right to left. A row without Hebrew reads left to right as it
// stands.
//
// The runs are found as the bidirectional algorithm finds them when it lays
// logical text out in a right-to-left paragraph (the course text is laid
// out that way), so a line laid out from its logical form reads back as
// that logical form. Beyond that algorithm, for screens rather than single
// lines:
// - three blanks or more set pieces apart (a figure's label beside a line,
//   the columns of a table), and the pieces are read from the right;
// - numbers joined by a spaced operator ("4 = 3 + 1", as the program's own
//   literals are typed in display order) stay one run, as they are seen;
// - a row without Hebrew reads as it stands, unless a comma or full stop
//   on its left shows it to be the end of a right-to-left line;
// - a title in spaced letters ("ה י ר ט מ ו נ ו ג י ר ט") reads as words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/display.h"

namespace trig {

// One row's cells in display order (Unicode, one code point a cell) in
// logical order. Blanks are kept where they are in the reading; nothing
// is trimmed.
std::u32string ReadingOrder(std::u32string_view visual);

// The screen as it stands, in logical order, one UTF-8 string a row: the
// 80 cells of a text-mode row, or the 40 characters last written into the
// cells of a graphics-mode row. Box-drawing, shade and block characters are
// left out, runs of blanks become one blank and the ends are trimmed; rows
// left with nothing (frames, blanks) are dropped.
std::vector<std::string> ReadingLines(const DisplayModel& model);

// A reading as its line is read (UTF-8 in, UTF-8 out): box-drawing, shade
// and block characters left out, letters set one blank apart joined into
// words, runs of blanks made one and the ends trimmed.
std::string TidyReading(std::string_view utf8);

// ReadingLines, each line followed by '\n'.
std::string ReadingText(const DisplayModel& model);

}  // namespace trig
