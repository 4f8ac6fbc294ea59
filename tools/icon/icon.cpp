// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon at every size of the hicolor theme:
//   trig_icon DIR
// makes DIR/NxN/apps/trig.png for each size, the layout of an icon theme;
//   trig_icon --web DIR
// makes DIR/icon-N.png at the sizes of the browser build's manifest.

#include "screen/icon.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/headless/png_writer.h"

namespace {

bool Write(const std::filesystem::path& folder, const std::string& file, int size) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "trig_icon: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  std::string error;
  if (!trig::WritePng((folder / file).string(), trig::DrawIcon(size), error)) {
    std::fprintf(stderr, "trig_icon: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool web = argc == 3 && std::string(argv[1]) == "--web";
  if (argc != 2 && !web) {
    std::fprintf(stderr, "usage: trig_icon DIR\n       trig_icon --web DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[argc - 1];
  if (web) {
    for (int size : trig::kWebIconSizes) {
      if (!Write(dir, "icon-" + std::to_string(size) + ".png", size)) return 1;
    }
    return 0;
  }
  for (int size : trig::kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    if (!Write(dir / name / "apps", "trig.png", size)) return 1;
  }
  return 0;
}
