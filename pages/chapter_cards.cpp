// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter title cards: a colour-2 screen with a framed panel giving the
// chapter's number and name in spaced letters, shown for a fixed pause.

#include <string_view>

#include "pages/page_engine.h"
#include "screen/display.h"
#include "screen/display_list.h"

namespace trig {

namespace {

// clang-format off
constexpr Step kCardFrame[] = {
    Label(7, 10, "╔═════════════════════════╗"),
    Label(6, 11, "╔╝                         ╚╗"),
    Label(6, 12, "║           -   ק  ר  פ     ║"),
    Label(6, 13, "╚╗                         ╔╝"),
    Label(7, 14, "╠═════════════════════════╣"),
    Label(6, 15, "╔╝                         ╚╗"),
    Label(6, 16, "║                           ║"),
    Label(6, 17, "║                           ║"),
    Label(6, 18, "║                           ║"),
    Label(6, 19, "╚╗                         ╔╝"),
    Label(7, 20, "╚═════════════════════════╝"),
};

// The number, then one or two name lines (an empty label, which draws
// nothing, where the chapter has one name line).
struct Card {
  Step lines[3];
};

constexpr Card kCards[8] = {
    {{Label(7, 12, "       1"), Label(7, 16, "      ת ו י צ ק נ ו פ"), Label(7, 18, " ת ו י ר ט מ ו נ ו ג י ר ט")}},
    {{Label(7, 12, "       2"), Label(7, 17, " ם י ש ל ו ש מ   ן ו ר ת פ"), Label(0, 0, "")}},
    {{Label(7, 12, "       3"), Label(8, 16, "     ן י ב   ם י ר ש ק"), Label(8, 18, "     ת ו י צ ק נ ו פ ה")}},
    {{Label(7, 12, "       4"), Label(9, 16, "    י כ ר ע   ם ו ח ת"), Label(9, 18, "    ת ו י צ ק נ ו פ ה")}},
    {{Label(8, 12, "       5"), Label(8, 17, "ת ו ד ח ו י מ   ת ו י ו ז"), Label(0, 0, "")}},
    {{Label(8, 12, "       6"), Label(8, 16, "    ג ש ו מ   ת ב ח ר ה"), Label(8, 18, "      ה י צ ק נ ו פ ה")}},
    {{Label(8, 12, "       7"), Label(8, 17, "     י ל ל כ   ש ל ו ש מ"), Label(0, 0, "")}},
    {{Label(8, 12, "       8"), Label(8, 16, " ת י ל ג ע מ   ה ד י ד מ"), Label(8, 18, "     ת ו י ו ז   ל ש")}},
};
// clang-format on

constexpr int kCardPauseMs = 2750;

}  // namespace

void DrawCardFrame() {
  EnterGraphics();
  SetPalette(2);
  FillWindow(2);
  // No colour is set here: every path to a card leaves a text attribute
  // whose two low bits select colour 3.
  Draw(kCardFrame);
}

void ShowChapterCard(int chapter) {
  if (chapter < 1 || chapter > 8) return;
  const Card& card = kCards[chapter - 1];
  DrawCardFrame();
  SetTextColour(3);
  Draw(card.lines);
  Pause(kCardPauseMs);
}

}  // namespace trig
