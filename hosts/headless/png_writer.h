// Writing the display model's pixels as a PNG file.
#pragma once

#include <string>

#include "screen/display.h"

namespace trig {

// Writes `image` as an 8-bit RGB PNG; returns false (with a message in
// `error`) when the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace trig
