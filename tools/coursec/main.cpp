// SPDX-License-Identifier: GPL-3.0-or-later
// coursec: compiles the course text sources into txt.dat, previews a page
// source on the screen's columns, or lists the records of a txt.dat.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/coursec/coursec.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return trig::coursec::RunCoursec(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "coursec: " << e.what() << "\n";
    return 1;
  }
}
