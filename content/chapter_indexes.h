// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter index data of both sections; the menu that shows them is the
// shell's (shell/chapter_index.h).
#pragma once

#include "pages/section.h"

namespace trig {

const ChapterIndexData& Section1Index();
const ChapterIndexData& Section2Index();

}  // namespace trig
