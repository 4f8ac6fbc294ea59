// SPDX-License-Identifier: GPL-3.0-or-later
// Logical to display order with FriBidi.
#include <fribidi.h>

#include <numeric>
#include <stdexcept>
#include <vector>

#include "tools/coursec/coursec.h"

namespace trig::coursec {

DisplayOrder ToDisplayOrder(std::u32string_view logical, bool ltr) {
  DisplayOrder result;
  const auto n = static_cast<FriBidiStrIndex>(logical.size());
  if (n == 0) return result;

  std::vector<FriBidiChar> chars(logical.begin(), logical.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  fribidi_get_bidi_types(chars.data(), n, types.data());
  // The minute mark is a unit of the number before it, like the degree
  // sign: as a European terminator it joins an adjacent number ("14`"), so
  // 70°14` stays one left-to-right run inside a Hebrew line.
  for (FriBidiStrIndex i = 0; i < n; ++i) {
    if (chars[static_cast<size_t>(i)] == U'`' || chars[static_cast<size_t>(i)] == U'\u2032')
      types[static_cast<size_t>(i)] = FRIBIDI_TYPE_ET;
  }
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType direction = ltr ? FRIBIDI_PAR_LTR : FRIBIDI_PAR_RTL;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0) {
    throw std::runtime_error("FriBidi could not resolve embedding levels");
  }
  // Brackets and the like inside right-to-left runs turn round: '(' typed
  // before a Hebrew word shows as ')' once the word is reversed.
  fribidi_shape_mirroring(levels.data(), n, chars.data());

  std::vector<FriBidiStrIndex> map(n);
  std::iota(map.begin(), map.end(), 0);
  if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(), chars.data(),
                           map.data()) == 0) {
    throw std::runtime_error("FriBidi could not reorder the line");
  }
  result.visual.assign(chars.begin(), chars.end());
  result.logicalIndex.assign(map.begin(), map.end());
  return result;
}

}  // namespace trig::coursec
