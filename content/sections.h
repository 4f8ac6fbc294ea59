// SPDX-License-Identifier: GPL-3.0-or-later
// The course's two sections as data, for the shell and for tests.
#pragma once

#include "pages/section.h"

namespace trig {

const Section& Section1();
const Section& Section2();

}  // namespace trig
