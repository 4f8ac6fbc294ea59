// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/course.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "pages/file_places.h"

namespace trig {

namespace {

// Turns a course choice into candidate paths, reads the first course.dat that exists and keeps the
// decoded course for later calls. The choice and the loaded course are shared state: choosing
// again drops the course, and the next request loads anew. Failures leave as CourseFileError.
std::string g_choice(kDefaultCourse);
std::unique_ptr<CourseData> g_course;

// A compiled course is small; anything far larger is no course.dat.
constexpr off_t kMaxCourseBytes = 16 << 20;

bool IsFolderChoice(std::string_view choice) { return choice.find('/') != std::string_view::npos; }

CourseData ReadCourse(const std::string& path) {
  using Kind = CourseFileError::Kind;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Saved first, since building the strings of the error may change errno.
    const int error = errno;
    throw CourseFileError{
        error == ENOENT ? Kind::kMissing : Kind::kUnreadable, path, -1, 0, std::strerror(error), {path}};
  }
  if (!S_ISREG(st.st_mode)) throw CourseFileError{Kind::kNotAFile, path, -1, 0, DescribeFileKind(st.st_mode)};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw CourseFileError{Kind::kUnreadable, path, -1, 0, std::strerror(errno)};
  std::string bytes;
  const int error = [&] {
    // The path may have changed since the stat above, so kind and size are taken again from the
    // open descriptor.
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (st.st_size > kMaxCourseBytes) return EFBIG;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    // If the file shrank while being read, this cuts off the zero bytes never filled.
    bytes.resize(done);
    return 0;
  }();
  ::close(fd);
  if (error == EFBIG)
    throw CourseFileError{Kind::kBadCourse, path, -1, 0, "far too large for a compiled course"};
  if (error != 0) throw CourseFileError{Kind::kUnreadable, path, -1, 0, std::strerror(error)};
  std::string why;
  std::optional<CourseData> course = DecodeCourse(bytes, why);
  if (!course) throw CourseFileError{Kind::kBadCourse, path, -1, 0, why};
  return std::move(*course);
}

}  // namespace

void ChooseCourse(std::string nameOrFolder) {
  g_choice = nameOrFolder.empty() ? std::string(kDefaultCourse) : std::move(nameOrFolder);
  // References handed out by LoadCourse or Course dangle from here on.
  g_course.reset();
}

const std::string& ChosenCourse() { return g_choice; }

std::vector<std::string> CourseSearchPaths(std::string_view file) {
  const std::string name(file);
  if (IsFolderChoice(g_choice)) return {g_choice + (g_choice.ends_with('/') ? "" : "/") + name};
  // "revised" gives "courses/revised/course.dat"; the default course sits directly in each data
  // folder.
  const std::string sub = g_choice == kDefaultCourse ? name : "courses/" + g_choice + "/" + name;
  std::vector<std::string> paths;
  // An empty base is the current folder; joining it with "/" would name the root instead.
  for (const std::string& base : DataFolders()) paths.push_back(base.empty() ? sub : base + "/" + sub);
  return paths;
}

const CourseData& LoadCourse() {
  if (g_course) return *g_course;
  const std::vector<std::string> paths = CourseSearchPaths("course.dat");
  for (const std::string& p : paths) {
    // The first existing file decides: if it proves unusable, the error is thrown and later
    // folders are not tried.
    if (::access(p.c_str(), F_OK) == 0) {
      try {
        g_course = std::make_unique<CourseData>(ReadCourse(p));
      } catch (const std::bad_alloc&) {
        throw CourseFileError{CourseFileError::Kind::kUnreadable, p, -1, 0, "out of memory"};
      }
      return *g_course;
    }
  }
  // DataFolders always yields at least "", so front() has an element.
  throw CourseFileError{CourseFileError::Kind::kMissing, paths.front(), -1, 0, "", paths};
}

const CourseData& Course() { return g_course ? *g_course : LoadCourse(); }

// Leaves g_choice alone, so CourseSearchPaths still follows the earlier choice.
void UseCourse(CourseData course) { g_course = std::make_unique<CourseData>(std::move(course)); }

}  // namespace trig
