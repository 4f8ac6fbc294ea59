// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the screen as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/display.h"

namespace trig {

// The model as the bytes of a PNG file, decoding to exactly the pixels
// Render gives: indexed colour, with the four colours of the graphics
// palette (two bits a pixel) or the sixteen CGA colours of text mode (four).
bool EncodePng(const DisplayModel& model, std::vector<uint8_t>& png, std::string& error);

// Any picture as the bytes of a PNG file, decoding to exactly its pixels:
// one of at most 16 colours (every screen of the course) with a palette of
// them, in two or four bits a pixel; any other as 8-bit RGB. False, with a
// message in `error`, for an empty picture.
bool EncodePng(const RgbImage& image, std::vector<uint8_t>& png, std::string& error);

// The model as a 4:3 picture at `scale` (screen/picture.h), decoding to
// exactly the pixels of RenderPicture(model, scale), made a row at a time:
// the picture itself is never held in memory, only its compressed rows.
bool EncodePng(const DisplayModel& model, int scale, std::vector<uint8_t>& png, std::string& error);

// EncodePng written to `path`; false, with a message in `error`, when the
// picture cannot be encoded or the file cannot be written.
bool WritePng(const std::string& path, const DisplayModel& model, std::string& error);
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
bool WritePng(const std::string& path, const DisplayModel& model, int scale, std::string& error);

}  // namespace trig
