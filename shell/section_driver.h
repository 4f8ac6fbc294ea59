// The two sections of the course, each run from the main menu.
#pragma once

namespace trig {

// Runs Section I (1) or Section II (2) until the student leaves it; returns
// with the display in text mode.
void SectionDriver(int section);

}  // namespace trig
