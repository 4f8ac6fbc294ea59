// Writing and reading txt.dat: 679 records of 43 bytes, no header.
// Byte 0 is the text length, bytes 1 to 40 the text in code page 862 in
// display order, bytes 41 and 42 the screen row, little-endian signed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "screen/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {
namespace {

constexpr size_t kRowOffset = 1 + kRecordTextBytes;

}  // namespace

std::string BuildTxtDat(std::span<const CompiledLine> lines) {
  std::string bytes(kTxtDatBytes, '\0');
  for (const CompiledLine& line : lines) {
    if (line.record < 0 || line.record >= kCourseRecordCount) continue;
    const std::string text = line.RecordText();
    const size_t at = static_cast<size_t>(line.record) * kCourseRecordSize;
    bytes[at] = static_cast<char>(text.size());
    text.copy(&bytes[at + 1], std::min<size_t>(text.size(), kRecordTextBytes));
    const auto row = static_cast<uint16_t>(static_cast<int16_t>(line.row));
    bytes[at + kRowOffset] = static_cast<char>(row & 0xFF);
    bytes[at + kRowOffset + 1] = static_cast<char>(row >> 8);
  }
  return bytes;
}

bool ReadTxtDat(std::string_view bytes, std::vector<Record>& records,
                std::vector<std::string>& errors) {
  const size_t errors_before = errors.size();
  if (bytes.size() != kTxtDatBytes) {
    std::string message =
        "the file has " + std::to_string(bytes.size()) +
        " bytes; a course text file has " + std::to_string(kCourseRecordCount) +
        " records of " + std::to_string(kCourseRecordSize) + " bytes, " +
        std::to_string(kTxtDatBytes) + " bytes";
    if (bytes.size() % kCourseRecordSize != 0) {
      message += " (its last record is cut short)";
    }
    errors.push_back(std::move(message));
    // Of the wrong size it is no txt.dat, and its records would be noise.
    return false;
  }
  for (size_t n = 0; n < static_cast<size_t>(kCourseRecordCount); ++n) {
    const std::string_view record =
        bytes.substr(n * kCourseRecordSize, kCourseRecordSize);
    Record out;
    out.number = static_cast<int>(n);
    out.length = static_cast<uint8_t>(record[0]);
    const auto row = static_cast<uint16_t>(
        static_cast<uint8_t>(record[kRowOffset]) |
        (static_cast<uint8_t>(record[kRowOffset + 1]) << 8));
    out.row = static_cast<int16_t>(row);
    if (out.length > kRecordTextBytes) {
      errors.push_back("record " + std::to_string(n) + ": text length " +
                       std::to_string(out.length) + " is over " +
                       std::to_string(kRecordTextBytes));
      continue;
    }
    out.text = std::string(record.substr(1, out.length));
    records.push_back(std::move(out));
  }
  return errors.size() == errors_before;
}

bool WriteFileAtomically(const std::filesystem::path& path,
                         std::string_view bytes, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot write " + temp.string();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + " to " + path.string() + ": " +
            ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::string FormatMissingPages(std::span<const int> pages) {
  if (pages.empty()) return "";
  std::string out = pages.size() == 1 ? "not yet written: page "
                                      : "not yet written: pages ";
  // Runs of consecutive page numbers are written as ranges.
  for (size_t i = 0; i < pages.size();) {
    size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    if (i > 0) out += ", ";
    out += std::to_string(pages[i]);
    if (j > i) out += "-" + std::to_string(pages[j]);
    i = j + 1;
  }
  return out;
}

std::string FormatDump(std::span<const Record> records) {
  std::string out;
  for (const Record& record : records) {
    if (record.length == 0 && record.row == 0) continue;
    char head[32];
    std::snprintf(head, sizeof head, "%3d  row %2d  |", record.number,
                  record.row);
    out += head;
    out += cp862::ToUtf8(record.text);
    out += '\n';
  }
  return out;
}

}  // namespace trig::coursec
