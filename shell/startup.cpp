// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main menu: the title sequence on the graphics screen,
// the course description on the text screen, and the menu of the sections.
// The animation is the program's; every word on these screens is the
// course's (its screens.txt).

#include <vector>

#include "drills/drill_pages.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"
#include "screen/host.h"
#include "shell/program.h"
#include "shell/section_driver.h"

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
  // Written line by line from the top, as a text screen is: each of the
  // course's rows in turn, a blank line for a row it leaves out.
  const std::vector<PlacedText>& rows = Course().Texts("description");
  int row = 1;
  for (const PlacedText& line : rows) {
    for (; row < line.row; ++row) WriteLine("");
    WriteLine(line.text);
    row = line.row + 1;
  }
  GotoPlaced("description.cursor");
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
  WritePlaced("title.box");
  SetWindow(122, 116, 260, 148);
  FillWindow(3);
  SetTextColour(31);
  WritePlaced("title.imprint");
  if (Course().settings.pauseKeysEnd) {
    PauseUntilKey(3000);
  } else {
    Pause(3000);
  }
  CourseDescription();
  SetTextColour(3);
}

void MainMenu() {
  for (;;) {
    SetTextColour(3);
    ClearScreen();
    GotoCell(1, 1);
    for (const PlacedText& line : Course().Texts("main.menu")) WriteLine(line.text);
    SetTextColour(2);
    WritePlaced("main.leave");
    GotoPlaced("main.cursor");
    const uint8_t key = ReadMenuKey();
    // A digit opens the section of that number, if the course has one.
    if (key >= '1' && key <= '9' && Course().Section(key - '0') != nullptr) {
      SectionDriver(key - '0');
    } else if (key == 27) {
      return;
    }
  }
}

int RunProgram() {
  ResetScreen();
  ClearKeys();
  SetDrillPageScript(RunDrillPage);
  try {
    try {
      LoadCourse();
    } catch (const CourseFileError& e) {
      // Nothing of the course can be shown without it: say why, and end.
      ShowCourseFileError(e, true);
      EnterTextMode();
      return exit_status::kFailure;
    }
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
