// The chapter index of each section: a text screen of the section's
// chapters and sub-chapters with their first pages; the student types a
// number, and the section driver runs the page loop from there.

#include "shell/chapter_index.h"

#include <string_view>

#include "screen/display.h"

namespace trig {

namespace {

// clang-format off
constexpr std::string_view kIndexHeader =
    "  ףד                        קרפ םש       קרפ-תת   קרפ `סמ ";
constexpr std::string_view kIndexAsk = " הריחבל קרפה רפסמ תא  :שקה";
constexpr std::string_view kIndexLeave = "           האיציל 99";
constexpr std::string_view kNoSuchChapter = "בוש הסנ ...יביבח הזכ קרפ ןיא";
// clang-format on

constexpr int16_t kLeaveIndex = 99;

}  // namespace

void ChapterIndexMenu(StudyState& state) {
  const ChapterIndexData& index = *state.section->index;
  DrawMenuFrame();
  GotoCell(28, 2);
  SetTextBackground(7);
  SetTextColour(0);
  WriteText(Cp(index.title));
  GotoCell(14, 5);
  WriteText(Cp(kIndexHeader));
  for (int i = 0; i < 12; ++i) {
    GotoCell(14, 7 + i);
    WriteText(Cp(index.lines[i]));
  }
  SetTextBackground(0);
  SetTextColour(7);
  GotoCell(4, 21);
  WriteText(Cp(kIndexAsk));
  GotoCell(4, 22);
  WriteText(Cp(kIndexLeave));
  for (;;) {
    GotoCell(2, 23);
    WriteText("  ");
    GotoCell(2, 23);
    // A text that is not a whole number names no chapter: 0 is in no map.
    state.chapterChoice = ReadNumber().value_or(0);
    for (const ChapterIndexEntry& e : index.map) {
      if (e.number == state.chapterChoice) {
        state.page = e.page;
        return;
      }
    }
    if (state.chapterChoice == kLeaveIndex) {
      state.page = 0;
      state.menuKey = '0';
      return;
    }
    GotoCell(35, 20);
    Tone(990);
    Pause(100);
    Silence();
    WriteText(Cp(kNoSuchChapter));
  }
}

// ---- The two chapter indexes, as data ---------------------------------------

namespace {

// clang-format off
constexpr ChapterIndexEntry kSection1Map[] = {
    {1, 1}, {10, 9}, {11, 10}, {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {2, 24}, {3, 32}, {4, 35}, {5, 37},
};
constexpr ChapterIndexEntry kSection2Map[] = {
    {6, 43}, {61, 44}, {62, 53}, {7, 58}, {71, 59}, {72, 68}, {8, 77}, {81, 81},
};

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

const ChapterIndexData& Section1Index() { return kSection1Index; }
const ChapterIndexData& Section2Index() { return kSection2Index; }

}  // namespace trig
