// SPDX-License-Identifier: GPL-3.0-or-later
// Saves pictures as the window's picture key (F12) does, for
// tests/full_disk_test.sh, which runs it on a full disk of its own.
//
//   save_picture_check FOLDER NAME BYTES COUNT
//
// Saves COUNT files of BYTES bytes each with the name NAME in FOLDER, one
// after another as fast as a burst of presses, and prints the path each
// was saved as, or "cannot save: REASON". Exits 1 when a save failed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/window/picture_file.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: save_picture_check FOLDER NAME BYTES COUNT\n");
    return 2;
  }
  const std::vector<uint8_t> bytes(std::strtoul(argv[3], nullptr, 10), 0x5A);
  const long count = std::strtol(argv[4], nullptr, 10);
  int status = 0;
  for (long i = 0; i < count; ++i) {
    std::string saved;
    std::string error;
    if (trig::SaveNewFile(argv[1], argv[2], bytes, saved, error)) {
      std::printf("%s\n", saved.c_str());
    } else {
      std::printf("cannot save: %s\n", error.c_str());
      status = 1;
    }
  }
  return status;
}
