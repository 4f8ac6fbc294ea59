// SPDX-License-Identifier: GPL-3.0-or-later
// Whole paths through the program, driven by key scripts through the
// headless host, as a student would take them: start-up, the main menu,
// the section menus, the page loop, the chapter index and the closing pages.
// The course text file is the one the build compiles (tests run in the
// build folder).

#include "pages/course.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/course_record.h"
#include "hosts/headless/headless_host.h"
#include "screen/display.h"
#include "shell/program.h"
#include "shell/section_driver.h"
#include "text/cp862.h"

namespace trig {
namespace {

struct ScriptRun {
  int status = 0;
  std::vector<DisplayModel> shots;  // at every key hand-over, pause, and the end
  std::vector<std::string> events;
  const DisplayModel& last() const { return shots.back(); }
};

// The screen at each wait for a key, before the key is handed over.
using WaitHook = std::function<void(const DisplayModel&)>;

// A headless host that shows `onWait` the screen whenever the program waits
// for a key, so that a test can change the world at a chosen screen.
class WatchingHost : public HeadlessHost {
 public:
  WatchingHost(std::vector<ScriptKey> keys, WaitHook onWait)
      : HeadlessHost(std::move(keys), "", ""), onWait_(std::move(onWait)) {}
  void WaitForKey() override {
    if (onWait_) onWait_(Screen());
    HeadlessHost::WaitForKey();
  }

 private:
  WaitHook onWait_;
};

ScriptRun RunKeys(const std::string& script, const WaitHook& onWait = {}) {
  std::string error;
  auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys.has_value()) << error;
  WatchingHost host(keys.value_or(std::vector<ScriptKey>{}), onWait);
  host.KeepShots(true);
  host.KeepEvents(true);
  ScriptRun run;
  run.status = RunProgramOn(host);
  run.shots = host.shots();
  run.events = host.events();
  return run;
}

// The text of `length` cells from (column, row) of a shot, as UTF-8.
std::string TextAt(const DisplayModel& m, int column, int row, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) {
    if (m.mode == Mode::kText) {
      cp862::AppendUtf8(cp862::ToUnicode(m.chars[row - 1][c - 1]), out);
    } else {
      const int16_t ch = m.cellChars[row - 1][c - 1];
      cp862::AppendUtf8(ch < 0 ? U' ' : cp862::ToUnicode(static_cast<uint8_t>(ch)), out);
    }
  }
  return out;
}

// The page number in the header of a graphics shot, or -1.
int HeaderPage(const DisplayModel& m) {
  if (m.mode != Mode::kGraphics) return -1;
  std::string digits;
  for (int c = 34; c <= 35; ++c) {
    const int16_t ch = m.cellChars[1][c - 1];
    if (ch >= '0' && ch <= '9') digits.push_back(static_cast<char>(ch));
  }
  return digits.empty() ? -1 : std::stoi(digits);
}

bool IsSectionMenu(const DisplayModel& m, int section) {
  return m.mode == Mode::kText && TextAt(m, 31, 11, 20) == "║   ףיצר דומיל - 1 ║" &&
         TextAt(m, 25, 2, section == 1 ? 1 : 2) == (section == 1 ? "I" : "II");
}

bool IsMainMenu(const DisplayModel& m) {
  return m.mode == Mode::kText && TextAt(m, 1, 3, 40) == "║       .םידרפנ םיקלח 2-מ יונב סרוקה   ║";
}

TEST(StartUp, TitleSequenceBandsReachTheEdgesAndTheImprintIsDark) {
  const ScriptRun run = RunKeys("");
  ASSERT_GE(run.shots.size(), 2u);
  const DisplayModel& title = run.shots[0];  // the start of the 3-second pause
  ASSERT_EQ(title.mode, Mode::kGraphics);
  EXPECT_EQ(title.palette, 2);
  // Horizontal bands: red 8-16, green 24-32, black 40-48, from x = 8 to 319.
  for (auto [y, colour] :
       std::vector<std::pair<int, int>>{{8, 2}, {16, 2}, {24, 1}, {32, 1}, {40, 0}, {48, 0}}) {
    EXPECT_EQ(title.pixels[y][319], colour) << y;
    EXPECT_EQ(title.pixels[y][100], colour) << y;
  }
  EXPECT_EQ(title.pixels[17][319], 3);
  EXPECT_EQ(title.pixels[60][7], 3) << "vertical bands start at x = 8";
  EXPECT_EQ(title.pixels[8][60], 2) << "horizontal bands start at y = 8";
  EXPECT_EQ(title.pixels[7][60], 3);
  // Vertical bands down to y = 199, starting at y = 9.
  for (auto [x, colour] :
       std::vector<std::pair<int, int>>{{8, 2}, {16, 2}, {24, 1}, {32, 1}, {40, 0}, {48, 0}}) {
    EXPECT_EQ(title.pixels[199][x], colour) << x;
  }
  EXPECT_EQ(TextAt(title, 10, 12, 29), "║  ה י ר ט מ ו נ ו ג י ר ט  ║");
  EXPECT_EQ(TextAt(title, 9, 14, 31), "╔╩═══════════════════════════╩╗");
  // The imprint is drawn by exclusive-or on the yellow panel: dark glyphs.
  int dark = 0;
  int yellow = 0;
  for (int y = 120; y < 144; ++y)
    for (int x = 136; x < 256; ++x) {
      dark += title.pixels[y][x] == 0;
      yellow += title.pixels[y][x] == 3;
    }
  EXPECT_GT(dark, 100);
  EXPECT_GT(yellow, dark);
  EXPECT_EQ(run.events.front(), "0 pause 3000");
}

TEST(StartUp, DescriptionWaitsForAnyKeyThenTheMainMenu) {
  const ScriptRun run = RunKeys("<esc>");
  ASSERT_GE(run.shots.size(), 3u);
  const DisplayModel& desc = run.shots[1];
  ASSERT_EQ(desc.mode, Mode::kText);
  EXPECT_EQ(desc.cursorCol, 6);
  EXPECT_EQ(desc.cursorRow, 22);
  EXPECT_EQ(TextAt(desc, 11, 22, 15), "ENTER שקה ךשמהל");
  for (int row : {5, 7, 9, 11, 13, 15, 17, 19, 21}) {
    EXPECT_EQ(TextAt(desc, 1, row, 3), "║ ║") << row;
    EXPECT_EQ(TextAt(desc, 77, row, 3), "║ ║") << row;
  }
  // The prose is set flush right: first lines of paragraphs end at 73.
  EXPECT_NE(TextAt(desc, 73, 5, 1), " ");
  EXPECT_EQ(TextAt(desc, 74, 5, 1), " ");
  EXPECT_NE(TextAt(desc, 74, 7, 1), " ");
  EXPECT_EQ(desc.attrs[4][20], kNormalAttribute);
  // ESC at the description does not end the program: the menu follows.
  EXPECT_TRUE(IsMainMenu(run.last()));
  EXPECT_EQ(run.status, 3);
}

TEST(MainMenu, LiteralsAndColours) {
  const ScriptRun run = RunKeys("xq");
  const DisplayModel& menu = run.shots[2];
  ASSERT_TRUE(IsMainMenu(menu));
  EXPECT_EQ(TextAt(menu, 1, 7, 40), "║     1 שקה - `א קלח הירטמונוגירט .1   ║");
  EXPECT_EQ(TextAt(menu, 1, 11, 40), "║     2 שקה - `ב קלח הירטמונוגירט .2   ║");
  EXPECT_EQ(TextAt(menu, 2, 23, 15), " האיציל ESC שקה");
  EXPECT_EQ(menu.attrs[0][0] & 15, 3);
  EXPECT_EQ(menu.attrs[22][2] & 15, 2);
  EXPECT_EQ(menu.cursorCol, 6);
  EXPECT_EQ(menu.cursorRow, 22);
  // Any other key redraws it unchanged.
  EXPECT_EQ(run.last().chars, menu.chars);
  EXPECT_EQ(run.last().attrs, menu.attrs);
}

TEST(MainMenu, EndingKeys) {
  struct Case {
    const char* keys;
    int status;
  };
  for (const Case c :
       {Case{"x<esc>", 0}, Case{"x<f1>", 0}, Case{"x<break>", 255}, Case{"<break>", 255}, Case{"x", 3}}) {
    const ScriptRun run = RunKeys(c.keys);
    EXPECT_EQ(run.status, c.status) << c.keys;
    EXPECT_EQ(run.events.back(), std::to_string(3000) + " exit " + std::to_string(c.status)) << c.keys;
  }
  const ScriptRun broken = RunKeys("x<break>");
  EXPECT_EQ(TextAt(broken.last(), 6, 22, 2), "^C") << "written at the menu's cursor";
  EXPECT_EQ(broken.last().cursorRow, 23);
}

TEST(MainMenu, ExtendedKeyAtTheDescriptionIsTakenByTheMenu) {
  // Alt+N has the scan code 49, the character '1': the menu opens Section I.
  const ScriptRun run = RunKeys("<alt-n>");
  EXPECT_TRUE(IsSectionMenu(run.last(), 1));
}

// ---- Sections --------------------------------------------------------------

TEST(SectionMenu, LiteralsAttributesAndLeaving) {
  const ScriptRun run = RunKeys("x29<esc>");
  const DisplayModel* menu = nullptr;
  for (const auto& s : run.shots)
    if (IsSectionMenu(s, 2)) menu = &s;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(TextAt(*menu, 2, 2, 53), "                       II  -  ה י ר ט מ ו נ ו ג י ר ט");
  EXPECT_EQ(TextAt(*menu, 30, 6, 23), "║ י ש א ר   ט י ר פ ת ║");
  EXPECT_EQ(menu->attrs[5][30], 0x70) << "black on light grey";
  EXPECT_EQ(menu->attrs[10][32], 0x07);
  EXPECT_EQ(TextAt(*menu, 10, 23, 12), " :ךתריחב שקה");
  EXPECT_EQ(menu->cursorCol, 8);
  EXPECT_EQ(menu->cursorRow, 23);
  EXPECT_EQ(TextAt(*menu, 1, 3, 1), "╠");
  EXPECT_EQ(TextAt(*menu, 80, 24, 1), "╝");
  EXPECT_EQ(run.status, 0) << "9 went back to the main menu, ESC ended";
}

// Pages shown in a run, in order, as header page numbers (graphics shots
// taken when a page waits for its key).
std::vector<int> PagesSeen(const ScriptRun& run) {
  std::vector<int> pages;
  for (const auto& s : run.shots) {
    const int p = HeaderPage(s);
    if (p > 0 && (pages.empty() || pages.back() != p)) pages.push_back(p);
  }
  return pages;
}

TEST(PageLoop, NavigationKeysAndBothEndsOfBothSections) {
  struct Case {
    const char* keys;
    std::vector<int> pages;
    int endSection;  // which section menu the run ends at (0: none)
  };
  const std::vector<Case> cases = {
      {"x11<enter>", {1, 2}, 0},                    // ENTER goes on
      {"x11x9<esc>", {1, 2, 3, 4}, 0},              // any key but 0 and 1 goes on
      {"x11211", {1, 2, 1}, 1},                     // 1 goes back; 1 on page 1 leaves
      {"x11x0", {1, 2}, 1},                         // 0 leaves
      {"x1342<enter><enter><enter>", {42, 43}, 1},  // the closing page; ENTER leaves
      {"x211", {43}, 2},                            // 1 on Section II's first page leaves
      {"x2384<enter><enter>", {84}, 2},             // Section II's closing page
      {"x2384<enter>1", {84, 83}, 0},               // 1 there shows the drill page 83
      {"x1343<enter>1", {43, 42}, 0},               // page 43 closes Section I...
      {"x2343<enter><enter>", {43, 44}, 0},         // ...and opens Section II
  };
  for (const Case& c : cases) {
    const ScriptRun run = RunKeys(c.keys);
    EXPECT_EQ(PagesSeen(run), c.pages) << c.keys;
    if (c.endSection != 0) {
      EXPECT_TRUE(IsSectionMenu(run.last(), c.endSection)) << c.keys;
    }
  }
}

TEST(PageLoop, ClosingPageKeyGoesOnToTheSectionMenuTests) {
  // After continuous study, '2' on the closing page opens the chapter index
  // at once, '3' the page-number prompt, '9' ends the section.
  // Through every page of Section I: a drill page takes an answer, the key
  // that leaves the drill, and its navigation key.
  std::string study = "x11";
  for (int page = 1; page < 43; ++page)
    study += page == 23 || page == 31 ? "<enter><enter><enter>" : "<enter>";
  const ScriptRun toIndex = RunKeys(study + "2");
  EXPECT_EQ(TextAt(toIndex.last(), 28, 2, 29), "1 םיקרפ טירפת - הירטמונוגירט ");
  const ScriptRun toPrompt = RunKeys(study + "3");
  EXPECT_EQ(TextAt(toPrompt.last(), 20, 20, 16), "    :ףד רפסמ שקה");
  // After the chapter index, '3' on the closing page opens the prompt too.
  const ScriptRun viaIndex = RunKeys("x125<enter><enter><enter><enter><enter><enter><enter>3");
  EXPECT_EQ(TextAt(viaIndex.last(), 20, 20, 16), "    :ףד רפסמ שקה");
  // After the page-number prompt, '2' there shows the section menu again.
  const ScriptRun viaPrompt = RunKeys("x1343<enter>2");
  EXPECT_TRUE(IsSectionMenu(viaPrompt.last(), 1));
  const ScriptRun out = RunKeys("x1343<enter>9");
  EXPECT_TRUE(IsMainMenu(out.last()));
}

TEST(PageLoop, TitlesAreSetKeptAndReset) {
  const std::string kT1 = " תוירטמונוגירטה תויצקנופה";
  const std::string kT2 = "            םישלושמ ןורתפ";
  // Page 2 reached straight from the menu keeps the section menu's blanks.
  ScriptRun run = RunKeys("x132<enter>");
  EXPECT_EQ(TextAt(run.last(), 2, 2, 25), std::string(25, ' '));
  // Page 24 sets T2; going back to 23 shows T1 again.
  run = RunKeys("x1324<enter>1");
  ASSERT_EQ(PagesSeen(run), (std::vector<int>{24, 23}));
  EXPECT_EQ(TextAt(run.last(), 2, 2, 25), kT1);
  // Page 25 keeps the T2 that page 24 set.
  run = RunKeys("x1324<enter><enter>");
  EXPECT_EQ(TextAt(run.last(), 2, 2, 25), kT2);
  // The closing page shows the word for trigonometry.
  run = RunKeys("x1343<enter>");
  EXPECT_EQ(TextAt(run.last(), 2, 2, 25), "            הירטמונוגירט ");
  EXPECT_EQ(TextAt(run.last(), 28, 2, 4), ":קרפ");
  EXPECT_EQ(TextAt(run.last(), 36, 2, 3), ":ףד");
}

TEST(PageLoop, HeaderPageNumbersHaveOneOrTwoDigits) {
  ScriptRun run = RunKeys("x137<enter>");
  EXPECT_EQ(TextAt(run.last(), 34, 2, 2), "7 ");
  run = RunKeys("x1337<enter>");
  EXPECT_EQ(TextAt(run.last(), 34, 2, 2), "37");
}

TEST(ChapterCards, ShownBeforeTheirPageFromEitherSide) {
  // Going back from 44 to 43 shows card 6 again; each card pauses 2750 ms.
  const ScriptRun run = RunKeys("x2344<enter>1");
  int cards = 0;
  for (const auto& e : run.events) cards += e.find("pause 2750") != std::string::npos;
  EXPECT_EQ(cards, 1);
  bool sawCard6 = false;
  for (const auto& s : run.shots) {
    if (s.mode == Mode::kGraphics && TextAt(s, 15, 12, 4) == "6  -" && TextAt(s, 6, 12, 1) == "║") {
      sawCard6 = true;
      EXPECT_EQ(s.pixels[0][0], 2) << "the screen is filled with colour 2";
      EXPECT_EQ(TextAt(s, 8, 16, 23), "    ג ש ו מ   ת ב ח ר ה");
    }
  }
  EXPECT_TRUE(sawCard6);
}

TEST(ChapterCards, EveryCardHasItsNumberAndFrame) {
  struct Case {
    int chapter;
    const char* keys;
    int digitColumn;
  };
  for (const Case c : {Case{1, "x131<enter>", 14}, Case{2, "x1324<enter>", 14}, Case{3, "x1332<enter>", 14},
                       Case{4, "x1335<enter>", 14}, Case{5, "x1337<enter>", 15}, Case{6, "x2343<enter>", 15},
                       Case{7, "x2358<enter>", 15}, Case{8, "x2377<enter>", 15}}) {
    const ScriptRun run = RunKeys(c.keys);
    bool found = false;
    for (const auto& s : run.shots) {
      if (s.mode != Mode::kGraphics || TextAt(s, 7, 10, 27) != "╔═════════════════════════╗") continue;
      found = true;
      EXPECT_EQ(TextAt(s, c.digitColumn, 12, 1), std::to_string(c.chapter));
      EXPECT_EQ(TextAt(s, 7, 20, 27), "╚═════════════════════════╝");
      EXPECT_EQ(s.pixels[75][43], 2) << "the notch outside the panel keeps colour 2";
      EXPECT_EQ(s.pixels[75][60], 0) << "written cells are black behind their glyphs";
    }
    EXPECT_TRUE(found) << c.chapter;
  }
}

TEST(PageLoop, HighlightBoxesOfPages54To56) {
  struct Case {
    const char* keys;
    int left, right;
    int alpha[4][2];
  };
  for (const Case& c : {Case{"x2354<enter>", 46, 202, {{15, 24}, {15, 25}, {15, 25}, {15, 25}}},
                        Case{"x2355<enter>", 36, 182, {{14, 22}, {14, 22}, {14, 21}, {14, 21}}},
                        Case{"x2356<enter>", 36, 172, {{14, 21}, {14, 21}, {14, 21}, {14, 21}}}}) {
    const ScriptRun run = RunKeys(c.keys);
    const DisplayModel& m = run.last();
    for (int k = 0; k < 4; ++k) {
      const int row = 7 + 4 * k;
      const int top = 8 * row - 10;
      const int bottom = 8 * row;
      // The box edges: colour 3 inside (on the pixel lines with no text),
      // black just outside.
      EXPECT_EQ(m.pixels[top][c.left], 3) << c.keys << " row " << row;
      EXPECT_EQ(m.pixels[top][c.right], 3) << c.keys << " row " << row;
      EXPECT_EQ(m.pixels[top - 1][c.left], 0) << c.keys << " row " << row;
      EXPECT_EQ(m.pixels[top][c.right + 1], 0) << c.keys << " row " << row;
      EXPECT_EQ(m.pixels[bottom + 1][c.left + 5], 0) << c.keys << " row " << row;
      for (int a : c.alpha[k]) {
        EXPECT_EQ(TextAt(m, a, row, 1), "α") << c.keys << " row " << row;
        // α by exclusive-or on the box: its strokes are dark.
        int dark = 0;
        for (int y = 8 * (row - 1); y < 8 * row; ++y)
          for (int x = 8 * (a - 1); x < 8 * a; ++x) dark += m.pixels[y][x] == 0;
        EXPECT_GT(dark, 4) << c.keys << " row " << row;
      }
    }
  }
}

TEST(ChapterIndex, MapsWrongNumbersAnd99) {
  struct Case {
    const char* keys;
    int page;  // the page shown, or 0 for the section menu again
  };
  const std::vector<Case> cases = {
      {"x121<enter>", 1},   {"x1216<enter>", 15}, {"x125<enter>", 37}, {"x2261<enter>", 44},
      {"x2281<enter>", 81}, {"x227<enter>", 58},  {"x1299<enter>", 0},
  };
  for (const Case& c : cases) {
    const ScriptRun run = RunKeys(c.keys);
    if (c.page == 0) {
      EXPECT_TRUE(IsSectionMenu(run.last(), 1)) << c.keys;
    } else {
      EXPECT_EQ(HeaderPage(run.last()), c.page) << c.keys;
    }
  }
}

TEST(ChapterIndex, WrongNumberBeepsSaysSoAndAsksAgain) {
  for (const char* wrong : {"6", "0", "-3", "abc", "1x"}) {
    const ScriptRun run = RunKeys(std::string("x12") + wrong + "<enter>");
    const DisplayModel& m = run.last();
    EXPECT_EQ(TextAt(m, 35, 20, 28), "בוש הסנ ...יביבח הזכ קרפ ןיא") << wrong;
    EXPECT_EQ(m.cursorCol, 2) << wrong;
    EXPECT_EQ(m.cursorRow, 23) << wrong;
    ASSERT_GE(run.events.size(), 4u);
    EXPECT_EQ(run.events[1], "3000 tone 990") << wrong;
  }
  const ScriptRun run = RunKeys("x126<enter>");
  std::vector<std::string> beep(run.events.begin() + 1, run.events.begin() + 4);
  EXPECT_EQ(beep, (std::vector<std::string>{"3000 tone 990", "3000 pause 100", "3100 silence"}));
  // A third character stays on row 23 until new typing covers it.
  const ScriptRun longEntry = RunKeys("x12123<enter>");
  EXPECT_EQ(TextAt(longEntry.last(), 2, 23, 3), "  3");
}

TEST(ChapterIndex, TwoNumbersOnOneLineTakeTheSecondWithoutTyping) {
  // 6 is wrong in Section I, so the second number is taken at once.
  const ScriptRun run = RunKeys("x126 11<enter>");
  EXPECT_EQ(HeaderPage(run.last()), 10);
}

TEST(ChapterIndex, OtherSectionsNumbersAreWrong) {
  const ScriptRun run = RunKeys("x221<enter>");
  EXPECT_EQ(TextAt(run.last(), 35, 20, 4), "בוש ");
}

TEST(PageNumberPrompt, InAndOutOfRangeAndText) {
  struct Case {
    const char* keys;
    int page;
    int section;
  };
  for (const Case c : {Case{"x1325<enter>", 25, 1}, Case{"x130<enter>", 0, 1}, Case{"x1350<enter>", 0, 1},
                       Case{"x2310<enter>", 0, 2}, Case{"x2343<enter>", 43, 2}, Case{"x13abc<enter>", 0, 1},
                       Case{"x1399999<enter>", 0, 1}}) {
    const ScriptRun run = RunKeys(c.keys);
    if (c.page == 0) {
      EXPECT_TRUE(IsSectionMenu(run.last(), c.section)) << c.keys;
    } else {
      EXPECT_EQ(HeaderPage(run.last()), c.page) << c.keys;
    }
  }
  const ScriptRun prompt = RunKeys("x13");
  EXPECT_EQ(TextAt(prompt.last(), 20, 20, 16), "    :ףד רפסמ שקה");
  EXPECT_EQ(prompt.last().cursorCol, 20);
}

TEST(SectionMenu, OtherKeysRedrawIt) {
  const ScriptRun run = RunKeys("x1x");
  ASSERT_GE(run.shots.size(), 2u);
  EXPECT_TRUE(IsSectionMenu(run.last(), 1));
  EXPECT_EQ(run.last().chars, run.shots[run.shots.size() - 2].chars);
}

int OpenFileCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

TEST(SectionDriver, RepeatedEntriesUseNoMoreOpenFiles) {
  RunKeys("x19<esc>");
  const int before = OpenFileCount();
  std::string keys = "x";
  for (int i = 0; i < 40; ++i) keys += i % 2 ? "19" : "29";
  RunKeys(keys + "<esc>");
  EXPECT_EQ(OpenFileCount(), before);
}

}  // namespace
}  // namespace trig

namespace trig {
namespace {

std::vector<ScriptKey> Keys(const std::string& script) {
  std::string error;
  auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys.has_value()) << error;
  return keys.value_or(std::vector<ScriptKey>{});
}

// Code points in reverse order: a Hebrew word as a left-to-right screen
// shows it.
std::string Rev(std::string_view utf8) {
  std::u32string cps;
  EXPECT_TRUE(cp862::DecodeUtf8(utf8, cps));
  std::string out;
  for (auto it = cps.rbegin(); it != cps.rend(); ++it) cp862::AppendUtf8(*it, out);
  return out;
}

// Runs a key script in a scratch folder that `setup` fills, then returns to
// the build folder. `onWait` sees the screen at each wait for a key, with
// the scratch folder as the current one.
ScriptRun RunInFolder(const std::string& keys, const std::function<void(const std::string& dir)>& setup,
                      const WaitHook& onWait = {}) {
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = ::testing::TempDir() + "coursefile_" + std::to_string(getpid());
  // The compiled course is loaded at start-up, from the build folder; the
  // scratch folder holds only the txt.dat under test.
  LoadCourse();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setup(dir);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  ScriptRun run = RunKeys(keys, onWait);
  EXPECT_EQ(chdir(cwd), 0);
  std::filesystem::remove_all(dir);
  return run;
}

// Runs a key script in a scratch folder holding `bytes` as txt.dat (or no
// txt.dat at all), then returns to the build folder.
ScriptRun RunWithCourseFile(const std::string& keys, const std::optional<std::string>& bytes) {
  return RunInFolder(keys, [&](const std::string& dir) {
    if (bytes) {
      std::ofstream out(dir + "/txt.dat", std::ios::binary);
      out << *bytes;
    }
  });
}

std::string GoodCourseFile() {
  std::ifstream in("txt.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ScreenHas(const DisplayModel& m, const std::string& needle) {
  return ScreenText(m).find(needle) != std::string::npos;
}

TEST(CourseFile, DamagedOrMissingFilesGiveAMessageAndTheMainMenu) {
  const std::string good = GoodCourseFile();
  ASSERT_EQ(good.size(), 679u * 43u);
  std::string badLength = good;
  badLength[43 * 5] = 41;
  std::string badRow = good;
  badRow[43 * 9] = 3;
  badRow[43 * 9 + 41] = 30;
  badRow[43 * 9 + 42] = 0;
  // The bytes the screen's text writer acts on: a bullet that beeps, ◙◙◙
  // that erase the word before them, line feeds that scroll the page away.
  auto withText = [&](int record, const std::string& text, int row) {
    std::string bytes = good;
    bytes[43 * record] = static_cast<char>(text.size());
    bytes.replace(43 * record + 1, text.size(), text);
    bytes[43 * record + 41] = static_cast<char>(row);
    bytes[43 * record + 42] = 0;
    return bytes;
  };
  const std::string controlMessage = ".הרקב ות תורושה תחאב :םוגפ דומילה ץבוק";
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    std::string hebrew;  // the problem, in display order
    std::string detail;  // what the left-to-right line names
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, ".אצמנ אל דומילה ץבוק", "txt.dat"},
      {"too short", good.substr(0, 1000), ".םיפדה לש תורוש וב תורסח :ידמ רצק דומילה ץבוק", "txt.dat"},
      {"length over 40", badLength, ".יוגש ךרוא תורושה תחאב :םוגפ דומילה ץבוק", "record 5, length 41"},
      {"row outside 1 to 25", badRow, ".היוגש ךסמ תרוש תנייצמ תורושה תחא :םוגפ דומילה ץבוק",
       "record 9, row 30"},
      {"bell", withText(5, "a\x07 b", 5), controlMessage, "record 5, byte 7 at 2"},
      {"backspaces", withText(6, "word\x08\x08\x08", 6), controlMessage, "record 6, byte 8 at 5"},
      {"line feeds", withText(7, std::string(20, '\x0A'), 7), controlMessage, "record 7, byte 10 at 1"},
      {"carriage return", withText(8, "ab\x0D", 8), controlMessage, "record 8, byte 13 at 3"},
      // From column 2 to the last column of row 25 scrolls the screen up.
      {"row 25 to its last column", withText(9, std::string(39, 'x'), 25),
       ".יוגש ךרוא תורושה תחאב :םוגפ דומילה ץבוק", "record 9, length 39"},
  };
  for (const Case& c : cases) {
    const ScriptRun run = RunWithCourseFile("x1q", c.bytes);
    // The message waits for a key (the shot taken then), then the menu.
    ASSERT_GE(run.shots.size(), 4u) << c.name;
    const DisplayModel& message = run.shots[3];
    EXPECT_TRUE(ScreenHas(message, c.hebrew)) << c.name << "\n" << ScreenText(message);
    EXPECT_TRUE(ScreenHas(message, c.detail)) << c.name;
    EXPECT_TRUE(IsMainMenu(run.last())) << c.name;
    EXPECT_TRUE(std::none_of(run.events.begin(), run.events.end(),
                             [](const std::string& e) { return e.find("tone") != std::string::npos; }))
        << c.name << ": a tone";
  }
  // Records that no page shows are not checked one by one, but a file whose
  // records differ from those the course was compiled with is not the
  // course's: it would show the words of another edition's pages.
  for (const int record : {175, 9}) {
    SCOPED_TRACE(record);
    std::string other = good;
    other[43 * record + 3] ^= 1;
    const ScriptRun run = RunWithCourseFile("x1q", other);
    ASSERT_GE(run.shots.size(), 4u);
    EXPECT_TRUE(ScreenHas(run.shots[3], "its records differ from those the course was compiled with"))
        << ScreenText(run.shots[3]);
    EXPECT_TRUE(IsMainMenu(run.last()));
  }
}

// The error screen shown on its own, for an error made to order; the shot
// is the one taken when it waits for its key.
DisplayModel ErrorScreen(const CourseFileError& e) {
  HeadlessHost host(Keys("x"), "", "");
  host.KeepShots(true);
  ScopedHost scoped(host);
  ResetScreen();
  ShowCourseFileError(e);
  return host.shots().at(0);
}

TEST(ErrorScreen, PathsAreShownInCodePage862AndLongOnesKeepTheFileName) {
  using Kind = CourseFileError::Kind;
  // Hebrew letters as Hebrew, in display order; what the code page lacks
  // as '?'.
  const DisplayModel hebrew = ErrorScreen({Kind::kTooShort, "/home/דני/קורס/txt.dat", -1, 1000});
  EXPECT_EQ(TextAt(hebrew, 4, 9, 22), "/home/" + Rev("דני/קורס") + "/txt.dat") << ScreenText(hebrew);
  const DisplayModel other = ErrorScreen({Kind::kTooShort, "/tmp/жук\x01\xFF/txt.dat", -1, 1000});
  EXPECT_EQ(TextAt(other, 4, 9, 18), "/tmp/" + std::string(5, '?') + "/txt.dat") << ScreenText(other);

  // A long path loses its middle, never its file name, and fits columns 4 to 77.
  const std::string folder = "/srv/" + std::string(60, 'a') + "/" + std::string(40, 'b');
  struct LongPath {
    std::string path, start, end;
  };
  const LongPath cases[] = {
      {folder + "/txt.dat", "/srv/aaa", "bbb/txt.dat"},
      {"/srv/" + std::string(70, 'b') + "/קורס/txt.dat", "/srv/bbb", "b/" + Rev("קורס") + "/txt.dat"},
      // A name too long for the row keeps its end, the extension with it.
      {"/srv/x/" + std::string(90, 'n') + ".dat", "/...", std::string(66, 'n') + ".dat"},
  };
  for (const LongPath& c : cases) {
    SCOPED_TRACE(c.path);
    const DisplayModel shot = ErrorScreen({Kind::kTooShort, c.path, -1, 1000});
    const std::string shown = TextAt(shot, 4, 9, 74);
    EXPECT_EQ(TextAt(shot, 78, 9, 3), "   ") << "past column 77";
    EXPECT_EQ(shown.substr(0, c.start.size()), c.start) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - c.end.size()), c.end) << shown;
  }
  // Every place looked in for a missing file, one a row.
  const DisplayModel missing = ErrorScreen(
      {Kind::kMissing, "txt.dat", -1, 0, "", {"txt.dat", "/opt/קורס/txt.dat", folder + "/txt.dat"}});
  EXPECT_EQ(TextAt(missing, 4, 9, 7), "txt.dat");
  EXPECT_EQ(TextAt(missing, 4, 10, 17), "/opt/" + Rev("קורס") + "/txt.dat");
  EXPECT_EQ(TextAt(missing, 70, 11, 8), "/txt.dat");
  EXPECT_NE(TextAt(missing, 4, 11, 74).find("..."), std::string::npos);
}

TEST(ErrorScreen, TheEnglishMessageShowsControlCharactersEscaped) {
  using Kind = CourseFileError::Kind;
  EXPECT_EQ((CourseFileError{Kind::kNotAFile, "dir\n\x1B[2J/txt.dat", -1, 0, "a FIFO"}.English()),
            "dir\\n\\x1B[2J/txt.dat: is a FIFO, not a regular file");
  EXPECT_EQ((CourseFileError{Kind::kMissing, "a\rb", -1, 0, "", {"a\rb", "c"}}.English()),
            "the course text file txt.dat was not found (looked in: a\\rb, c)");
}

struct NotAFileCase {
  const char* name;
  std::string what;
  std::function<void(const std::string& path)> make;
};

TEST(CourseFile, ATxtDatThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
  // A FIFO would block the open for ever: the alarm ends a test that hangs.
  alarm(60);
  const std::vector<NotAFileCase> cases = {
      {"a FIFO", "a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
      {"a link to /dev/zero", "a character device",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"a directory", "a directory",
       [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const NotAFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun run = RunInFolder("x1q", [&](const std::string& dir) { c.make(dir + "/txt.dat"); });
    ASSERT_GE(run.shots.size(), 4u);
    const DisplayModel& message = run.shots[3];
    EXPECT_TRUE(ScreenHas(message, ".ליגר ץבוק וניא דומילה ץבוק")) << ScreenText(message);
    EXPECT_EQ(TextAt(message, 4, 9, 7), "txt.dat");
    const std::string detail = c.what + ", not a regular file";
    EXPECT_EQ(TextAt(message, 4, 10, static_cast<int>(detail.size())), detail);
    EXPECT_TRUE(IsMainMenu(run.last()));
  }
  alarm(0);
}

TEST(CourseFile, AHugeFileIsReadOnlyAsFarAsTheRecordsGo) {
  // 64 GiB, nearly all of it a hole: reading it whole would run out of
  // memory long before the end.
  const std::string good = GoodCourseFile();
  const ScriptRun run = RunInFolder("x1", [&](const std::string& dir) {
    const std::string path = dir + "/txt.dat";
    std::ofstream(path, std::ios::binary) << good;
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 36), 0) << std::strerror(errno);
  });
  EXPECT_TRUE(IsSectionMenu(run.last(), 1));
}

// Page 1 shows records 1 to 8, page 2 records 9 to 17; the file is changed
// while page 1 is on the screen, then ENTER shows page 2.
TEST(CourseFile, RecordsAreReadFromTheFileAsItIsWhenTheirPageIsShown) {
  const std::string good = GoodCourseFile();
  CourseLine record9 = DecodeRecord(reinterpret_cast<const unsigned char*>(good.data()) + 9 * 43);
  ASSERT_GT(record9.length, 5);
  const std::string marks(record9.length, 'Z');

  auto atPage1 = [](const std::function<void()>& change) {
    return [change, done = false](const DisplayModel& screen) mutable {
      if (!done && HeaderPage(screen) == 1) {
        change();
        done = true;
      }
    };
  };
  auto writeGood = [&](const std::string& dir) { std::ofstream(dir + "/txt.dat", std::ios::binary) << good; };

  // Rewritten in place: page 2 shows the new text, not what an earlier
  // read left in a buffer.
  const ScriptRun rewritten =
      RunInFolder("x11<enter>", writeGood, atPage1([&] {
                    std::fstream f("txt.dat", std::ios::in | std::ios::out | std::ios::binary);
                    f.seekp(9 * 43 + 1);
                    f << marks;
                  }));
  EXPECT_EQ(HeaderPage(rewritten.last()), 2);
  EXPECT_TRUE(ScreenHas(rewritten.last(), marks)) << ScreenText(rewritten.last());

  // Cut short: the record is past the end of the file, and the screen says so.
  const ScriptRun cut =
      RunInFolder("x11<enter>q", writeGood, atPage1([] { ASSERT_EQ(truncate("txt.dat", 9 * 43 + 20), 0); }));
  auto message = std::find_if(cut.shots.begin(), cut.shots.end(), [](const DisplayModel& shot) {
    return ScreenHas(shot, "record 9 is past the end of the file");
  });
  ASSERT_NE(message, cut.shots.end()) << ScreenText(cut.last());
  EXPECT_TRUE(ScreenHas(*message, ".םיפדה לש תורוש וב תורסח :ידמ רצק דומילה ץבוק")) << ScreenText(*message);
  EXPECT_TRUE(IsMainMenu(cut.last()));

  // A bell put into a record meanwhile: no beep, the error screen names it.
  const ScriptRun bell =
      RunInFolder("x11<enter>q", writeGood, atPage1([] {
                    std::fstream f("txt.dat", std::ios::in | std::ios::out | std::ios::binary);
                    f.seekp(9 * 43 + 3);
                    f << '\x07';
                  }));
  message = std::find_if(bell.shots.begin(), bell.shots.end(),
                         [](const DisplayModel& shot) { return ScreenHas(shot, "record 9, byte 7 at 3"); });
  ASSERT_NE(message, bell.shots.end()) << ScreenText(bell.last());
  EXPECT_TRUE(ScreenHas(*message, ".הרקב ות תורושה תחאב :םוגפ דומילה ץבוק")) << ScreenText(*message);
  EXPECT_TRUE(std::none_of(bell.events.begin(), bell.events.end(),
                           [](const std::string& e) { return e.find("tone") != std::string::npos; }));
  EXPECT_TRUE(IsMainMenu(bell.last()));
}

}  // namespace
}  // namespace trig

#include "drills/answers.h"

namespace trig {
namespace {

// The scores shown after each verdict of a run, in order.
std::vector<std::string> ScoresShown(const ScriptRun& run) {
  // A score stays on screen from its verdict until the rows are cleared.
  std::vector<std::string> scores;
  bool shown = false;
  for (const auto& s : run.shots) {
    const bool has = s.mode == Mode::kGraphics && TextAt(s, 6, 22, 5) == ":ןויצ";
    if (has && !shown) {
      std::string score = TextAt(s, 3, 22, 3);
      score.erase(score.find_last_not_of(' ') + 1);
      scores.push_back(score);
    }
    shown = has;
  }
  return scores;
}

TEST(StudyState, DrillCountsLiveAndDieWithTheSection) {
  ResetQuestionSequence();
  // Question 1 of page 23 answered right, then the section left and entered
  // again: the next answer, wrong, scores 0 and not 50.
  const ScriptRun run = RunKeys(
      "x1323<enter>0.9411<enter><enter>0"  // right: 100; leave the drill and the pages
      "9"                                  // back to the main menu
      "1323<enter><enter><enter>0"         // Section I again: a blank answer
      "9"
      "2383<enter><enter>");  // Section II: its own count
  EXPECT_EQ(ScoresShown(run), (std::vector<std::string>{"100", "0", "0"}));
}

TEST(StudyState, CountsSurviveReturnsToTheSectionMenu) {
  ResetQuestionSequence();
  const ScriptRun run = RunKeys(
      "x1323<enter>0.9411<enter><enter>0"  // right: 100
      "323<enter><enter>");                // same visit of the section, wrong: 50
  EXPECT_EQ(ScoresShown(run), (std::vector<std::string>{"100", "50"}));
}

}  // namespace
}  // namespace trig
