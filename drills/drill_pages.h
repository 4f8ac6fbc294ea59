// SPDX-License-Identifier: GPL-3.0-or-later
// The drill page flow: a drill page of the course (its bank, its rule, its
// figure) run from its title word to the navigation key.
#pragma once

#include "pages/section.h"
#include "pages/study_state.h"

namespace trig {

void DrillPage(StudyState& state, const PageEntry& entry);
// The page script of a drill page, which the shell hands to the page loop.
void RunDrillPage(StudyState& state, const PageEntry& entry);

}  // namespace trig
