// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "pages/course.h"
#include "text/cp862.h"

namespace trig {

namespace {

// Remembers the page last shown for a course and section, as one small text that is parsed anew
// when a place is looked up or changed. g_memory holds that text between calls; the first call
// that needs it loads it through g_store, and a changed text goes back to the store at once.
// Setting another store drops the text, so the next call loads again. PlaceFile is a store that
// keeps the text in a file and puts a loaded text through the same check as LoadOnce.
constexpr std::string_view kFirstLine = "trig places 1";
constexpr size_t kMaxBytes = 64 * 1024;

PlaceStore* g_store = nullptr;
std::string g_memory;  // the places as last loaded or saved
bool g_loaded = false;

struct Place {
  std::string course;
  int section = 0;
  int page = 0;
};

// The text's lines, without their ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // With no line end left, npos makes substr take the rest, so a last line without one still
    // counts; "a\n" gives one line, not a second empty one.
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// One to four digits and nothing else, so no sign or blank passes and the sum cannot overflow:
// 9999 is the largest result.
std::optional<int> Whole(std::string_view word) {
  if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int n = 0;
  for (char c : word) n = n * 10 + (c - '0');
  return n;
}

// The lines after the first, or nothing when the text is not a list of places.
std::optional<std::vector<Place>> Parse(const std::string& text, std::string& error) {
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty() || lines.front() != kFirstLine) {
    error = "it does not start with \"" + std::string(kFirstLine) + "\"";
    return std::nullopt;
  }
  std::vector<Place> places;
  for (size_t n = 1; n < lines.size(); ++n) {
    // COURSE SECTION PAGE, one blank between them.
    const std::string_view line = lines[n];
    const size_t a = line.find(' ');
    // For "sines 2 14", a is 5 and b is 7, which gives the words "2" and "14". A third blank would
    // fall into the page word, which Whole refuses.
    const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    const std::optional<int> section =
        b == std::string_view::npos ? std::nullopt : Whole(line.substr(a + 1, b - a - 1));
    const std::optional<int> page = b == std::string_view::npos ? std::nullopt : Whole(line.substr(b + 1));
    // a == 0 is an empty course name. One bad line refuses the whole list.
    if (a == 0 || !section || !page || *section < 1 || *section > 9 || *page < 1 || *page > 99) {
      error = "line " + std::to_string(n + 1) + " is not COURSE SECTION PAGE";
      return std::nullopt;
    }
    places.push_back({std::string(line.substr(0, a)), *section, *page});
  }
  return places;
}

void LoadOnce() {
  if (g_loaded) return;
  // Set before the load, so a store with nothing usable is asked once, not on each call.
  g_loaded = true;
  if (g_store == nullptr) return;
  const std::optional<std::string> text = g_store->Load();
  std::string error;
  if (text && CheckPlacesText(*text, error)) g_memory = *text;
}

// A course's name as one word of the list: a folder's path may hold blanks.
std::string CourseKey() {
  std::string key = ChosenCourse();
  for (char& c : key) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
  }
  return key;
}

}  // namespace

void SetPlaceStore(PlaceStore* store) {
  g_store = store;
  g_loaded = false;
  g_memory.clear();
}

// Builds the new text from `before` without touching g_memory. With "a 1 3" in it, page 5 of
// section 1 gives "a 1 5", while section 2 is added as a new line. An empty or damaged `before`
// counts as an empty list.
std::string PlacesText(const std::string& course, int section, int page, const std::string& before) {
  std::string error;
  std::vector<Place> places = Parse(before, error).value_or(std::vector<Place>{});
  bool found = false;
  for (Place& p : places) {
    if (p.course == course && p.section == section) {
      p.page = page;
      found = true;
    }
  }
  if (!found) places.push_back({course, section, page});
  std::string out = std::string(kFirstLine) + "\n";
  for (const Place& p : places)
    out += p.course + " " + std::to_string(p.section) + " " + std::to_string(p.page) + "\n";
  return out;
}

std::optional<std::string> CheckPlacesText(const std::string& text, std::string& error) {
  if (text.size() > kMaxBytes) {
    error = "it is far too long for a list of places";
    return std::nullopt;
  }
  if (!Parse(text, error)) return std::nullopt;
  return text;
}

void RememberPlace(int section, int page) {
  LoadOnce();
  const std::string text = PlacesText(CourseKey(), section, page, g_memory);
  // Showing the same page again gives the same text, which saves a write to the store.
  if (text == g_memory) return;
  g_memory = text;
  if (g_store != nullptr) g_store->Save(text);
}

std::optional<int> RememberedPlace(int section) {
  LoadOnce();
  std::string error;
  const std::string course = CourseKey();
  for (const Place& p : Parse(g_memory, error).value_or(std::vector<Place>{})) {
    if (p.course == course && p.section == section) return p.page;
  }
  return std::nullopt;
}

std::string PlaceFile::DefaultPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative path is passed over and HOME is tried instead.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/trig/places";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/trig/places";
  return "";
}

std::optional<std::string> PlaceFile::Load() {
  if (path_.empty()) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; fstat then sorts out what
  // is no regular file.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) {
      std::fprintf(stderr, "trig: cannot read the saved place %s: %s; starting without it\n",
                   cp862::EscapeControls(path_).c_str(), std::strerror(errno));
    }
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxBytes) {
    text.resize(static_cast<size_t>(st.st_size));
    const ssize_t got = ::read(fd, text.data(), text.size());
    // A failed read leaves an empty text, which the check below refuses for want of a first line.
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  } else {
    // One byte over the limit, so CheckPlacesText refuses it by size and the message below covers
    // this case too.
    text = std::string(kMaxBytes + 1, ' ');  // no regular file of a list's size: damaged
  }
  ::close(fd);
  std::string error;
  if (!CheckPlacesText(text, error)) {
    std::fprintf(stderr, "trig: the saved place %s is damaged (%s); it is ignored\n",
                 cp862::EscapeControls(path_).c_str(), error.c_str());
    return std::nullopt;
  }
  return text;
}

void PlaceFile::Save(const std::string& text) {
  if (path_.empty()) return;
  // The folders on the way, as a program makes its state folder.
  for (size_t slash = path_.find('/', 1); slash != std::string::npos; slash = path_.find('/', slash + 1)) {
    ::mkdir(path_.substr(0, slash).c_str(), 0700);
  }
  // In the same folder as the target, so that the rename stays within one file system; the process
  // id keeps two running programs apart.
  const std::string temp = path_ + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (ok) {
    ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
  }
  if (ok) ok = ::rename(temp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    // Kept now, because unlink may change errno.
    const int reason = errno;
    ::unlink(temp.c_str());
    std::fprintf(stderr, "trig: cannot save the place %s: %s\n", cp862::EscapeControls(path_).c_str(),
                 std::strerror(reason));
  }
}

}  // namespace trig
