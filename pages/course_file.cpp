#include "pages/course_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/record_ranges.h"

#ifndef TRIG_DATA_DIR
#define TRIG_DATA_DIR "/usr/local/share/trig"
#endif
// The data folder as seen from the program's folder in an installed tree,
// so that a tree moved elsewhere, or unpacked from the package into any
// folder, still finds its own course text.
#ifndef TRIG_DATA_DIR_FROM_BIN
#define TRIG_DATA_DIR_FROM_BIN "../share/trig"
#endif

namespace trig {

namespace {

constexpr const char* kFileName = "txt.dat";

std::string ExecutableDir() {
#ifdef __linux__
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash);
  }
#endif
  return {};
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Every record that some page shows, in both sections.
template <typename F>
void ForEachShownRecord(F&& f) {
  for (std::span<const RecordRange> ranges :
       {std::span<const RecordRange>(kSection1Ranges), std::span<const RecordRange>(kSection2Ranges)}) {
    for (const RecordRange& r : ranges) {
      for (int n = r.first; n <= r.last; ++n) f(n);
    }
  }
}

// The places Open looks in, in order: the current folder, the program's
// folder (a build tree), the installed tree the program sits in, and the
// folder fixed when the program was built.
std::vector<std::string> SearchPaths() {
  std::vector<std::string> paths = {kFileName};
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty()) {
    paths.push_back(exeDir + "/" + kFileName);
    paths.push_back(exeDir + "/" + TRIG_DATA_DIR_FROM_BIN + "/" + kFileName);
  }
  paths.push_back(std::string(TRIG_DATA_DIR) + "/" + kFileName);
  return paths;
}

}  // namespace

std::string CourseFileError::English() const {
  switch (kind) {
    case Kind::kMissing:
      return "the course text file txt.dat was not found (looked in: " + path + ")";
    case Kind::kUnreadable:
      return path + ": cannot be read";
    case Kind::kTooShort:
      if (record >= 0) return path + ": record " + std::to_string(record) + " is past the end of the file";
      return path + ": too short: " + std::to_string(value) + " bytes, the pages need " +
             std::to_string(kCourseFileBytes);
    case Kind::kBadLength:
      return path + ": record " + std::to_string(record) + " has a text length of " + std::to_string(value) +
             " (at most " + std::to_string(kRecordTextLength) + ")";
    case Kind::kBadRow:
      return path + ": record " + std::to_string(record) + " names row " + std::to_string(value) +
             " (rows are " + std::to_string(kFirstScreenRow) + " to " + std::to_string(kLastScreenRow) + ")";
  }
  return path;
}

void CourseFile::Open() {
  const std::vector<std::string> paths = SearchPaths();
  for (const std::string& p : paths) {
    if (Exists(p)) {
      OpenPath(p);
      return;
    }
  }
  std::string looked;
  for (const std::string& p : paths) looked += (looked.empty() ? "" : ", ") + p;
  throw CourseFileError{CourseFileError::Kind::kMissing, looked};
}

void CourseFile::OpenPath(const std::string& path) {
  using Kind = CourseFileError::Kind;
  file_.reset(std::fopen(path.c_str(), "rb"));
  path_ = path;
  if (!file_) {
    throw CourseFileError{errno == ENOENT ? Kind::kMissing : Kind::kUnreadable, path};
  }
  // Check, once, everything the pages will read, so that a damaged file is
  // reported before any page is drawn rather than half-way through one.
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file_.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file_.get())) {
    file_.reset();
    throw CourseFileError{Kind::kUnreadable, path};
  }
  if (bytes.size() < kCourseFileBytes) {
    file_.reset();
    throw CourseFileError{Kind::kTooShort, path, -1, static_cast<int>(bytes.size())};
  }
  std::optional<CourseFileError> bad;
  ForEachShownRecord([&](int n) {
    if (bad) return;
    const CourseLine line = DecodeRecord(bytes.data() + static_cast<size_t>(n) * kCourseRecordSize);
    switch (CheckRecord(line)) {
      case RecordProblem::kBadLength:
        bad = CourseFileError{Kind::kBadLength, path, n, line.length};
        break;
      case RecordProblem::kBadRow:
        bad = CourseFileError{Kind::kBadRow, path, n, line.row};
        break;
      case RecordProblem::kNone:
        break;
    }
  });
  if (bad) {
    file_.reset();
    throw *bad;
  }
}

CourseLine CourseFile::Read(int n) {
  using Kind = CourseFileError::Kind;
  unsigned char bytes[kCourseRecordSize];
  if (!file_ || n < 0 || std::fseek(file_.get(), static_cast<long>(n) * kCourseRecordSize, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, file_.get()) != sizeof bytes) {
    throw CourseFileError{Kind::kTooShort, path_, n, 0};
  }
  const CourseLine line = DecodeRecord(bytes);
  switch (CheckRecord(line)) {
    case RecordProblem::kBadLength:
      throw CourseFileError{Kind::kBadLength, path_, n, line.length};
    case RecordProblem::kBadRow:
      throw CourseFileError{Kind::kBadRow, path_, n, line.row};
    case RecordProblem::kNone:
      break;
  }
  return line;
}

}  // namespace trig
