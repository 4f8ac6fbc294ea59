// SPDX-License-Identifier: GPL-3.0-or-later
// Checks a screenshot of the course's window against the headless shot of
// the same screen, for tests/window_test.sh.
//
//   window_shot_check EXPECTED.png SHOT.ppm [--quiet]
//   window_shot_check --same EXPECTED.png PICTURE.png
//
// EXPECTED.png is a headless shot at native size (320 x 200 or 640 x 200);
// SHOT.ppm is the whole window as a binary PPM. The window must show the
// screen at 4:3, centred, letterboxed in black, every source row and column
// equally tall and wide to within a pixel, and with the same colours.
//
// The geometry is measured, not assumed: every sharp colour edge of the
// expected picture (two equal pixels on each side) is looked for in the
// screenshot near where a 4:3 fit would put it, and a straight line through
// the edge positions gives the picture's origin and pixel size on each axis.
// Then each source pixel is read back at its centre, taken as the nearest of
// the sixteen CGA colours (the last, fractional step of the scaling is
// linear and may mix a neighbour in), and compared. Differences confined
// to the lower two pixel rows of one text cell are the blinking cursor and
// are allowed.
//
// With --same, PICTURE.png (what the window's picture key saved) must be
// EXPECTED.png (a headless shot at the same scale) pixel for pixel, at the
// same size.
//
// Exit status 0 when everything holds, 1 when something does not, 2 when a
// file cannot be read.

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screen/display.h"

namespace {

struct Image {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

bool ReadPng(const char* path, Image& img) {
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path)) return false;
  pi.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, buf.data(), 0, nullptr)) return false;
  img.w = static_cast<int>(pi.width);
  img.h = static_cast<int>(pi.height);
  img.px.resize(static_cast<size_t>(img.w) * img.h);
  for (size_t i = 0; i < img.px.size(); ++i) {
    img.px[i] = (uint32_t{buf[3 * i]} << 16) | (uint32_t{buf[3 * i + 1]} << 8) | buf[3 * i + 2];
  }
  return true;
}

// A binary PPM (P6) with 8- or 16-bit samples, as ImageMagick's import
// writes.
bool ReadPpm(const char* path, Image& img) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  auto token = [&]() {
    std::string t;
    for (;;) {
      const int c = in.get();
      if (c == EOF) return t;
      if (c == '#') {
        while (in && in.get() != '\n') {
        }
        continue;
      }
      if (std::isspace(c)) {
        if (!t.empty()) return t;
        continue;
      }
      t.push_back(static_cast<char>(c));
    }
  };
  if (token() != "P6") return false;
  const int w = std::atoi(token().c_str());
  const int h = std::atoi(token().c_str());
  const int maxval = std::atoi(token().c_str());
  if (w <= 0 || h <= 0 || (maxval != 255 && maxval != 65535)) return false;
  // 16-bit samples are big-endian; their high byte is the 8-bit value.
  const size_t bytes = maxval == 255 ? 1 : 2;
  std::vector<uint8_t> buf(static_cast<size_t>(w) * h * 3 * bytes);
  in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  if (!in) return false;
  img.w = w;
  img.h = h;
  img.px.resize(static_cast<size_t>(w) * h);
  auto sample = [&](size_t i) { return uint32_t{buf[i * bytes]}; };
  for (size_t i = 0; i < img.px.size(); ++i) {
    img.px[i] = (sample(3 * i) << 16) | (sample(3 * i + 1) << 8) | sample(3 * i + 2);
  }
  return true;
}

int Distance(uint32_t a, uint32_t b) {
  const int dr = int((a >> 16) & 255) - int((b >> 16) & 255);
  const int dg = int((a >> 8) & 255) - int((b >> 8) & 255);
  const int db = int(a & 255) - int(b & 255);
  return dr * dr + dg * dg + db * db;
}

uint32_t NearestCga(uint32_t c) {
  uint32_t best = trig::kCgaRgb[0];
  for (uint32_t k : trig::kCgaRgb) {
    if (Distance(c, k) < Distance(c, best)) best = k;
  }
  return best;
}

// One axis of the picture in the window: source pixel i covers window
// coordinates origin + i * size to origin + (i + 1) * size.
struct Axis {
  double origin = 0;
  double size = 0;
  int edges = 0;                  // edges measured
  double worstResidual = 0;       // of the measured edges from the fitted line
  double minRow = 0, maxRow = 0;  // source row (column) sizes between measured edges
  bool ok = false;
};

// Measures the edges of `e` along one axis in `s`: with `vertical` the
// boundaries between source rows, read down window columns, else those
// between source columns, read along window rows. The other axis must be
// known roughly (`across`); `guess` is where a 4:3 fit puts this one.
//
// An edge is taken where source pixels a, a change to b, b along the axis,
// and the pixels beside them across the axis either change the same way or
// not at all, so that the window shows one clean step there. Its position
// is found to a fraction of a pixel from how far the window's colour has
// gone from the one side's towards the other's, pixel by pixel: the sum of
// what is left of the first side over the search range. That also holds
// across the blending of the last, linear scaling step.
Axis MeasureAxis(const Image& e, const Image& s, bool vertical, const Axis& guess, const Axis& across) {
  const int n = vertical ? e.h : e.w;  // along the axis
  const int m = vertical ? e.w : e.h;  // across it
  const int limit = vertical ? s.h : s.w;
  auto E = [&](int along, int at) { return vertical ? e.at(at, along) : e.at(along, at); };
  auto S = [&](int along, int at) { return vertical ? s.at(at, along) : s.at(along, at); };
  // Search a pixel or two either side: less than two source pixels' worth,
  // so that no other edge comes into the range.
  const int half = std::clamp(static_cast<int>(2 * guess.size - 1), 1, 2);

  std::vector<std::pair<int, double>> found;  // boundary k, window position
  for (int k = 2; k + 1 < n; ++k) {
    std::vector<double> positions;
    for (int j = 1; j + 1 < m; ++j) {
      const uint32_t a = E(k - 1, j);
      const uint32_t b = E(k, j);
      if (a == b || E(k - 2, j) != a || E(k + 1, j) != b) continue;
      bool clean = true;
      for (int dj : {-1, 1}) {
        const bool same =
            E(k - 2, j + dj) == a && E(k - 1, j + dj) == a && E(k, j + dj) == b && E(k + 1, j + dj) == b;
        const uint32_t c = E(k - 2, j + dj);
        const bool still = E(k - 1, j + dj) == c && E(k, j + dj) == c && E(k + 1, j + dj) == c;
        clean = clean && (same || still);
      }
      if (!clean) continue;
      const int w = std::clamp(static_cast<int>(std::floor(across.origin + (j + 0.5) * across.size)), 0,
                               (vertical ? s.w : s.h) - 1);
      const int centre = static_cast<int>(std::floor(guess.origin + k * guess.size));
      const int from = centre - half;
      const int to = centre + half;
      if (from < 0 || to >= limit) continue;
      const uint32_t sa = S(from, w);
      const uint32_t sb = S(to, w);
      // Both ends must show their own side.
      if (Distance(sa, a) >= Distance(sa, b) || Distance(sb, b) >= Distance(sb, a)) continue;
      const double dr = double((sb >> 16) & 255) - double((sa >> 16) & 255);
      const double dg = double((sb >> 8) & 255) - double((sa >> 8) & 255);
      const double db = double(sb & 255) - double(sa & 255);
      const double span = dr * dr + dg * dg + db * db;
      if (span < 40.0 * 40.0) continue;
      double leftOfA = 0;
      for (int p = from; p <= to; ++p) {
        const uint32_t c = S(p, w);
        const double t = ((double((c >> 16) & 255) - double((sa >> 16) & 255)) * dr +
                          (double((c >> 8) & 255) - double((sa >> 8) & 255)) * dg +
                          (double(c & 255) - double(sa & 255)) * db) /
                         span;
        leftOfA += 1.0 - std::clamp(t, 0.0, 1.0);
      }
      positions.push_back(from + leftOfA);
    }
    if (positions.empty()) continue;
    std::nth_element(positions.begin(), positions.begin() + positions.size() / 2, positions.end());
    found.emplace_back(k, positions[positions.size() / 2]);
  }
  Axis r;
  r.edges = static_cast<int>(found.size());
  if (found.size() < 4) return r;
  // A least-squares line through (k, position).
  double sk = 0, sp = 0, skk = 0, skp = 0;
  for (auto [k, p] : found) {
    sk += k;
    sp += p;
    skk += double(k) * k;
    skp += k * p;
  }
  const double cnt = double(found.size());
  const double denom = cnt * skk - sk * sk;
  if (denom == 0) return r;
  r.size = (cnt * skp - sk * sp) / denom;
  r.origin = (sp - r.size * sk) / cnt;
  for (auto [k, p] : found) {
    r.worstResidual = std::max(r.worstResidual, std::fabs(p - (r.origin + r.size * k)));
  }
  // The size of the source rows between each two neighbouring measured
  // edges, as measured.
  r.minRow = 1e9;
  r.maxRow = 0;
  for (size_t i = 1; i < found.size(); ++i) {
    const double row = (found[i].second - found[i - 1].second) / (found[i].first - found[i - 1].first);
    r.minRow = std::min(r.minRow, row);
    r.maxRow = std::max(r.maxRow, row);
  }
  r.ok = true;
  return r;
}

// The --same check: two PNG files with the same pixels.
int SamePicture(const char* expectedPath, const char* picturePath) {
  Image e, p;
  if (!ReadPng(expectedPath, e)) {
    std::fprintf(stderr, "cannot read %s\n", expectedPath);
    return 2;
  }
  if (!ReadPng(picturePath, p)) {
    std::fprintf(stderr, "cannot read %s\n", picturePath);
    return 2;
  }
  if (e.w != p.w || e.h != p.h) {
    std::printf("the picture is %d x %d, not %d x %d\n", p.w, p.h, e.w, e.h);
    return 1;
  }
  long differ = 0;
  for (size_t i = 0; i < e.px.size(); ++i) differ += e.px[i] != p.px[i];
  if (differ > 0) {
    std::printf("%ld of the %d x %d pixels differ\n", differ, e.w, e.h);
    return 1;
  }
  std::printf("the same %d x %d picture\n", e.w, e.h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--same") return SamePicture(argv[2], argv[3]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s EXPECTED.png SHOT.ppm [--quiet]\n", argv[0]);
    return 2;
  }
  const bool quiet = argc > 3 && std::string(argv[3]) == "--quiet";
  Image e, s;
  if (!ReadPng(argv[1], e)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  if (!ReadPpm(argv[2], s)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  std::vector<std::string> failures;
  auto fail = [&](std::string why) { failures.push_back(std::move(why)); };
  char msg[256];

  // Where a 4:3 picture fitted into the window and centred would be; only
  // the starting point for the measurement.
  double gw = s.w, gh = s.w * 3.0 / 4.0;
  if (gh > s.h) {
    gh = s.h;
    gw = s.h * 4.0 / 3.0;
  }
  Axis gx{(s.w - gw) / 2, gw / e.w};
  Axis gy{(s.h - gh) / 2, gh / e.h};

  // Rows first, sampling at the guessed columns; then columns at the
  // measured rows; then rows again at the measured columns.
  Axis ay = MeasureAxis(e, s, true, gy, gx);
  Axis ax = ay.ok ? MeasureAxis(e, s, false, gx, ay) : Axis{};
  if (ax.ok) ay = MeasureAxis(e, s, true, gy, ax);
  if (!ay.ok || !ax.ok) {
    std::snprintf(msg, sizeof msg,
                  "the expected picture is not where a 4:3 fit puts it: another screen, or other geometry "
                  "(%d row edges, %d column edges found)",
                  ay.edges, ax.edges);
    fail(msg);
  } else {
    const double width = ax.size * e.w;
    const double height = ay.size * e.h;
    if (!quiet) {
      std::printf("picture at %.2f,%.2f size %.2f x %.2f in a %d x %d window; ", ax.origin, ay.origin, width,
                  height, s.w, s.h);
      std::printf("%d row edges (rows %.2f..%.2f px, worst edge %.2f px off), ", ay.edges, ay.minRow,
                  ay.maxRow, ay.worstResidual);
      std::printf("%d column edges (columns %.2f..%.2f px, worst edge %.2f px off)\n", ax.edges, ax.minRow,
                  ax.maxRow, ax.worstResidual);
    }
    if (std::fabs(width - height * 4.0 / 3.0) > 1.0) {
      std::snprintf(msg, sizeof msg, "the picture is %.2f x %.2f, not 4:3", width, height);
      fail(msg);
    }
    if (std::fabs(width - s.w) > 1.0 && std::fabs(height - s.h) > 1.0) {
      std::snprintf(msg, sizeof msg, "the picture (%.2f x %.2f) fills neither side of the %d x %d window",
                    width, height, s.w, s.h);
      fail(msg);
    }
    if (std::fabs(ax.origin - (s.w - width) / 2) > 1.0 || std::fabs(ay.origin - (s.h - height) / 2) > 1.0) {
      std::snprintf(msg, sizeof msg, "the picture at %.2f,%.2f is not centred", ax.origin, ay.origin);
      fail(msg);
    }
    for (const Axis* a : {&ay, &ax}) {
      const char* what = a == &ay ? "rows" : "columns";
      if (a->worstResidual > 1.0) {
        std::snprintf(msg, sizeof msg, "source %s are not evenly spaced: an edge is %.2f px off", what,
                      a->worstResidual);
        fail(msg);
      }
      if (a->maxRow - a->minRow > 1.0) {
        std::snprintf(msg, sizeof msg, "source %s are %.2f to %.2f px, not equally tall", what, a->minRow,
                      a->maxRow);
        fail(msg);
      }
    }

    // The letterbox: black all round, a pixel of filtering aside.
    const int x0 = static_cast<int>(std::floor(ax.origin)) - 1;
    const int x1 = static_cast<int>(std::ceil(ax.origin + width)) + 1;
    const int y0 = static_cast<int>(std::floor(ay.origin)) - 1;
    const int y1 = static_cast<int>(std::ceil(ay.origin + height)) + 1;
    long lit = 0;
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) {
        if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
        if (s.at(x, y) != 0) ++lit;
      }
    }
    if (lit > 0) {
      std::snprintf(msg, sizeof msg, "%ld pixels of the letterbox are not black", lit);
      fail(msg);
    }

    // Every source pixel at its centre.
    long differing = 0;
    std::set<std::pair<int, int>> cells;
    bool outsideCursorRows = false;
    for (int y = 0; y < e.h; ++y) {
      const int wy = std::clamp(static_cast<int>(std::floor(ay.origin + (y + 0.5) * ay.size)), 0, s.h - 1);
      for (int x = 0; x < e.w; ++x) {
        const int wx = std::clamp(static_cast<int>(std::floor(ax.origin + (x + 0.5) * ax.size)), 0, s.w - 1);
        if (NearestCga(s.at(wx, wy)) == e.at(x, y)) continue;
        ++differing;
        cells.insert({x / 8, y / 8});
        if (y % 8 < 6) outsideCursorRows = true;
        if (!quiet && differing <= 5) {
          std::printf("  differs at %d,%d: expected %06x, window %06x\n", x, y, e.at(x, y), s.at(wx, wy));
        }
      }
    }
    const long total = long(e.w) * e.h;
    if (!quiet) {
      std::printf("%ld of %ld pixels differ (%.4f%%)\n", differing, total, 100.0 * differing / total);
    }
    const bool cursorOnly =
        e.w == trig::kTextCols * 8 && differing > 0 && cells.size() == 1 && !outsideCursorRows;
    if (differing > 0 && !cursorOnly) {
      std::snprintf(msg, sizeof msg, "%ld of %ld pixels differ from the headless shot, in %zu cells",
                    differing, total, cells.size());
      fail(msg);
    }
  }

  for (const std::string& f : failures) std::printf("FAIL: %s\n", f.c_str());
  return failures.empty() ? 0 : 1;
}
