// SPDX-License-Identifier: GPL-3.0-or-later
// The section menu's frame and the chapter index of each section.
#pragma once

#include "pages/section.h"
#include "pages/study_state.h"

namespace trig {

// Switches to the text screen and draws the 80-column frame that the
// section menu and the chapter index draw first.
void DrawMenuFrame();

// Asks for a chapter or sub-chapter number until one in the section's map
// (page := its first page) or 99 (page := 0, menuKey := '0') is typed.
void ChapterIndexMenu(StudyState& state);

}  // namespace trig
