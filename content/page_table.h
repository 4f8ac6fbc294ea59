// SPDX-License-Identifier: GPL-3.0-or-later
// Building a section's page table: one entry per page, each naming the
// script that runs it and, for a text page, the records it shows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "content/drill_banks.h"
#include "format/record_ranges.h"
#include "pages/closing_page.h"
#include "pages/page_engine.h"
#include "pages/section.h"

namespace trig {

// The records of text page `page` in a section's range table; none if the
// table has no row for it.
constexpr RecordRange RecordsOf(std::span<const RecordRange> ranges, int page) {
  for (const RecordRange& r : ranges) {
    if (r.page == page) return r;
  }
  return {static_cast<int16_t>(page), 1, 0};
}

// A text page: it sets `title` (if not empty) and shows the title card of
// chapter `card` (if not 0) first; `boxes` for a page with highlight boxes.
constexpr PageEntry TextPage(std::span<const RecordRange> ranges, int page, std::string_view title = {},
                             int card = 0, const HighlightBoxes* boxes = nullptr) {
  const RecordRange r = RecordsOf(ranges, page);
  return {static_cast<int16_t>(page), RunTextPage, title, card, r.first, r.last, boxes};
}

constexpr PageEntry DrillPageEntry(int page) {
  return {static_cast<int16_t>(page), RunDrillPage, {}, 0, 1, 0};
}

constexpr PageEntry ClosingPageEntry(int page) {
  return {static_cast<int16_t>(page), ClosingPage, {}, 0, 1, 0};
}

}  // namespace trig
