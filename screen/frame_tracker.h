// SPDX-License-Identifier: GPL-3.0-or-later
// What changed on the screen since a host last presented it.
//
// Hosts present only when something changed: the model's pixels (its
// generation or mode) or the text cursor's cell and colour. Each host keeps
// one tracker, asks it what changed, and tells it what it presented. The
// tracker also says which cells changed, so that a host can redraw and
// upload only those.
#pragma once

#include <cstdint>

#include "screen/display.h"

namespace trig {

// The text cursor as a host shows it: an underline in a cell's colour.
struct CursorCell {
  bool visible = false;  // text mode, and the cursor within the screen
  int col = 0;           // from 1; 0 when not visible
  int row = 0;
  uint8_t attr = 0;  // the cell's attribute, whose foreground colours it

  bool operator==(const CursorCell&) const = default;
};

CursorCell CursorOf(const DisplayModel& m);

class FrameTracker {
 public:
  struct Changes {
    bool pixels = false;  // the picture itself must be made again, in `cells`
    CellRect cells;       // the cells whose pixels changed
    bool cursor = false;  // the cursor moved or changed colour
    bool any() const { return pixels || cursor; }
  };

  // What differs between `m` and what was presented last. After Invalidate
  // or a change of mode every cell has changed.
  Changes Check(const DisplayModel& m) const;
  // `m` has been presented as it stands.
  void Presented(const DisplayModel& m);
  // Forget what was presented (a lost picture): the next Check says that
  // everything changed.
  void Invalidate() { shown_ = false; }
  // The cursor as last presented (not visible before anything was).
  const CursorCell& presentedCursor() const { return cursor_; }

 private:
  bool shown_ = false;
  uint64_t generation_ = 0;
  Mode mode_ = Mode::kText;
  CursorCell cursor_;
};

}  // namespace trig
