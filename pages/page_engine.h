// SPDX-License-Identifier: GPL-3.0-or-later
// The page engine: the page frame and header, the navigation prompt, the
// page loop, the chapter title cards and the lines of course text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pages/section.h"
#include "pages/study_state.h"

namespace trig {

// Opens a page: graphics screen, palette 2, frame, header, text colour 3.
void BeginPage(StudyState& state);
// The 20 lines of the double frame; used by BeginPage.
void DrawPageFrame();
// The navigation prompt and one key: '1' back, '0' out, anything else on.
void AwaitPageKey(StudyState& state);
// Blanks columns 2 to 39 of the rows from state.fieldCol to 23.
void ClearRows(StudyState& state);
// Runs the script of one page by its kind.
void RunPage(StudyState& state, const PageEntry& entry);
// Runs page scripts while state.page lies in the section's range.
void RunPages(StudyState& state);
// The script of a text page: its chapter title and card, the page, its lines
// and its drawing, and the navigation key.
void RunTextPage(StudyState& state, const PageEntry& entry);
// The two middle steps of a text page's script: its lines of course text
// (with the highlight boxes between them where the page has them), then its
// page drawing over them.
void ShowPageLines(StudyState& state, const PageEntry& entry);
void DrawPageDrawing(StudyState& state, const PageEntry& entry);

// The course's screen text `key` (every line of it) or one placed text,
// written at its cell in the text colour in force; the cursor to the cell
// of `key`.
// A key's texts are noted as the course says they read (screen/display.h
// NoteReading); one placed text as `reading` says, or, without it, as its
// cells show.
void WritePlaced(std::string_view key);
void WritePlaced(const PlacedText& text);
void WritePlaced(const PlacedText& text, std::string_view reading);
void GotoPlaced(std::string_view key);
// Draws a figure's or a page's steps in order.
void DrawSteps(const std::vector<DrawStep>& steps);
// Notes how the body of the page reads (rows 4 to 22): every row as the
// page's reading gives it, or as nothing, so that labels and drawings are
// not read as text, then the descriptions of its figures. Called once the
// page is drawn; what is written later (a drill's question) notes itself.
void NotePageReading(const PageEntry& entry);
// Sets the chapter title that `entry` names, if it names one.
void SetPageTitle(StudyState& state, const PageEntry& entry);

// Reads record n of the section's course file into its line buffer and
// writes its text at column 2 of the record's row.
void ShowCourseLine(StudyState& state, int16_t record);

// The title card of a chapter of the course, shown for 2750 ms.
void ShowChapterCard(int chapter);
void DrawCardFrame();

}  // namespace trig
