// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/headless/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screen/font.h"
#include "screen/picture.h"

namespace trig {

namespace {

// A picture's rows as PNG keeps them before compression, each after its
// filter byte (always 0, none: the compressor finds the rows repeated
// above on its own), and what the header and the palette say of them.
struct Rows {
  size_t width = 0;
  size_t height = 0;
  bool indexed = false;           // palette indices, else RGB
  int bits = 8;                   // a sample: 2 or 4 for indices, 8 for RGB
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint8_t> data;

  size_t Stride() const { return indexed ? (width * static_cast<size_t>(bits) + 7) / 8 : width * 3; }
  void Allocate() { data.assign((Stride() + 1) * height, 0); }
  uint8_t* Row(size_t y) { return &data[y * (Stride() + 1) + 1]; }
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// One chunk: length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + start, static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<uint32_t>(crc));
}

// zlib's compressor, kept from one picture to the next: its state is a few
// hundred kilobytes, which made afresh for every shot would be taken from
// the system and given back each time.
class Compressor {
 public:
  Compressor() = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    if (ready_) deflateEnd(&z_);
  }

  // `in` as one zlib stream in `out`; false when memory runs out.
  bool Compress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    // The fastest level: screens of a few flat colours shrink nearly as
    // well at it as at the slow ones.
    if (!ready_) {
      if (deflateInit(&z_, Z_BEST_SPEED) != Z_OK) return false;
      ready_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
      return false;
    }
    out.resize(deflateBound(&z_, static_cast<uLong>(in.size())));
    z_.next_in = const_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(in.size());
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z_, Z_FINISH);
    out.resize(z_.total_out);
    return result == Z_STREAM_END;
  }

  // One zlib stream in `out` made of pieces given one at a time: Begin,
  // Feed each, Finish. The output grows as it needs to.
  bool Begin(std::vector<uint8_t>& out) {
    if (!ready_) {
      if (deflateInit(&z_, Z_BEST_SPEED) != Z_OK) return false;
      ready_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
      return false;
    }
    out.clear();
    return true;
  }
  bool Feed(const uint8_t* in, size_t size, std::vector<uint8_t>& out, bool last) {
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = static_cast<uInt>(size);
    for (;;) {
      if (out.size() - z_.total_out < 4096) out.resize(out.size() + std::max<size_t>(out.size() / 2, 65536));
      z_.next_out = out.data() + z_.total_out;
      z_.avail_out = static_cast<uInt>(out.size() - z_.total_out);
      const int result = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        out.resize(z_.total_out);
        return true;
      }
      if (result != Z_OK && result != Z_BUF_ERROR) return false;
      if (z_.avail_in == 0 && z_.avail_out > 0 && !last) return true;
    }
  }

 private:
  z_stream z_{};
  bool ready_ = false;
};

// The PNG file of `rows`, whose data is already compressed into `idat`.
void AssembleCompressed(const Rows& rows, const std::vector<uint8_t>& idat, std::vector<uint8_t>& png) {
  static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.clear();
  png.reserve(idat.size() + 128);
  png.insert(png.end(), kSignature.begin(), kSignature.end());
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(rows.width));
  PutU32(header, static_cast<uint32_t>(rows.height));
  header.push_back(static_cast<uint8_t>(rows.bits));
  header.push_back(rows.indexed ? 3 : 2);  // colour type: palette, or RGB
  header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace
  PutChunk(png, "IHDR", header.data(), header.size());
  if (rows.indexed) {
    std::vector<uint8_t> plte;
    for (uint32_t c : rows.palette) {
      plte.insert(plte.end(),
                  {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
    PutChunk(png, "PLTE", plte.data(), plte.size());
  }
  PutChunk(png, "IDAT", idat.data(), idat.size());
  PutChunk(png, "IEND", nullptr, 0);
}

// The PNG file of `rows`.
bool Assemble(const Rows& rows, std::vector<uint8_t>& png, std::string& error) {
  thread_local Compressor compressor;
  std::vector<uint8_t> idat;
  if (!compressor.Compress(rows.data, idat)) {
    error = "no memory to compress the picture";
    return false;
  }
  AssembleCompressed(rows, idat, png);
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    error = std::strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}

// The model as RenderInto shows it, straight from its cells or pixels: in
// graphics mode two bits a pixel with the palette's four colours, in text
// mode four bits with the sixteen CGA colours.
void ModelRows(const DisplayModel& m, Rows& rows) {
  if (m.mode == Mode::kGraphics) {
    rows.width = kGfxWidth;
    rows.height = kGfxHeight;
    rows.indexed = true;
    rows.bits = 2;
    rows.palette.clear();
    for (int c = 0; c < 4; ++c) rows.palette.push_back(kCgaRgb[PaletteColour(m.palette, c)]);
    rows.Allocate();
    for (size_t y = 0; y < rows.height; ++y) {
      const uint8_t* in = m.pixels[y].data();
      uint8_t* out = rows.Row(y);
      for (size_t x = 0; x < rows.width; x += 4) {
        *out++ = static_cast<uint8_t>((in[x] & 3) << 6 | (in[x + 1] & 3) << 4 | (in[x + 2] & 3) << 2 |
                                      (in[x + 3] & 3));
      }
    }
    return;
  }
  rows.width = kTextCols * 8;
  rows.height = kRows * 8;
  rows.indexed = true;
  rows.bits = 4;
  rows.palette.assign(kCgaRgb.begin(), kCgaRgb.end());
  rows.Allocate();
  for (int row = 0; row < kRows; ++row) {
    for (int gy = 0; gy < 8; ++gy) {
      uint8_t* out = rows.Row(static_cast<size_t>(row * 8 + gy));
      for (int col = 0; col < kTextCols; ++col) {
        const unsigned g = Glyph(m.chars[row][col])[gy];
        const uint8_t a = m.attrs[row][col];
        const unsigned fg = a & 15;
        const unsigned bg = (a >> 4) & 7;
        for (int k = 6; k >= 0; k -= 2) {
          const unsigned left = (g >> (k + 1)) & 1 ? fg : bg;
          const unsigned right = (g >> k) & 1 ? fg : bg;
          *out++ = static_cast<uint8_t>(left << 4 | right);
        }
      }
    }
  }
}

// The picture's colours, in order of first appearance, as they are found.
class Palette {
 public:
  explicit Palette(size_t limit) : limit_(limit) { slot_.fill(kNone); }

  // The index of colour `p` (0xRRGGBB), added if new; false when that
  // would make more than `limit` colours.
  bool Index(uint32_t p, uint8_t& index) {
    uint8_t& slot = slot_[Hash(p)];
    if (slot != kNone && colours_[slot] == p) {
      index = slot;
      return true;
    }
    size_t k = 0;
    while (k < count_ && colours_[k] != p) ++k;
    if (k == count_) {
      if (count_ == limit_) return false;
      colours_[count_++] = p;
    }
    slot = static_cast<uint8_t>(k);
    index = slot;
    return true;
  }
  void Limit(size_t limit) { limit_ = limit; }
  size_t size() const { return count_; }
  uint32_t operator[](size_t k) const { return colours_[k]; }

 private:
  static constexpr uint8_t kNone = 0xFF;
  static uint8_t Hash(uint32_t p) { return static_cast<uint8_t>((p * 0x9E3779B1u) >> 24); }

  // A colour's index by a hash of it, checked against colours_ (kNone for
  // none yet; two colours that share a slot are found by the search).
  std::array<uint8_t, 256> slot_;
  std::array<uint32_t, 16> colours_{};
  size_t count_ = 0;
  size_t limit_;
};

// The rows of `image` as palette indices, `kBits` a pixel with the leftmost
// in the high bits, each row after its filter byte, in `rows`;
// false when the picture has more colours than kBits can tell apart.
template <int kBits>
bool PackIndexed(const RgbImage& image, Palette& palette, Rows& rows) {
  constexpr size_t kPerByte = 8 / kBits;
  // Eight pixels of one colour, which is how most of these screens come,
  // are kBits bytes of one pattern.
  constexpr unsigned kRepeat = kBits == 2 ? 0x55 : 0x11;
  const size_t w = rows.width;
  palette.Limit(size_t{1} << kBits);
  rows.indexed = true;
  rows.bits = kBits;
  rows.Allocate();
  for (size_t y = 0; y < rows.height; ++y) {
    const uint32_t* in = &image.pixels[y * w];
    uint8_t* out = rows.Row(y);
    size_t x = 0;
    for (; x + 8 <= w; x += 8) {
      const uint32_t first = in[x];
      uint32_t differ = 0;
      for (size_t k = 0; k < 8; ++k) differ |= in[x + k] ^ first;
      uint8_t index = 0;
      if ((differ & 0xFFFFFF) == 0) {
        if (!palette.Index(first & 0xFFFFFF, index)) return false;
        for (int k = 0; k < kBits; ++k) *out++ = static_cast<uint8_t>(index * kRepeat);
        continue;
      }
      for (size_t b = 0; b < 8; b += kPerByte) {
        unsigned byte = 0;
        for (size_t k = 0; k < kPerByte; ++k) {
          if (!palette.Index(in[x + b + k] & 0xFFFFFF, index)) return false;
          byte = (byte << kBits) | index;
        }
        *out++ = static_cast<uint8_t>(byte);
      }
    }
    // The last pixels of a row whose width is not a multiple of eight.
    for (size_t b = x; b < w; b += kPerByte) {
      unsigned byte = 0;
      for (size_t k = 0; k < kPerByte; ++k) {
        uint8_t index = 0;
        if (b + k < w && !palette.Index(in[b + k] & 0xFFFFFF, index)) return false;
        byte = (byte << kBits) | index;
      }
      *out++ = static_cast<uint8_t>(byte);
    }
  }
  rows.palette.clear();
  for (size_t k = 0; k < palette.size(); ++k) rows.palette.push_back(palette[k]);
  return true;
}

}  // namespace

bool EncodePng(const DisplayModel& model, std::vector<uint8_t>& png, std::string& error) {
  Rows rows;
  ModelRows(model, rows);
  return Assemble(rows, png, error);
}

bool EncodePng(const RgbImage& image, std::vector<uint8_t>& png, std::string& error) {
  png.clear();
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    error = "the picture is empty";
    return false;
  }
  Rows rows;
  rows.width = static_cast<size_t>(image.width);
  rows.height = static_cast<size_t>(image.height);
  // Four colours or fewer take two bits a pixel, up to sixteen four; more
  // are stored as they are. The colours found while trying the smaller
  // depth are kept for the next.
  Palette palette(4);
  if (!PackIndexed<2>(image, palette, rows) && !PackIndexed<4>(image, palette, rows)) {
    rows.indexed = false;
    rows.bits = 8;
    rows.palette.clear();
    rows.Allocate();
    for (size_t y = 0; y < rows.height; ++y) {
      uint8_t* out = rows.Row(y);
      for (size_t x = 0; x < rows.width; ++x) {
        const uint32_t p = image.pixels[y * rows.width + x];
        *out++ = static_cast<uint8_t>(p >> 16);
        *out++ = static_cast<uint8_t>(p >> 8);
        *out++ = static_cast<uint8_t>(p);
      }
    }
  }
  return Assemble(rows, png, error);
}

bool EncodePng(const DisplayModel& model, int scale, std::vector<uint8_t>& png, std::string& error) {
  const PictureSize size = PictureSizeOf(model.mode, scale);
  const bool text = model.mode == Mode::kText;
  const int nativeWidth = text ? kTextCols * 8 : kGfxWidth;
  const int nativeHeight = kRows * 8;
  // The screen's own pixels as indices into the palette: the 16 CGA colours
  // in text mode, the palette's four in graphics mode.
  thread_local std::vector<uint8_t> native;
  Rows rows;
  rows.width = static_cast<size_t>(size.width);
  rows.height = static_cast<size_t>(size.height);
  rows.indexed = true;
  if (text) {
    RenderIndexedInto(model, CellRect::Whole(model.mode), native);
    rows.bits = 4;
    rows.palette.assign(kCgaRgb.begin(), kCgaRgb.end());
  } else {
    native.resize(static_cast<size_t>(nativeWidth) * nativeHeight);
    for (int y = 0; y < nativeHeight; ++y) {
      for (int x = 0; x < nativeWidth; ++x)
        native[static_cast<size_t>(y) * nativeWidth + x] = model.pixels[y][x] & 3;
    }
    rows.bits = 2;
    rows.palette.clear();
    for (int c = 0; c < 4; ++c) rows.palette.push_back(kCgaRgb[PaletteColour(model.palette, c)]);
  }
  // One row at a time, the rows and columns picked as ScaleImage picks
  // them: the whole picture is never in memory, only its compressed form.
  std::vector<int> column(rows.width);
  for (size_t x = 0; x < rows.width; ++x) {
    column[x] = static_cast<int>(int64_t(x) * nativeWidth / size.width);
  }
  const size_t perByte = static_cast<size_t>(8 / rows.bits);
  std::vector<uint8_t> row(rows.Stride() + 1, 0);
  thread_local Compressor compressor;
  std::vector<uint8_t> idat;
  bool ok = compressor.Begin(idat);
  int lastSource = -1;
  for (int y = 0; ok && y < size.height; ++y) {
    const int sy = static_cast<int>(int64_t(y) * nativeHeight / size.height);
    if (sy != lastSource) {
      const uint8_t* src = &native[static_cast<size_t>(sy) * nativeWidth];
      std::fill(row.begin() + 1, row.end(), 0);
      for (size_t x = 0; x < rows.width; ++x) {
        const size_t shift = (perByte - 1 - x % perByte) * static_cast<size_t>(rows.bits);
        row[1 + x / perByte] = static_cast<uint8_t>(row[1 + x / perByte] | src[column[x]] << shift);
      }
      lastSource = sy;
    }
    ok = compressor.Feed(row.data(), row.size(), idat, y + 1 == size.height);
  }
  if (!ok) {
    error = "no memory to compress the picture";
    return false;
  }
  AssembleCompressed(rows, idat, png);
  return true;
}

bool WritePng(const std::string& path, const DisplayModel& model, std::string& error) {
  std::vector<uint8_t> png;
  return EncodePng(model, png, error) && WriteFile(path, png, error);
}

bool WritePng(const std::string& path, const DisplayModel& model, int scale, std::string& error) {
  std::vector<uint8_t> png;
  return EncodePng(model, scale, png, error) && WriteFile(path, png, error);
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
  std::vector<uint8_t> png;
  return EncodePng(image, png, error) && WriteFile(path, png, error);
}

}  // namespace trig
