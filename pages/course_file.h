// The course text file "txt.dat": fixed 43-byte records, each one line of
// course text with the screen row it goes on.
//
// Record n starts at byte 43 n: a length byte (0 to 40), 40 bytes of code
// page 862 text in display order (only the first `length` count), and the
// row as a 16-bit little-endian signed number.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace trig {

struct CourseLine {
  uint8_t length = 0;
  std::array<char, 40> text{};
  int16_t row = 0;
};

// Decodes one 43-byte record (no checks).
CourseLine DecodeCourseLine(const unsigned char* bytes);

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

  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // Opens "txt.dat", looking in the current directory first, then next to
  // the program, then in the installed data directory, and checks every
  // record that a page shows. Throws CourseFileError.
  void Open();
  // Opens one given file and checks it. Throws CourseFileError.
  void OpenPath(const std::string& path);
  void Close() { file_.reset(); }

  // Reads record n. Throws CourseFileError if the file cannot give it.
  CourseLine Read(int n);

  // The places Open looks in, in order.
  static std::vector<std::string> SearchPaths();

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string path_;
};

}  // namespace trig
