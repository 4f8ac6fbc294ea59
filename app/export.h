// SPDX-License-Identifier: GPL-3.0-or-later
// The whole course as a booklet in a folder, for teachers: every page of
// both sections and every chapter card as a 4:3 picture, index.html (the
// booklet in Hebrew, to read on a screen, print, search, copy or translate)
// and course.txt (the whole course as plain text in reading order).
#pragma once

#include <string>

namespace trig {

struct ExportOptions {
  std::string dir;        // the folder the booklet becomes
  int scale = 3;          // pictures of 320 x 240 times this
  bool progress = false;  // a progress line on stderr
};

// Writes the booklet into a new folder beside `dir` and, once everything is
// written, puts it in place of `dir` in one step: a half-written booklet
// never stands as `dir`. An existing `dir` is replaced only if it is empty
// or an earlier booklet. Says on stderr what it did or why it could not,
// and returns the program's exit status: 0, 1 when the course file cannot
// be used, 2 when the folder cannot be made or written.
int ExportBooklet(const ExportOptions& options);

// The names of the files of a booklet: section1-page01.png, and for the
// card of chapter 2 in Section I section1-chapter2.png.
std::string PagePictureName(int section, int page);
std::string CardPictureName(int section, int chapter);

}  // namespace trig
