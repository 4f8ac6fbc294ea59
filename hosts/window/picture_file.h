// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's picture key saves its picture, and under what name.
// Kept apart from SDL so that it can be tested without a window.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "screen/display.h"

namespace trig {

// The user's pictures folder: XDG_PICTURES_DIR from the environment, else
// the one named in user-dirs.dirs (in XDG_CONFIG_HOME, else ~/.config), else
// ~/Pictures if it exists, else the current folder ("."). `getenv` gives an
// environment variable or null. A folder named by XDG_PICTURES_DIR is made
// if it is missing; if that fails the next place is taken.
std::string PicturesFolder(const std::function<const char*(const char*)>& getenv);

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file, with
// $HOME put in, or empty: lines XDG_PICTURES_DIR="$HOME/Pictures" or
// XDG_PICTURES_DIR="/an/absolute/path", # for comments.
std::string PicturesDirFromUserDirs(const std::string& text, const std::string& home);

// Writes `bytes` as a new file in `folder`, named `name` or, when that is
// taken, `name` with -2, -3... before its extension: first to a temporary
// of its own (made new, never through a link), then given the first free
// name without replacing anything, so that a failed save leaves nothing
// and two saves in one second never meet. Gives the path in `saved`;
// false with the reason.
bool SaveNewFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                 std::string& saved, std::string& error);

// "trig-2026-12-19-084512.png" for that local time.
std::string PictureFileName(const std::tm& local);

// The whole-number picture scale nearest to what a window of w x h output
// pixels shows the screen at (its 4:3 area over the screen's width), at
// least 1.
int WindowPictureScale(int w, int h, Mode mode);

}  // namespace trig
