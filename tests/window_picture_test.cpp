// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's picture key saves: the user's pictures folder found
// the way the desktop names it, a name with the date and time, and the
// picture's scale from the window's size.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hosts/window/picture_file.h"
#include "screen/display.h"

namespace trig {
namespace {

namespace fs = std::filesystem;

TEST(WindowPicture, UserDirsFileGivesThePicturesFolder) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case kCases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/t/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
      // The standard file: comments and the other folders around it.
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/תמונות\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       "/home/t/תמונות"},
      {"  XDG_PICTURES_DIR=\"$HOME/My Pictures\"  \r\n", "/home/t/My Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/a\\\"b\"\n", "/home/t/a\"b"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/t"},
      // The last line that names it counts.
      {"XDG_PICTURES_DIR=\"$HOME/one\"\nXDG_PICTURES_DIR=\"$HOME/two\"\n", "/home/t/two"},
      // Commented out, unquoted, relative, or some other variable: none.
      {"# XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""},
      {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PicturesDirFromUserDirs(c.text, "/home/t"), c.expected) << c.text;
  }
}

class PicturesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("trig-pictures-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    env_["HOME"] = (root_ / "home").string();
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Folder() {
    return PicturesFolder([this](const char* name) -> const char* {
      const auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    });
  }
  void WriteUserDirs(const fs::path& config, const std::string& text) {
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << text;
  }
  fs::path root_;
  std::map<std::string, std::string> env_;
};

TEST_F(PicturesFolderTest, TheEnvironmentFirstThenUserDirsThenPicturesThenHere) {
  // Nothing named and no ~/Pictures: the current folder.
  EXPECT_EQ(Folder(), ".");
  // ~/Pictures when it exists (it is not made).
  fs::create_directories(root_ / "home" / "Pictures");
  EXPECT_EQ(Folder(), (root_ / "home" / "Pictures").string());
  // The user-dirs file in ~/.config wins over it, and its folder is made.
  WriteUserDirs(root_ / "home" / ".config", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(Folder(), (root_ / "home" / "Bilder").string());
  EXPECT_TRUE(fs::is_directory(root_ / "home" / "Bilder"));
  // XDG_CONFIG_HOME moves the file.
  env_["XDG_CONFIG_HOME"] = (root_ / "config").string();
  WriteUserDirs(root_ / "config", "XDG_PICTURES_DIR=\"" + (root_ / "elsewhere").string() + "\"\n");
  EXPECT_EQ(Folder(), (root_ / "elsewhere").string());
  // The environment variable wins over both.
  env_["XDG_PICTURES_DIR"] = (root_ / "env" / "pics").string();
  EXPECT_EQ(Folder(), (root_ / "env" / "pics").string());
  EXPECT_TRUE(fs::is_directory(root_ / "env" / "pics"));
}

TEST_F(PicturesFolderTest, AFolderThatCannotBeMadeIsPassedOver) {
  std::ofstream(root_ / "a-file") << "x";
  env_["XDG_PICTURES_DIR"] = (root_ / "a-file" / "pics").string();
  WriteUserDirs(root_ / "home" / ".config", "XDG_PICTURES_DIR=\"" + (root_ / "a-file").string() + "\"\n");
  EXPECT_EQ(Folder(), ".");
  fs::create_directories(root_ / "home" / "Pictures");
  EXPECT_EQ(Folder(), (root_ / "home" / "Pictures").string());
}

// A burst of presses in one second: every picture whole under a name of
// its own, and each save says the name it really has.
TEST_F(PicturesFolderTest, SavesInOneSecondGetNamesOfTheirOwn) {
  const std::string folder = (root_ / "pics").string();
  fs::create_directories(folder);
  std::set<std::string> saved;
  for (int i = 0; i < 150; ++i) {
    const std::vector<uint8_t> bytes(100 + i, static_cast<uint8_t>(i));
    std::string path, error;
    ASSERT_TRUE(SaveNewFile(folder, "trig-2026-01-05-090703.png", bytes, path, error)) << error;
    EXPECT_TRUE(saved.insert(path).second) << path << " reported twice";
    EXPECT_EQ(fs::file_size(path), bytes.size()) << path;
  }
  EXPECT_TRUE(saved.count(folder + "/trig-2026-01-05-090703.png"));
  EXPECT_TRUE(saved.count(folder + "/trig-2026-01-05-090703-150.png"));
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    files += entry.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 150u);
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())),
            150u)
      << "a temporary left behind";
}

// A picture that does not fit (the file may grow only so far, as on a full
// disk) leaves nothing, not a cut-off PNG, and names no file as saved.
TEST_F(PicturesFolderTest, ASaveThatDoesNotFitLeavesNothing) {
  const std::string folder = (root_ / "pics").string();
  fs::create_directories(folder);
  // A link planted where the picture goes is not written through either.
  fs::create_symlink(root_ / "elsewhere", folder + "/trig.png");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 4096;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string path, error;
  const bool ok = SaveNewFile(folder, "trig.png", std::vector<uint8_t>(10645, 7), path, error);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok) << path;
  EXPECT_EQ(error, std::strerror(EFBIG));
  EXPECT_TRUE(path.empty());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"trig.png"});
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
  ASSERT_TRUE(SaveNewFile(folder, "trig.png", std::vector<uint8_t>(10645, 7), path, error)) << error;
  EXPECT_EQ(path, folder + "/trig-2.png");
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
}

TEST(WindowPicture, FileNameHasTheDateAndTime) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  EXPECT_EQ(PictureFileName(t), "trig-2026-01-05-090703.png");
}

TEST(WindowPicture, ScaleIsTheWholeNumberNearestToTheWindows) {
  struct Case {
    int w, h;
    Mode mode;
    int scale;
  };
  const Case kCases[] = {
      {960, 720, Mode::kGraphics, 3},      {960, 720, Mode::kText, 2},       // 1.5 times 640
      {1000, 600, Mode::kGraphics, 3},     {1000, 560, Mode::kGraphics, 2},  // 800 and 746 of 4:3
      {880, 1000, Mode::kGraphics, 3},     {1920, 1080, Mode::kGraphics, 5}, {1920, 1080, Mode::kText, 2},
      {320, 240, Mode::kGraphics, 1},      {100, 80, Mode::kGraphics, 1},    {0, 0, Mode::kGraphics, 1},
      {20000, 15000, Mode::kGraphics, 16},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WindowPictureScale(c.w, c.h, c.mode), c.scale) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace trig
