// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the course file reader with the bytes as txt.dat: opened and
// checked, then every record read, then the file cut short under the open
// reader and every record read again. A record is given only when the file
// holds all of it, and then with a length the screen can show; anything
// else is a CourseFileError, never a crash.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "format/course_data.h"
#include "format/course_record.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_course.h"
#include "pages/course_file.h"

using namespace trig;
using trig::fuzz::CourseOf;
using trig::fuzz::kFileBytes;
using trig::fuzz::kRecords;

namespace {

std::string g_path;

void ReadEveryRecord(CourseFile& file, size_t size) {
  for (int n = 0; n < kRecords; ++n) {
    const bool whole = (static_cast<size_t>(n) + 1) * kCourseRecordSize <= size;
    try {
      const CourseLine line = file.Read(n);
      FUZZ_CHECK(whole);
      FUZZ_CHECK(line.length <= kRecordTextLength);
    } catch (const CourseFileError& e) {
      FUZZ_CHECK(e.record == n);
      if (!whole) FUZZ_CHECK(e.kind == CourseFileError::Kind::kTooShort);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder of our own for the file, removed when the fuzzer ends.
  std::string dir = (std::filesystem::temp_directory_path() / "course-file-fuzzer-XXXXXX").string();
  FUZZ_CHECK(mkdtemp(dir.data()) != nullptr);
  g_path = dir + "/txt.dat";
  static const std::string removeAtExit = dir;
  std::atexit([] { std::filesystem::remove_all(removeAtExit); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);

  CourseFile file;
  try {
    file.OpenPath(g_path, CourseOf(data, size));
  } catch (const CourseFileError& e) {
    FUZZ_CHECK(e.kind != CourseFileError::Kind::kMissing && e.kind != CourseFileError::Kind::kNotAFile);
    FUZZ_CHECK(!e.English().empty());
    return 0;
  }
  FUZZ_CHECK(size >= kFileBytes);
  ReadEveryRecord(file, size);
  // Cut short while open, to a length the bytes choose.
  const size_t cut = size == 0 ? 0 : data[0] * kFileBytes / 256;
  FUZZ_CHECK(::truncate(g_path.c_str(), static_cast<off_t>(cut)) == 0);
  ReadEveryRecord(file, cut);
  return 0;
}
