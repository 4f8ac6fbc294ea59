// SPDX-License-Identifier: GPL-3.0-or-later
//
// The line editor, answer entry and score, the question sequence and the
// drill page flow, driven key by key through a scripted host that hands
// over one key at each wait and keeps the screen of every wait and pause.

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drills/answers.h"
#include "drills/drill_pages.h"
#include "drills/line_editor.h"
#include "hosts/headless/headless_host.h"
#include "pages/section.h"
#include "pages/study_state.h"
#include "screen/display.h"
#include "screen/host.h"
#include "shell/program.h"
#include "tests/course_fixture.h"
#include "text/cp862.h"

namespace trig {
namespace {

std::vector<ScriptKey> Keys(const std::string& script) {
  std::string error;
  auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys.has_value()) << script << ": " << error;
  return keys ? *keys : std::vector<ScriptKey>{};
}

// Hands over the next scripted key whenever the program waits for one, and
// the keys "typed" during each pause when the pause is asked for. When the
// script is used up, a wait ends the program with status 3.
class ScriptHost : public Host {
 public:
  explicit ScriptHost(const std::string& script) : keys_(Keys(script)) {}

  void WaitForKey() override {
    waits.push_back(Screen());
    if (next_ == keys_.size()) throw ProgramExit{3};
    PushScriptKey(keys_[next_++]);
  }
  void Pause(int ms) override {
    pauses.push_back(ms);
    pauseScreens.push_back(Screen());
    if (!typedDuringPauses.empty()) {
      for (const ScriptKey& k : Keys(typedDuringPauses.front())) PushScriptKey(k);
      typedDuringPauses.pop_front();
    }
  }
  void Tone(int) override {}
  void Silence() override {}

  bool usedUp() const { return next_ == keys_.size(); }

  std::vector<DisplayModel> waits;
  std::vector<int> pauses;
  std::vector<DisplayModel> pauseScreens;
  std::deque<std::string> typedDuringPauses;

 private:
  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
};

// The characters last written into `count` cells of `row` from `column`,
// as code page 862 bytes, a blank where none was.
std::string Cells(const DisplayModel& m, int column, int row, int count) {
  std::string s;
  for (int c = column; c < column + count; ++c) {
    const int16_t ch = m.cellChars[row - 1][c - 1];
    s.push_back(ch < 0 ? ' ' : static_cast<char>(ch));
  }
  return s;
}
int Bytes(std::string_view cp862) { return static_cast<int>(cp862.size()); }

const Section kSection = [] {
  Section s;
  s.number = 1;
  s.pages.resize(1);
  return s;
}();

class DrillsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(nullptr);
    ResetScreen();
    ClearKeys();
    ResetQuestionSequence();
    EnterGraphics();
    SetPalette(2);
  }
  void TearDown() override {
    SetHost(nullptr);
    ClearKeys();
  }
};

// ---- The line editor --------------------------------------------------

// The editor's field in these tests: column 21, row 19, so the characters
// lie on cells 22 onwards (x = 168 + 8 (k - 1)), y = 144 to 151, and the
// cursor on y = 152.
constexpr int kColumn = 21;
constexpr int kRow = 19;
constexpr int kTop = 144;
constexpr int kBottom = 151;
constexpr int kCursorY = 152;
// The stretch painted colour 2 before each edit, to see what the erasers
// clear: cells 21 to 31.
constexpr int kPaintLeft = 160;
constexpr int kPaintRight = 247;

// The cursor position i that the cursor line on the screen shows, or 0 if
// the line is not one nine-pixel stretch of colour 3.
int CursorShown(const DisplayModel& m) {
  int first = -1, last = -1, count = 0;
  for (int x = 0; x < kGfxWidth; ++x) {
    if (m.pixels[kCursorY][x] != 3) continue;
    if (first < 0) first = x;
    last = x;
    ++count;
  }
  if (count != 9 || last - first != 8 || first % 8 != 0) return 0;
  return first / 8 - kColumn + 1;
}

TEST_F(DrillsTest, LineEditorEditsInsertOnlyAndEndsOnItsKeys) {
  const std::string kBlanks(7, ' ');
  struct Case {
    const char* what;
    std::string text;
    int maxLength;
    uint8_t endKeyIn;
    std::string keys;
    std::string textOut;
    uint8_t endKeyOut;
    int lastCursor;  // the cursor position while the ending key was awaited
    // The x range the erasers cleared on the field's rows, or -1 for none.
    int erasedFrom, erasedTo;
  };
  const Case kCases[] = {
      {"0.5 then Enter", kBlanks, 7, 'x', "0.5<enter>", "0.5    ", 'x', 4, 168, 232},
      {"eight digits: the eighth replaces the seventh", kBlanks, 7, 'x', "12345678<enter>", "1234568", 'x', 7,
       168, 232},
      {"a then b into an empty text", "", 7, 'x', "ab<enter>", "ba", 'x', 2, 168, 232},
      {"Left at position 1 changes nothing", "12     ", 7, 'x', "<left>9<enter>", "912    ", 'x', 2, 168,
       232},
      {"Right stops on the last character", "ab", 7, 'x', "<right><right>x<enter>", "axb", 'x', 3, 176, 232},
      {"Right stops at the maximum length", "abc", 3, 'x', "<right><right><right>x<enter>", "abx", 'x', 3,
       184, 200},
      {"Delete at position 1 redraws from the first character", "12     ", 7, 'x', "<del><enter>", "2     ",
       'x', 1, 168, 232},
      {"Delete past the end of the text", "", 7, 'x', "<del><enter>", "", 'x', 1, 168, 232},
      {"Backspace, Tab, Home, End, Up and Down do nothing", kBlanks, 7, 'x',
       "1<bksp><tab><home><end><up><down>2<enter>", "12     ", 'x', 3, 168, 232},
      {"Enter keeps the end key", kBlanks, 7, 'M', "<enter>", kBlanks, 'M', 1, -1, -1},
      {"minus ends the input in operator mode", "5      ", 7, 'M', "-", "5      ", '-', 1, -1, -1},
      {"= ends the input in operator mode", "5      ", 7, 'M', "=", "5      ", '=', 1, -1, -1},
      {"minus is typed without operator mode", kBlanks, 7, 'x', "-30<enter>", "-30    ", 'x', 4, 168, 232},
      {"Esc ends without restoring the text", kBlanks, 7, 'x', "12<esc>", "12     ", 27, 3, 168, 232},
      {"F1 ends without restoring the text", kBlanks, 7, 'x', "12<f1>", "12     ", ';', 3, 168, 232},
      {"Hebrew letters go in; 155, 127 and control codes do not", kBlanks, 7, 'x', "א¢⌂<ctrl-a>ת<enter>",
       Cp("את") + "     ", 'x', 3, 168, 232},
      {"a field of one character uses the cell eraser", " ", 1, 'x', "a<enter>", "a", 'x', 1, 168, 175},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ResetScreen();
    ClearKeys();
    EnterGraphics();
    SetSolidFill(2);
    FillBar(kPaintLeft, kTop, kPaintRight, kBottom);
    SetSolidFill(3);  // as the program always has it
    ScriptHost host(c.keys);
    ScopedHost scopedHost(host);
    std::string text = c.text;
    uint8_t endKey = c.endKeyIn;
    LineEditor(text, c.maxLength, kColumn, kRow, endKey);

    EXPECT_EQ(text, c.textOut);
    EXPECT_EQ(endKey, c.endKeyOut);
    EXPECT_TRUE(host.usedUp());
    ASSERT_FALSE(host.waits.empty());
    EXPECT_EQ(CursorShown(host.waits.back()), c.lastCursor);
    const DisplayModel& m = Screen();
    EXPECT_EQ(CursorShown(m), 0) << "the cursor line stays after the input";
    EXPECT_EQ(m.penColour, 3);
    EXPECT_EQ(m.fillColour, 3);
    // The text as the field shows it, from cell 22.
    std::string shown = c.textOut;
    shown.resize(static_cast<size_t>(c.maxLength), ' ');
    EXPECT_EQ(Cells(m, kColumn + 1, kRow, c.maxLength), shown);
    // Inside the erased stretch no colour 2 is left; outside it nothing was
    // blacked (glyph pixels are colour 3 anywhere).
    int wrong = 0;
    for (int y = kTop; y <= kBottom; ++y) {
      for (int x = kPaintLeft; x <= kPaintRight; ++x) {
        const bool erased = x >= c.erasedFrom && x <= c.erasedTo;
        wrong += erased ? m.pixels[y][x] == 2 : m.pixels[y][x] == 0;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels that do not match the erased stretch";
  }
}

TEST_F(DrillsTest, RepeatCharGivesNothingBelowOneAndAtMost80) {
  EXPECT_EQ(RepeatChar(' ', 3), "   ");
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', -4), "");
  EXPECT_EQ(RepeatChar('x', 200), std::string(80, 'x'));
}

// ---- Answer entry, checking and score ------------------------------------

StudyState FreshState() {
  StudyState s(kSection);
  s.chapterTitle = std::string(12, ' ');
  return s;
}

// Judged by the rule of pages 23 and 57 (equal as numbers, else equal as
// text), the strictest a page has.
TEST_F(DrillsTest, AnswerIsTheFieldTextAsTyped) {
  struct Case {
    const char* what;
    std::string keys;
    std::string expected;
    std::string typed;
    bool right;
  };
  const Case kCases[] = {
      {"a plain answer", "0.5<enter>", "0.5", "0.5", true},
      {"Enter at once gives one blank", "<enter>", "0.5", " ", false},
      {"the minus sign is typed", "-30<enter>", "-30", "-30", true},
      // The blanks stay in the typed answer; "  5" reads as the number 5,
      // and numbers are compared as numbers.
      {"blanks moved over stay in front", "<right><right>5<enter>", "5", "  5", true},
      // "0.50" is the same number as "0.5".
      {"a trailing zero is the same number", "0.50<enter>", "0.5", "0.50", true},
      {"letter case counts", "a<enter>", "A", "a", false},
      {"Esc takes the text as typed", "0.5<esc>", "0.5", "0.5", true},
      {"F1 takes the text as typed", "0.5<f1>", "0.5", "0.5", true},
      {"an eighth character replaces the seventh", "12345678<enter>", "1234568", "1234568", true},
  };
  // The field as WriteText draws it, for comparison with the editor's screen.
  EnterGraphics();
  GotoCell(20, 19);
  WriteText(">_______<");
  const DisplayModel field = Screen();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ResetScreen();
    EnterGraphics();
    StudyState state = FreshState();
    state.expectedAnswer = c.expected;
    ScriptHost host(c.keys);
    ScopedHost scopedHost(host);
    DrillStep(state, AnswerRule{});

    EXPECT_EQ(state.fieldCol, 20);
    EXPECT_EQ(state.fieldRow, 19);
    ASSERT_FALSE(host.waits.empty());
    int differing = 0;  // cells 20 to 28 of row 19 before the first key
    for (int y = kTop; y <= kBottom; ++y)
      for (int x = 152; x < 224; ++x) differing += host.waits[0].pixels[y][x] != field.pixels[y][x];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(state.typedAnswer.str(), c.typed);
    EXPECT_EQ(state.attemptCount, 1);
    EXPECT_EQ(state.correctCount, c.right ? 1 : 0);
    EXPECT_EQ(Cells(Screen(), 4, 19, 4), Cp(c.right ? "ןוכנ" : "תועט"));
  }
}

TEST_F(DrillsTest, FirstKeyErasesTheFieldBehindTheFirstUnderscore) {
  StudyState state = FreshState();
  state.expectedAnswer = "5";
  ScriptHost host("5<enter>");
  ScopedHost scopedHost(host);
  DrillStep(state, AnswerRule{});
  ASSERT_EQ(host.waits.size(), 2u);
  const DisplayModel& before = host.waits[0];
  const DisplayModel& after = host.waits[1];
  auto inked = [](const DisplayModel& m, int x1, int x2) {
    int n = 0;
    for (int y = kTop; y <= kBottom; ++y)
      for (int x = x1; x <= x2; ++x) n += m.pixels[y][x] != 0;
    return n;
  };
  // Cells 20 (">") and 21 (the first underscore) are untouched.
  for (int y = kTop; y <= kBottom; ++y)
    for (int x = 152; x <= 167; ++x) EXPECT_EQ(after.pixels[y][x], before.pixels[y][x]);
  // Cells 23 to 28 held underscores and "<"; the eraser takes them, and the
  // first pixel column of cell 30, while "5" stands on cell 22.
  EXPECT_GT(inked(before, 176, 223), 0);
  EXPECT_EQ(inked(after, 176, 239), 0);
  EXPECT_GT(inked(after, 168, 175), 0);
  // The cursor runs along the top pixel line of row 20: on the first typed
  // character's cell before, on the next one after.
  EXPECT_EQ(CursorShown(before), 1);
  EXPECT_EQ(CursorShown(after), 2);
}

TEST_F(DrillsTest, ScoreVerdictBoxAndRightAnswerLine) {
  struct Case {
    std::string verdicts;  // R right, W wrong, in turn
    std::vector<int> scores;
  };
  const Case kCases[] = {
      {"R", {100}},    {"W", {0}}, {"RW", {100, 50}}, {"RWW", {100, 50, 33}}, {"RRW", {100, 100, 66}},
      {"WR", {0, 50}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.verdicts);
    ResetScreen();
    EnterGraphics();
    StudyState state = FreshState();
    state.expectedAnswer = "0.25";
    for (size_t k = 0; k < c.verdicts.size(); ++k) {
      const bool right = c.verdicts[k] == 'R';
      state.typedAnswer = right ? "0.25" : "0.2";
      CheckAnswer(state, AnswerRule{});
      const DisplayModel& m = Screen();
      std::string score = std::to_string(c.scores[k]);
      score.resize(3, ' ');
      EXPECT_EQ(state.scorePercent, c.scores[k]);
      EXPECT_EQ(Cells(m, 3, 22, 8), score + Cp(":ןויצ"));
      EXPECT_EQ(Cells(m, 3, 18, 6), Cp("╔════╗"));
      EXPECT_EQ(Cells(m, 3, 19, 6), Cp(right ? "║ןוכנ║" : "║תועט║"));
      EXPECT_EQ(Cells(m, 3, 20, 6), Cp("╚════╝"));
      EXPECT_EQ(Cells(m, 20, 22, 18), right ? std::string(18, ' ') : Cp("0.25 :הנוכנ הבושת") + " ");
    }
    EXPECT_EQ(state.attemptCount, static_cast<int>(c.verdicts.size()));
  }
}

// The revised edition rounds its score (2 of 3 is 67, where the original
// cuts it to 66) and passes over an empty answer: no verdict, no count, the
// score as it stood.
TEST_F(DrillsTest, ARoundingCourseRoundsTheScoreAndPassesOverAnEmptyAnswer) {
  ChooseCourse("revised");
  ResetScreen();
  EnterGraphics();
  StudyState state = FreshState();
  state.expectedAnswer = "0.25";
  const struct {
    const char* typed;
    int attempts, score;
    bool boxShown;  // the verdict box stands on cells 3 to 8 of rows 18 to 20
  } kSteps[] = {
      {"", 0, 0, false},   {"0.25", 1, 100, true}, {"0.25", 2, 100, true},
      {" ", 2, 100, true}, {"0.2", 3, 67, true},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.typed);
    state.typedAnswer = step.typed;
    CheckAnswer(state, AnswerRule{});
    EXPECT_EQ(state.attemptCount, step.attempts);
    EXPECT_EQ(state.scorePercent, step.score);
    EXPECT_EQ(Cells(Screen(), 3, 18, 6) == Cp("╔════╗"), step.boxShown);
  }
  ChooseCourse(std::string(kDefaultCourse));
}

// At the largest count the counts hold, more answers neither wrap them
// round to a negative count nor take the score out of 0 to 100.
TEST_F(DrillsTest, CountsStopAtTheirLargestAndTheScoreStaysInRange) {
  struct Case {
    int16_t attempts, correct;
    std::string verdicts;
    int16_t attemptsAfter, correctAfter;
    int score;
  };
  constexpr int16_t kMax = std::numeric_limits<int16_t>::max();
  const Case kCases[] = {
      {kMax - 1, kMax - 1, "RRW", kMax, kMax, 100},
      {kMax - 1, 0, "WRR", kMax, 0, 0},
      {kMax - 1, kMax / 2, "RWRW", kMax, kMax / 2 + 1, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.verdicts);
    ResetScreen();
    EnterGraphics();
    StudyState state = FreshState();
    state.attemptCount = c.attempts;
    state.correctCount = c.correct;
    state.expectedAnswer = "0.25";
    for (char v : c.verdicts) {
      state.typedAnswer = v == 'R' ? "0.25" : "0.2";
      CheckAnswer(state, AnswerRule{});
      EXPECT_GE(state.scorePercent, 0);
      EXPECT_LE(state.scorePercent, 100);
    }
    EXPECT_EQ(state.attemptCount, c.attemptsAfter);
    EXPECT_EQ(state.correctCount, c.correctAfter);
    EXPECT_EQ(state.scorePercent, c.score);
    std::string score = std::to_string(c.score);
    score.resize(3, ' ');
    EXPECT_EQ(Cells(Screen(), 3, 22, 3), score);
  }
}

TEST(AnswersTest, ReadDecimalReadsWhatAStudentWritesAsANumberAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<DecimalNumber> number;
  };
  const Case kCases[] = {
      {"40", DecimalNumber{40, 0}},
      {"-30", DecimalNumber{-30, 0}},
      {"0.50", DecimalNumber{50, 2}},  // the trailing zero keeps its place
      {".5", DecimalNumber{5, 1}},
      {"5.", DecimalNumber{5, 0}},
      {"-.25", DecimalNumber{-25, 2}},
      {"0040", DecimalNumber{40, 0}},
      {"-0", DecimalNumber{0, 0}},
      {"  7 ", DecimalNumber{7, 0}},  // blanks around: the field's own
      {"123456789", DecimalNumber{123456789, 0}},
      {"0.00000001", DecimalNumber{1, 8}},
      {"1234567890", std::nullopt},  // ten digits
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"+5", std::nullopt},
      {"--5", std::nullopt},
      {"- 5", std::nullopt},
      {"4 0", std::nullopt},
      {"1.2.3", std::nullopt},
      {"5e2", std::nullopt},
      {"1,5", std::nullopt},
      {Cp("מ5"), std::nullopt},
      {Cp("5 מ"), std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ReadDecimal(c.text), c.number);
  }
}

TEST(AnswersTest, AnswerIsRightWithinTheRulesUnitsAndOtherwiseAsText) {
  constexpr AnswerRule kEqual{0, 0};        // pages 23 and 57
  constexpr AnswerRule kComputed{1, 0};     // pages 31, 67 and 76
  constexpr AnswerRule kWithDegrees{1, 1};  // page 83
  struct Case {
    const char* what;
    std::string typed, expected;
    AnswerRule rule;
    bool right;
  };
  const Case kCases[] = {
      {"the same text", "78.99", "78.99", kComputed, true},
      {"exactly one unit below", "78.98", "78.99", kComputed, true},
      {"exactly one unit above, as a whole number", "79", "78.99", kComputed, true},
      {"one unit above with trailing zeros", "79.00", "78.99", kComputed, true},
      {"a finer answer inside one unit", "78.981", "78.99", kComputed, true},
      {"just over one unit above", "79.001", "78.99", kComputed, false},
      {"just over one unit below", "78.979", "78.99", kComputed, false},
      {"two units", "78.97", "78.99", kComputed, false},
      {"one unit of a single decimal", "41.7", "41.8", kComputed, true},
      {"just over one unit of a single decimal", "41.69", "41.8", kComputed, false},
      {"no slack on a table value", "0.9412", "0.9411", kEqual, false},
      {"a table value with a trailing zero", "0.94110", "0.9411", kEqual, true},
      {"a leading point", ".5", "0.5", kEqual, true},
      {"a leading point one unit off", ".51", "0.5", kEqual, false},
      {"a minus sign", "-30", "-30", kEqual, true},
      {"a minus sign and a trailing zero", "-30.0", "-30", kEqual, true},
      {"the sign counts", "30", "-30", kEqual, false},
      {"no slack on a quadrant's angle", "-29", "-30", kEqual, false},
      {"minus zero is zero", "-0", "0", kEqual, true},
      {"a negative answer for a positive one", "-2.61", "2.61", kComputed, false},
      {"trailing zeros of a whole number", "40.00", "40", kComputed, true},
      {"a whole number must be equal on a computed page", "40.01", "40", kComputed, false},
      {"nor one off", "41", "40", kComputed, false},
      {"page 83's degrees may be one below", "286", "287", kWithDegrees, true},
      {"or one above", "288", "287", kWithDegrees, true},
      {"but not two", "285", "287", kWithDegrees, false},
      {"nor just over one", "285.9", "287", kWithDegrees, false},
      {"page 83's radians: one unit", "5.76", "5.75", kWithDegrees, true},
      {"page 83's radians: two units", "5.77", "5.75", kWithDegrees, false},
      {"leading zeros", "040", "40", kEqual, true},
      {"blanks around the number", " 40", "40", kEqual, true},
      {"a blank inside", "4 0", "40", kEqual, false},
      {"a plus sign is not read as a number", "+40", "40", kComputed, false},
      {"two points", "1.2.3", "1.23", kComputed, false},
      {"a comma for the point", "78,99", "78.99", kComputed, false},
      {"a Hebrew letter after the number", Cp("40 מ"), "40", kComputed, false},
      {"Hebrew letters as the answer", Cp("אל"), "40", kComputed, false},
      {"a Hebrew answer is compared as text", Cp("אל"), Cp("אל"), kEqual, true},
      {"and not otherwise", Cp("אל "), Cp("אל"), kEqual, false},
      {"a minus sign alone", "-", "0", kEqual, false},
      {"a point alone", ".", "0", kEqual, false},
      {"empty", "", "0", kEqual, false},
      {"an untouched field", " ", "0", kEqual, false},
      {"a non-number equal as text", "-", "-", kEqual, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnswerIsRight(c.typed, c.expected, c.rule), c.right)
        << "\"" << c.typed << "\" for \"" << c.expected << "\"";
  }
}

// Each page's own rule, through the page: question 1, then '1' and
// question 11 (the first two numbers of the sequence), each answer
// written a way a student may write it.
TEST_F(DrillsTest, EachDrillPageJudgesByItsOwnRule) {
  struct Case {
    int16_t page;
    std::string first, eleventh;  // typed for questions 1 and 11
    bool firstRight, eleventhRight;
  };
  const Case kCases[] = {
      {23, "0.9412", "0.29370", false, true},  // "0.9411", "0.2937": table values, equal as numbers
      {31, "32.55", "40.01", true, false},     // "32.54", "40": one unit; a whole number equal
      {57, "1.0", "4", true, false},           // "1", "3": quadrants, equal as numbers
      {67, "25.9", "18.59", false, true},      // "26", "18.58"
      {76, "10.25", "38.14", true, false},     // "10.24", "38.16"
      {83, "5.76", "166", true, false},        // "5.75", "167": degrees only as 3.14 and π give them
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.page);
    ResetScreen();
    ClearKeys();
    ResetQuestionSequence();
    const PageData* data = fixture::FindPageData(c.page);
    ASSERT_NE(data, nullptr);
    StudyState state = FreshState();
    state.page = c.page;
    ScriptHost host(c.first + "<enter>1" + c.eleventh + "<enter><enter><enter>");
    ScopedHost scopedHost(host);
    DrillPage(state, *data);
    ASSERT_EQ(host.pauseScreens.size(), 2u);
    EXPECT_EQ(state.attemptCount, 2);
    EXPECT_EQ(state.correctCount, int{c.firstRight} + int{c.eleventhRight});
    const bool right[] = {c.firstRight, c.eleventhRight};
    const DrillQuestionData* asked[] = {&data->drill.questions[0], &data->drill.questions[10]};
    for (int k = 0; k < 2; ++k) {
      const DisplayModel& m = host.pauseScreens[static_cast<size_t>(k)];
      EXPECT_EQ(Cells(m, 4, 19, 4), Cp(right[k] ? "ןוכנ" : "תועט"));
      // A wrong answer shows the right one as stored; a right one, nothing.
      const std::string shown = Cells(m, 20, 22, Bytes(asked[k]->answer));
      EXPECT_EQ(shown, right[k] ? std::string(shown.size(), ' ') : std::string(asked[k]->answer));
    }
  }
}

// ---- The question sequence -------------------------------------------------

TEST_F(DrillsTest, QuestionSequenceIsTheSameInEveryRun) {
  const int kFirstTwelve[] = {1, 11, 11, 11, 1, 7, 8, 11, 9, 1, 7, 9};
  for (int expected : kFirstTwelve) EXPECT_EQ(NextQuestionNumber(), expected);

  ResetQuestionSequence();
  StudyState state = FreshState();
  PickQuestion(state, 11);
  EXPECT_EQ(state.questionNo, 1);
  PickQuestion(state, 11);
  EXPECT_EQ(state.questionNo, 11);

  // Starting the program does not put the sequence back: one draw, then a
  // run from the title sequence to ESC at the main menu, and the next draw
  // is the second of the sequence.
  ResetQuestionSequence();
  EXPECT_EQ(NextQuestionNumber(), 1);
  ScriptHost host("x<esc>");
  ScopedHost scopedHost(host);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(NextQuestionNumber(), 11);
}

// ---- The drill page flow -------------------------------------------------

TEST_F(DrillsTest, FirstQuestionsAfterStartAreOneThenEleven) {
  const PageData* data = fixture::FindPageData(31);
  ASSERT_NE(data, nullptr);
  const DrillQuestionData& q1 = data->drill.questions[0];
  const DrillQuestionData& q11 = data->drill.questions[10];
  StudyState state = FreshState();
  state.page = 31;
  // Enter as the answer, '1' for another, Enter again, Enter to leave the
  // drill, Enter at the navigation prompt.
  ScriptHost host("<enter>1<enter><enter><enter>");
  ScopedHost scopedHost(host);
  DrillPage(state, *fixture::FindPageData(31));
  ASSERT_EQ(host.waits.size(), 5u);
  ASSERT_EQ(host.pauseScreens.size(), 2u);
  EXPECT_EQ(Cells(host.waits[0], 10, 16, Bytes(q1.line)), q1.line);
  EXPECT_EQ(Cells(host.pauseScreens[0], 20, 22, Bytes(q1.answer)), q1.answer);
  EXPECT_EQ(Cells(host.waits[2], 10, 16, Bytes(q11.line)), q11.line);
  EXPECT_EQ(Cells(host.pauseScreens[1], 20, 22, Bytes(q11.answer)), q11.answer);
  EXPECT_EQ(state.attemptCount, 2);
  EXPECT_EQ(state.page, 32);
}

TEST_F(DrillsTest, DrillPromptAsksAgainOnlyOnOne) {
  const std::string kPrompt = Cp(" האיציל enter ,ףסונ ליגרתל 1");
  struct Case {
    const char* what;
    std::string keys;  // after the first answer
    int questions;
    int16_t page;  // after the navigation prompt
    uint8_t menuKey;
  };
  const Case kCases[] = {
      {"Enter leaves", "<enter><enter>", 1, 24, 13},
      {"Esc leaves", "<esc><enter>", 1, 24, 13},
      {"0 leaves the drill only", "0<enter>", 1, 24, 13},
      {"a letter leaves", "q<enter>", 1, 24, 13},
      {"1 asks another question", "1<enter><enter><enter>", 2, 24, 13},
      // An extended key leaves the drill as 27; its scan code then answers
      // the navigation prompt at once, without a further key.
      {"F1 leaves and moves on a page", "<f1>", 1, 24, 59},
      {"a scan code of '0' leaves the pages", "<alt-b>", 1, 0, '0'},
      {"a scan code of '1' goes back a page", "<alt-n>", 1, 22, '1'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ResetScreen();
    ClearKeys();
    StudyState state = FreshState();
    state.page = 23;
    ScriptHost host("<enter>" + c.keys);
    ScopedHost scopedHost(host);
    EXPECT_NO_THROW(DrillPage(state, *fixture::FindPageData(23)));
    EXPECT_TRUE(host.usedUp());
    EXPECT_FALSE(KeyPending());
    EXPECT_EQ(state.attemptCount, c.questions);
    EXPECT_EQ(state.page, c.page);
    EXPECT_EQ(state.menuKey, c.menuKey);
    // While the drill prompt waits, rows 16 to 23 hold nothing but it.
    ASSERT_GE(host.waits.size(), 2u);
    const DisplayModel& atPrompt = host.waits[1];
    for (int row = 16; row <= 22; ++row) EXPECT_EQ(Cells(atPrompt, 2, row, 38), std::string(38, ' '));
    EXPECT_EQ(Cells(atPrompt, 2, 23, 38), std::string(6, ' ') + kPrompt + std::string(4, ' '));
  }
}

TEST_F(DrillsTest, KeysTypedDuringThePauseAnswerThePromptAtOnce) {
  const std::string kPrompt = Cp(" האיציל enter ,ףסונ ליגרתל 1");
  StudyState state = FreshState();
  state.page = 23;
  // Waits: the first answer, the second answer, the navigation prompt. The
  // '1' and the 'q' are typed while the verdicts are on the screen.
  ScriptHost host("<enter><enter><enter>");
  host.typedDuringPauses = {"1", "q"};
  ScopedHost scopedHost(host);
  DrillPage(state, *fixture::FindPageData(23));
  EXPECT_EQ(host.pauses, (std::vector<int>{2500, 2500}));
  EXPECT_EQ(state.attemptCount, 2);
  EXPECT_EQ(state.page, 24);
  EXPECT_EQ(host.waits.size(), 3u);
  for (const DisplayModel& m : host.waits) EXPECT_NE(Cells(m, 8, 23, 28), kPrompt);
  // The verdict and the score stay on the screen through the pause.
  ASSERT_EQ(host.pauseScreens.size(), 2u);
  EXPECT_EQ(Cells(host.pauseScreens[0], 6, 22, 5), Cp(":ןויצ"));
  EXPECT_EQ(Cells(host.pauseScreens[0], 4, 19, 4), Cp("תועט"));
}

TEST_F(DrillsTest, Page67KeepsTheTitleAndShowsQuestion11sSecondLine) {
  const PageData* data = fixture::FindPageData(67);
  ASSERT_NE(data, nullptr);
  const DrillQuestionData& q = data->drill.questions[10];
  const std::string kHeld = Cp("      היצקנופה גשומ תבחרה");
  StudyState state = FreshState();
  state.chapterTitle = kHeld;
  state.page = 67;
  NextQuestionNumber();  // the sequence's next number is 11
  ScriptHost host(std::string(q.answer) + "<enter><enter><enter>");
  ScopedHost scopedHost(host);
  DrillPage(state, *fixture::FindPageData(67));
  EXPECT_EQ(state.questionNo, 11);
  EXPECT_EQ(state.correctCount, 1);
  EXPECT_EQ(state.chapterTitle.str(), kHeld);
  ASSERT_GE(host.waits.size(), 2u);
  const DisplayModel& asked = host.waits[0];
  EXPECT_EQ(Cells(asked, 2, 2, 25), kHeld);
  EXPECT_EQ(Cells(asked, 3, 16, Bytes(q.line)), q.line);
  EXPECT_EQ(Cells(asked, 5, 18, 32), q.second.text);
  // The words of the second line lie in columns 20 to 36, clear of the
  // verdict box in columns 3 to 8, which stands beside them after the verdict.
  EXPECT_EQ(Cells(asked, 5, 18, 15), std::string(15, ' '));
  EXPECT_NE(Cells(asked, 20, 18, 1), " ");
  EXPECT_NE(Cells(asked, 36, 18, 1), " ");
  ASSERT_EQ(host.pauseScreens.size(), 1u);
  EXPECT_EQ(Cells(host.pauseScreens[0], 3, 18, 6), Cp("╔════╗"));
  EXPECT_EQ(Cells(host.pauseScreens[0], 20, 18, 17), q.second.text.substr(15));
  // ClearRows takes it away with the rest before the prompt.
  const DisplayModel& atPrompt = host.waits[host.waits.size() - 2];
  EXPECT_EQ(Cells(atPrompt, 2, 18, 38), std::string(38, ' '));
}

TEST_F(DrillsTest, EachDrillPageDrawsItsTitleFigureAndQuestionCells) {
  const std::string kHeld = "held title, 25 characters";
  struct Case {
    int16_t page;
    std::string_view title;  // empty: the held title stays
    void (*figure)();
    int titleColumn, titleRow, questionColumn, questionRow;
  };
  const Case kCases[] = {
      {23, " תוירטמונוגירטה תויצקנופה", nullptr, 25, 10, 16, 16},
      {31, "            םישלושמ ןורתפ", TRIG_FIGURE(RightTriangle), 25, 10, 10, 16},
      {57, "      היצקנופה גשומ תבחרה", TRIG_FIGURE(QuadrantAxes), 30, 5, 3, 17},
      {67, "", TRIG_FIGURE(GeneralTriangle), 25, 10, 3, 16},
      {76, "               יללכ שלושמ", TRIG_FIGURE(GeneralTriangle), 25, 10, 3, 16},
      {83, "    תויוז לש תילגעמ הדידמ", nullptr, 25, 10, 6, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.page);
    const PageData* data = fixture::FindPageData(c.page);
    ASSERT_NE(data, nullptr);
    // The figure alone, as a page would show it.
    ResetScreen();
    EnterGraphics();
    SetPalette(2);
    SetTextColour(3);
    if (c.figure != nullptr) c.figure();
    const DisplayModel figure = Screen();

    ResetScreen();
    ClearKeys();
    ResetQuestionSequence();
    StudyState state = FreshState();
    state.chapterTitle = kHeld;
    state.page = c.page;
    ScriptHost host("<enter><enter><enter>");
    ScopedHost scopedHost(host);
    DrillPage(state, *fixture::FindPageData(c.page));
    ASSERT_FALSE(host.waits.empty());
    const DisplayModel& asked = host.waits[0];
    const std::string title = c.title.empty() ? kHeld : Cp(c.title);
    EXPECT_EQ(state.chapterTitle.str(), title);
    EXPECT_EQ(Cells(asked, 2, 2, 25), title);
    EXPECT_EQ(Cells(asked, c.titleColumn, c.titleRow, 7), Cp("םיליגרת"));
    const std::string& line = data->drill.questions[0].line;
    EXPECT_EQ(Cells(asked, c.questionColumn, c.questionRow, Bytes(line)), line);
    // Between the header and row 16 the page shows the figure and the title
    // word and nothing else.
    int differing = 0;
    for (int y = 24; y < 120; ++y) {
      for (int x = 8; x < 312; ++x) {
        const int column = x / 8 + 1, row = y / 8 + 1;
        const bool titleWord = row == c.titleRow && column >= c.titleColumn && column < c.titleColumn + 7;
        if (!titleWord) differing += asked.pixels[y][x] != figure.pixels[y][x];
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace trig
