// SPDX-License-Identifier: GPL-3.0-or-later
// The headless shots as PNG files: what they hold, read back with libpng.
// Scripts and the browser test compare the decoded colours of these files
// with what they see, so every shot must decode to exactly the pixels
// Render gives, however it is stored.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/png_writer.h"
#include "screen/display.h"
#include "screen/host.h"
#include "screen/picture.h"
#include "shell/program.h"

namespace trig {
namespace {

// What a PNG file holds, as libpng reads it.
struct Decoded {
  bool ok = false;
  std::string error;
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint32_t> pixels;   // 0xRRGGBB, row by row
};

Decoded Decode(const std::vector<uint8_t>& png) {
  Decoded d;
  // The header and palette chunks as stored.
  if (png.size() < 33 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    d.error = "no header";
    return d;
  }
  d.bitDepth = png[24];
  d.colourType = png[25];
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length =
        size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::memcmp(png.data() + at + 4, "PLTE", 4) == 0) {
      for (size_t k = 0; k + 2 < length; k += 3) {
        const uint8_t* c = png.data() + at + 8 + k;
        d.palette.push_back(uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]);
      }
    }
    at += 12 + length;
  }
  // The pixels, by libpng's own conversion to RGB.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    d.error = image.message;
    return d;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    d.error = image.message;
    png_image_free(&image);
    return d;
  }
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    d.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  }
  d.ok = true;
  return d;
}

// Checks that the model's PNG decodes to Render's pixels (at `scale`, to
// RenderPicture's), with a palette of CGA colours in the depth its mode
// needs.
void ExpectShotDecodesToRender(const DisplayModel& m, const std::string& what, int scale = 0) {
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(scale > 0 ? EncodePng(m, scale, png, error) : EncodePng(m, png, error))
      << what << ": " << error;
  const Decoded d = Decode(png);
  ASSERT_TRUE(d.ok) << what << ": " << d.error;
  const RgbImage expected = scale > 0 ? RenderPicture(m, scale) : Render(m);
  EXPECT_EQ(d.colourType, 3) << what << ": not indexed colour";
  EXPECT_EQ(d.bitDepth, m.mode == Mode::kGraphics ? 2 : 4) << what;
  EXPECT_LE(d.palette.size(), m.mode == Mode::kGraphics ? 4u : 16u) << what;
  const std::set<uint32_t> cga(kCgaRgb.begin(), kCgaRgb.end());
  for (uint32_t c : d.palette) EXPECT_TRUE(cga.count(c)) << what << ": palette colour " << std::hex << c;
  ASSERT_EQ(d.width, expected.width) << what;
  ASSERT_EQ(d.height, expected.height) << what;
  size_t differing = 0;
  size_t first = 0;
  for (size_t i = 0; i < d.pixels.size(); ++i) {
    if (d.pixels[i] != expected.pixels[i] && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << what << ": first at " << first % expected.width << "," << first / expected.width
                           << ", " << std::hex << d.pixels[first] << " for " << expected.pixels[first];
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(nullptr);
    ResetScreen();
  }
};

// Every graphics colour in stripes of one to five pixels, shifted from row
// to row, so that runs start and end anywhere within a byte.
void StripeEveryColour() {
  for (int y = 0; y < kGfxHeight; ++y) {
    for (int x = 0; x < kGfxWidth; ++x)
      Screen().pixels[y][x] = static_cast<uint8_t>((x / (y % 5 + 1) + y) % 4);
  }
}

// Screens that use every colour each mode can show: the four graphics
// palettes, each with all four colours, and text with every character in
// every attribute (blinking and bright ones too).
TEST_F(PngTest, ScreensOfEveryColourDecodeToTheirPicture) {
  struct Case {
    const char* what;
    std::function<void()> draw;
  };
  const std::vector<Case> cases = {
      {"a fresh screen", [] {}},
      {"graphics, cleared", [] { EnterGraphics(); }},
      {"graphics, palette 0", [] { EnterGraphics(), StripeEveryColour(); }},
      {"graphics, palette 1", [] { EnterGraphics(), SetPalette(1), StripeEveryColour(); }},
      {"graphics, palette 2", [] { EnterGraphics(), SetPalette(2), StripeEveryColour(); }},
      {"graphics, palette 3", [] { EnterGraphics(), SetPalette(3), StripeEveryColour(); }},
      {"text, every character in every attribute",
       [] {
         EnterTextMode();
         for (int i = 0; i < kRows * kTextCols; ++i) {
           Screen().chars[i / kTextCols][i % kTextCols] = static_cast<uint8_t>(i * 7);
           Screen().attrs[i / kTextCols][i % kTextCols] = static_cast<uint8_t>(i);
         }
       }},
  };
  for (const Case& c : cases) {
    ResetScreen();
    c.draw();
    // At the screen's size, and as 4:3 pictures row by row at scales whose
    // rows and columns repeat unevenly.
    for (int scale : {0, 1, 3, 7})
      ExpectShotDecodesToRender(Screen(), c.what + (" at scale " + std::to_string(scale)), scale);
  }
}

// Every shot the course takes on a walk through both sections, from the
// title to the closing page.
TEST_F(PngTest, EveryShotOfTheWholeCourseDecodesToItsPicture) {
  std::string script = "x11";
  for (int i = 0; i < 46; ++i) script += "<enter>";
  script += "921";
  for (int i = 0; i < 46; ++i) script += "<enter>";
  std::string error;
  auto keys = ParseKeyScript(script, error);
  ASSERT_TRUE(keys.has_value()) << error;
  HeadlessHost host(std::move(*keys), "", "");
  host.KeepShots(true);
  RunProgramOn(host);
  ASSERT_GT(host.shots().size(), 100u);
  std::set<Mode> modes;
  for (size_t i = 0; i < host.shots().size(); ++i) {
    ExpectShotDecodesToRender(host.shots()[i], "shot " + std::to_string(i));
    modes.insert(host.shots()[i].mode);
  }
  EXPECT_EQ(modes.size(), 2u) << "the walk should show both modes";
}

// Pictures of any colours: a palette of up to 16 of them in the fewest bits
// a pixel that tell them apart (2 or 4), else RGB; any width, including
// those that end a row part-way through a byte.
TEST_F(PngTest, PicturesOfAnyColoursDecodeExactly) {
  struct Case {
    int width, height, colours;
    int colourType, bitDepth;
  };
  const Case cases[] = {
      {1, 1, 1, 3, 2},   {13, 3, 3, 3, 2}, {16, 4, 4, 3, 2},   {9, 5, 5, 3, 4},
      {31, 7, 16, 3, 4}, {7, 7, 17, 2, 8}, {40, 3, 200, 2, 8},
  };
  std::mt19937 rng(1234);
  for (const Case& c : cases) {
    std::vector<uint32_t> colours;
    while (static_cast<int>(colours.size()) < c.colours) {
      const uint32_t colour = rng() & 0xFFFFFF;
      if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
    }
    RgbImage image;
    image.width = c.width;
    image.height = c.height;
    // Every colour once, then at random: runs of one colour and lone pixels.
    for (int i = 0; i < c.width * c.height; ++i) {
      image.pixels.push_back(i < c.colours ? colours[i]
                                           : colours[(rng() % 3 == 0 ? rng() : i / 9) % c.colours]);
    }
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                             std::to_string(c.colours) + " colours";
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePng(image, png, error)) << what << ": " << error;
    const Decoded d = Decode(png);
    ASSERT_TRUE(d.ok) << what << ": " << d.error;
    EXPECT_EQ(d.colourType, c.colourType) << what;
    EXPECT_EQ(d.bitDepth, c.bitDepth) << what;
    EXPECT_EQ(d.width, c.width) << what;
    EXPECT_EQ(d.height, c.height) << what;
    EXPECT_EQ(d.pixels, image.pixels) << what;
  }
  std::vector<uint8_t> png;
  std::string error;
  EXPECT_FALSE(EncodePng(RgbImage{}, png, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(PngTest, WritePngWritesTheEncodedFileOrSaysWhyNot) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("trig-png-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EnterGraphics();
  SetPalette(3);
  DrawLine(0, 0, 319, 199, 2);
  std::vector<uint8_t> expected;
  std::string error;
  ASSERT_TRUE(EncodePng(Screen(), expected, error)) << error;
  const std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(WritePng(path, Screen(), error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, expected);

  error.clear();
  EXPECT_FALSE(WritePng((dir / "no such folder" / "shot.png").string(), Screen(), error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trig
