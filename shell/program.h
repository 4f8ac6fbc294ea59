// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point, independent of the host it runs on.
#pragma once

#include "screen/host.h"

namespace trig {

// Runs the course from its title sequence to the end and returns the exit
// status: 0 after ESC at the main menu, 255 after Ctrl+Break, or the status
// a host ended it with. The host must have been set with SetHost.
int RunProgram();

// Runs the course on `host`: sets it, runs the program, lets the host
// finish with the status, and unsets it. Returns the status.
int RunProgramOn(Host& host);

// The title sequence, the course description and the main menu.
void StartUp();
void MainMenu();

}  // namespace trig
