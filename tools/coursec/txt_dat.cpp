// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading txt.dat, whose records are those of
// format/course_record.h.
#include <algorithm>
#include <cstdio>

#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {

// The file's size depends on recordCount alone, and a negative count gives an empty file. Records
// that no line fills stay all zero bytes, and where two lines name the same record the later one
// wins.
std::string BuildTxtDat(std::span<const CompiledLine> lines, int recordCount) {
  std::string bytes(static_cast<size_t>(std::max(recordCount, 0)) * kCourseRecordSize, '\0');
  for (const CompiledLine& line : lines) {
    // Keeps the write below inside bytes; a negative record marks a line that has no place in the
    // file.
    if (line.record < 0 || line.record >= recordCount) continue;
    const std::string text = line.RecordText();
    CourseLine record;
    // The length keeps the text's real size, up to the 255 that one byte holds, while the copy
    // stops at kRecordTextLength. A text that is too long therefore carries a length that
    // ReadTxtDat reports.
    record.length = static_cast<uint8_t>(std::min<size_t>(text.size(), 255));
    text.copy(record.text.data(), std::min<size_t>(text.size(), kRecordTextLength));
    record.row = static_cast<int16_t>(line.row);
    EncodeRecord(record, reinterpret_cast<unsigned char*>(
                             &bytes[static_cast<size_t>(line.record) * kCourseRecordSize]));
  }
  return bytes;
}

// Returns true only if this call added no error; those already in the list do not count. After a
// bad record the reading goes on, so records can hold good entries even when the result is false.
bool ReadTxtDat(std::string_view bytes, std::vector<Record>& records, std::vector<std::string>& errors) {
  const size_t errorsBefore = errors.size();
  if (bytes.empty() || bytes.size() % kCourseRecordSize != 0) {
    std::string message = "the file has " + std::to_string(bytes.size()) +
                          " bytes; a course text file is a whole number of records of " +
                          std::to_string(kCourseRecordSize) + " bytes";
    if (!bytes.empty()) message += " (its last record is cut short)";
    errors.push_back(std::move(message));
    // Of the wrong size it is no txt.dat, and its records would be noise.
    return false;
  }
  for (size_t n = 0; n < bytes.size() / kCourseRecordSize; ++n) {
    const CourseLine line =
        DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()) + n * kCourseRecordSize);
    Record out;
    out.number = static_cast<int>(n);
    out.length = line.length;
    out.row = line.row;
    if (line.length > kRecordTextLength) {
      errors.push_back("record " + std::to_string(n) + ": text length " + std::to_string(out.length) +
                       " is over " + std::to_string(kRecordTextLength));
      // A skipped record leaves no gap in the vector, so an entry's number, not its index, tells
      // its place in the file.
      continue;
    }
    out.text = std::string(line.Text());
    records.push_back(std::move(out));
  }
  return errors.size() == errorsBefore;
}

std::string FormatDump(std::span<const Record> records) {
  std::string out;
  for (const Record& record : records) {
    // Passes over unused records. An empty text with a row other than 0 is still listed.
    if (record.length == 0 && record.row == 0) continue;
    // Room for the widest case: two ints of 11 characters, 9 fixed characters and the final zero
    // make 32.
    char head[32];
    std::snprintf(head, sizeof head, "%3d  row %2d  |", record.number, record.row);
    out += head;
    out += cp862::ToUtf8(record.text);
    out += '\n';
  }
  return out;
}

}  // namespace trig::coursec
