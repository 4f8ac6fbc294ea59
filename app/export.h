// SPDX-License-Identifier: GPL-3.0-or-later
// The whole course as a booklet in a folder, for teachers: every page of
// both sections and every chapter card as a 4:3 picture (and the same in an
// ink-light print palette), index.html (the booklet in Hebrew, to read on a
// screen, print, search, copy or translate, with an answer key of every
// drill's bank at the end of each section), course.txt (the whole course as
// plain text in reading order) and answers.txt (the answer key).
#pragma once

#include <string>

namespace trig {

struct ExportOptions {
  std::string dir;        // the folder the booklet becomes
  int scale = 3;          // pictures of 320 x 240 times this
  bool progress = false;  // a progress line on stderr
  int perSheet = 1;       // course pages to a printed A4 sheet: 1 or 2
  // Only the course pages firstPage to lastPage (the pages are numbered
  // through both sections), with the cards of the chapters they open.
  int firstPage = 1;
  int lastPage = 84;
};

// "24-31" or "25" as a range of course pages within 1 to 84; false, with
// the reason in `error`, for anything else.
bool ParsePageRange(const std::string& text, int& first, int& last, std::string& error);

// Writes the booklet into a new folder beside `dir` and, once everything is
// written, puts it in place of `dir` in one step: a half-written booklet
// never stands as `dir`. An existing `dir` is replaced only if it is empty
// or an earlier booklet. Says on stderr what it did or why it could not,
// and returns the program's exit status: 0, 1 when the course file cannot
// be used, 2 when the folder cannot be made or written.
int ExportBooklet(const ExportOptions& options);

// The names of the files of a booklet: section1-page01.png, and for the
// card of chapter 2 in Section I section1-chapter2.png. The print picture
// of each is the same name ending in -print.png.
std::string PagePictureName(int section, int page);
std::string CardPictureName(int section, int chapter);

}  // namespace trig
