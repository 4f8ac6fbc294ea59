// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the course-text compiler's page input: the bytes after the first
// two are a page source, and those two (digits, as fuzz/run.sh writes the
// seeds) the page it is compiled as. Whatever the bytes, every line that
// compiles must fit the screen and land on its page's records, and the
// diagnostics must show no raw control character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text/cp862.h"
#include "tools/coursec/coursec.h"

using namespace trig;
using namespace trig::coursec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int page = 0;
  if (bytes[0] >= '0' && bytes[0] <= '9' && bytes[1] >= '0' && bytes[1] <= '9') {
    page = (bytes[0] - '0') * 10 + (bytes[1] - '0');
  }
  const std::string_view source = bytes.substr(2);

  // The decoder is strict: what it takes encodes back to the same bytes.
  std::u32string decoded;
  if (cp862::DecodeUtf8(source, decoded)) {
    std::string again;
    for (char32_t c : decoded) cp862::AppendUtf8(c, again);
    FUZZ_CHECK(again == source);
  }

  std::vector<Diagnostic> errors;
  const std::vector<CompiledLine> lines =
      CompilePageText("page.txt", source, page % 2 == 0, errors, page % 3 == 0);
  for (const CompiledLine& line : lines) {
    FUZZ_CHECK(line.row >= kFirstRow && line.row <= kLastRow);
    FUZZ_CHECK(line.startColumn >= kFirstColumn);
    FUZZ_CHECK(line.startColumn + static_cast<int>(line.text.size()) - 1 <= kLastColumn);
    FUZZ_CHECK(line.RecordText().size() <= kRecordTextLength);
    for (const Placeholder& placeholder : line.placeholders) {
      for (const PlaceholderCell& cell : placeholder.cells) {
        FUZZ_CHECK(cell.column >= kFirstColumn && cell.column <= kLastColumn);
        FUZZ_CHECK(line.text[static_cast<size_t>(cell.column - line.startColumn)] == ' ');
      }
    }
  }
  for (const Diagnostic& error : errors) {
    for (char c : error.ToString()) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  // The preview and the records of a txt.dat must take whatever compiled.
  FormatPreview(lines);
  FUZZ_CHECK(BuildTxtDat(lines, 679).size() == 679u * kCourseRecordSize);
  return 0;
}
