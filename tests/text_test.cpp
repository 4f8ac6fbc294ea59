// SPDX-License-Identifier: GPL-3.0-or-later
// Links: trig_text
//
// The UTF-8 decoder (strict, with the place of each fault), the escaping of
// outside text for messages, and UTF-8 to code page 862 for literals and
// for paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp862.h"

namespace trig {
namespace {

using cp862::Utf8Error;
using cp862::Utf8Problem;

// Encoder and decoder are checked only against each other here, so a mistake they shared would
// pass; the fixed bytes in TheEdgesOfEachLengthDecode guard against that.
TEST(Utf8, EveryScalarValueDecodesBackFromItsEncoding) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values, and the decoder must refuse them, as the ED A0 80 case
    // below shows.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    cp862::AppendUtf8(cp, bytes);
    std::u32string back;
    // ASSERT stops at the first bad value instead of reporting up to a million of them; the cast
    // prints the code point as a number.
    ASSERT_TRUE(cp862::DecodeUtf8(bytes, back)) << std::hex << static_cast<unsigned>(cp);
    ASSERT_EQ(back, std::u32string(1, cp)) << std::hex << static_cast<unsigned>(cp);
  }
}

struct Malformed {
  const char* name;
  std::string bytes;
  Utf8Problem problem;
  // Counted in bytes from 0, while Describe() counts from 1: offset 1 reads "at byte 2". After
  // U+05D0 (D7 90) the next fault is at 2, though only one character has been decoded.
  size_t offset;        // of the bad sequence
  std::u32string good;  // what decodes before it
  // A part of the message, looked for anywhere in Describe(), so the rest of the wording may
  // change.
  std::string described;
};

TEST(Utf8, MalformedSequencesAreRefusedWithTheirPlace) {
  // Some literals are split because a \x escape takes in every hex digit that follows: unsplit,
  // the "e" of "enter" would join \xBC, and the "A" would join \x82.
  const Malformed cases[] = {
      {"overlong '0' after a digit", "9\xC0\xB0", Utf8Problem::kOverlong, 1, U"9",
       "an overlong form (C0 B0) at byte 2"},
      {"overlong '<'",
       "\xC0\xBC"
       "enter>",
       Utf8Problem::kOverlong, 0, U"", "overlong form (C0 BC) at byte 1"},
      {"overlong NUL", "a\xC0\x80z", Utf8Problem::kOverlong, 1, U"a", "(C0 80)"},
      {"overlong in three bytes", "\xE0\x80\xAF", Utf8Problem::kOverlong, 0, U"", "(E0 80 AF)"},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", Utf8Problem::kOverlong, 0, U"", "(F0 80 80 AF)"},
      {"high surrogate", "x\xED\xA0\x80", Utf8Problem::kSurrogate, 1, U"x", "surrogate"},
      {"low surrogate", "\xED\xBF\xBF", Utf8Problem::kSurrogate, 0, U"", "(ED BF BF)"},
      {"U+110000", "\xF4\x90\x80\x80", Utf8Problem::kPastLastCodePoint, 0, U"", "past U+10FFFF"},
      {"lead byte of a value past U+10FFFF", "\xF5\x80\x80\x80", Utf8Problem::kPastLastCodePoint, 0, U"",
       "(F5 80 80 80)"},
      {"byte never in UTF-8", "ab\xFF", Utf8Problem::kNotUtf8Byte, 2, U"ab", "(FF) at byte 3"},
      {"stray continuation byte", "\xD7\x90\x80", Utf8Problem::kStrayContinuation, 2, U"\u05D0", "(80)"},
      {"cut short at the end", "\xD7\x90\xD7", Utf8Problem::kTruncated, 2, U"\u05D0",
       "cut short (D7) at byte 3"},
      {"cut short by a character",
       "\xE2\x82"
       "A",
       Utf8Problem::kTruncated, 0, U"", "(E2 82)"},
      {"four-byte lead cut short", "\xF0\x9F\x98", Utf8Problem::kTruncated, 0, U"", "(F0 9F 98)"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    std::u32string out;
    Utf8Error error;
    EXPECT_FALSE(cp862::DecodeUtf8(c.bytes, out, &error));
    EXPECT_EQ(error.problem, c.problem);
    EXPECT_EQ(error.offset, c.offset);
    // A failed decode still leaves the characters before the fault in the output.
    EXPECT_EQ(out, c.good);
    EXPECT_NE(error.Describe().find(c.described), std::string::npos) << error.Describe();
  }
}

// The byte count changes after 7F, 7FF and FFFF; D7FF and E000 border the surrogate gap, and
// 10FFFF is the last code point.
TEST(Utf8, TheEdgesOfEachLengthDecode) {
  const std::pair<std::string, char32_t> cases[] = {
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& [bytes, cp] : cases) {
    std::u32string out;
    EXPECT_TRUE(cp862::DecodeUtf8(bytes, out)) << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(out, std::u32string(1, cp));
  }
}

TEST(EscapeControls, ControlCharactersAndBadBytesAreWrittenOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"page\n01.txt", "page\\n01.txt"},
      {"a\tb\rc", "a\\tb\\rc"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7F", "del\\x7F"},
      {"next line \xC2\x85", "next line \\u0085"},
      {"\xC0\xBC"
       "enter>",
       "\\xC0\\xBCenter>"},
      {"bad \xFF", "bad \\xFF"},
      {"/home/דני/txt.dat α°", "/home/דני/txt.dat α°"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cp862::EscapeControls(in), out) << in;
}

TEST(Cp, MalformedSequencesAndMissingCharactersBecomeQuestionMarks) {
  // One mark stands for the whole bad sequence, not for each byte: C0 B0 gives a single "?".
  EXPECT_EQ(Cp("9\xC0\xB0"), "9?");
  EXPECT_EQ(Cp("a\xED\xA0\x80z"), "a?z");
  EXPECT_EQ(Cp("ж\n"), "??");
  // Cp keeps the order of the characters: U+05E9 is 0x19 past U+05D0, which sits at 0x80, so it
  // comes first as 0x99.
  EXPECT_EQ(Cp("שלום α"), "\x99\x8C\x85\x8D \xE0");
}

TEST(CpLeftToRight, HebrewRunsReadRightToLeftInALeftToRightLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/txt.dat", "/home/u/txt.dat"},
      {"/home/דני/txt.dat", "/home/" + Cp("ינד") + "/txt.dat"},
      // Neutrals between two Hebrew letters belong to the run; a number
      // after Hebrew goes with it and still reads left to right.
      {"/tmp/דני/משה/t", "/tmp/" + Cp("השמ/ינד") + "/t"},
      {"/a/קורס 12/x", "/a/" + Cp("12 סרוק") + "/x"},
      {"/a/12 קורס/x", "/a/12 " + Cp("סרוק") + "/x"},
      {"/a/(דף)/x", "/a/(" + Cp("ףד") + ")/x"},
      {"/a/א(ב)ג/x", "/a/" + Cp("ג(ב)א") + "/x"},
      {"/a/ж\x01/x",
       "/a/?"
       "?/x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CpLeftToRight(in), out) << in;
}

}  // namespace
}  // namespace trig
