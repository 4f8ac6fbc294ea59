// SPDX-License-Identifier: GPL-3.0-or-later
// Which records of the course text file each text page shows.
//
// The course text compiler uses this table to know how many lines every
// page's source must have, the reader to know which records to check, and
// the page tables of both sections to show them, so none can disagree. Pages 21 and 22 take their
// records out of file order on purpose; records 0 and 171 to 183 belong to
// no page.
#pragma once

#include <cstdint>
#include <span>

namespace trig {

struct RecordRange {
  int16_t page;
  int16_t first;
  int16_t last;
  // Pages 54 to 56 show their odd-numbered lines on highlight boxes.
  bool highlighted = false;
};

// clang-format off
inline constexpr RecordRange kSection1Ranges[] = {
    {1, 1, 8},      {2, 9, 17},     {3, 18, 27},    {4, 28, 36},
    {5, 37, 46},    {6, 47, 54},    {7, 55, 64},    {8, 65, 69},
    {9, 70, 79},    {10, 80, 87},   {11, 88, 96},   {12, 97, 104},
    {13, 105, 112}, {14, 113, 120}, {15, 121, 127}, {16, 128, 135},
    {17, 136, 142}, {18, 143, 150}, {19, 151, 160}, {20, 161, 170},
    {21, 191, 195}, {22, 184, 190}, {24, 196, 204}, {25, 205, 218},
    {26, 219, 227}, {27, 228, 239}, {28, 240, 246}, {29, 247, 259},
    {30, 260, 273}, {32, 274, 280}, {33, 281, 292}, {34, 293, 299},
    {35, 300, 312}, {36, 313, 322}, {37, 323, 331}, {38, 332, 342},
    {39, 343, 350}, {40, 351, 359}, {41, 360, 368}, {42, 369, 374},
};

inline constexpr RecordRange kSection2Ranges[] = {
    {43, 375, 384}, {44, 385, 392}, {45, 393, 400}, {46, 401, 407},
    {47, 408, 411}, {48, 412, 415}, {49, 416, 419}, {50, 420, 428},
    {51, 429, 436}, {52, 437, 444}, {53, 445, 453},
    {54, 454, 462, true}, {55, 463, 471, true}, {56, 472, 480, true},
    {58, 481, 487}, {59, 488, 493}, {60, 494, 504}, {61, 505, 514},
    {62, 515, 522}, {63, 523, 536}, {64, 537, 543}, {65, 544, 553},
    {66, 554, 559}, {68, 560, 566}, {69, 567, 576}, {70, 577, 589},
    {71, 590, 601}, {72, 602, 609}, {73, 610, 616}, {74, 617, 626},
    {75, 627, 630}, {77, 631, 638}, {78, 639, 645}, {79, 646, 652},
    {80, 653, 660}, {81, 661, 671}, {82, 672, 678},
};
// clang-format on

// Rows of the highlighted lines of pages 54 to 56, in order.
inline constexpr int kHighlightRows[4] = {7, 11, 15, 19};

}  // namespace trig
