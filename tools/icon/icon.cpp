// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon at every size of the hicolor theme:
//   trig_icon DIR
// makes DIR/NxN/apps/trig.png for each size, the layout of an icon theme;
//   trig_icon --web DIR
// makes DIR/icon-N.png at the sizes of the browser build's manifest, and
// DIR/icon-maskable-512.png, the icon for home screens that cut it to a
// circle or a rounded square: the icon smaller, inside the circle that
// every such shape keeps (80% of the width across), on its own background.

#include "screen/icon.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/headless/png_writer.h"

namespace {

// The side of the icon inside a maskable icon of `size`: the largest square
// in the middle circle of 80% of the width, in whole pixels.
constexpr int MaskableInner(int size) { return size * 8 * 707 / 10000; }

trig::RgbImage Maskable(int size) {
  const trig::RgbImage icon = trig::DrawIcon(MaskableInner(size));
  trig::RgbImage out;
  out.width = size;
  out.height = size;
  out.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), trig::kIconBackground);
  const int at = (size - icon.width) / 2;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      out.pixels[static_cast<size_t>(y + at) * static_cast<size_t>(size) + static_cast<size_t>(x + at)] =
          icon.pixels[static_cast<size_t>(y) * static_cast<size_t>(icon.width) + static_cast<size_t>(x)];
    }
  }
  return out;
}

bool Write(const std::filesystem::path& folder, const std::string& file, const trig::RgbImage& image) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "trig_icon: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  std::string error;
  if (!trig::WritePng((folder / file).string(), image, error)) {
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
      if (!Write(dir, "icon-" + std::to_string(size) + ".png", trig::DrawIcon(size))) return 1;
    }
    return Write(dir, "icon-maskable-512.png", Maskable(512)) ? 0 : 1;
  }
  for (int size : trig::kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    if (!Write(dir / name / "apps", "trig.png", trig::DrawIcon(size))) return 1;
  }
  return 0;
}
