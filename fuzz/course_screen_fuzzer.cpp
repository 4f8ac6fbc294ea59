// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes what a course file's records do to the screen: the bytes as
// txt.dat, opened and checked, then every record the reader gives shown as
// a page shows it (from the second column of its row, on a graphics page
// with its header). However the bytes go, showing a record sounds no tone,
// leaves the cursor just after the text, as that many printable characters
// would, and changes no row but its own and, where the text wraps, the
// next: no bell, no step back, no line feed, no return, no scroll, and the
// header as it was.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "format/course_data.h"
#include "format/course_record.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_course.h"
#include "pages/course_file.h"
#include "screen/display.h"
#include "screen/host.h"

using namespace trig;
using trig::fuzz::CourseOf;
using trig::fuzz::kRecords;

namespace {

std::string g_path;

// A host that only counts the tones it is asked for.
class ToneCounter : public Host {
 public:
  void WaitForKey() override {}
  void Pause(int) override {}
  void Tone(int) override { ++tones; }
  void Silence() override {}
  int tones = 0;
};

// The screen a page has before its records: the header on row 2 and a
// pattern in every pixel, so that any change shows.
void DrawPage() {
  EnterGraphics();
  for (int y = 0; y < kGfxHeight; ++y) {
    for (int x = 0; x < kGfxWidth; ++x) Screen().pixels[y][x] = static_cast<uint8_t>((x + y) % 4);
  }
  SetTextColour(3);
  GotoCell(2, 2);
  WriteText("HEADER 12 PAGE 34");
}

// Shows `line` on the page drawn as `page`, checks what it did, and puts
// the rows it wrote back as they were.
void ShowRecord(const CourseLine& line, const DisplayModel& page, ToneCounter& host) {
  const DisplayModel& before = page;
  host.tones = 0;
  GotoCell(2, line.row);
  WriteText(line.Text());
  FUZZ_CHECK(host.tones == 0);
  // Cell columns 1 to 40: the text starts at index 1 of its row. A record
  // with no text may name any row; it writes nothing, and the cursor stays.
  const int end = 1 + line.length;
  const int lastRow = line.row + end / kGfxCols;
  if (line.length > 0) {
    FUZZ_CHECK(lastRow <= kRows);
    FUZZ_CHECK(Screen().cursorRow == lastRow);
    FUZZ_CHECK(Screen().cursorCol == end % kGfxCols + 1);
  }
  for (int row = 1; row <= kRows; ++row) {
    if (line.length > 0 && row >= line.row && row <= lastRow) continue;
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
      FUZZ_CHECK(std::memcmp(Screen().pixels[y].data(), before.pixels[y].data(), kGfxWidth) == 0);
    }
  }
  for (int row = line.row; line.length > 0 && row <= lastRow; ++row) {
    for (int y = (row - 1) * 8; y < row * 8; ++y) Screen().pixels[y] = before.pixels[y];
    Screen().cellChars[row - 1] = before.cellChars[row - 1];
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string dir = (std::filesystem::temp_directory_path() / "course-screen-fuzzer-XXXXXX").string();
  FUZZ_CHECK(mkdtemp(dir.data()) != nullptr);
  g_path = dir + "/txt.dat";
  static const std::string removeAtExit = dir;
  std::atexit([] { std::filesystem::remove_all(removeAtExit); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }
  CourseFile file;
  try {
    file.OpenPath(g_path, CourseOf(data, size));
  } catch (const CourseFileError&) {
    return 0;
  }
  ToneCounter host;
  SetHost(&host);
  DrawPage();
  static DisplayModel page;
  page = Screen();
  for (int n = 0; n < kRecords; ++n) {
    try {
      ShowRecord(file.Read(n), page, host);
    } catch (const CourseFileError& e) {
      FUZZ_CHECK(e.record == n);
    }
  }
  SetHost(nullptr);
  return 0;
}
