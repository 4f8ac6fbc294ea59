// SPDX-License-Identifier: GPL-3.0-or-later
// The page frame, header, navigation prompt and page loop, shared by both
// sections: a section's differences (range, page table, drawings) come from
// its Section data.

#include "pages/page_engine.h"

#include <string_view>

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

constexpr std::string_view kChapterLabel = ":קרפ";
constexpr std::string_view kPageLabel = ":ףד";
constexpr std::string_view kNavigation = ":האיציל 0 ,םדוקה ףדל 1 ,ךשמהל ENTER";

const PageEntry* FindPage(const Section& section, int page) {
  for (const PageEntry& e : section.pages) {
    if (e.page == page) return &e;
  }
  return nullptr;
}

void ShowHighlightedRecords(StudyState& state, const PageEntry& entry) {
  const HighlightBoxes& boxes = *entry.highlight;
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

void BeginPage(StudyState& state) {
  EnterGraphics();
  SetPalette(2);
  DrawPageFrame();
  SetTextColour(3);
  GotoCell(28, 2);
  WriteText(Cp(kChapterLabel));
  GotoCell(36, 2);
  WriteText(Cp(kPageLabel));
  GotoCell(2, 2);
  WriteText(state.chapterTitle);
  GotoCell(34, 2);
  WriteNumber(state.page);
}

void AwaitPageKey(StudyState& state) {
  SetTextColour(2);
  GotoCell(3, 23);
  WriteText(Cp(kNavigation));
  SetTextColour(3);
  GotoCell(2, 23);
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

void RunTextPage(StudyState& state, const PageEntry& entry) {
  if (!entry.title.empty()) state.chapterTitle = Cp(entry.title);
  if (entry.card != 0) ShowChapterCard(entry.card);
  BeginPage(state);
  ShowPageLines(state, entry);
  DrawPageDrawing(state, entry);
  AwaitPageKey(state);
}

void ShowPageLines(StudyState& state, const PageEntry& entry) {
  if (entry.highlight != nullptr) {
    ShowHighlightedRecords(state, entry);
    return;
  }
  for (int n = entry.firstRecord; n <= entry.lastRecord; ++n) ShowCourseLine(state, static_cast<int16_t>(n));
}

void DrawPageDrawing(StudyState& state, const PageEntry& entry) {
  // The highlighted pages have no drawing: their marks are their boxes.
  if (entry.highlight == nullptr && state.section->pageDrawing != nullptr)
    state.section->pageDrawing(entry.page);
}

void RunPages(StudyState& state) {
  const Section& section = *state.section;
  while (state.page >= section.firstPage && state.page <= section.lastPage) {
    const PageEntry* entry = FindPage(section, state.page);
    if (entry == nullptr) return;  // every page of the range has an entry
    entry->run(state, *entry);
  }
}

}  // namespace trig
