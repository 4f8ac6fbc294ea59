// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/window/picture_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "screen/picture.h"

namespace trig {

namespace fs = std::filesystem;

namespace {

// Chooses where a picture is saved, what it is called and how far it is enlarged, and writes its
// bytes without replacing a file. PicturesFolder tries the configured places in order, using
// PicturesDirFromUserDirs to read the text of the settings file, and falls back to the current
// folder. SaveNewFile works in two steps, first writing a complete temporary and then claiming a
// free name for it, so the final name never shows a half-written file.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// The result of create_directories is not used, because it is also false when the folder already
// exists; the check afterwards decides.
bool MakeFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  return IsFolder(path);
}

}  // namespace

bool SaveNewFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                 std::string& saved, std::string& error) {
  // The process id keeps two running programs apart and the counter keeps two saves of one process
  // apart. The temporary lies in the target folder because neither a hard link nor a rename can
  // cross file systems.
  static int serial = 0;
  const std::string temp =
      folder + "/." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  // A write may take fewer bytes than asked, so `done` moves on by what was taken. An interrupted
  // call is repeated before `ok` is touched.
  while (ok && done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  int failure = ok ? 0 : errno;
  // Closing can report a write error that came late, so it counts as a failure too, but an earlier
  // error keeps its own reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = std::strerror(failure != 0 ? failure : ENOSPC);
    return false;
  }
  const size_t dot = name.rfind('.');
  for (int n = 1; n <= 100000; ++n) {
    std::string candidate = name;
    // The suffix goes into a fresh copy of the name each time: "a.png" gives "a-2.png", then
    // "a-3.png". A name without a dot gets it at the end.
    if (n > 1) candidate.insert(dot == std::string::npos ? candidate.size() : dot, "-" + std::to_string(n));
    const std::string path = folder + "/" + candidate;
    // A hard link claims the name only if it is free, on every file system
    // that has them; where none are, a rename that replaces nothing.
    int result = ::link(temp.c_str(), path.c_str());
#ifdef RENAME_NOREPLACE
    // EEXIST means the name is taken, so the rename is tried only for other failures. It leaves
    // its own errno for the check below, and when it succeeds the temporary's name is already
    // gone.
    if (result != 0 && errno != EEXIST) {
      result = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
      if (result == 0) {
        saved = path;
        return true;
      }
    }
#endif
    if (result == 0) {
      ::unlink(temp.c_str());
      saved = path;
      return true;
    }
    if (errno != EEXIST) {
      error = std::strerror(errno);
      ::unlink(temp.c_str());
      return false;
    }
  }
  ::unlink(temp.c_str());
  error = "every name is taken";
  return false;
}

std::string PicturesDirFromUserDirs(const std::string& text, const std::string& home) {
  std::istringstream in(text);
  std::string line;
  std::string found;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    if (line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string value = line.substr(start + kKey.size());
    // The carriage return is trimmed as well, so lines ending in CR LF still pass the quote check.
    if (const size_t end = value.find_last_not_of(" \t\r"); end != std::string::npos) value.resize(end + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // Backslashes quote the character after them.
    std::string unquoted;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unquoted.push_back(value[i]);
    }
    // $HOME must end the value or be followed by a slash, so "$HOMES/x" does not match. Such a
    // value is not absolute either, and an earlier valid line stays in force.
    if (unquoted.rfind("$HOME", 0) == 0 && (unquoted.size() == 5 || unquoted[5] == '/')) {
      if (home.empty()) continue;
      found = home + unquoted.substr(5);
    } else if (!unquoted.empty() && unquoted.front() == '/') {
      found = unquoted;
    }
    // The last line that names the folder counts, as when the file is read
    // by the shell.
  }
  return found;
}

std::string PicturesFolder(const std::function<const char*(const char*)>& getenv) {
  const auto env = [&](const char* name) {
    const char* v = getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  const std::string home = env("HOME");
  if (const std::string dir = env("XDG_PICTURES_DIR"); MakeFolder(dir)) return dir;
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      if (const std::string dir = PicturesDirFromUserDirs(text.str(), home); MakeFolder(dir)) return dir;
    }
  }
  if (!home.empty() && IsFolder(home + "/Pictures")) return home + "/Pictures";
  return ".";
}

std::string PictureFileName(const std::tm& local) {
  char name[64];
  std::strftime(name, sizeof name, "trig-%Y-%m-%d-%H%M%S.png", &local);
  return name;
}

int WindowPictureScale(int w, int h, Mode mode) {
  if (w <= 0 || h <= 0) return 1;
  // The largest 4:3 area that fits, as the window shows the screen in it.
  const double shown = std::min(double(w), h * 4.0 / 3.0);
  const double native = PictureSizeOf(mode, 1).width;
  // For a native width of 320, a 1280 x 800 window shows the picture about 1066.7 wide, which is
  // 3.33 times, so the scale is 3.
  return std::clamp(static_cast<int>(std::lround(shown / native)), 1, kMaxPictureScale);
}

}  // namespace trig
