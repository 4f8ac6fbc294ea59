// SPDX-License-Identifier: GPL-3.0-or-later
// A course for the fuzzers of the course file: as large as the original
// edition (one section whose one text page shows records 1 to 678 of 679),
// compiled with the fuzzer's very bytes, so that the records alone decide
// what the reader takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/course_data.h"
#include "format/course_record.h"

namespace trig::fuzz {

inline constexpr int kRecords = 679;
inline constexpr size_t kFileBytes = static_cast<size_t>(kRecords) * kCourseRecordSize;

inline CourseData CourseOf(const uint8_t* data, size_t size) {
  CourseData course;
  course.recordCount = kRecords;
  course.sections.resize(1);
  PageData page;
  page.page = 1;
  page.firstRecord = 1;
  page.lastRecord = kRecords - 1;
  course.sections[0].pages.push_back(page);
  course.txtDatSize = static_cast<uint32_t>(kFileBytes);
  course.txtDatCrc = Crc32(std::string_view(reinterpret_cast<const char*>(data), std::min(size, kFileBytes)));
  return course;
}

}  // namespace trig::fuzz
