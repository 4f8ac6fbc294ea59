// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/reading_text.h"

#include <algorithm>
#include <vector>

#include "text/cp862.h"

namespace trig {

namespace {

// The bidirectional classes that matter for the course's characters.
enum class Kind {
  kHebrew,      // strong right to left
  kLatin,       // strong left to right: Latin and Greek letters
  kDigit,       // European number: 0 to 9, the superscript digits
  kSign,        // European separator: + -
  kSeparator,   // common separator: , . : /
  kTerminator,  // European terminator: ° ± % and the currency signs
  kBlank,
  kOther,  // every other neutral: = · ( ) √ ≈ quotes, symbols
};

Kind KindOf(char32_t c) {
  if (c >= 0x05D0 && c <= 0x05EA) return Kind::kHebrew;
  if ((c >= '0' && c <= '9') || c == 0x00B2 || c == 0x00B3 || c == 0x00B9) return Kind::kDigit;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Kind::kLatin;
  switch (c) {
    case ' ':
      return Kind::kBlank;
    case '+':
    case '-':
    case 0x2212:
      return Kind::kSign;
    case ',':
    case '.':
    case ':':
    case '/':
    case 0x00A0:
      return Kind::kSeparator;
    case '#':
    case '$':
    case '%':
    case '`':  // the course's minute mark, like the prime it stands for
    case 0x00A2:
    case 0x00A3:
    case 0x00A5:
    case 0x00B0:
    case 0x00B1:
    case 0x20A7:
    case 0x2030:
    case 0x2032:
      return Kind::kTerminator;
    case 0x00AA:  // ª
    case 0x00B5:  // µ
    case 0x00BA:  // º
    case 0x207F:  // ⁿ
      return Kind::kLatin;
    case 0x00D7:  // ×
    case 0x00F7:  // ÷
      return Kind::kOther;
    default:
      break;
  }
  if ((c >= 0x00C0 && c <= 0x024F) || (c >= 0x0370 && c <= 0x03FF)) return Kind::kLatin;
  return Kind::kOther;
}

bool IsStrongLtr(Kind k) { return k == Kind::kLatin || k == Kind::kDigit; }

// The mirror image of a bracket-like character, or the character itself.
char32_t Mirrored(char32_t c) {
  switch (c) {
    case '(':
      return ')';
    case ')':
      return '(';
    case '[':
      return ']';
    case ']':
      return '[';
    case '{':
      return '}';
    case '}':
      return '{';
    case '<':
      return '>';
    case '>':
      return '<';
    case 0x00AB:
      return 0x00BB;  // « »
    case 0x00BB:
      return 0x00AB;
    case 0x2264:
      return 0x2265;  // ≤ ≥
    case 0x2265:
      return 0x2264;
    default:
      return c;
  }
}

bool IsPunctuation(char32_t c) {
  return c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?';
}

bool IsOpening(char32_t c) { return c == '(' || c == '[' || c == '{'; }
bool IsClosing(char32_t c) { return c == ')' || c == ']' || c == '}'; }

// Operators that join two numbers into one formula when typed with blanks
// round them: "4 = 3 + 1" is read as it is seen.
bool IsFormulaOperator(char32_t c) {
  switch (c) {
    case '+':
    case '-':
    case '=':
    case '*':
    case '/':
    case '<':
    case '>':
    case 0x00B1:  // ±
    case 0x00B7:  // ·
    case 0x00D7:  // ×
    case 0x00F7:  // ÷
    case 0x2212:  // −
    case 0x2248:  // ≈
    case 0x2264:  // ≤
    case 0x2265:  // ≥
      return true;
    default:
      return false;
  }
}

// Three blanks or more set pieces apart (a figure's label beside a line,
// the columns of a table): a run never reaches across them, unless the
// blanks are the spacing round the operators of one formula laid out over
// several rows ("c =    =   ≈ 17", with fractions above and below).
constexpr int kPieceGap = 3;

bool IsPieceGap(std::u32string_view gap) {
  int blanks = 0;
  bool wide = false;
  bool onlyOperators = true;
  for (char32_t c : gap) {
    blanks = c == ' ' ? blanks + 1 : 0;
    wide = wide || blanks >= kPieceGap;
    if (c != ' ' && !IsFormulaOperator(c)) onlyOperators = false;
  }
  const bool hasOperator = gap.find_first_not_of(U' ') != std::u32string_view::npos;
  return wide && !(hasOperator && onlyOperators);
}

// Whether the neutrals `gap` between two left-to-right characters, the left
// one ending a run, belong to that run. `runHasLatin` says whether the run
// holds a letter so far; `next` is the kind of the character after the gap.
bool Joins(std::u32string_view gap, bool runHasLatin, Kind next) {
  if (gap.empty()) return true;
  if (IsPieceGap(gap)) return false;
  // A blank, then a comma or a full stop against what follows: read as one
  // run it would stand before its blank ("cos α ,1"); it is the end of the
  // piece on the right ("1, cos α").
  if (gap.size() >= 2 && IsPunctuation(gap.back()) && gap[gap.size() - 2] == ' ') return false;
  // After a letter, numbers read as part of the letter's formula, and
  // neutrals between left-to-right characters go with them; a letter after
  // a number cannot have been laid out from anything but one run either.
  if (runHasLatin || next == Kind::kLatin) return true;
  // Between two numbers: one sign or separator ("3.5", "90-30"), or
  // terminators ("30°15").
  if (gap.size() == 1) {
    const Kind k = KindOf(gap[0]);
    if (k == Kind::kSign || k == Kind::kSeparator) return true;
  }
  bool allTerminators = true;
  for (char32_t c : gap) allTerminators = allTerminators && KindOf(c) == Kind::kTerminator;
  if (allTerminators) return true;
  // A spaced operator, as formulas typed in display order have it.
  size_t i = 0;
  if (i < gap.size() && gap[i] == ' ') ++i;
  if (i >= gap.size() || !IsFormulaOperator(gap[i])) return false;
  ++i;
  if (i < gap.size() && gap[i] == ' ') ++i;
  return i == gap.size();
}

struct Run {
  size_t first;
  size_t last;
};

// The left-to-right runs of the cells [begin, end), which hold no Hebrew.
void FindRuns(std::u32string_view v, size_t begin, size_t end, std::vector<Run>& runs) {
  size_t i = begin;
  while (i < end && !IsStrongLtr(KindOf(v[i]))) ++i;
  while (i < end) {
    Run run{i, i};
    bool hasLatin = KindOf(v[i]) == Kind::kLatin;
    size_t next = i + 1;
    for (;;) {
      while (next < end && !IsStrongLtr(KindOf(v[next]))) ++next;
      if (next >= end) break;
      const Kind k = KindOf(v[next]);
      if (!Joins(v.substr(run.last + 1, next - run.last - 1), hasLatin, k)) break;
      run.last = next;
      hasLatin = hasLatin || k == Kind::kLatin;
      ++next;
    }
    // Terminators next to a number are the number's ("30°", "±5").
    if (KindOf(v[run.first]) == Kind::kDigit) {
      while (run.first > begin && KindOf(v[run.first - 1]) == Kind::kTerminator) --run.first;
    }
    if (KindOf(v[run.last]) == Kind::kDigit) {
      while (run.last + 1 < end && KindOf(v[run.last + 1]) == Kind::kTerminator) ++run.last;
    }
    // A sign against the front of a run, with a blank before it, is the
    // sign of what follows it: the label "-X", the number "-3".
    if (run.first > begin && KindOf(v[run.first - 1]) == Kind::kSign &&
        (run.first - 1 == 0 || v[run.first - 2] == ' ')) {
      --run.first;
    }
    // A bracket opened after a letter inside the run closes inside it:
    // "sin(α)" is one run with both its brackets.
    if (hasLatin) {
      int open = 0;
      for (size_t k = run.first; k <= run.last; ++k) {
        if (IsOpening(v[k])) ++open;
        if (IsClosing(v[k]) && open > 0) --open;
      }
      for (size_t k = run.last + 1; open > 0 && k < end && !IsStrongLtr(KindOf(v[k])); ++k) {
        if (IsOpening(v[k])) break;
        if (IsClosing(v[k])) {
          --open;
          run.last = k;
        }
      }
    }
    // An equals sign after a formula, before the room a fraction takes on
    // the rows above and below ("sin α =     "), ends that formula.
    if (hasLatin) {
      size_t k = run.last + 1;
      if (k < end && v[k] == ' ') ++k;
      if (k < end && (v[k] == '=' || v[k] == 0x2248)) {
        size_t blanks = 0;
        while (k + 1 + blanks < end && v[k + 1 + blanks] == ' ') ++blanks;
        if (blanks >= kPieceGap) run.last = k;
      }
    }
    runs.push_back(run);
    i = run.last + 1;
    while (i < end && !IsStrongLtr(KindOf(v[i]))) ++i;
  }
}

// Appends `cells` read from the right, brackets turned round.
void AppendReversed(std::u32string_view cells, std::u32string& out) {
  for (size_t i = cells.size(); i-- > 0;) out.push_back(Mirrored(cells[i]));
}

// A piece of numbers, formulas and Latin letters reads left to right as it
// stands, but one that starts with a comma or a full stop is a line of a
// right-to-left paragraph, whose closing mark was laid out on its left
// (",sin 45° = √2/2"): the marks at its two ends trade places.
bool StartsWithClosingMark(std::u32string_view v) {
  size_t first = 0;
  while (first < v.size() && !IsStrongLtr(KindOf(v[first]))) ++first;
  if (first == v.size()) return false;
  size_t lead = 0;
  while (lead < first && v[lead] == ' ') ++lead;
  return lead < first && IsPunctuation(v[lead]);
}

std::u32string PieceWithoutHebrew(std::u32string_view v) {
  size_t first = 0;
  while (first < v.size() && !IsStrongLtr(KindOf(v[first]))) ++first;
  if (first == v.size()) return std::u32string(v);
  size_t lead = 0;
  while (lead < first && v[lead] == ' ') ++lead;
  if (lead == first || !IsPunctuation(v[lead])) return std::u32string(v);
  size_t last = v.size() - 1;
  while (!IsStrongLtr(KindOf(v[last]))) --last;
  // Terminators after a number are the number's ("61°56`").
  if (KindOf(v[last]) == Kind::kDigit) {
    while (last + 1 < v.size() && KindOf(v[last + 1]) == Kind::kTerminator) ++last;
  }
  std::u32string out;
  out.reserve(v.size());
  AppendReversed(v.substr(last + 1), out);
  out.append(v.substr(first, last - first + 1));
  AppendReversed(v.substr(0, first), out);
  return out;
}

// A row without Hebrew reads as it stands, unless its piece on the right is
// the end of a right-to-left line (see above): then the row is a
// right-to-left one, and its pieces (a figure's label left of the line)
// read from the right, as on a row with Hebrew.
std::u32string ReadingOrderWithoutHebrew(std::u32string_view v) {
  struct Span {
    size_t begin, end;
    bool gap;
  };
  std::vector<Span> spans;
  size_t start = 0;
  for (size_t i = 0; i < v.size();) {
    if (v[i] != U' ') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < v.size() && v[j] == U' ') ++j;
    // Blanks at either end belong to the piece beside them.
    if (j - i >= static_cast<size_t>(kPieceGap) && i > start && j < v.size()) {
      spans.push_back({start, i, false});
      spans.push_back({i, j, true});
      start = j;
    }
    i = j;
  }
  spans.push_back({start, v.size(), false});
  // Only the piece on the right can be the line itself, which is set flush
  // right; a mark in the middle of a row is a formula's own.
  const Span& right = spans.back();
  if (spans.size() == 1 || !StartsWithClosingMark(v.substr(right.begin, right.end - right.begin))) {
    return PieceWithoutHebrew(v);
  }
  std::u32string out;
  out.reserve(v.size());
  for (size_t k = spans.size(); k-- > 0;) {
    const std::u32string_view piece = v.substr(spans[k].begin, spans[k].end - spans[k].begin);
    out += spans[k].gap ? std::u32string(piece) : PieceWithoutHebrew(piece);
  }
  return out;
}

}  // namespace

std::u32string ReadingOrder(std::u32string_view visual) {
  bool hebrew = false;
  for (char32_t c : visual) hebrew = hebrew || KindOf(c) == Kind::kHebrew;
  if (!hebrew) return ReadingOrderWithoutHebrew(visual);

  // The runs, found piece by piece between the Hebrew letters.
  std::vector<Run> runs;
  size_t begin = 0;
  while (begin < visual.size()) {
    size_t end = begin;
    while (end < visual.size() && KindOf(visual[end]) != Kind::kHebrew) ++end;
    FindRuns(visual, begin, end, runs);
    begin = end + 1;
  }

  // Read from the right: a run as it stands, everything else one character
  // at a time, brackets turned round.
  std::u32string out;
  out.reserve(visual.size());
  size_t r = runs.size();
  for (size_t i = visual.size(); i-- > 0;) {
    if (r > 0 && i == runs[r - 1].last) {
      const Run& run = runs[--r];
      out.append(visual.substr(run.first, run.last - run.first + 1));
      i = run.first;
      continue;
    }
    out.push_back(Mirrored(visual[i]));
  }
  return out;
}

namespace {

// A cell that a note covers: read as the note, not as itself.
constexpr char32_t kCovered = 0xFFFF;

// Frames, shades and blocks: read as blanks.
bool IsFrame(uint8_t code) { return code >= 176 && code <= 223; }

std::u32string RowCells(const DisplayModel& m, int row) {
  std::u32string cells;
  const int cols = m.mode == Mode::kText ? kTextCols : kGfxCols;
  for (int col = 0; col < cols; ++col) {
    int code;
    if (m.mode == Mode::kText) {
      code = m.chars[row][col];
    } else {
      code = m.cellChars[row][col];
    }
    if (code < 0 || IsFrame(static_cast<uint8_t>(code))) {
      cells.push_back(U' ');
    } else {
      cells.push_back(cp862::ToUnicode(static_cast<uint8_t>(code)));
    }
  }
  return cells;
}

bool IsHebrewLetter(char32_t c) { return KindOf(c) == Kind::kHebrew; }

// A title set in spaced letters ("ה י ר ט מ ו נ ו ג י ר ט", words three
// blanks apart) reads as its words: three or more single letters one blank
// apart are one word.
std::u32string JoinSpacedLetters(std::u32string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto single = [&](size_t k) {
      return k < s.size() && IsHebrewLetter(s[k]) && (k == 0 || s[k - 1] == U' ') &&
             (k + 1 == s.size() || s[k + 1] == U' ');
    };
    size_t n = 0;
    while (single(i + 2 * n) && (n == 0 || s[i + 2 * n - 1] == U' ')) ++n;
    if (n >= 3) {
      for (size_t k = 0; k < n; ++k) out.push_back(s[i + 2 * k]);
      i += 2 * n - 1;
      continue;
    }
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

// Trims the ends and makes every run of blanks, and every leader of dots,
// one blank.
std::string Tidy(std::u32string_view s) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    // A leader of dots (the chapter index's "6.......הרחבת מושג הפונקציה....43")
    // is a gap, not words: it reads as a blank.
    size_t dots = 0;
    while (i + dots < s.size() && s[i + dots] == U'.') ++dots;
    if (dots >= 4) {
      blank = true;
      i += dots - 1;
      continue;
    }
    if (c == U' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    cp862::AppendUtf8(c, out);
  }
  return out;
}

}  // namespace

std::string TidyReading(std::string_view utf8) {
  std::u32string text;
  cp862::DecodeUtf8(utf8, text);
  for (char32_t& c : text) {
    if (c >= 0x2500 && c <= 0x259F) c = U' ';  // box drawing, blocks, shades
  }
  return Tidy(JoinSpacedLetters(text));
}

namespace {

bool HasHebrew(std::string_view utf8) {
  std::u32string text;
  cp862::DecodeUtf8(utf8, text);
  return std::any_of(text.begin(), text.end(), IsHebrewLetter);
}

}  // namespace

std::vector<std::string> ReadingLines(const DisplayModel& model) {
  std::vector<std::string> lines;
  const int cols = model.mode == Mode::kText ? kTextCols : kGfxCols;
  for (int row = 0; row < kRows; ++row) {
    // The pieces of the row: its notes, and the runs of cells that no note
    // covers, each read from the cells; placed by their last column.
    struct Piece {
      int column;
      std::string text;
    };
    std::vector<Piece> pieces;
    std::u32string cells = RowCells(model, row);
    for (const ReadingNote& n : model.notes) {
      if (n.figure) continue;
      if (n.firstRow == row + 1) pieces.push_back({n.lastColumn, TidyReading(n.text)});
      if (n.firstRow > row + 1 || n.lastRow < row + 1) continue;
      for (int c = n.firstColumn; c <= std::min<int>(n.lastColumn, cols); ++c) cells[c - 1] = kCovered;
    }
    for (int c = 0; c < cols;) {
      if (cells[c] == kCovered) {
        ++c;
        continue;
      }
      int end = c;
      while (end < cols && cells[end] != kCovered) ++end;
      pieces.push_back(
          {end, Tidy(JoinSpacedLetters(ReadingOrder(std::u32string_view(cells).substr(c, end - c))))});
      c = end;
    }
    std::erase_if(pieces, [](const Piece& p) { return p.text.empty(); });
    // A row with Hebrew on it reads from the right.
    const bool fromRight =
        std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return HasHebrew(p.text); });
    std::stable_sort(pieces.begin(), pieces.end(), [&](const Piece& a, const Piece& b) {
      return fromRight ? a.column > b.column : a.column < b.column;
    });
    std::string line;
    for (const Piece& p : pieces) {
      if (!line.empty()) line.push_back(' ');
      line += p.text;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    for (const ReadingNote& n : model.notes) {
      if (!n.figure || n.firstRow != row + 1) continue;
      if (std::string text = TidyReading(n.text); !text.empty()) lines.push_back(std::move(text));
    }
  }
  return lines;
}

std::string ReadingText(const DisplayModel& model) {
  std::string out;
  for (const std::string& line : ReadingLines(model)) {
    out += line;
    out.push_back('\n');
  }
  return out;
}

}  // namespace trig
