// SPDX-License-Identifier: GPL-3.0-or-later
// The whole course, screen by screen, as a booklet shows it: both sections
// studied from their first pages to their closing pages, each page as it
// stands when it waits for the student's first key, and each chapter's
// title card before the page that shows it.
//
// The pages run their own scripts, exactly as in the program, on a host of
// the walk's own that stops each page at its first wait for a key: a text
// or closing page is then complete, and a drill page shows its first
// question and its answer field. The drill questions come from the
// program's sequence restarted, so they are those a student meets first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pages/section.h"
#include "screen/display.h"

namespace trig {

// One line of course text as a text page shows it: record `record` of the
// course file, written at `column` of `row` over `length` cells.
struct ShownLine {
  int record = 0;
  int row = 0;
  int column = 0;
  int length = 0;
};

struct CourseScreen {
  enum class Kind { kCard, kText, kDrill, kClosing };
  Kind kind = Kind::kText;
  int section = 0;  // 1 or 2
  int page = 0;     // the page; for a card, the page it opens
  int chapter = 0;  // the chapter (1 to 8) whose card this is, or 0
  const DisplayModel* screen = nullptr;
  std::vector<ShownLine> lines;  // a text page's course lines, in record order
};

// A chapter or sub-chapter of a section's chapter index: what the student
// types for it, its first page, and its name in logical order (UTF-8).
struct ChapterHeading {
  int section = 0;
  int number = 0;    // 1 to 8; a sub-chapter has two digits (10, 61...)
  int parent = 0;    // a sub-chapter's chapter, else 0
  int page = 0;      // its first page
  std::string name;  // as the index names it, in reading order
};

// The chapters and sub-chapters of both sections, in the order of their
// chapter indexes.
std::vector<ChapterHeading> CourseChapters();

// The chapter (parent == 0) and the sub-chapter (or null) that page `page`
// of section `section` belongs to: the last whose first page it has reached.
const ChapterHeading* ChapterOf(const std::vector<ChapterHeading>& chapters, int section, int page, bool sub);

// The sections, in order.
std::vector<const Section*> CourseSections();

// How many screens WalkCourse visits: every page and every chapter card.
int CourseScreenCount();

// Draws one page of the loaded course as it stands when it first waits for
// a key, with the chapter title the pages before it leave in the header
// (the card it may open with is not shown). Throws CourseFileError when the
// course file cannot be used.
void DrawPageAsShown(const Section& section, const PageEntry& entry);

// Calls `visit` for every screen in order. The screen it is given lasts
// until `visit` returns. Throws CourseFileError when the course file
// cannot be used; stops early, returning false, when `visit` does.
bool WalkCourse(const std::function<bool(const CourseScreen&)>& visit);

}  // namespace trig
