// The drill pages: questions drawn from a bank of eleven, answered in the
// line editor, judged, and scored over the whole visit of the section.
#pragma once

#include "shell/study_state.h"

namespace trig {

// Runs the drill page `page` (23, 31, 57, 67, 76 or 83) as its page script,
// ending in AwaitPageKey like every page.
void DrillPage(StudyState& state, int page);

}  // namespace trig
