// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces of the screen layer shared between its own files only.
#pragma once

#include <cstdint>

namespace trig::detail {

// Writes one character or control code without looking at a pending break.
void PutCharNoBreakCheck(uint8_t c);

// Ctrl+Break: empties the keyboard, writes "^C" and a line break, and ends
// the program with status 255.
[[noreturn]] void ActOnBreak();

// Forgets the text kept for the next ReadNumber and the previous line.
void ResetLineInput();

}  // namespace trig::detail
