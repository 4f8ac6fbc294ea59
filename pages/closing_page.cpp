// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/closing_page.h"

#include <string_view>

#include "pages/page_engine.h"
#include "screen/display.h"
#include "screen/display_list.h"
#include "text/cp862.h"

namespace trig {

namespace {

// 36 characters; the title keeps its first 25: twelve blanks, the word for
// trigonometry and one blank, so the word ends next to the chapter label.
constexpr std::string_view kTitle = "            הירטמונוגירט            ";

// clang-format off
constexpr Step kFarewell[] = {
    Label(2, 6, "    תקפהו דומילהמ תנהנ יכ הווקת ונא"),
    Label(2, 8, "             .הז סרוקב רמוחהמ תלעות"),
    Label(2, 11, "          אצמת ףסונ ןווגמו בר רמוח"),
    Label(2, 13, "          - לש םיבשחוממה םיסרוקב"),
};

// The course's name, free software, and where the course comes from, as on
// the title screen, in 14, 12 and 15 characters.
constexpr Step kImprint[] = {
    Label(5, 17, " הירטמונוגירט "),    // טריגונומטריה
    Label(5, 18, "   חותפ דוק "),       // קוד פתוח
    Label(5, 19, "ןשי סרוקמ רזחוש"),    // שוחזר מקורס ישן
};
// clang-format on

}  // namespace

void ClosingPage(StudyState& state, const PageEntry& /*entry*/) {
  state.chapterTitle = Cp(kTitle);
  BeginPage(state);
  Draw(kFarewell);
  SetWindow(21, 124, 173, 154);
  FillWindow(3);
  SetTextColour(31);
  Draw(kImprint);
  AwaitPageKey(state);
  EnterTextMode();
}

}  // namespace trig
