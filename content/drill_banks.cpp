// SPDX-License-Identifier: GPL-3.0-or-later
// The drill pages' table rows and their banks of eleven questions.
//
// Each line is written as its pieces, one C++ literal per piece, so that the
// data reads like the course's own lists: a literal text, then a single
// character (α β τ for the angles, ° for degrees, ` for minutes of arc, "
// for the Hebrew abbreviation mark), and so on.
//
// Every expected answer is the value that the question's own data give,
// to the number of decimals shown, worked either with exact values of the
// functions or as the course teaches, with its four-place table. Answers
// that once followed from neither are mended; the comment beside each
// gives the old value (tests/answers_math_test.cpp recomputes them all both
// ways). The values of page 23 are four-place table values, correctly
// rounded, as the course's table of the functions shows them. Page 83
// follows the course's rules: π = 3.14, radians as degrees times 0.01745
// cut to two decimals, degrees rounded to whole ones.

#include "content/drill_banks.h"

#include <algorithm>

#include "content/section1/figures.h"
#include "content/section2/figures.h"
#include "drills/drill_pages.h"
#include "pages/page_engine.h"

namespace trig {

namespace {

// How each page judges answers. A student who works with the course's
// table and one who works with a calculator can part in the last decimal
// of a computed answer, so the computed pages (31, 67, 76, 83) take a
// number within one unit of the answer's last decimal place; a whole
// number there must be equal, except the degrees of page 83, where a
// calculator's π and the course's 3.14 can part by one. Table values and
// quadrants (pages 23 and 57) must be equal as numbers ("0.50" is "0.5").
constexpr AnswerRule kEqualAsNumbers{0, 0};
constexpr AnswerRule kComputed{1, 0};
constexpr AnswerRule kComputedAndDegrees{1, 1};

// clang-format off
constexpr DrillPageData kDrillPages[] = {
    // Finding values in the course's table of the functions.
    {23, " תוירטמונוגירטה תויצקנופה", nullptr, 25, 10, 16, 16, kEqualAsNumbers, {{
        {"sin70" "°" "14" "`" " - חולב אצמ", "0.9411"},  // 1
        {"cos70" "°" "14" "`" " - חולב אצמ", "0.3382"},  // 2: mended, was "0.3360"
        {"tan70" "°" "14" "`" " - חולב אצמ", "2.7827"},  // 3: mended, was "2.7828"
        {"cot70" "°" "14" "`" " - חולב אצמ", "0.3594"},  // 4: mended, was "0.3568"
        {"sin62" "°" "18" "`" " - חולב אצמ", "0.8854"},  // 5
        {"cos62" "°" "18" "`" " - חולב אצמ", "0.4648"},  // 6
        {"tan62" "°" "18" "`" " - חולב אצמ", "1.9047"},  // 7
        {"cot62" "°" "18" "`" " - חולב אצמ", "0.5250"},  // 8
        {"sin22" "°" "16" "`" " - חולב אצמ", "0.3789"},  // 9
        {"cos22" "°" "12" "`" " - חולב אצמ", "0.9259"},  // 10: mended, was "0.9250"
        {"tan16" "°" "22" "`" " - חולב אצמ", "0.2937"},  // 11
    }}},
    // Solving the right triangle of RightTriangleFigure: right angle at C,
    // side a opposite α, b opposite β, hypotenuse c.
    {31, "            םישלושמ ןורתפ", section1::RightTriangleFigure, 25, 10, 10, 16, kComputed, {{
        {"a תא בשח  ." "α" "=24" "°" "  c=80", "32.54"},  // 1: mended, was "32.56"
        {"c תא בשח  ." "α" "=40" "°" "  a=16", "24.89"},  // 2
        {"b תא בשח  ." "β" "=35" "°" "  c=60", "34.41"},  // 3: mended, was "34.44"
        {"b תא בשח  ." "α" "=28" "°" "  a=42", "78.99"},  // 4: mended, was "78.98"
        {"a תא בשח  ." "β" "=35" "°" "36" "`" " b=35.42", "49.47"},  // 5: mended, was "55.38"
        {"a תא בשח  ." "α" "=37" "°" "  b=67.12", "50.58"},  // 6
        {"a תא בשח  ." "α" "=64" "°" "12" "`" "  b=14.9", "30.82"},  // 7: mended, was "29.20"
        {"b תא בשח  ." "β" "=74" "°" "  a=5.41", "18.87"},  // 8: mended, was "37.74"
        {"b תא בשח  ." "α" "=67" "°" "  c=23.4", "9.14"},  // 9
        {"a תא בשח  ." "α" "=67" "°" "  c=23.4", "21.54"},  // 10: mended, was "21.50"
        {"c תא בשח   b=32 a=24", "40"},  // 11
    }}},
    // Quadrants (1 upper right, 2 upper left, 3 lower left, 4 lower right),
    // and reduction to the same function of an acute angle.
    {57, "      היצקנופה גשומ תבחרה", section2::QuadrantAxesFigure, 30, 5, 3, 17, kEqualAsNumbers, {{
        {"? 70" "°" "תב תיוז תאצמנ עיבר הזיאב", "1"},  // 1
        {"? 230" "°" "תב תיוז תאצמנ עיבר הזיאב", "3"},  // 2
        {"? 110" "°" "תב תיוז תאצמנ עיבר הזיאב", "2"},  // 3
        {"? 150" "°" "תב תיוז תאצמנ עיבר הזיאב", "2"},  // 4
        {"? 190" "°" "תב תיוז תאצמנ עיבר הזיאב", "3"},  // 5
        {"sin110   :הדח תיוז לש היצקנופ י" "\"" "ע אטב", "70"},  // 6
        {"cos150   :הדח תיוז לש היצקנופ י" "\"" "ע אטב", "-30"},  // 7
        {"tan190   :הדח תיוז לש היצקנופ י" "\"" "ע אטב", "10"},  // 8
        {"sin230   :הדח תיוז לש היצקנופ י" "\"" "ע אטב", "-50"},  // 9
        {"cos110   :הדח תיוז לש היצקנופ י" "\"" "ע אטב", "-70"},  // 10
        {"? 240" "°" "תב תיוז תאצמנ עיבר הזיאב", "3"},  // 11
    }}},
    // The general triangle of GeneralTriangleFigure by the law of sines:
    // angles α at A, β at B, τ at C, sides a, b, c opposite them. The page
    // sets no chapter title: the header keeps the one held from before.
    {67, "", section2::GeneralTriangleFigure, 25, 10, 3, 16, kComputed, {{
        {"c תא בשח  " "β" "=72" "°" " " "τ" "=54" "°" "  a=26", "26"},  // 1
        {"c תא בשח  " "β" "=37" "°" "50" "`" " " "τ" "=48" "°" "20" "`" "  a=26", "19.47"},  // 2: mended, was "21", then "19" (page 66 asks for two decimals)
        {"c תא בשח  " "τ" "=115" "°" " " "α" "=42" "°" "  b=18", "41.8"},  // 3: mended, was "41.7"
        {"a תא בשח  " "β" "=43" "°" " " "α" "=22" "°" "  c=35", "14.5"},  // 4
        {"a תא בשח  " "τ" "=115" "°" " " "α" "=42" "°" "  b=18", "30.8"},  // 5
        {"b תא בשח  " "β" "=43" "°" " " "α" "=22" "°" "  c=35", "26.3"},  // 6
        {"c תא בשח  " "β" "=57" "°" "6" "`" "  " "α" "=38" "°" "4" "`" "  a=5.75", "9.29"},  // 7: mended, was "9.20"
        {"b תא בשח  " "β" "=57" "°" "6" "`" "  " "α" "=38" "°" "4" "`" "  a=5.75", "7.8"},  // 8: mended, was "14.5"
        {"c תא בשח  " "α" "=35" "°" "40" "`" "  " "β" "=42" "°" "18" "`" "  b=8.5", "12.35"},  // 9
        {"c תא בשח  " "α" "=49" "°" "8" "`" "  " "β" "=60" "°" "8" "`" "  a=17.5", "21.85"},  // 10
        {"τ" "=35" "°" " " "α" "=45" "°" " b=9.5", "18.58", "               שלושמה חטש תא בשח", 5, 18},  // 11
    }}},
    // The general triangle by the law of cosines; question 9 gives the
    // altitude H from B onto CA.
    {76, "               יללכ שלושמ", section2::GeneralTriangleFigure, 25, 10, 3, 16, kComputed, {{
        {"b תא בשח  ." "β" "=65" "°" "  c=7 a=11", "10.24"},  // 1: mended, was "49.09"
        {"b תא בשח  ." "β" "=132" "°" "  c=40 a=35", "68.55"},  // 2
        {"b תא בשח  ." "β" "=82" "°" "30" "`" "  c=4 a=3.47", "4.94"},  // 3
        {"c תא בשח  ." "τ" "=30" "°" "  b=7 a=11", "6.05"},  // 4
        {"b תא בשח  ." "β" "=60" "°" "  c=15 a=18", "16.7"},  // 5: mended, was "16.2"
        {"a תא בשח  ." "α" "=104" "°" "  c=32.9 b=21.6", "43.51"},  // 6
        {"b תא בשח  ." "β" "=27" "°" "38" "`" "  c=108 a=86.5", "50.93"},  // 7
        {"a תא בשח  ." "α" "=75" "°" "14" "`" "  c=64.71 b=53.24", "72.56"},  // 8: mended, was "72.53"
        {"c תא בשח  ." "τ" "=40" "°" "32" "`" "  H=22 b=35", "23.87"},  // 9
        {"a תא בשח  ." "α" "=40" "°" "  c=13 b=20", "13.06"},  // 10: mended, was "14.20" asking for c, which the line gives
        {"c תא בשח  ." "α" "=49" "°" "  b=11.8  a=31.7", "38.16"},  // 11: mended, was "14.20"
    }}},
    // Radians and degrees as the course teaches them: degrees times 0.01745
    // cut to two decimals; radians times 180/3.14 rounded to whole degrees.
    {83, "    תויוז לש תילגעמ הדידמ", nullptr, 25, 10, 6, 16, kComputedAndDegrees, {{
        {"330" "°" "  :םינאידרב אטב", "5.75"},  // 1
        {"200" "°" "  :םינאידרב אטב", "3.49"},  // 2
        {"260" "°" "  :םינאידרב אטב", "4.53"},  // 3
        {"150" "°" "  :םינאידרב אטב", "2.61"},  // 4
        {"315" "°" "  :םינאידרב אטב", "5.49"},  // 5
        {"ןאידר 5    :תולעמב אטב", "287"},  // 6
        {"ןאידר 6    :תולעמב אטב", "344"},  // 7
        {"ןאידר 5.2  :תולעמב אטב", "298"},  // 8
        {"ןאידר 2.8  :תולעמב אטב", "161"},  // 9
        {"ןאידר 3.49 :תולעמב אטב", "200"},  // 10
        {"ןאידר 2.91 :תולעמב אטב", "167"},  // 11
    }}},
};
// clang-format on

}  // namespace

std::span<const DrillPageData> DrillPages() { return kDrillPages; }

const DrillPageData* FindDrillPage(int page) {
  const auto* it = std::find_if(std::begin(kDrillPages), std::end(kDrillPages),
                                [page](const DrillPageData& d) { return d.page == page; });
  return it == std::end(kDrillPages) ? nullptr : it;
}

void RunDrillPage(StudyState& state, const PageEntry& entry) {
  const DrillPageData* data = FindDrillPage(entry.page);
  if (data == nullptr) {
    // A page table that names a drill page with no bank: show an empty page
    // rather than stop the page loop.
    BeginPage(state);
    AwaitPageKey(state);
    return;
  }
  DrillPage(state, *data);
}

}  // namespace trig
