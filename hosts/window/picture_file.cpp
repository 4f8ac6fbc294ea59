// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/window/picture_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "screen/picture.h"

namespace trig {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool MakeFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  return IsFolder(path);
}

}  // namespace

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
    if (const size_t end = value.find_last_not_of(" \t\r"); end != std::string::npos) value.resize(end + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // Backslashes quote the character after them.
    std::string unquoted;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unquoted.push_back(value[i]);
    }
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
  return std::clamp(static_cast<int>(std::lround(shown / native)), 1, kMaxPictureScale);
}

}  // namespace trig
