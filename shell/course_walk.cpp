// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/course_walk.h"

#include <cctype>
#include <string_view>

#include "drills/answers.h"
#include "drills/drill_pages.h"
#include "pages/closing_page.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "pages/study_state.h"
#include "screen/display.h"
#include "screen/host.h"
#include "screen/reading_text.h"
#include "text/cp862.h"

namespace trig {

namespace {

// Thrown by the walk's host to end a page at its first key wait.
struct PageShown {};

// The walk's host: no time passes and no key comes. A pause before the
// page's first key wait is its chapter card; the key wait is the page.
class WalkHost : public Host {
 public:
  explicit WalkHost(const std::function<void(bool card)>& shot) : shot_(shot) {}
  void WaitForKey() override {
    shot_(false);
    throw PageShown{};
  }
  void Pause(int /*ms*/) override { shot_(true); }
  void PauseUntilKey(int /*ms*/) override { shot_(true); }
  void Tone(int /*hz*/) override {}
  void Silence() override {}

 private:
  const std::function<void(bool card)>& shot_;
};

CourseScreen::Kind KindOf(const PageEntry& entry) {
  switch (entry.kind) {
    case PageData::Kind::kText:
      return CourseScreen::Kind::kText;
    case PageData::Kind::kClosing:
      return CourseScreen::Kind::kClosing;
    case PageData::Kind::kDrill:
      break;
  }
  return CourseScreen::Kind::kDrill;
}

std::string Trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

// One line of a chapter index, "  24......name......2  " in display order
// (page, dots, name, dots, number, on the right for a chapter and in the
// middle for a sub-chapter), or false for a blank line.
bool ParseIndexLine(std::string_view line, ChapterHeading& heading) {
  std::vector<std::string> pieces;
  std::string piece;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '.') {
      // A full stop between two letters of a name would be its own; the
      // index's leaders are runs of them.
      const bool leader =
          i == line.size() || (i + 1 < line.size() && line[i + 1] == '.') || (i > 0 && line[i - 1] == '.');
      if (leader) {
        if (std::string t = Trimmed(piece); !t.empty()) pieces.push_back(t);
        piece.clear();
        continue;
      }
    }
    piece.push_back(line[i]);
  }
  if (pieces.size() != 3) return false;
  const auto number = [](const std::string& s) {
    int n = 0;
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
      n = n * 10 + (c - '0');
    }
    return s.empty() ? -1 : n;
  };
  heading.page = number(pieces[0]);
  heading.number = number(pieces[2]);
  if (heading.page < 0 || heading.number < 0) return false;
  std::u32string cells;
  for (unsigned char c : Cp(pieces[1])) cells.push_back(cp862::ToUnicode(c));
  std::string name;
  for (char32_t c : ReadingOrder(cells)) cp862::AppendUtf8(c, name);
  heading.name = Trimmed(name);
  heading.parent = heading.number >= 10 ? heading.number / 10 : 0;
  return true;
}

}  // namespace

std::vector<const Section*> CourseSections() {
  std::vector<const Section*> sections;
  for (const SectionData& s : LoadCourse().sections) sections.push_back(&s);
  return sections;
}

int CourseScreenCount() {
  int n = 0;
  for (const Section* section : CourseSections()) {
    for (const PageEntry& entry : section->pages) n += entry.card != 0 ? 2 : 1;
  }
  return n;
}

std::vector<ChapterHeading> CourseChapters() {
  std::vector<ChapterHeading> chapters;
  for (const Section* section : CourseSections()) {
    for (const IndexLine& line : section->index) {
      ChapterHeading heading;
      heading.section = section->number;
      if (line.number == 0 || !ParseIndexLine(cp862::ToUtf8(line.text), heading)) continue;
      // The index's own numbers, not those read back from its picture.
      heading.number = line.number;
      heading.page = line.page;
      heading.parent = line.number >= 10 ? line.number / 10 : 0;
      chapters.push_back(std::move(heading));
    }
  }
  return chapters;
}

const ChapterHeading* ChapterOf(const std::vector<ChapterHeading>& chapters, int section, int page,
                                bool sub) {
  const ChapterHeading* chapter = nullptr;
  for (const ChapterHeading& c : chapters) {
    if (c.section != section || c.parent != 0 || c.page > page) continue;
    if (chapter == nullptr || c.page >= chapter->page) chapter = &c;
  }
  if (!sub || chapter == nullptr) return chapter;
  const ChapterHeading* found = nullptr;
  for (const ChapterHeading& c : chapters) {
    if (c.section != section || c.parent != chapter->number || c.page > page) continue;
    if (found == nullptr || c.page >= found->page) found = &c;
  }
  return found;
}

void DrawPageAsShown(const Section& section, const PageEntry& entry) {
  StudyState state(section);
  state.courseFile.Open(Course());
  SetDrillPageScript(RunDrillPage);
  ResetQuestionSequence();
  ResetScreen();
  ClearKeys();
  SetPalette(2);
  state.chapterTitle = std::string(12, ' ');
  for (const PageEntry& before : section.pages) {
    if (before.page == entry.page) break;
    SetPageTitle(state, before);
  }
  SetTextBackground(0);
  SetTextColour(7);
  PageEntry page = entry;
  page.card = 0;
  state.page = page.page;
  const std::function<void(bool)> none = [](bool) {};
  WalkHost host(none);
  ScopedHost scoped(host);
  try {
    RunPage(state, page);
  } catch (const PageShown&) {
  }
  ClearKeys();
}

bool WalkCourse(const std::function<bool(const CourseScreen&)>& visit) {
  ResetQuestionSequence();
  // Drill pages run as in the program.
  SetDrillPageScript(RunDrillPage);
  bool going = true;
  CourseScreen current;
  const std::function<void(bool)> shot = [&](bool card) {
    if (!going) return;
    CourseScreen s = current;
    s.screen = &Screen();
    if (card) {
      s.kind = CourseScreen::Kind::kCard;
      s.lines.clear();
    } else {
      s.chapter = 0;
    }
    going = visit(s);
  };
  WalkHost host(shot);
  ScopedHost scoped(host);
  for (const Section* section : CourseSections()) {
    StudyState state(*section);
    state.courseFile.Open(Course());
    ResetScreen();
    ClearKeys();
    SetPalette(2);
    // As the section menu leaves them for continuous study: the chapter
    // title blank, and white on black, whose colour 3 the first card's
    // frame is drawn in.
    state.chapterTitle = std::string(12, ' ');
    SetTextBackground(0);
    SetTextColour(7);
    for (const PageEntry& entry : section->pages) {
      current = CourseScreen{};
      current.kind = KindOf(entry);
      current.section = section->number;
      current.page = entry.page;
      current.chapter = current.kind == CourseScreen::Kind::kText ? entry.card : 0;
      if (current.kind == CourseScreen::Kind::kText) {
        for (int n = entry.firstRecord; n <= entry.lastRecord; ++n) {
          const CourseLine line = state.courseFile.Read(n);
          current.lines.push_back({n, line.row, 2, line.length});
        }
      }
      state.page = entry.page;
      try {
        RunPage(state, entry);
      } catch (const PageShown&) {
      }
      ClearKeys();
      if (!going) return false;
    }
  }
  return true;
}

}  // namespace trig
