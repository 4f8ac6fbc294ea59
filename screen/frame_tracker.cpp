#include "screen/frame_tracker.h"

namespace trig {

CursorCell CursorOf(const DisplayModel& m) {
  CursorCell c;
  c.visible = m.mode == Mode::kText && m.cursorCol >= 1 && m.cursorCol <= kTextCols && m.cursorRow >= 1 &&
              m.cursorRow <= kRows;
  if (!c.visible) return c;
  c.col = m.cursorCol;
  c.row = m.cursorRow;
  c.attr = m.attrs[m.cursorRow - 1][m.cursorCol - 1];
  return c;
}

FrameTracker::Changes FrameTracker::Check(const DisplayModel& m) const {
  Changes c;
  c.pixels = !shown_ || m.generation != generation_ || m.mode != mode_;
  c.cursor = !c.pixels && !(CursorOf(m) == cursor_);
  return c;
}

void FrameTracker::Presented(const DisplayModel& m) {
  shown_ = true;
  generation_ = m.generation;
  mode_ = m.mode;
  cursor_ = CursorOf(m);
}

}  // namespace trig
