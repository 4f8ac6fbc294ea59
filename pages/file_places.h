// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's data files are looked for, and how a file that is not
// a regular one is named in a message.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trig {

// The folders a data file is looked for in, in order: the current folder
// (""), the program's folder (a build tree), the installed tree the program
// sits in, and the folder fixed when the program was built.
std::vector<std::string> DataFolders();

// "a directory", "a FIFO", ... for a file that is not a regular one.
std::string DescribeFileKind(mode_t mode);

}  // namespace trig
