// The section driver and its menu, and the screen that says the course
// file cannot be used: one implementation for both sections, the differences
// coming from each section's data.

#include "shell/section_driver.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "content/sections.h"
#include "pages/page_engine.h"
#include "pages/section.h"
#include "pages/study_state.h"
#include "screen/display.h"
#include "shell/chapter_index.h"
#include "text/cp862.h"

namespace trig {

namespace {

// clang-format off
constexpr std::string_view kMenuFrame[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "╠══════════════════════════════════════════════════════════════════════════════╣",
};
constexpr std::string_view kMenuFrameSide =
    "║                                                                              ║";
constexpr std::string_view kMenuFrameBottom =
    "╚══════════════════════════════════════════════════════════════════════════════╝";

constexpr std::string_view kTitleBox[] = {
    "╔═════════════════════╗",
    "║ י ש א ר   ט י ר פ ת ║",
    "╚═════════════════════╝",
};

constexpr std::string_view kMenuBox[] = {
    "╔══════════════════╗",
    "║                  ║",
    "║   ףיצר דומיל - 1 ║",
    "║                  ║",
    "║  םיקרפ תריחב - 2 ║",
    "║                  ║",
    "╠══════════════════╣",
    "║                  ║",
    "║        האיצי - 9 ║",
    "║                  ║",
    "╚══════════════════╝",
};
// clang-format on

constexpr std::string_view kChoicePrompt = " :ךתריחב שקה";
constexpr std::string_view kPageNumberPrompt = "    :ףד רפסמ שקה";

// Reverses a line of Hebrew written in reading order into display order
// (the course's own messages have no numbers or Latin in their Hebrew).
std::string HebrewLine(std::string_view logicalUtf8) {
  std::string cp = Cp(logicalUtf8);
  std::string out(cp.rbegin(), cp.rend());
  for (char& c : out) {
    if (c == '(')
      c = ')';
    else if (c == ')')
      c = '(';
  }
  return out;
}

// What the student sees when the course text file cannot be used: what is
// wrong in Hebrew, the file and the places looked in, and a key to go back.
void ShowCourseFileError(const CourseFileError& e) {
  std::fprintf(stderr, "trig: %s\n", e.English().c_str());
  EnterTextMode();
  std::string_view problem;
  switch (e.kind) {
    case CourseFileError::Kind::kMissing:
      problem = "קובץ הלימוד לא נמצא.";
      break;
    case CourseFileError::Kind::kUnreadable:
      problem = "לא ניתן לקרוא את קובץ הלימוד.";
      break;
    case CourseFileError::Kind::kTooShort:
      problem = "קובץ הלימוד קצר מדי: חסרות בו שורות של הדפים.";
      break;
    case CourseFileError::Kind::kBadLength:
      problem = "קובץ הלימוד פגום: באחת השורות אורך שגוי.";
      break;
    case CourseFileError::Kind::kBadRow:
      problem = "קובץ הלימוד פגום: אחת השורות מציינת שורת מסך שגויה.";
      break;
  }
  const std::string lines[] = {
      HebrewLine("לא ניתן לפתוח את הסעיף."),
      HebrewLine(problem),
      HebrewLine(e.kind == CourseFileError::Kind::kMissing ? "חיפשתי את הקובץ במקומות האלה:" : "הקובץ:"),
  };
  int row = 3;
  for (const std::string& l : lines) {
    GotoCell(static_cast<int>(78 - l.size()), row);
    WriteText(l);
    row += 2;
  }
  // The paths and numbers read left to right, one place a row.
  std::string detail = e.path;
  size_t start = 0;
  while (start <= detail.size() && row < 20) {
    const size_t comma = detail.find(", ", start);
    std::string item = detail.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    GotoCell(4, row++);
    WriteText(item.substr(0, 74));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  if (e.record >= 0) {
    GotoCell(4, row++);
    WriteText("record " + std::to_string(e.record) +
              (e.kind == CourseFileError::Kind::kBadRow ? ", row " : ", length ") + std::to_string(e.value));
  }
  const std::string back = HebrewLine("הקש על מקש כלשהו כדי לחזור לתפריט הראשי.");
  GotoCell(static_cast<int>(78 - back.size()), 22);
  WriteText(back);
  GotoCell(4, 22);
  ReadMenuKey();
}

void SectionMenuPass(StudyState& state) {
  const Section& section = *state.section;
  ClearScreen();
  GotoCell(1, 1);
  DrawMenuFrame();
  state.chapterTitle = std::string(12, ' ');
  SetTextBackground(7);
  SetTextColour(0);
  for (int i = 0; i < 3; ++i) {
    GotoCell(30, 5 + i);
    WriteText(Cp(kTitleBox[i]));
  }
  SetTextBackground(0);
  SetTextColour(7);
  GotoCell(2, 2);
  WriteText(Cp(section.menuTitle));
  for (int i = 0; i < 11; ++i) {
    GotoCell(31, 9 + i);
    WriteText(Cp(kMenuBox[i]));
  }
  GotoCell(10, 23);
  WriteText(Cp(kChoicePrompt));
  GotoCell(8, 23);
  state.menuKey = ReadMenuKey();

  // Three tests in a row, each on the key as it stands by then: the key
  // that ends a page loop goes on to the later tests of the same pass.
  if (state.menuKey == '1') {
    state.page = section.firstPage;
    RunPages(state);
  }
  if (state.menuKey == '2') {
    ChapterIndexMenu(state);
    RunPages(state);
  }
  if (state.menuKey == '3') {
    ClearScreen();
    GotoCell(20, 20);
    WriteText(Cp(kPageNumberPrompt));
    GotoCell(20, 20);
    // A text that is not a whole number names no page.
    state.page = ReadNumber().value_or(0);
    RunPages(state);
  }
}

}  // namespace

void DrawMenuFrame() {
  EnterTextMode();
  ClearScreen();
  GotoCell(1, 1);
  for (std::string_view row : kMenuFrame) WriteText(Cp(row));
  for (int r = 4; r <= 23; ++r) WriteText(Cp(kMenuFrameSide));
  WriteText(Cp(kMenuFrameBottom));
}

void SectionDriver(int number) {
  const Section& section = number == 1 ? Section1() : Section2();
  StudyState state(section);
  try {
    state.courseFile.Open();
    SetPalette(2);
    state.attemptCount = 0;
    state.correctCount = 0;
    state.menuKey = '0';
    while (state.menuKey != '9') SectionMenuPass(state);
  } catch (const CourseFileError& e) {
    ShowCourseFileError(e);
  }
  // The state, and with it the open course file, ends here.
}

}  // namespace trig
