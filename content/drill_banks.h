// SPDX-License-Identifier: GPL-3.0-or-later
// The six drill pages of the course and their banks of questions.
#pragma once

#include <span>

#include "drills/drill.h"
#include "pages/section.h"
#include "pages/study_state.h"

namespace trig {

// The drill pages 23, 31, 57, 67, 76 and 83, in that order.
std::span<const DrillPageData> DrillPages();
// The data of drill page `page`, or null if it is not a drill page.
const DrillPageData* FindDrillPage(int page);

// The page script of a drill page: the drill page flow over the page's bank.
void RunDrillPage(StudyState& state, const PageEntry& entry);

}  // namespace trig
