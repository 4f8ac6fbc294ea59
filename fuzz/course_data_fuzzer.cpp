// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the compiled course's reader with the bytes as course.dat. A file
// it takes encodes back to the same bytes and reads again; every figure and
// page drawing of it draws on the screen and every text of it is written
// there, with no tone (no bell among its bytes) and the screen still in
// graphics mode: what the reader takes, the engine can show.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/course_data.h"
#include "fuzz/fuzz_check.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"
#include "screen/host.h"

using namespace trig;

namespace {

// A host that fails the run when anything sounds.
class SilentHost : public Host {
 public:
  void WaitForKey() override { FUZZ_CHECK(false); }
  void Pause(int) override {}
  void Tone(int) override { FUZZ_CHECK(false); }
  void Silence() override {}
};

// Writes `text` at its cell, as the engine does.
void WriteChecked(const PlacedText& text) {
  if (text.column < 1 || text.row < 1) return;
  GotoCell(text.column, text.row);
  WriteText(text.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  std::optional<CourseData> course = DecodeCourse(bytes, why);
  if (!course) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  const std::string again = EncodeCourse(*course);
  FUZZ_CHECK(again == bytes);
  std::string whyAgain;
  FUZZ_CHECK(DecodeCourse(again, whyAgain).has_value());

  SilentHost host;
  ScopedHost scoped(host);
  UseCourse(std::move(*course));
  const CourseData& c = Course();
  ResetScreen();
  EnterGraphics();
  for (const FigureData& f : c.figures) DrawSteps(f.steps);
  for (const SectionData& s : c.sections) {
    for (const PageData& p : s.pages) DrawSteps(p.drawing);
    WriteChecked(s.menuTitle);
  }
  for (const auto& entry : c.texts) {
    for (const PlacedText& line : entry.second) WriteChecked(line);
  }
  FUZZ_CHECK(Screen().mode == Mode::kGraphics);
  return 0;
}
