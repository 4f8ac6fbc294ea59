// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a page source: lines, comments and the `ROW [at COL] [ltr] |`
// prefix of every line of course text.
#include <charconv>
#include <string>
#include <vector>

#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {
namespace {

// ParsePageSource strips this mark once, at the very start of the contents. Left in place, its
// bytes would join the first line, so a leading '#' would not be seen there and a row number would
// not parse.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The words are views into s and live only as long as its bytes do. Runs of blanks give no empty
// words, so an empty result means that s held nothing but blanks.
std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// The whole word must be the number: "12a" stops short of the end and fails, "+5" fails because
// from_chars takes no plus sign, and a value too big for int comes back as an error. "-3" does
// parse, so callers check the range.
std::optional<int> ParseNumber(std::string_view word) {
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) {
    return std::nullopt;
  }
  return value;
}

// Parses the prefix before '|'; returns an error message or "".
std::string ParsePrefix(std::string_view prefix, SourceLine& out) {
  std::vector<std::string_view> words = SplitWords(prefix);
  if (words.empty()) return "no row before '|'";
  std::optional<int> row = ParseNumber(words[0]);
  if (!row) {
    return "row '" + std::string(words[0]) + "' is not a number";
  }
  if (*row < kFirstRow || *row > kLastRow) {
    return "row " + std::to_string(*row) + " is outside rows " + std::to_string(kFirstRow) + " to " +
           std::to_string(kLastRow);
  }
  out.row = *row;
  // The options may come in either order, each at most once: "5 at 12 ltr" and "5 ltr at 12" give
  // the same line.
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "at") {
      if (out.column) return "'at' given twice";
      if (i + 1 == words.size()) return "'at' needs a column";
      std::optional<int> column = ParseNumber(words[i + 1]);
      if (!column) {
        return "column '" + std::string(words[i + 1]) + "' is not a number";
      }
      if (*column < kFirstColumn || *column > kLastColumn) {
        return "column " + std::to_string(*column) + " is outside columns " + std::to_string(kFirstColumn) +
               " to " + std::to_string(kLastColumn);
      }
      out.column = *column;
      // Steps over the column just read, which would otherwise be met as an unexpected word.
      ++i;
    } else if (words[i] == "ltr") {
      if (out.ltr) return "'ltr' given twice";
      out.ltr = true;
    } else {
      return "unexpected '" + std::string(words[i]) + "' before '|' (write ROW [at COL] [ltr] | TEXT)";
    }
  }
  return "";
}

}  // namespace

// Each line that is neither blank nor a comment yields one SourceLine, even when it is wrong. Its
// error goes to errors, and only a line that passes every check reaches valid = true.
std::vector<SourceLine> ParsePageSource(std::string_view file, std::string_view contents,
                                        std::vector<Diagnostic>& errors) {
  if (contents.starts_with(kUtf8Bom)) contents.remove_prefix(kUtf8Bom.size());
  std::vector<SourceLine> lines;
  int number = 0;
  while (!contents.empty()) {
    size_t end = contents.find('\n');
    std::string_view raw = contents.substr(0, end);
    // A last line without a newline takes all that remains, which ends the loop.
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    ++number;
    if (raw.ends_with('\r')) raw.remove_suffix(1);

    std::string_view trimmed = TrimBlanks(raw);
    // Skipped lines are already counted, so the numbers in messages match the file. A '#' after
    // the '|' is text.
    if (trimmed.empty() || trimmed.front() == '#') continue;

    auto fail = [&](std::string message) {
      errors.push_back({std::string(file), number, std::move(message)});
    };
    SourceLine line;
    line.line = number;
    std::u32string decoded;
    cp862::Utf8Error bad;
    // Decoding here only checks the line. It comes before the prefix is parsed, so messages that
    // quote a word quote well-formed UTF-8.
    if (!cp862::DecodeUtf8(raw, decoded, &bad)) {
      fail("malformed UTF-8: " + bad.Describe() + " of the line");
      lines.push_back(line);
      continue;
    }
    // The first bar ends the prefix; later ones belong to the text.
    size_t bar = raw.find('|');
    if (bar == std::string_view::npos) {
      fail("no '|' in the line (write ROW [at COL] [ltr] | TEXT)");
      lines.push_back(line);
      continue;
    }
    std::string message = ParsePrefix(raw.substr(0, bar), line);
    if (!message.empty()) {
      fail(std::move(message));
      lines.push_back(line);
      continue;
    }
    // '|' never occurs inside a multi-byte UTF-8 sequence, so the text is
    // whole UTF-8 from after it and the one blank that belongs to the syntax.
    std::string_view text = raw.substr(bar + 1);
    // Only one blank goes: after "5 |" two blanks and AB leave the text " AB".
    if (text.starts_with(' ')) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    cp862::DecodeUtf8(text, line.text);
    line.valid = true;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace trig::coursec
