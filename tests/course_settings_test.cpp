// SPDX-License-Identifier: GPL-3.0-or-later
// How a course may behave where an edition differs from the original:
// questions drawn as a shuffled deck from a seed, pauses that a key ends
// without the key turning the page after, a verdict that waits for a key,
// the chapter in every header, and going back to where the student
// stopped, remembered in a file of their own. Each runs the small English
// course of the fixtures with the setting turned on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drills/answers.h"
#include "hosts/headless/headless_host.h"
#include "pages/course.h"
#include "pages/places.h"
#include "screen/display.h"
#include "screen/host.h"
#include "shell/program.h"
#include "tests/temp_dir.h"
#include "tools/coursec/coursec.h"

namespace trig {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::TempDir;

// The English course with `settings` added to its course.txt, compiled
// into `dir/out`; the folder to choose it by.
std::string CompileWith(const TempDir& dir, const std::string& settings) {
  fs::copy(TRIG_SOURCE_DIR "/tests/fixtures/english", dir.path() / "src", fs::copy_options::recursive);
  std::string text = ReadAll(dir.path() / "src/course.txt");
  text.replace(text.find("direction ltr"), 13, "direction ltr\n" + settings);
  dir.Write("src/course.txt", text);
  std::ostringstream out, err;
  const std::vector<std::string> args = {"--out", (dir.path() / "out/txt.dat").string(),
                                         (dir.path() / "src").string()};
  EXPECT_EQ(coursec::RunCoursec(args, out, err), 0) << err.str();
  return (dir.path() / "out").string() + "/";
}

// Hands over a script's keys one at each wait, and "types" the keys of
// `duringPauses` while a pause runs, one list a pause, as a student at the
// window does; keeps the screen of every wait.
class StudentHost : public Host {
 public:
  explicit StudentHost(const std::string& script) {
    std::string error;
    keys_ = ParseKeyScript(script, error).value_or(std::vector<ScriptKey>{});
  }
  void WaitForKey() override {
    waits.push_back(Screen());
    if (next_ == keys_.size()) throw ProgramExit{exit_status::kScriptEnded};
    PushScriptKey(keys_[next_++]);
  }
  void Pause(int ms) override {
    paused += ms;
    // A key while the chapter card is up, once.
    if (keyAtCard.empty() || ScreenText(Screen()).find("Chapter 1") == std::string::npos) return;
    std::string error;
    for (const ScriptKey& k : ParseKeyScript(keyAtCard, error).value_or(std::vector<ScriptKey>{}))
      PushScriptKey(k);
    keyAtCard.clear();
  }
  void Tone(int) override {}
  void Silence() override {}

  std::vector<DisplayModel> waits;
  std::string keyAtCard;
  int paused = 0;

 private:
  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
};

// The page number of the header ("Page N" on row 2 in the English course),
// or 0 when the screen is no page.
int HeaderPage(const DisplayModel& m) {
  std::istringstream in(ScreenText(m));
  std::string row;
  std::getline(in, row);
  std::getline(in, row);
  const size_t at = row.find("Page ");
  return at == std::string::npos ? 0 : std::atoi(row.c_str() + at + 5);
}

bool Shows(const DisplayModel& m, const std::string& text) {
  return ScreenText(m).find(text) != std::string::npos;
}

class CourseSettings : public ::testing::Test {
 protected:
  void TearDown() override {
    ChooseCourse(std::string(kDefaultCourse));
    SetPlaceStore(nullptr);
  }
};

TEST_F(CourseSettings, DecksGiveEveryQuestionOnceAndNeverOneTwiceInARow) {
  for (const int size : {1, 2, 3, 11}) {
    SCOPED_TRACE(size);
    SeedQuestionDecks(42);
    std::vector<int> drawn;
    for (int i = 0; i < 1000; ++i) drawn.push_back(NextFromDeck(1, 23, size));
    for (size_t i = 0; i + 1 < drawn.size(); ++i) {
      if (size > 1) {
        EXPECT_NE(drawn[i], drawn[i + 1]) << "draw " << i;
      }
    }
    // Each run of `size` draws from the start is the whole bank.
    for (size_t start = 0; start + static_cast<size_t>(size) <= drawn.size();
         start += static_cast<size_t>(size)) {
      const std::set<int> block(drawn.begin() + static_cast<std::ptrdiff_t>(start),
                                drawn.begin() + static_cast<std::ptrdiff_t>(start) + size);
      EXPECT_EQ(block.size(), static_cast<size_t>(size)) << "draws " << start;
      EXPECT_EQ(*block.begin(), 1);
      EXPECT_EQ(*block.rbegin(), size);
    }
  }
  // The same seed, the same questions; another seed, others; each page its own deck.
  auto first = [](uint32_t seed, int page) {
    SeedQuestionDecks(seed);
    std::vector<int> v;
    for (int i = 0; i < 22; ++i) v.push_back(NextFromDeck(1, page, 11));
    return v;
  };
  EXPECT_EQ(first(7, 23), first(7, 23));
  EXPECT_NE(first(7, 23), first(8, 23));
  SeedQuestionDecks(7);
  const int a = NextFromDeck(1, 23, 11);
  for (int i = 0; i < 5; ++i) NextFromDeck(1, 31, 11);
  SeedQuestionDecks(7);
  EXPECT_EQ(NextFromDeck(1, 23, 11), a);
}

TEST_F(CourseSettings, ACourseThatDrawsADeckAsksEachQuestionOnceAndTheSameForOneSeed) {
  TempDir dir("settings");
  const std::string deck = CompileWith(dir, "draws deck");
  auto asked = [&](uint32_t seed) {
    ChooseCourse(deck);
    SeedQuestionDecks(seed);
    // Page 3, the drill: three questions (the bank's three), then out.
    StudentHost host("x133<enter>1<enter>11<enter>11<enter><enter>09<esc>");
    RunProgramOn(host);
    std::vector<std::string> questions;
    for (const DisplayModel& m : host.waits) {
      const std::string text = ScreenText(m);
      const size_t at = text.find("Complement of ");
      if (at == std::string::npos || m.cursorRow != 19) continue;
      const std::string question = text.substr(at, text.find('?', at) - at);
      // Several waits in one answer field: one question.
      if (questions.empty() || questions.back() != question) questions.push_back(question);
    }
    return questions;
  };
  const std::vector<std::string> one = asked(3);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(std::set<std::string>(one.begin(), one.end()).size(), 3u) << "all three once";
  EXPECT_EQ(asked(3), one);
}

TEST_F(CourseSettings, AKeyDuringACardEndsItAndDoesNotTurnThePageAfterIt) {
  for (const bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "pause-keys end" : "the original's pauses");
    TempDir each("settings");
    ChooseCourse(CompileWith(each, ends ? "pause-keys end" : ""));
    // Study from the start: chapter 1's card, then page 1. A key typed
    // during the card's pause.
    StudentHost host("x11<enter>9<esc>");
    host.keyAtCard = "z";
    RunProgramOn(host);
    int firstPage = 0;
    for (const DisplayModel& m : host.waits) {
      if (HeaderPage(m) != 0) {
        firstPage = HeaderPage(m);
        break;
      }
    }
    // Ended by the key, the card is left at once and page 1 waits for its
    // own key; kept, the key turns page 1 before it is read.
    EXPECT_EQ(firstPage, ends ? 1 : 2);
    if (ends) {
      EXPECT_LT(host.paused, 3000 + 2750);
    }
  }
}

TEST_F(CourseSettings, TheVerdictWaitsBesideThePromptForTheNextKey) {
  TempDir dir("settings");
  ChooseCourse(CompileWith(dir, "verdict wait"));
  ResetQuestionSequence();
  StudentHost host(
      "x133<enter>60<enter>1"
      "5<enter><enter>"
      "09<esc>");
  RunProgramOn(host);
  EXPECT_EQ(host.paused, 3000) << "no pause but the title's";
  bool together = false;
  for (const DisplayModel& m : host.waits) {
    together = together || (Shows(m, "Yes!") && Shows(m, "1 another, ENTER to leave"));
  }
  EXPECT_TRUE(together);
}

TEST_F(CourseSettings, EveryPageNamesItsChapterHoweverItWasReached) {
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "header chapter" : "the original's header");
    TempDir dir("settings");
    ChooseCourse(CompileWith(dir, always ? "header chapter" : ""));
    // Page 2 by its number: it sets no title of its own.
    StudentHost host("x132<enter>09<esc>");
    RunProgramOn(host);
    bool named = false;
    for (const DisplayModel& m : host.waits) {
      if (HeaderPage(m) == 2) named = Shows(m, "Ch. Angles");
    }
    EXPECT_EQ(named, always);
  }
}

TEST_F(CourseSettings, TheStudentGoesBackToWhereTheyStoppedFromTheirOwnFile) {
  TempDir dir("settings");
  ChooseCourse(CompileWith(dir, "resume 4"));
  const std::string file = (dir.path() / "state/trig/places").string();
  {
    PlaceFile places(file);
    SetPlaceStore(&places);
    // Study to page 2, leave; the file says so.
    StudentHost host("x11<enter>09<esc>");
    RunProgramOn(host);
    SetPlaceStore(nullptr);
  }
  const std::string saved = ReadAll(file);
  EXPECT_NE(saved.find(" 1 2\n"), std::string::npos) << saved;
  {
    PlaceFile places(file);
    SetPlaceStore(&places);
    StudentHost host(
        "x14"
        "09<esc>");
    RunProgramOn(host);
    SetPlaceStore(nullptr);
    bool back = false;
    for (const DisplayModel& m : host.waits) back = back || HeaderPage(m) == 2;
    EXPECT_TRUE(back);
  }
  // A damaged file is ignored with a message, and study starts at page 1.
  dir.Write("state/trig/places", "not a list of places\n");
  PlaceFile damaged(file);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(damaged.Load().has_value());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
  SetPlaceStore(&damaged);
  testing::internal::CaptureStderr();
  StudentHost host(
      "x14"
      "09<esc>");
  RunProgramOn(host);
  testing::internal::GetCapturedStderr();
  SetPlaceStore(nullptr);
  int first = 0;
  for (const DisplayModel& m : host.waits) {
    if (first == 0) first = HeaderPage(m);
  }
  EXPECT_EQ(first, 1);
}

}  // namespace
}  // namespace trig
