// SPDX-License-Identifier: GPL-3.0-or-later
// One section of the loaded course, as the page engine, the section menu
// and the chapter index see it: its page list, titles and index, all data
// of the course (format/course_data.h).
#pragma once

#include <cstdint>

#include "format/course_data.h"

namespace trig {

struct StudyState;

using Section = SectionData;
using PageEntry = PageData;

// What runs one page. The page loop runs text and closing pages itself and
// drill pages through the script set here, which the drill engine (a layer
// above this one) provides; without one a drill page shows as an empty page.
using PageScript = void (*)(StudyState& state, const PageEntry& entry);
void SetDrillPageScript(PageScript script);

// Continuous study starts at the first page; the last closes the section.
inline int16_t FirstPage(const Section& section) { return section.pages.front().page; }
inline int16_t LastPage(const Section& section) { return section.pages.back().page; }

}  // namespace trig
