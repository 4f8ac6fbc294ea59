// The course text file "txt.dat" as a section reads it: found, checked
// once when the section opens, and read one record at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "format/course_record.h"

namespace trig {

// Why a course file cannot be used: what, where, and for the student.
struct CourseFileError {
  enum class Kind { kMissing, kUnreadable, kTooShort, kBadLength, kBadRow } kind;
  std::string path;             // the file, or the places looked in
  int record = -1;              // the bad record, if any
  int value = 0;                // the bad length or row
  std::string English() const;  // one line for stderr
};

// The open course file of a section. Opened once per entry into a section
// and closed when the section's state is discarded.
class CourseFile {
 public:
  CourseFile() = default;
  CourseFile(CourseFile&&) = default;
  CourseFile& operator=(CourseFile&&) = default;

  // Opens "txt.dat", looking in the current directory first, then next to
  // the program, then in the installed data directory, and checks every
  // record that a page shows. Throws CourseFileError.
  void Open();
  // Opens one given file and checks it. Throws CourseFileError.
  void OpenPath(const std::string& path);

  // Reads record n. Throws CourseFileError if the file cannot give it.
  CourseLine Read(int n);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string path_;
};

}  // namespace trig
