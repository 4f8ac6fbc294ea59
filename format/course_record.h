// SPDX-License-Identifier: GPL-3.0-or-later
// The course text file "txt.dat": fixed 43-byte records, each one line of
// course text with the screen row it goes on, and no header.
//
// Record n starts at byte 43 n: a length byte (0 to 40), 40 bytes of code
// page 862 text in display order (only the first `length` count), and the
// row as a 16-bit little-endian signed number. The reader in the program
// and the course-text compiler both use the one codec here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trig {

// A record's size; how many a course file holds is the course's own
// (course.dat says, for the checks of txt.dat).
inline constexpr int kCourseRecordSize = 43;
// Bytes 1 to 40 of a record hold its text.
inline constexpr int kRecordTextLength = 40;
// The screen rows a record may name.
inline constexpr int kFirstScreenRow = 1;
inline constexpr int kLastScreenRow = 25;

struct CourseLine {
  uint8_t length = 0;
  std::array<char, kRecordTextLength> text{};
  int16_t row = 0;

  std::string_view Text() const { return {text.data(), length <= kRecordTextLength ? length : size_t{0}}; }
};

// What is wrong with a record, if anything.
enum class RecordProblem { kNone, kBadLength, kBadRow, kControlByte };

// Decodes one record from its 43 bytes (no checks).
CourseLine DecodeRecord(const unsigned char* bytes);
// Encodes `line` into 43 bytes; text beyond 40 bytes is cut.
void EncodeRecord(const CourseLine& line, unsigned char* bytes);
// The longest text a record on `row` may have. A page writes each record
// from the second column, so on the last row text that reaches the last
// column would scroll the whole screen up, its header with it.
int MaxRecordLength(int row);
// A length over 40 (over 38 on row 25), a row outside 1 to 25 on a record
// with text (a record with no text writes nothing, wherever its row
// points), or a byte in the text that the screen's text writer acts on
// instead of showing (cp862::IsWriterControl).
RecordProblem CheckRecord(const CourseLine& line);
// The first byte of the record's text that the screen's text writer acts
// on, counted from 0, or -1.
int FirstControlByte(const CourseLine& line);

}  // namespace trig
