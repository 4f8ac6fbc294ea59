// SPDX-License-Identifier: GPL-3.0-or-later
// Compiling a course folder: course.txt (the structure), screens.txt (the
// program's own texts), figures.txt (shared figures) and the page files
// with their text, drawings and drill banks, into txt.dat and course.dat.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {

namespace {

namespace fs = std::filesystem;

// Reads a course folder and builds the course data and the encoded text lines that the two output
// files are made from. ReadStatements cuts a source into statements, words before '|' and text
// after it, and CompileCourse works through them in a fixed order: direction and minute mark,
// screen texts, figures, structure, then the listed pages. Compiler holds what these steps share:
// the course so far, the figure numbers, the text settings and the result that gathers
// diagnostics. A mistake is recorded and the work goes on, so a result counts only when its error
// list is empty. CompilePageText also serves a single page without its course.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits at runs of blanks and tabs, so "page 5   text" gives three words and a blank line none.
// The words are views into `s`: the string behind it has to live as long as they do.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// The whole word has to be a number that fits an int: "12" and "-3" pass, while "12a", "+5", an
// empty word and an overflowing one give nothing. Page sources rely on this, since a line whose
// first word is a number is text and other lines are drawing or drill statements.
std::optional<int> Number(std::string_view word) {
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// One line of a source: its words before '|' and its text after "| ".
struct Statement {
  // Counted from 1 over the whole file, skipped lines included.
  int line = 0;
  // Views into the contents given to ReadStatements, which must outlive the statement and keep
  // their place in memory.
  std::vector<std::string_view> words;
  // Tells "KEY |" with an empty text from a line without a bar, which `text` alone could not.
  bool hasText = false;
  std::u32string text;
};

// Splits a source into statements, skipping blank and comment lines.
std::vector<Statement> ReadStatements(const std::string& file, std::string_view contents,
                                      std::vector<Diagnostic>& errors) {
  // Left in place, the byte order mark would stick to the first word of the file and make it
  // unknown.
  if (contents.starts_with(kUtf8Bom)) contents.remove_prefix(kUtf8Bom.size());
  std::vector<Statement> out;
  int number = 0;
  while (!contents.empty()) {
    const size_t end = contents.find('\n');
    std::string_view raw = contents.substr(0, end);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    // Counted before a line can be skipped, so blank, comment and malformed lines do not shift the
    // numbers in later messages.
    ++number;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::vector<std::string_view> all = Words(raw);
    // A '#' starts a comment only as the first character that is not blank; further along it is
    // part of a word or of the text. Comments are passed over before the UTF-8 check.
    if (all.empty() || all.front().front() == '#') continue;
    std::u32string decoded;
    cp862::Utf8Error bad;
    // The line is decoded whole, although the result is not used, so that the byte given in the
    // message counts from the start of the line and not from the bar.
    if (!cp862::DecodeUtf8(raw, decoded, &bad)) {
      errors.push_back({file, number, "malformed UTF-8: " + bad.Describe() + " of the line"});
      continue;
    }
    Statement s;
    s.line = number;
    // The first bar divides the line and later ones belong to the text: "5 3 | a | b" has the
    // words 5 and 3 and the text "a | b".
    const size_t bar = raw.find('|');
    s.words = Words(raw.substr(0, bar));
    if (bar != std::string_view::npos) {
      s.hasText = true;
      std::string_view text = raw.substr(bar + 1);
      // Just one blank belongs to the bar. Further blanks are the text's own indentation and take
      // up cells, whereas those at the end are dropped.
      if (text.starts_with(' ')) text.remove_prefix(1);
      while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
      // Cannot fail: the whole line has passed already, and the cuts are made at ASCII bytes,
      // which do not split a character.
      cp862::DecodeUtf8(text, s.text);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Accepts an optional minus, digits and at most one point with a digit after it: "12", "0.25" and
// "-.5" pass, while "5.", "-", "1e3" and an empty string do not. It looks at the form alone, so
// length does not matter.
bool IsDecimal(std::string_view s) {
  if (s.starts_with('-')) s.remove_prefix(1);
  const size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  const std::string_view part = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return !(whole.empty() && part.empty()) && digits(whole) && digits(part) &&
         (point == std::string_view::npos || !part.empty());
}

std::string Quote(std::string_view word) { return "'" + std::string(word) + "'"; }

// A statement's text as it is read: UTF-8, its ends trimmed, the braces of
// placeholders taken out (what is in them is read where it stands).
std::string ReadingOf(const Statement& s) {
  std::string out;
  for (const char32_t c : s.text) {
    if (c != U'{' && c != U'}') cp862::AppendUtf8(c, out);
  }
  const size_t first = out.find_first_not_of(' ');
  // A text of blanks reads as nothing. Description and ReadingStatement take that empty result as
  // a missing text.
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A name set in spaced letters ("פ ו נ ק צ י ו ת   ט ר י ג ו"), as on a
// chapter card, as its words: letters one blank apart join, wider gaps part
// words.
std::string UnspacedLetters(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Two blanks or more end a piece, so "s i n   x" is handled as "s i n" and then "x" and comes
    // out as "sin x".
    const size_t gap = text.find("  ", i);
    std::string_view word = text.substr(i, gap == std::string_view::npos ? std::string_view::npos : gap - i);
    std::string joined;
    bool spaced = true;
    std::u32string letters;
    cp862::DecodeUtf8(word, letters);
    for (size_t k = 0; k < letters.size(); ++k) {
      // Counting from 0, letters must stand at even places and blanks at odd ones. "s i n" fits;
      // "a bc" fails at place 3, where a letter stands instead of a blank, and keeps its blanks.
      if ((k % 2 == 1) != (letters[k] == U' ')) spaced = false;
    }
    // Counted in decoded characters, not bytes, since a Hebrew letter takes two bytes in UTF-8. A
    // lone character is kept as it is.
    if (spaced && letters.size() >= 3) {
      for (size_t k = 0; k < letters.size(); k += 2) cp862::AppendUtf8(letters[k], joined);
    } else {
      joined = std::string(word);
    }
    if (!joined.empty()) {
      if (!out.empty()) out.push_back(' ');
      out += joined;
    }
    if (gap == std::string_view::npos) break;
    // Jumps over the whole gap, however wide; the joined words get a single blank between them.
    i = text.find_first_not_of(' ', gap);
    if (i == std::string_view::npos) break;
  }
  return out;
}

// Looks for the letters alef to tav; points and Hebrew punctuation alone do not count.
bool HasHebrew(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x05D0 && c <= 0x05EA; });
}

// What a compile of a whole folder keeps as it goes.
class Compiler {
 public:
  // Keeps a reference, so `result` must outlive the compiler.
  explicit Compiler(CourseCompile& result) : result_(result) {}

  void Error(const std::string& file, int line, std::string message) {
    result_.errors.push_back({file, line, std::move(message)});
  }

  // Text in logical order to code page 862 in display order, padded to
  // `width` on the reading side (0: as long as it is).
  std::optional<std::string> Display(const std::string& file, int line, std::u32string_view logical, bool ltr,
                                     int width) {
    bool ok = true;
    // A character that occurs ten times in one text gets one message, while different bad
    // characters get one apiece. This is why the loop goes on after the first.
    std::set<char32_t> reported;
    for (char32_t c : logical) {
      if (std::optional<std::string> why = RefusedCharacter(c)) {
        if (reported.insert(c).second) Error(file, line, *why);
        ok = false;
      }
    }
    if (!ok) return std::nullopt;
    // In a left-to-right course the direction is left to right whatever `ltr` says; the word makes
    // a difference only in a right-to-left one.
    const DisplayOrder order = ToDisplayOrder(logical, ltr || !rightToLeft_);
    std::string out;
    for (char32_t c : order.visual) {
      const std::optional<uint8_t> code = ScreenCode(c, minuteCode_);
      // The typed characters passed the check above, so only one that the reordering swapped for
      // its mirror image can lack a code.
      if (!code) {
        Error(file, line, MissingCharacter(c) + " (as the mirror image of a character)");
        return std::nullopt;
      }
      out.push_back(static_cast<char>(*code));
    }
    if (width > 0) {
      // One byte is one cell by now, so the size compares directly with the field; the UTF-8
      // length would count a Hebrew letter twice.
      if (static_cast<int>(out.size()) > width) {
        Error(file, line,
              "text is " + std::to_string(out.size() - static_cast<size_t>(width)) +
                  " cells too wide for its " + std::to_string(width) + "-cell field");
        return std::nullopt;
      }
      // A text of 3 cells in a field of 5 gets two blanks: before it in a right-to-left course,
      // which keeps its right edge flush, and after it otherwise.
      const std::string pad(static_cast<size_t>(width) - out.size(), ' ');
      out = rightToLeft_ ? pad + out : out + pad;
    }
    return out;
  }

  // KEY COL ROW [width W] [ltr] | TEXT, the words from `first` on being
  // COL ROW and the options; COL ROW may be left out (0 0).
  std::optional<PlacedText> Placed(const std::string& file, const Statement& s, size_t first,
                                   int screenColumns) {
    PlacedText placed;
    size_t i = first;
    // Both words have to be numbers. A single number is not taken as a column but falls to the
    // options below and is refused there.
    if (i + 1 < s.words.size() && Number(s.words[i]) && Number(s.words[i + 1])) {
      placed.column = static_cast<int16_t>(*Number(s.words[i]));
      placed.row = static_cast<int16_t>(*Number(s.words[i + 1]));
      i += 2;
    }
    int width = 0;
    bool ltr = false;
    for (; i < s.words.size(); ++i) {
      // A width without a positive number after it does not match here and is reported as an
      // unexpected word.
      if (s.words[i] == "width" && i + 1 < s.words.size() && Number(s.words[i + 1]) &&
          *Number(s.words[i + 1]) > 0) {
        width = *Number(s.words[++i]);
      } else if (s.words[i] == "ltr") {
        ltr = true;
      } else {
        Error(file, s.line,
              "unexpected " + Quote(s.words[i]) + " (write " + std::string(s.words[0]) +
                  " [COL ROW] [width W] [ltr] | TEXT)");
        return std::nullopt;
      }
    }
    if (!s.hasText) {
      Error(file, s.line, "no '|' before the text");
      return std::nullopt;
    }
    std::optional<std::string> text = Display(file, s.line, s.text, ltr, width);
    if (!text) return std::nullopt;
    placed.text = std::move(*text);
    // 0 0 means that no place was given, so there is nothing to test. One zero beside a real
    // number is still refused.
    if (placed.column != 0 || placed.row != 0) {
      // The last cell the text covers: 3 cells from column 38 end at column 40, which just fits a
      // 40-column screen.
      const int last = placed.column + static_cast<int>(placed.text.size()) - 1;
      if (placed.row < 1 || placed.row > 25 || placed.column < 1 || last > screenColumns) {
        Error(file, s.line,
              "text at column " + std::to_string(placed.column) + ", row " + std::to_string(placed.row) +
                  " runs off the " + std::to_string(screenColumns) + "-column screen" +
                  (last > screenColumns ? " (to column " + std::to_string(last) + ")" : ""));
        return std::nullopt;
      }
    }
    return placed;
  }

  // describe | WHAT THE FIGURE SHOWS
  std::optional<std::string> Description(const std::string& file, const Statement& s) {
    std::string text = ReadingOf(s);
    if (s.words.size() != 1 || text.empty()) {
      Error(file, s.line, "write describe | WHAT THE FIGURE SHOWS, in words");
      return std::nullopt;
    }
    return text;
  }

  // The reading statements of a page: `describe | TEXT` says what its
  // figure shows, `read FIRST[-LAST] | TEXT` how rows first to last read.
  // True when `s` is one of them.
  bool ReadingStatement(const std::string& file, const Statement& s, PageData& page) {
    if (s.words[0] == "describe") {
      if (std::optional<std::string> text = Description(file, s))
        page.descriptions.push_back(std::move(*text));
      // True even when the statement was faulty. It has had its message, and false would send it
      // on to be reported again as an unknown drawing step or drill statement.
      return true;
    }
    if (s.words[0] != "read") return false;
    const std::string_view rows = s.words.size() == 2 ? s.words[1] : std::string_view();
    // "5-7" splits into 5 and 7. Without a dash the first part is the whole word and the last row
    // equals the first, so "7" means 7 to 7. With a wrong count of words `rows` is empty and the
    // number test below fails.
    const size_t dash = rows.find('-');
    const std::optional<int> first = Number(rows.substr(0, dash));
    const std::optional<int> last = dash == std::string_view::npos ? first : Number(rows.substr(dash + 1));
    std::string text = ReadingOf(s);
    if (!first || !last || *first < 2 || *last > 23 || *last < *first || text.empty()) {
      Error(file, s.line, "write read ROW | TEXT or read FIRST-LAST | TEXT, rows from 2 to 23");
      return true;
    }
    for (const ReadingLine& other : page.reading) {
      // Two ranges overlap when each starts no later than the other ends: 5-7 and 7-9 share row 7.
      // Refusing that keeps a row from being read twice.
      if (other.firstRow <= *last && other.lastRow >= *first) {
        Error(file, s.line,
              "rows " + std::string(rows) + " already have a reading (rows " +
                  std::to_string(other.firstRow) + " to " + std::to_string(other.lastRow) + ")");
        return true;
      }
    }
    page.reading.push_back({static_cast<int16_t>(*first), static_cast<int16_t>(*last), std::move(text)});
    return true;
  }

  // The descriptions of the figures that `steps` draw: a figure's own, or
  // those of the figures it is made of.
  void FigureDescriptions(const std::vector<DrawStep>& steps, std::vector<std::string>& out) const {
    for (const DrawStep& step : steps) {
      if (step.kind != DrawStep::Kind::kFigure || step.a < 0 ||
          static_cast<size_t>(step.a) >= course_.figures.size())
        continue;
      const FigureData& figure = course_.figures[static_cast<size_t>(step.a)];
      // A figure with words of its own speaks for its parts, so the search goes no deeper there.
      if (!figure.description.empty()) {
        out.push_back(figure.description);
      } else {
        // This ends because ReadFigures gives a figure its number only after its steps are
        // compiled: a step can name finished figures alone, and no chain leads back to its start.
        FigureDescriptions(figure.steps, out);
      }
    }
  }

  // The page's reading from its lines and its reading forms, its figures'
  // descriptions where it gives none of its own, and what a reader would
  // miss on it.
  void PageReading(const std::string& file, PageData& page, const std::vector<CompiledLine>& lines) {
    // Up to here page.reading holds just the `read` forms. They are taken out and the list is
    // built anew from the lines and the forms together.
    std::vector<ReadingLine> forms = std::move(page.reading);
    page.reading.clear();
    const auto formFor = [&](int row) {
      return std::any_of(forms.begin(), forms.end(),
                         [&](const ReadingLine& f) { return row >= f.firstRow && row <= f.lastRow; });
    };
    for (const CompiledLine& line : lines) {
      // A form that covers the row takes the place of the line, which would otherwise be read a
      // second time.
      if (!formFor(line.row))
        page.reading.push_back(
            {static_cast<int16_t>(line.row), static_cast<int16_t>(line.row), line.logical});
    }
    page.reading.insert(page.reading.end(), forms.begin(), forms.end());
    // Lines and forms were added in two groups and have to be brought into screen order. The
    // stable sort leaves entries with the same first row in the order they were added.
    std::stable_sort(page.reading.begin(), page.reading.end(),
                     [](const ReadingLine& a, const ReadingLine& b) { return a.firstRow < b.firstRow; });
    std::vector<DrawStep> drawn = page.drawing;
    // A drill names its figure in its own field, not among the drawing steps. A step made up here
    // lets that figure count for the descriptions and for the cells with text; page.drawing itself
    // is not changed.
    if (page.kind == PageData::Kind::kDrill && page.drill.figure >= 0) {
      DrawStep figure;
      figure.kind = DrawStep::Kind::kFigure;
      figure.a = page.drill.figure;
      drawn.push_back(figure);
    }
    // The page's own descriptions replace those of its figures instead of joining them.
    if (page.descriptions.empty()) FigureDescriptions(drawn, page.descriptions);

    // The cells that hold text, from the lines and from every label drawn.
    std::array<std::array<bool, 42>, 27> ink{};
    // Rows that have a line of page text. A label on such a row, or on one that a form covers,
    // adds to something that is read; elsewhere it is taken as part of a figure.
    std::set<int> textRows;
    for (const CompiledLine& line : lines) {
      textRows.insert(line.row);
      for (size_t i = 0; i < line.text.size(); ++i) {
        const int col = line.startColumn + static_cast<int>(i);
        if (line.text[i] != ' ' && col >= 1 && col <= 40 && line.row >= 1 && line.row <= 25)
          ink[line.row][col] = true;
      }
      // A placeholder's cells are blanks in line.text because the drawing fills them. They are
      // marked here as holding text, or a fraction with a drawn numerator would go unnoticed.
      for (const Placeholder& p : line.placeholders) {
        for (const PlaceholderCell& cell : p.cells) {
          if (cell.column >= 1 && cell.column <= 40 && line.row >= 1 && line.row <= 25)
            ink[line.row][cell.column] = true;
        }
      }
    }
    bool figure = false;
    // Walks the steps and, through kFigure, those of the figures they draw. It fills `ink` from
    // the labels and sets `figure` once something is drawn that the text lines do not say.
    std::function<void(const std::vector<DrawStep>&)> look = [&](const std::vector<DrawStep>& steps) {
      for (const DrawStep& st : steps) {
        switch (st.kind) {
          case DrawStep::Kind::kLabel:
            for (size_t i = 0; i < st.text.size(); ++i) {
              const int col = st.a + static_cast<int>(i);
              if (st.text[i] != ' ' && col >= 1 && col <= 40 && st.b >= 1 && st.b <= 25)
                ink[st.b][col] = true;
            }
            // A letter where no line of text is: a name in the figure.
            if (!textRows.contains(st.b) && !formFor(st.b)) figure = true;
            break;
          case DrawStep::Kind::kLine:
            // Only a slanting line counts as a figure. A level or upright one may be an underline,
            // a frame or a fraction bar.
            if (st.a != st.c && st.b != st.d) figure = true;
            break;
          case DrawStep::Kind::kFigure:
            if (st.a >= 0 && static_cast<size_t>(st.a) < course_.figures.size()) {
              figure = true;
              look(course_.figures[static_cast<size_t>(st.a)].steps);
            }
            break;
          case DrawStep::Kind::kTextColour:
            // Changes how later text looks and draws nothing, so it must not fall to the default
            // case, which counts as a figure.
            break;
          default:
            figure = true;
        }
      }
    };
    look(drawn);
    const std::string pageName = "page " + std::to_string(page.page);
    if (figure && page.descriptions.empty()) {
      result_.readingGaps.push_back(
          {file, 0, pageName + " draws a figure that no 'describe | ...' says in words"});
    }
    // A bar across a row of text with text over it and under it is a
    // stacked fraction, which the cells read row by row.
    std::set<int> fractionRows;  // said once, however many bars
    for (const DrawStep& st : page.drawing) {
      if (st.kind != DrawStep::Kind::kLine || st.b != st.d) continue;
      // Cells are 8 pixels high and rows count from 1, so a bar at y = 68 lies in row 68 / 8 + 1 =
      // 9.
      const int row = st.b / 8 + 1;
      // The tests below look at the rows above and below the bar, so rows 1 and 25 have no
      // complete pair of neighbours.
      if (row < 2 || row > 24) continue;
      // The line may be given from right to left, hence min and max. A bar from x = 80 to 119
      // covers columns 11 to 15.
      const int from = std::min(st.a, st.c) / 8 + 1;
      const int to = std::max(st.a, st.c) / 8 + 1;
      // True when a cell of row `r` from c1 to c2 holds text. The columns are cut to 1 to 40 here,
      // so callers may ask for three cells past the end of a bar at the screen's edge.
      const auto inked = [&](int r, int c1, int c2) {
        for (int col = std::max(c1, 1); col <= std::min(c2, 40); ++col) {
          if (ink[r][col]) return true;
        }
        return false;
      };
      // The bar's own row has text right beside it ("sin α =" before it);
      // an underline has none.
      if (!(inked(row, from - 3, from - 1) || inked(row, to + 1, to + 3)) || !inked(row - 1, from, to) ||
          !inked(row + 1, from, to))
        continue;
      // One form has to span all three rows: for a bar on row 9 at least 8-10. Separate forms for
      // rows 8 and 10 would still read the fraction in pieces.
      const bool covered = std::any_of(forms.begin(), forms.end(), [&](const ReadingLine& f) {
        return f.firstRow <= row - 1 && f.lastRow >= row + 1;
      });
      if (!covered && fractionRows.insert(row).second) {
        result_.readingGaps.push_back({file, 0,
                                       pageName + ": the fraction on rows " + std::to_string(row - 1) +
                                           " to " + std::to_string(row + 1) +
                                           " reads row by row; give it 'read " + std::to_string(row - 1) +
                                           "-" + std::to_string(row + 1) + " | ...'"});
      }
    }
    // A left-to-right line with Hebrew in a right-to-left course is typed as
    // it is seen, so its source does not read as it should.
    if (rightToLeft_) {
      for (const CompiledLine& line : lines) {
        std::u32string text;
        cp862::DecodeUtf8(line.logical, text);
        // Without Hebrew the typed order is the reading order, so a plain left-to-right formula
        // needs no form.
        if (line.ltr && HasHebrew(text) && !formFor(line.row)) {
          result_.readingGaps.push_back({file, line.line,
                                         "the line is typed in display order; give its reading with 'read " +
                                             std::to_string(line.row) + " | ...'"});
        }
      }
    }
  }

  // One drawing step, or nothing (and an error) when the line is none.
  // `page`: the steps of a page, whose labels must keep off its frame.
  std::optional<DrawStep> Step(const std::string& file, const Statement& s, bool page) {
    const std::string_view op = s.words[0];
    DrawStep step;
    // Reads exactly `n` numbers after the step's name into step.a, step.b and so on, in the order
    // written. A missing or extra word, or a text after a bar, is refused with the right form in
    // the message.
    auto numbers = [&](size_t n, std::string_view form) -> bool {
      if (s.words.size() != n + 1 || s.hasText) {
        Error(file, s.line, "write " + std::string(form));
        return false;
      }
      // The targets in the order of the words. A value beyond 16 bits stops at the limit instead
      // of wrapping round, so an X of 65546 becomes 32767 and is refused as off the screen, where
      // wrapping would make it 10.
      int16_t* fields[] = {&step.a, &step.b, &step.c, &step.d, &step.e, &step.f};
      for (size_t k = 0; k < n; ++k) {
        const std::optional<int> v = Number(s.words[k + 1]);
        if (!v) {
          Error(file, s.line, Quote(s.words[k + 1]) + " is not a number (write " + std::string(form) + ")");
          return false;
        }
        *fields[k] = static_cast<int16_t>(std::clamp(*v, -32768, 32767));
      }
      return true;
    };
    // Takes ints, so that a sum such as centre plus radius arrives whole and is not cut to 16 bits
    // before the test.
    auto point = [&](int x, int y) {
      if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
        Error(file, s.line,
              "point (" + std::to_string(x) + ", " + std::to_string(y) + ") is off the 320 x 200 screen");
        return false;
      }
      return true;
    };
    auto colour = [&](int c) {
      if (c < 0 || c > 3) {
        Error(file, s.line, "colour " + std::to_string(c) + " is not one of 0 to 3");
        return false;
      }
      return true;
    };
    if (op == "line") {
      step.kind = DrawStep::Kind::kLine;
      // The order matters: `numbers` fills the fields that the other tests read, and || stops at
      // the first failure, so one bad step gives one message.
      if (!numbers(5, "line X1 Y1 X2 Y2 COLOUR") || !point(step.a, step.b) || !point(step.c, step.d) ||
          !colour(step.e))
        return std::nullopt;
    } else if (op == "circle") {
      step.kind = DrawStep::Kind::kCircle;
      if (!numbers(4, "circle X Y RADIUS COLOUR") || !point(step.a, step.b) || !colour(step.d))
        return std::nullopt;
      if (step.c < 0 || !point(step.a - step.c, step.b) || !point(step.a + step.c, step.b))
        return std::nullopt;
    } else if (op == "arc") {
      step.kind = DrawStep::Kind::kArc;
      if (!numbers(5, "arc X Y ANGLE RADIUS COLOUR") || !point(step.a, step.b) || !colour(step.e))
        return std::nullopt;
      if (step.d < 0 || step.d >= kScreenWidth) {
        Error(file, s.line, "radius " + std::to_string(step.d) + " is off the screen");
        return std::nullopt;
      }
    } else if (op == "round-circle") {
      step.kind = DrawStep::Kind::kRoundCircle;
      if (!numbers(4, "round-circle CX CY RADIUS COLOUR") || !point(step.a, step.b) || !colour(step.d))
        return std::nullopt;
      // The circle reaches 5/6 of its radius up and down, as the pixels are taller than wide:
      // radius 60 spans 60 pixels to either side and 50 rows above and below.
      if (step.c <= 0 || !point(step.a - step.c, step.b) || !point(step.a + step.c, step.b) ||
          !point(step.a, step.b - step.c * 5 / 6) || !point(step.a, step.b + step.c * 5 / 6))
        return std::nullopt;
    } else if (op == "round-arc") {
      step.kind = DrawStep::Kind::kRoundArc;
      if (!numbers(6, "round-arc CX CY RADIUS FROM TO COLOUR") || !point(step.a, step.b) || !colour(step.f))
        return std::nullopt;
      // Every point of the arc itself on the screen, whatever its circle
      // would reach.
      if (step.c <= 0) {
        Error(file, s.line, "radius " + std::to_string(step.c) + " is not a length");
        return std::nullopt;
      }
      // Tested degree by degree. An arc whose end is smaller than its start passes through 0: from
      // 300 to 60 the loop runs from 300 to 420.
      for (int deg = step.d; deg <= (step.e < step.d ? step.e + 360 : step.e); ++deg) {
        const double t = deg * 3.14159265358979323846 / 180.0;
        if (!point(step.a + static_cast<int>(std::lround(step.c * std::cos(t))),
                   step.b - static_cast<int>(std::lround(step.c * 5.0 / 6.0 * std::sin(t)))))
          return std::nullopt;
      }
    } else if (op == "ray") {
      // A line of LENGTH pixels across at ANGLE degrees as the 4:3 screen
      // shows it (counter-clockwise from the +x direction): a pixel is 6/5
      // as tall as it is wide there, so it rises 5/6 of what it would in
      // square pixels. Written as the line from X Y to its end.
      if (!numbers(5, "ray X Y LENGTH ANGLE COLOUR") || !point(step.a, step.b)) return std::nullopt;
      const double t = step.d * 3.14159265358979323846 / 180.0;
      const int x2 = step.a + static_cast<int>(std::lround(step.c * std::cos(t)));
      // Rows count downwards, so a rise is subtracted. LENGTH 60 at 90 degrees from (100, 100)
      // ends at (100, 50), since 60 * 5/6 is 50.
      const int y2 = step.b - static_cast<int>(std::lround(step.c * 5.0 / 6.0 * std::sin(t)));
      step.kind = DrawStep::Kind::kLine;
      // Length and angle give way to the end point, which is why both coordinates are worked out
      // before either field is overwritten. The colour is in step.e already, where a line has it
      // too.
      step.c = static_cast<int16_t>(std::clamp(x2, -32768, 32767));
      step.d = static_cast<int16_t>(std::clamp(y2, -32768, 32767));
      if (!point(step.c, step.d) || !colour(step.e)) return std::nullopt;
    } else if (op == "colour") {
      step.kind = DrawStep::Kind::kTextColour;
      if (!numbers(1, "colour N")) return std::nullopt;
      if (step.a < 0 || step.a > 255) {
        Error(file, s.line, "text colour " + std::to_string(step.a) + " is not one of 0 to 255");
        return std::nullopt;
      }
    } else if (op == "label") {
      step.kind = DrawStep::Kind::kLabel;
      std::optional<PlacedText> placed = Placed(file, s, 1, 40);
      if (!placed) return std::nullopt;
      // Placed lets a text go without a place, but a label has no default one.
      if (placed->column == 0 && placed->row == 0) {
        Error(file, s.line, "write label COL ROW | TEXT");
        return std::nullopt;
      }
      step.a = placed->column;
      step.b = placed->row;
      step.text = std::move(placed->text);
      const int last = step.a + static_cast<int>(step.text.size()) - 1;
      // Applies to labels written directly on a page. ReadFigures passes `page` as false, so the
      // labels of shared figures are held only to the screen's edges that Placed checks.
      if (page && !step.text.empty() &&
          (step.a < 2 || last > 39 || step.b == 1 || step.b == 3 || step.b >= 24)) {
        Error(
            file, s.line,
            "label at column " + std::to_string(step.a) + ", row " + std::to_string(step.b) +
                " lies over the page's frame (labels keep to columns 2 to 39 and off rows 1, 3, 24 and 25)");
        return std::nullopt;
      }
    } else if (op == "figure") {
      step.kind = DrawStep::Kind::kFigure;
      if (s.words.size() != 2 || s.hasText) {
        Error(file, s.line, "write figure NAME");
        return std::nullopt;
      }
      // Finds only figures that are already compiled, so ReadFigures has to run before the pages
      // and to compile a figure after those it draws.
      const auto it = figureIndex_.find(std::string(s.words[1]));
      if (it == figureIndex_.end()) {
        Error(file, s.line, "no figure named " + Quote(s.words[1]) + " in figures.txt");
        return std::nullopt;
      }
      step.a = static_cast<int16_t>(it->second);
    } else {
      Error(file, s.line,
            "unknown drawing step " + Quote(op) +
                " (line, ray, circle, arc, round-circle, round-arc, label, colour or figure)");
      return std::nullopt;
    }
    return step;
  }

  // Fills the course's texts and readings from screens.txt. The texts are stored while reading,
  // and the `read` forms wait until the end of the file, so a form may stand above or below the
  // text it belongs to. A key given several times collects its texts in file order.
  void ReadScreens(const fs::path& path) {
    const std::string file = path.string();
    std::string contents;
    std::string error;
    if (!ReadRegularFile(path, contents, error)) {
      Error(file, 0, error);
      return;
    }
    struct Form {
      std::string key;
      size_t index;
      std::string text;
      int line;
    };
    std::vector<Form> forms;
    std::vector<Form> displayOrdered;  // left-to-right texts with Hebrew, typed as seen
    for (const Statement& s : ReadStatements(file, contents, result_.errors)) {
      if (s.words.empty()) {
        Error(file, s.line, "no key before '|'");
        continue;
      }
      // Tested before the table of keys, which makes "read" a statement and not the name of a
      // text.
      if (s.words[0] == "read") {
        // read KEY [N] | TEXT: how the Nth text of KEY reads.
        const std::optional<int> n = s.words.size() == 3 ? Number(s.words[2]) : std::optional<int>(1);
        if (s.words.size() < 2 || s.words.size() > 3 || !n || *n < 1 || !s.hasText) {
          Error(file, s.line, "write read KEY | TEXT, or read KEY N | TEXT for the Nth text of KEY");
          continue;
        }
        // Written from 1 and kept from 0: `read KEY 2` is index 1, and without a number the first
        // text is meant.
        forms.push_back({std::string(s.words[1]), static_cast<size_t>(*n - 1), ReadingOf(s), s.line});
        continue;
      }
      const std::string key(s.words[0]);
      const ScreenTextKey* known = FindScreenTextKey(key);
      if (known == nullptr) {
        Error(file, s.line, "unknown screen text " + Quote(key));
        continue;
      }
      if (std::optional<PlacedText> placed = Placed(file, s, 1, known->textScreen ? 80 : 40)) {
        // Text and reading are added together, and neither when Placed refused the line. So the
        // two lists of a key stay equally long, and one index fits both.
        course_.texts[key].push_back(std::move(*placed));
        course_.readings[key].push_back(ReadingOf(s));
        // Placed acts on the option but does not hand it back, so the words are searched again.
        // The key itself is left out of the search.
        const bool ltr = std::find(s.words.begin() + 1, s.words.end(), "ltr") != s.words.end();
        if (ltr && rightToLeft_ && HasHebrew(s.text))
          displayOrdered.push_back({key, course_.texts[key].size() - 1, "", s.line});
      }
    }
    for (const Form& form : forms) {
      const auto it = course_.readings.find(form.key);
      if (it == course_.readings.end() || form.index >= it->second.size()) {
        Error(file, form.line,
              "read " + form.key + ": " +
                  (it == course_.readings.end() ? "no such screen text"
                                                : "it has " + std::to_string(it->second.size()) + " texts"));
        continue;
      }
      // Replaces the reading that was made from the text as typed.
      it->second[form.index] = form.text;
    }
    for (const Form& d : displayOrdered) {
      // Key and index both have to match: a form for the first text of a key says nothing about
      // its second.
      const bool given = std::any_of(forms.begin(), forms.end(),
                                     [&](const Form& f) { return f.key == d.key && f.index == d.index; });
      if (!given)
        result_.readingGaps.push_back({file, d.line,
                                       "the text is typed in display order; give its reading with 'read " +
                                           d.key + (d.index > 0 ? " " + std::to_string(d.index + 1) : "") +
                                           " | ...'"});
    }
    // Runs after the whole file has been read; a key of the table without a single accepted text
    // is an error.
    for (const ScreenTextKey& key : kScreenTextKeys) {
      if (!course_.texts.contains(std::string(key.key))) Error(file, 0, "has no " + std::string(key.key));
    }
  }

  void ReadFigures(const std::vector<fs::path>& paths) {
    // Every file's statements, kept with the file they come from; a course
    // may draw without shared figures.
    struct FileStatements {
      std::string file;
      std::string contents;  // the statements' words point into it
      std::vector<Statement> statements;
    };
    std::deque<FileStatements> all;  // a deque: its elements never move
    for (const fs::path& path : paths) {
      std::string contents;
      std::string error;
      if (!ReadRegularFile(path, contents, error)) {
        Error(path.string(), 0, error);
        continue;
      }
      FileStatements& f = all.emplace_back();
      f.file = path.string();
      // The string is moved to its final place before it is split. The words point into its
      // characters, and moving a short string afterwards would leave them pointing at the old
      // place.
      f.contents = std::move(contents);
      f.statements = ReadStatements(f.file, f.contents, result_.errors);
    }
    std::map<std::string, std::string> fileOf;
    // Names first, so that a figure may build on one written further down;
    // then the steps of each in an order where every figure comes after
    // those it uses, which also finds a figure that uses itself.
    std::map<std::string, std::vector<const Statement*>> bodies;
    // Keeps the names in the order they were written, while `bodies` sorts them by name. Figure
    // numbers follow this order except where a figure has to wait for one it uses.
    std::vector<std::string> order;
    std::map<std::string, int> lineOf;
    for (const FileStatements& f : all) {
      const std::string& file = f.file;
      // Starts empty for each file, so a figure ends with its file and steps at the top of the
      // next one do not run on into it.
      std::vector<const Statement*>* current = nullptr;
      for (const Statement& s : f.statements) {
        // "figure NAME:" opens a figure; "figure NAME" inside one draws another.
        if (s.words[0] == "figure" && s.words.size() == 2 && !s.hasText && s.words[1].ends_with(':')) {
          const std::string name(s.words[1].substr(0, s.words[1].size() - 1));
          if (name.empty() || bodies.contains(name)) {
            Error(file, s.line,
                  name.empty() ? "a figure needs a name" : "figure " + Quote(name) + " is defined twice");
            current = nullptr;
            continue;
          }
          // Stays valid while more figures are added, because a map does not move its elements.
          current = &bodies[name];
          order.push_back(name);
          lineOf[name] = s.line;
          fileOf[name] = file;
          continue;
        }
        if (current == nullptr) {
          Error(file, s.line, "a drawing step before the first 'figure NAME:'");
          continue;
        }
        current->push_back(&s);
      }
    }
    std::set<std::string> done;
    std::set<std::string> visiting;
    // Goes depth first: the figures that `name` draws are compiled before it. `visiting` holds the
    // chain being followed and `done` the finished ones. If A draws B and B draws A, the walk goes
    // A, B, A and finds A still in `visiting`, which is reported instead of going round for ever.
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
      if (done.contains(name)) return;
      if (visiting.contains(name)) {
        Error(fileOf[name], lineOf[name], "figure " + Quote(name) + " uses itself");
        return;
      }
      visiting.insert(name);
      for (const Statement* s : bodies[name]) {
        // A name that no file defines is passed over here, and Step reports it with its line when
        // the body is compiled.
        if (s->words[0] == "figure" && s->words.size() == 2 && bodies.contains(std::string(s->words[1])))
          visit(std::string(s->words[1]));
      }
      visiting.erase(name);
      done.insert(name);
      FigureData figure;
      figure.name = name;
      for (const Statement* s : bodies[name]) {
        if (s->words[0] == "describe") {
          if (std::optional<std::string> text = Description(fileOf[name], *s)) {
            // Several `describe` lines of one figure become one description, with a blank between
            // them.
            if (!figure.description.empty()) figure.description += ' ';
            figure.description += *text;
          }
          continue;
        }
        if (std::optional<DrawStep> step = Step(fileOf[name], *s, false))
          figure.steps.push_back(std::move(*step));
      }
      // The place the figure is about to take in course_.figures. It is entered after the figures
      // it uses, so their numbers are smaller than its own.
      figureIndex_[name] = static_cast<int>(course_.figures.size());
      course_.figures.push_back(std::move(figure));
    };
    for (const std::string& name : order) visit(name);
  }

  // A drill page's file: where its heading and questions go, its figure,
  // its rule and its bank.
  void ReadDrill(const std::string& file, const std::vector<Statement>& statements, PageData& page) {
    DrillData& drill = page.drill;
    // Which of the required statements were accepted; a missing one is reported after the loop,
    // without a line number.
    bool heading = false, questions = false, rule = false;
    for (const Statement& s : statements) {
      const std::string_view op = s.words[0];
      if (Number(op)) continue;  // a line of the page's own text
      if (ReadingStatement(file, s, page)) continue;
      auto fail = [&](std::string message) { Error(file, s.line, std::move(message)); };
      // Reads COL ROW into the two fields, and leaves them untouched when it reports an error.
      auto cell = [&](int16_t& column, int16_t& row) {
        const std::optional<int> col = s.words.size() == 3 ? Number(s.words[1]) : std::nullopt;
        const std::optional<int> r = s.words.size() == 3 ? Number(s.words[2]) : std::nullopt;
        if (!col || !r || s.hasText || *col < 2 || *col > 39 || *r < 4 || *r > 22) {
          fail("write " + std::string(op) +
               " COL ROW, a cell inside the page's frame (columns 2 to 39, rows 4 to 22)");
          return false;
        }
        column = static_cast<int16_t>(*col);
        row = static_cast<int16_t>(*r);
        return true;
      };
      if (op == "heading") {
        heading = cell(drill.headingColumn, drill.headingRow);
      } else if (op == "questions") {
        questions = cell(drill.questionColumn, drill.questionRow);
      } else if (op == "figure") {
        // Step checks the name and the form; of its result only the figure's number is kept.
        if (std::optional<DrawStep> step = Step(file, s, true)) drill.figure = step->a;
      } else if (op == "rule") {
        rule = true;
        if (s.words.size() == 2 && s.words[1] == "numbers") {
          // No slack at all: an answer compares as the number it stands for.
          drill.decimalSlack = drill.wholeSlack = 0;
        } else if (s.words.size() == 2 && s.words[1] == "text") {
          // Has to stand above the questions, because the test of an answer below goes by the rule
          // read so far.
          drill.textOnly = true;
        } else if (s.words.size() == 4 && s.words[1] == "within" && Number(s.words[2]) &&
                   Number(s.words[3]) && *Number(s.words[2]) >= 0 && *Number(s.words[3]) >= 0 &&
                   *Number(s.words[2]) < 1000 && *Number(s.words[3]) < 1000) {
          drill.decimalSlack = static_cast<int16_t>(*Number(s.words[2]));
          drill.wholeSlack = static_cast<int16_t>(*Number(s.words[3]));
        } else {
          fail("write rule numbers, rule within DECIMALS WHOLES, or rule text");
          rule = false;
        }
      } else if (op == "q") {
        if (s.words.size() < 2 || !s.hasText) {
          fail("write q ANSWER [OTHER-FORMS] | QUESTION");
          continue;
        }
        DrillQuestionData q;
        q.answer = std::string(s.words[1]);
        bool good = true;
        // Starts at the answer itself and goes on to its other forms, and stops at the first bad
        // one, so a question gets one message.
        for (size_t w = 1; w < s.words.size() && good; ++w) {
          const std::string form(s.words[w]);
          // Character codes 33 to 126 are printable ASCII without the blank. The cast matters
          // because bytes of UTF-8 letters may be negative as plain char.
          if (form.size() > 7 || std::any_of(form.begin(), form.end(), [](char ch) {
                return static_cast<unsigned char>(ch) < 33 || static_cast<unsigned char>(ch) > 126;
              })) {
            fail("answer " + Quote(form) +
                 " must be at most 7 characters a student can type, without blanks");
            good = false;
          } else if (w == 1 && !drill.textOnly && !IsDecimal(form)) {
            fail("answer " + Quote(form) +
                 " is not a number, which the page's rule compares; write rule text for answers judged as "
                 "text");
            good = false;
          } else if (w > 1) {
            q.alternatives.push_back(form);
          }
        }
        if (!good) continue;
        std::optional<std::string> line = Display(file, s.line, s.text, false, 0);
        if (!line) continue;
        q.line = std::move(*line);
        q.reading = ReadingOf(s);
        // A question of 30 cells from column 10 ends at column 39, the last one inside the frame.
        const int last = drill.questionColumn + static_cast<int>(q.line.size()) - 1;
        if (questions && last > 39) {
          fail("question is " + std::to_string(last - 39) + " cells too wide: from column " +
               std::to_string(drill.questionColumn) + " it runs to column " + std::to_string(last));
          continue;
        }
        drill.questions.push_back(std::move(q));
      } else if (op == "also") {
        // The line belongs to the question accepted last, so one has to exist.
        if (drill.questions.empty()) {
          fail("'also' before the first question");
          continue;
        }
        std::optional<PlacedText> placed = Placed(file, s, 1, 39);
        if (!placed) continue;
        // A text without a place has column 0 and is refused here too. The right edge was tested
        // by Placed, which was given a screen of 39 columns.
        if (placed->column < 2 || placed->row < 4 || placed->row > 22) {
          fail("write also COL ROW | LINE, a cell inside the page's frame");
          continue;
        }
        drill.questions.back().second = std::move(*placed);
        drill.questions.back().secondReading = ReadingOf(s);
      } else {
        fail("unknown drill statement " + Quote(op) +
             " (heading, questions, figure, rule, q, also, describe or read)");
      }
    }
    if (!heading) Error(file, 0, "the drill gives no 'heading COL ROW'");
    if (!questions) Error(file, 0, "the drill gives no 'questions COL ROW'");
    if (!rule) Error(file, 0, "the drill gives no 'rule'");
    if (drill.questions.empty()) Error(file, 0, "the drill has no question ('q ANSWER | QUESTION')");
  }

  // A course's margin: the cells before the frame, on the side where its
  // lines end (the left in a right-to-left course), that no text reaches.
  void CheckMargin(const std::string& file, const std::vector<CompiledLine>& lines) {
    if (margin_ == 0) return;
    // The first or last column that the text may still reach. With margin_ 2, a right-to-left line
    // may begin no further left than kFirstColumn + 2, and a left-to-right line may end no further
    // right than kLastColumn - 2.
    const int limit = rightToLeft_ ? kFirstColumn + margin_ : kLastColumn - margin_;
    for (const CompiledLine& line : lines) {
      // Blanks at either end do not count as text, and a line of blanks cannot reach the margin.
      const size_t first = line.text.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      const int leftmost = line.startColumn + static_cast<int>(first);
      const int rightmost = line.startColumn + static_cast<int>(line.text.find_last_not_of(' '));
      const int reached = rightToLeft_ ? leftmost : rightmost;
      if (rightToLeft_ ? reached >= limit : reached <= limit) continue;
      Error(file, line.line,
            "text reaches column " + std::to_string(reached) + ", in the margin of " +
                std::to_string(margin_) + (margin_ == 1 ? " cell" : " cells") +
                " that course.txt keeps before the frame");
    }
  }

  // Belongs to the caller; errors and reading gaps go into it directly.
  CourseCompile& result_;
  // Built up here and moved into the result at the very end, so result_.course is not filled
  // before that.
  CourseData course_;
  // Has to be settled before the first text is laid out: Display, CheckMargin and PageReading go
  // by it, and what is already encoded is not done again.
  bool rightToLeft_ = true;
  uint8_t minuteCode_ = kBackQuote;
  int margin_ = 0;  // cells a page's text keeps free before the frame where its lines end
  // From a figure's name to its place in course_.figures; filled by ReadFigures and read by Step.
  std::map<std::string, int> figureIndex_;
};

}  // namespace

namespace {

// The rows on which the second, fourth, sixth and eighth line of a page with boxes have to stand.
constexpr int kHighlightRows[4] = {7, 11, 15, 19};

// Two digits at least, so page 5 is page05.txt, the form that PageFromFileName reads back.
std::string PageFileName(int page) {
  char name[32];
  std::snprintf(name, sizeof name, "page%02d.txt", page);
  return name;
}

}  // namespace

std::vector<CompiledLine> CompilePageText(const std::string& file, std::string_view contents,
                                          bool rightToLeft, std::vector<Diagnostic>& errors,
                                          bool drawingChecked, uint8_t minuteCode) {
  // The numbered lines are the page's text, the others its drawing: the
  // drawing's lines are blanked for the page-line compiler, so that the
  // line numbers it reports stay those of the file.
  std::string masked;
  // The loop puts out one line for each line it takes in, which is what keeps the line numbers
  // equal.
  std::string_view rest = contents;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view raw = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::vector<std::string_view> words = Words(raw);
    // A line that starts with a word is a drawing step; when the steps are
    // not checked elsewhere, only the known ones are left out, so that a
    // mistyped row still gets its message here.
    // (A drill page's own statements are left out the same way.)
    static constexpr std::string_view kSteps[] = {
        "ray",   "round-circle", "round-arc", "line", "circle", "arc",  "label",    "colour", "figure",
        "boxes", "heading",      "questions", "rule", "q",      "also", "describe", "read"};
    // With drawingChecked, a line that starts with a word is left out whatever the word is, since
    // Step or ReadDrill reports unknown ones. Without it, a mistyped "1O 5 | ..." stays in and
    // reaches the page-line parser.
    const bool step =
        !words.empty() && words[0].front() != '#' && !Number(words[0]) &&
        (drawingChecked || std::find(std::begin(kSteps), std::end(kSteps), words[0]) != std::end(kSteps));
    masked.append(step ? std::string_view("#") : raw);
    masked.push_back('\n');
  }
  std::vector<CompiledLine> lines;
  for (const SourceLine& source : ParsePageSource(file, masked, errors)) {
    if (!source.valid) continue;
    if (std::optional<CompiledLine> line = CompileLine(source, file, errors, rightToLeft, minuteCode))
      lines.push_back(std::move(*line));
  }
  return lines;
}

// Runs the whole compile in an order that later steps depend on. Only a missing folder or an
// unreadable course.txt ends it early; other mistakes are gathered to the end. The result carries
// a course even when there are errors, so the caller has to look at `errors` before using it.
CourseCompile CompileCourse(const std::filesystem::path& courseDir) {
  CourseCompile result;
  Compiler c(result);
  CourseData& course = c.course_;
  std::error_code ec;
  if (!fs::is_directory(courseDir, ec)) {
    result.errors.push_back({courseDir.string(), 0, "no such course directory"});
    return result;
  }
  const fs::path structurePath = courseDir / "course.txt";
  const std::string structureFile = structurePath.string();
  std::string contents;
  std::string error;
  if (!ReadRegularFile(structurePath, contents, error)) {
    c.Error(structureFile, 0, error + " (every course has a course.txt: see course/README.md)");
    return result;
  }
  // The statements point into `contents`, which therefore must not change until the structure has
  // been walked for the last time.
  const std::vector<Statement> structure = ReadStatements(structureFile, contents, result.errors);
  // The direction and the minute mark come first: every text of the course
  // is laid out and encoded by them.
  for (const Statement& s : structure) {
    if (s.words[0] == "minute-mark") {
      if (s.words.size() != 2 || (s.words[1] != "'" && s.words[1] != "`") || s.hasText) {
        c.Error(structureFile, s.line, "write minute-mark ' or minute-mark `");
      } else {
        // The word is the ASCII character itself, and code page 862 has the same codes there.
        c.minuteCode_ = static_cast<uint8_t>(s.words[1][0]);
      }
      continue;
    }
    if (s.words[0] != "direction") continue;
    if (s.words.size() != 2 || (s.words[1] != "rtl" && s.words[1] != "ltr")) {
      c.Error(structureFile, s.line, "write direction rtl or direction ltr");
    } else {
      c.rightToLeft_ = s.words[1] == "rtl";
    }
  }
  course.rightToLeft = c.rightToLeft_;
  c.ReadScreens(courseDir / "screens.txt");
  // figures.txt, and figures-NAME.txt where a course keeps its figures in
  // several files; one set of names over all of them.
  {
    std::vector<fs::path> figureFiles;
    // A folder that cannot be listed sets `ec` and ends the loop without an exception.
    for (fs::directory_iterator it(courseDir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name == "figures.txt" || (name.starts_with("figures-") && name.ends_with(".txt")))
        figureFiles.push_back(it->path());
    }
    // The order in which a folder is listed is not fixed. Sorting gives the same figure numbers on
    // every machine.
    std::sort(figureFiles.begin(), figureFiles.end());
    c.ReadFigures(figureFiles);
  }
  // At least 1, because Display takes a width of 0 to mean that the text is neither checked
  // against a field nor padded.
  const int titleWidth = std::max<int>(1, static_cast<int>(course.Text("page.title").text.size()));
  const int indexWidth = static_cast<int>(course.Text("index.lines").text.size());

  // The structure: chapters and their cards, then sections with their
  // titles, index lines and pages.
  int recordsDeclared = 0;
  // Points into course.sections, where adding a section may move the others. It is therefore set
  // anew after each push_back and is null until a section has been accepted.
  SectionData* section = nullptr;
  struct Listed {
    int section;
    int line;
  };
  // Keyed by section and page together, as the same page number may occur in several sections.
  std::map<std::pair<int, int>, Listed> listed;     // (section, page)
  std::map<std::pair<int, int>, int> firstRecords;  // (section, page): the record given with `records`
  for (const Statement& s : structure) {
    const std::string_view op = s.words[0];
    auto fail = [&](std::string message) { c.Error(structureFile, s.line, std::move(message)); };
    if (op == "direction" || op == "minute-mark") continue;
    CourseSettings& set = course.settings;
    // For settings that are one fixed word: the word turns the setting on, and leaving the
    // statement out keeps the default.
    const auto flag = [&](std::string_view word, bool& value) {
      if (s.words.size() != 2 || s.words[1] != word || s.hasText) {
        fail("write " + std::string(op) + " " + std::string(word));
        return;
      }
      value = true;
    };
    if (op == "draws") {
      flag("deck", set.drawsDeck);
    } else if (op == "pause-keys") {
      flag("end", set.pauseKeysEnd);
    } else if (op == "verdict") {
      flag("wait", set.verdictWaits);
    } else if (op == "header") {
      flag("chapter", set.headerChapter);
    } else if (op == "score") {
      flag("round", set.scoreRounds);
    } else if (op == "empty-answer") {
      flag("skip", set.emptyAnswerSkips);
    } else if (op == "margin") {
      const std::optional<int> cells = s.words.size() == 2 && !s.hasText ? Number(s.words[1]) : std::nullopt;
      if (!cells || *cells < 0 || *cells > 4) {
        fail("write margin N, N the cells from 0 to 4 that a page's text keeps free before the frame");
      } else {
        c.margin_ = *cells;
      }
    } else if (op == "resume") {
      const std::optional<int> key = s.words.size() == 2 ? Number(s.words[1]) : std::nullopt;
      if (!key || *key < 3 || *key > 8) {
        fail("write resume KEY, KEY a digit from 3 to 8 (1, 2 and 9 are the section menu's own)");
      } else {
        // Kept as the character of the key, not its value: 5 becomes '5'.
        set.resumeKey = static_cast<uint8_t>('0' + *key);
      }
    } else if (op == "records") {
      if (s.words.size() != 2 || !Number(s.words[1]) || *Number(s.words[1]) < 1 ||
          *Number(s.words[1]) > 32767)
        fail("write records N, N from 1 to 32767");
      else
        recordsDeclared = *Number(s.words[1]);
    } else if (op == "chapter" || op == "card") {
      const std::optional<int> n = s.words.size() >= 2 ? Number(s.words[1]) : std::nullopt;
      if (!n || *n < 1 || *n > 99) {
        fail("write " + std::string(op) + " N ..., N the chapter's number from 1 to 99");
        continue;
      }
      // Chapter() returns a pointer to const, but the object belongs to `course`, which is not
      // const, so writing through it is allowed. A chapter comes into being with the first
      // `chapter` or `card` that names it, in either order.
      ChapterData* chapter = const_cast<ChapterData*>(course.Chapter(*n));
      if (chapter == nullptr) {
        course.chapters.push_back({static_cast<int16_t>(*n), {}, {}, {}});
        chapter = &course.chapters.back();
      }
      if (op == "chapter") {
        if (s.words.size() != 2 || !s.hasText) {
          fail("write chapter N | TITLE");
          continue;
        }
        if (std::optional<std::string> title = c.Display(structureFile, s.line, s.text, false, titleWidth))
          chapter->title = std::move(*title);
      } else if (std::optional<PlacedText> line = c.Placed(structureFile, s, 2, 40)) {
        chapter->card.push_back(std::move(*line));
        // The card reads as its lines, its spaced letters as words. A line
        // that holds only the chapter's number reads as the header's word
        // for a chapter with the number: "פרק 1: פונקציות טריגונומטריות".
        const std::string words = UnspacedLetters(ReadingOf(s));
        std::string& reading = chapter->cardReading;
        // With the word "Chapter:" and the cards "1" and "S i n e s", the first gives "Chapter 1:"
        // and the second makes it "Chapter 1: Sines". The number goes in front even when its line
        // comes after the title.
        if (words == std::to_string(*n)) {
          std::string word = course.Reading("page.chapter");
          while (!word.empty() && (word.back() == ':' || word.back() == ' ')) word.pop_back();
          reading = (word.empty() ? "" : word + " ") + words + ":" + (reading.empty() ? "" : " " + reading);
        } else if (!words.empty()) {
          reading += (reading.empty() ? "" : " ") + words;
        }
      }
    } else if (op == "section") {
      const std::optional<int> n = s.words.size() == 2 ? Number(s.words[1]) : std::nullopt;
      // The tests run from left to right, so *n is read only when there is a number.
      if (!n || *n < 1 || *n > 9 || course.Section(*n) != nullptr) {
        fail(n && course.Section(*n) ? "section " + std::to_string(*n) + " is given twice"
                                     : "write section N, N from 1 to 9");
        // With no section open, the lines that follow are reported instead of being added to the
        // section before.
        section = nullptr;
        continue;
      }
      course.sections.push_back({});
      section = &course.sections.back();
      section->number = static_cast<int16_t>(*n);
    } else if (section == nullptr) {
      fail(Quote(op) + " before the first 'section N'");
    } else if (op == "menu-title" || op == "index-title") {
      if (std::optional<PlacedText> placed = c.Placed(structureFile, s, 1, 80))
        (op == "menu-title" ? section->menuTitle : section->indexTitle) = std::move(*placed);
    } else if (op == "index") {
      IndexLine line;
      if (s.words.size() == 3 && Number(s.words[1]) && Number(s.words[2])) {
        const int number = *Number(s.words[1]);
        if (number < 1 || number > 9999 || *Number(s.words[2]) < 1 || *Number(s.words[2]) > 99) {
          fail("index number " + std::to_string(number) + " and page " + std::string(s.words[2]) +
               ": a number from 1 to 9999 that leads to a page from 1 to 99");
          continue;
        }
        line.number = static_cast<int16_t>(number);
        line.page = static_cast<int16_t>(*Number(s.words[2]));
      } else if (s.words.size() != 1) {
        fail("write index NUMBER PAGE | LINE, or index | LINE for a line that leads nowhere");
        continue;
      }
      if (!s.hasText) {
        fail("no '|' before the line");
        continue;
      }
      if (std::optional<std::string> text = c.Display(structureFile, s.line, s.text, false, indexWidth)) {
        line.text = std::move(*text);
        section->index.push_back(std::move(line));
      }
    } else if (op == "page") {
      PageData page;
      const std::optional<int> n = s.words.size() >= 3 ? Number(s.words[1]) : std::nullopt;
      if (!n || *n < 1 || *n > 99) {
        fail(
            "write page N KIND [title C] [card C] [records FIRST], N from 1 to 99 (two digits at the "
            "prompt)");
        continue;
      }
      page.page = static_cast<int16_t>(*n);
      if (s.words[2] == "text") {
        page.kind = PageData::Kind::kText;
      } else if (s.words[2] == "drill") {
        page.kind = PageData::Kind::kDrill;
      } else if (s.words[2] == "closing") {
        page.kind = PageData::Kind::kClosing;
      } else {
        fail("page kind " + Quote(s.words[2]) + " is not text, drill or closing");
        continue;
      }
      bool ok = true;
      // The options come in pairs of name and number, hence the step of two. The loop ends at the
      // first bad pair.
      for (size_t i = 3; i < s.words.size() && ok; i += 2) {
        const std::optional<int> v = i + 1 < s.words.size() ? Number(s.words[i + 1]) : std::nullopt;
        if (!v) {
          fail(Quote(s.words[i]) + " needs a number");
          ok = false;
        } else if (s.words[i] == "title" || s.words[i] == "card") {
          // The chapter has to be known by now, so its `chapter` or `card` line must stand above
          // the page.
          if (course.Chapter(*v) == nullptr) {
            fail("page " + std::to_string(*n) + " names chapter " + std::to_string(*v) +
                 ", which course.txt does not give");
            ok = false;
          }
          (s.words[i] == "title" ? page.titleChapter : page.card) = static_cast<int16_t>(*v);
        } else if (s.words[i] == "records" && page.kind != PageData::Kind::kClosing && *v >= 0 &&
                   *v < 32767) {
          // Set aside, because records are given out later, when the number of lines on each page
          // is known.
          firstRecords[{section->number, *n}] = *v;
        } else {
          fail("unexpected " + Quote(s.words[i]) + " (write page N KIND [title C] [card C] [records FIRST])");
          ok = false;
        }
      }
      if (!ok) continue;
      if (const auto it = listed.find({section->number, *n}); it != listed.end()) {
        fail("page " + std::to_string(*n) + " is listed twice (first on line " +
             std::to_string(it->second.line) + ")");
        continue;
      }
      // Page 7 after page 4 gives "pages 5 to 6 are missing", 6 after 4 "page 5 is missing", and 3
      // after 4 that pages go up one by one. The page is still listed after the message, so that
      // the next one is compared with it.
      if (!section->pages.empty() && *n != section->pages.back().page + 1) {
        const int from = section->pages.back().page + 1;
        fail("page " + std::to_string(*n) + " follows page " + std::to_string(section->pages.back().page) +
             ": " +
             (from == *n - 1 ? "page " + std::to_string(from) + " is missing"
              : from > *n - 1
                  ? "the pages of a section go up one by one"
                  : "pages " + std::to_string(from) + " to " + std::to_string(*n - 1) + " are missing"));
      }
      listed[{section->number, *n}] = {section->number, s.line};
      section->pages.push_back(std::move(page));
    } else {
      fail("unknown statement " + Quote(op) +
           " (direction, records, draws, pause-keys, verdict, header, resume, chapter, card, section, "
           "menu-title, "
           "index-title, index or page)");
    }
  }
  if (course.sections.empty()) c.Error(structureFile, 0, "gives no section");
  for (const SectionData& s : course.sections) {
    if (s.pages.empty()) c.Error(structureFile, 0, "section " + std::to_string(s.number) + " lists no pages");
    // The index's lines, one a row from index.lines, must end above the
    // rows of the index screen's own prompt and its "no such chapter".
    const int firstRow = course.Text("index.lines").row;
    // The last row of the index: 10 lines from row 6 end on row 15. Without lines it comes out
    // above the first row, and no prompt can clash.
    const int lastRow = firstRow + static_cast<int>(s.index.size()) - 1;
    for (const std::string_view key : {"index.ask", "index.no-such", "index.leave"}) {
      const int row = course.Text(key).row;
      if (!s.index.empty() && row >= firstRow && row <= lastRow) {
        c.Error(structureFile, 0,
                "the index of section " + std::to_string(s.number) + " has " +
                    std::to_string(s.index.size()) + " lines, rows " + std::to_string(firstRow) + " to " +
                    std::to_string(lastRow) + ", and " + std::string(key) + " stands on row " +
                    std::to_string(row));
      }
    }
    for (const IndexLine& line : s.index) {
      // Tested after the whole structure has been read, since an index line may stand above the
      // pages it leads to. Number 0 marks a line that leads nowhere.
      if (line.number != 0 && !listed.contains({s.number, line.page}))
        c.Error(structureFile, 0,
                "the index of section " + std::to_string(s.number) + " leads to page " +
                    std::to_string(line.page) + ", which the section does not list");
    }
  }

  // The pages, in the order of the list; records in that order too unless
  // a page gives its first.
  int nextRecord = 1;
  // From a record to the page that took it first. It spans the sections, because they share one
  // run of records.
  std::map<int, int> recordOwner;
  for (SectionData& s : course.sections) {
    const fs::path dir = courseDir / ("section" + std::to_string(s.number));
    std::set<std::string> expected;
    for (PageData& page : s.pages) {
      const fs::path path = dir / PageFileName(page.page);
      const std::string file = path.string();
      // A closing page has no file and takes no records. As its name is not noted as expected, a
      // file by that name is reported as unlisted further down.
      if (page.kind == PageData::Kind::kClosing) continue;
      // Noted before the file is opened, so one that cannot be read is not reported a second time
      // as unlisted.
      expected.insert(PageFileName(page.page));
      std::string text;
      if (!ReadRegularFile(path, text, error)) {
        c.Error(file, 0,
                error + " (course.txt lists page " + std::to_string(page.page) + " as a " +
                    (page.kind == PageData::Kind::kDrill ? "drill" : "text") + " page)");
        continue;
      }
      const std::vector<Statement> statements = ReadStatements(file, text, result.errors);
      const bool drill = page.kind == PageData::Kind::kDrill;
      if (drill) c.ReadDrill(file, statements, page);
      // The numbered lines are the page's text; the others its drawing (or
      // its drill). The text goes through the page-line compiler with the
      // other lines blanked, so that line numbers stay those of the file.
      for (const Statement& st : statements) {
        if (drill || Number(st.words[0])) continue;
        if (c.ReadingStatement(file, st, page)) continue;
        if (st.words[0] == "boxes") {
          std::vector<int> v;
          for (size_t i = 1; i < st.words.size(); ++i) {
            if (std::optional<int> n = Number(st.words[i])) v.push_back(*n);
          }
          // Words that are not numbers were left out of `v`, so ten values from eleven words mean
          // that all ten were numbers.
          if (v.size() != 10 || st.words.size() != 11 || st.hasText || v[0] < 0 || v[1] >= kScreenWidth ||
              v[0] >= v[1]) {
            c.Error(file, st.line, "write boxes LEFT RIGHT A1 B1 A2 B2 A3 B3 A4 B4 (pixels, then columns)");
            continue;
          }
          page.hasBoxes = true;
          page.boxes.left = static_cast<int16_t>(v[0]);
          page.boxes.right = static_cast<int16_t>(v[1]);
          for (int k = 0; k < 4; ++k) {
            // The first two values are the sides, and the pairs follow: box k = 1 takes v[4] and
            // v[5].
            page.boxes.alphaColumns[k][0] = static_cast<int16_t>(v[2 + 2 * k]);
            page.boxes.alphaColumns[k][1] = static_cast<int16_t>(v[3 + 2 * k]);
          }
          continue;
        }
        if (std::optional<DrawStep> step = c.Step(file, st, true)) page.drawing.push_back(std::move(*step));
      }
      std::vector<CompiledLine> lines =
          CompilePageText(file, text, c.rightToLeft_, result.errors, true, c.minuteCode_);
      // Needs the drawing, the drill and the `read` forms complete, and the lines still in place;
      // they are moved into the result below.
      c.PageReading(file, page, lines);
      c.CheckMargin(file, lines);
      if (lines.empty()) {
        // A drill page may have no text of its own (its question is its
        // text); a text page must.
        if (!drill) c.Error(file, 0, "page " + std::to_string(page.page) + " has no line of text");
        continue;
      }
      if (drill) {
        for (const CompiledLine& line : lines) {
          // Rows above the drill's question are free for the page's own text.
          if (line.row < page.drill.questionRow) continue;
          c.Error(file, line.line,
                  "row " + std::to_string(line.row) + " is the drill's: its question starts on row " +
                      std::to_string(page.drill.questionRow) +
                      ", and the rows below it hold the answer, the "
                      "verdict and the score");
        }
      }
      if (page.hasBoxes) {
        for (size_t k = 0; k < std::size(kHighlightRows); ++k) {
          const size_t index = 2 * k + 1;
          if (index < lines.size() && lines[index].row == kHighlightRows[k]) continue;
          c.Error(file, index < lines.size() ? lines[index].line : 0,
                  "line " + std::to_string(index + 1) + " of page " + std::to_string(page.page) +
                      " is shown on a highlight box and must be on row " + std::to_string(kHighlightRows[k]));
        }
      }
      const auto given = firstRecords.find({s.number, page.page});
      page.firstRecord = static_cast<int16_t>(given != firstRecords.end() ? given->second : nextRecord);
      // Both ends belong to the page: 5 lines from record 12 take 12 to 16.
      page.lastRecord = static_cast<int16_t>(page.firstRecord + static_cast<int>(lines.size()) - 1);
      for (int r = page.firstRecord; r <= page.lastRecord; ++r) {
        // emplace leaves an existing entry alone, so the first owner stays and is named in the
        // message. The loop stops at the first clash instead of reporting each shared record.
        if (const auto [it, fresh] = recordOwner.emplace(r, page.page); !fresh) {
          c.Error(file, 0,
                  "record " + std::to_string(r) + " of page " + std::to_string(page.page) + " is page " +
                      std::to_string(it->second) +
                      "'s too: give the page its own 'records FIRST' in course.txt");
          break;
        }
      }
      // A page with an early record of its own must not pull the count back: with 40 next, a page
      // given records 5 to 7 leaves it at 40.
      nextRecord = std::max(nextRecord, page.lastRecord + 1);
      int record = page.firstRecord;
      for (CompiledLine& line : lines) {
        line.page = page.page;
        line.record = record++;
        result.lines.push_back(std::move(line));
      }
    }
    // A page file that the list does not name would be silently left out.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // Files with other endings may lie in the folder unnoticed. A missing folder ends the loop
      // at once, its listed pages having been reported above.
      if (it->path().extension() == ".txt" && !expected.contains(name)) {
        c.Error(it->path().string(), 0,
                "course.txt does not list this page in section " + std::to_string(s.number) +
                    " (add a 'page' line, or move the file)");
      }
    }
  }
  // One more than the highest record in use, so that a record 0 is counted too; a larger `records
  // N` wins.
  course.recordCount = std::max(recordsDeclared, nextRecord);
  if (recordsDeclared != 0 && nextRecord > recordsDeclared) {
    c.Error(structureFile, 0,
            "the pages use records up to " + std::to_string(nextRecord - 1) + ", past 'records " +
                std::to_string(recordsDeclared) + "'");
  }
  // Left out once something has failed, because refused statements leave holes in the course and
  // would bring on further messages with the same cause.
  if (result.errors.empty()) {
    if (std::string problem = CheckCourse(course); !problem.empty()) c.Error(structureFile, 0, problem);
  }
  // Empties c.course_, to which `course` refers, so neither may be used after this.
  result.course = std::move(course);
  return result;
}

}  // namespace trig::coursec
