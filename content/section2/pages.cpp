// SPDX-License-Identifier: GPL-3.0-or-later
// The page table of Section II: for each page, the chapter title it sets,
// the title card it shows first, the records of the course file it shows,
// and the highlight boxes of pages 54 to 56. Its page drawings are in
// drawings.cpp.

#include <span>
#include <string_view>

#include "content/chapter_indexes.h"
#include "content/page_table.h"
#include "content/section2/drawings.h"

namespace trig {

namespace {

// Chapter titles, 25 characters each in display order.
constexpr std::string_view kT6 = "      היצקנופה גשומ תבחרה";  // extending the concept of the function
constexpr std::string_view kT7 = "               יללכ שלושמ";  // general triangle
constexpr std::string_view kT8 = "    תויוז לש תילגעמ הדידמ";  // circular measure of angles

// Box edges in pixels and the two α columns on rows 7, 11, 15 and 19.
constexpr HighlightBoxes kBoxes54 = {46, 202, {{15, 24}, {15, 25}, {15, 25}, {15, 25}}};
constexpr HighlightBoxes kBoxes55 = {36, 182, {{14, 22}, {14, 22}, {14, 21}, {14, 21}}};
constexpr HighlightBoxes kBoxes56 = {36, 172, {{14, 21}, {14, 21}, {14, 21}, {14, 21}}};

constexpr PageEntry Text(int page, std::string_view title = {}, int card = 0) {
  return TextPage(kSection2Ranges, page, title, card);
}
constexpr PageEntry Boxed(int page, const HighlightBoxes& boxes) {
  return TextPage(kSection2Ranges, page, {}, 0, &boxes);
}
constexpr PageEntry Drill(int page) { return DrillPageEntry(page); }
constexpr PageEntry Closing(int page) { return ClosingPageEntry(page); }

// clang-format off
constexpr PageEntry kPages[] = {
    Text(43, kT6, 6), Text(44, kT6), Text(45), Text(46), Text(47), Text(48), Text(49),
    Text(50), Text(51), Text(52), Text(53, kT6),
    Boxed(54, kBoxes54), Boxed(55, kBoxes55), Boxed(56, kBoxes56),
    Drill(57),
    Text(58, kT7, 7), Text(59, kT7), Text(60), Text(61), Text(62), Text(63), Text(64),
    Text(65), Text(66),
    Drill(67),
    Text(68, kT7), Text(69), Text(70), Text(71), Text(72), Text(73), Text(74), Text(75),
    Drill(76),
    Text(77, kT8, 8), Text(78), Text(79), Text(80), Text(81, kT8), Text(82),
    Drill(83),
    Closing(84),
};
// clang-format on

const Section kSection2 = {
    2,
    "                       II  -  ה י ר ט מ ו נ ו ג י ר ט",
    43,
    84,
    kPages,
    &Section2Index(),
    section2::DrawPageDrawing,
};

}  // namespace

const Section& Section2() { return kSection2; }

}  // namespace trig
