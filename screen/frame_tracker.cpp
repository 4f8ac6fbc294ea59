// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/frame_tracker.h"

#include <algorithm>

namespace trig {

// Compares the model with the generation, mode and cursor last presented, so a host can redraw
// only changed cells. Check stores nothing: until Presented is called, it reports the same changes
// again.
CursorCell CursorOf(const DisplayModel& m) {
  CursorCell c;
  c.visible = m.mode == Mode::kText && m.cursorCol >= 1 && m.cursorCol <= kTextCols && m.cursorRow >= 1 &&
              m.cursorRow <= kRows;
  // Hidden cursors keep the defaults and so compare equal; returning here also keeps the attrs
  // index in range.
  if (!c.visible) return c;
  c.col = m.cursorCol;
  c.row = m.cursorRow;
  c.attr = m.attrs[m.cursorRow - 1][m.cursorCol - 1];
  return c;
}

FrameTracker::Changes FrameTracker::Check(const DisplayModel& m) const {
  Changes c;
  if (!shown_ || m.mode != mode_) {
    c.pixels = true;
    c.cells = CellRect::Whole(m.mode);
  } else if (m.generation != generation_) {
    // The first and last row and column marked since; none marked means a
    // change that did not say where.
    const int cols = m.mode == Mode::kText ? kTextCols : kGfxCols;
    // Starts inverted, so it stays empty unless both a row and a column are marked; rows 3 and 5
    // with column 10 give rows 3 to 5.
    CellRect r{cols, kRows, -1, -1};
    for (int row = 0; row < kRows; ++row) {
      if (m.rowChanged[row] > generation_) r.row0 = std::min(r.row0, row), r.row1 = row;
    }
    for (int col = 0; col < cols; ++col) {
      if (m.colChanged[col] > generation_) r.col0 = std::min(r.col0, col), r.col1 = col;
    }
    c.pixels = true;
    c.cells = r.empty() ? CellRect::Whole(m.mode) : r;
  }
  c.cursor = !(CursorOf(m) == cursor_) || !shown_;
  return c;
}

void FrameTracker::Presented(const DisplayModel& m) {
  shown_ = true;
  generation_ = m.generation;
  mode_ = m.mode;
  cursor_ = CursorOf(m);
}

}  // namespace trig
