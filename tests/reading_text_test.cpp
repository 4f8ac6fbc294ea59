// SPDX-License-Identifier: GPL-3.0-or-later
// The screen read in logical order: the course's own lines read back from
// the screen as they are written in course/, lines laid out by FriBidi read
// back as they were written, and whole screens (a menu, a course page, a
// drill with its verdict) read as a student reads them.

#include "screen/reading_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "pages/section.h"
#include "screen/display.h"
#include "screen/host.h"
#include "shell/course_walk.h"
#include "shell/program.h"
#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig {
namespace {

std::u32string U32(std::string_view utf8) {
  std::u32string out;
  EXPECT_TRUE(cp862::DecodeUtf8(utf8, out)) << utf8;
  return out;
}

std::string Utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) cp862::AppendUtf8(c, out);
  return out;
}

// Blanks as ReadingLines leaves them: ends trimmed, runs made one.
std::string Tidy(std::string_view utf8) {
  std::string out;
  bool blank = false;
  for (char c : utf8) {
    if (c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

const coursec::CourseCompile& Compiled() {
  static const coursec::CourseCompile compiled = coursec::CompileCourse(TRIG_SOURCE_DIR "/course/original");
  return compiled;
}

// A page file with its drawing's lines turned into comments, so that only
// its lines of text are read, under their own line numbers.
std::string TextLinesOnly(const std::string& contents) {
  std::string out;
  std::istringstream in(contents);
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(' ');
    const bool text = first == std::string::npos || line[first] == '#' ||
                      std::isdigit(static_cast<unsigned char>(line[first]));
    out += (text ? line : "#") + "\n";
  }
  return out;
}

// The source lines of every page file, by file and line number.
const std::map<std::pair<std::string, int>, coursec::SourceLine>& Sources() {
  static const auto sources = [] {
    std::map<std::pair<std::string, int>, coursec::SourceLine> all;
    std::vector<coursec::Diagnostic> errors;
    std::set<std::string> files;
    for (const coursec::CompiledLine& line : Compiled().lines) files.insert(line.file);
    for (const std::string& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream contents;
      contents << in.rdbuf();
      for (coursec::SourceLine& s : coursec::ParsePageSource(file, TextLinesOnly(contents.str()), errors)) {
        all[{file, s.line}] = std::move(s);
      }
    }
    return all;
  }();
  return sources;
}

// The source text as the screen shows its characters: placeholders stand
// for their marks, and look-alikes (′ for the minute mark) for the code
// page's own.
std::string AsShown(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    if (c == U'{' || c == U'}') continue;
    const auto code = cp862::FromUnicode(c);
    out.push_back(code ? cp862::ToUnicode(*code) : c);
  }
  return Utf8(out);
}

bool HasHebrew(std::u32string_view s) {
  for (char32_t c : s) {
    if (c >= 0x05D0 && c <= 0x05EA) return true;
  }
  return false;
}

// Every text page drawn as the course draws it (lines, then the drawing,
// whose marks fill the placeholders).
std::map<int, DisplayModel> DrawnPages() {
  std::map<int, DisplayModel> pages;
  SetHost(nullptr);
  for (const Section& section : LoadCourse().sections) {
    for (const PageEntry& entry : section.pages) {
      if (entry.kind != PageData::Kind::kText) continue;
      StudyState state(section);
      state.courseFile.OpenPath("txt.dat", Course());
      ResetScreen();
      state.page = entry.page;
      BeginPage(state);
      ShowPageLines(state, entry);
      DrawPageDrawing(state, entry);
      pages[entry.page] = Screen();
    }
  }
  return pages;
}

// Course lines that read otherwise, with the reason. Each is a formula laid
// out over three rows whose pieces stand apart on the screen with nothing
// but blanks between them, as a figure's labels stand beside a line; the
// screen reads such pieces from the right.
// They are named by page and screen row, which comments in the sources do
// not move.
constexpr std::pair<int, int> kReadInPieces[] = {
    {60, 13},  // "H=c·sin{α}   H=a·sin{τ}"
};

bool ReadsInPieces(int page, int row) {
  for (const auto& [p, r] : kReadInPieces) {
    if (p == page && r == row) return true;
  }
  return false;
}

// Every line of the course, read from its own cells of the page as drawn
// (the drawing's marks in its placeholders), is its source line. Lines
// written `ltr` with Hebrew in them are left out: their source order is a
// way of placing the pieces, not the order they are read in.
TEST(ReadingText, EveryCourseLineReadsFromTheScreenAsItsSourceIsWritten) {
  ASSERT_TRUE(Compiled().errors.empty());
  const std::map<int, DisplayModel> pages = DrawnPages();
  std::ostringstream wrong;
  int compared = 0;
  for (const coursec::CompiledLine& line : Compiled().lines) {
    const auto source = Sources().find({line.file, line.line});
    ASSERT_NE(source, Sources().end()) << line.file << ":" << line.line;
    const auto page = pages.find(line.page);
    ASSERT_NE(page, pages.end()) << "page " << line.page;
    // A left-to-right line with Hebrew in it is a layout: its source order
    // is not its reading order (see below).
    if (source->second.ltr && HasHebrew(source->second.text)) continue;
    std::u32string cells;
    const auto& row = page->second.cellChars[line.row - 1];
    for (size_t k = 0; k < U32(cp862::ToUtf8(line.text)).size(); ++k) {
      const int16_t c = row[static_cast<size_t>(line.startColumn - 1) + k];
      cells.push_back(c < 0 ? U' ' : cp862::ToUnicode(static_cast<uint8_t>(c)));
    }
    const std::string read = Tidy(Utf8(ReadingOrder(cells)));
    const std::string expected = Tidy(AsShown(source->second.text));
    ++compared;
    const bool inPieces = ReadsInPieces(line.page, line.row);
    if ((read == expected) == inPieces) {
      wrong << line.file << ":" << line.line << (inPieces ? " (listed as read in pieces)" : "")
            << "\n  source: " << expected << "\n  read:   " << read << "\n";
    }
  }
  EXPECT_GT(compared, 600);
  EXPECT_EQ(wrong.str(), "");
}

// Logical lines laid out by FriBidi in a right-to-left paragraph, as the
// course-text compiler lays them out, read back as they were written.
TEST(ReadingText, LinesLaidOutByTheBidiAlgorithmReadBackAsWritten) {
  const char* const kLines[] = {
      "הזווית α ידועה",                      // a Greek letter inside Hebrew
      "חשב את c",                            // Latin at the end
      "sin α = a/c לפי ההגדרה",              // a formula at the start
      "מקיימת cosβ=a/c=sinα.",               // a formula, then the full stop
      "ל-1, cos α קטן מ-1 ל-0;",             // a number, a comma, a letter
      "הזוויות 30°, 45° ו-60° מיוחדות",      // a list of numbers
      "למשל 70°14′ הן 70 מעלות ו-14 דקות.",  // degrees and minutes
      "הערך (0.5) קטן מ-1",                  // a number in brackets
      "הניצב (a) והיתר (c)",                 // letters in brackets
      "ראה sin(30°) בטבלה",                  // brackets inside a formula
      "(הערה) כך הוא",                       // Hebrew in brackets
      "r = √(x²+y²) הוא מרחק",               // a square root, superscripts
      "מעלות = רדיאנים·180/3.14, בעיגול",    // operators between Hebrew words
      "החלק ה-2 מתוך 3",                     // numbers apart
      "בדף 13: cot = 1/tan",                 // a number, a colon, a formula
  };
  for (const char* logical : kLines) {
    const std::u32string text = U32(logical);
    const coursec::DisplayOrder shown = coursec::ToDisplayOrder(text, false);
    EXPECT_EQ(Utf8(ReadingOrder(shown.visual)), Utf8(text)) << "shown as: " << Utf8(shown.visual);
  }
}

// The program's own screens hold literals typed in display order; they
// read as a student reads them.
TEST(ReadingText, LiteralsTypedInDisplayOrderReadAsSeen) {
  struct Case {
    const char* shown;
    const char* read;
  };
  const Case kCases[] = {
      // A formula typed as it is seen reads as it is seen.
      {"ןוכנ 4 = 3 + 1", "4 = 3 + 1 נכון"},
      {"8 - 5 = 3 ןכל", "לכן 8 - 5 = 3"},
      {"ןאכ 2·sin α", "2·sin α כאן"},
      // A menu line: the number on the right is read first.
      {"1 שקה - `א קלח הירטמונוגירט .1", "1. טריגונומטריה חלק א` - הקש 1"},
      // Brackets round Hebrew turn round.
      {"('וכו תויווז ,תועלצ) שלושמה", "המשולש (צלעות, זוויות וכו')"},
      // A question with its data on the right.
      {"a תא בשח  .α=24°  c=80", "α=24°  c=80.  חשב את a"},
      // A label three blanks from a line is a piece of its own.
      {"   a    β-ו ,α לומ", "מול α, ו-β    a   "},
      // Signs against labels and numbers, blanks before them.
      {"-X   o   X האר", "ראה X   o   -X"},
      // A row without Hebrew reads as it stands...
      {"  22°12` 0.3778 0.9259", "  22°12` 0.3778 0.9259"},
      {"(a+b)", "(a+b)"},
      // ...unless a right-to-left line left its closing mark on the left.
      {",sin45° = cos45° = √2/2", "sin45° = cos45° = √2/2,"},
      {".β = 90° - 16°16` = 73°44`", "β = 90° - 16°16` = 73°44`."},
      // Such a line with a figure's label left of it: the pieces read from
      // the right, as on a row with Hebrew.
      {"D        .AD = √2 = sec 45°", "AD = √2 = sec 45°.        D"},
      // A mark in the middle of a formula row is the formula's own.
      {"=      , b=            = 14.10", "=      , b=            = 14.10"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Utf8(ReadingOrder(U32(c.shown))), c.read) << c.shown;
  }
}

// Frames, blank rows and graphics cells written to nothing.
TEST(ReadingText, FramesAndBlankRowsAreDroppedAndTitlesInSpacedLettersJoined) {
  SetHost(nullptr);
  ResetScreen();
  GotoCell(1, 1);
  WriteText(Cp("╔══════════╗"));
  GotoCell(1, 2);
  WriteText(Cp("║ םולש  12 ║"));
  GotoCell(1, 3);
  WriteText(Cp("╚══════════╝"));
  GotoCell(30, 10);
  WriteText(Cp("י ש א ר   ט י ר פ ת"));
  GotoCell(79, 25);
  WriteText(Cp("░▓"));
  EXPECT_EQ(ReadingLines(Screen()), (std::vector<std::string>{"12 שלום", "תפריט ראשי"}));
  EXPECT_EQ(ReadingText(Screen()), "12 שלום\nתפריט ראשי\n");

  EnterGraphics();
  GotoCell(35, 4);
  WriteText(Cp("ףד"));
  GotoCell(3, 4);
  WriteText("B");
  EXPECT_EQ(ReadingLines(Screen()), (std::vector<std::string>{"דף B"}));
}

// ---- Whole screens of the program -----------------------------------------

struct ScriptRun {
  std::vector<DisplayModel> shots;
  std::vector<std::string> events;
};

ScriptRun RunKeys(const std::string& script) {
  std::string error;
  auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys.has_value()) << error;
  HeadlessHost host(keys.value_or(std::vector<ScriptKey>{}), "", "");
  host.KeepShots(true);
  RunProgramOn(host);
  return {host.shots(), host.events()};
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(ReadingText, TheMainMenu) {
  const ScriptRun run = RunKeys("x");
  EXPECT_EQ(Joined(ReadingLines(run.shots.back())),
            "הקורס בנוי מ-2 חלקים נפרדים.\n"
            "1. טריגונומטריה חלק א` - הקש 1\n"
            "2. טריגונומטריה חלק ב` - הקש 2\n"
            "הקש ESC ליציאה\n");
}

TEST(ReadingText, TheSectionMenuAndItsChapterIndex) {
  EXPECT_EQ(Joined(ReadingLines(RunKeys("x1").shots.back())),
            "טריגונומטריה - I\n"
            "תפריט ראשי\n"
            "1 - לימוד רציף\n"
            "2 - בחירת פרקים\n"
            "9 - יציאה\n"
            "הקש בחירתך:\n");
  const std::vector<std::string> index = ReadingLines(RunKeys("x22").shots.back());
  ASSERT_GE(index.size(), 4u);
  EXPECT_EQ(index[0], "טריגונומטריה - תפריט פרקים 2");
  EXPECT_EQ(index[1], "מס` פרק תת-פרק שם פרק דף");
  // Chapter 81 on page 81: its number on the right is read first, the
  // page on the left last, the arrow between the words as it is seen.
  EXPECT_EQ(index[9], "81 רדיאן <--> מעלות 81");
}

// Every text page of both editions reads as its course says: the header,
// each line of the page's reading in order (a reading form in place of the
// rows it stands for), what its figures show, then the prompt, and nothing
// that its drawing writes (labels, arrows, the parts of a fraction).
TEST(ReadingText, EveryPageReadsAsItsCourseSays) {
  for (const char* edition : {"original", "revised"}) {
    ChooseCourse(edition);
    const CourseData& course = LoadCourse();
    for (const SectionData& section : course.sections) {
      for (const PageData& page : section.pages) {
        if (page.kind != PageData::Kind::kText) continue;
        SCOPED_TRACE(std::string(edition) + ", section " + std::to_string(section.number) + ", page " +
                     std::to_string(page.page));
        DrawPageAsShown(section, page);
        const std::vector<std::string> lines = ReadingLines(Screen());
        std::vector<std::string> expected;
        for (const ReadingLine& line : page.reading) {
          if (std::string text = TidyReading(line.text); !text.empty()) expected.push_back(std::move(text));
        }
        for (const std::string& d : page.descriptions) expected.push_back(TidyReading(d));
        ASSERT_EQ(lines.size(), expected.size() + 2) << Joined(lines);
        EXPECT_TRUE(lines.front().starts_with(TidyReading(course.Reading("page.page")))) << lines.front();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), expected);
        EXPECT_EQ(lines.back(), TidyReading(course.Reading("page.nav")));
      }
    }
  }
  ChooseCourse(std::string(kDefaultCourse));
}

// A page's reading comes from its course, not from the screen: a reading
// form stands for the rows of a stacked fraction and its figure is said in
// words.
TEST(ReadingText, AReadingFormAndADescriptionTakeThePlaceOfWhatIsDrawn) {
  const ScriptRun run = RunKeys("x1325<enter>");
  const DisplayModel& screen = run.shots.back();
  const std::string all = Joined(ReadingLines(screen));
  // The fraction of page 25 is typed in display order to place it; read
  // from its cells or its source it would come out reversed.
  EXPECT_EQ(all.find("כי ,a"), std::string::npos) << all;
  EXPECT_NE(all.find("sin α = a/c"), std::string::npos) << all;
  // Its figure's letters are not read as text on their own rows.
  for (const std::string& line : ReadingLines(screen)) {
    EXPECT_NE(line, "B") << all;
    EXPECT_NE(line, "C A") << all;
  }
}

// A drill: its question with the data read first, then, after the right
// answer, the verdict and the score beside the figure's labels.
TEST(ReadingText, ADrillWithItsVerdict) {
  const ScriptRun run = RunKeys("x1331<enter>32.54<enter>");
  const DisplayModel* asked = nullptr;
  const DisplayModel* verdict = nullptr;
  for (const DisplayModel& m : run.shots) {
    const std::string text = ReadingText(m);
    if (asked == nullptr && text.find("תשובה:") != std::string::npos) asked = &m;
    if (verdict == nullptr && text.find("נכון") != std::string::npos) verdict = &m;
  }
  ASSERT_NE(asked, nullptr);
  ASSERT_NE(verdict, nullptr);
  const std::string question = ReadingText(*asked);
  EXPECT_NE(question.find("\nתרגילים\n"), std::string::npos) << question;
  // The empty field reads as the course's word for it, not as its marks.
  EXPECT_NE(question.find("\nα=24° c=80. חשב את a\nתשובה:\n"), std::string::npos) << question;
  const std::vector<std::string> lines = ReadingLines(*verdict);
  const std::string all = Joined(lines);
  // The question stays; the verdict box stands on the row of the answer
  // field, and is read first, from the right; its frame is left out.
  EXPECT_NE(all.find("\nα=24° c=80. חשב את a\n"), std::string::npos) << all;
  const auto answerRow = std::find_if(
      lines.begin(), lines.end(), [](const std::string& l) { return l.find("32.54") != std::string::npos; });
  ASSERT_NE(answerRow, lines.end()) << all;
  EXPECT_EQ(*answerRow, "תשובה: 32.54 נכון");
  EXPECT_NE(all.find("\nציון: 100\n"), std::string::npos) << all;
  for (const std::string& l : lines) {
    for (const char* frame : {"╔", "═", "║", "╚"}) EXPECT_EQ(l.find(frame), std::string::npos) << l;
  }
}

// --text logical writes the reading into the text shots; without it they
// stay the 25 rows of the screen.
TEST(ReadingText, HeadlessTextShotsInEitherOrder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trig-reading-text-test";
  std::filesystem::remove_all(dir);
  const std::string trig = TRIG_EXE;
  for (const char* order : {"", "logical", "display"}) {
    const std::filesystem::path shots = dir / (std::string("shots-") + (*order ? order : "default"));
    std::string command = trig + " --headless --keys x --shots " + shots.string();
    if (*order) command += std::string(" --text ") + order;
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()) >> 8, 3) << command;
    const ScriptRun run = RunKeys("x");
    ASSERT_FALSE(run.shots.empty());
    char name[16];
    std::snprintf(name, sizeof name, "%04zu.txt", run.shots.size() - 1);
    std::ifstream in(shots / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (std::string(order) == "logical") {
      EXPECT_EQ(text.str(), ReadingText(run.shots.back()));
      EXPECT_EQ(text.str().substr(0, text.str().find('\n')), "הקורס בנוי מ-2 חלקים נפרדים.");
    } else {
      EXPECT_EQ(text.str(), ScreenText(run.shots.back()));
    }
  }
  const std::string refused =
      trig + " --headless --keys x --shots " + (dir / "refused").string() + " --text sideways";
  EXPECT_NE(std::system((refused + " >/dev/null 2>&1").c_str()) >> 8, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "refused")) << "nothing is written after a bad --text";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trig
