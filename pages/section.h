// SPDX-License-Identifier: GPL-3.0-or-later
// What makes one section of the course different from the other, as data:
// its page range, its page table, its titles and its chapter index. One
// implementation of the page engine, the section menu and the chapter index
// serves both sections through it; the data itself is in content/.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace trig {

struct StudyState;

// The highlight boxes of a page that shows four of its lines on boxes: the
// box edges in pixels, and the two α columns on each of the four rows.
struct HighlightBoxes {
  int left;
  int right;
  int alphaColumns[4][2];
};

struct PageEntry;

// What runs one page: a text page (RunTextPage), a drill page or a closing
// page. Each section's page table picks it per page; the page loop only
// calls it.
using PageScript = void (*)(StudyState& state, const PageEntry& entry);

struct PageEntry {
  int16_t page;
  PageScript run;
  // The chapter title the page sets (25 characters, display order), or
  // empty to keep the title already held.
  std::string_view title;
  // The chapter whose title card the page shows first, or 0.
  int card;
  // The records of the course file the page shows, first to last.
  int16_t firstRecord;
  int16_t lastRecord;
  // Pages 54 to 56 put boxes between their lines.
  const HighlightBoxes* highlight = nullptr;
};

struct ChapterIndexEntry {
  int16_t number;  // what the student types
  int16_t page;    // where it leads
};

struct ChapterIndexData {
  std::string_view title;      // row 2, column 28
  std::string_view lines[12];  // rows 7 to 18, column 14
  std::span<const ChapterIndexEntry> map;
};

struct Section {
  int number;
  std::string_view menuTitle;  // written at (2, 2) of the section menu
  int16_t firstPage;           // continuous study starts here
  int16_t lastPage;            // the closing page
  std::span<const PageEntry> pages;
  const ChapterIndexData* index;
  // The page drawing of a text page (figures, marks), drawn after its lines.
  void (*pageDrawing)(int page);
};

}  // namespace trig
