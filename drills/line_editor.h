// SPDX-License-Identifier: GPL-3.0-or-later
// The graphic line editor: one short line of text typed on the graphics
// screen through the vector interface, with an underline cursor, insert-only
// editing and a few keys that end the input.
//
// The editor knows nothing of the course; its one caller is AskAnswer
// (answers.h), which edits a seven-character drill answer with it.
//
// Pixel mapping (the field's two axes map differently): character k of the
// text, counted from 1, has its top-left corner at x = (column + k - 1) * 8,
// y = (row - 1) * 8, so the first character lies in text cell column + 1 of
// row `row`. The cursor is the nine-pixel line from x = (column + i - 1) * 8
// to (column + i) * 8 at y = row * 8, just below the character i it marks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace trig {

// The editor module's text variable, which callers may pass as the text;
// AskAnswer does.
extern std::string EditBuffer;

// `count` copies of `c`; none for a count below 1, at most 80.
std::string RepeatChar(char c, int count);

// Fills with colour 0 from the cursor's character (position i) to one whole
// cell past the end of the field and one further pixel column, over the
// field's eight pixel rows; then selects the solid colour-3 fill again.
void EraseTail(int column, int row, int maxLength, int i);
// Fills with colour 0 the cell of the cursor's character only; then selects
// the solid colour-3 fill again.
void EraseCell(int column, int row, int i);

// Edits `text` (at most 255 characters) in a field of `maxLength` characters
// at (column, row) until Enter, Esc, F1 or, when `endKey` is 'M' on entry,
// one of the operators - + * / = is pressed. On return `endKey` is unchanged
// after Enter, 27 after Esc, ';' after F1, or the operator that ended the
// input; `text` holds the edited text with nothing trimmed.
// `changed`, if given, is told the text whenever the field shows it anew:
// at the start and after every key.
void LineEditor(std::string& text, int maxLength, int column, int row, uint8_t& endKey,
                const std::function<void(std::string_view)>& changed = {});

}  // namespace trig
