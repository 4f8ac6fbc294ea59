// SPDX-License-Identifier: GPL-3.0-or-later
// The course text file "txt.dat" as a section reads it: found, checked
// once when the section opens, and read one record at a time, from the file
// itself each time a page shows it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "format/course_record.h"

namespace trig {
struct CourseData;
}

namespace trig {

// Why a course file cannot be used: what, where, and for the student.
struct CourseFileError {
  enum class Kind {
    kMissing,
    kUnreadable,
    kNotAFile,
    kTooShort,
    kBadLength,
    kBadRow,
    kControlByte,
    kBadCourse,  // course.dat damaged, of another version, or not one
    kMismatch,   // txt.dat sound but not the one course.dat was compiled with
  } kind;
  std::string path;                      // the file (kMissing: the first place looked in)
  int record = -1;                       // the bad record, if any
  int value = 0;                         // the bad length, row or byte, or the bytes the file has
  std::string reason = {};               // kUnreadable: the system's reason; kNotAFile: what it is
  std::vector<std::string> looked = {};  // kMissing: every place looked in, in order
  int at = 0;                            // kControlByte: the byte's place in the text, from 1
  int needed = 0;                        // kTooShort: the bytes the course's records take
  std::string English() const;           // one line for stderr, control characters escaped
};

// The open course file of a section. Opened once per entry into a section
// and closed when the section's state is discarded.
class CourseFile {
 public:
  CourseFile() = default;
  CourseFile(CourseFile&&) = default;
  CourseFile& operator=(CourseFile&&) = default;

  // Opens the chosen course's "txt.dat", looking where CourseSearchPaths
  // says, checks every record that a page of `course` shows and that the
  // file is the one `course` was compiled with. Throws CourseFileError.
  void Open(const CourseData& course);
  // Opens one given file and checks it. Only a regular file is opened (a
  // FIFO, a device or a directory is refused without waiting on it), and
  // only the bytes of the course's records are read. Throws CourseFileError,
  // for running out of memory too.
  void OpenPath(const std::string& path, const CourseData& course);

  // Reads record n from the file, as it is now. Throws CourseFileError if
  // the file cannot give it (kTooShort with the record when it lies past
  // the end of the file).
  CourseLine Read(int n);

 private:
  // The file descriptor, closed when the file goes.
  class Descriptor {
   public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor();
    int get() const { return fd_; }

   private:
    int fd_ = -1;
  };

  void OpenChecked(const std::string& path, const CourseData& course);

  Descriptor file_;
  std::string path_;
};

}  // namespace trig
