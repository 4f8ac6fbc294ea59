#include "pages/course_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "content/record_ranges.h"

#ifndef TRIG_DATA_DIR
#define TRIG_DATA_DIR "/usr/local/share/trig"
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
  for (std::span<const RecordRange> ranges : {std::span<const RecordRange>(kSection1Ranges),
                                               std::span<const RecordRange>(kSection2Ranges)}) {
    for (const RecordRange& r : ranges) {
      for (int n = r.first; n <= r.last; ++n) f(n);
    }
  }
}

}  // namespace

CourseLine DecodeCourseLine(const unsigned char* bytes) {
  CourseLine line;
  line.length = bytes[0];
  std::memcpy(line.text.data(), bytes + 1, line.text.size());
  // The row is little-endian on disk whatever the machine.
  line.row = static_cast<int16_t>(static_cast<uint16_t>(bytes[41] | (bytes[42] << 8)));
  return line;
}

std::string CourseFileError::English() const {
  switch (kind) {
    case Kind::kMissing: return "the course text file txt.dat was not found (looked in: " + path + ")";
    case Kind::kUnreadable: return path + ": cannot be read";
    case Kind::kTooShort:
      if (record >= 0) return path + ": record " + std::to_string(record) + " is past the end of the file";
      return path + ": too short: " + std::to_string(value) + " bytes, the pages need " +
             std::to_string(kCourseRecordCount * kCourseRecordSize);
    case Kind::kBadLength:
      return path + ": record " + std::to_string(record) + " has a text length of " +
             std::to_string(value) + " (at most 40)";
    case Kind::kBadRow:
      return path + ": record " + std::to_string(record) + " names row " + std::to_string(value) +
             " (rows are 1 to 25)";
  }
  return path;
}

std::vector<std::string> CourseFile::SearchPaths() {
  std::vector<std::string> paths = {kFileName};
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty()) paths.push_back(exeDir + "/" + kFileName);
  paths.push_back(std::string(TRIG_DATA_DIR) + "/" + kFileName);
  return paths;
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
  while ((got = std::fread(chunk, 1, sizeof chunk, file_.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file_.get())) {
    file_.reset();
    throw CourseFileError{Kind::kUnreadable, path};
  }
  if (bytes.size() < static_cast<size_t>(kCourseRecordCount) * kCourseRecordSize) {
    file_.reset();
    throw CourseFileError{Kind::kTooShort, path, -1, static_cast<int>(bytes.size())};
  }
  std::optional<CourseFileError> bad;
  ForEachShownRecord([&](int n) {
    if (bad) return;
    const CourseLine line = DecodeCourseLine(bytes.data() + static_cast<size_t>(n) * kCourseRecordSize);
    if (line.length > 40) {
      bad = CourseFileError{Kind::kBadLength, path, n, line.length};
    } else if (line.length > 0 && (line.row < 1 || line.row > 25)) {
      // A record with no text writes nothing wherever its row points.
      bad = CourseFileError{Kind::kBadRow, path, n, line.row};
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
  if (!file_ || n < 0 ||
      std::fseek(file_.get(), static_cast<long>(n) * kCourseRecordSize, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, file_.get()) != sizeof bytes) {
    throw CourseFileError{Kind::kTooShort, path_, n, 0};
  }
  CourseLine line = DecodeCourseLine(bytes);
  if (line.length > 40) throw CourseFileError{Kind::kBadLength, path_, n, line.length};
  if (line.length > 0 && (line.row < 1 || line.row > 25)) throw CourseFileError{Kind::kBadRow, path_, n, line.row};
  return line;
}

}  // namespace trig
