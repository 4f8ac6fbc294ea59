// SPDX-License-Identifier: GPL-3.0-or-later
// Links: trig_coursec_lib
//
// The course-text compiler: display order, placement, placeholders, the
// refusals, line ends, and txt.dat written and read back.
#include "tools/coursec/coursec.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "text/cp862.h"

namespace trig::coursec {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::TempDir;

// Code points in reverse order: how a Hebrew word typed in logical order
// appears on a screen that shows cells left to right.
std::string Rev(std::string_view utf8) {
  // The string is reversed by code point rather than by byte, because a Hebrew letter takes two
  // bytes in UTF-8 and a byte-wise reversal would give malformed text. Blanks are reversed along
  // with the letters, so the words of a phrase change places too: the last word typed comes out
  // first.
  std::u32string cps;
  // A failed decode is recorded but does not stop the helper, since the fatal ASSERT macros cannot
  // be used in a function that returns a value.
  EXPECT_TRUE(cp862::DecodeUtf8(utf8, cps));
  std::string out;
  for (auto it = cps.rbegin(); it != cps.rend(); ++it) {
    cp862::AppendUtf8(*it, out);
  }
  return out;
}

// Compiled text holds code page 862 bytes in screen order, left to right. Turning them back into
// UTF-8 lets expected values be written as ordinary literals. Placeholder cells show up as blanks
// here.
std::string Display(const CompiledLine& line) { return cp862::ToUtf8(line.text); }

// Compiles a single source line outside any page.
std::optional<CompiledLine> CompileSourceLine(std::string_view source, std::vector<Diagnostic>& errors) {
  // The parser and the compiler append to the same vector, so the caller sees the errors of both
  // steps in one list.
  std::vector<SourceLine> lines = ParsePageSource("t.txt", source, errors);
  // Anything but exactly one valid line gives nullopt, which also keeps lines[0] from being read
  // when the list is empty.
  if (lines.size() != 1 || !lines[0].valid) return std::nullopt;
  return CompileLine(lines[0], "t.txt", errors);
}

// Failures are recorded with ADD_FAILURE, which lets the function go on and return. After a
// failure the caller gets a default-constructed line, so its later comparisons run on that and may
// add failures of their own; the first message is the one to read.
CompiledLine MustCompile(std::string_view source) {
  std::vector<Diagnostic> errors;
  std::optional<CompiledLine> line = CompileSourceLine(source, errors);
  for (const Diagnostic& e : errors) ADD_FAILURE() << e.ToString();
  if (!line) {
    ADD_FAILURE() << "did not compile: " << source;
    return {};
  }
  return *line;
}

// Puts one diagnostic on each line, so a test can search the whole list for a substring or print
// it when a check fails.
std::string Joined(const std::vector<Diagnostic>& errors) {
  std::string out;
  for (const Diagnostic& e : errors) out += e.ToString() + "\n";
  return out;
}

// The exit status and the two output streams of one run, kept apart so that tests can require an
// empty standard output while reading the messages.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// The tool runs inside the test process through its entry function, with string streams in place
// of the console. For that reason a resource limit or signal setting made by a test also governs
// the run.
RunResult RunTool(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = RunCoursec(args, out, err);
  return {status, out.str(), err.str()};
}

// ---------------------------------------------------------------------------

struct BidiCase {
  // The source is a whole source line with its row and placement words, and display is the
  // expected screen text read left to right. The literals of the source are in typing order, so
  // Hebrew runs in display are built with Rev.
  const char* name;
  std::string source;
  std::string display;
};

TEST(CoursecBidi, LogicalTextComesOutInDisplayOrder) {
  // In a right-to-left line the first words typed stand rightmost, so each such expected string is
  // put together from the end of the source backwards. In the first case the last word comes
  // first, the formula sits unreversed in the middle, and the opening phrase closes the string.
  const BidiCase cases[] = {
      {"formula inside Hebrew reads left to right", "4 | במשולש ישר זווית sin α = a/c לכן",
       Rev("לכן") + " sin α = a/c " + Rev("במשולש ישר זווית")},
      {"parentheses around a Hebrew word are mirrored", "4 | הזווית (בדרגות) היא 30°",
       "30° " + Rev("היא") + " (" + Rev("בדרגות") + ") " + Rev("הזווית")},
      {"numbers after a Latin letter stay with the formula", "4 | כלומר sin 30° = 0.5 בדיוק",
       Rev("בדיוק") + " sin 30° = 0.5 " + Rev("כלומר")},
      {"parentheses inside Latin are not turned", "4 | f(x) = 2x", "f(x) = 2x"},
      {"ltr paragraph keeps the formula first", "4 ltr | sin 30° = 0.5 כלומר",
       "sin 30° = 0.5 " + Rev("כלומר")},
  };
  // SCOPED_TRACE adds the case name to any failure inside the loop, including failures recorded by
  // MustCompile.
  for (const BidiCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Display(MustCompile(c.source)), c.display);
  }
}

// ---------------------------------------------------------------------------

struct PlacementCase {
  // startColumn is the screen column of the text's first cell. The text area spans columns 2 to
  // 39, which is 38 cells.
  const char* name;
  std::string source;
  int startColumn;
};

TEST(CoursecPlacement, FlushRightEndsAtColumn39AndAtStartsAtTheColumn) {
  // A full line is 38 cells, the width of columns 2 to 39. A flush right line starts at 40 minus
  // its length: 3 letters give 37, 4 give 36, and 38 give 2. With "at" the given column is the
  // start, whatever the length.
  const std::string full(38, 'x');
  const PlacementCase cases[] = {
      {"flush right, Latin", "4 | abc", 37},           {"flush right, Hebrew", "4 | שלום", 36},
      {"flush right, full width", "4 | " + full, 2},   {"at a column", "4 at 10 | abc", 10},
      {"at a column, ltr", "4 at 2 ltr | " + full, 2}, {"at the last column", "4 at 39 | x", 39},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledLine line = MustCompile(c.source);
    // The start is checked on its own first, then through the record. For "4 at 39 | x" the record
    // is 37 blanks and the letter, exactly 38 cells, so the last column still fits.
    EXPECT_EQ(line.startColumn, c.startColumn);
    // The record's text starts at column 2, so the blanks before the text
    // are part of it.
    EXPECT_EQ(line.RecordText(), std::string(static_cast<size_t>(c.startColumn - 2), ' ') + line.text);
    // A record never needs more than the 38 cells of the text area, with the padding counted in.
    EXPECT_LE(line.RecordText().size(), 38u);
  }
}

TEST(CoursecPlacement, FirstHebrewLetterLandsInColumn39) {
  // Four letters flush right start at column 36, so the record is 34 blanks followed by the
  // letters in screen order.
  const CompiledLine line = MustCompile("4 | שלום");
  const std::string record = line.RecordText();
  ASSERT_EQ(record.size(), 38u);  // columns 2..39
  // The first letter typed is the last byte of the record, column 39. Index 34 is column 36, where
  // the last letter typed stands. The cast matters because Hebrew letters are codes from 0x80 up,
  // which a signed char would hold as negative numbers.
  EXPECT_EQ(static_cast<uint8_t>(record.back()), *cp862::FromUnicode(U'ש'));
  EXPECT_EQ(static_cast<uint8_t>(record[34]), *cp862::FromUnicode(U'ם'));
}

TEST(CoursecPlacement, SyntaxBlankIsDroppedOtherLeadingBlanksKept) {
  // Three blanks follow the bar: the first belongs to the syntax and two stay in the text. The
  // blanks at the end are dropped. The line is ltr, so the kept blanks remain on the left where
  // the test can see them.
  EXPECT_EQ(MustCompile("4 at 5 ltr |   ab   ").text, "  ab");
  // With no blank after the bar nothing is dropped, so the first letter is not lost.
  EXPECT_EQ(MustCompile("4 at 5 ltr |ab").text, "ab");
}

// ---------------------------------------------------------------------------

TEST(CoursecPlaceholders, CellsAreBlankAtTheirColumns) {
  // The braces take up no cells. The text runs from column 10 to 20, 11 cells, and the blanks that
  // end it are the three cells of {4.2}; unlike blanks typed at a line's end they must survive,
  // since they hold the place of hidden text.
  const CompiledLine line = MustCompile("6 at 10 ltr | x = {α} + {4.2}");
  // x=10 ' '=11 '='=12 ' '=13 α=14 ' '=15 '+'=16 ' '=17 4.2=18..20
  EXPECT_EQ(line.text, "x =   +    ");
  // The fatal size checks come before the indexing, so a missing placeholder ends the test instead
  // of reading past the vector.
  ASSERT_EQ(line.placeholders.size(), 2u);
  EXPECT_EQ(line.placeholders[0].content, "α");
  ASSERT_EQ(line.placeholders[0].cells.size(), 1u);
  // Cells carry screen columns, not offsets into the text: α is at offset 4 of a line starting at
  // 10, which gives 14.
  EXPECT_EQ(line.placeholders[0].cells[0].column, 14);
  EXPECT_EQ(line.placeholders[0].cells[0].ch, U'α');
  EXPECT_EQ(line.placeholders[1].content, "4.2");
  ASSERT_EQ(line.placeholders[1].cells.size(), 3u);
  // The full stop counts as a cell like the digits, so "4.2" takes three neighbouring columns, 18,
  // 19 and 20.
  const char32_t digits[] = {U'4', U'.', U'2'};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(line.placeholders[1].cells[i].column, 18 + i);
    EXPECT_EQ(line.placeholders[1].cells[i].ch, digits[i]);
  }
}

TEST(CoursecPlaceholders, ContentIsOrderedAsIfWritten) {
  // α is a strong left-to-right letter: it takes "= 30" along with it. A
  // blank in its place would have been neutral and put 30 on the left.
  const CompiledLine line = MustCompile("7 | ש {α} = 30");
  // The two leading blanks are the cell of α and the blank typed after it. The line is 8 cells
  // wide, so it starts at column 32, and that is where α stands: the first cell of the text,
  // although it was typed after the Hebrew letter.
  EXPECT_EQ(Display(line), "  = 30 ש");
  ASSERT_EQ(line.placeholders.size(), 1u);
  ASSERT_EQ(line.placeholders[0].cells.size(), 1u);
  EXPECT_EQ(line.placeholders[0].cells[0].column, line.startColumn);
}

TEST(CoursecPlaceholders, MatchTheLineWrittenWithoutBraces) {
  // The cases put placeholders where ordering is easiest to upset: before a number, between Hebrew
  // words, inside a word, around a whole formula, and next to a parenthesis in a line that holds
  // two of them.
  const std::string cases[] = {
      "7 | ש {α} = 30",
      "7 | הזווית {4.2} מעלות",
      "7 | {א}ב ג",
      "7 | כאשר {sin α} = a/c ולכן",
      "7 at 3 ltr | {β} ועוד (ב{ג})",
  };
  for (const std::string& source : cases) {
    SCOPED_TRACE(source);
    // The same source without braces serves as the reference, so no expected display has to be
    // written by hand.
    std::string plain = source;
    std::erase(plain, '{');
    std::erase(plain, '}');
    const CompiledLine marked = MustCompile(source);
    const CompiledLine written = MustCompile(plain);
    // The start and length must agree before any cell is compared, because the index below is
    // worked out from one line and used on the other.
    ASSERT_EQ(marked.startColumn, written.startColumn);
    ASSERT_EQ(marked.text.size(), written.text.size());
    // Starts as the plain line and gets a blank at each placeholder cell. If the marked line is
    // right it equals this string: the same characters in the same places, with holes where the
    // braces were.
    std::string expected = written.text;
    for (const Placeholder& p : marked.placeholders) {
      for (const PlaceholderCell& cell : p.cells) {
        // Turns a screen column back into an index of the text: column 32 in a line starting at 32
        // is index 0.
        const size_t i = static_cast<size_t>(cell.column - marked.startColumn);
        // The hidden character must be the one the plain line shows in that very cell, which
        // catches a placeholder whose columns are right but whose characters are in the wrong
        // order.
        EXPECT_EQ(cp862::FromUnicode(cell.ch), static_cast<uint8_t>(written.text[i]));
        expected[i] = ' ';
      }
    }
    EXPECT_EQ(marked.text, expected);
  }
}

// ---------------------------------------------------------------------------

struct LineRefusal {
  // The message is searched for directly after "page47.txt:LINE: ", so it has to match from the
  // start of the diagnostic's words but may stop short of their end.
  const char* name;
  std::string line;
  std::string message;
};

// Page 47 has four records; one of its lines is replaced by the bad one.
TEST(CoursecRefusals, BadLinesAreRefusedWithFileAndLine) {
  // Widths are counted in cells of the text area: 39 letters in 38 cells are 1 too wide, and 12
  // letters from column 30 would reach column 41, 2 past column 39. Brace positions count
  // characters of the text after the bar, so '{' in "x = {α" is character 5. UTF-8 positions count
  // bytes of the whole line from 1, so in "5 | 9" followed by C0 B0 the bad sequence starts at
  // byte 6.
  const LineRefusal cases[] = {
      {"row above the text area", "3 | x", "row 3 is outside rows 4 to 22"},
      {"row below the text area", "23 | x", "row 23 is outside rows 4 to 22"},
      {"row not a number", "x | y", "row 'x' is not a number"},
      {"column left of 2", "5 at 1 | x", "column 1 is outside columns 2 to 39"},
      {"column right of 39", "5 at 40 | x", "column 40 is outside columns 2 to 39"},
      {"no bar", "5 abc", "no '|'"},
      {"unknown word", "5 rtl | x", "unexpected 'rtl'"},
      {"too wide flush right", "5 | " + std::string(39, 'x'), "line is 1 cell too wide"},
      {"too wide from a column", "5 at 30 | " + std::string(12, 'x'), "line is 2 cells too wide"},
      {"maqaf", "5 | ראש־השנה", "'־' (U+05BE) is not in code page 862; use '-'"},
      {"niqqud", "5 | שָלום", "U+05B8 is not in code page 862; niqqud and cantillation marks"},
      {"tab", "5 | a\tb", "U+0009 is not in code page 862"},
      {"euro sign", "5 | 5€", "'€' (U+20AC) is not in code page 862"},
      {"inside a placeholder", "5 | x {€}", "'€' (U+20AC) is not in code page 862"},
      {"unclosed brace", "5 | x = {α", "unclosed '{' at character 5"},
      {"brace closing nothing", "5 | x}", "'}' at character 2 of the text closes no placeholder"},
      {"empty placeholder", "5 | a{}", "empty placeholder"},
      {"malformed UTF-8", "5 | a\xFF", "malformed UTF-8"},
      // Strict UTF-8: "9" and an overlong "0" must not compile as "90".
      {"overlong digit", "5 | 9\xC0\xB0", "malformed UTF-8: an overlong form (C0 B0) at byte 6 of the line"},
      {"overlong NUL",
       "5 | a\xC0\x80"
       "b",
       "malformed UTF-8: an overlong form (C0 80) at byte 6"},
      {"surrogate", "5 | a\xED\xA0\x80",
       "malformed UTF-8: a surrogate (U+D800 to U+DFFF) (ED A0 80) at byte 6"},
      {"past U+10FFFF", "5 | \xF4\x90\x80\x80",
       "malformed UTF-8: a value past U+10FFFF (F4 90 80 80) at byte 5"},
      {"cut short at the end of the line", "5 | \xD7\x90\xD7",
       "malformed UTF-8: a sequence cut short (D7) at byte 7"},
      // Words echoed from the line show their control characters escaped.
      {"control character in a word", "5 x\x1B[2J | a", "unexpected 'x\\x1B[2J' before '|'"},
      {"C1 control", "5 | a\xC2\x85", "U+0085 is not in code page 862"},
      // Symbols whose codes the screen acts on instead of showing them.
      {"bullet", "5 | • x",
       "'•' (U+2022) is code 7 of code page 862, which the screen sounds as a bell "
       "instead of showing it; use '·' (U+00B7) or '∙' (U+2219)"},
      {"inverse bullet", "5 | ab◘",
       "'◘' (U+25D8) is code 8 of code page 862, which the screen takes as a step "
       "back instead of showing it; use '■' (U+25A0)"},
      {"inverse circle", "5 | ◙◙◙",
       "'◙' (U+25D9) is code 10 of code page 862, which the screen takes as a line "
       "feed instead of showing it; use '○' (U+25CB)"},
      {"note in a placeholder", "5 | x {♪}",
       "'♪' (U+266A) is code 13 of code page 862, which the screen takes "
       "as a return to the row's start instead of showing it; use '♫'"},
  };
  for (const LineRefusal& c : cases) {
    // The step of 3 gives the indexes 0 and 3. An error in the first line must not swallow those
    // after it, and one in the last must still get the right line number.
    for (int bad = 0; bad < 4; bad += 3) {  // the first line and the last
      SCOPED_TRACE(std::string(c.name) + ", line " + std::to_string(bad + 1));
      std::string page;
      // The good lines take rows 5 to 8 by their position and the bad one replaces the line at its
      // index. As the last line, a bad line for row 5 follows a good line on that same row, and
      // one error is still all that is expected.
      for (int i = 0; i < 4; ++i) {
        page += (i == bad ? c.line : std::to_string(5 + i) + " | ok") + "\n";
      }
      std::vector<Diagnostic> errors;
      std::vector<CompiledLine> lines = CompilePageText("page47.txt", page, true, errors);
      // Exactly one diagnostic is required, so a single mistake may not set off follow-up errors.
      // The check is fatal because errors[0] is read next.
      ASSERT_EQ(errors.size(), 1u) << Joined(errors);
      // Line numbers count from 1 while the loop index counts from 0.
      EXPECT_EQ(errors[0].line, bad + 1);
      EXPECT_NE(errors[0].ToString().find("page47.txt:" + std::to_string(bad + 1) + ": " + c.message),
                std::string::npos)
          << errors[0].ToString();
      EXPECT_EQ(lines.size(), 3u);  // the good lines still compile
    }
  }
}

// A small course that compiles: the English fixture of the tests, copied
// into `dir/course` (course.txt, screens.txt, three pages and a closing).
void WriteGoodCourse(const TempDir& dir) {
  // The copy goes into the test's scratch folder, so edits leave the fixture in the source tree
  // alone. TRIG_SOURCE_DIR has to be a string literal, as it is joined to the rest of the path by
  // literal concatenation.
  fs::copy(TRIG_SOURCE_DIR "/tests/fixtures/english", dir.path() / "course", fs::copy_options::recursive);
}

// Replaces the first `from` in a file of the course by `to`.
void Edit(const TempDir& dir, const std::string& file, const std::string& from, const std::string& to) {
  std::string text = ReadAll(dir.path() / "course" / file);
  const size_t at = text.find(from);
  // If the fixture no longer contains the text, the edit would do nothing and the test would check
  // an unchanged course, so this is a failure. The ASSERT returns from this helper alone; the
  // calling test goes on.
  ASSERT_NE(at, std::string::npos) << file << " has no " << from;
  // Changes the first occurrence only, so the text searched for must be long enough to hit the
  // intended line.
  text.replace(at, from.size(), to);
  dir.Write(fs::path("course") / file, text);
}

struct SourceError {
  // One edit to the good course and the words it must lead to. The file is named relative to the
  // course folder, as Edit expects.
  const char* name;
  std::string file;  // the file edited
  std::string from, to;
  std::string message;  // "file:line: what", or ": what" for a file-wide one
};

// Every kind of mistake a teacher can make in a course's sources, with
// the file, the line and the words that say what is wrong.
TEST(CoursecRefusals, EachSourceErrorIsNamedWithItsFileAndLine) {
  const SourceError cases[] = {
      {"unknown drawing step", "section1/page01.txt", "line 40 120 140 120 3", "square 40 120 10 3",
       "page01.txt:7: unknown drawing step 'square' (line, ray, circle, arc, round-circle, round-arc, label, "
       "colour or figure)"},
      {"point off the screen", "section1/page01.txt", "line 40 120 140 120 3", "line 40 120 340 120 3",
       "page01.txt:7: point (340, 120) is off the 320 x 200 screen"},
      {"circle past the edge", "section1/page01.txt", "line 40 120 140 120 3", "circle 300 100 30 3",
       "page01.txt:7: point (330, 100) is off the 320 x 200 screen"},
      {"label over the frame", "section1/page01.txt", "label 4 15 | A", "label 40 15 | A",
       "page01.txt:9: label at column 40, row 15 lies over the page's frame"},
      {"label on the prompt's row", "section1/page01.txt", "label 4 15 | A", "label 4 24 | A",
       "page01.txt:9: label at column 4, row 24 lies over the page's frame"},
      {"label off the screen", "section1/page01.txt", "label 4 15 | A", "label 38 15 | ABCDE",
       "page01.txt:9: text at column 38, row 15 runs off the 40-column screen (to column 42)"},
      {"figure unknown", "section1/page01.txt", "label 4 15 | A", "figure Square",
       "page01.txt:9: no figure named 'Square' in figures.txt"},
      {"colour out of range", "section1/page01.txt", "line 40 120 140 120 3", "line 40 120 140 120 4",
       "page01.txt:7: colour 4 is not one of 0 to 3"},
      {"text too long for its cells", "section1/page02.txt", "A whole turn has 360 degrees.",
       "A whole turn has 360 degrees, and a half turn has 180.", "page02.txt:3: line is 16 cells too wide"},
      {"a control code", "section1/page02.txt", "A right angle has 90°.", "• A right angle has 90°.",
       "page02.txt:4: '•' (U+2022) is code 7 of code page 862, which the screen sounds as a bell"},
      {"page listed twice", "course.txt", "page 2 text", "page 2 text\npage 2 text",
       "course.txt:19: page 2 is listed twice (first on line 18)"},
      {"page missing from the list", "course.txt", "page 2 text\n", "",
       "course.txt:18: page 3 follows page 1: page 2 is missing"},
      {"page listed with no file", "course.txt", "page 4 closing", "page 4 text\npage 5 closing",
       "page04.txt: cannot open"},
      {"page file not listed", "course.txt", "page 3 drill title 1\npage 4 closing", "page 3 closing",
       "page03.txt: course.txt does not list this page in section 1"},
      {"unknown page kind", "course.txt", "page 2 text", "page 2 quiz",
       "course.txt:18: page kind 'quiz' is not text, drill or closing"},
      {"chapter not given", "course.txt", "page 2 text", "page 2 text card 7",
       "course.txt:18: page 2 names chapter 7, which course.txt does not give"},
      {"a reading form of no rows", "section1/page01.txt", "label 4 15 | A", "read 9-5 | x",
       "page01.txt:9: write read ROW | TEXT or read FIRST-LAST | TEXT, rows from 2 to 23"},
      {"two reading forms of one row", "section1/page01.txt", "label 4 15 | A",
       "read 4-5 | An angle, made by two rays\nread 5 | that start",
       "page01.txt:10: rows 5 already have a reading (rows 4 to 5)"},
      {"a description with no words", "section1/page01.txt", "label 4 15 | A", "describe |",
       "page01.txt:9: write describe | WHAT THE FIGURE SHOWS, in words"},
      {"the reading of no screen text", "screens.txt", "page.nav", "read page.sky | x\npage.nav",
       "read page.sky: no such screen text"},
      {"index to no page", "course.txt", "index 10 3 |", "index 10 9 |",
       ": the index of section 1 leads to page 9, which the section does not list"},
      {"drill answer its rule cannot read", "section1/page03.txt", "q 45 |", "q 45° |",
       "page03.txt:7: answer '45°' must be at most 7 characters a student can type"},
      {"drill answer that is no number", "section1/page03.txt", "q 45 |", "q half |",
       "page03.txt:7: answer 'half' is not a number, which the page's rule compares"},
      {"drill question too wide", "section1/page03.txt", "q 10 | Complement of 80°?",
       "q 10 | What is the complement of 80°, in degrees?", "page03.txt:8: question is 4 cells too wide"},
      {"drill with no rule", "section1/page03.txt", "rule numbers\n", "",
       "page03.txt: the drill gives no 'rule'"},
      {"unknown screen text", "screens.txt", "main.leave 2 23", "main.exit 2 23",
       "screens.txt:9: unknown screen text 'main.exit'"},
      {"screen text missing", "screens.txt", "index.ask 4 21 | Type the number of a chapter\n", "",
       "screens.txt: has no index.ask"},
      {"index over its prompt", "screens.txt", "index.ask 4 21", "index.ask 4 8",
       ": the index of section 1 has 3 lines, rows 7 to 9, and index.ask stands on row 8"},
      {"screen text off the text screen", "screens.txt", "main.leave 2 23", "main.leave 70 23",
       "screens.txt:9: text at column 70, row 23 runs off the 80-column screen (to column 87)"},
      {"unknown statement", "course.txt", "direction ltr", "direction ltr\nlanguage en",
       "course.txt:6: 'language' before the first 'section N'"},
      {"no direction word", "course.txt", "direction ltr", "direction up",
       "course.txt:5: write direction rtl or direction ltr"},
      {"highlight boxes on other rows", "section1/page02.txt", "8 at 10 | 90° + 90° = 180°",
       "8 at 10 | 90° + 90° = 180°\n9 | a\n10 | b\n11 | c\n12 | d\n13 | e\n14 | f\nboxes 36 182 14 22 14 22 "
       "14 21 14 21",
       "page02.txt:4: line 2 of page 2 is shown on a highlight box and must be on row 7"},
  };
  // Each case works on a fresh copy, so one mistake cannot hide or cause another.
  for (const SourceError& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("coursec");
    WriteGoodCourse(dir);
    Edit(dir, c.file, c.from, c.to);
    const CourseCompile course = CompileCourse(dir.path() / "course");
    const std::string all = Joined(course.errors);
    // The message is looked for among all the errors. An edit may lead to further complaints
    // elsewhere in the course, and these do not fail the case.
    EXPECT_NE(all.find(c.message), std::string::npos) << all;
  }
  // The course as it stands compiles.
  TempDir dir("coursec");
  // Without this check, an error already present in the unedited fixture could pass for the result
  // of an edit.
  WriteGoodCourse(dir);
  const CourseCompile good = CompileCourse(dir.path() / "course");
  EXPECT_TRUE(good.errors.empty()) << Joined(good.errors);
}

// How a course reads, for screen readers and the booklet: each line as it
// is written, a reading form in place of the rows it stands for, figures in
// their words, a card as its number and name; and what a reader would miss
// is said.
TEST(CoursecCourse, ReadingsComeFromTheSourcesAndGapsAreSaid) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  {
    // The unedited course comes first, to show that it has no gaps; the gaps found after the edits
    // below are then due to those edits.
    const CourseCompile course = CompileCourse(dir.path() / "course");
    ASSERT_TRUE(course.errors.empty()) << Joined(course.errors);
    EXPECT_TRUE(course.readingGaps.empty()) << Joined(course.readingGaps);
    const PageData& page = course.course.sections[0].pages[0];
    // The page has four text lines and no reading form, so there is one reading for each line. The
    // last keeps its own row, 18, although the rows between are empty.
    ASSERT_EQ(page.reading.size(), 4u);
    EXPECT_EQ(page.reading[0].text, "An angle is made by two rays");
    EXPECT_EQ(page.reading[3].firstRow, 18);
    EXPECT_EQ(page.descriptions,
              std::vector<std::string>{"Two rays from the vertex A, with the angle α between them."});
    EXPECT_EQ(course.course.chapters[0].cardReading, "Chapter 1 ANGLES");
    EXPECT_EQ(course.course.Reading("page.nav"), "ENTER on, 1 back, 0 out");
  }
  // Without its description the figure is a gap; so is a stacked fraction
  // until a reading form says it on one line, in place of its three rows.
  Edit(dir, "section1/page01.txt", "describe | Two rays", "# describe | Two rays");
  // Builds a fraction as a page shows it: the parts on rows 10 and 12 and a bar drawn at pixel row
  // 84. Text rows are 8 pixels high, so pixel row 84 falls in text row 11 (84 / 8 = 10, counted
  // from 0), between the two parts.
  Edit(dir, "section1/page01.txt", "18 | In the figure",
       "10 at 10 | a\n11 at 6 | x =\n12 at 10 | b\nline 72 84 88 84 3\n18 | In the figure");
  {
    // Gaps are kept apart from errors: the course must still compile without error while
    // readingGaps names what a listener would miss.
    const CourseCompile course = CompileCourse(dir.path() / "course");
    ASSERT_TRUE(course.errors.empty()) << Joined(course.errors);
    const std::string gaps = Joined(course.readingGaps);
    EXPECT_NE(gaps.find("page 1 draws a figure that no 'describe | ...' says in words"), std::string::npos)
        << gaps;
    EXPECT_NE(gaps.find("the fraction on rows 10 to 12 reads row by row"), std::string::npos) << gaps;
  }
  // Closes both gaps with one edit: a reading form covering rows 10 to 12 and a new description.
  // The old description stays commented out, so the new one has to count by itself.
  Edit(dir, "section1/page01.txt", "line 72 84 88 84 3",
       "line 72 84 88 84 3\nread 10-12 | x = a/b\ndescribe | A ray");
  const CourseCompile course = CompileCourse(dir.path() / "course");
  ASSERT_TRUE(course.errors.empty()) << Joined(course.errors);
  EXPECT_TRUE(course.readingGaps.empty()) << Joined(course.readingGaps);
  std::vector<std::string> read;
  for (const ReadingLine& line : course.course.sections[0].pages[0].reading)
    read.push_back(std::to_string(line.firstRow) + "-" + std::to_string(line.lastRow) + " " + line.text);
  // The three rows of the fraction give a single entry spanning 10 to 12, and the rows outside the
  // form keep one entry each with equal first and last rows.
  EXPECT_EQ(read, (std::vector<std::string>{"4-4 An angle is made by two rays",
                                            "5-5 that start at one point,", "6-6 its vertex.",
                                            "10-12 x = a/b", "18-18 In the figure the vertex is A."}));
}

// The minute mark is the back quote of code page 862 unless the course
// shows it as the apostrophe, on its pages and its screens alike; what a
// screen reader gets keeps the prime as written.
TEST(CoursecCourse, AMinuteMarkShowsAsTheCourseSays) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  // The page text uses the prime sign, U+2032, whereas the screen text below gets a plain back
  // quote. Both have to follow the course's setting.
  Edit(dir, "section1/page02.txt", "A right angle has 90°.", "A right angle has 89°60′.");
  Edit(dir, "screens.txt", "0 out", "0 out`");
  // Compiles the folder as it stands at the time of the call, so the same checks serve before and
  // after course.txt is edited. A failed ASSERT inside leaves the lambda, not the test.
  const auto marks = [&](char expected) {
    const CourseCompile course = CompileCourse(dir.path() / "course");
    ASSERT_TRUE(course.errors.empty()) << Joined(course.errors);
    // Gathers the text of page 2 alone, so that marks on other pages cannot affect the search or
    // the check for the other mark.
    std::string page2;
    for (const CompiledLine& line : course.lines)
      if (line.page == 2) page2 += line.text;
    const std::string nav = course.course.Text("page.nav").text;
    // \xF8 is the degree sign in code page 862. The literal is split after it because a hex escape
    // takes in every hex digit that follows, so the digits of "60" would otherwise become part of
    // the escape.
    EXPECT_NE(page2.find(std::string("89\xF8"
                                     "60") +
                         expected),
              std::string::npos)
        << page2;
    EXPECT_NE(nav.find(std::string("out") + expected), std::string::npos) << nav;
    // Looking for the other mark as well shows that the setting replaces the mark and does not
    // merely add one.
    const char other = expected == '`' ? '\'' : '`';
    EXPECT_EQ(page2.find(other), std::string::npos) << page2;
    // The reading stays in Unicode with the prime as typed, whichever mark the screen shows.
    EXPECT_EQ(course.course.sections[0].pages[1].reading[1].text, "A right angle has 89°60′.");
  };
  marks('`');
  Edit(dir, "course.txt", "direction ltr", "direction ltr\nminute-mark '");
  marks('\'');
  // The setting takes one of the two characters themselves, not a word for them.
  Edit(dir, "course.txt", "minute-mark '", "minute-mark prime");
  const CourseCompile refused = CompileCourse(dir.path() / "course");
  EXPECT_NE(Joined(refused.errors).find("course.txt:6: write minute-mark ' or minute-mark `"),
            std::string::npos)
      << Joined(refused.errors);
}

// A course may keep cells free between its text and the frame where its
// lines end (the right in this left-to-right fixture): a line that runs into
// them is refused with its file and line, one that stops short is not.
TEST(CoursecCourse, AMarginKeepsTextOffTheFrameWhereLinesEnd) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  // One free cell makes column 38 the last that text may reach in this left-to-right course.
  Edit(dir, "course.txt", "direction ltr", "direction ltr\nmargin 1");
  Edit(dir, "section1/page01.txt", "4 | An angle is made by two rays",
       "4 | An angle is made by two rays, in here");
  {
    const CourseCompile course = CompileCourse(dir.path() / "course");
    EXPECT_TRUE(course.errors.empty()) << Joined(course.errors);  // 37 cells: columns 2 to 38
  }
  Edit(dir, "section1/page01.txt", "two rays, in here", "two rays, in here.");
  // The formula is 16 cells, so from column 24 it ends at 39. This shows that the margin also
  // holds for a line placed with "at", not just for one placed by default.
  Edit(dir, "section1/page02.txt", "8 at 10 | 90° + 90° = 180°", "8 at 24 | 90° + 90° = 180°");
  const std::string said = Joined(CompileCourse(dir.path() / "course").errors);
  EXPECT_NE(said.find("page01.txt:3: text reaches column 39, in the margin of 1 cell"), std::string::npos)
      << said;
  EXPECT_NE(said.find("page02.txt:5: text reaches column 39"), std::string::npos) << said;
  // A negative margin is refused as a malformed statement, with the form to write.
  Edit(dir, "course.txt", "margin 1", "margin -1");
  EXPECT_NE(Joined(CompileCourse(dir.path() / "course").errors).find("course.txt:6: write margin N"),
            std::string::npos);
}

// Neither edition leaves a screen reader anything to read from the screen
// alone: every figure is described, every stacked fraction and every line
// typed as it is seen has its reading.
TEST(CoursecCourse, TheShippedEditionsGiveEveryReading) {
  // Compiles the real course sources in place, so a change to either edition that adds an
  // undescribed figure or an unread fraction fails here.
  for (const char* edition : {"original", "revised"}) {
    SCOPED_TRACE(edition);
    const CourseCompile course = CompileCourse(fs::path(TRIG_SOURCE_DIR) / "course" / edition);
    EXPECT_TRUE(course.errors.empty()) << Joined(course.errors);
    EXPECT_TRUE(course.readingGaps.empty()) << Joined(course.readingGaps);
  }
}

// A ray at a true angle: 45° on the 4:3 screen rises 5/6 of its run,
// where a pixel is 6/5 as tall as it is wide.
TEST(CoursecCourse, ARayIsALineThatLooksItsAngle) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  // The values are the start point, the length, the angle in degrees and the colour. The second
  // ray, straight up, isolates the vertical scale, since its run is zero.
  Edit(dir, "section1/page01.txt", "line 40 120 140 120 3", "ray 100 100 60 45 3\nray 100 100 60 90 2");
  const CourseCompile course = CompileCourse(dir.path() / "course");
  ASSERT_TRUE(course.errors.empty()) << Joined(course.errors);
  const std::vector<DrawStep>& steps = course.course.sections[0].pages[0].drawing;
  // The page has more drawing steps after the replaced line, so the check asks for at least the
  // two rays.
  ASSERT_GE(steps.size(), 2u);
  // A ray is turned into an ordinary line step at compile time, with its end point already worked
  // out.
  EXPECT_EQ(steps[0].kind, DrawStep::Kind::kLine);
  // At 45° both the run and the unscaled rise are 60 × 0.707 = 42.4. The run rounds to 42 and
  // gives x = 142; the rise times 5/6 is 35.4, which rounds to 35. Pixel rows grow downwards, so y
  // = 100 - 35 = 65.
  EXPECT_EQ((std::vector<int>{steps[0].a, steps[0].b, steps[0].c, steps[0].d, steps[0].e}),
            (std::vector<int>{100, 100, 142, 65, 3}));
  EXPECT_EQ((std::vector<int>{steps[1].c, steps[1].d}), (std::vector<int>{100, 50}));  // 60 across is 50 up
}

TEST(CoursecRefusals, AFigureThatUsesItselfIsRefused) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  // A name followed by a colon starts a definition and one without a colon uses the figure. A uses
  // B and B uses A, so the loop goes through two figures rather than one naming itself directly.
  dir.Write("course/figures.txt", "figure A:\nline 1 1 2 2 3\nfigure B\nfigure B:\nfigure A\n");
  const CourseCompile course = CompileCourse(dir.path() / "course");
  EXPECT_NE(Joined(course.errors).find("figures.txt:1: figure 'A' uses itself"), std::string::npos)
      << Joined(course.errors);
}

TEST(CoursecCourse, RecordsFollowThePageListAndFiguresComeBeforeTheirUsers) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  // B is written first but uses A, so A is compiled first.
  dir.Write("course/figures.txt", "figure B:\nfigure A\nlabel 5 5 | B\nfigure A:\nline 1 1 2 2 3\n");
  // Gives page 2 a drawing made of one use of a figure, which is checked below to stay a single
  // step.
  Edit(dir, "section1/page02.txt", "8 at 10", "figure B\n8 at 10");
  // "records 20" sets the page's first record, leaving a gap after the records of page 1.
  Edit(dir, "course.txt", "page 2 text", "page 2 text records 20");
  const CourseCompile course = CompileCourse(dir.path() / "course");
  ASSERT_TRUE(course.errors.empty()) << Joined(course.errors);
  // Fatal, because the checks that follow index both figures.
  ASSERT_EQ(course.course.figures.size(), 2u);
  EXPECT_EQ(course.course.figures[0].name, "A");
  // A use of a figure is stored as an index into the figure list. A was moved in front of B, so
  // the index is 0 and points to an earlier entry.
  EXPECT_EQ(course.course.figures[1].steps[0].a, 0);  // "figure A"
  const std::vector<PageData>& pages = course.course.sections[0].pages;
  // Page 1 has four lines and takes records 1 to 4; record 0 is not used by it. Page 2 has three
  // lines and takes 20 to 22 as asked.
  EXPECT_EQ(pages[0].firstRecord, 1);
  EXPECT_EQ(pages[0].lastRecord, 4);
  EXPECT_EQ(pages[1].firstRecord, 20);
  EXPECT_EQ(pages[1].lastRecord, 22);
  // The count includes record 0 and the unused records in the gap, so it is the last record number
  // plus one.
  EXPECT_EQ(course.course.recordCount, 23);
  // The use of figure B remains one step of the page; the steps of B and A are not copied into it.
  EXPECT_EQ(pages[1].drawing.size(), 1u);
  EXPECT_EQ(pages[2].drill.questions.size(), 3u);
  EXPECT_EQ(pages[2].drill.questions[1].answer, "45");
  // An ltr course's lines are flush left.
  EXPECT_EQ(course.lines[0].startColumn, 2);
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const fs::path& dir) {
  // Lists direct entries and does not go down into subfolders. The order in which a directory
  // iterator gives names is unspecified, so the names are sorted before being compared.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CoursecRefusals, EveryErrorIsReportedAndThePreviousOutputStays) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  // The two mistakes are in different files, so both messages can appear only if compiling goes on
  // after the first bad page.
  Edit(dir, "section1/page01.txt", "4 | An angle", "3 | An angle");
  Edit(dir, "section1/page02.txt", "6 | A right angle", "6 | {A right angle");
  const fs::path out = dir.path() / "txt.dat";
  // The old content is not a valid txt.dat at all, so any write to the file would show in the
  // comparison.
  dir.Write("txt.dat", "a good file from an earlier run");

  RunResult run = RunTool({"--out", out.string(), (dir.path() / "course").string()});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("page01.txt:3: row 3"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("page02.txt:4: unclosed '{'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("txt.dat not written (what stands there is unchanged)"), std::string::npos)
      << run.err;
  // Compared byte by byte, so a partly written or emptied file would fail as well.
  EXPECT_EQ(ReadAll(out), "a good file from an earlier run");
  // No temporary file left either.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"course", "txt.dat"}));
}

struct OutputRefusal {
  // make is a plain function pointer. The lambdas in the table capture nothing and therefore
  // convert to it, and whatever they need comes in as arguments.
  const char* name;
  std::string what;  // how the message names it
  // Makes the thing at `out`; false when this machine cannot (mknod needs root).
  bool (*make)(const fs::path& out, const fs::path& dir);
};

TEST(CoursecOutput, OnlyARegularFileOrANewNameIsReplaced) {
  // The links are refused for being links, whether they lead to a regular file or to a device, so
  // the message names the link and not its target.
  const OutputRefusal cases[] = {
      {"a directory", "is a directory",
       [](const fs::path& out, const fs::path&) {
         // The file inside lets the test see afterwards that the folder was neither replaced nor
         // emptied.
         fs::create_directory(out);
         std::ofstream(out / "keep") << "kept";
         return true;
       }},
      {"a FIFO", "is a FIFO",
       [](const fs::path& out, const fs::path&) { return mkfifo(out.c_str(), 0644) == 0; }},
      {"a link to a regular file", "is a symbolic link",
       [](const fs::path& out, const fs::path& dir) {
         // The temporary stream closes at the end of the statement, so the content is in the file
         // before the link to it is made.
         std::ofstream(dir / "target") << "the link's target";
         fs::create_symlink(dir / "target", out);
         return true;
       }},
      {"a link to /dev/full", "is a symbolic link",
       [](const fs::path& out, const fs::path&) {
         fs::create_symlink("/dev/full", out);
         return true;
       }},
      {"a character device", "is a character device",
       [](const fs::path& out, const fs::path&) {
         // The node of /dev/full (1, 7), made in the scratch folder.
         return mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
       }},
  };
  for (const OutputRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("coursec");
    WriteGoodCourse(dir);
    const fs::path out = dir.path() / "txt.dat";
    // A case this machine cannot set up is reported and passed over, not failed. errno is read at
    // once, before another call can change it.
    if (!c.make(out, dir.path())) {
      std::printf("skipped %s: %s\n", c.name, std::strerror(errno));
      continue;
    }
    // lstat looks at the link itself; stat would follow it and miss that the link had been
    // replaced by a file.
    struct stat before {};
    ASSERT_EQ(lstat(out.c_str(), &before), 0);
    // Taken before the run, so that a temporary file left behind would show as an extra name.
    const std::vector<std::string> listed = Listing(dir.path());

    RunResult run = RunTool({"--out", out.string(), (dir.path() / "course").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(out.string() + " " + c.what), std::string::npos) << run.err;
    struct stat after {};
    ASSERT_EQ(lstat(out.c_str(), &after), 0);
    // The mode would change if the thing were replaced by a file of another type, and the inode
    // number if a new file were renamed over it.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Listing(dir.path()), listed);
    // The target exists just in the case of a link to a regular file. Its content must be intact
    // too, since writing through the link would leave the link itself unchanged.
    if (fs::exists(dir.path() / "target")) {
      EXPECT_EQ(ReadAll(dir.path() / "target"), "the link's target");
    }
    if (fs::is_directory(out)) {
      EXPECT_EQ(ReadAll(out / "keep"), "kept");
    }
  }
}

TEST(CoursecOutput, AFileCutShortByTheSystemLeavesThePreviousOneAndSaysWhy) {
  // The file size limit makes the write fail half-way, as a full disk does
  // (tests/full_disk_test.sh runs out of room for real on a small tmpfs).
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  const fs::path out = dir.path() / "txt.dat";
  dir.Write("txt.dat", "the previous txt.dat");
  // By default SIGXFSZ ends the process when a write goes past the file size limit. With the
  // signal ignored, the write fails with EFBIG instead, and the tool can report it. This has to be
  // set before the limit is lowered.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousAction {};
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  rlimit previousLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  // Copies the old limits and lowers the soft one alone. The hard limit stays as it was, which is
  // what allows an unprivileged process to raise the soft limit again afterwards.
  rlimit small = previousLimit;
  small.rlim_cur = 100;  // the fixture's txt.dat has 344 bytes
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  RunResult run = RunTool({"--out", out.string(), (dir.path() / "course").string()});
  // The limit is restored before any check runs, because it covers the whole process, including
  // files the test program itself may write. It goes back before the signal's action does, so the
  // signal cannot become deadly while the small limit still holds.
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  sigaction(SIGXFSZ, &previousAction, nullptr);

  EXPECT_EQ(run.status, 1);
  // The system's own reason for the failed write must reach the user. strerror gives the text for
  // this machine, so the test does not depend on its wording.
  EXPECT_NE(run.err.find(std::strerror(EFBIG)), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(out.string() + " is unchanged"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(out), "the previous txt.dat");
  // The partly written data must not stay behind under any other name either.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"course", "txt.dat"}));
}

TEST(CoursecOutput, AFolderThatCannotBeMadeIsReportedWithTheReason) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  // A regular file stands where the output path needs a folder, so making the folder fails with
  // ENOTDIR whatever the user's rights are.
  dir.Write("file", "");
  RunResult run =
      RunTool({"--out", (dir.path() / "file" / "txt.dat").string(), (dir.path() / "course").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(std::strerror(ENOTDIR)), std::string::npos) << run.err;
}

struct SourceRefusal {
  // make returns nothing, which is what allows a fatal ASSERT inside its lambdas.
  const char* name;
  std::string message;
  void (*make)(const fs::path& source);
};

TEST(CoursecSources, APageSourceThatIsNoReadableRegularFileIsAnError) {
  // Links are followed for sources: one to /dev/zero is judged as the character device it leads
  // to, and one to nothing fails to open. A plain read would not do here, as opening a FIFO
  // normally waits for a writer and /dev/zero has no end.
  const SourceRefusal cases[] = {
      {"a FIFO", "page02.txt: is a FIFO, not a regular file",
       [](const fs::path& source) { ASSERT_EQ(mkfifo(source.c_str(), 0644), 0); }},
      {"a directory", "page02.txt: is a directory, not a regular file",
       [](const fs::path& source) { fs::create_directory(source); }},
      {"a link to /dev/zero", "page02.txt: is a character device, not a regular file",
       [](const fs::path& source) { fs::create_symlink("/dev/zero", source); }},
      {"a link to nothing", std::string("page02.txt: cannot open: ") + std::strerror(ENOENT),
       [](const fs::path& source) { fs::create_symlink("no-such-file", source); }},
  };
  for (const SourceRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("coursec");
    WriteGoodCourse(dir);
    // The fixture's page has to go first, since a FIFO, folder or link cannot be made under a name
    // already taken.
    fs::remove(dir.path() / "course/section1/page02.txt");
    c.make(dir.path() / "course/section1/page02.txt");
    const fs::path out = dir.path() / "txt.dat";
    RunResult run = RunTool({"--out", out.string(), (dir.path() / "course").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // No output existed before the run, so a failed compile must leave none rather than an empty
    // or partial file.
    EXPECT_FALSE(fs::exists(out));

    // Preview reads the same source by itself and has to refuse it in the same words.
    RunResult preview = RunTool({"--preview", (dir.path() / "course/section1/page02.txt").string()});
    EXPECT_EQ(preview.status, 1);
    EXPECT_NE(preview.err.find(c.message), std::string::npos) << preview.err;
  }
}

TEST(CoursecSources, ACourseFolderWithNoStructureIsAnError) {
  // The layout strings are searched for folder names and not used as paths, so the third one makes
  // section1 and section2 side by side.
  for (const char* layout : {"", "section1/", "section1/section2/"}) {
    SCOPED_TRACE(layout);
    TempDir dir("coursec");
    fs::create_directories(dir.path() / "course");
    if (std::string(layout).find("section1") != std::string::npos)
      fs::create_directory(dir.path() / "course/section1");
    if (std::string(layout).find("section2") != std::string::npos)
      fs::create_directory(dir.path() / "course/section2");
    // A file that is no page must not be taken for one, nor make the folder count as a course.
    dir.Write("course/section1/README.md", "notes, not a page");
    const fs::path out = dir.path() / "txt.dat";
    RunResult run = RunTool({"--out", out.string(), (dir.path() / "course").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("course.txt: cannot open"), std::string::npos) << run.err;
    // Besides naming the missing file, the message has to tell the user that a course needs it.
    EXPECT_NE(run.err.find("every course has a course.txt"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(CoursecTxtDat, DumpReadsOnlyARegularFile) {
  TempDir dir("coursec");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  // The FIFO has no writer and /dev/zero no end, so a dump that simply read its argument would
  // hang or go on without limit. The second is reached through a link and is named by its target's
  // type.
  for (const auto& [name, what] : {std::pair{"fifo", "a FIFO"}, std::pair{"zero", "a character device"}}) {
    RunResult dump = RunTool({"--dump", (dir.path() / name).string()});
    EXPECT_EQ(dump.status, 1);
    EXPECT_NE(dump.err.find(std::string(name) + ": is " + what + ", not a regular file"), std::string::npos)
        << dump.err;
  }
}

// ---------------------------------------------------------------------------

TEST(CoursecSource, LineEndsAndByteOrderMarkDoNotMatter) {
  const std::string plain =
      "# page 47\n4 | שלום\n\n5 at 3 ltr | x = {α}\n   # indented note\n"
      "6 | (א)\n7 | b  \n";
  auto crlf = [](std::string s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Drops the last newline, so the final line ends at the end of the text.
  const std::string unterminated = plain.substr(0, plain.size() - 1);
  const std::pair<const char*, std::string> variants[] = {
      {"CRLF", crlf(plain)},
      {"BOM", bom + plain},
      {"no final newline", unterminated},
      {"all three", bom + crlf(unterminated)},
  };

  std::vector<Diagnostic> errors;
  // The plain variant serves as the reference. Its own line numbers and last text are checked
  // first, so the comparison below does not rest on a wrong result.
  const std::vector<CompiledLine> expected = CompilePageText("page47.txt", plain, true, errors);
  ASSERT_TRUE(errors.empty()) << Joined(errors);
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(expected[0].line, 2);
  EXPECT_EQ(expected[3].line, 7);
  // The line ends in two blanks, which are dropped. In the CRLF variant a carriage return follows
  // those blanks, so it has to be taken off as well for the same text to come out.
  EXPECT_EQ(expected[3].text, "b");

  for (const auto& [name, source] : variants) {
    SCOPED_TRACE(name);
    // The vector is shared with the reference run and must still be empty, so an error in any
    // variant stops the test at that variant.
    std::vector<CompiledLine> lines = CompilePageText("page47.txt", source, true, errors);
    ASSERT_TRUE(errors.empty()) << Joined(errors);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].line, expected[i].line);
      EXPECT_EQ(lines[i].row, expected[i].row);
      EXPECT_EQ(lines[i].record, expected[i].record);
      EXPECT_EQ(lines[i].RecordText(), expected[i].RecordText());
    }
  }
}

// ---------------------------------------------------------------------------

TEST(CoursecTxtDat, WrittenFileDumpsBackItsRecords) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  Edit(dir, "course.txt", "direction ltr", "direction rtl");
  // Replaces the page with five text lines, among them an empty one on row 7, and a label. The
  // first mixes Hebrew with a formula, so a dump has to show the stored screen order.
  dir.Write("course/section1/page01.txt",
            "4 | במשולש ישר זווית sin α = a/c לכן\n5 at 4 | (א)\n"
            "6 ltr | x = {α}\n7 |\n20 | סוף\nlabel 4 6 | α\n");
  Edit(dir, "course.txt", "page 2 text", "page 2 text records 10");
  // The build folder does not exist yet, so the tool has to make it.
  const fs::path out = dir.path() / "build" / "txt.dat";
  const CourseCompile course = CompileCourse(dir.path() / "course");
  ASSERT_TRUE(course.errors.empty()) << Joined(course.errors);
  // Five lines from page 1 and three from page 2.
  ASSERT_EQ(course.lines.size(), 8u);

  RunResult run = RunTool({"--out", out.string(), (dir.path() / "course").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");

  const std::string bytes = ReadAll(out);
  // A record is 43 bytes: a length, 40 bytes of text and a 16-bit row. Page 2 starts at record 10
  // and has three lines, so the last record is 12 and the file holds 13.
  ASSERT_EQ(bytes.size(), 13u * 43);  // records 0 to 12: page 2 ends at 12
  std::vector<Record> records;
  std::vector<std::string> errors;
  ASSERT_TRUE(ReadTxtDat(bytes, records, errors));
  ASSERT_EQ(records.size(), 13u);

  // Marks the records that belong to a line; those left unmarked are checked to be blank further
  // down.
  std::vector<bool> used(13, false);
  for (const CompiledLine& line : course.lines) {
    // Checked before the number is used as an index.
    ASSERT_GE(line.record, 0);
    used[line.record] = true;
    const Record& r = records[line.record];
    EXPECT_EQ(r.row, line.row);
    EXPECT_EQ(r.text, line.RecordText());
    EXPECT_EQ(r.length, static_cast<int>(line.RecordText().size()));
    // The row is a little-endian 16-bit number after the 40 text bytes.
    EXPECT_EQ(bytes[43 * line.record + 41], static_cast<char>(line.row));
    // Rows go no higher than 22, so the high byte of the row is zero.
    EXPECT_EQ(bytes[43 * line.record + 42], 0);
  }
  // Page 1 fills records 1 to 5 and page 2 fills 10 to 12. That leaves record 0 and the gap 6 to
  // 9, which must be zero throughout rather than hold leftover bytes.
  for (int n = 0; n < 13; ++n) {
    if (used[n]) continue;
    EXPECT_EQ(bytes.substr(43 * n, 43), std::string(43, '\0')) << n;
  }

  // course.dat beside it, bound to this txt.dat by its size and check.
  std::string why;
  const std::optional<CourseData> data = DecodeCourse(ReadAll(dir.path() / "build" / "course.dat"), why);
  ASSERT_TRUE(data.has_value()) << why;
  // The size and checksum are compared with the bytes actually on disk, so the two files are shown
  // to come from the same run.
  EXPECT_EQ(data->txtDatSize, bytes.size());
  EXPECT_EQ(data->txtDatCrc, Crc32(bytes));
  EXPECT_TRUE(data->rightToLeft);
  ASSERT_EQ(data->sections.size(), 1u);
  EXPECT_EQ(data->sections[0].pages[0].drawing.size(), 1u);

  RunResult dump = RunTool({"--dump", out.string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  std::istringstream listing(dump.out);
  std::string first;
  std::getline(listing, first);
  // The first line is 32 cells wide, so 6 blanks stand between the bar and the text to fill the 38
  // cells.
  EXPECT_EQ(first, "  1  row  4  |      " + Rev("לכן") + " sin α = a/c " + Rev("במשולש ישר זווית"));
  // Every non-empty record, once, in file order.
  int listed = 1;
  for (std::string line; std::getline(listing, line);) ++listed;
  // The count starts at 1 for the line already read. The record for row 7 has no text but is
  // listed too, because it has a row; the blank records of the gap are not.
  EXPECT_EQ(listed, 8);
  // In a right-to-left course a formula not marked ltr reads from the
  // right: its numbers keep their own order, its terms turn round.
  EXPECT_NE(dump.out.find(" 12  row  8  |        180° = 90° + 90°\n"), std::string::npos) << dump.out;
}

struct DumpRefusal {
  // size is the length of the zero-filled file to make, and badRecord the record to spoil in it,
  // if any.
  const char* name;
  size_t size;
  int badRecord;  // gets length 41, or -1
  std::string message;
};

TEST(CoursecTxtDat, DumpRefusesBrokenFiles) {
  // 29197 is 43 × 679, a whole number of records, and 29196 is one byte less. The first two cases
  // use the same file and check two parts of one message. A size of 0 divides evenly by 43 but is
  // refused all the same.
  const DumpRefusal cases[] = {
      {"one byte short", 29196, -1, "29196 bytes; a course text file is a whole number of records of 43"},
      {"cut short", 29196, -1, "its last record is cut short"},
      {"empty", 0, -1, "the file has 0 bytes"},
      {"text longer than 40", 29197, 5, "record 5: text length 41 is over 40"},
  };
  for (const DumpRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("coursec");
    std::string bytes(c.size, '\0');
    // The length is the first byte of a record, so for record 5 it is at offset 215. 41 is the
    // smallest length that does not fit the 40 text bytes.
    if (c.badRecord >= 0) bytes[43 * c.badRecord] = 41;
    dir.Write("txt.dat", bytes);
    RunResult dump = RunTool({"--dump", (dir.path() / "txt.dat").string()});
    EXPECT_NE(dump.status, 0);
    EXPECT_NE(dump.err.find(c.message), std::string::npos) << dump.err;
    // A file of whole records with one bad record may still list the others, so an empty output is
    // required just for sizes that are not a multiple of 43.
    if (c.size % 43 != 0) {
      EXPECT_EQ(dump.out, "");  // a file of the wrong size lists nothing
    }
  }
}

// ---------------------------------------------------------------------------

TEST(CoursecPreview, MarksTheColumnOfEveryPlaceholder) {
  TempDir dir("coursec");
  // The page stands outside any course folder, so preview has to show it by itself, line by line.
  dir.Write("page47.txt", "4 | a\n5 | b\n6 at 10 ltr | x = {α} + {4.2}\n7 | ש {α} = 30\n");
  RunResult run = RunTool({"--preview", (dir.path() / "page47.txt").string()});
  ASSERT_EQ(run.status, 0) << run.err;

  std::istringstream text(run.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The units digits of columns 1 to 40. Preview prints this ruler above each line, so finding the
  // rulers finds the four lines without counting the rows between them.
  const std::string units = "1234567890123456789012345678901234567890";
  std::vector<size_t> rulers;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == units) rulers.push_back(i);
  }
  ASSERT_EQ(rulers.size(), 4u);

  // The third line: its row with the frame, then '^' under columns 14 and
  // 18 to 20, then the list.
  const size_t row = rulers[2] + 1;
  // Makes sure that the picture row, the marker row and the two list rows exist before they are
  // read.
  ASSERT_LT(row + 3, lines.size());
  // The bars are the frame at columns 1 and 40. Eight blanks fill columns 2 to 9, so x stands in
  // column 10.
  EXPECT_EQ(lines[row], "|        x =   +                       |");
  // 13 blanks put the first mark in column 14; three more skip columns 15 to 17, and the last
  // marks cover 18 to 20.
  EXPECT_EQ(lines[row + 1], std::string(13, ' ') + "^   ^^^");
  EXPECT_EQ(lines[row + 2], "  {α} at column 14");
  EXPECT_EQ(lines[row + 3], "  {4.2} at columns 18-20");

  // The fourth line: flush right, α at the start of " = 30 ש".
  const size_t row4 = rulers[3] + 1;
  ASSERT_LT(row4 + 1, lines.size());
  // The line is 8 cells wide and flush right, so it starts at column 32, and 31 blanks come before
  // the mark.
  EXPECT_EQ(lines[row4 + 1], std::string(31, ' ') + "^");
  EXPECT_EQ(lines[row4 + 2], "  {α} at column 32");
}

// In its course folder a page is shown as the program draws it: its text,
// its drawing's labels and lines, and as a picture when asked.
TEST(CoursecPreview, ShowsThePageAsItWillLookDrawingIncluded) {
  TempDir dir("coursec");
  WriteGoodCourse(dir);
  const fs::path png = dir.path() / "page01.png";
  // One run gives both forms: the text picture on standard output and the PNG in the named file.
  RunResult run =
      RunTool({"--preview", (dir.path() / "course/section1/page01.txt").string(), "--picture", png.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream text(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  ASSERT_GT(rows.size(), 27u);
  // rows[0] is a caption, and screen row N is found at rows[N + 1]: row 2 at index 3, row 4 at 5,
  // row 15 at 16 and row 16 at 17.
  EXPECT_NE(rows[0].find("page01.txt: the page as it will look"), std::string::npos) << rows[0];
  // Row 2 the header, row 4 the first line from the left, row 15 the label
  // A at the end of the ray drawn on pixel row 120 (text row 16).
  EXPECT_TRUE(rows[3].starts_with("|▒Ch. Angles     ")) << rows[3];
  EXPECT_TRUE(rows[5].starts_with("|▒An angle is made by two rays  ")) << rows[5];
  EXPECT_NE(rows[16].find("A"), std::string::npos) << rows[16];
  EXPECT_NE(rows[17].find("·"), std::string::npos) << rows[17];
  const std::string picture = ReadAll(png);
  // The checks below read up to byte 23. A PNG starts with an 8-byte signature, whose bytes 1 to 3
  // spell its name, and its header chunk then holds the width in bytes 16 to 19 and the height in
  // 20 to 23, high byte first. The lower two bytes are enough: 3 × 256 + 192 = 960 and 2 × 256 +
  // 208 = 720. The casts keep 192 and 208 from being read as negative.
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  // Width and height in the header: 960 x 720, the 4:3 picture at 3 times.
  EXPECT_EQ(static_cast<unsigned char>(picture[18]) * 256 + static_cast<unsigned char>(picture[19]), 960);
  EXPECT_EQ(static_cast<unsigned char>(picture[22]) * 256 + static_cast<unsigned char>(picture[23]), 720);

  // A page its course does not compile around says why.
  Edit(dir, "section1/page01.txt", "label 4 15 | A", "label 4 15 | A\nsquare 1 2 3");
  // The page is compiled as part of its course, so an error in its drawing makes the preview fail
  // with the same words as a full compile.
  RunResult broken = RunTool({"--preview", (dir.path() / "course/section1/page01.txt").string()});
  EXPECT_NE(broken.status, 0);
  EXPECT_NE(broken.err.find("unknown drawing step 'square'"), std::string::npos) << broken.err;
}

TEST(CoursecPreview, ReportsErrorsOfThePage) {
  TempDir dir("coursec");
  // One good line and one on a row outside 4 to 22.
  dir.Write("page47.txt", "4 | a\n25 | b\n");
  RunResult run = RunTool({"--preview", (dir.path() / "page47.txt").string()});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("page47.txt:2: row 25"), std::string::npos) << run.err;
  // The good line is still shown in spite of the error: one letter flush right, with 37 blanks in
  // columns 2 to 38 before it.
  EXPECT_NE(run.out.find("|" + std::string(37, ' ') + "a|"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace trig::coursec
