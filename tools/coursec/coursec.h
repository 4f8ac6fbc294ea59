// SPDX-License-Identifier: GPL-3.0-or-later
// The course-text compiler: page sources in course/ to txt.dat.
//
// Each course/sectionN/pageNN.txt holds the running text of one page in
// logical order (UTF-8). Compiling a line parses `ROW [at COL] [ltr] | TEXT`,
// orders the text for display with FriBidi, blanks the cells of `{...}`
// placeholders, places it on the 40-column screen and encodes it in code
// page 862. The page's lines become its records of txt.dat in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/course_data.h"
#include "format/course_record.h"

namespace trig::coursec {

// Text may use screen columns 2 to 39; a record's text starts at column 2.
inline constexpr int kFirstColumn = 2;
inline constexpr int kLastColumn = 39;
inline constexpr int kScreenColumns = 40;
// Rows 1 to 3 hold the page header, row 23 the navigation prompt.
inline constexpr int kFirstRow = 4;
inline constexpr int kLastRow = 22;

// A refusal, with the source place it refers to.
struct Diagnostic {
  std::string file;
  int line = 0;
  std::string message;

  // "file:line: message".
  std::string ToString() const;
};

// One line of course text as written, before any ordering or placement.
struct SourceLine {
  int line = 0;        // 1-based line number in the file
  bool valid = false;  // false when the line could not be parsed
  int row = 0;
  std::optional<int> column;  // from `at COL`; flush right without it
  bool ltr = false;
  std::u32string text;  // after "| ", trailing blanks dropped
};

// Where one cell of a placeholder lands on the screen.
struct PlaceholderCell {
  int column = 0;   // screen column, 2 to 39
  char32_t ch = 0;  // the character of the content shown there
};

struct Placeholder {
  std::string content;                 // between the braces, as written
  std::vector<PlaceholderCell> cells;  // ordered by column, left to right
};

// One line of course text in its screen form: what goes into a record,
// plus where its placeholders land.
struct CompiledLine {
  int page = 0;
  int record = -1;  // -1 when the page has no records
  int row = 0;
  int startColumn = 0;  // screen column of text[0]
  // Code page 862 bytes in display order, from startColumn on;
  // placeholder cells are blanks (code 32).
  std::string text;
  std::vector<Placeholder> placeholders;
  std::string logical;  // the text as written (UTF-8, braces taken out), as it is read
  bool ltr = false;     // written with `ltr`
  std::string file;     // where the line was written
  int line = 0;

  // The record's text bytes: (startColumn - 2) blanks, then `text`.
  std::string RecordText() const;
};

// Splits a page source into its lines of course text. Handles a UTF-8
// byte order mark, CRLF line ends and a missing final newline; comments
// (`#`) and blank lines are skipped. Lines that cannot be parsed are kept
// with valid == false, after their error has been added to `errors`, so
// that the page's line count stays right.
std::vector<SourceLine> ParsePageSource(std::string_view file, std::string_view contents,
                                        std::vector<Diagnostic>& errors);

// Logical to display order with the Unicode bidirectional algorithm,
// mirroring brackets inside right-to-left runs. `logicalIndex[i]`
// is the logical index of display cell i.
struct DisplayOrder {
  std::u32string visual;
  std::vector<int> logicalIndex;
};
DisplayOrder ToDisplayOrder(std::u32string_view logical, bool ltr);

// Code page 862's back quote, which shows the minute mark unless a course
// says otherwise (ScreenCode).
inline constexpr uint8_t kBackQuote = 96;

// Orders, blanks placeholders, places and encodes one parsed line; page
// and record are left for the caller. Returns nullopt after adding errors.
// Compiles one line of page text; `rightToLeft` is the course's direction,
// which sets the paragraph direction and the side a line is flush to, and
// `minuteCode` the code that shows the minute mark (see ScreenCode).
std::optional<CompiledLine> CompileLine(const SourceLine& source, std::string_view file,
                                        std::vector<Diagnostic>& errors, bool rightToLeft = true,
                                        uint8_t minuteCode = kBackQuote);

// The code that shows `c` on the screen: code page 862's, except that a
// course may show its minute mark (the prime, the back quote and the
// look-alikes that code page 862 reads as the back quote) as another code:
// `minute-mark '` in course.txt shows it as the apostrophe, whose glyph
// leans like a printed prime.
std::optional<uint8_t> ScreenCode(char32_t c, uint8_t minuteCode);

// Why character `c` cannot stand in a course text ("'x' (U+...) is not in
// code page 862; ..."), or nothing when it can.
std::optional<std::string> RefusedCharacter(char32_t c);
std::string MissingCharacter(char32_t c);

// The page that a file name such as "page07.txt" stands for.
std::optional<int> PageFromFileName(std::string_view name);

// The lines of text of a page file, its drawing steps left out: every line
// that starts with a word when `drawingChecked` (the caller reports those),
// else only those that start with a step's name.
std::vector<CompiledLine> CompilePageText(const std::string& file, std::string_view contents,
                                          bool rightToLeft, std::vector<Diagnostic>& errors,
                                          bool drawingChecked = false, uint8_t minuteCode = kBackQuote);

struct CourseCompile {
  std::vector<CompiledLine> lines;  // every text page's, with their records
  CourseData course;                // everything else (txt.dat's size and check not yet set)
  std::vector<Diagnostic> errors;
  // What a reader of the screen would miss: a figure with no description,
  // a stacked fraction or a line in display order with no reading form.
  // The course compiles all the same.
  std::vector<Diagnostic> readingGaps;
};

// Compiles courseDir/section1/pageNN.txt and courseDir/section2/pageNN.txt.
CourseCompile CompileCourse(const std::filesystem::path& courseDir);

// The 679 records of txt.dat; records of no compiled line stay all zero.
// txt.dat of `recordCount` records holding `lines`.
std::string BuildTxtDat(std::span<const CompiledLine> lines, int recordCount);

// One record of a txt.dat as read back.
struct Record {
  int number = 0;
  int length = 0;
  int row = 0;
  std::string text;  // the `length` code page 862 bytes
};

// Reads txt.dat bytes into records. Checks the size and each record's
// length; returns false with readable messages in `errors` if anything is
// wrong. A file of the wrong size gives no records; otherwise the sound
// records are still returned.
bool ReadTxtDat(std::string_view bytes, std::vector<Record>& records, std::vector<std::string>& errors);

// "a directory", "a FIFO", "a character device", "a symbolic link"...: the
// kind of file an st_mode describes.
std::string DescribeFileType(unsigned mode);

// Reads the whole of a regular file. Anything else (a directory, a FIFO, a
// device, a link to one) is refused without blocking; `error` then says
// what it is, or the system's reason.
bool ReadRegularFile(const std::filesystem::path& path, std::string& contents, std::string& error);

// True when `path` may be written as coursec's output: it is absent, or a
// regular file (not a link to one). Otherwise `error` names it and says
// what it is.
bool CheckOutputPath(const std::filesystem::path& path, std::string& error);

// Writes `bytes` to a new temporary file beside `path`, flushes it to the
// disk and renames it over `path`, so that `path` is either the old file or
// the whole new one. Refuses an output that CheckOutputPath refuses. On any
// failure the old file stays as it was, no temporary file is left, and
// `error` gives the system's reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Several files written as WriteFileAtomically writes one: every one of
// them whole on the disk before the first takes its old file's place.
struct FileToWrite {
  std::filesystem::path path;
  std::string_view bytes;
};
bool WriteFilesAtomically(std::span<const FileToWrite> files, std::string& error);

// A readable listing: record number, row and text, one record a line,
// records that are all empty left out.
std::string FormatDump(std::span<const Record> records);

// For each line a column ruler and the 40-column row as it will appear
// (frame columns 1 and 40 as '|'), a '^' under each placeholder cell and
// the list of placeholders with their columns.
std::string FormatPreview(std::span<const CompiledLine> lines);

// The page of `pageFile`, in its course folder, drawn as the program shows
// it: the screen's cells in `picture`, and its 4:3 picture at three times
// the screen's size in `pngPath` unless that is empty. False, with the
// reasons in `errors`, when the course does not compile or the page is not
// one of its pages.
bool PreviewPagePicture(const std::filesystem::path& pageFile, const std::string& pngPath,
                        std::string& picture, std::vector<Diagnostic>& errors);

// The command line: --out FILE COURSE_DIR, --preview FILE..., --dump FILE.
// Returns the exit status.
int RunCoursec(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace trig::coursec
