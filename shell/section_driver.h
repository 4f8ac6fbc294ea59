// SPDX-License-Identifier: GPL-3.0-or-later
// The two sections of the course, each run from the main menu.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pages/course_file.h"

namespace trig {

// Runs Section I (1) or Section II (2) until the student leaves it; returns
// with the display in text mode.
void SectionDriver(int section);

// What the student sees when the course text file cannot be used: what is
// wrong in Hebrew, the file or the places looked in, the bad record, and a
// key to go back. The English message goes to standard error.
void ShowCourseFileError(const CourseFileError& e, bool atStart = false);

// A path from outside as the error screen shows it in `width` cells: code
// page 862 with Hebrew in display order ('?' for what the code page cannot
// show) and, when too long, its middle left out as "..." so that the file's
// name stays.
std::string ShownPath(std::string_view path, size_t width);

}  // namespace trig
