// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trig {

// Makes the 4:3 picture of the display by rendering it at its native size and resampling that by
// nearest neighbour. The mode and the clamped scale fix the output size before any pixel is made.
PictureSize PictureSizeOf(Mode mode, int scale) {
  const int s = std::clamp(scale, 1, kMaxPictureScale);
  const int width = (mode == Mode::kText ? kTextCols * 8 : kGfxWidth) * s;
  return {width, width * 3 / 4};
}

void ScaleImage(const RgbImage& native, int width, int height, RgbImage& out) {
  out.width = std::max(0, width);
  out.height = std::max(0, height);
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  // An empty source leaves the output at full size, filled with zeros. Returning on an empty
  // output keeps the divisors below nonzero.
  if (native.width <= 0 || native.height <= 0 || out.pixels.empty()) return;
  // The source column of every output column, worked out once.
  std::vector<int> column(static_cast<size_t>(out.width));
  for (int x = 0; x < out.width; ++x) {
    column[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * native.width / out.width);
  }
  int lastSource = -1;
  for (int y = 0; y < out.height; ++y) {
    // Going from 200 rows to 240, output rows 0 to 6 take source rows 0, 0, 1, 2, 3, 4, 5, so one
    // row in six is a repeat.
    const int sy = static_cast<int>(int64_t{y} * native.height / out.height);
    uint32_t* row = &out.pixels[static_cast<size_t>(y) * out.width];
    if (sy == lastSource) {
      // The same source row as the row above: copy it.
      std::copy_n(row - out.width, out.width, row);
      continue;
    }
    const uint32_t* src = &native.pixels[static_cast<size_t>(sy) * native.width];
    for (int x = 0; x < out.width; ++x) row[x] = src[column[static_cast<size_t>(x)]];
    lastSource = sy;
  }
}

RgbImage RenderPicture(const DisplayModel& model, int scale) {
  const PictureSize size = PictureSizeOf(model.mode, scale);
  RgbImage picture;
  ScaleImage(Render(model), size.width, size.height, picture);
  return picture;
}

}  // namespace trig
