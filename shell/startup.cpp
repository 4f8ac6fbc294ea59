// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main menu: the title sequence on the graphics screen,
// the course description on the text screen, and the menu of the two
// sections.
//
// Every literal here is stored in display order: its characters go to the
// screen left to right as they stand, so the Hebrew reads right to left.

#include <array>
#include <string_view>

#include "screen/display.h"
#include "screen/display_list.h"
#include "screen/host.h"
#include "shell/program.h"
#include "shell/section_driver.h"
#include "text/cp862.h"

namespace trig {

namespace {

// The opening sweep: three horizontal bands growing rightwards and three
// vertical ones growing downwards, one pixel a step.
struct SweepSegment {
  bool horizontalBand;  // true: a vertical segment at x = i + 7
  int from;
  int to;
  int colour;
};
constexpr SweepSegment kSweep[] = {
    {true, 8, 16, 2},  {true, 24, 32, 1},  {true, 40, 48, 0},
    {false, 8, 16, 2}, {false, 24, 32, 1}, {false, 40, 48, 0},
};

// clang-format off
constexpr Step kTitleBox[] = {
    Label(10, 10, "╔═══════════════════════════╗"),
    Label(10, 11, "║                           ║"),
    Label(10, 12, "║  ה י ר ט מ ו נ ו ג י ר ט  ║"),
    Label(10, 13, "║                           ║"),
    Label(9, 14, "╔╩═══════════════════════════╩╗"),
    Label(9, 15, "║                             ║"),
    Label(9, 16, "║                             ║"),
    Label(9, 17, "║                             ║"),
    Label(9, 18, "║                             ║"),
    Label(9, 19, "║                             ║"),
    Label(9, 20, "╚═════════════════════════════╝"),
};

// The imprint on the yellow panel: the course's name, free software with
// the year, and where the course comes from.
constexpr Step kImprint[] = {
    Label(15, 16, "  ב-א הירטמונוגירט"),   // טריגונומטריה א-ב
    Label(15, 17, "    2026 ,ישפוח"),       // חופשי, 2026
    Label(15, 18, "  .ןשי סרוקמ רזחוש"),   // שוחזר מקורס ישן.
};

constexpr std::string_view kDescriptionFrameRow =
    "║ ║                                                                         ║ ║";

struct DescriptionRow {
  int row;
  std::string_view text;
};

constexpr DescriptionRow kDescription[] = {
    {1, "╔═════════════════════════════════════════════════════════════════════════════╗"},
    {2, "║ ╔════════════════════════╗ ה י ר ט מ ו נ ו ג י ר ט ╔══════════════════════╗ ║"},
    {3, "║ ║                        ╚═════════════════════════╝                      ║ ║"},
    {5, "║ ║       םלדוג תא בשחל ונדמל ,רושימב הירטמואג ידומיל תרגסמב ,םדוקה סרוקב   ║ ║"},
    {7, "║ ║     ךרדב - הירטמואגב תלבוקמה ךרדב ('וכו תויווז ,תועלצ) שלושמה יביכר לש  ║ ║"},
    {9, "║ ║                                                 .תוחכוהו תוינב ,תודידמ  ║ ║"},
    {11, "║ ║        לש בושיחל השדח הטיש דמלנ (הירטמואגה יסרוק תרדסב ינשה) הז סרוקב   ║ ║"},
    {13, "║ ║        תועלצל תויווז ןיב םירשקו םיסחי תכרעמ תרזעב שלושמב תויווזו תועלצ  ║ ║"},
    {15, "║ ║   םג קסוע ישילשה סרוקה ;הירטמואגה יסרוק תרדסב ינשה אוה הז סרוק ,רומאכ   ║ ║"},
    {17, "║ ║                            .םיסרוקה ינשמ םיאשונ בלשמו ,בחרמב הירטמואגב  ║ ║"},
    {19, "║ ║   רשפאמה רבד ,לוגרת לכל יארקא ןפואב םינבנה םיליגרת רגאמ םייק הז סרוקב   ║ ║"},
    {21, "║ ║                                                       .ךשוממו בר לוגרת  ║ ║"},
    {22, "║ ║       ENTER שקה ךשמהל                                                   ║ ║"},
    {23, "║ ╚═════════════════════════════════════════════════════════════════════════╝ ║"},
    {24, "╚═════════════════════════════════════════════════════════════════════════════╝"},
};

constexpr std::string_view kMainMenu[] = {
    "╔══════════════════════════════════════╗",
    "║                                      ║",
    "║       .םידרפנ םיקלח 2-מ יונב סרוקה   ║",
    "║                                      ║",
    "╠══════════════════════════════════════╣",
    "║                                      ║",
    "║     1 שקה - `א קלח הירטמונוגירט .1   ║",
    "║                                      ║",
    "╠══════════════════════════════════════╣",
    "║                                      ║",
    "║     2 שקה - `ב קלח הירטמונוגירט .2   ║",
    "║                                      ║",
    "╚══════════════════════════════════════╝",
};
// clang-format on

constexpr std::string_view kLeaveHint = " האיציל ESC שקה";

void OpeningSweep() {
  Host* host = CurrentHost();
  for (int i = 1; i <= 320; ++i) {
    for (const SweepSegment& s : kSweep) {
      if (s.horizontalBand) {
        DrawLine(i + 7, s.from, i + 7, s.to, s.colour);
      } else {
        DrawLine(s.from, i + 8, s.to, i + 8, s.colour);
      }
    }
    // Let the bands be seen to grow: about a second for the whole sweep.
    if (host != nullptr && i % 8 == 0) host->AnimationFrame(25);
  }
}

void CourseDescription() {
  EnterTextMode();
  for (int row = 1; row <= 24; ++row) {
    std::string_view text = kDescriptionFrameRow;
    for (const DescriptionRow& d : kDescription) {
      if (d.row == row) text = d.text;
    }
    WriteLine(Cp(text));
  }
  GotoCell(6, 22);
  ReadMenuKey();  // whatever key it is, start-up goes on
}

}  // namespace

void StartUp() {
  OpenVectorGraphics();
  EnterGraphics();
  SetPalette(2);
  SetTextColour(3);
  FillWindow(3);
  OpeningSweep();
  Draw(kTitleBox);
  SetWindow(122, 116, 260, 148);
  FillWindow(3);
  SetTextColour(31);
  Draw(kImprint);
  Pause(3000);
  CourseDescription();
  SetTextColour(3);
}

void MainMenu() {
  for (;;) {
    SetTextColour(3);
    ClearScreen();
    GotoCell(1, 1);
    for (std::string_view line : kMainMenu) WriteLine(Cp(line));
    GotoCell(2, 23);
    SetTextColour(2);
    WriteText(Cp(kLeaveHint));
    GotoCell(6, 22);
    const uint8_t key = ReadMenuKey();
    if (key == '1') {
      SectionDriver(1);
    } else if (key == '2') {
      SectionDriver(2);
    } else if (key == 27) {
      return;
    }
  }
}

int RunProgram() {
  ResetScreen();
  ClearKeys();
  try {
    StartUp();
    MainMenu();
    EnterTextMode();
    return exit_status::kNormal;
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
}

int RunProgramOn(Host& host) {
  ScopedHost scoped(host);
  const int status = RunProgram();
  host.Finish(status);
  return status;
}

}  // namespace trig
