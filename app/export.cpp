// SPDX-License-Identifier: GPL-3.0-or-later
// The booklet: the course walked screen by screen (shell/course_walk.h),
// each screen saved as a picture and read as text, and the pages put
// together as one HTML document and one text file.
//
// The text of every page is the screen's own, read row by row in reading
// order (screen/reading_text.h), so it says exactly what the student sees,
// marks written by the page's drawing included. The page header (chapter
// and page number) becomes the page's heading, and the navigation prompt,
// which means nothing on paper, is left out, of the text and of the print
// pictures.
//
// Each picture comes twice: in the screen's own colours, for reading on a
// screen, and in a print palette that spends little ink (white paper, dark
// text and lines, a light tint for a large coloured fill), which the
// booklet's print style uses instead.
//
// For teachers, every drill's whole bank, with the right answers and how
// answers are judged, closes each section as its answer key, and is also
// written as answers.txt.
//
// The Hebrew of this file is in logical order: it goes to HTML and text
// files, not to the screen.

#include "app/export.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "drills/drill.h"
#include "hosts/headless/png_writer.h"
#include "pages/course.h"
#include "pages/course_file.h"
#include "screen/display.h"
#include "screen/host.h"
#include "screen/picture.h"
#include "screen/reading_text.h"
#include "shell/course_walk.h"
#include "text/cp862.h"

namespace trig {

namespace fs = std::filesystem;

namespace {

// Marks index.html as a booklet this program wrote, so that an export may
// replace an earlier one and nothing else.
constexpr std::string_view kGenerator = "trig --export";

constexpr std::string_view kBookTitle = "טריגונומטריה";
constexpr std::string_view kBookSubtitle = "הקורס כחוברת";
// "חלק א׳" to "חלק ט׳": a section by its Hebrew ordinal letter.
constexpr std::string_view kSectionNames[] = {"חלק א׳", "חלק ב׳", "חלק ג׳", "חלק ד׳", "חלק ה׳",
                                              "חלק ו׳", "חלק ז׳", "חלק ח׳", "חלק ט׳"};

// The rows of a page that hold its text: below the header (row 2) and
// above the navigation prompt (row 23).
constexpr int kFirstTextRow = 3;
constexpr int kLastTextRow = 22;

struct BookletPage {
  CourseScreen::Kind kind = CourseScreen::Kind::kText;
  int section = 0;
  int page = 0;
  int chapter = 0;  // a card's chapter
  std::string id;
  std::string picture;
  std::string printPicture;
  PictureSize size;
  // The text, paragraph by paragraph (rows next to each other), line by line.
  std::vector<std::vector<std::string>> paragraphs;
  // The labels of its figure, from the right and from the top, where the
  // course says nothing of it; else what its figures show, in its words.
  std::vector<std::string> labels;
  std::vector<std::string> descriptions;
};

std::string SectionName(int section) {
  return section >= 1 && section <= 9 ? std::string(kSectionNames[section - 1])
                                      : "חלק " + std::to_string(section);
}

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// One row of `model` in reading order, tidied, or empty.
std::string ReadRow(const DisplayModel& model, int row) {
  static DisplayModel one;
  one = model;
  for (int r = 0; r < kRows; ++r) {
    if (r == row - 1) continue;
    one.cellChars[r].fill(-1);
    one.chars[r].fill(' ');
  }
  // The notes on this row: one that starts here is read, one that starts
  // above (the rest of a fraction's rows) only keeps its cells unread;
  // figures are described beside the picture, not in the text.
  std::erase_if(one.notes,
                [&](const ReadingNote& n) { return n.figure || n.firstRow > row || n.lastRow < row; });
  for (ReadingNote& n : one.notes) {
    if (n.firstRow != row) n.text.clear();
  }
  const std::vector<std::string> lines = ReadingLines(one);
  return lines.empty() ? std::string() : lines.front();
}

// A row that holds only figure labels: single characters apart ("A   C",
// "α"). Such a row says nothing read as text; its labels go into the
// picture's description instead.
bool IsLabelRow(std::string_view line) {
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    // One UTF-8 character: a lead byte and its continuation bytes.
    size_t characters = 0;
    for (size_t i = start; i < end; ++i) characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    if (characters != 1) return false;
    start = end + 1;
  }
  return true;
}

// The text of a screen's rows `firstRow` to `lastRow`, paragraph by
// paragraph (rows next to each other). Rows of figure labels go to
// `labels` instead, unless a course line is on them (`courseRows`).
void ReadScreen(const DisplayModel& model, int firstRow, int lastRow, const std::vector<bool>& courseRows,
                BookletPage& page) {
  int lastTextRow = -10;
  for (int row = firstRow; row <= lastRow; ++row) {
    std::string line = ReadRow(model, row);
    if (line.empty()) continue;
    if (!courseRows[static_cast<size_t>(row)] && IsLabelRow(line)) {
      size_t start = 0;
      while (start < line.size()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        page.labels.push_back(line.substr(start, end - start));
        start = end + 1;
      }
      continue;
    }
    if (row != lastTextRow + 1 || page.paragraphs.empty()) page.paragraphs.emplace_back();
    page.paragraphs.back().push_back(std::move(line));
    lastTextRow = row;
  }
}

bool HasHebrew(std::string_view utf8) {
  // The Hebrew letters are U+05D0 to U+05EA: 0xD7 0x90 to 0xD7 0xAA.
  for (size_t i = 0; i + 1 < utf8.size(); ++i) {
    const auto a = static_cast<unsigned char>(utf8[i]);
    const auto b = static_cast<unsigned char>(utf8[i + 1]);
    if (a == 0xD7 && b >= 0x90 && b <= 0xAA) return true;
  }
  return false;
}

// ---- The print pictures ---------------------------------------------------

// The row of the navigation prompt ("ENTER to go on, 1 for the page before,
// 0 to leave").
constexpr int kPromptRow = 23;

bool IsNavigationPrompt(std::string_view line) {
  return line.find("ENTER") != std::string_view::npos || line.find("enter") != std::string_view::npos;
}

// Box-drawing, shade and block characters of code page 862: a screen's
// frame, which stays.
bool IsFrameCharacter(uint8_t c) { return c >= 0xB0 && c <= 0xDF; }

// `model` without its navigation prompt: the characters written on the
// prompt's row go, the frame around them stays.
void ClearNavigationPrompt(DisplayModel& model) {
  const int r = kPromptRow - 1;
  if (model.mode == Mode::kText) {
    for (int c = 0; c < kTextCols; ++c) {
      if (!IsFrameCharacter(model.chars[r][c])) model.chars[r][c] = ' ';
    }
    return;
  }
  for (int c = 0; c < kGfxCols; ++c) {
    if (model.cellChars[r][c] < 0 || IsFrameCharacter(static_cast<uint8_t>(model.cellChars[r][c]))) continue;
    for (int y = r * 8; y < r * 8 + 8; ++y) {
      for (int x = c * 8; x < c * 8 + 8; ++x) model.pixels[y][x] = 0;
    }
    model.cellChars[r][c] = -1;
  }
}

// A colour's share of black (0 to 1) as a printer lays it down: one minus
// its luminance.
double Darkness(uint32_t rgb) {
  const double r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  return 1.0 - (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0;
}

// `rgb` moved towards `to` by `share` (0 to 1).
uint32_t Mix(uint32_t rgb, uint32_t to, double share) {
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double a = (rgb >> shift) & 255, b = (to >> shift) & 255;
    out |= static_cast<uint32_t>(a + (b - a) * share + 0.5) << shift;
  }
  return out;
}

// How much of a fill's colour its print tint keeps, and how dark a line or
// a letter is printed at least.
constexpr double kTintShare = 0.12;
constexpr double kLineDarkness = 0.72;
// A patch of one colour is a fill, not a line or a letter, when at least
// this many of its pixels are inside it (all four neighbours its own) and
// it is at least this large.
constexpr double kFillInside = 0.5;
constexpr size_t kFillPixels = 64;

uint32_t DarkShade(uint32_t rgb) {
  for (int i = 0; i < 20 && Darkness(rgb) < kLineDarkness; ++i) rgb = Mix(rgb, 0x000000, 0.1);
  return rgb;
}

// The print palette of `image` (at its native size), patch by patch: each
// patch is a connected area of one colour. The screen's black background
// becomes white paper and a coloured fill (a card's background, a box) a
// light tint of its colour; lines and letters keep their hue, darkened
// until they print at least kLineDarkness dark. A black letter written on
// a fill is ink; a hole in such a letter takes the fill's tint.
void ToPrintPalette(RgbImage& image) {
  const int w = image.width, h = image.height;
  const size_t n = image.pixels.size();
  std::vector<int> patch(n, -1);
  struct Patch {
    uint32_t rgb = 0;
    size_t size = 0, inside = 0;
    std::vector<int> touches;
    bool fill = false, ink = false;
  };
  std::vector<Patch> patches;
  std::vector<size_t> stack;
  for (size_t start = 0; start < n; ++start) {
    if (patch[start] >= 0) continue;
    const int id = static_cast<int>(patches.size());
    patches.emplace_back();
    Patch& p = patches.back();
    p.rgb = image.pixels[start];
    patch[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      ++p.size;
      const int x = static_cast<int>(at % static_cast<size_t>(w)),
                y = static_cast<int>(at / static_cast<size_t>(w));
      int same = 0;
      const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k], ny = y + dy[k];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t next = static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx);
        if (image.pixels[next] != p.rgb) continue;
        ++same;
        if (patch[next] < 0) {
          patch[next] = id;
          stack.push_back(next);
        }
      }
      p.inside += same == 4;
    }
  }
  // Which patches touch which.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      for (const size_t next : {at + 1, at + static_cast<size_t>(w)}) {
        if ((next == at + 1 && x + 1 >= w) || next >= n || patch[next] == patch[at]) continue;
        patches[static_cast<size_t>(patch[at])].touches.push_back(patch[next]);
        patches[static_cast<size_t>(patch[next])].touches.push_back(patch[at]);
      }
    }
  }
  for (Patch& p : patches) {
    p.fill =
        p.size >= kFillPixels && static_cast<double>(p.inside) >= kFillInside * static_cast<double>(p.size);
  }
  std::vector<uint32_t> print(patches.size());
  for (size_t i = 0; i < patches.size(); ++i) {
    Patch& p = patches[i];
    if (p.rgb != 0 || p.fill) continue;
    for (int t : p.touches)
      p.ink = p.ink || (patches[static_cast<size_t>(t)].rgb != 0 && patches[static_cast<size_t>(t)].fill);
  }
  for (size_t i = 0; i < patches.size(); ++i) {
    const Patch& p = patches[i];
    if (p.rgb == 0) {
      print[i] = p.ink ? DarkShade(0x404040) : 0xFFFFFF;
    } else if (p.fill) {
      print[i] = Mix(0xFFFFFF, p.rgb, kTintShare);
    } else {
      // A hole in black ink letters is part of the fill around them.
      bool hole = !p.touches.empty();
      for (int t : p.touches) hole = hole && patches[static_cast<size_t>(t)].ink;
      print[i] = hole ? Mix(0xFFFFFF, p.rgb, kTintShare) : DarkShade(p.rgb);
    }
  }
  for (size_t i = 0; i < n; ++i) image.pixels[i] = print[static_cast<size_t>(patch[i])];
}

std::string PrintPictureName(const std::string& picture) {
  return picture.substr(0, picture.size() - 4) + "-print.png";
}

// ---- The answer key -------------------------------------------------------

struct KeyQuestion {
  std::string question;  // in reading order
  std::string answer;
};

struct KeyDrill {
  int section = 0;  // the section whose walk shows it
  int page = 0;
  AnswerRule rule;
  std::vector<KeyQuestion> questions;
};

// A line of a drill bank, written in display order, as it is read.
std::string ReadDisplayLine(std::string_view visual) {
  std::u32string cells;
  if (!cp862::DecodeUtf8(visual, cells)) return std::string(visual);
  std::string out;
  bool blank = true;
  for (char32_t c : ReadingOrder(cells)) {
    if (c == U' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    cp862::AppendUtf8(c, out);
  }
  return out;
}

// Every drill page's whole bank, as the answer key lists it. This is the
// one place the booklet reads the banks.
std::vector<KeyDrill> DrillAnswerKey() {
  std::vector<KeyDrill> key;
  for (const SectionData& section : LoadCourse().sections) {
    for (const PageData& page : section.pages) {
      if (page.kind != PageData::Kind::kDrill) continue;
      KeyDrill d;
      d.section = section.number;
      d.page = page.page;
      d.rule = {page.drill.decimalSlack, page.drill.wholeSlack, page.drill.textOnly};
      for (const DrillQuestionData& q : page.drill.questions) {
        std::string question = ReadDisplayLine(cp862::ToUtf8(q.line));
        if (!q.second.text.empty()) question += " · " + ReadDisplayLine(cp862::ToUtf8(q.second.text));
        d.questions.push_back({std::move(question), q.answer});
      }
      key.push_back(std::move(d));
    }
  }
  return key;
}

// How a drill page judges answers, said to a teacher.
std::string RuleText(const AnswerRule& rule) {
  if (rule.textOnly) return "התשובה נבדקת כטקסט: רק התשובה כפי שהיא כתובה כאן נכונה.";
  std::string text = "התשובה נבדקת כמספר (0.50 שווה ל-0.5).";
  if (rule.decimalSlack > 0) {
    text +=
        " בתשובה עם ספרות אחרי הנקודה מתקבל גם הפרש של " +
        (rule.decimalSlack == 1 ? std::string("יחידה אחת") : std::to_string(rule.decimalSlack) + " יחידות") +
        " בספרה האחרונה, כי מחשבון וטבלה מעגלים אחרת.";
  }
  if (rule.wholeSlack > 0) {
    text += " בתשובה שלמה מתקבל הפרש של " + std::to_string(rule.wholeSlack) + ".";
  } else if (rule.decimalSlack > 0) {
    text += " תשובה שלמה צריכה להיות שווה.";
  }
  return text;
}

std::string Html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// ---- What each page is called -------------------------------------------

class Naming {
 public:
  Naming() : chapters_(CourseChapters()) {}

  const std::vector<ChapterHeading>& chapters() const { return chapters_; }

  const ChapterHeading* Chapter(int section, int number) const {
    for (const ChapterHeading& c : chapters_) {
      if (c.section == section && c.number == number) return &c;
    }
    return nullptr;
  }

  static std::string ChapterTitle(const ChapterHeading& c) {
    return "פרק " + std::to_string(c.number) + ": " + c.name;
  }

  // "חלק א׳ · פרק 2: פתרון משולשים ישרי זוית · דף 25", and the like.
  std::string Heading(const BookletPage& p) const {
    std::string where = SectionName(p.section);
    if (p.kind == CourseScreen::Kind::kCard) {
      if (const ChapterHeading* c = Chapter(p.section, p.chapter)) where += " · " + ChapterTitle(*c);
      return where + " · כרטיס הפתיחה של הפרק";
    }
    if (p.kind == CourseScreen::Kind::kClosing) return where + " · סיום החלק · דף " + std::to_string(p.page);
    if (const ChapterHeading* c = ChapterOf(chapters_, p.section, p.page, false)) {
      where += " · " + ChapterTitle(*c);
      if (const ChapterHeading* sub = ChapterOf(chapters_, p.section, p.page, true))
        where += " · " + sub->name;
    }
    where += " · דף " + std::to_string(p.page);
    if (p.kind == CourseScreen::Kind::kDrill) where += " · תרגילים";
    return where;
  }

  // "דף 31 · פרק 2: פתרון משולשים ישרי זוית": a drill page in the answer key.
  std::string DrillHeading(int section, int page) const {
    std::string heading = "דף " + std::to_string(page);
    if (const ChapterHeading* c = ChapterOf(chapters_, section, page, false))
      heading += " · " + ChapterTitle(*c);
    return heading;
  }

  // The picture's text alternative: what it is and the labels of its
  // figure; the page's text follows it.
  std::string Alt(const BookletPage& p) const {
    std::string alt = What(p);
    if (!p.descriptions.empty()) {
      alt += " בשרטוט:";
      for (const std::string& d : p.descriptions) alt += " " + d;
      return alt;
    }
    if (!p.labels.empty()) {
      alt += " בשרטוט מסומנים:";
      for (size_t i = 0; i < p.labels.size(); ++i) alt += (i == 0 ? " " : ", ") + p.labels[i];
      alt += ".";
    }
    return alt;
  }

 private:
  static std::string What(const BookletPage& p) {
    const std::string page = std::to_string(p.page);
    switch (p.kind) {
      case CourseScreen::Kind::kCard:
        return "המסך של כרטיס הפתיחה של פרק " + std::to_string(p.chapter) + "; הכתוב בו מופיע מתחת לתמונה.";
      case CourseScreen::Kind::kDrill:
        return "המסך של דף התרגילים " + page + " עם השאלה הראשונה ושדה התשובה; השאלה מופיעה מתחת לתמונה.";
      case CourseScreen::Kind::kClosing:
        return "המסך של דף הסיום " + page + "; הכתוב בו מופיע מתחת לתמונה.";
      case CourseScreen::Kind::kText:
        break;
    }
    return "המסך של דף " + page + "; הטקסט שלו מופיע מתחת לתמונה.";
  }

  std::vector<ChapterHeading> chapters_;
};

// ---- The HTML -----------------------------------------------------------

constexpr std::string_view kStyle = R"(
  :root { color-scheme: light; }
  body { margin: 0 auto; max-width: 62rem; padding: 1rem 1.5rem 3rem;
         font: 1.125rem/1.6 "DejaVu Sans", "Noto Sans Hebrew", Arial, sans-serif;
         color: #111; background: #fff; }
  h1 { font-size: 2.2rem; margin: 0.5rem 0 0; }
  .subtitle { font-size: 1.4rem; margin: 0 0 1rem; }
  h2 { font-size: 1.6rem; border-bottom: 2px solid #444; margin: 2.5rem 0 1rem; }
  .toc h2 { border: 0; margin-top: 1.5rem; }
  .toc h3 { font-size: 1.25rem; margin: 1rem 0 0.3rem; }
  .toc ol { margin: 0.2rem 0; padding-inline-start: 1.6rem; }
  .toc .pages { font-size: 0.9rem; color: #333; }
  .toc .pages a { display: inline-block; min-width: 1.6em; text-align: center; }
  .sheet { margin: 2.5rem 0; }
  .sheet h3 { font-size: 1.15rem; margin: 0 0 0.5rem; }
  .sheet h3 .num { font-weight: bold; }
  figure { margin: 0; }
  figure img { display: block; max-width: 100%; height: auto; image-rendering: pixelated;
               border: 1px solid #888; }
  figure img.print { display: none; }
  .text { margin-top: 0.6rem; }
  .text p { margin: 0 0 0.5rem; }
  .text .line { display: block; text-align: right; unicode-bidi: isolate; }
  .key h3 { font-size: 1.35rem; margin: 2rem 0 0.5rem; }
  .key h4 { font-size: 1.1rem; margin: 1.2rem 0 0.2rem; }
  .key .rule { font-size: 0.95rem; margin: 0 0 0.3rem; }
  .key ol { margin: 0; padding-inline-start: 2rem; }
  .key .q { unicode-bidi: isolate; }
  .key .a { unicode-bidi: isolate; font-weight: bold; }
  a { color: #0645ad; }
  @page { size: A4 portrait; margin: 12mm 14mm 14mm;
          @bottom-center { content: "עמוד " counter(page) " מתוך " counter(pages);
                           font: 9pt "DejaVu Sans", Arial, sans-serif; } }
  @media print {
    body { max-width: none; padding: 0; font-size: 11pt; line-height: 1.35; }
    a { color: inherit; text-decoration: none; }
    h2 { border-bottom-width: 1px; }
    h2.section { break-before: page; break-after: avoid; margin: 0 0 3mm; font-size: 15pt; }
    .sheet { break-before: page; break-inside: avoid; margin: 0; }
    h2.section + .sheet { break-before: auto; }
    .sheet h3 { font-size: 12pt; margin-bottom: 3mm; }
    figure img { width: 168mm; height: 126mm; max-width: 100%; border-color: #bbb; }
    figure img.screen { display: none; }
    figure img.print { display: block; }
    .text { margin-top: 3mm; }
    .text p { margin: 0 0 1.6mm; }
    .toc { break-after: page; }
    .toc .pages { font-size: 9pt; }
    .key { break-before: page; font-size: 10pt; }
    .key h3 { font-size: 13pt; margin: 0 0 2mm; }
    .key h4 { font-size: 11pt; margin: 4mm 0 1mm; break-after: avoid; }
    .key ol { break-before: avoid; }
  }
)";

// Two course pages to a sheet: the pictures, smaller, with their headings;
// their text is the picture's own and stays on the screen and in
// course.txt.
constexpr std::string_view kTwoPerSheetStyle = R"(
  @media print {
    .sheet { break-before: auto; margin: 0 0 6mm; }
    .sheet h3 { font-size: 10.5pt; margin-bottom: 2mm; }
    figure img { width: 150mm; height: 112.5mm; margin: 0 auto; }
    .sheet .text { display: none; }
  }
)";

std::string KeyId(int section) { return "s" + std::to_string(section) + "-key"; }

bool HasPage(const std::vector<BookletPage>& pages, std::string_view id) {
  for (const BookletPage& p : pages) {
    if (p.id == id) return true;
  }
  return false;
}

void WriteToc(std::ostream& out, const Naming& naming, const std::vector<BookletPage>& pages,
              const std::vector<KeyDrill>& key) {
  out << "<nav class=\"toc\" aria-labelledby=\"toc\">\n<h2 id=\"toc\">תוכן העניינים</h2>\n";
  for (const Section* section : CourseSections()) {
    const int s = section->number;
    std::vector<const ChapterHeading*> chapters;
    for (const ChapterHeading& c : naming.chapters()) {
      if (c.section == s && c.parent == 0) chapters.push_back(&c);
    }
    std::ostringstream list;
    for (size_t i = 0; i < chapters.size(); ++i) {
      const ChapterHeading& c = *chapters[i];
      const int last = i + 1 < chapters.size() ? chapters[i + 1]->page - 1 : LastPage(*section) - 1;
      std::string links;
      std::string target;
      for (const BookletPage& p : pages) {
        if (p.section != s || p.kind == CourseScreen::Kind::kCard || p.page < c.page || p.page > last)
          continue;
        links += " <a href=\"#" + p.id + "\">" + std::to_string(p.page) + "</a>";
        if (target.empty()) target = p.id;
      }
      // A chapter none of whose pages is in the booklet is left out.
      if (links.empty()) continue;
      // The chapter leads to its card where it has one, else to its first
      // page in the booklet.
      for (const BookletPage& p : pages) {
        if (p.kind == CourseScreen::Kind::kCard && p.section == s && p.chapter == c.number) target = p.id;
      }
      list << "<li><a href=\"#" << target << "\">" << Html(Naming::ChapterTitle(c)) << "</a>";
      list << " <span class=\"pages\">(דפים " << c.page << "–" << last << ")</span>\n";
      list << "<div class=\"pages\">דפים:" << links << "</div>\n";
      bool subs = false;
      for (const ChapterHeading& sub : naming.chapters()) {
        const std::string subId = "s" + std::to_string(s) + "-p" + TwoDigits(sub.page);
        if (sub.section != s || sub.parent != c.number || !HasPage(pages, subId)) continue;
        if (!subs) list << "<ol>\n";
        subs = true;
        list << "<li><a href=\"#" << subId << "\">" << Html(sub.name) << "</a> <span class=\"pages\">(דף "
             << sub.page << ")</span></li>\n";
      }
      if (subs) list << "</ol>\n";
      list << "</li>\n";
    }
    const std::string closing = "s" + std::to_string(s) + "-p" + TwoDigits(LastPage(*section));
    if (HasPage(pages, closing)) {
      list << "<li><a href=\"#" << closing << "\">סיום החלק</a> <span class=\"pages\">(דף "
           << LastPage(*section) << ")</span></li>\n";
    }
    if (list.str().empty()) continue;
    out << "<h3>" << Html(SectionName(s)) << "</h3>\n<ol>\n" << list.str();
    for (const KeyDrill& d : key) {
      if (d.section != s) continue;
      out << "<li><a href=\"#" << KeyId(s) << "\">מפתח התשובות של התרגילים</a></li>\n";
      break;
    }
    out << "</ol>\n";
  }
  out << "</nav>\n";
}

void WriteSheet(std::ostream& out, const Naming& naming, const BookletPage& p) {
  out << "<article class=\"sheet\" id=\"" << p.id << "\" aria-labelledby=\"" << p.id << "-h\">\n";
  out << "<h3 id=\"" << p.id << "-h\">" << Html(naming.Heading(p)) << "</h3>\n";
  out << "<figure><img class=\"screen\" src=\"" << p.picture << "\" width=\"" << p.size.width
      << "\" height=\"" << p.size.height << "\" alt=\"" << Html(naming.Alt(p)) << "\" />";
  // The same picture in the print palette, for paper only.
  out << "<img class=\"print\" src=\"" << p.printPicture << "\" width=\"" << p.size.width << "\" height=\""
      << p.size.height << "\" alt=\"\" aria-hidden=\"true\" /></figure>\n";
  out << "<div class=\"text\">\n";
  for (const std::vector<std::string>& paragraph : p.paragraphs) {
    out << "<p>";
    for (const std::string& line : paragraph) {
      // A line without Hebrew (a formula, a table row) reads left to right.
      out << (HasHebrew(line) ? "<span class=\"line\">" : "<span class=\"line\" dir=\"ltr\">") << Html(line)
          << "</span>";
    }
    out << "</p>\n";
  }
  out << "</div>\n</article>\n";
}

// The answer key of section `section`: every drill of it, in page order,
// with every question of its bank and the right answer.
void WriteKey(std::ostream& out, const Naming& naming, int section, const std::vector<KeyDrill>& key) {
  bool any = false;
  for (const KeyDrill& d : key) {
    if (d.section != section) continue;
    if (!any) {
      out << "<div class=\"key\" role=\"region\" aria-labelledby=\"" << KeyId(section) << "\">\n<h3 id=\""
          << KeyId(section) << "\">מפתח התשובות · " << Html(SectionName(section)) << "</h3>\n"
          << "<p>כל השאלות של כל דף תרגילים, עם התשובה הנכונה. התוכנית בוחרת בכל פעם שאלה מהרשימה.</p>\n";
      any = true;
    }
    out << "<h4>" << Html(naming.DrillHeading(section, d.page)) << "</h4>\n<p class=\"rule\">"
        << Html(RuleText(d.rule)) << "</p>\n<ol>\n";
    for (const KeyQuestion& q : d.questions) {
      out << "<li><span class=\"q\">" << Html(q.question)
          << "</span> — התשובה: <span class=\"a\" dir=\"ltr\">" << Html(q.answer) << "</span></li>\n";
    }
    out << "</ol>\n";
  }
  if (any) out << "</div>\n";
}

std::string BookletHtml(const Naming& naming, const std::vector<BookletPage>& pages,
                        const std::vector<KeyDrill>& key, int perSheet) {
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"he\" dir=\"rtl\" xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      << "<meta charset=\"utf-8\" />\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
      << "<meta name=\"generator\" content=\"" << kGenerator << "\" />\n"
      << "<title>" << kBookTitle << ": " << kBookSubtitle << "</title>\n"
      << "<style>" << kStyle << (perSheet == 2 ? kTwoPerSheetStyle : std::string_view())
      << "</style>\n</head>\n"
      << "<body>\n<header>\n<h1>" << kBookTitle << "</h1>\n"
      << "<p class=\"subtitle\">" << kBookSubtitle << "</p>\n"
      << "<p>כל דפי הקורס בשני חלקיו, כל דף כפי שהוא מופיע על המסך ועם הטקסט שלו. לפני הדף הראשון של "
         "כל פרק בא כרטיס הפתיחה שלו. דפי התרגילים מוצגים עם השאלה הראשונה ושדה התשובה, כפי שתלמיד "
         "פוגש אותם כשהוא לומד את הקורס מתחילתו; בסוף כל חלק בא מפתח התשובות של כל התרגילים שלו. "
      << "הטקסט של הקורס כולו נמצא גם בקובץ <a href=\"course.txt\">course.txt</a>, ומפתח התשובות בקובץ "
         "<a href=\"answers.txt\">answers.txt</a>.</p>\n</header>\n";
  WriteToc(out, naming, pages, key);
  out << "<main>\n";
  int section = 0;
  for (const BookletPage& p : pages) {
    if (p.section != section) {
      if (section != 0) {
        WriteKey(out, naming, section, key);
        out << "</section>\n";
      }
      section = p.section;
      out << "<section aria-labelledby=\"s" << section << "\">\n<h2 class=\"section\" id=\"s" << section
          << "\">" << kBookTitle << " · " << Html(SectionName(section)) << "</h2>\n";
    }
    WriteSheet(out, naming, p);
  }
  if (section != 0) {
    WriteKey(out, naming, section, key);
    out << "</section>\n";
  }
  out << "</main>\n</body>\n</html>\n";
  return out.str();
}

std::string BookletText(const Naming& naming, const std::vector<BookletPage>& pages) {
  std::ostringstream out;
  out << kBookTitle << ": " << kBookSubtitle << "\n";
  int section = 0;
  for (const BookletPage& p : pages) {
    if (p.section != section) {
      section = p.section;
      out << "\n\n=== " << kBookTitle << " · " << SectionName(section) << " ===\n";
    }
    out << "\n--- " << naming.Heading(p) << " (" << p.picture << ") ---\n";
    for (size_t i = 0; i < p.paragraphs.size(); ++i) {
      if (i > 0) out << "\n";
      for (const std::string& line : p.paragraphs[i]) out << line << "\n";
    }
  }
  return out.str();
}

// The answer key as plain text: each drill page, how it judges, and each
// question with its answer.
std::string AnswersText(const Naming& naming, const std::vector<KeyDrill>& key) {
  std::ostringstream out;
  out << kBookTitle << ": מפתח התשובות של התרגילים\n";
  int section = 0;
  for (const KeyDrill& d : key) {
    const int s = d.section;
    if (s != section) {
      section = s;
      out << "\n\n=== " << kBookTitle << " · " << SectionName(section) << " ===\n";
    }
    out << "\n--- " << naming.DrillHeading(section, d.page) << " ---\n" << RuleText(d.rule) << "\n";
    for (size_t i = 0; i < d.questions.size(); ++i) {
      out << (i + 1) << ". " << d.questions[i].question << " — התשובה: " << d.questions[i].answer << "\n";
    }
  }
  return out.str();
}

// ---- Files and folders --------------------------------------------------
//
// The export deletes nothing it did not write. A folder is replaced only
// when every entry in it is a file a booklet has (by name, and a regular
// file), checked at the start and again just before the swap. The booklet
// is built in a partial folder, ".DIR.partial-XXXXXX" beside DIR, or inside
// DIR when DIR is empty or a mount point (which cannot be renamed); the
// partial folder holds a marker file that the running export keeps locked,
// so that a later export can tell an interrupted one's folder (and remove
// its files, and only those) from one that is still being written.

constexpr std::string_view kMarkerName = ".trig-export-partial";

// index.html, course.txt, answers.txt, section1-page01.png,
// section2-chapter3.png, and the print pictures beside them
// (section1-page01-print.png).
bool IsBookletFileName(std::string_view name) {
  if (name == "index.html" || name == "course.txt" || name == "answers.txt") return true;
  auto digits = [](std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; };
  constexpr std::string_view kPng = ".png";
  constexpr std::string_view kPrint = "-print";
  if (name.size() < 12 || name.substr(0, 7) != "section" || name[7] < '1' || name[7] > '9' ||
      name.substr(name.size() - kPng.size()) != kPng) {
    return false;
  }
  std::string_view rest = name.substr(8, name.size() - 8 - kPng.size());
  if (rest.size() > kPrint.size() && rest.substr(rest.size() - kPrint.size()) == kPrint)
    rest.remove_suffix(kPrint.size());
  if (rest.substr(0, 5) == "-page") return rest.size() == 7 && digits(rest.substr(5));
  if (rest.substr(0, 8) == "-chapter") return rest.size() >= 9 && rest.size() <= 10 && digits(rest.substr(8));
  return false;
}

// ".booklet.partial-" followed by the six characters mkdtemp chose.
std::string PartialPrefix(const std::string& dirName) { return "." + dirName + ".partial-"; }
bool IsPartialName(std::string_view name, const std::string& dirName) {
  const std::string prefix = PartialPrefix(dirName);
  return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix;
}

bool IsRegularFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.symlink_status(ec).type() == fs::file_type::regular;
}

bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// A path as a message shows it: control characters and the characters
// that reorder text escaped.
std::string Shown(const fs::path& path) { return cp862::EscapeControls(path.string()); }

// The first entry of `dir` that an export may not replace: anything but a
// booklet's own files and the partial folders of exports of `dir`. Empty
// when there is none; `error` says when the folder cannot be read, and
// `own` gets the name of a booklet's file if there is one.
std::string ForeignEntry(const fs::path& dir, std::string& error, std::string& own) {
  const std::string dirName = dir.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsBookletFileName(name) && IsRegularFile(*it)) {
      if (own.empty()) own = name;
      continue;
    }
    if (IsPartialName(name, dirName) && IsRealFolder(it->path())) continue;
    return name;
  }
  if (ec) error = "cannot read the folder: " + ec.message();
  return {};
}

// A folder another file system is mounted on (a USB stick's root): it
// cannot be renamed, so its booklet is built inside it.
bool IsMountPoint(const fs::path& dir) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx sx {};
  if (statx(AT_FDCWD, dir.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
#endif
  struct stat self {};
  struct stat up {};
  if (::lstat(dir.c_str(), &self) != 0 || ::stat((dir / "..").c_str(), &up) != 0) return false;
  return self.st_dev != up.st_dev || self.st_ino == up.st_ino;
}

// Removes from `dir` the booklet's files and the marker, and then `dir`
// if that leaves it empty. False when something else stays.
bool RemoveOwnFiles(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::path> own;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if ((IsBookletFileName(name) || name == kMarkerName) && IsRegularFile(*it)) own.push_back(it->path());
  }
  for (const fs::path& p : own) ::unlink(p.c_str());
  return ::rmdir(dir.c_str()) == 0;
}

// Removes what interrupted exports of `dirName` left in `where`: partial
// folders with our marker that no running export holds locked.
void RemoveInterruptedExports(const fs::path& where, const std::string& dirName) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsPartialName(it->path().filename().string(), dirName) || !IsRealFolder(it->path())) continue;
    const int marker =
        ::open((it->path() / kMarkerName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (marker < 0) continue;
    struct stat st {};
    if (::fstat(marker, &st) == 0 && S_ISREG(st.st_mode) && ::flock(marker, LOCK_EX | LOCK_NB) == 0) {
      stale.push_back(it->path());
    }
    ::close(marker);
  }
  for (const fs::path& p : stale) RemoveOwnFiles(p);
}

// The signal that asked the export to stop, or 0. The handler only sets
// it; the walk looks at it after every page and cleans up as on any
// failure, then the signal is raised again to end the program by it.
volatile sig_atomic_t g_stopSignal = 0;
extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

class StopSignals {
 public:
  StopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~StopSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  static bool Stopped() { return g_stopSignal != 0; }
  // Ends the program by the signal that stopped it, as it would have ended
  // without a handler; call once everything is cleaned up.
  static void EndByIt() {
    const int stopped = g_stopSignal;
    std::signal(stopped, SIG_DFL);
    std::raise(stopped);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)] = {};
};

// The folder the export builds in, with its locked marker; whatever the
// export wrote into it is removed when it goes, unless it was put in place.
class PartialFolder {
 public:
  ~PartialFolder() { Remove(); }
  void Remove() {
    if (marker_ >= 0) ::close(marker_);
    marker_ = -1;
    if (!path_.empty()) RemoveOwnFiles(path_);
    path_.clear();
  }
  bool Make(const fs::path& where, const std::string& dirName, std::string& error) {
    std::string pattern = (where / (PartialPrefix(dirName) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      error = std::strerror(errno);
      return false;
    }
    path_ = pattern;
    // mkdtemp makes the folder for its owner only; a booklet is for reading.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(path_.c_str(), 0777 & ~mask);
    marker_ =
        ::open((path_ / kMarkerName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (marker_ < 0 || ::flock(marker_, LOCK_EX) != 0) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  const fs::path& path() const { return path_; }
  // The marker goes before the folder becomes the booklet.
  void DropMarker() { ::unlink((path_ / kMarkerName).c_str()); }
  // The folder is no longer ours to remove (it is the booklet now).
  void Release() { path_.clear(); }

 private:
  fs::path path_;
  int marker_ = -1;
};

bool WriteFile(const fs::path& path, const std::string& contents, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  std::string_view rest = contents;
  while (ok && !rest.empty()) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) rest.remove_prefix(static_cast<size_t>(put));
  }
  const int writeError = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
  } else if (!ok) {
    errno = writeError;
  }
  if (!ok) error = path.filename().string() + ": " + std::strerror(errno);
  return ok;
}

// An earlier booklet: a folder whose index.html this program wrote.
bool IsBooklet(const fs::path& dir) {
  std::ifstream in(dir / "index.html", std::ios::binary);
  std::string head(2048, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head.find("<meta name=\"generator\" content=\"" + std::string(kGenerator) + "\"") !=
         std::string::npos;
}

// Why `dir` may not be replaced by a booklet, or empty when it may: it
// holds only a booklet's files (and our partial folders), and, unless
// empty of them, an index.html this program wrote.
std::string WhyNotReplaceable(const fs::path& dir) {
  std::string error;
  std::string own;
  const std::string foreign = ForeignEntry(dir, error, own);
  if (!error.empty()) return error;
  if (!foreign.empty()) {
    return "the folder holds " + cp862::EscapeControls(foreign) +
           ", which no booklet has (give a new or empty folder, or an earlier booklet)";
  }
  // Files with a booklet's names are a booklet's only beside the index.html
  // this program wrote: a teacher's own course.txt is not.
  if (!own.empty() && !IsBooklet(dir)) {
    std::error_code ec;
    return (fs::exists(dir / "index.html", ec) ? std::string("its index.html is not a booklet's")
                                               : "the folder holds " + own + " but no booklet's index.html") +
           " (give a new or empty folder, or an earlier booklet)";
  }
  return {};
}

// Puts the finished folder `ready` in place of `target`, in one step where
// the system can swap two folders, once `target` is checked again.
// Afterwards `ready` holds what `target` held, if anything; its files are
// removed, and anything else in it is kept and reported in `kept`.
bool PutInPlace(PartialFolder& ready, const fs::path& target, bool targetExists, std::string& error,
                std::string& kept) {
  const fs::path& from = ready.path();
  if (!targetExists) {
    ready.DropMarker();
#ifdef RENAME_NOREPLACE
    // Never over a folder that appeared meanwhile.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      ready.Release();
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
      error = std::string("cannot put it in place: ") + std::strerror(errno);
      return false;
    }
#endif
    // rename replaces only an empty folder, and nothing is lost with it.
    if (std::rename(from.c_str(), target.c_str()) == 0) {
      ready.Release();
      return true;
    }
    error = std::string("cannot put it in place: ") + std::strerror(errno);
    return false;
  }
  if (std::string why = WhyNotReplaceable(target); !why.empty()) {
    error = why;
    return false;
  }
  ready.DropMarker();
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // `from` is the earlier booklet now: its files go, and only those.
    if (!RemoveOwnFiles(from)) kept = from.string();
    ready.Release();
    return true;
  }
#endif
  // No swap on this system: the earlier booklet goes aside first.
  const fs::path aside = from.string() + ".old";
  if (std::rename(target.c_str(), aside.c_str()) != 0) {
    error = std::string("cannot move the earlier booklet aside: ") + std::strerror(errno);
    return false;
  }
  if (std::rename(from.c_str(), target.c_str()) != 0) {
    error = std::string("cannot put it in place: ") + std::strerror(errno);
    std::rename(aside.c_str(), target.c_str());
    return false;
  }
  ready.Release();
  if (!RemoveOwnFiles(aside)) kept = aside.string();
  return true;
}

// Moves the booklet built in `ready` inside `target` into `target` itself,
// file by file, once `target` is checked again; the earlier booklet's files
// that the new one lacks go.
bool MoveIntoPlace(PartialFolder& ready, const fs::path& target, const std::vector<std::string>& names,
                   std::string& error) {
  if (std::string why = WhyNotReplaceable(target); !why.empty()) {
    error = why;
    return false;
  }
  for (const std::string& name : names) {
    if (std::rename((ready.path() / name).c_str(), (target / name).c_str()) != 0) {
      error = "cannot put " + name + " in place: " + std::strerror(errno);
      return false;
    }
  }
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsBookletFileName(name) && IsRegularFile(*it) &&
        std::find(names.begin(), names.end(), name) == names.end()) {
      stale.push_back(it->path());
    }
  }
  for (const fs::path& p : stale) ::unlink(p.c_str());
  return true;
}

int Refuse(const fs::path& target, const std::string& why) {
  std::fprintf(stderr, "trig: cannot export the booklet to %s: %s\n", Shown(target).c_str(), why.c_str());
  return exit_status::kUsage;
}

}  // namespace

bool ParsePageRange(const std::string& text, int& first, int& last, std::string& error) {
  constexpr int kLastCoursePage = 84;
  // Digits, a dash and digits, or digits alone.
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty() || digits.size() > 3) return false;
    out = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  const size_t dash = text.find('-');
  const std::string_view all(text);
  const bool ok = dash == std::string::npos
                      ? number(all, first) && number(all, last)
                      : number(all.substr(0, dash), first) && number(all.substr(dash + 1), last);
  if (!ok) {
    error = "--pages takes a page or a range of pages, such as 24-31";
    return false;
  }
  if (first < 1 || last > kLastCoursePage || first > last) {
    error = "--pages " + text + ": the course pages run from 1 to " + std::to_string(kLastCoursePage) +
            ", the first of the range no later than the last";
    return false;
  }
  return true;
}

std::string PagePictureName(int section, int page) {
  return "section" + std::to_string(section) + "-page" + TwoDigits(page) + ".png";
}

std::string CardPictureName(int section, int chapter) {
  return "section" + std::to_string(section) + "-chapter" + std::to_string(chapter) + ".png";
}

int ExportBooklet(const ExportOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  if (options.dir.empty()) return Refuse("\"\"", "give a folder");
  std::error_code ec;
  fs::path target = fs::absolute(fs::path(options.dir), ec).lexically_normal();
  if (!ec && !target.has_filename()) target = target.parent_path();
  if (ec || !target.has_filename() || target == target.root_path()) {
    return Refuse(options.dir, "give a folder of its own");
  }
  const std::string name = target.filename().string();
  const fs::file_status status = fs::symlink_status(target, ec);
  const bool exists = fs::exists(status);
  bool inside = false;
  if (exists) {
    if (!fs::is_directory(status)) return Refuse(target, "it exists and is not a folder");
    RemoveInterruptedExports(target, name);
    if (std::string why = WhyNotReplaceable(target); !why.empty()) return Refuse(target, why);
    const bool empty = fs::is_empty(target, ec);
    if (ec) return Refuse(target, "cannot read the folder: " + ec.message());
    inside = empty || IsMountPoint(target);
  }
  const fs::path parent = target.parent_path();
  fs::create_directories(parent, ec);
  if (ec) return Refuse(target, "cannot make the folder " + Shown(parent) + ": " + ec.message());
  RemoveInterruptedExports(parent, name);

  std::string error;
  const StopSignals stopSignals;
  PartialFolder work;
  if (!work.Make(inside ? target : parent, name, error)) {
    return Refuse(target, "cannot make a folder in " + Shown(inside ? target : parent) + ": " + error);
  }

  const Naming naming;
  const int total = CourseScreenCount();
  std::vector<KeyDrill> key;
  const std::vector<KeyDrill> banks = DrillAnswerKey();
  const bool progress = options.progress;
  std::vector<BookletPage> pages;
  int cards = 0;
  // The print picture of a page, made at the screen's size and then
  // scaled; the screen picture is written a row at a time.
  RgbImage native;
  RgbImage picture;
  try {
    int visited = 0;
    WalkCourse([&](const CourseScreen& screen) {
      ++visited;
      if (screen.page < options.firstPage || screen.page > options.lastPage) return true;
      BookletPage p;
      p.kind = screen.kind;
      p.section = screen.section;
      p.page = screen.page;
      p.chapter = screen.chapter;
      const bool card = screen.kind == CourseScreen::Kind::kCard;
      const std::string s = std::to_string(screen.section);
      p.id = card ? "s" + s + "-c" + std::to_string(screen.chapter) : "s" + s + "-p" + TwoDigits(screen.page);
      p.picture = card ? CardPictureName(screen.section, screen.chapter)
                       : PagePictureName(screen.section, screen.page);
      p.printPicture = PrintPictureName(p.picture);
      p.size = PictureSizeOf(screen.screen->mode, options.scale);
      std::vector<bool> courseRows(kRows + 1, card || screen.kind == CourseScreen::Kind::kClosing);
      for (const ShownLine& line : screen.lines) {
        if (line.length > 0 && line.row >= 1 && line.row <= kRows)
          courseRows[static_cast<size_t>(line.row)] = true;
      }
      for (const ReadingNote& n : screen.screen->notes) {
        if (n.figure && !n.text.empty()) p.descriptions.push_back(n.text);
      }
      if (card) {
        ReadScreen(*screen.screen, 1, kRows, courseRows, p);
      } else {
        ReadScreen(*screen.screen, kFirstTextRow, kLastTextRow, courseRows, p);
      }
      std::string pngError;
      if (!WritePng((work.path() / p.picture).string(), *screen.screen, options.scale, pngError)) {
        error = p.picture + ": " + pngError;
        return false;
      }
      // On paper: no navigation prompt, and the print palette.
      DisplayModel paper = *screen.screen;
      if (!card && IsNavigationPrompt(ReadRow(paper, kPromptRow))) ClearNavigationPrompt(paper);
      RenderInto(paper, native);
      ToPrintPalette(native);
      ScaleImage(native, p.size.width, p.size.height, picture);
      if (!WritePng((work.path() / p.printPicture).string(), picture, pngError)) {
        error = p.printPicture + ": " + pngError;
        return false;
      }
      if (screen.kind == CourseScreen::Kind::kDrill) {
        for (const KeyDrill& d : banks) {
          if (d.page != screen.page) continue;
          key.push_back(d);
          key.back().section = screen.section;
        }
      }
      cards += card ? 1 : 0;
      pages.push_back(std::move(p));
      if (StopSignals::Stopped()) return false;
      if (progress) {
        std::fprintf(stderr, "\rtrig: exporting the booklet: %d of %d screens", visited, total);
        std::fflush(stderr);
      }
      return true;
    });
  } catch (const CourseFileError& e) {
    if (progress) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "trig: %s\n", e.English().c_str());
    return exit_status::kFailure;
  }
  if (progress) std::fprintf(stderr, "\n");
  if (!error.empty()) return Refuse(target, "cannot write " + error);
  if (!StopSignals::Stopped() &&
      (!WriteFile(work.path() / "index.html", BookletHtml(naming, pages, key, options.perSheet), error) ||
       !WriteFile(work.path() / "course.txt", BookletText(naming, pages), error) ||
       !WriteFile(work.path() / "answers.txt", AnswersText(naming, key), error))) {
    return Refuse(target, "cannot write " + error);
  }
  // Stopped by a signal: what was written goes, and the signal ends the
  // program. From here on the booklet is put in place whatever comes.
  if (StopSignals::Stopped()) {
    work.Remove();
    StopSignals::EndByIt();
  }
  std::string kept;
  if (inside) {
    // index.html first: an export stopped part of the way through leaves
    // a folder that the next one knows as a booklet.
    std::vector<std::string> names = {"index.html", "course.txt", "answers.txt"};
    for (const BookletPage& p : pages) {
      names.push_back(p.picture);
      names.push_back(p.printPicture);
    }
    if (!MoveIntoPlace(work, target, names, error)) return Refuse(target, error);
  } else if (!PutInPlace(work, target, exists, error, kept)) {
    return Refuse(target, error);
  }
  if (!kept.empty()) {
    std::fprintf(stderr, "trig: the earlier booklet's folder held more than a booklet; kept it as %s\n",
                 Shown(kept).c_str());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const PictureSize size = pages.empty() ? PictureSize{} : pages.front().size;
  std::fprintf(stderr,
               "trig: wrote the booklet to %s: %d pages (%d course pages and %d chapter cards), "
               "pictures of %d x %d, in %.1f s\n",
               Shown(target).c_str(), static_cast<int>(pages.size()), static_cast<int>(pages.size()) - cards,
               cards, size.width, size.height, seconds);
  return exit_status::kNormal;
}

}  // namespace trig
