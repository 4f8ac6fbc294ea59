// SPDX-License-Identifier: GPL-3.0-or-later
// The booklet: the course walked screen by screen (shell/course_walk.h),
// each screen saved as a picture and read as text, and the pages put
// together as one HTML document and one text file.
//
// The text of every page is the screen's own, read row by row in reading
// order (screen/reading_text.h), so it says exactly what the student sees,
// marks written by the page's drawing included. The page header (chapter
// and page number) becomes the page's heading, and the navigation prompt,
// which means nothing on paper, is left out.
//
// The Hebrew of this file is in logical order: it goes to HTML and text
// files, not to the screen.

#include "app/export.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "hosts/headless/png_writer.h"
#include "pages/course_file.h"
#include "screen/display.h"
#include "screen/host.h"
#include "screen/picture.h"
#include "screen/reading_text.h"
#include "shell/course_walk.h"
#include "text/cp862.h"

namespace trig {

namespace fs = std::filesystem;

namespace {

// Marks index.html as a booklet this program wrote, so that an export may
// replace an earlier one and nothing else.
constexpr std::string_view kGenerator = "trig --export";

constexpr std::string_view kBookTitle = "טריגונומטריה";
constexpr std::string_view kBookSubtitle = "הקורס כחוברת";
constexpr std::string_view kSectionNames[] = {"חלק א׳", "חלק ב׳"};

// The rows of a page that hold its text: below the header (row 2) and
// above the navigation prompt (row 23).
constexpr int kFirstTextRow = 3;
constexpr int kLastTextRow = 22;

struct BookletPage {
  CourseScreen::Kind kind = CourseScreen::Kind::kText;
  int section = 0;
  int page = 0;
  int chapter = 0;  // a card's chapter
  std::string id;
  std::string picture;
  PictureSize size;
  // The text, paragraph by paragraph (rows next to each other), line by line.
  std::vector<std::vector<std::string>> paragraphs;
  // The labels of its figure, from the right and from the top.
  std::vector<std::string> labels;
};

std::string SectionName(int section) { return std::string(kSectionNames[section == 2 ? 1 : 0]); }

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// One row of `model` in reading order, tidied, or empty.
std::string ReadRow(const DisplayModel& model, int row) {
  static DisplayModel one;
  one = model;
  for (int r = 0; r < kRows; ++r) {
    if (r == row - 1) continue;
    one.cellChars[r].fill(-1);
    one.chars[r].fill(' ');
  }
  const std::vector<std::string> lines = ReadingLines(one);
  return lines.empty() ? std::string() : lines.front();
}

// A row that holds only figure labels: single characters apart ("A   C",
// "α"). Such a row says nothing read as text; its labels go into the
// picture's description instead.
bool IsLabelRow(std::string_view line) {
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    // One UTF-8 character: a lead byte and its continuation bytes.
    size_t characters = 0;
    for (size_t i = start; i < end; ++i) characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    if (characters != 1) return false;
    start = end + 1;
  }
  return true;
}

// The text of a screen's rows `firstRow` to `lastRow`, paragraph by
// paragraph (rows next to each other). Rows of figure labels go to
// `labels` instead, unless a course line is on them (`courseRows`).
void ReadScreen(const DisplayModel& model, int firstRow, int lastRow, const std::vector<bool>& courseRows,
                BookletPage& page) {
  int lastTextRow = -10;
  for (int row = firstRow; row <= lastRow; ++row) {
    std::string line = ReadRow(model, row);
    if (line.empty()) continue;
    if (!courseRows[static_cast<size_t>(row)] && IsLabelRow(line)) {
      size_t start = 0;
      while (start < line.size()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        page.labels.push_back(line.substr(start, end - start));
        start = end + 1;
      }
      continue;
    }
    if (row != lastTextRow + 1 || page.paragraphs.empty()) page.paragraphs.emplace_back();
    page.paragraphs.back().push_back(std::move(line));
    lastTextRow = row;
  }
}

bool HasHebrew(std::string_view utf8) {
  // The Hebrew letters are U+05D0 to U+05EA: 0xD7 0x90 to 0xD7 0xAA.
  for (size_t i = 0; i + 1 < utf8.size(); ++i) {
    const auto a = static_cast<unsigned char>(utf8[i]);
    const auto b = static_cast<unsigned char>(utf8[i + 1]);
    if (a == 0xD7 && b >= 0x90 && b <= 0xAA) return true;
  }
  return false;
}

std::string Html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// ---- What each page is called -------------------------------------------

class Naming {
 public:
  Naming() : chapters_(CourseChapters()) {}

  const std::vector<ChapterHeading>& chapters() const { return chapters_; }

  const ChapterHeading* Chapter(int section, int number) const {
    for (const ChapterHeading& c : chapters_) {
      if (c.section == section && c.number == number) return &c;
    }
    return nullptr;
  }

  static std::string ChapterTitle(const ChapterHeading& c) {
    return "פרק " + std::to_string(c.number) + ": " + c.name;
  }

  // "חלק א׳ · פרק 2: פתרון משולשים ישרי זוית · דף 25", and the like.
  std::string Heading(const BookletPage& p) const {
    std::string where = SectionName(p.section);
    if (p.kind == CourseScreen::Kind::kCard) {
      if (const ChapterHeading* c = Chapter(p.section, p.chapter)) where += " · " + ChapterTitle(*c);
      return where + " · כרטיס הפתיחה של הפרק";
    }
    if (p.kind == CourseScreen::Kind::kClosing) return where + " · סיום החלק · דף " + std::to_string(p.page);
    if (const ChapterHeading* c = ChapterOf(chapters_, p.section, p.page, false)) {
      where += " · " + ChapterTitle(*c);
      if (const ChapterHeading* sub = ChapterOf(chapters_, p.section, p.page, true))
        where += " · " + sub->name;
    }
    where += " · דף " + std::to_string(p.page);
    if (p.kind == CourseScreen::Kind::kDrill) where += " · תרגילים";
    return where;
  }

  // The picture's text alternative: what it is and the labels of its
  // figure; the page's text follows it.
  std::string Alt(const BookletPage& p) const {
    std::string alt = What(p);
    if (!p.labels.empty()) {
      alt += " בשרטוט מסומנים:";
      for (size_t i = 0; i < p.labels.size(); ++i) alt += (i == 0 ? " " : ", ") + p.labels[i];
      alt += ".";
    }
    return alt;
  }

 private:
  static std::string What(const BookletPage& p) {
    const std::string page = std::to_string(p.page);
    switch (p.kind) {
      case CourseScreen::Kind::kCard:
        return "המסך של כרטיס הפתיחה של פרק " + std::to_string(p.chapter) + "; הכתוב בו מופיע מתחת לתמונה.";
      case CourseScreen::Kind::kDrill:
        return "המסך של דף התרגילים " + page + " עם השאלה הראשונה ושדה התשובה; השאלה מופיעה מתחת לתמונה.";
      case CourseScreen::Kind::kClosing:
        return "המסך של דף הסיום " + page + "; הכתוב בו מופיע מתחת לתמונה.";
      case CourseScreen::Kind::kText:
        break;
    }
    return "המסך של דף " + page + "; הטקסט שלו מופיע מתחת לתמונה.";
  }

  std::vector<ChapterHeading> chapters_;
};

// ---- The HTML -----------------------------------------------------------

constexpr std::string_view kStyle = R"(
  :root { color-scheme: light; }
  body { margin: 0 auto; max-width: 62rem; padding: 1rem 1.5rem 3rem;
         font: 1.125rem/1.6 "DejaVu Sans", "Noto Sans Hebrew", Arial, sans-serif;
         color: #111; background: #fff; }
  h1 { font-size: 2.2rem; margin: 0.5rem 0 0; }
  .subtitle { font-size: 1.4rem; margin: 0 0 1rem; }
  h2 { font-size: 1.6rem; border-bottom: 2px solid #444; margin: 2.5rem 0 1rem; }
  .toc h2 { border: 0; margin-top: 1.5rem; }
  .toc h3 { font-size: 1.25rem; margin: 1rem 0 0.3rem; }
  .toc ol { margin: 0.2rem 0; padding-inline-start: 1.6rem; }
  .toc .pages { font-size: 0.9rem; color: #333; }
  .toc .pages a { display: inline-block; min-width: 1.6em; text-align: center; }
  .sheet { margin: 2.5rem 0; }
  .sheet h3 { font-size: 1.15rem; margin: 0 0 0.5rem; }
  .sheet h3 .num { font-weight: bold; }
  figure { margin: 0; }
  figure img { display: block; max-width: 100%; height: auto; image-rendering: pixelated;
               border: 1px solid #888; }
  .text { margin-top: 0.6rem; }
  .text p { margin: 0 0 0.5rem; }
  .text .line { display: block; text-align: right; unicode-bidi: isolate; }
  a { color: #0645ad; }
  @page { size: A4 portrait; margin: 12mm 14mm 14mm;
          @bottom-center { content: "עמוד " counter(page) " מתוך " counter(pages);
                           font: 9pt "DejaVu Sans", Arial, sans-serif; } }
  @media print {
    body { max-width: none; padding: 0; font-size: 11pt; line-height: 1.35; }
    a { color: inherit; text-decoration: none; }
    h2.section { break-before: page; break-after: avoid; margin: 0 0 3mm; font-size: 15pt; }
    .sheet { break-before: page; break-inside: avoid; margin: 0; }
    h2.section + .sheet { break-before: auto; }
    .sheet h3 { font-size: 12pt; margin-bottom: 3mm; }
    figure img { width: 168mm; height: 126mm; max-width: 100%; }
    .text { margin-top: 3mm; }
    .text p { margin: 0 0 1.6mm; }
    .toc { break-after: page; }
    .toc .pages { font-size: 9pt; }
  }
)";

void WriteToc(std::ostream& out, const Naming& naming, const std::vector<BookletPage>& pages) {
  out << "<nav class=\"toc\" aria-labelledby=\"toc\">\n<h2 id=\"toc\">תוכן העניינים</h2>\n";
  for (const Section* section : CourseSections()) {
    const int s = section->number;
    out << "<h3>" << Html(SectionName(s)) << "</h3>\n<ol>\n";
    std::vector<const ChapterHeading*> chapters;
    for (const ChapterHeading& c : naming.chapters()) {
      if (c.section == s && c.parent == 0) chapters.push_back(&c);
    }
    for (size_t i = 0; i < chapters.size(); ++i) {
      const ChapterHeading& c = *chapters[i];
      const int last = i + 1 < chapters.size() ? chapters[i + 1]->page - 1 : LastPage(*section) - 1;
      // The chapter leads to its card where it has one.
      std::string target = "s" + std::to_string(s) + "-p" + TwoDigits(c.page);
      for (const BookletPage& p : pages) {
        if (p.kind == CourseScreen::Kind::kCard && p.section == s && p.chapter == c.number) target = p.id;
      }
      out << "<li><a href=\"#" << target << "\">" << Html(Naming::ChapterTitle(c)) << "</a>";
      out << " <span class=\"pages\">(דפים " << c.page << "–" << last << ")</span>\n";
      out << "<div class=\"pages\">דפים:";
      for (const BookletPage& p : pages) {
        if (p.section != s || p.kind == CourseScreen::Kind::kCard || p.page < c.page || p.page > last)
          continue;
        out << " <a href=\"#" << p.id << "\">" << p.page << "</a>";
      }
      out << "</div>\n";
      bool subs = false;
      for (const ChapterHeading& sub : naming.chapters()) {
        if (sub.section != s || sub.parent != c.number) continue;
        if (!subs) out << "<ol>\n";
        subs = true;
        out << "<li><a href=\"#s" << s << "-p" << TwoDigits(sub.page) << "\">" << Html(sub.name)
            << "</a> <span class=\"pages\">(דף " << sub.page << ")</span></li>\n";
      }
      if (subs) out << "</ol>\n";
      out << "</li>\n";
    }
    out << "<li><a href=\"#s" << s << "-p" << TwoDigits(LastPage(*section)) << "\">סיום החלק</a> <span "
        << "class=\"pages\">(דף " << LastPage(*section) << ")</span></li>\n</ol>\n";
  }
  out << "</nav>\n";
}

void WriteSheet(std::ostream& out, const Naming& naming, const BookletPage& p) {
  out << "<article class=\"sheet\" id=\"" << p.id << "\" aria-labelledby=\"" << p.id << "-h\">\n";
  out << "<h3 id=\"" << p.id << "-h\">" << Html(naming.Heading(p)) << "</h3>\n";
  out << "<figure><img src=\"" << p.picture << "\" width=\"" << p.size.width << "\" height=\""
      << p.size.height << "\" alt=\"" << Html(naming.Alt(p)) << "\" /></figure>\n";
  out << "<div class=\"text\">\n";
  for (const std::vector<std::string>& paragraph : p.paragraphs) {
    out << "<p>";
    for (const std::string& line : paragraph) {
      // A line without Hebrew (a formula, a table row) reads left to right.
      out << (HasHebrew(line) ? "<span class=\"line\">" : "<span class=\"line\" dir=\"ltr\">") << Html(line)
          << "</span>";
    }
    out << "</p>\n";
  }
  out << "</div>\n</article>\n";
}

std::string BookletHtml(const Naming& naming, const std::vector<BookletPage>& pages) {
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"he\" dir=\"rtl\" xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      << "<meta charset=\"utf-8\" />\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
      << "<meta name=\"generator\" content=\"" << kGenerator << "\" />\n"
      << "<title>" << kBookTitle << ": " << kBookSubtitle << "</title>\n"
      << "<style>" << kStyle << "</style>\n</head>\n<body>\n<header>\n<h1>" << kBookTitle << "</h1>\n"
      << "<p class=\"subtitle\">" << kBookSubtitle << "</p>\n"
      << "<p>כל דפי הקורס בשני חלקיו, כל דף כפי שהוא מופיע על המסך ועם הטקסט שלו. לפני הדף הראשון של "
         "כל פרק בא כרטיס הפתיחה שלו. דפי התרגילים מוצגים עם השאלה הראשונה ושדה התשובה, כפי שתלמיד "
         "פוגש אותם כשהוא לומד את הקורס מתחילתו. "
      << "הטקסט של הקורס כולו נמצא גם בקובץ <a href=\"course.txt\">course.txt</a>.</p>\n</header>\n";
  WriteToc(out, naming, pages);
  out << "<main>\n";
  int section = 0;
  for (const BookletPage& p : pages) {
    if (p.section != section) {
      if (section != 0) out << "</section>\n";
      section = p.section;
      out << "<section aria-labelledby=\"s" << section << "\">\n<h2 class=\"section\" id=\"s" << section
          << "\">" << kBookTitle << " · " << Html(SectionName(section)) << "</h2>\n";
    }
    WriteSheet(out, naming, p);
  }
  if (section != 0) out << "</section>\n";
  out << "</main>\n</body>\n</html>\n";
  return out.str();
}

std::string BookletText(const Naming& naming, const std::vector<BookletPage>& pages) {
  std::ostringstream out;
  out << kBookTitle << ": " << kBookSubtitle << "\n";
  int section = 0;
  for (const BookletPage& p : pages) {
    if (p.section != section) {
      section = p.section;
      out << "\n\n=== " << kBookTitle << " · " << SectionName(section) << " ===\n";
    }
    out << "\n--- " << naming.Heading(p) << " (" << p.picture << ") ---\n";
    for (size_t i = 0; i < p.paragraphs.size(); ++i) {
      if (i > 0) out << "\n";
      for (const std::string& line : p.paragraphs[i]) out << line << "\n";
    }
  }
  return out.str();
}

// ---- Files and folders --------------------------------------------------
//
// The export deletes nothing it did not write. A folder is replaced only
// when every entry in it is a file a booklet has (by name, and a regular
// file), checked at the start and again just before the swap. The booklet
// is built in a partial folder, ".DIR.partial-XXXXXX" beside DIR, or inside
// DIR when DIR is empty or a mount point (which cannot be renamed); the
// partial folder holds a marker file that the running export keeps locked,
// so that a later export can tell an interrupted one's folder (and remove
// its files, and only those) from one that is still being written.

constexpr std::string_view kMarkerName = ".trig-export-partial";

// index.html, course.txt, section1-page01.png, section2-chapter3.png.
bool IsBookletFileName(std::string_view name) {
  if (name == "index.html" || name == "course.txt") return true;
  auto digits = [](std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; };
  constexpr std::string_view kPng = ".png";
  if (name.size() < 12 || name.substr(0, 7) != "section" || (name[7] != '1' && name[7] != '2') ||
      name.substr(name.size() - kPng.size()) != kPng) {
    return false;
  }
  const std::string_view rest = name.substr(8, name.size() - 8 - kPng.size());
  if (rest.substr(0, 5) == "-page") return rest.size() == 7 && digits(rest.substr(5));
  if (rest.substr(0, 8) == "-chapter") return rest.size() >= 9 && rest.size() <= 10 && digits(rest.substr(8));
  return false;
}

// ".booklet.partial-" followed by the six characters mkdtemp chose.
std::string PartialPrefix(const std::string& dirName) { return "." + dirName + ".partial-"; }
bool IsPartialName(std::string_view name, const std::string& dirName) {
  const std::string prefix = PartialPrefix(dirName);
  return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix;
}

bool IsRegularFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.symlink_status(ec).type() == fs::file_type::regular;
}

bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// A path as a message shows it: control characters and the characters
// that reorder text escaped.
std::string Shown(const fs::path& path) { return cp862::EscapeControls(path.string()); }

// The first entry of `dir` that an export may not replace: anything but a
// booklet's own files and the partial folders of exports of `dir`. Empty
// when there is none; `error` says when the folder cannot be read, and
// `own` gets the name of a booklet's file if there is one.
std::string ForeignEntry(const fs::path& dir, std::string& error, std::string& own) {
  const std::string dirName = dir.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsBookletFileName(name) && IsRegularFile(*it)) {
      if (own.empty()) own = name;
      continue;
    }
    if (IsPartialName(name, dirName) && IsRealFolder(it->path())) continue;
    return name;
  }
  if (ec) error = "cannot read the folder: " + ec.message();
  return {};
}

// A folder another file system is mounted on (a USB stick's root): it
// cannot be renamed, so its booklet is built inside it.
bool IsMountPoint(const fs::path& dir) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx sx {};
  if (statx(AT_FDCWD, dir.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
#endif
  struct stat self {};
  struct stat up {};
  if (::lstat(dir.c_str(), &self) != 0 || ::stat((dir / "..").c_str(), &up) != 0) return false;
  return self.st_dev != up.st_dev || self.st_ino == up.st_ino;
}

// Removes from `dir` the booklet's files and the marker, and then `dir`
// if that leaves it empty. False when something else stays.
bool RemoveOwnFiles(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::path> own;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if ((IsBookletFileName(name) || name == kMarkerName) && IsRegularFile(*it)) own.push_back(it->path());
  }
  for (const fs::path& p : own) ::unlink(p.c_str());
  return ::rmdir(dir.c_str()) == 0;
}

// Removes what interrupted exports of `dirName` left in `where`: partial
// folders with our marker that no running export holds locked.
void RemoveInterruptedExports(const fs::path& where, const std::string& dirName) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsPartialName(it->path().filename().string(), dirName) || !IsRealFolder(it->path())) continue;
    const int marker =
        ::open((it->path() / kMarkerName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (marker < 0) continue;
    struct stat st {};
    if (::fstat(marker, &st) == 0 && S_ISREG(st.st_mode) && ::flock(marker, LOCK_EX | LOCK_NB) == 0) {
      stale.push_back(it->path());
    }
    ::close(marker);
  }
  for (const fs::path& p : stale) RemoveOwnFiles(p);
}

// The signal that asked the export to stop, or 0. The handler only sets
// it; the walk looks at it after every page and cleans up as on any
// failure, then the signal is raised again to end the program by it.
volatile sig_atomic_t g_stopSignal = 0;
extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

class StopSignals {
 public:
  StopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~StopSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  static bool Stopped() { return g_stopSignal != 0; }
  // Ends the program by the signal that stopped it, as it would have ended
  // without a handler; call once everything is cleaned up.
  static void EndByIt() {
    const int stopped = g_stopSignal;
    std::signal(stopped, SIG_DFL);
    std::raise(stopped);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)] = {};
};

// The folder the export builds in, with its locked marker; whatever the
// export wrote into it is removed when it goes, unless it was put in place.
class PartialFolder {
 public:
  ~PartialFolder() { Remove(); }
  void Remove() {
    if (marker_ >= 0) ::close(marker_);
    marker_ = -1;
    if (!path_.empty()) RemoveOwnFiles(path_);
    path_.clear();
  }
  bool Make(const fs::path& where, const std::string& dirName, std::string& error) {
    std::string pattern = (where / (PartialPrefix(dirName) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      error = std::strerror(errno);
      return false;
    }
    path_ = pattern;
    // mkdtemp makes the folder for its owner only; a booklet is for reading.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(path_.c_str(), 0777 & ~mask);
    marker_ =
        ::open((path_ / kMarkerName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (marker_ < 0 || ::flock(marker_, LOCK_EX) != 0) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  const fs::path& path() const { return path_; }
  // The marker goes before the folder becomes the booklet.
  void DropMarker() { ::unlink((path_ / kMarkerName).c_str()); }
  // The folder is no longer ours to remove (it is the booklet now).
  void Release() { path_.clear(); }

 private:
  fs::path path_;
  int marker_ = -1;
};

bool WriteFile(const fs::path& path, const std::string& contents, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  std::string_view rest = contents;
  while (ok && !rest.empty()) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) rest.remove_prefix(static_cast<size_t>(put));
  }
  const int writeError = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
  } else if (!ok) {
    errno = writeError;
  }
  if (!ok) error = path.filename().string() + ": " + std::strerror(errno);
  return ok;
}

// An earlier booklet: a folder whose index.html this program wrote.
bool IsBooklet(const fs::path& dir) {
  std::ifstream in(dir / "index.html", std::ios::binary);
  std::string head(2048, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head.find("<meta name=\"generator\" content=\"" + std::string(kGenerator) + "\"") !=
         std::string::npos;
}

// Why `dir` may not be replaced by a booklet, or empty when it may: it
// holds only a booklet's files (and our partial folders), and, unless
// empty of them, an index.html this program wrote.
std::string WhyNotReplaceable(const fs::path& dir) {
  std::string error;
  std::string own;
  const std::string foreign = ForeignEntry(dir, error, own);
  if (!error.empty()) return error;
  if (!foreign.empty()) {
    return "the folder holds " + cp862::EscapeControls(foreign) +
           ", which no booklet has (give a new or empty folder, or an earlier booklet)";
  }
  // Files with a booklet's names are a booklet's only beside the index.html
  // this program wrote: a teacher's own course.txt is not.
  if (!own.empty() && !IsBooklet(dir)) {
    std::error_code ec;
    return (fs::exists(dir / "index.html", ec) ? std::string("its index.html is not a booklet's")
                                               : "the folder holds " + own + " but no booklet's index.html") +
           " (give a new or empty folder, or an earlier booklet)";
  }
  return {};
}

// Puts the finished folder `ready` in place of `target`, in one step where
// the system can swap two folders, once `target` is checked again.
// Afterwards `ready` holds what `target` held, if anything; its files are
// removed, and anything else in it is kept and reported in `kept`.
bool PutInPlace(PartialFolder& ready, const fs::path& target, bool targetExists, std::string& error,
                std::string& kept) {
  const fs::path& from = ready.path();
  if (!targetExists) {
    ready.DropMarker();
#ifdef RENAME_NOREPLACE
    // Never over a folder that appeared meanwhile.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      ready.Release();
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
      error = std::string("cannot put it in place: ") + std::strerror(errno);
      return false;
    }
#endif
    // rename replaces only an empty folder, and nothing is lost with it.
    if (std::rename(from.c_str(), target.c_str()) == 0) {
      ready.Release();
      return true;
    }
    error = std::string("cannot put it in place: ") + std::strerror(errno);
    return false;
  }
  if (std::string why = WhyNotReplaceable(target); !why.empty()) {
    error = why;
    return false;
  }
  ready.DropMarker();
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // `from` is the earlier booklet now: its files go, and only those.
    if (!RemoveOwnFiles(from)) kept = from.string();
    ready.Release();
    return true;
  }
#endif
  // No swap on this system: the earlier booklet goes aside first.
  const fs::path aside = from.string() + ".old";
  if (std::rename(target.c_str(), aside.c_str()) != 0) {
    error = std::string("cannot move the earlier booklet aside: ") + std::strerror(errno);
    return false;
  }
  if (std::rename(from.c_str(), target.c_str()) != 0) {
    error = std::string("cannot put it in place: ") + std::strerror(errno);
    std::rename(aside.c_str(), target.c_str());
    return false;
  }
  ready.Release();
  if (!RemoveOwnFiles(aside)) kept = aside.string();
  return true;
}

// Moves the booklet built in `ready` inside `target` into `target` itself,
// file by file, once `target` is checked again; the earlier booklet's files
// that the new one lacks go.
bool MoveIntoPlace(PartialFolder& ready, const fs::path& target, const std::vector<std::string>& names,
                   std::string& error) {
  if (std::string why = WhyNotReplaceable(target); !why.empty()) {
    error = why;
    return false;
  }
  for (const std::string& name : names) {
    if (std::rename((ready.path() / name).c_str(), (target / name).c_str()) != 0) {
      error = "cannot put " + name + " in place: " + std::strerror(errno);
      return false;
    }
  }
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsBookletFileName(name) && IsRegularFile(*it) &&
        std::find(names.begin(), names.end(), name) == names.end()) {
      stale.push_back(it->path());
    }
  }
  for (const fs::path& p : stale) ::unlink(p.c_str());
  return true;
}

int Refuse(const fs::path& target, const std::string& why) {
  std::fprintf(stderr, "trig: cannot export the booklet to %s: %s\n", Shown(target).c_str(), why.c_str());
  return exit_status::kUsage;
}

}  // namespace

std::string PagePictureName(int section, int page) {
  return "section" + std::to_string(section) + "-page" + TwoDigits(page) + ".png";
}

std::string CardPictureName(int section, int chapter) {
  return "section" + std::to_string(section) + "-chapter" + std::to_string(chapter) + ".png";
}

int ExportBooklet(const ExportOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  if (options.dir.empty()) return Refuse("\"\"", "give a folder");
  std::error_code ec;
  fs::path target = fs::absolute(fs::path(options.dir), ec).lexically_normal();
  if (!ec && !target.has_filename()) target = target.parent_path();
  if (ec || !target.has_filename() || target == target.root_path()) {
    return Refuse(options.dir, "give a folder of its own");
  }
  const std::string name = target.filename().string();
  const fs::file_status status = fs::symlink_status(target, ec);
  const bool exists = fs::exists(status);
  bool inside = false;
  if (exists) {
    if (!fs::is_directory(status)) return Refuse(target, "it exists and is not a folder");
    RemoveInterruptedExports(target, name);
    if (std::string why = WhyNotReplaceable(target); !why.empty()) return Refuse(target, why);
    const bool empty = fs::is_empty(target, ec);
    if (ec) return Refuse(target, "cannot read the folder: " + ec.message());
    inside = empty || IsMountPoint(target);
  }
  const fs::path parent = target.parent_path();
  fs::create_directories(parent, ec);
  if (ec) return Refuse(target, "cannot make the folder " + Shown(parent) + ": " + ec.message());
  RemoveInterruptedExports(parent, name);

  std::string error;
  const StopSignals stopSignals;
  PartialFolder work;
  if (!work.Make(inside ? target : parent, name, error)) {
    return Refuse(target, "cannot make a folder in " + Shown(inside ? target : parent) + ": " + error);
  }

  const Naming naming;
  const int total = CourseScreenCount();
  const bool progress = options.progress;
  std::vector<BookletPage> pages;
  int cards = 0;
  try {
    WalkCourse([&](const CourseScreen& screen) {
      BookletPage p;
      p.kind = screen.kind;
      p.section = screen.section;
      p.page = screen.page;
      p.chapter = screen.chapter;
      const bool card = screen.kind == CourseScreen::Kind::kCard;
      const std::string s = std::to_string(screen.section);
      p.id = card ? "s" + s + "-c" + std::to_string(screen.chapter) : "s" + s + "-p" + TwoDigits(screen.page);
      p.picture = card ? CardPictureName(screen.section, screen.chapter)
                       : PagePictureName(screen.section, screen.page);
      p.size = PictureSizeOf(screen.screen->mode, options.scale);
      std::vector<bool> courseRows(kRows + 1, card || screen.kind == CourseScreen::Kind::kClosing);
      for (const ShownLine& line : screen.lines) {
        if (line.length > 0 && line.row >= 1 && line.row <= kRows)
          courseRows[static_cast<size_t>(line.row)] = true;
      }
      if (card) {
        ReadScreen(*screen.screen, 1, kRows, courseRows, p);
      } else {
        ReadScreen(*screen.screen, kFirstTextRow, kLastTextRow, courseRows, p);
      }
      std::string pngError;
      if (!WritePng((work.path() / p.picture).string(), *screen.screen, options.scale, pngError)) {
        error = p.picture + ": " + pngError;
        return false;
      }
      cards += card ? 1 : 0;
      pages.push_back(std::move(p));
      if (StopSignals::Stopped()) return false;
      if (progress) {
        std::fprintf(stderr, "\rtrig: exporting the booklet: %d of %d pages", static_cast<int>(pages.size()),
                     total);
        std::fflush(stderr);
      }
      return true;
    });
  } catch (const CourseFileError& e) {
    if (progress) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "trig: %s\n", e.English().c_str());
    return exit_status::kFailure;
  }
  if (progress) std::fprintf(stderr, "\n");
  if (!error.empty()) return Refuse(target, "cannot write " + error);
  if (!StopSignals::Stopped() &&
      (!WriteFile(work.path() / "index.html", BookletHtml(naming, pages), error) ||
       !WriteFile(work.path() / "course.txt", BookletText(naming, pages), error))) {
    return Refuse(target, "cannot write " + error);
  }
  // Stopped by a signal: what was written goes, and the signal ends the
  // program. From here on the booklet is put in place whatever comes.
  if (StopSignals::Stopped()) {
    work.Remove();
    StopSignals::EndByIt();
  }
  std::string kept;
  if (inside) {
    // index.html first: an export stopped part of the way through leaves
    // a folder that the next one knows as a booklet.
    std::vector<std::string> names = {"index.html", "course.txt"};
    for (const BookletPage& p : pages) names.push_back(p.picture);
    if (!MoveIntoPlace(work, target, names, error)) return Refuse(target, error);
  } else if (!PutInPlace(work, target, exists, error, kept)) {
    return Refuse(target, error);
  }
  if (!kept.empty()) {
    std::fprintf(stderr, "trig: the earlier booklet's folder held more than a booklet; kept it as %s\n",
                 Shown(kept).c_str());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const PictureSize size = pages.empty() ? PictureSize{} : pages.front().size;
  std::fprintf(stderr,
               "trig: wrote the booklet to %s: %d pages (%d course pages and %d chapter cards), "
               "pictures of %d x %d, in %.1f s\n",
               Shown(target).c_str(), static_cast<int>(pages.size()), static_cast<int>(pages.size()) - cards,
               cards, size.width, size.height, seconds);
  return exit_status::kNormal;
}

}  // namespace trig
