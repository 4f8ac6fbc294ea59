// SPDX-License-Identifier: GPL-3.0-or-later
// The page frame, header, navigation prompt and page loop, shared by both
// sections: a section's differences (range, page table, drawings) come from
// its Section data.

#include "pages/page_engine.h"

#include <algorithm>
#include <string_view>

#include "pages/closing_page.h"
#include "pages/course.h"
#include "pages/places.h"
#include "pages/section.h"
#include "screen/display.h"
#include "text/cp862.h"

namespace trig {

namespace {

// The frame lines, in the order they are drawn: horizontals run across the
// screen, verticals down to y = 191.
struct FrameLine {
  bool horizontal;
  int at;
};
constexpr FrameLine kFrame[] = {
    {true, 0},    {true, 18}, {true, 191},  {false, 0},  {false, 319}, {true, 1},    {true, 19},
    {true, 190},  {false, 1}, {false, 318}, {true, 4},   {true, 22},   {true, 187},  {false, 4},
    {false, 315}, {true, 5},  {true, 23},   {true, 186}, {false, 5},   {false, 314},
};

PageScript g_drillPageScript = nullptr;

const PageEntry* FindPage(const Section& section, int page) {
  // The list is in page order with no gaps, so the page is at its offset.
  const int at = page - FirstPage(section);
  if (at < 0 || at >= static_cast<int>(section.pages.size())) return nullptr;
  return &section.pages[static_cast<size_t>(at)];
}

void ShowHighlightedRecords(StudyState& state, const PageEntry& entry) {
  const BoxesData& boxes = entry.boxes;
  const int16_t first = entry.firstRecord;
  ShowCourseLine(state, first);
  for (int k = 1; k <= 4; ++k) {
    const int row = 4 * k + 3;  // 7, 11, 15, 19
    // Each box covers the eight pixel lines of its row, two above, one below.
    SetWindow(boxes.left, 8 * row - 10, boxes.right, 8 * row);
    FillWindow(3);
    SetTextColour(31);
    ShowCourseLine(state, static_cast<int16_t>(first + 2 * k - 1));
    GotoCell(boxes.alphaColumns[k - 1][0], row);
    WriteText(Cp("α"));
    GotoCell(boxes.alphaColumns[k - 1][1], row);
    WriteText(Cp("α"));
    SetTextColour(3);
    ShowCourseLine(state, static_cast<int16_t>(first + 2 * k));
  }
}

}  // namespace

void DrawPageFrame() {
  for (const FrameLine& l : kFrame) {
    if (l.horizontal) {
      DrawLine(0, l.at, 319, l.at, 2);
    } else {
      DrawLine(l.at, 0, l.at, 191, 2);
    }
  }
}

void SetDrillPageScript(PageScript script) { g_drillPageScript = script; }

void WritePlaced(const PlacedText& text) {
  GotoCell(text.column, text.row);
  WriteText(text.text);
}

void WritePlaced(const PlacedText& text, std::string_view reading) {
  GotoCell(text.column, text.row);
  const DisplayModel& screen = Screen();
  const int column = screen.cursorCol, row = screen.cursorRow;
  WriteText(text.text);
  if (!text.text.empty())
    NoteReading(column, row, column + static_cast<int>(text.text.size()) - 1, row, reading);
}

void WritePlaced(std::string_view key) {
  const CourseData& course = Course();
  const std::vector<PlacedText>& texts = course.Texts(key);
  for (size_t i = 0; i < texts.size(); ++i) WritePlaced(texts[i], course.Reading(key, i));
}

void NotePageReading(const PageEntry& entry) {
  constexpr int kFirstBodyRow = 4, kLastBodyRow = 22;  // row 23 is the prompt's
  int row = kFirstBodyRow;
  for (const ReadingLine& line : entry.reading) {
    if (line.lastRow < kFirstBodyRow || line.firstRow > kLastBodyRow) continue;
    for (; row < line.firstRow; ++row) NoteReading(2, row, 39, row, "");
    NoteReading(2, std::max<int>(line.firstRow, kFirstBodyRow), 39, std::min<int>(line.lastRow, kLastBodyRow),
                line.text);
    row = line.lastRow + 1;
  }
  for (; row <= kLastBodyRow; ++row) NoteReading(2, row, 39, row, "");
  for (const std::string& description : entry.descriptions) NoteFigure(kLastBodyRow, description);
}

void GotoPlaced(std::string_view key) {
  const PlacedText& at = Course().Text(key);
  GotoCell(at.column, at.row);
}

void DrawSteps(const std::vector<DrawStep>& steps) {
  const CourseData& course = Course();
  for (const DrawStep& s : steps) {
    switch (s.kind) {
      case DrawStep::Kind::kLine:
        DrawLine(s.a, s.b, s.c, s.d, s.e);
        break;
      case DrawStep::Kind::kCircle:
        DrawCircle(s.a, s.b, s.c, s.d);
        break;
      case DrawStep::Kind::kArc:
        DrawArc(s.a, s.b, s.c, s.d, s.e);
        break;
      case DrawStep::Kind::kRoundCircle:
        DrawRoundCircle(s.a, s.b, s.c, s.d);
        break;
      case DrawStep::Kind::kRoundArc:
        DrawRoundArc(s.a, s.b, s.c, s.d, s.e, s.f);
        break;
      case DrawStep::Kind::kLabel:
        GotoCell(s.a, s.b);
        WriteText(s.text);
        break;
      case DrawStep::Kind::kTextColour:
        SetTextColour(static_cast<uint8_t>(s.a));
        break;
      case DrawStep::Kind::kFigure:
        // The course was checked on loading: a figure names only earlier
        // ones, so this ends.
        if (s.a >= 0 && static_cast<size_t>(s.a) < course.figures.size())
          DrawSteps(course.figures[static_cast<size_t>(s.a)].steps);
        break;
    }
  }
}

void BeginPage(StudyState& state) {
  EnterGraphics();
  SetPalette(2);
  DrawPageFrame();
  SetTextColour(3);
  WritePlaced("page.chapter");
  WritePlaced("page.page");
  GotoPlaced("page.title");
  WriteText(state.chapterTitle);
  GotoPlaced("page.number");
  WriteNumber(state.page);
}

void AwaitPageKey(StudyState& state) {
  SetTextColour(2);
  WritePlaced("page.nav");
  SetTextColour(3);
  GotoPlaced("page.cursor");
  state.menuKey = ReadMenuKey();
  if (state.menuKey == '1') {
    --state.page;
  } else if (state.menuKey == '0') {
    state.page = 0;
  } else {
    ++state.page;
  }
}

void ClearRows(StudyState& state) {
  for (int r = state.fieldCol; r <= 23; ++r) {
    GotoCell(2, r);
    WriteText(std::string(38, ' '));
  }
}

void ShowCourseLine(StudyState& state, int16_t record) {
  state.lineBuffer = state.courseFile.Read(record);
  GotoCell(2, state.lineBuffer.row);
  WriteText(std::string_view(state.lineBuffer.text.data(), state.lineBuffer.length));
}

void SetPageTitle(StudyState& state, const PageEntry& entry) {
  int chapter = entry.titleChapter;
  // A course whose header always names the chapter: the title the page
  // would have been given on the way to it from the start of the section.
  if (chapter == 0 && Course().settings.headerChapter) {
    for (const PageEntry& before : state.section->pages) {
      if (before.page > entry.page) break;
      if (before.titleChapter != 0) chapter = before.titleChapter;
    }
  }
  if (chapter == 0) return;
  if (const ChapterData* data = Course().Chapter(chapter)) state.chapterTitle = data->title;
}

void RunTextPage(StudyState& state, const PageEntry& entry) {
  SetPageTitle(state, entry);
  if (entry.card != 0) ShowChapterCard(entry.card);
  BeginPage(state);
  ShowPageLines(state, entry);
  DrawPageDrawing(state, entry);
  NotePageReading(entry);
  AwaitPageKey(state);
}

void ShowPageLines(StudyState& state, const PageEntry& entry) {
  if (entry.hasBoxes) {
    ShowHighlightedRecords(state, entry);
    return;
  }
  for (int n = entry.firstRecord; n <= entry.lastRecord; ++n) ShowCourseLine(state, static_cast<int16_t>(n));
}

void DrawPageDrawing(StudyState& state, const PageEntry& entry) {
  // The highlighted pages have no drawing: their marks are their boxes.
  (void)state;
  if (!entry.hasBoxes) DrawSteps(entry.drawing);
}

void RunPage(StudyState& state, const PageEntry& entry) {
  switch (entry.kind) {
    case PageData::Kind::kText:
      RunTextPage(state, entry);
      break;
    case PageData::Kind::kClosing:
      ClosingPage(state, entry);
      break;
    case PageData::Kind::kDrill:
      if (g_drillPageScript != nullptr) {
        g_drillPageScript(state, entry);
      } else {
        BeginPage(state);
        AwaitPageKey(state);
      }
      break;
  }
}

void RunPages(StudyState& state) {
  const Section& section = *state.section;
  while (const PageEntry* entry = FindPage(section, state.page)) {
    // A course that can take the student back keeps the page shown.
    if (Course().settings.resumeKey != 0) RememberPlace(section.number, entry->page);
    RunPage(state, *entry);
  }
}

}  // namespace trig
