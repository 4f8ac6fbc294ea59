// The chapter title cards: a colour-2 screen with a framed panel giving the
// chapter's number and name in spaced letters, shown for a fixed pause.

#include <string_view>

#include "pages/page_engine.h"
#include "screen/display.h"

namespace trig {

namespace {

struct PlacedText {
  int column;
  int row;
  std::string_view text;
};

// clang-format off
constexpr PlacedText kCardFrame[] = {
    {7, 10, "╔═════════════════════════╗"},
    {6, 11, "╔╝                         ╚╗"},
    {6, 12, "║           -   ק  ר  פ     ║"},
    {6, 13, "╚╗                         ╔╝"},
    {7, 14, "╠═════════════════════════╣"},
    {6, 15, "╔╝                         ╚╗"},
    {6, 16, "║                           ║"},
    {6, 17, "║                           ║"},
    {6, 18, "║                           ║"},
    {6, 19, "╚╗                         ╔╝"},
    {7, 20, "╚═════════════════════════╝"},
};

struct Card {
  PlacedText number;
  PlacedText name1;
  PlacedText name2;  // empty text: the chapter has one name line
};

constexpr Card kCards[8] = {
    {{7, 12, "       1"}, {7, 16, "      ת ו י צ ק נ ו פ"}, {7, 18, " ת ו י ר ט מ ו נ ו ג י ר ט"}},
    {{7, 12, "       2"}, {7, 17, " ם י ש ל ו ש מ   ן ו ר ת פ"}, {0, 0, ""}},
    {{7, 12, "       3"}, {8, 16, "     ן י ב   ם י ר ש ק"}, {8, 18, "     ת ו י צ ק נ ו פ ה"}},
    {{7, 12, "       4"}, {9, 16, "    י כ ר ע   ם ו ח ת"}, {9, 18, "    ת ו י צ ק נ ו פ ה"}},
    {{8, 12, "       5"}, {8, 17, "ת ו ד ח ו י מ   ת ו י ו ז"}, {0, 0, ""}},
    {{8, 12, "       6"}, {8, 16, "    ג ש ו מ   ת ב ח ר ה"}, {8, 18, "      ה י צ ק נ ו פ ה"}},
    {{8, 12, "       7"}, {8, 17, "     י ל ל כ   ש ל ו ש מ"}, {0, 0, ""}},
    {{8, 12, "       8"}, {8, 16, " ת י ל ג ע מ   ה ד י ד מ"}, {8, 18, "     ת ו י ו ז   ל ש"}},
};
// clang-format on

constexpr int kCardPauseMs = 2750;

void Write(const PlacedText& t) {
  if (t.text.empty()) return;
  GotoCell(t.column, t.row);
  WriteText(Cp(t.text));
}

}  // namespace

void DrawCardFrame() {
  EnterGraphics();
  SetPalette(2);
  FillWindow(2);
  // No colour is set here: every path to a card leaves a text attribute
  // whose two low bits select colour 3.
  for (const PlacedText& line : kCardFrame) Write(line);
}

void ShowChapterCard(int chapter) {
  if (chapter < 1 || chapter > 8) return;
  const Card& card = kCards[chapter - 1];
  DrawCardFrame();
  SetTextColour(3);
  Write(card.number);
  Write(card.name1);
  Write(card.name2);
  Pause(kCardPauseMs);
}

}  // namespace trig
