// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the files coursec is given and writing the one it makes: only
// regular files are read, only a regular file (or none) is replaced, and
// every failure says what the system said.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {
namespace {

// Closes a file descriptor once, when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reports a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string Reason(int error) { return std::strerror(error); }

std::string Quoted(const std::filesystem::path& path) { return cp862::EscapeControls(path.string()); }

}  // namespace

std::string DescribeFileType(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a directory";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFLNK:
      return "a symbolic link";
    case S_IFSOCK:
      return "a socket";
    default:
      return "not a regular file";
  }
}

bool ReadRegularFile(const std::filesystem::path& path, std::string& contents, std::string& error) {
  // Non-blocking, so that a FIFO opens at once and is refused below
  // instead of waiting for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    error = "cannot open: " + Reason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    error = "cannot read: " + Reason(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "is " + DescribeFileType(st.st_mode) + ", not a regular file";
    return false;
  }
  contents.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read: " + Reason(errno);
      return false;
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

bool CheckOutputPath(const std::filesystem::path& path, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = "cannot write " + Quoted(path) + ": " + Reason(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = Quoted(path) + " is " + DescribeFileType(st.st_mode) +
            "; the output must be a regular file or a new name, and is left as it is";
    return false;
  }
  return true;
}

namespace {

// Writes `bytes` to a new file of our own beside `path`, on the disk, and
// gives its name in `temp`; false (and nothing left) when that fails.
bool WriteTemporary(const std::filesystem::path& path, std::string_view bytes, std::filesystem::path& temp,
                    std::string& error) {
  namespace fs = std::filesystem;
  if (!CheckOutputPath(path, error)) return false;
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      error = "cannot make the folder " + Quoted(path.parent_path()) + ": " + ec.message();
      return false;
    }
  }
  const std::string unchanged = "; " + Quoted(path) + " is unchanged";
  // A name of our own beside the output, made with O_EXCL so that nothing
  // that stands there (a link left by someone else) is written through.
  int raw = -1;
  for (int attempt = 0; raw < 0; ++attempt) {
    temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && (errno != EEXIST || attempt == 100)) {
      error = "cannot write " + Quoted(temp) + ": " + Reason(errno) + unchanged;
      return false;
    }
  }
  Fd fd(raw);
  auto fail = [&](const char* what, int reason) {
    error = std::string(what) + " " + Quoted(temp) + ": " + Reason(reason) + unchanged;
    ::unlink(temp.c_str());
    return false;
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return fail("cannot write", errno);
    done += static_cast<size_t>(put);
  }
  // On the disk before it takes the old file's place: a full disk or an
  // I/O error can show only here, and a crash must not leave an empty file.
  if (::fsync(fd.get()) != 0) return fail("cannot write", errno);
  if (!fd.Close()) return fail("cannot write", errno);
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  const FileToWrite one[] = {{path, bytes}};
  return WriteFilesAtomically(one, error);
}

bool WriteFilesAtomically(std::span<const FileToWrite> files, std::string& error) {
  // Every file whole on the disk first, and only then each in its place,
  // so that a failure on the way leaves all the old files as they were.
  std::vector<std::filesystem::path> temps;
  auto dropTemps = [&] {
    for (const std::filesystem::path& t : temps) ::unlink(t.c_str());
  };
  for (const FileToWrite& f : files) {
    std::filesystem::path temp;
    if (!WriteTemporary(f.path, f.bytes, temp, error)) {
      dropTemps();
      return false;
    }
    temps.push_back(temp);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (::rename(temps[i].c_str(), files[i].path.c_str()) != 0) {
      const int reason = errno;
      error = "cannot rename " + Quoted(temps[i]) + " to " + Quoted(files[i].path) + ": " + Reason(reason) +
              "; " + Quoted(files[i].path) + " is unchanged";
      temps.erase(temps.begin(), temps.begin() + static_cast<std::ptrdiff_t>(i));
      dropTemps();
      return false;
    }
  }
  return true;
}

}  // namespace trig::coursec
