// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/course_data.h"

#include <algorithm>
#include <array>
#include <set>

#include "text/cp862.h"

namespace trig {

namespace {

// Pixel coordinates are checked as 0 to 319 across and 0 to 199 down. Text cells may go up to
// column 80 and row 25, and 0 is accepted for either.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kColumns = 80;  // the text screen's; graphics has 40
constexpr int kRows = 25;
// Magic, 16-bit version and 32-bit body size, 14 bytes in all. DecodeCourse cuts the body at this
// offset but starts its header reader at the magic's own length, so the magic has to stay 8 bytes
// long.
constexpr size_t kHeaderSize = 8 + 2 + 4;
// Caps the texts and the readings separately, well below the 65535 that their 16-bit counts could
// express.
constexpr size_t kMaxTexts = 4096;

// The CRC-32 of zlib, PNG and gzip (polynomial 0xEDB88320, reflected):
// table 0 for one byte, tables 1 to 3 for the bytes that follow it.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeCrcTables() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  // Each entry is the remainder of one byte after eight shifts, a set low bit folding the
  // polynomial in.
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  // Entry t[k][n] is the remainder of byte n followed by k zero bytes, made by pushing one more
  // zero byte through t[k - 1][n]. Table 0 must be complete first, since it is looked up here at
  // arbitrary indexes.
  for (uint32_t n = 0; n < 256; ++n) {
    for (size_t k = 1; k < 4; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
  }
  return t;
}
constexpr std::array<std::array<uint32_t, 256>, 4> kCrcTables = MakeCrcTables();

// Appends every value low byte first whatever the host's byte order, so 0x12345678 becomes 78 56
// 34 12. Strings and lists carry a 16-bit count in front, which is how Reader knows where they
// end; that count can express at most 65535.
class Writer {
 public:
  void U8(unsigned v) { out_.push_back(static_cast<char>(v & 0xFF)); }
  void U16(unsigned v) {
    U8(v);
    U8(v >> 8);
  }
  // Going through uint16_t keeps the bit pattern: -1, a drill's "no figure", is written as FF FF
  // and comes back as -1 from Reader::I16.
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(std::string_view s) {
    U16(static_cast<unsigned>(s.size()));
    out_.append(s);
  }
  void Placed(const PlacedText& p) {
    I16(p.column);
    I16(p.row);
    Text(p.text);
  }
  // All six numbers and the text are written whatever the kind uses, so a step takes at least 1 +
  // 6 * 2 + 2 = 15 bytes. Reader::Steps relies on that figure.
  void Steps(const std::vector<DrawStep>& steps) {
    U16(static_cast<unsigned>(steps.size()));
    for (const DrawStep& s : steps) {
      U8(static_cast<unsigned>(s.kind));
      for (int16_t v : {s.a, s.b, s.c, s.d, s.e, s.f}) I16(v);
      Text(s.text);
    }
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// Reads what Writer wrote; any read past the end marks the reader failed
// and gives zeros, so that decoding goes on to its end without a branch at
// every field and the caller looks once.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  unsigned U8() {
    if (pos_ >= in_.size()) {
      failed_ = true;
      return 0;
    }
    return static_cast<unsigned char>(in_[pos_++]);
  }
  unsigned U16() {
    // The low byte is read in a statement of its own because the operands of | may be evaluated in
    // either order, which could swap the two bytes. U32 does the same with its halves.
    const unsigned lo = U8();
    return lo | (U8() << 8);
  }
  int16_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(U16())); }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  std::string Text() {
    const size_t n = U16();
    // The subtraction cannot wrap, since pos_ never passes the end: U8 stops there and Text moves
    // only over bytes that exist. On failure the position jumps to the end, so that later reads
    // fail too instead of taking string bytes for numbers.
    if (in_.size() - pos_ < n) {
      failed_ = true;
      pos_ = in_.size();
      return {};
    }
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  PlacedText Placed() {
    PlacedText p;
    p.column = I16();
    p.row = I16();
    p.text = Text();
    return p;
  }
  // A count of items that each take at least `minBytes`: more than the
  // bytes left could hold marks the file damaged before anything is sized
  // by it.
  size_t Count(size_t minBytes) {
    const size_t n = U16();
    // With 100 bytes left, 6 steps of at least 15 bytes pass (90) and 7 are refused (105).
    // `minBytes` may be lower than the smallest encoding of an item but never higher, or sound
    // files would be refused. The 0 given on failure makes the caller's loop run no times.
    if (n * minBytes > in_.size() - pos_) {
      failed_ = true;
      return 0;
    }
    return n;
  }
  std::vector<DrawStep> Steps() {
    std::vector<DrawStep> steps(Count(15));
    for (DrawStep& s : steps) {
      const unsigned kind = U8();
      // An unknown kind is still stored, but the failed mark makes DecodeCourse give up before
      // CheckSteps switches on it. A kind added after kRoundArc has to raise this bound.
      if (kind > static_cast<unsigned>(DrawStep::Kind::kRoundArc)) failed_ = true;
      s.kind = static_cast<DrawStep::Kind>(kind);
      for (int16_t* v : {&s.a, &s.b, &s.c, &s.d, &s.e, &s.f}) *v = I16();
      s.text = Text();
    }
    return steps;
  }
  // Once set, the mark is never cleared, so one look after the last field covers every read before
  // it.
  bool failed() const { return failed_; }
  bool atEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// The checks below name what they check only when it is wrong: `what` is
// called then, so that a sound course, the usual case, builds no message.
template <typename Name>
std::string CheckText(const Name& what, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (cp862::IsWriterControl(c)) {
      return what() + " holds the control code " + std::to_string(c) + " at byte " + std::to_string(i + 1);
    }
  }
  // In all these checks an empty string means nothing is wrong; callers return the first message
  // that is not empty.
  return "";
}

// A reading: UTF-8 with no control code, since it goes to a screen reader
// and into text files as it is.
template <typename Name>
std::string CheckReading(const Name& what, std::string_view text) {
  // The loop has no step of its own: `at` moves by one for ASCII and by the decoded length
  // otherwise. Line breaks and tabs count as control codes here and are refused.
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {  // most of a reading: no decoding needed
      if (byte < 32 || byte == 127)
        return what() + "'s reading holds the control code " + std::to_string(byte);
      ++at;
      continue;
    }
    const cp862::Utf8Char c = cp862::DecodeUtf8Char(text, at);
    if (c.problem != cp862::Utf8Problem::kNone) return what() + "'s reading is not UTF-8";
    at += c.length;
  }
  return "";
}

template <typename Name>
std::string CheckPlaced(const Name& what, int column, int row, std::string_view text) {
  // One byte is one cell, so the last cell used is column + size - 1: ten characters fit at column
  // 71, ending at 80, but not at 72. At column 0 the width is not tested.
  if (row < 0 || row > kRows || column < 0 || column > kColumns ||
      (column > 0 && column + static_cast<int>(text.size()) - 1 > kColumns)) {
    return what() + " at column " + std::to_string(column) + ", row " + std::to_string(row) +
           " is off the screen";
  }
  return CheckText(what, text);
}

template <typename Name>
std::string CheckPlaced(const Name& what, const PlacedText& p) {
  return CheckPlaced(what, p.column, p.row, p.text);
}

// Checks each step by its kind, since the same six numbers mean different things to each.
// `figuresBefore` is how many figures a step may refer to: a figure passes its own index, a page
// the count of all figures.
template <typename Name>
std::string CheckSteps(const Name& what, const std::vector<DrawStep>& steps, size_t figuresBefore) {
  const auto pixel = [](int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; };
  for (size_t i = 0; i < steps.size(); ++i) {
    const DrawStep& s = steps[i];
    const auto where = [&] { return what() + ", step " + std::to_string(i + 1); };
    bool ok = true;
    switch (s.kind) {
      case DrawStep::Kind::kLine:
        ok = pixel(s.a, s.b) && pixel(s.c, s.d);
        break;
      case DrawStep::Kind::kCircle:
        // Only the centre and the size are bounded; the outline itself may run past the edge of
        // the screen.
        ok = pixel(s.a, s.b) && s.c >= 0 && s.c < kScreenWidth;
        break;
      case DrawStep::Kind::kArc:
        ok = pixel(s.a, s.b) && s.d >= 0 && s.d < kScreenWidth;
        break;
      case DrawStep::Kind::kRoundCircle:
        // Here the leftmost and rightmost points must be on the screen as well: around x = 300 a
        // size of 19 reaches 319 and passes, 20 reaches 320 and fails.
        ok = pixel(s.a, s.b) && s.c > 0 && pixel(s.a - s.c, s.b) && pixel(s.a + s.c, s.b) && s.d >= 0 &&
             s.d <= 3;
        break;
      case DrawStep::Kind::kRoundArc:
        ok = pixel(s.a, s.b) && s.c > 0 && s.c < kScreenWidth && s.f >= 0 && s.f <= 3;
        break;
      case DrawStep::Kind::kLabel:
        // CheckPlaced builds its own message, so it is returned as it stands rather than through
        // `ok`.
        if (std::string e = CheckPlaced(where, s.a, s.b, s.text); !e.empty()) return e;
        break;
      case DrawStep::Kind::kTextColour:
        ok = s.a >= 0 && s.a <= 255;
        break;
      case DrawStep::Kind::kFigure:
        // Only figures before this one: no figure can draw itself, however
        // a damaged file names them.
        if (s.a < 0 || static_cast<size_t>(s.a) >= figuresBefore) return where() + " names no earlier figure";
        break;
    }
    if (!ok) return where() + " is off the screen";
  }
  return "";
}

}  // namespace

// A missing key gives a shared empty list instead of adding an entry, so callers can loop over the
// result without a test. Otherwise the reference points into the course and lasts only as long as
// that entry does.
const std::vector<PlacedText>& CourseData::Texts(std::string_view key) const {
  static const std::vector<PlacedText> kNone;
  const auto it = texts.find(key);
  return it == texts.end() ? kNone : it->second;
}

// The first line under the key, or a default PlacedText when the key is missing or its list is
// empty.
const PlacedText& CourseData::Text(std::string_view key) const {
  static const PlacedText kNone;
  const std::vector<PlacedText>& all = Texts(key);
  return all.empty() ? kNone : all.front();
}

const std::string& CourseData::Reading(std::string_view key, size_t index) const {
  static const std::string kNone;
  const auto it = readings.find(key);
  // The test for a missing key has to come first, as the index test already looks into the entry.
  return it == readings.end() || index >= it->second.size() ? kNone : it->second[index];
}

// Gives the first chapter with this number, or null; CheckCourse uses the null to refuse pages
// that name a chapter the course lacks. The pointer goes into `chapters`, so it does not outlive a
// change to that list.
const ChapterData* CourseData::Chapter(int number) const {
  for (const ChapterData& c : chapters) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

const SectionData* CourseData::Section(int number) const {
  for (const SectionData& s : sections) {
    if (s.number == number) return &s;
  }
  return nullptr;
}

// The register starts as all ones and is inverted at the end, so empty input gives 0. The nine
// bytes "123456789" take two steps of four and one single byte and give 0xCBF43926.
uint32_t Crc32(std::string_view bytes) {
  // Four bytes a step ("slicing by 4"), then the rest one by one.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  uint32_t c = 0xFFFFFFFFu;
  for (; n >= 4; n -= 4, p += 4) {
    // Putting the word together from single bytes gives the same result on any host and needs no
    // alignment of the input.
    c ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
    // The first of the four bytes has three more after it and so uses table 3; the last has none
    // and uses table 0.
    c = kCrcTables[3][c & 0xFF] ^ kCrcTables[2][(c >> 8) & 0xFF] ^ kCrcTables[1][(c >> 16) & 0xFF] ^
        kCrcTables[0][c >> 24];
  }
  for (; n > 0; --n, ++p) c = kCrcTables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Writes the fields in a fixed order with no names or tags, so DecodeCourse must read exactly the
// same order and widths. A change to the layout has to be made in both, with a new
// kCourseDataVersion so that files of the old layout are refused by version. Nothing is checked
// here; CheckCourse is a separate call.
std::string EncodeCourse(const CourseData& course) {
  Writer w;
  w.U32(course.txtDatSize);
  w.U32(course.txtDatCrc);
  w.U32(static_cast<uint32_t>(course.recordCount));
  w.U8(course.rightToLeft ? 1 : 0);
  const CourseSettings& set = course.settings;
  // One bit for each setting, matched by the masks in DecodeCourse: drawsDeck with verdictWaits
  // gives 1 + 4 = 5.
  w.U8((set.drawsDeck ? 1u : 0u) | (set.pauseKeysEnd ? 2u : 0u) | (set.verdictWaits ? 4u : 0u) |
       (set.headerChapter ? 8u : 0u) | (set.scoreRounds ? 16u : 0u) | (set.emptyAnswerSkips ? 32u : 0u));
  w.U8(set.resumeKey);
  w.U16(static_cast<unsigned>(course.chapters.size()));
  for (const ChapterData& c : course.chapters) {
    w.I16(c.number);
    w.Text(c.title);
    w.U16(static_cast<unsigned>(c.card.size()));
    for (const PlacedText& p : c.card) w.Placed(p);
    w.Text(c.cardReading);
  }
  w.U16(static_cast<unsigned>(course.figures.size()));
  for (const FigureData& f : course.figures) {
    w.Text(f.name);
    w.Steps(f.steps);
    w.Text(f.description);
  }
  w.U16(static_cast<unsigned>(course.sections.size()));
  for (const SectionData& s : course.sections) {
    w.I16(s.number);
    w.Placed(s.menuTitle);
    w.Placed(s.indexTitle);
    w.U16(static_cast<unsigned>(s.index.size()));
    for (const IndexLine& l : s.index) {
      w.I16(l.number);
      w.I16(l.page);
      w.Text(l.text);
    }
    w.U16(static_cast<unsigned>(s.pages.size()));
    for (const PageData& p : s.pages) {
      w.I16(p.page);
      // The kind is stored as its number, so reordering the enumerators would change the meaning
      // of files already written.
      w.U8(static_cast<unsigned>(p.kind));
      w.I16(p.titleChapter);
      w.I16(p.card);
      w.I16(p.firstRecord);
      w.I16(p.lastRecord);
      // The box columns follow even when the flag is 0, which keeps the page layout the same for
      // all pages. The pairs have no count in front: both sides go by the array's own size, so
      // changing that size changes the format.
      w.U8(p.hasBoxes ? 1 : 0);
      w.I16(p.boxes.left);
      w.I16(p.boxes.right);
      for (const auto& pair : p.boxes.alphaColumns) {
        w.I16(pair[0]);
        w.I16(pair[1]);
      }
      w.Steps(p.drawing);
      // The drill fields are written for every kind of page; on a page that is no drill they still
      // take up their place.
      const DrillData& d = p.drill;
      for (int16_t v : {d.figure, d.headingColumn, d.headingRow, d.questionColumn, d.questionRow,
                        d.decimalSlack, d.wholeSlack})
        w.I16(v);
      w.U8(d.textOnly ? 1 : 0);
      w.U16(static_cast<unsigned>(d.questions.size()));
      for (const DrillQuestionData& q : d.questions) {
        w.Text(q.line);
        w.Text(q.answer);
        w.U16(static_cast<unsigned>(q.alternatives.size()));
        for (const std::string& a : q.alternatives) w.Text(a);
        w.Placed(q.second);
        w.Text(q.reading);
        w.Text(q.secondReading);
      }
      w.U16(static_cast<unsigned>(p.reading.size()));
      for (const ReadingLine& l : p.reading) {
        w.I16(l.firstRow);
        w.I16(l.lastRow);
        w.Text(l.text);
      }
      w.U16(static_cast<unsigned>(p.descriptions.size()));
      for (const std::string& text : p.descriptions) w.Text(text);
    }
  }
  w.U16(static_cast<unsigned>(course.texts.size()));
  for (const auto& [key, lines] : course.texts) {
    w.Text(key);
    w.U16(static_cast<unsigned>(lines.size()));
    for (const PlacedText& p : lines) w.Placed(p);
  }
  w.U16(static_cast<unsigned>(course.readings.size()));
  for (const auto& [key, lines] : course.readings) {
    w.Text(key);
    w.U16(static_cast<unsigned>(lines.size()));
    for (const std::string& t : lines) w.Text(t);
  }

  // The body is built first because its size stands in front of it in the file.
  Writer file;
  file.out().append(kCourseDataMagic);
  file.U16(kCourseDataVersion);
  file.U32(static_cast<uint32_t>(w.out().size()));
  file.out().append(w.out());
  // The argument is computed before U32 appends anything, so the check covers the magic, version,
  // size and body but not itself.
  file.U32(Crc32(file.out()));
  // out() returns a reference, so without the move the whole file would be copied.
  return std::move(file.out());
}

// Works from the outside in: the frame, then the checksum, then the fields, then what they mean
// through CheckCourse. `error` is set on every path that returns nothing and left alone on
// success.
std::optional<CourseData> DecodeCourse(std::string_view bytes, std::string& error) {
  // At least 18 bytes are required first, so the subtractions of header and checksum sizes below
  // cannot wrap around.
  if (bytes.size() < kHeaderSize + 4 || !bytes.starts_with(kCourseDataMagic)) {
    error = "not a compiled course file";
    return std::nullopt;
  }
  Reader header(bytes.substr(kCourseDataMagic.size()));
  const unsigned version = header.U16();
  const uint32_t bodySize = header.U32();
  // Tested before the size and the checksum, so a file of another version is reported as that and
  // not as damaged.
  if (version != kCourseDataVersion) {
    error = "a compiled course of format version " + std::to_string(version) +
            "; this program reads version " + std::to_string(kCourseDataVersion);
    return std::nullopt;
  }
  // The sizes must agree exactly: a body of 100 bytes means a file of 118, and extra bytes at the
  // end are refused like missing ones.
  if (bodySize != bytes.size() - kHeaderSize - 4) {
    error = "the file has " + std::to_string(bytes.size()) + " bytes, its header says " +
            std::to_string(static_cast<uint64_t>(bodySize) + kHeaderSize + 4);
    return std::nullopt;
  }
  Reader crc(bytes.substr(bytes.size() - 4));
  if (crc.U32() != Crc32(bytes.substr(0, bytes.size() - 4))) {
    error = "the file is damaged (its check does not match)";
    return std::nullopt;
  }

  // The view ends with the body, so a read that runs on fails instead of taking the checksum for
  // data.
  Reader r(bytes.substr(kHeaderSize, bodySize));
  CourseData course;
  course.txtDatSize = r.U32();
  course.txtDatCrc = r.U32();
  course.recordCount = static_cast<int32_t>(r.U32());
  course.rightToLeft = r.U8() != 0;
  const unsigned flags = r.U8();
  course.settings.drawsDeck = (flags & 1u) != 0;
  course.settings.pauseKeysEnd = (flags & 2u) != 0;
  course.settings.verdictWaits = (flags & 4u) != 0;
  course.settings.headerChapter = (flags & 8u) != 0;
  course.settings.scoreRounds = (flags & 16u) != 0;
  course.settings.emptyAnswerSkips = (flags & 32u) != 0;
  course.settings.resumeKey = static_cast<uint8_t>(r.U8());
  course.chapters.resize(r.Count(6));
  for (ChapterData& c : course.chapters) {
    c.number = r.I16();
    c.title = r.Text();
    c.card.resize(r.Count(6));
    for (PlacedText& p : c.card) p = r.Placed();
    c.cardReading = r.Text();
  }
  course.figures.resize(r.Count(4));
  for (FigureData& f : course.figures) {
    f.name = r.Text();
    f.steps = r.Steps();
    f.description = r.Text();
  }
  course.sections.resize(r.Count(16));
  for (SectionData& s : course.sections) {
    s.number = r.I16();
    s.menuTitle = r.Placed();
    s.indexTitle = r.Placed();
    s.index.resize(r.Count(6));
    for (IndexLine& l : s.index) {
      l.number = r.I16();
      l.page = r.I16();
      l.text = r.Text();
    }
    s.pages.resize(r.Count(50));
    for (PageData& p : s.pages) {
      p.page = r.I16();
      const unsigned kind = r.U8();
      // Returns at once, unlike an unknown step kind, so the error can say what was wrong. A
      // reader that has already failed gives 0 here and goes on to the common test at the end.
      if (kind > static_cast<unsigned>(PageData::Kind::kClosing)) {
        error = "a page of an unknown kind";
        return std::nullopt;
      }
      p.kind = static_cast<PageData::Kind>(kind);
      p.titleChapter = r.I16();
      p.card = r.I16();
      p.firstRecord = r.I16();
      p.lastRecord = r.I16();
      p.hasBoxes = r.U8() != 0;
      p.boxes.left = r.I16();
      p.boxes.right = r.I16();
      for (auto& pair : p.boxes.alphaColumns) {
        pair[0] = r.I16();
        pair[1] = r.I16();
      }
      p.drawing = r.Steps();
      DrillData& d = p.drill;
      for (int16_t* v : {&d.figure, &d.headingColumn, &d.headingRow, &d.questionColumn, &d.questionRow,
                         &d.decimalSlack, &d.wholeSlack})
        *v = r.I16();
      d.textOnly = r.U8() != 0;
      d.questions.resize(r.Count(12));
      for (DrillQuestionData& q : d.questions) {
        q.line = r.Text();
        q.answer = r.Text();
        q.alternatives.resize(r.Count(2));
        for (std::string& a : q.alternatives) a = r.Text();
        q.second = r.Placed();
        q.reading = r.Text();
        q.secondReading = r.Text();
      }
      p.reading.resize(r.Count(6));
      for (ReadingLine& l : p.reading) {
        l.firstRow = r.I16();
        l.lastRow = r.I16();
        l.text = r.Text();
      }
      p.descriptions.resize(r.Count(2));
      for (std::string& text : p.descriptions) text = r.Text();
    }
  }
  const size_t texts = r.Count(4);
  // Stops at the first failure, so a damaged file does not go on adding entries with empty keys.
  // If a key comes twice, the later list replaces the earlier one.
  for (size_t i = 0; i < texts && !r.failed(); ++i) {
    std::string key = r.Text();
    std::vector<PlacedText>& lines = course.texts[key];
    lines.resize(r.Count(6));
    for (PlacedText& p : lines) p = r.Placed();
  }
  const size_t readings = r.Count(4);
  for (size_t i = 0; i < readings && !r.failed(); ++i) {
    std::string key = r.Text();
    std::vector<std::string>& lines = course.readings[key];
    lines.resize(r.Count(2));
    for (std::string& t : lines) t = r.Text();
  }
  // The single look at the reader's mark for the whole body. Leftover bytes are refused too, as
  // they mean the fields were not read the way they were written.
  if (r.failed() || !r.atEnd() || texts > kMaxTexts || readings > kMaxTexts) {
    error = "the file is damaged (its contents are cut short or run on)";
    return std::nullopt;
  }
  if (std::string problem = CheckCourse(course); !problem.empty()) {
    error = "the file is damaged: " + problem;
    return std::nullopt;
  }
  return course;
}

// Returns the first problem found, or an empty string for a sound course. It tests the values that
// drawing and page code go by, such as positions, record ranges and references to chapters and
// figures.
std::string CheckCourse(const CourseData& course) {
  // Pages hold record numbers as 16-bit signed values, and 32767 is the largest of those.
  if (course.recordCount < 0 || course.recordCount > 32767) return "a record count out of range";
  for (const ChapterData& c : course.chapters) {
    const auto what = [&] { return "chapter " + std::to_string(c.number); };
    if (std::string e = CheckText([&] { return what() + "'s title"; }, c.title); !e.empty()) return e;
    for (const PlacedText& p : c.card) {
      if (std::string e = CheckPlaced([&] { return what() + "'s card"; }, p); !e.empty()) return e;
    }
    if (std::string e = CheckReading([&] { return what() + "'s card"; }, c.cardReading); !e.empty()) return e;
  }
  for (size_t i = 0; i < course.figures.size(); ++i) {
    const auto what = [&] { return "figure " + course.figures[i].name; };
    // Passing `i` lets a figure draw only those before it: figure 0 can draw none, figure 2 can
    // draw 0 and 1.
    if (std::string e = CheckSteps(what, course.figures[i].steps, i); !e.empty()) return e;
    if (std::string e = CheckReading(what, course.figures[i].description); !e.empty()) return e;
  }
  if (course.sections.empty()) return "a course with no section";
  for (const SectionData& s : course.sections) {
    // Made anew for each section, so two sections may both have a page 1.
    std::set<int> pages;
    const auto what = [&] { return "section " + std::to_string(s.number); };
    if (s.pages.empty()) return what() + " has no pages";
    for (const PlacedText* p : {&s.menuTitle, &s.indexTitle}) {
      if (std::string e = CheckPlaced([&] { return what() + "'s title"; }, *p); !e.empty()) return e;
    }
    for (const IndexLine& l : s.index) {
      if (std::string e = CheckText([&] { return what() + "'s index"; }, l.text); !e.empty()) return e;
    }
    for (size_t i = 0; i < s.pages.size(); ++i) {
      const PageData& p = s.pages[i];
      const auto page = [&] { return "page " + std::to_string(p.page); };
      // Pages must follow one another without a gap: 4, 5, 6 passes, while 4, 6 is refused at 6.
      // The first may have any number from 1 up.
      if (p.page < 1 || !pages.insert(p.page).second || (i > 0 && p.page != s.pages[i - 1].page + 1))
        return page() + " is out of order";
      // 0 stands for no chapter here and for no card below, so it is not looked up.
      if (p.titleChapter != 0 && course.Chapter(p.titleChapter) == nullptr)
        return page() + " names no chapter";
      if (p.card != 0 && course.Chapter(p.card) == nullptr) return page() + " names no chapter card";
      // Records count from 0: with 100 of them, 90 to 99 passes and 90 to 100 does not. A last
      // record below the first means the page shows none, and closing pages are exempt.
      if (p.kind != PageData::Kind::kClosing && p.lastRecord >= p.firstRecord &&
          (p.firstRecord < 0 || p.lastRecord >= course.recordCount))
        return page() + " shows records past the end of the course file";
      // Boxes need at least nine records: 10 to 18 is enough, 10 to 17 is not.
      if (p.hasBoxes && p.lastRecord - p.firstRecord < 8) return page() + " has too few lines for its boxes";
      if (std::string e = CheckSteps(page, p.drawing, course.figures.size()); !e.empty()) return e;
      for (const ReadingLine& l : p.reading) {
        if (l.firstRow < 1 || l.lastRow < l.firstRow || l.lastRow > kRows)
          return page() + " reads rows that are not on the screen";
        if (std::string e = CheckReading(page, l.text); !e.empty()) return e;
      }
      for (const std::string& d : p.descriptions) {
        if (std::string e = CheckReading([&] { return page() + "'s figure"; }, d); !e.empty()) return e;
      }
      if (p.kind == PageData::Kind::kDrill) {
        const DrillData& d = p.drill;
        if (d.questions.empty()) return page() + " is a drill with no questions";
        // -1 means a drill without a figure, which DrillPage then does not draw.
        if (d.figure < -1 || d.figure >= static_cast<int>(course.figures.size()))
          return page() + " names no figure";
        const auto question = [&] { return page() + "'s question"; };
        for (const DrillQuestionData& q : d.questions) {
          if (std::string e = CheckText(question, q.line); !e.empty()) return e;
          if (std::string e = CheckPlaced(question, q.second); !e.empty()) return e;
          if (std::string e = CheckReading(question, q.reading + q.secondReading); !e.empty()) return e;
          // The limit is the seven characters of the answer field, one byte each; a longer answer
          // could never be typed in full.
          if (q.answer.empty() || q.answer.size() > 7)
            return page() + " has an answer that the field cannot hold";
        }
      }
    }
  }
  for (const auto& entry : course.texts) {
    const std::string& key = entry.first;
    for (const PlacedText& p : entry.second) {
      if (std::string e = CheckPlaced([&] { return "text " + key; }, p); !e.empty()) return e;
    }
  }
  for (const auto& entry : course.readings) {
    const std::string& key = entry.first;
    for (const std::string& t : entry.second) {
      if (std::string e = CheckReading([&] { return "text " + key; }, t); !e.empty()) return e;
    }
  }
  return "";
}

}  // namespace trig
