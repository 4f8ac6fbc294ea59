// SPDX-License-Identifier: GPL-3.0-or-later
// The section driver and its menu, and the screen that says the course
// file cannot be used: one implementation for both sections, the differences
// coming from each section's data.

#include "shell/section_driver.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pages/course.h"
#include "pages/page_engine.h"
#include "pages/places.h"
#include "pages/section.h"
#include "pages/study_state.h"
#include "screen/display.h"
#include "shell/chapter_index.h"
#include "text/cp862.h"

namespace trig {

namespace {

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

// The screen's columns 4 to 77, where the paths and numbers go.
constexpr size_t kDetailWidth = 74;

}  // namespace

std::string ShownPath(std::string_view path, size_t width) {
  // Where each character starts; a malformed sequence counts as one
  // character, shown as '?'.
  std::vector<size_t> starts;
  for (size_t i = 0; i < path.size(); i += cp862::DecodeUtf8Char(path, i).length) starts.push_back(i);
  if (starts.size() <= width) return CpLeftToRight(path);
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash;
  const size_t nameChars =
      static_cast<size_t>(starts.end() - std::lower_bound(starts.begin(), starts.end(), nameStart));
  // Half the room for each end, and more for the end when the name needs it.
  const std::string_view dots = "...";
  const size_t room = width - dots.size();
  const size_t tail = std::min(std::max(nameChars, room / 2), room - 1);
  const size_t head = room - tail;
  return CpLeftToRight(path.substr(0, starts[head])) + std::string(dots) +
         CpLeftToRight(path.substr(starts[starts.size() - tail]));
}

void ShowCourseFileError(const CourseFileError& e, bool atStart) {
  using Kind = CourseFileError::Kind;
  std::fprintf(stderr, "trig: %s\n", e.English().c_str());
  EnterTextMode();
  std::string_view problem;
  switch (e.kind) {
    case Kind::kMissing:
      problem = "קובץ הלימוד לא נמצא.";
      break;
    case Kind::kUnreadable:
      problem = "לא ניתן לקרוא את קובץ הלימוד.";
      break;
    case Kind::kNotAFile:
      problem = "קובץ הלימוד אינו קובץ רגיל.";
      break;
    case Kind::kTooShort:
      problem = "קובץ הלימוד קצר מדי: חסרות בו שורות של הדפים.";
      break;
    case Kind::kBadLength:
      problem = "קובץ הלימוד פגום: באחת השורות אורך שגוי.";
      break;
    case Kind::kBadRow:
      problem = "קובץ הלימוד פגום: אחת השורות מציינת שורת מסך שגויה.";
      break;
    case Kind::kBadCourse:
      problem = "קובץ הקורס המהודר פגום, או שהוא של גרסה אחרת של התוכנית.";
      break;
    case Kind::kMismatch:
      problem = "קובץ הלימוד אינו מתאים לקובץ הקורס: יש להדר את הקורס מחדש.";
      break;
    case Kind::kControlByte:
      problem = "קובץ הלימוד פגום: באחת השורות תו בקרה.";
      break;
  }
  const std::string lines[] = {
      HebrewLine(atStart ? "לא ניתן לפתוח את הקורס." : "לא ניתן לפתוח את הסעיף."),
      HebrewLine(problem),
      HebrewLine(e.kind == Kind::kMissing ? "חיפשתי את הקובץ במקומות האלה:" : "הקובץ:"),
  };
  int row = 3;
  for (const std::string& l : lines) {
    GotoCell(static_cast<int>(78 - l.size()), row);
    WriteText(l);
    row += 2;
  }
  // The paths and numbers read left to right, one place a row.
  const std::vector<std::string> places =
      e.kind == Kind::kMissing ? e.looked : std::vector<std::string>{e.path};
  for (const std::string& place : places) {
    if (row >= 20) break;
    GotoCell(4, row++);
    WriteText(ShownPath(place, kDetailWidth));
  }
  std::string detail;
  if (e.kind == Kind::kNotAFile) {
    detail = e.reason + ", not a regular file";
  } else if (e.kind == Kind::kUnreadable || e.kind == Kind::kBadCourse || e.kind == Kind::kMismatch) {
    detail = e.reason;
  } else if (e.record >= 0 && e.kind == Kind::kTooShort) {
    detail = "record " + std::to_string(e.record) + " is past the end of the file";
  } else if (e.record >= 0 && e.kind == Kind::kControlByte) {
    detail = "record " + std::to_string(e.record) + ", byte " + std::to_string(e.value) + " at " +
             std::to_string(e.at);
  } else if (e.record >= 0) {
    detail = "record " + std::to_string(e.record) + (e.kind == Kind::kBadRow ? ", row " : ", length ") +
             std::to_string(e.value);
  }
  if (!detail.empty()) {
    GotoCell(4, row++);
    WriteText(CpLeftToRight(cp862::EscapeControls(detail)).substr(0, kDetailWidth));
  }
  const std::string back =
      HebrewLine(atStart ? "הקש על מקש כלשהו כדי לצאת." : "הקש על מקש כלשהו כדי לחזור לתפריט הראשי.");
  GotoCell(static_cast<int>(78 - back.size()), 22);
  WriteText(back);
  GotoCell(4, 22);
  ReadMenuKey();
}

namespace {

void SectionMenuPass(StudyState& state) {
  const Section& section = *state.section;
  ClearScreen();
  GotoCell(1, 1);
  DrawMenuFrame();
  state.chapterTitle = std::string(12, ' ');
  SetTextBackground(7);
  SetTextColour(0);
  WritePlaced("section.title-box");
  SetTextBackground(0);
  SetTextColour(7);
  WritePlaced(section.menuTitle);
  WritePlaced("section.menu");
  WritePlaced("section.prompt");
  GotoPlaced("section.prompt-cursor");
  state.menuKey = ReadMenuKey();

  // Three tests in a row, each on the key as it stands by then: the key
  // that ends a page loop goes on to the later tests of the same pass.
  if (state.menuKey == '1') {
    state.page = FirstPage(section);
    RunPages(state);
  }
  if (state.menuKey == '2') {
    ChapterIndexMenu(state);
    RunPages(state);
  }
  // The key of a course that takes the student back to where they stopped
  // (the section's first page when they have not studied it yet).
  if (Course().settings.resumeKey != 0 && state.menuKey == Course().settings.resumeKey) {
    state.page = RememberedPlace(section.number).value_or(FirstPage(section));
    RunPages(state);
  }
  if (state.menuKey == '3') {
    ClearScreen();
    WritePlaced("section.page-prompt");
    GotoPlaced("section.page-cursor");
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
  WritePlaced("menu.frame");
}

void SectionDriver(int number) {
  const Section* found = Course().Section(number);
  if (found == nullptr) return;
  const Section& section = *found;
  StudyState state(section);
  try {
    state.courseFile.Open(Course());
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
