// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/course_record.h"

#include <algorithm>
#include <cstring>

#include "text/cp862.h"

namespace trig {

namespace {

// The length byte and 40 text bytes put the row's low byte at offset 41 and its high byte at 42,
// the record's last.
constexpr size_t kRowOffset = 1 + kRecordTextLength;

}  // namespace

CourseLine DecodeRecord(const unsigned char* bytes) {
  CourseLine line;
  line.length = bytes[0];
  // All 40 bytes are kept whatever the length says, so EncodeRecord can give back the same record,
  // padding included.
  std::memcpy(line.text.data(), bytes + 1, line.text.size());
  // The row is little-endian on disk whatever the machine.
  line.row = static_cast<int16_t>(static_cast<uint16_t>(bytes[kRowOffset] | (bytes[kRowOffset + 1] << 8)));
  return line;
}

void EncodeRecord(const CourseLine& line, unsigned char* bytes) {
  std::memset(bytes, 0, kCourseRecordSize);
  bytes[0] = line.length;
  std::memcpy(bytes + 1, line.text.data(), line.text.size());
  // Unsigned, so that a negative row splits into its two's complement bytes: -2 becomes FE FF.
  const auto row = static_cast<uint16_t>(line.row);
  bytes[kRowOffset] = static_cast<unsigned char>(row & 0xFF);
  bytes[kRowOffset + 1] = static_cast<unsigned char>(row >> 8);
}

int MaxRecordLength(int row) { return row == kLastScreenRow ? kRecordTextLength - 2 : kRecordTextLength; }

int FirstControlByte(const CourseLine& line) {
  // Text() is empty for a length over 40, so such a record gives -1 here; CheckRecord tests the
  // length first.
  const std::string_view text = line.Text();
  for (size_t i = 0; i < text.size(); ++i) {
    if (cp862::IsWriterControl(static_cast<uint8_t>(text[i]))) return static_cast<int>(i);
  }
  return -1;
}

RecordProblem CheckRecord(const CourseLine& line) {
  if (line.length > kRecordTextLength) return RecordProblem::kBadLength;
  if (line.length > 0 && (line.row < kFirstScreenRow || line.row > kLastScreenRow))
    return RecordProblem::kBadRow;
  // The row's own limit: 39 characters on row 25 pass the first length test and fail here.
  if (line.length > MaxRecordLength(line.row)) return RecordProblem::kBadLength;
  if (FirstControlByte(line) >= 0) return RecordProblem::kControlByte;
  return RecordProblem::kNone;
}

}  // namespace trig
