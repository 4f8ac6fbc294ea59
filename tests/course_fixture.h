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

inline const PageData* FindPageData(int page) {
  for (const SectionData& s : OriginalCourse().sections) {
    for (const PageData& p : s.pages) {
      if (p.page == page) return &p;
    }
  }
  return nullptr;
}

// What a text page draws after its lines: its steps (a page with
// highlight boxes draws nothing).
inline void DrawPageDrawingOf(int page) {
  const PageData* p = FindPageData(page);
  if (p != nullptr && !p->hasBoxes) DrawSteps(p->drawing);
}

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
