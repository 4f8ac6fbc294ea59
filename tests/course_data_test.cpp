// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled course (course.dat): read back as it was written, refused
// whole when damaged, of another version or not of its txt.dat, and the
// program's start-up screen when it is refused. Then the engine with
// courses of other shapes: the small English course of the fixtures, which
// reads from the left, and a teacher's copy of the original edition with a
// drill answer changed and a page added.
#include "format/course_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drills/answers.h"
#include "hosts/headless/headless_host.h"
#include "pages/course.h"
#include "pages/page_engine.h"
#include "screen/display.h"
#include "screen/picture.h"
#include "shell/program.h"
#include "tests/temp_dir.h"
#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::TempDir;

// Code points in reverse order: a Hebrew phrase as the screen shows it.
std::string Rev(std::string_view utf8) {
  std::u32string cps;
  EXPECT_TRUE(cp862::DecodeUtf8(utf8, cps));
  std::string out;
  for (auto it = cps.rbegin(); it != cps.rend(); ++it) cp862::AppendUtf8(*it, out);
  return out;
}

// A course of every kind of part, small enough to read in a test.
CourseData SmallCourse() {
  CourseData c;
  c.rightToLeft = false;
  c.recordCount = 4;
  c.txtDatSize = 4 * 43;
  c.txtDatCrc = 0x12345678;
  c.chapters.push_back({1, "Angles", {{8, 12, "Chapter 1"}}, "Chapter 1: Angles"});
  FigureData ray{"Ray", {{DrawStep::Kind::kLine, 10, 10, 100, 10, 3, 0, ""}}, "A ray from A"};
  FigureData twoRays{
      "TwoRays",
      {{DrawStep::Kind::kFigure, 0, 0, 0, 0, 0, 0, ""}, {DrawStep::Kind::kLabel, 4, 5, 0, 0, 0, 0, "A"}},
      ""};
  c.figures = {ray, twoRays};
  SectionData s;
  s.number = 1;
  s.menuTitle = {2, 2, "TRIG"};
  s.index.push_back({1, 1, "1 Angles....1"});
  PageData text;
  text.page = 1;
  text.titleChapter = 1;
  text.card = 1;
  text.firstRecord = 1;
  text.lastRecord = 3;
  text.drawing = {{DrawStep::Kind::kFigure, 1, 0, 0, 0, 0, 0, ""}};
  text.reading = {{4, 4, "An angle"}, {6, 8, "sin α = a/c"}};
  text.descriptions = {"Two rays from A, the angle α between them"};
  PageData drill;
  drill.page = 2;
  drill.kind = PageData::Kind::kDrill;
  drill.drill.figure = 0;
  drill.drill.questions = {{"Complement of 30?", "60", {}, {}, "Complement of 30°?", ""},
                           {"Of 45?", "45", {"45°"}, {5, 18, "in degrees"}, "Of 45°?", "in degrees"}};
  s.pages = {text, drill};
  c.sections.push_back(s);
  c.texts["page.nav"] = {{2, 23, "ENTER on"}};
  c.readings["page.nav"] = {"ENTER: on"};
  return c;
}

TEST(CourseData, WhatIsWrittenReadsBack) {
  const CourseData c = SmallCourse();
  std::string why;
  const std::optional<CourseData> back = DecodeCourse(EncodeCourse(c), why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_EQ(EncodeCourse(*back), EncodeCourse(c));
  EXPECT_FALSE(back->rightToLeft);
  EXPECT_EQ(back->txtDatCrc, 0x12345678u);
  ASSERT_EQ(back->sections.at(0).pages.size(), 2u);
  EXPECT_EQ(back->sections[0].pages[1].drill.questions[1].second.text, "in degrees");
  EXPECT_EQ(back->figures[1].steps[0].a, 0);
  EXPECT_EQ(back->Text("page.nav").text, "ENTER on");
  EXPECT_EQ(back->Text("no.such").text, "");
  EXPECT_EQ(back->Reading("page.nav"), "ENTER: on");
  EXPECT_EQ(back->Reading("page.nav", 1), "");
  EXPECT_EQ(back->sections[0].pages[0].reading[1].text, "sin α = a/c");
  EXPECT_EQ(back->sections[0].pages[0].reading[1].lastRow, 8);
  EXPECT_EQ(back->sections[0].pages[0].descriptions[0], "Two rays from A, the angle α between them");
  EXPECT_EQ(back->sections[0].pages[1].drill.questions[1].reading, "Of 45°?");
  EXPECT_EQ(back->figures[0].description, "A ray from A");
  EXPECT_EQ(back->chapters[0].cardReading, "Chapter 1: Angles");
}

// The check of zlib and PNG, so that any tool can recompute it: the value
// every CRC-32 gives for "123456789", and one across the four-byte steps.
TEST(CourseData, TheCheckIsTheCommonCrc32) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(CourseData, ADamagedFileIsRefusedWithItsReason) {
  const std::string good = EncodeCourse(SmallCourse());
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  std::string flipped = good;
  flipped[40] ^= 0x20;
  std::string version = good;
  version[8] = 3;
  std::string longer = good;
  longer.insert(30, "x");
  const Case cases[] = {
      {"empty", "", "not a compiled course file"},
      {"another kind of file", std::string(200, 'a'), "not a compiled course file"},
      {"a byte changed", flipped, "its check does not match"},
      {"another version", version, "a compiled course of format version 3; this program reads version 2"},
      {"cut short", good.substr(0, good.size() - 9), "its header says"},
      {"a byte more", longer, "its header says"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(DecodeCourse(c.bytes, why).has_value());
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// A file whose check is right but whose contents do not hold together (a
// compiler of another build, or bytes made to order) is refused too, before
// the engine could loop on a figure or write a control code.
TEST(CourseData, ContentsThatDoNotHoldTogetherAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(CourseData&);
    std::string reason;
  };
  const Case cases[] = {
      {"a figure that draws itself", [](CourseData& c) { c.figures[1].steps[0].a = 1; },
       "figure TwoRays, step 1 names no earlier figure"},
      {"a page drawing of a figure not there", [](CourseData& c) { c.sections[0].pages[0].drawing[0].a = 7; },
       "page 1, step 1 names no earlier figure"},
      {"a line off the screen", [](CourseData& c) { c.figures[0].steps[0].c = 320; },
       "figure Ray, step 1 is off the screen"},
      {"a bell in a label", [](CourseData& c) { c.figures[1].steps[1].text = "A\x07"; },
       "holds the control code 7 at byte 2"},
      {"a line feed in a screen text", [](CourseData& c) { c.texts["page.nav"][0].text = "a\nb"; },
       "text page.nav holds the control code 10"},
      {"pages out of order", [](CourseData& c) { c.sections[0].pages[1].page = 5; },
       "page 5 is out of order"},
      {"records past the file", [](CourseData& c) { c.sections[0].pages[0].lastRecord = 4; },
       "shows records past the end"},
      {"a drill with no question", [](CourseData& c) { c.sections[0].pages[1].drill.questions.clear(); },
       "is a drill with no questions"},
      {"an answer too long for the field",
       [](CourseData& c) { c.sections[0].pages[1].drill.questions[0].answer = "12345678"; },
       "an answer that the field cannot hold"},
      {"a title card of no chapter", [](CourseData& c) { c.sections[0].pages[0].card = 9; },
       "names no chapter card"},
      {"a text off the screen", [](CourseData& c) { c.texts["page.nav"][0].column = 79; },
       "text page.nav at column 79, row 23 is off"},
      {"a reading that is not UTF-8", [](CourseData& c) { c.readings["page.nav"][0] = "\xD7"; },
       "text page.nav's reading is not UTF-8"},
      {"a line feed in a figure's description", [](CourseData& c) { c.figures[0].description = "a\nb"; },
       "figure Ray's reading holds the control code 10"},
      {"a page reading rows off the screen",
       [](CourseData& c) { c.sections[0].pages[0].reading[0].lastRow = 26; },
       "page 1 reads rows that are not on the screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CourseData course = SmallCourse();
    c.spoil(course);
    std::string why;
    EXPECT_FALSE(DecodeCourse(EncodeCourse(course), why).has_value());
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// ---- The program with a course of its own --------------------------------

struct CourseRun {
  int status = 0;
  std::vector<DisplayModel> shots;
};

CourseRun RunCourse(const std::string& course, const std::string& script) {
  ChooseCourse(course);
  std::string error;
  auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys.has_value()) << error;
  HeadlessHost host(keys.value_or(std::vector<ScriptKey>{}), "", "");
  host.KeepShots(true);
  CourseRun run;
  run.status = RunProgramOn(host);
  run.shots = host.shots();
  ChooseCourse(std::string(kDefaultCourse));
  return run;
}

// The rows of a shot as UTF-8, trailing blanks cut.
std::vector<std::string> Rows(const DisplayModel& m) {
  std::vector<std::string> rows;
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::istringstream in(ScreenText(m));
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }()) {
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return rows;
}

// Compiles a course folder into `out` as the build does; "" or the errors.
std::string Compile(const fs::path& source, const fs::path& out) {
  std::ostringstream o, e;
  const std::vector<std::string> args = {"--out", (out / "txt.dat").string(), source.string()};
  return coursec::RunCoursec(args, o, e) == 0 ? "" : e.str();
}

TEST(CourseOfItsOwn, ARefusedCourseIsSaidAtStartAndTheProgramEnds) {
  TempDir dir("course");
  ASSERT_EQ(Compile(TRIG_SOURCE_DIR "/tests/fixtures/english", dir.path()), "");
  std::string bytes = ReadAll(dir.path() / "course.dat");
  bytes[bytes.size() / 2] ^= 1;
  dir.Write("course.dat", bytes);
  const CourseRun run = RunCourse(dir.path().string() + "/", "x");
  EXPECT_EQ(run.status, exit_status::kFailure);
  ASSERT_FALSE(run.shots.empty());
  const std::string shown = ScreenText(run.shots.front());
  EXPECT_NE(shown.find(Rev("קובץ הקורס המהודר פגום")), std::string::npos) << shown;
  EXPECT_NE(shown.find("the file is damaged (its check does not match)"), std::string::npos) << shown;

  // A sound course.dat beside a txt.dat of another build: the section
  // says so when it opens, and the main menu comes back.
  ASSERT_EQ(Compile(TRIG_SOURCE_DIR "/tests/fixtures/english", dir.path()), "");
  std::string text = ReadAll(dir.path() / "txt.dat");
  text[43 + 5] ^= 1;
  dir.Write("txt.dat", text);
  const CourseRun mismatch = RunCourse(dir.path().string() + "/", "x11q");
  ASSERT_GE(mismatch.shots.size(), 4u);
  EXPECT_NE(ScreenText(mismatch.shots[3]).find("its records differ from those the course was compiled with"),
            std::string::npos)
      << ScreenText(mismatch.shots[3]);

  // No course at all where the folder says.
  const CourseRun missing = RunCourse((dir.path() / "nothing").string() + "/", "x");
  EXPECT_EQ(missing.status, exit_status::kFailure);
  EXPECT_NE(ScreenText(missing.shots.front()).find("nothing/course.dat"), std::string::npos);
}

// The English course reads from the left: its page text, menus, card,
// index, drill and closing page, with no change to the engine.
TEST(CourseOfItsOwn, AnEnglishCourseIsLaidOutFromTheLeft) {
  TempDir dir("course");
  ASSERT_EQ(Compile(TRIG_SOURCE_DIR "/tests/fixtures/english", dir.path()), "");
  // Through the index to chapter 10, the drill of page 3: its first
  // question answered right, another wrong, then out. Then study from the
  // start: the card, pages 1 and 2, the drill, the closing page.
  const CourseRun index = RunCourse(dir.path().string() + "/",
                                    "x12"
                                    "10<enter>"
                                    "60<enter>1"
                                    "1<enter><enter>"
                                    "09<esc>");
  const CourseRun study = RunCourse(dir.path().string() + "/",
                                    "x11"
                                    "<enter><enter>"
                                    "5<enter><enter>"
                                    "<enter><enter>9<esc>");
  EXPECT_EQ(index.status, 0);
  EXPECT_EQ(study.status, 0);
  std::vector<std::string> all;
  for (const CourseRun* run : {&index, &study}) {
    for (const DisplayModel& m : run->shots) {
      for (const std::string& r : Rows(m)) all.push_back(r);
    }
  }
  auto shown = [&](const std::string& row) { return std::find(all.begin(), all.end(), row) != all.end(); };
  // Lines flush left from column 2, their words in reading order.
  EXPECT_TRUE(shown(" An angle is made by two rays")) << ScreenText(study.shots.back());
  EXPECT_TRUE(shown(" A right angle has 90°."));
  EXPECT_TRUE(shown("         90° + 90° = 180°"));
  // The header, the prompt, the card and the index from the left too.
  EXPECT_TRUE(shown(" Ch. Angles                  Page 2"));
  EXPECT_TRUE(shown(" ENTER on, 1 back, 0 out"));
  EXPECT_TRUE(shown("       A N G L E S"));
  EXPECT_TRUE(shown(" Your choice:"));
  // The drill: its question, the verdict and the right answer after its
  // words, as they read.
  EXPECT_TRUE(shown(" Complement of 30°?"));
  bool right = false, wrong = false;
  for (const std::string& r : all) {
    right = right || r.find("Yes!") != std::string::npos;
    wrong = wrong || r.find(" Answer: ") == 0;
  }
  EXPECT_TRUE(right);
  EXPECT_TRUE(wrong);
  EXPECT_TRUE(shown("  We hope you enjoyed the course."));
}

// A teacher's copy of the original edition: one drill answer changed, one
// page added with a drawing. Compiled, the program shows both.
TEST(CourseOfItsOwn, ATeachersEditsOfTheOriginalAreShown) {
  TempDir dir("course");
  fs::copy(TRIG_SOURCE_DIR "/course/original", dir.path() / "src", fs::copy_options::recursive);
  auto edit = [&](const std::string& file, const std::string& from, const std::string& to) {
    std::string text = ReadAll(dir.path() / "src" / file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    dir.Write(fs::path("src") / file, text);
  };
  // Page 31's first question (the first asked) now wants 32.60; the new
  // page 42 comes after page 41, so the closing page is 44 and the second
  // section starts at 44 as well.
  edit("section1/page31.txt", "q 32.54 |", "q 32.60 |");
  fs::rename(dir.path() / "src/section1/page42.txt", dir.path() / "src/section1/page43.txt");
  edit("course.txt", "page 42 text title 5\npage 43 closing",
       "page 42 text title 5\npage 43 text title 5\npage 44 closing");
  edit("course.txt", "records 679", "records 681");  // two lines more
  dir.Write("src/section1/page42.txt",
            "4 | עמוד חדש שכתב המורה.\n"
            "6 | בציור: קטע ועיגול.\n"
            "line 40 120 140 120 3\n"
            "circle 200 120 30 2\n"
            "label 4 16 | A\n");
  ASSERT_EQ(Compile(dir.path() / "src", dir.path() / "out"), "");

  ResetQuestionSequence();  // the first question drawn is question 1
  const CourseRun run = RunCourse((dir.path() / "out").string() + "/",
                                  "x1342<enter>0"
                                  "331<enter>32.60<enter><enter>09<esc>");
  EXPECT_EQ(run.status, 0);
  const DisplayModel* added = nullptr;
  const DisplayModel* verdict = nullptr;
  for (const DisplayModel& m : run.shots) {
    const std::string text = ScreenText(m);
    if (text.find(Rev("עמוד חדש שכתב המורה.")) != std::string::npos) added = &m;
    if (text.find(Rev("נכון")) != std::string::npos) verdict = &m;
  }
  ASSERT_NE(added, nullptr);
  EXPECT_NE(ScreenText(*added).find("42"), std::string::npos);
  // The drawing: the line's pixels, the circle's, and the label.
  EXPECT_EQ(added->pixels[120][90], 3);
  EXPECT_EQ(added->pixels[120][230], 2);
  EXPECT_EQ(added->cellChars[15][3], 'A');
  ASSERT_NE(verdict, nullptr) << "32.60 is the answer now";
}

// ---- The revised edition's figures, measured as the student sees them ----

// The box of the drawn pixels (all but the background) of `steps` alone on
// a blank screen, in the 4:3 picture at three times the screen.
struct Box {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
Box PictureBox(const std::vector<DrawStep>& steps) {
  ResetScreen();
  EnterGraphics();
  SetPalette(2);
  DrawSteps(steps);
  const RgbImage picture = RenderPicture(Screen(), 3);
  Box b;
  const uint32_t background = picture.pixels.front();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.pixels[static_cast<size_t>(y * picture.width + x)] == background) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

// Every step a page draws, its figures' steps in their place.
void StepsOf(const CourseData& c, const std::vector<DrawStep>& steps, std::vector<DrawStep>& out) {
  for (const DrawStep& s : steps) {
    if (s.kind == DrawStep::Kind::kFigure) {
      StepsOf(c, c.figures.at(static_cast<size_t>(s.a)).steps, out);
    } else {
      out.push_back(s);
    }
  }
}

TEST(RevisedFigures, CirclesAreRoundAndThe45DegreesOfPage3Measure45) {
  ChooseCourse("revised");
  const CourseData& revised = LoadCourse();
  // The perpendicular's angle: the ray AB of page 3, rising from A.
  const PageData& page3 = revised.Section(1)->pages.at(2);
  std::vector<DrawStep> steps;
  StepsOf(revised, page3.drawing, steps);
  bool measured = false;
  for (const DrawStep& s : steps) {
    if (s.kind != DrawStep::Kind::kLine || s.a == s.c || s.b == s.d) continue;
    const Box b = PictureBox({s});
    const double angle = std::atan2(b.height(), b.width()) * 180 / 3.14159265358979;
    SCOPED_TRACE(angle);
    EXPECT_NEAR(angle, 45.0, 1.0);
    measured = true;
  }
  EXPECT_TRUE(measured) << "page 3 draws its ray";
  // Every round circle of Section II (the circle proof of the law of sines,
  // the unit circle, the radian pages): as wide as tall to within a pixel
  // of the screen (3 picture pixels across, 3.6 down).
  int circlePages = 0;
  for (const PageData& page : revised.Section(2)->pages) {
    SCOPED_TRACE(page.page);
    std::vector<DrawStep> all;
    StepsOf(revised, page.drawing, all);
    bool drawn = false;
    for (const DrawStep& s : all) {
      if (s.kind != DrawStep::Kind::kRoundCircle) continue;
      drawn = true;
      const Box b = PictureBox({s});
      EXPECT_LE(std::abs(b.width() - b.height()), 4) << b.width() << " x " << b.height();
    }
    circlePages += drawn ? 1 : 0;
  }
  EXPECT_GE(circlePages, 4) << "the circle proof and the radian pages draw their circles round";
  ChooseCourse(std::string(kDefaultCourse));
}

}  // namespace
}  // namespace trig
