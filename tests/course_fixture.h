// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled original edition as tests use it: loaded once from the
// build folder (the tests run there), with its figures, page drawings and
// drill pages found by name or number.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "pages/course.h"
#include "pages/page_engine.h"

namespace trig::fixture {

inline const CourseData& OriginalCourse() {
  if (ChosenCourse() != kDefaultCourse) ChooseCourse(std::string(kDefaultCourse));
  return LoadCourse();
}

inline const FigureData& FindFigure(std::string_view name) {
  for (const FigureData& f : OriginalCourse().figures) {
    if (f.name == name) return f;
  }
  ADD_FAILURE() << "the course has no figure " << name;
  static const FigureData kNone;
  return kNone;
}

inline void DrawFigure(std::string_view name) { DrawSteps(FindFigure(name).steps); }

// Page `page` of section `section`, or of any section (0); where two
// sections share a number (page 43 closes Section I and opens Section II),
// the one that is not a closing page.
inline const PageData* FindPageData(int page, int section = 0) {
  const PageData* found = nullptr;
  for (const SectionData& s : OriginalCourse().sections) {
    if (section != 0 && s.number != section) continue;
    for (const PageData& p : s.pages) {
      if (p.page == page && (found == nullptr || found->kind == PageData::Kind::kClosing)) found = &p;
    }
  }
  return found;
}

// What a text page draws after its lines: its steps (a page with
// highlight boxes draws nothing).
inline void DrawPageDrawingOf(int page, int section = 0) {
  const PageData* p = FindPageData(page, section);
  if (p != nullptr && !p->hasBoxes) DrawSteps(p->drawing);
}
inline void DrawSectionIPageDrawing(int page) { DrawPageDrawingOf(page, 1); }
inline void DrawSectionIIPageDrawing(int page) { DrawPageDrawingOf(page, 2); }

inline std::vector<const PageData*> DrillPages() {
  std::vector<const PageData*> drills;
  for (const SectionData& s : OriginalCourse().sections) {
    for (const PageData& p : s.pages) {
      if (p.kind == PageData::Kind::kDrill) drills.push_back(&p);
    }
  }
  return drills;
}

}  // namespace trig::fixture

// A routine that draws the course's figure NAME, as a plain function.
#define TRIG_FIGURE(name) (+[] { ::trig::fixture::DrawFigure(#name); })
