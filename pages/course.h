// SPDX-License-Identifier: GPL-3.0-or-later
// The course the program shows: which one (the original edition unless the
// command line names another), found and loaded once at start-up from its
// compiled course.dat, and drawn from by every screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/course_data.h"
#include "pages/course_file.h"

namespace trig {

// The course the program shows by default.
inline constexpr std::string_view kDefaultCourse = "original";

// Picks the course: a course's name ("original", "revised"), looked for
// among the installed courses, or a folder (any name with a '/') holding
// its compiled txt.dat and course.dat. Forgets a course loaded before.
void ChooseCourse(std::string nameOrFolder);
const std::string& ChosenCourse();

// Where the chosen course's `file` (txt.dat or course.dat) is looked for,
// in order: the current folder, the program's folder, the installed tree
// the program sits in, and the folder fixed at build time (for a course of
// another name, the courses/NAME/ folder of each); a folder's own file.
std::vector<std::string> CourseSearchPaths(std::string_view file);

// Loads the chosen course's course.dat if it is not loaded yet. Throws
// CourseFileError (kMissing, kUnreadable, kNotAFile, kBadCourse) when it
// cannot be used; the program then shows the course-file error screen.
const CourseData& LoadCourse();

// The loaded course. Only after LoadCourse has succeeded.
const CourseData& Course();

// Installs a course without any file, for tests and tools that build one.
void UseCourse(CourseData course);

}  // namespace trig
