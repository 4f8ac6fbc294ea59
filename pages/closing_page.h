// SPDX-License-Identifier: GPL-3.0-or-later
// The closing page of each section: a farewell and the course's imprint.
#pragma once

#include "pages/section.h"
#include "pages/study_state.h"

namespace trig {

// The page script of page 43 (Section I) and page 84 (Section II).
void ClosingPage(StudyState& state, const PageEntry& entry);

}  // namespace trig
