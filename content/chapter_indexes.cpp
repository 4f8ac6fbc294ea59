// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter index of each section, as data: its title, its twelve lines
// of chapters and sub-chapters with their first pages, and the numbers the
// student may type, with the page each leads to.

#include "content/chapter_indexes.h"

#include <string_view>

namespace trig {

namespace {

// clang-format off
constexpr ChapterIndexEntry kSection1Map[] = {
    {1, 1}, {10, 9}, {11, 10}, {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {2, 24}, {3, 32}, {4, 35}, {5, 37},
};
// Each pair is the typed number, then the page it opens: {61, 44} sends 61 to page 44. The order
// is easy to swap, since the printed lines put the page first. For chapter 8's sub-chapter both
// happen to be 81.
constexpr ChapterIndexEntry kSection2Map[] = {
    {6, 43}, {61, 44}, {62, 53}, {7, 58}, {71, 59}, {72, 68}, {8, 77}, {81, 81},
};

// The Hebrew is stored in display order, left to right, so each word's letters run backwards. A
// line starts with the page and ends with the number to type, with sub-chapter numbers set further
// in than chapter numbers. The line with 9 at the left and 10 at the right matches {10, 9} in the
// map. Nothing here derives one from the other, so a moved chapter must be changed in both.
constexpr ChapterIndexData kSection1Index = {
    "1 םיקרפ טירפת - הירטמונוגירט ",
    {
        "   1........תוירטמונוגירט תויצקנופ.....................1  ",
        "   9........................סנגנט............10           ",
        "  10........................סוניס............11           ",
        "  11.......................סנקסוק............12           ",
        "  12......................סוניסוק............13           ",
        "  13......................סנגנטוק............14           ",
        "  14.........................סנקס............15           ",
        "  15.........תויצקנופה יכרע בושיח............16           ",
        "  24......תיוז ירשי םישלושמ ןורתפ......................2  ",
        "  32..........תויצקנופה ןיב םירשק......................3  ",
        "  35...........תויצקנופ יכרע םוחת......................4  ",
        "  37................תודחוימ תויוז......................5  ",
    },
    kSection1Map,
};

// This section has eight entries, so four blank lines fill the twelve; the map has no rows for
// them.
constexpr ChapterIndexData kSection2Index = {
    "2 םיקרפ טירפת - הירטמונוגירט ",
    {
        "  43...........היצקנופה גשומ תבחרה.....................6  ",
        "  44..................םיריצ תכרעמ............61           ",
        "  53......תולעמ 90-מ תולודג תויוז............62           ",
        "  58..........םייללכ םישלושמ ןורתפ.....................7  ",
        "  59................םיסוניסה טפשמ............71           ",
        "  68..............םיסוניסוקה טפשמ............72           ",
        "  77.........תויוז לש תילגעמ הדידמ.....................8  ",
        "  81.............תולעמ <--> ןאידר............81           ",
        "                                                          ",
        "                                                          ",
        "                                                          ",
        "                                                          ",
    },
    kSection2Map,
};
// clang-format on

}  // namespace

// The reference is to a constant with static storage, so it stays valid for the whole run and
// callers need not copy the data.
const ChapterIndexData& Section1Index() { return kSection1Index; }
const ChapterIndexData& Section2Index() { return kSection2Index; }

}  // namespace trig
