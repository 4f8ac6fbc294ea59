#include "drills/drill_pages.h"

#include "pages/page_engine.h"

namespace trig {

// FIXME: the drills are still to come; the page opens and moves on.
void DrillPage(StudyState& state, int page) {
  (void)page;
  BeginPage(state);
  AwaitPageKey(state);
}

}  // namespace trig
