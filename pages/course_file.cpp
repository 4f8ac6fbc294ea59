// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/course_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/course_data.h"
#include "pages/course.h"
#include "pages/file_places.h"
#include "text/cp862.h"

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

// Every record that some page of the course shows.
template <typename F>
void ForEachShownRecord(const CourseData& course, F&& f) {
  for (const SectionData& section : course.sections) {
    for (const PageData& page : section.pages) {
      if (page.kind == PageData::Kind::kClosing) continue;
      for (int n = page.firstRecord; n <= page.lastRecord; ++n) f(n);
    }
  }
}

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

// Reads up to `size` bytes at `offset`, as many as the file has there;
// -1 (errno set) on a read error.
ssize_t ReadAt(int fd, unsigned char* bytes, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

std::vector<std::string> DataFolders() {
  std::vector<std::string> folders = {""};
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty()) {
    folders.push_back(exeDir);
    folders.push_back(exeDir + "/" + TRIG_DATA_DIR_FROM_BIN);
  }
  folders.push_back(TRIG_DATA_DIR);
  return folders;
}

std::string DescribeFileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

namespace {

// What is wrong with record n of the file at `path`, if anything.
std::optional<CourseFileError> RecordError(const std::string& path, int n, const CourseLine& line) {
  using Kind = CourseFileError::Kind;
  switch (CheckRecord(line)) {
    case RecordProblem::kBadLength:
      return CourseFileError{Kind::kBadLength, path, n, line.length};
    case RecordProblem::kBadRow:
      return CourseFileError{Kind::kBadRow, path, n, line.row};
    case RecordProblem::kControlByte: {
      const int at = FirstControlByte(line);
      return CourseFileError{Kind::kControlByte,
                             path,
                             n,
                             static_cast<uint8_t>(line.text[static_cast<size_t>(at)]),
                             "",
                             {},
                             at + 1};
    }
    case RecordProblem::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::string CourseFileError::English() const {
  const std::string file = cp862::EscapeControls(path);
  switch (kind) {
    case Kind::kMissing: {
      std::string places;
      for (const std::string& p : looked) places += (places.empty() ? "" : ", ") + cp862::EscapeControls(p);
      const bool compiled = path.ends_with("course.dat");
      return std::string(compiled ? "the compiled course course.dat" : "the course text file txt.dat") +
             " was not found (looked in: " + places + ")";
    }
    case Kind::kUnreadable:
      return file + ": cannot be read: " + reason;
    case Kind::kNotAFile:
      return file + ": is " + reason + ", not a regular file";
    case Kind::kTooShort:
      if (record >= 0) return file + ": record " + std::to_string(record) + " is past the end of the file";
      return file + ": too short: " + std::to_string(value) + " bytes, the pages need " +
             std::to_string(needed);
    case Kind::kBadCourse:
      return file + ": cannot be used: " + reason;
    case Kind::kMismatch:
      return file + ": does not match the compiled course (" + reason +
             "): compile the course again so that the two files come from one build";
    case Kind::kBadLength:
      return file + ": record " + std::to_string(record) + " has a text length of " + std::to_string(value) +
             " (at most " + std::to_string(kRecordTextLength) + ", " +
             std::to_string(MaxRecordLength(kLastScreenRow)) + " on row " + std::to_string(kLastScreenRow) +
             ")";
    case Kind::kControlByte:
      return file + ": record " + std::to_string(record) + " holds byte " + std::to_string(value) +
             " at character " + std::to_string(at) +
             ", which the screen acts on (bell, back, line feed or return) instead of showing";
    case Kind::kBadRow:
      return file + ": record " + std::to_string(record) + " names row " + std::to_string(value) +
             " (rows are " + std::to_string(kFirstScreenRow) + " to " + std::to_string(kLastScreenRow) + ")";
  }
  return file;
}

CourseFile::Descriptor& CourseFile::Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

CourseFile::Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

void CourseFile::Open(const CourseData& course) {
  const std::vector<std::string> paths = CourseSearchPaths("txt.dat");
  for (const std::string& p : paths) {
    if (Exists(p)) {
      OpenPath(p, course);
      return;
    }
  }
  throw CourseFileError{CourseFileError::Kind::kMissing, paths.front(), -1, 0, "", paths};
}

void CourseFile::OpenPath(const std::string& path, const CourseData& course) {
  file_ = Descriptor();
  path_ = path;
  try {
    OpenChecked(path, course);
  } catch (const std::bad_alloc&) {
    file_ = Descriptor();
    throw CourseFileError{CourseFileError::Kind::kUnreadable, path, -1, 0, "out of memory"};
  } catch (const CourseFileError&) {
    file_ = Descriptor();
    throw;
  }
}

void CourseFile::OpenChecked(const std::string& path, const CourseData& course) {
  using Kind = CourseFileError::Kind;
  // What the path is, before anything opens it: opening a FIFO would wait
  // for a writer, and a device could give bytes without end.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    throw CourseFileError{
        error == ENOENT ? Kind::kMissing : Kind::kUnreadable, path, -1, 0, std::strerror(error), {path}};
  }
  if (!S_ISREG(st.st_mode)) throw CourseFileError{Kind::kNotAFile, path, -1, 0, DescribeFileKind(st.st_mode)};
  // Non-blocking, and checked again once open, in case the path was
  // changed into something else meanwhile.
  file_ = Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file_.get() < 0 || ::fstat(file_.get(), &st) != 0) {
    throw CourseFileError{Kind::kUnreadable, path, -1, 0, std::strerror(errno)};
  }
  if (!S_ISREG(st.st_mode)) throw CourseFileError{Kind::kNotAFile, path, -1, 0, DescribeFileKind(st.st_mode)};

  // Check, once, everything the pages will read, so that a damaged file is
  // reported before any page is drawn rather than half-way through one.
  // Only the course's records are read, however long the file is.
  const size_t needed = static_cast<size_t>(course.recordCount) * kCourseRecordSize;
  std::vector<unsigned char> bytes(needed);
  const ssize_t got = ReadAt(file_.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) throw CourseFileError{Kind::kUnreadable, path, -1, 0, std::strerror(errno)};
  if (static_cast<size_t>(got) < needed) {
    CourseFileError e{Kind::kTooShort, path, -1, static_cast<int>(got)};
    e.needed = static_cast<int>(needed);
    throw e;
  }
  std::optional<CourseFileError> bad;
  ForEachShownRecord(course, [&](int n) {
    if (!bad)
      bad = RecordError(path, n, DecodeRecord(bytes.data() + static_cast<size_t>(n) * kCourseRecordSize));
  });
  if (bad) throw *bad;
  // Sound records, but are they the ones this course was compiled with?
  // Only the course's records count, as for the checks above: bytes past
  // them are no part of the course.
  const std::string_view records(reinterpret_cast<const char*>(bytes.data()), needed);
  if (needed != course.txtDatSize || Crc32(records) != course.txtDatCrc) {
    throw CourseFileError{Kind::kMismatch, path, -1, 0,
                          needed != course.txtDatSize
                              ? "the course has " + std::to_string(needed) +
                                    " bytes of records, it was compiled with " +
                                    std::to_string(course.txtDatSize)
                              : "its records differ from those the course was compiled with"};
  }
}

CourseLine CourseFile::Read(int n) {
  using Kind = CourseFileError::Kind;
  // Straight from the file, with no buffer of our own: the page shows what
  // the file holds now.
  unsigned char bytes[kCourseRecordSize];
  if (file_.get() < 0 || n < 0) throw CourseFileError{Kind::kTooShort, path_, n, 0};
  const ssize_t got = ReadAt(file_.get(), bytes, sizeof bytes, static_cast<off_t>(n) * kCourseRecordSize);
  if (got < 0) throw CourseFileError{Kind::kUnreadable, path_, n, 0, std::strerror(errno)};
  if (static_cast<size_t>(got) < sizeof bytes)
    throw CourseFileError{Kind::kTooShort, path_, n, static_cast<int>(got)};
  const CourseLine line = DecodeRecord(bytes);
  if (std::optional<CourseFileError> bad = RecordError(path_, n, line)) throw *bad;
  return line;
}

}  // namespace trig
