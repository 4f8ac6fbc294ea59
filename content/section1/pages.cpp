// SPDX-License-Identifier: GPL-3.0-or-later
// The page table of Section I: for each page, the chapter title it sets,
// the title card it shows first and the records of the course file it
// shows. Its page drawings are in drawings.cpp.

#include <span>
#include <string_view>

#include "content/chapter_indexes.h"
#include "content/page_table.h"
#include "content/section1/drawings.h"

namespace trig {

namespace {

// Chapter titles, 25 characters each in display order; the leading blanks
// push the words to the right end of the header's title field.
constexpr std::string_view kT1 = " תוירטמונוגירטה תויצקנופה";  // the trigonometric functions
constexpr std::string_view kT2 = "            םישלושמ ןורתפ";  // solution of triangles
constexpr std::string_view kT3 = "      תויצקנופה ןיב םירשק";  // relations between the functions
constexpr std::string_view kT4 = "      תויצקנופה יכרע םוחת";  // range of values of the functions
constexpr std::string_view kT5 = "            תודחוימ תויוז";  // special angles

constexpr PageEntry Text(int page, std::string_view title = {}, int card = 0) {
  return TextPage(kSection1Ranges, page, title, card);
}
constexpr PageEntry Drill(int page) { return DrillPageEntry(page); }
constexpr PageEntry Closing(int page) { return ClosingPageEntry(page); }

// clang-format off
constexpr PageEntry kPages[] = {
    Text(1, kT1, 1), Text(2), Text(3), Text(4), Text(5), Text(6), Text(7), Text(8),
    Text(9, kT1), Text(10, kT1), Text(11, kT1), Text(12, kT1), Text(13, kT1),
    Text(14, kT1), Text(15, kT1),
    Text(16), Text(17), Text(18), Text(19), Text(20), Text(21), Text(22),
    Drill(23),
    Text(24, kT2, 2), Text(25), Text(26), Text(27), Text(28), Text(29), Text(30),
    Drill(31),
    Text(32, kT3, 3), Text(33), Text(34, kT3),
    Text(35, kT4, 4), Text(36, kT4),
    Text(37, kT5, 5), Text(38), Text(39), Text(40), Text(41), Text(42, kT5),
    Closing(43),
};
// clang-format on

const Section kSection1 = {
    1,
    "                       I  -  ה י ר ט מ ו נ ו ג י ר ט",
    1,
    43,
    kPages,
    &Section1Index(),
    section1::DrawPageDrawing,
};

}  // namespace

const Section& Section1() { return kSection1; }

}  // namespace trig
