// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled course: everything of one course except its lines of page
// text (those are the records of txt.dat). coursec builds it from a course
// folder and writes it as course.dat; the program reads it once at start.
//
// Every text here is code page 862 in display order, ready for the screen:
// the compiler has done the bidirectional ordering and the padding. The
// exceptions are the readings: what a screen reader, the text export and
// the booklet say for a text, a page or a figure, in logical-order UTF-8 as
// the course's sources give it.
//
// course.dat: the magic "TRIGCRS\n", a format version (u16), the size of
// the body (u32), the body, and a CRC-32 of everything before it. The body
// starts with the size and CRC-32 of the txt.dat it was compiled with, so
// that the program can tell a course.dat from the txt.dat of another build.
// All integers are little-endian; a text is a u16 length and its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trig {

inline constexpr std::string_view kCourseDataMagic = "TRIGCRS\n";
inline constexpr uint16_t kCourseDataVersion = 2;

// Text placed on the screen: written from cell (column, row).
struct PlacedText {
  int16_t column = 0;
  int16_t row = 0;
  std::string text;
};

// One step of a figure or a page drawing.
struct DrawStep {
  enum class Kind : uint8_t { kLine, kCircle, kArc, kLabel, kTextColour, kFigure, kRoundCircle, kRoundArc };
  Kind kind = Kind::kLine;
  // Line: x1 y1 x2 y2 colour; circle: x y r colour; arc: x y angle r
  // colour; label: column row; text colour: colour; figure: its index;
  // round circle: cx cy r colour; round arc: cx cy r from to, colour in f.
  int16_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  std::string text;  // a label's text
};

struct FigureData {
  std::string name;
  std::vector<DrawStep> steps;  // a figure step names only earlier figures
  // What the figure shows, said in words (UTF-8), or empty.
  std::string description;
};

// A page's text as it is read: the source of one line, or one reading form
// that stands for rows first to last (a stacked fraction, a formula whose
// parts the drawing places), UTF-8 in logical order.
struct ReadingLine {
  int16_t firstRow = 0;
  int16_t lastRow = 0;
  std::string text;
};

struct DrillQuestionData {
  std::string line;    // at the drill's question cell
  std::string answer;  // what the student must type, ASCII
  // Other forms that are right too ("-cos30" beside "-30"), judged by the
  // page's rule as the answer is; the answer is the one shown.
  std::vector<std::string> alternatives;
  PlacedText second;  // a second line at a cell of its own, or empty text
  // The question and its second line as read (UTF-8, logical order).
  std::string reading;
  std::string secondReading;
};

struct DrillData {
  int16_t figure = -1;  // drawn once per visit, or -1
  int16_t headingColumn = 0, headingRow = 0;
  int16_t questionColumn = 0, questionRow = 0;
  // How answers are judged (drills/answers.h AnswerRule); textOnly: only
  // the very text is right.
  int16_t decimalSlack = 0, wholeSlack = 0;
  bool textOnly = false;
  std::vector<DrillQuestionData> questions;
};

// The highlight boxes of a page that shows its even lines on boxes.
struct BoxesData {
  int16_t left = 0, right = 0;
  int16_t alphaColumns[4][2] = {};
};

struct PageData {
  enum class Kind : uint8_t { kText, kDrill, kClosing };
  int16_t page = 0;
  Kind kind = Kind::kText;
  int16_t titleChapter = 0;  // the chapter whose title the page sets, or 0
  int16_t card = 0;          // the chapter whose card it shows first, or 0
  int16_t firstRecord = 1;   // its lines of text: records first to last
  int16_t lastRecord = 0;
  bool hasBoxes = false;
  BoxesData boxes;
  std::vector<DrawStep> drawing;
  DrillData drill;  // a drill page's
  // Its own lines as read, in row order, and what its figures show: the
  // page's own descriptions, else those of the figures it draws.
  std::vector<ReadingLine> reading;
  std::vector<std::string> descriptions;
};

struct IndexLine {
  int16_t number = 0;  // what the student types for it, or 0
  int16_t page = 0;    // where it leads
  std::string text;    // as shown, padded to the index's line width
};

struct SectionData {
  int16_t number = 0;
  PlacedText menuTitle;   // on the section menu
  PlacedText indexTitle;  // on the chapter index
  std::vector<IndexLine> index;
  std::vector<PageData> pages;  // in page order; the first is where study starts
};

struct ChapterData {
  int16_t number = 0;
  std::string title;             // the header's title field, padded
  std::vector<PlacedText> card;  // the title card's lines
  std::string cardReading;       // the card as read (UTF-8): number and name
};

// How a course behaves where editions may differ. The defaults are the
// original edition's.
struct CourseSettings {
  // Questions as a shuffled deck, every one once before any again and
  // none twice in a row; else the program-wide sequence of the original.
  bool drawsDeck = false;
  // A key during a title card or the title sequence ends the pause and is
  // not kept; else it waits for the next read.
  bool pauseKeysEnd = false;
  // The verdict stays until a key; else a pause.
  bool verdictWaits = false;
  // Every page names its chapter in the header, however it was reached.
  bool headerChapter = false;
  // The drill's score is rounded to the nearest whole percent; else cut.
  bool scoreRounds = false;
  // An empty answer is not judged: the question is passed over, neither
  // right nor wrong; else it counts as wrong.
  bool emptyAnswerSkips = false;
  // The section menu key that goes back to where the student stopped, or 0.
  uint8_t resumeKey = 0;
};

struct CourseData {
  bool rightToLeft = true;
  CourseSettings settings;
  uint32_t txtDatSize = 0;  // the txt.dat this was compiled with
  uint32_t txtDatCrc = 0;
  int32_t recordCount = 0;
  std::vector<ChapterData> chapters;
  std::vector<SectionData> sections;
  std::vector<FigureData> figures;
  // The screens' own texts by key, found by the key's view with no copy of
  // it (every page's header and prompt look theirs up).
  std::map<std::string, std::vector<PlacedText>, std::less<>> texts;
  // Each of those texts as read (UTF-8, logical order), one for each
  // placed text of the key; empty for what is not read (a frame).
  std::map<std::string, std::vector<std::string>, std::less<>> readings;

  // The placed texts of `key`, or none.
  const std::vector<PlacedText>& Texts(std::string_view key) const;
  // The first placed text of `key`, or an empty one at (0, 0).
  const PlacedText& Text(std::string_view key) const;
  // How the `index`th placed text of `key` reads, or "".
  const std::string& Reading(std::string_view key, size_t index = 0) const;
  const ChapterData* Chapter(int number) const;
  const SectionData* Section(int number) const;
};

// The CRC-32 of `bytes` (zlib's, the one of PNG and gzip).
uint32_t Crc32(std::string_view bytes);

std::string EncodeCourse(const CourseData& course);

// Reads course.dat. On a damaged file, one of another version or one whose
// contents do not hold together (a figure that names a later one, a page
// out of order, a coordinate off the screen, a control code in a text)
// returns nothing and says why in `error`.
std::optional<CourseData> DecodeCourse(std::string_view bytes, std::string& error);

// The checks DecodeCourse makes on the contents, for the compiler too: ""
// when the course holds together, else what is wrong.
std::string CheckCourse(const CourseData& course);

// The program's own screen texts a course must give, and whether each is
// on the 80-column text screen (else on the 40-column graphics screen).
struct ScreenTextKey {
  std::string_view key;
  bool textScreen;
};
inline constexpr ScreenTextKey kScreenTextKeys[] = {
    {"title.box", false},          {"title.imprint", false},      {"description", true},
    {"description.cursor", true},  {"main.menu", true},           {"main.leave", true},
    {"main.cursor", true},         {"menu.frame", true},          {"section.title-box", true},
    {"section.menu", true},        {"section.prompt", true},      {"section.prompt-cursor", true},
    {"section.page-prompt", true}, {"section.page-cursor", true}, {"index.header", true},
    {"index.ask", true},           {"index.leave", true},         {"index.no-such", true},
    {"index.lines", true},         {"index.cursor", true},        {"page.chapter", false},
    {"page.page", false},          {"page.title", false},         {"page.number", false},
    {"page.nav", false},           {"page.cursor", false},        {"card.frame", false},
    {"drill.heading", false},      {"drill.prompt", false},       {"drill.prompt-clear", false},
    {"drill.field", false},        {"drill.score-label", false},  {"drill.score", false},
    {"drill.box", false},          {"drill.right", false},        {"drill.wrong", false},
    {"drill.right-answer", false}, {"drill.answer", false},       {"closing.title", false},
    {"closing.text", false},       {"closing.imprint", false},
};
constexpr const ScreenTextKey* FindScreenTextKey(std::string_view key) {
  for (const ScreenTextKey& k : kScreenTextKeys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

}  // namespace trig
