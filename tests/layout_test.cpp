// SPDX-License-Identifier: GPL-3.0-or-later
// The layout check: every text page of every course in course/ is drawn as
// the program draws it from the compiled course, and the page fails when
// its drawing spoils its text.
//
// A page's lines are written first and its drawing after them, over them.
// The check compares the screen after the lines with the screen after the
// drawing and fails when
// - a line, circle, arc or label changes a lit pixel of a letter of the
//   course text (a line through a letter, a label on a letter),
// - a placeholder of the course source is not filled by the mark it names,
// - a mark lands on a letter instead of a placeholder or a blank,
// - a course line leaves columns 2 to 39 or rows 4 to 22,
// and, on the pages with highlight boxes, when a highlighted letter does not
// read dark on its box.
//
// The course sources are compiled here with the course-text compiler's own
// library, so the check knows where every placeholder is.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pages/course.h"
#include "pages/page_engine.h"
#include "pages/section.h"
#include "screen/display.h"
#include "screen/font.h"
#include "screen/host.h"
#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig {
namespace {

// Cells where a drawing repaints course text on purpose, with the reason.
struct Allowed {
  int page;
  int column;
  int row;
  const char* reason;
};
constexpr Allowed kAllowed[] = {
    // None so far: every mark has its placeholder or a blank cell.
    {0, 0, 0, ""},
};

bool IsAllowed(int page, int column, int row) {
  for (const Allowed& a : kAllowed) {
    if (a.page == page && a.column == column && a.row == row) return true;
  }
  return false;
}

// The folders of course/ that hold a course.
std::vector<std::string> CourseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(TRIG_SOURCE_DIR "/course")) {
    if (std::filesystem::exists(entry.path() / "course.txt"))
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const coursec::CourseCompile& Compiled(const std::string& name) {
  static std::map<std::string, coursec::CourseCompile> compiled;
  auto it = compiled.find(name);
  if (it == compiled.end())
    it = compiled.emplace(name, coursec::CompileCourse(std::string(TRIG_SOURCE_DIR "/course/") + name)).first;
  return it->second;
}

struct PageRun {
  DisplayModel lines;  // after the lines of course text
  DisplayModel drawn;  // after the drawing
};

// Draws one text page as its page script does, without waiting for a key.
PageRun DrawPage(StudyState& state, const PageEntry& entry) {
  ResetScreen();
  state.page = entry.page;
  BeginPage(state);
  PageRun run;
  if (entry.hasBoxes) {
    // The boxes come between the lines: compare with all lines shown plainly.
    for (int n = entry.firstRecord; n <= entry.lastRecord; ++n)
      ShowCourseLine(state, static_cast<int16_t>(n));
    run.lines = Screen();
    BeginPage(state);
    ShowPageLines(state, entry);
    run.drawn = Screen();
    return run;
  }
  ShowPageLines(state, entry);
  run.lines = Screen();
  DrawPageDrawing(state, entry);
  run.drawn = Screen();
  return run;
}

bool Ink(uint8_t c, int gx, int gy) { return (Glyph(c)[gy] >> (7 - gx)) & 1; }

struct Findings {
  std::vector<std::string> problems;
  void Add(int page, const std::string& what) {
    problems.push_back("page " + std::to_string(page) + ": " + what);
  }
};

std::string Cell(int column, int row) {
  return "(" + std::to_string(column) + "," + std::to_string(row) + ")";
}

std::string Utf8(uint8_t c) { return cp862::ToUtf8(std::string(1, static_cast<char>(c))); }

using PlaceholderCells = std::map<std::pair<int, int>, uint8_t>;

void CheckScreens(int page, const PageRun& run, const PlaceholderCells& placeholders,
                  const std::set<int>& textRows, const BoxesData* highlight, Findings& f);

void CheckPage(const std::string& course, const Section& section, const PageEntry& entry, Findings& f) {
  StudyState state(section);
  state.courseFile.OpenPath(CourseSearchPaths("txt.dat").front(), Course());
  const PageRun run = DrawPage(state, entry);
  const int page = entry.page;

  // Placeholders of this page's lines, by cell.
  PlaceholderCells placeholders;
  std::set<int> textRows;
  for (const coursec::CompiledLine& line : Compiled(course).lines) {
    // The page's own lines, by their records: two sections may number a
    // page alike.
    if (line.record < entry.firstRecord || line.record > entry.lastRecord) continue;
    textRows.insert(line.row);
    if (line.row < 4 || line.row > 22) f.Add(page, "a line on row " + std::to_string(line.row));
    const int end = line.startColumn + static_cast<int>(line.text.size()) - 1;
    if (line.startColumn < 2 || end > 39) {
      f.Add(page, "a line from column " + std::to_string(line.startColumn) + " to " + std::to_string(end));
    }
    for (const coursec::Placeholder& p : line.placeholders) {
      for (const coursec::PlaceholderCell& cell : p.cells) {
        placeholders[{cell.column, line.row}] = cp862::FromUnicode(cell.ch).value_or('?');
      }
    }
  }
  CheckScreens(page, run, placeholders, textRows, entry.hasBoxes ? &entry.boxes : nullptr, f);
}

void CheckScreens(int page, const PageRun& run, const PlaceholderCells& placeholders,
                  const std::set<int>& textRows, const BoxesData* highlight, Findings& f) {
  for (int row = 3; row <= 23; ++row) {
    for (int col = 2; col <= 39; ++col) {
      const int16_t before = run.lines.cellChars[row - 1][col - 1];
      const int16_t after = run.drawn.cellChars[row - 1][col - 1];
      const bool isText = before > 32 && textRows.count(row) != 0 && row >= 4;
      const auto placeholder = placeholders.find({col, row});

      if (placeholder != placeholders.end()) {
        if (after != placeholder->second) {
          f.Add(page, "the placeholder at " + Cell(col, row) + " waits for " + Utf8(placeholder->second) +
                          " but shows " +
                          (after < 0 ? std::string("nothing") : Utf8(static_cast<uint8_t>(after))));
        }
        continue;
      }
      if (isText && after != before && !IsAllowed(page, col, row)) {
        f.Add(page, "a mark " + (after < 0 ? std::string("(fill)") : Utf8(static_cast<uint8_t>(after))) +
                        " lands on the letter " + Utf8(static_cast<uint8_t>(before)) + " at " +
                        Cell(col, row));
        continue;
      }
      if (!isText || IsAllowed(page, col, row)) continue;
      // Highlighted rows are redrawn by exclusive-or on purpose.
      if (highlight != nullptr && (row == 7 || row == 11 || row == 15 || row == 19)) continue;
      // The letter is still there: no line may cross it. A line in the
      // letter's own colour leaves its lit pixels as they were, so any
      // pixel that changes inside the letter's extent counts.
      const auto c = static_cast<uint8_t>(before);
      int x0 = 8, x1 = -1, y0 = 8, y1 = -1;
      for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
          if (!Ink(c, gx, gy)) continue;
          x0 = std::min(x0, gx);
          x1 = std::max(x1, gx);
          y0 = std::min(y0, gy);
          y1 = std::max(y1, gy);
        }
      }
      bool crossed = false;
      for (int gy = y0; gy <= y1 && !crossed; ++gy) {
        for (int gx = x0; gx <= x1 && !crossed; ++gx) {
          const int x = (col - 1) * 8 + gx;
          const int y = (row - 1) * 8 + gy;
          crossed = run.drawn.pixels[y][x] != run.lines.pixels[y][x];
        }
      }
      if (crossed) f.Add(page, "the drawing crosses the letter " + Utf8(c) + " at " + Cell(col, row));
    }
  }

  if (highlight != nullptr) {
    // Every lit pixel of a highlighted letter inside its box reads dark.
    for (int k = 0; k < 4; ++k) {
      const int row = (4 * k + 7);
      for (int col = 2; col <= 39; ++col) {
        const int16_t ch = run.drawn.cellChars[row - 1][col - 1];
        if (ch <= 32) continue;
        for (int gy = 0; gy < 8; ++gy) {
          for (int gx = 0; gx < 8; ++gx) {
            const int x = (col - 1) * 8 + gx;
            const int y = (row - 1) * 8 + gy;
            if (x < highlight->left || x > highlight->right) continue;
            if (Ink(static_cast<uint8_t>(ch), gx, gy) && run.drawn.pixels[y][x] != 0) {
              f.Add(page, "the highlighted letter at " + Cell(col, row) + " is not dark on its box");
              gy = 8;
              break;
            }
          }
        }
      }
    }
  }
}

class CourseLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(CourseLayout, TheCourseSourcesCompile) {
  std::ostringstream errors;
  for (const auto& d : Compiled(GetParam()).errors) errors << d.ToString() << "\n";
  EXPECT_TRUE(Compiled(GetParam()).errors.empty()) << errors.str();
}

TEST_P(CourseLayout, NoDrawingSpoilsTheText) {
  SetHost(nullptr);
  ChooseCourse(GetParam());
  Findings f;
  for (const Section& section : LoadCourse().sections) {
    for (const PageEntry& entry : section.pages) {
      if (entry.kind == PageData::Kind::kText) CheckPage(GetParam(), section, entry, f);
    }
  }
  std::ostringstream all;
  for (const std::string& p : f.problems) all << p << "\n";
  EXPECT_TRUE(f.problems.empty()) << f.problems.size() << " problems:\n" << all.str();
}

// Two lines of a page on one row would overwrite each other cell by cell;
// a page builds a row from two records only where it means to.
TEST_P(CourseLayout, EveryLineOfAPageHasItsOwnRow) {
  constexpr std::pair<int, int> kSharedRows[] = {{0, 0}};  // (page, row); none so far
  std::map<std::pair<std::string, int>, int> seen;
  std::ostringstream twice;
  for (const coursec::CompiledLine& line : Compiled(GetParam()).lines) {
    // By the file the line comes from: two sections may number a page alike.
    if (++seen[{line.file, line.row}] != 2) continue;
    if (std::find(std::begin(kSharedRows), std::end(kSharedRows), std::pair{line.page, line.row}) !=
        std::end(kSharedRows)) {
      continue;
    }
    twice << "page " << line.page << " row " << line.row << "\n";
  }
  EXPECT_TRUE(twice.str().empty()) << twice.str();
}

INSTANTIATE_TEST_SUITE_P(EveryCourse, CourseLayout, ::testing::ValuesIn(CourseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

// The check itself must see the faults it is there for: a line through a
// letter, a label on a letter, a placeholder left empty or filled wrongly.
TEST(Layout, TheCheckSeesEachKindOfFault) {
  SetHost(nullptr);
  ResetScreen();
  EnterGraphics();
  SetPalette(2);
  SetTextColour(3);
  GotoCell(10, 10);
  WriteText(Cp("אבג  דה"));  // placeholders at columns 13 and 14
  PageRun run;
  run.lines = Screen();
  const PlaceholderCells placeholders = {{{13, 10}, 224}, {{14, 10}, 225}};
  auto problemsAfter = [&](auto draw) {
    ResetScreen();
    Screen() = run.lines;
    draw();
    run.drawn = Screen();
    Findings f;
    CheckScreens(99, run, placeholders, {10}, nullptr, f);
    return f.problems;
  };
  auto marks = [] {
    GotoCell(13, 10);
    WriteText(Cp("αβ"));
  };
  EXPECT_TRUE(problemsAfter(marks).empty());
  EXPECT_EQ(problemsAfter([&] {
              marks();
              DrawLine(72, 76, 90, 76, 3);
            }).size(),
            3u)
      << "through א, ב and ג";
  EXPECT_EQ(problemsAfter([&] {
              marks();
              DrawLine(104, 70, 112, 70, 3);
            }).size(),
            0u)
      << "over blanks only";
  EXPECT_EQ(problemsAfter([&] {
              marks();
              GotoCell(16, 10);
              WriteText(Cp("α"));
            }).size(),
            1u)
      << "on ה";
  EXPECT_EQ(problemsAfter([] {
              GotoCell(13, 10);
              WriteText(Cp("α"));
            }).size(),
            1u)
      << "β missing";
  EXPECT_EQ(problemsAfter([] {
              GotoCell(13, 10);
              WriteText(Cp("ββ"));
            }).size(),
            1u)
      << "β for α";
}

}  // namespace
}  // namespace trig
