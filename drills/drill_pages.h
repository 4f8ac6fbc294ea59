// SPDX-License-Identifier: GPL-3.0-or-later
// The drill pages: questions drawn from a bank of eleven, answered in the
// line editor, judged, and scored over the whole visit of the section.
#pragma once

#include "drills/drill.h"
#include "pages/study_state.h"

namespace trig {

// Runs a drill page (23, 31, 57, 67, 76 or 83) from its data, ending in
// AwaitPageKey like every page.
void DrillPage(StudyState& state, const DrillPageData& data);

}  // namespace trig
