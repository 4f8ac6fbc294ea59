// Writes the program's icon at every size of the hicolor theme:
//   trig_icon DIR
// makes DIR/NxN/apps/trig.png for each size, the layout of an icon theme.

#include "screen/icon.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/headless/png_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trig_icon DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  for (int size : trig::kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = dir / name / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      std::fprintf(stderr, "trig_icon: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
      return 1;
    }
    std::string error;
    if (!trig::WritePng((folder / "trig.png").string(), trig::DrawIcon(size), error)) {
      std::fprintf(stderr, "trig_icon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
