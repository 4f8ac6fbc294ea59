// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 862 as this course uses it: the PC's Hebrew character set.
//
// 0 to 31 and 127 are the PC's graphic symbols (16 is ►, 30 ▲, 31 ▼),
// 32 to 126 ASCII, 128 to 154 the Hebrew letters alef to tav (final forms
// in their alphabetical places), and 155 to 255 the symbols, box drawing and
// Greek letters shared with the original US PC character set (224 α, 225 β,
// 227 π, 231 τ, 248 °).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trig::cp862 {

// The codes of the marks the course writes into its figures and questions.
namespace code {
inline constexpr uint8_t kRightArrow = 16;  // ►
inline constexpr uint8_t kUpArrow = 30;     // ▲
inline constexpr uint8_t kDownArrow = 31;   // ▼
inline constexpr uint8_t kMinute = 96;      // the back quote as the minute mark
inline constexpr uint8_t kAlpha = 224;
inline constexpr uint8_t kBeta = 225;
inline constexpr uint8_t kPi = 227;
inline constexpr uint8_t kTau = 231;
inline constexpr uint8_t kDegree = 248;
}  // namespace code

// The Unicode code point that code `code` shows.
char32_t ToUnicode(uint8_t code);

// The code that shows `cp`, if code page 862 has one. Beside the exact
// inverse of ToUnicode this accepts a few look-alikes that people type:
// U+00DF ß as β, U+2032 ′ and the Hebrew geresh as the back quote (the
// minute mark), the gershayim as the double quote.
std::optional<uint8_t> FromUnicode(char32_t cp);

// What makes a byte sequence other than UTF-8.
enum class Utf8Problem : uint8_t {
  kNone,
  kNotUtf8Byte,        // 0xF8 to 0xFF, which no UTF-8 sequence holds
  kStrayContinuation,  // 0x80 to 0xBF with no lead byte before it
  kTruncated,          // a lead byte without all of its continuation bytes
  kOverlong,           // a character in more bytes than it needs (C0 B0 for '0')
  kSurrogate,          // U+D800 to U+DFFF, which UTF-16 uses in pairs
  kPastLastCodePoint,  // past U+10FFFF
};

// Where and why UTF-8 is malformed.
struct Utf8Error {
  size_t offset = 0;  // of the bad sequence's first byte, counting from 0
  Utf8Problem problem = Utf8Problem::kNone;
  std::string bytes;  // the bad sequence as far as it goes

  // "overlong form (C0 B0) at byte 2": the byte counted from 1.
  std::string Describe() const;
};

// One character decoded from `utf8` at byte `at` (at < utf8.size()). A
// malformed sequence gives its problem, and as `length` the bytes to skip
// over: the lead byte with the continuation bytes that fit it, at least 1.
struct Utf8Char {
  char32_t cp = 0;
  size_t length = 1;
  Utf8Problem problem = Utf8Problem::kNone;
};
Utf8Char DecodeUtf8Char(std::string_view utf8, size_t at);

// Decodes UTF-8 into code points, strictly: overlong forms, surrogates,
// values past U+10FFFF, stray and missing continuation bytes are refused.
// On malformed input returns false, with `out` holding the characters
// before the fault and `*error`, when given, where and what it is.
bool DecodeUtf8(std::string_view utf8, std::u32string& out, Utf8Error* error = nullptr);

// Text from outside (a file name, a line of a file, a key script) made safe
// to echo in a message: control characters (C0, DEL, C1) are written as
// \n, \r, \t or \xNN (\u0085 for C1), the characters that reorder or hide
// text on a terminal (the bidirectional marks, embeddings, overrides and
// isolates, zero-width marks and the BOM) as \uNNNN, and bytes that are not
// UTF-8 as \xNN. Every path and name a message quotes goes through it.
std::string EscapeControls(std::string_view text);

// The codes the screen's text writer acts on instead of showing their
// symbols: 7 (•) sounds the bell, 8 (◘) steps back a column, 10 (◙) goes
// down a row and 13 (♪) to the start of the row. Text that is to appear as
// written (a record of the course file) cannot hold them.
constexpr bool IsWriterControl(uint8_t code) { return code == 7 || code == 8 || code == 10 || code == 13; }

// For a message about a writer control: the character to write instead, as
// "'·' (U+00B7)".
std::string_view WriterControlStandIn(uint8_t code);

// Appends the UTF-8 form of `cp`.
void AppendUtf8(char32_t cp, std::string& out);

// Bytes of code page 862 as readable UTF-8.
std::string ToUtf8(std::string_view cp862_bytes);

}  // namespace trig::cp862

namespace trig {

// Converts UTF-8 (display order, as the course's literals are written) to
// code page 862 bytes. Characters the code page lacks, and each malformed
// UTF-8 sequence, become '?'.
std::string Cp(std::string_view utf8);

// A left-to-right line of logical-order UTF-8 from outside (a file's path)
// as code page 862 in display order: like Cp, and each run of Hebrew
// (Hebrew letters, with the blanks, punctuation and digits between them and
// digits after them) turned round to read right to left, its numbers still
// left to right.
std::string CpLeftToRight(std::string_view utf8);

}  // namespace trig
