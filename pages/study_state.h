// SPDX-License-Identifier: GPL-3.0-or-later
// The one record through which every routine of a section shares its state.
//
// Each section has its own record, created when the student enters the
// section from the main menu and discarded when the student leaves it; the
// drill counts therefore cover one visit of one section.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pages/course_file.h"

namespace trig {

struct SectionData;

// A string that holds at most N characters: assigning a longer value keeps
// its first N characters.
template <size_t N>
class BoundedString {
 public:
  BoundedString() = default;
  BoundedString(std::string_view s) { assign(s); }  // NOLINT: implicit like the original strings
  BoundedString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void assign(std::string_view s) { value_.assign(s.substr(0, std::min(s.size(), N))); }
  const std::string& str() const { return value_; }
  operator std::string_view() const { return value_; }  // NOLINT
  size_t size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }
  char back() const { return value_.back(); }
  void pop_back() { value_.pop_back(); }
  static constexpr size_t capacity() { return N; }
  bool operator==(const BoundedString&) const = default;

 private:
  std::string value_;
};

struct StudyState {
  explicit StudyState(const SectionData& s) : section(&s) {}

  BoundedString<25> chapterTitle;
  BoundedString<7> expectedAnswer;
  BoundedString<7> typedAnswer;
  int16_t chapterChoice = 0;
  uint8_t menuKey = '0';
  double scoreRatio = 0;
  int16_t scorePercent = 0;
  int16_t page = 0;
  int16_t correctCount = 0;
  int16_t attemptCount = 0;
  int16_t questionNo = 0;
  int16_t fieldCol = 0;
  int16_t fieldRow = 0;
  CourseLine lineBuffer{};
  CourseFile courseFile;

  // The section's data: its page list, titles and index.
  const SectionData* section;
};

}  // namespace trig
