// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a picture at 4:3, as it looked on the monitor: the 200 rows
// of the screen were drawn 4:3 high, so a pixel was taller than wide. Every
// host that saves or shows a picture (the window's picture key, the
// headless shots, the booklet) makes it here, so that they agree to the
// pixel.
#pragma once

#include "screen/display.h"

namespace trig {

// The largest whole-number scale a picture may have.
inline constexpr int kMaxPictureScale = 16;

// The size of the picture at `scale` (1 to kMaxPictureScale): `scale` times
// the screen's own width, and three quarters of that high. In graphics mode
// 320 x 240 times `scale`; in text mode, whose 80 columns are 640 pixels,
// 640 x 480 times `scale`, so that no column is lost.
struct PictureSize {
  int width = 0;
  int height = 0;
};
PictureSize PictureSizeOf(Mode mode, int scale);

// `native` (as Render makes it) enlarged to `width` x `height` by nearest
// neighbour: output row y shows source row y * h / height and column x
// source column x * w / width, so every source row comes out equally tall
// and every column equally wide, to within one pixel, and no colour is
// mixed.
void ScaleImage(const RgbImage& native, int width, int height, RgbImage& out);

// The screen as it stands, as a picture at `scale`.
RgbImage RenderPicture(const DisplayModel& model, int scale);

}  // namespace trig
