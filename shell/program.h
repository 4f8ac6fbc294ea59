// The program's entry point, independent of the host it runs on.
#pragma once

namespace trig {

// Runs the course from its title sequence to the end and returns the exit
// status: 0 after ESC at the main menu, 255 after Ctrl+Break, or the status
// a host ended it with. The host must have been set with SetHost.
int RunProgram();

// The title sequence, the course description and the main menu.
void StartUp();
void MainMenu();

}  // namespace trig
