// SPDX-License-Identifier: GPL-3.0-or-later
// Compiling lines, pages and the whole course: placeholders, placement,
// encoding and the checks against the page table.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "format/course_data.h"
#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {
namespace {

std::string Utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) cp862::AppendUtf8(c, out);
  return out;
}

std::string CodePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Niqqud and cantillation: marks that sit on a letter and cannot be shown
// alone. The Hebrew punctuation between them (maqaf, paseq, sof pasuq,
// nun hafukha) is not among them.
bool IsHebrewMark(char32_t c) {
  return c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6;
}

bool IsInvisible(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || IsHebrewMark(c) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

std::string MissingCharacter(char32_t c) {
  std::string message;
  if (IsInvisible(c)) {
    message = CodePoint(c);
  } else {
    message = "'" + Utf8(std::u32string(1, c)) + "' (" + CodePoint(c) + ")";
  }
  message += " is not in code page 862";
  if (c == 0x05BE || c == 0x2010 || c == 0x2011 || c == 0x2013 || c == 0x2014 || c == 0x2212) {
    message += "; use '-'";
  } else if (IsHebrewMark(c)) {
    message += "; niqqud and cantillation marks cannot be shown";
  } else if (c == '\t') {
    message += "; use blanks";
  } else if (c == 0x201C || c == 0x201D || c == 0x201E) {
    message += "; use '\"'";
  }
  return message;
}

namespace {

// "'•' (U+2022) is code 7 of code page 862, which the screen sounds as a
// bell; use '·' (U+00B7) or '∙' (U+2219)".
std::string WriterControlCharacter(char32_t c, uint8_t code) {
  static constexpr std::string_view kActions[] = {"sounds as a bell", "takes as a step back",
                                                  "takes as a line feed",
                                                  "takes as a return to the row's start"};
  const std::string_view action = code == 7    ? kActions[0]
                                  : code == 8  ? kActions[1]
                                  : code == 10 ? kActions[2]
                                               : kActions[3];
  return "'" + Utf8(std::u32string(1, c)) + "' (" + CodePoint(c) + ") is code " + std::to_string(code) +
         " of code page 862, which the screen " + std::string(action) + " instead of showing it; use " +
         std::string(cp862::WriterControlStandIn(code));
}

}  // namespace

std::optional<uint8_t> ScreenCode(char32_t c, uint8_t minuteCode) {
  const std::optional<uint8_t> code = cp862::FromUnicode(c);
  if (code == kBackQuote) return minuteCode;
  return code;
}

std::optional<std::string> RefusedCharacter(char32_t c) {
  const std::optional<uint8_t> code = cp862::FromUnicode(c);
  if (!code) return MissingCharacter(c);
  if (cp862::IsWriterControl(*code)) return WriterControlCharacter(c, *code);
  return std::nullopt;
}

namespace {

std::string Cells(int n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

}  // namespace

std::string Diagnostic::ToString() const {
  // Both come from outside (a file's name, its words): a control character
  // in either must not reach the terminal as it is.
  const std::string where = cp862::EscapeControls(file);
  const std::string what = cp862::EscapeControls(message);
  if (line <= 0) return where + ": " + what;
  return where + ":" + std::to_string(line) + ": " + what;
}

std::string CompiledLine::RecordText() const {
  if (text.empty()) return "";
  return std::string(static_cast<size_t>(startColumn - kFirstColumn), ' ') + text;
}

std::optional<CompiledLine> CompileLine(const SourceLine& source, std::string_view file,
                                        std::vector<Diagnostic>& errors, bool rightToLeft,
                                        uint8_t minuteCode) {
  const size_t errorsBefore = errors.size();
  auto fail = [&](std::string message) {
    errors.push_back({std::string(file), source.line, std::move(message)});
  };

  // Take the braces out; the placeholder's content stays in the text so
  // that it takes part in the ordering exactly as if it were written there.
  std::u32string logical;
  std::vector<int> owner;  // placeholder of each logical cell, or -1
  std::vector<std::u32string> contents;
  bool inside = false;
  size_t openAt = 0;
  for (size_t i = 0; i < source.text.size(); ++i) {
    const char32_t c = source.text[i];
    if (c == U'{') {
      if (inside) {
        fail("'{' inside the placeholder opened at character " + std::to_string(openAt + 1) + " of the text");
        continue;
      }
      inside = true;
      openAt = i;
      contents.emplace_back();
    } else if (c == U'}') {
      if (!inside) {
        fail("'}' at character " + std::to_string(i + 1) + " of the text closes no placeholder");
        continue;
      }
      inside = false;
      if (contents.back().empty()) {
        fail("empty placeholder '{}' at character " + std::to_string(openAt + 1) + " of the text");
      }
    } else {
      logical.push_back(c);
      owner.push_back(inside ? static_cast<int>(contents.size()) - 1 : -1);
      if (inside) contents.back().push_back(c);
    }
  }
  if (inside) {
    fail("unclosed '{' at character " + std::to_string(openAt + 1) + " of the text");
  }

  // Placeholder content is checked too: the drawing puts those very
  // characters in the cells, from the same character set.
  std::set<char32_t> reported;
  for (char32_t c : logical) {
    if (std::optional<std::string> why = RefusedCharacter(c); why && reported.insert(c).second) fail(*why);
  }
  if (errors.size() != errorsBefore) return std::nullopt;

  const DisplayOrder order = ToDisplayOrder(logical, source.ltr || !rightToLeft);
  const int length = static_cast<int>(order.visual.size());

  CompiledLine line;
  line.row = source.row;
  line.logical = Utf8(logical);
  line.ltr = source.ltr;
  line.file = std::string(file);
  line.line = source.line;
  if (source.column) {
    line.startColumn = *source.column;
    const int last = line.startColumn + length - 1;
    if (last > kLastColumn) {
      fail("line is " + Cells(last - kLastColumn) + " too wide: its " + Cells(length) + " from column " +
           std::to_string(line.startColumn) + " run to column " + std::to_string(last) + ", past column " +
           std::to_string(kLastColumn));
      return std::nullopt;
    }
  } else {
    // Flush to the side the course reads from.
    line.startColumn = rightToLeft ? kLastColumn + 1 - length : kFirstColumn;
    if (line.startColumn < kFirstColumn || length > kLastColumn - kFirstColumn + 1) {
      fail("line is " + Cells(length - (kLastColumn - kFirstColumn + 1)) + " too wide: it has " +
           Cells(length) + ", columns " + std::to_string(kFirstColumn) + " to " +
           std::to_string(kLastColumn) + " hold " + Cells(kLastColumn - kFirstColumn + 1));
      return std::nullopt;
    }
  }

  for (const std::u32string& content : contents) {
    line.placeholders.push_back({Utf8(content), {}});
  }
  for (int v = 0; v < length; ++v) {
    const char32_t c = order.visual[v];
    const int p = owner[order.logicalIndex[v]];
    if (p >= 0) {
      line.text.push_back(' ');
      line.placeholders[p].cells.push_back({line.startColumn + v, c});
      continue;
    }
    std::optional<uint8_t> code = ScreenCode(c, minuteCode);
    if (!code) {
      // Only a mirrored character can get here: the text was checked.
      fail(MissingCharacter(c) + " (as the mirror image of a character)");
      return std::nullopt;
    }
    line.text.push_back(static_cast<char>(*code));
  }
  return line;
}

std::optional<int> PageFromFileName(std::string_view name) {
  if (name.size() != 10 || !name.starts_with("page") || !name.ends_with(".txt")) {
    return std::nullopt;
  }
  const char tens = name[4];
  const char units = name[5];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') {
    return std::nullopt;
  }
  return (tens - '0') * 10 + (units - '0');
}

}  // namespace trig::coursec
