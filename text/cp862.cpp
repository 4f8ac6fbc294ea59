// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/cp862.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace trig::cp862 {
namespace {

// clang-format off
// Unicode for every code, 16 a row. Row 0 and 1 and code 127 are the
// PC's symbols for the control codes; 128 to 154 the Hebrew letters.
constexpr std::array<char32_t, 256> kTable = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,  // 128
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,
    0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,  // 144
    0x05E8, 0x05E9, 0x05EA, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x03B2, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// The code for every code point up to the highest the table holds, 0 for
// none: the exact inverse of kTable (code 0 shows a blank, which reads back
// as 32) plus the look-alikes people type. Built at compile time, so a
// lookup is one index.
constexpr char32_t kHighestCodePoint = [] {
  // Comes to U+266B, the highest value in kTable, so kCodes has 9836 one-byte entries. A higher
  // code point added to the table makes kCodes grow with it.
  char32_t highest = 0;
  for (char32_t cp : kTable) highest = cp > highest ? cp : highest;
  return highest;
}();

constexpr auto kCodes = [] {
  std::array<uint8_t, kHighestCodePoint + 1> codes{};
  // Code 0 is left out because a 0 in this array means no code. An entry that no table row fills
  // stays 0 for the same reason.
  for (int code = 255; code >= 1; --code) codes[kTable[code]] = static_cast<uint8_t>(code);
  codes[0x0020] = 32;
  // The look-alikes have no entry of their own in kTable, so they overwrite nothing, and they work
  // one way only: U+05F3 goes to 96, but 96 reads back as U+0060. An index here must not go past
  // kHighestCodePoint, the end of the array.
  codes[0x00DF] = 225;  // ß, the usual stand-in for β
  codes[0x2032] = 96;   // prime, the minute mark
  codes[0x05F3] = 96;   // geresh
  codes[0x2019] = 96;
  codes[0x05F4] = 34;  // gershayim
  return codes;
}();

}  // namespace

// Every byte has an entry, so this cannot fail. The control codes give their symbols, not
// controls: 10 gives U+25D9, not a line feed.
char32_t ToUnicode(uint8_t code) { return kTable[code]; }

// The range test must come first, since kCodes ends at kHighestCodePoint. Control characters have
// no code here: U+000A gives nullopt because the table holds a symbol at 10.
std::optional<uint8_t> FromUnicode(char32_t cp) {
  if (cp > kHighestCodePoint || kCodes[cp] == 0) return std::nullopt;
  return kCodes[cp];
}

namespace {

// True for 0x80 to 0xBF, the bytes whose top two bits are 10.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Needs at < s.size(), as the first byte is read unchecked. The length returned is at least 1 even
// for malformed input, so a caller that steps by it always moves on. With a problem set, cp is 0
// and length covers the lead byte and the continuation bytes that followed it.
Utf8Char DecodeUtf8Char(std::string_view s, size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) return {b, 1, Utf8Problem::kNone};
  if (IsContinuation(b)) return {0, 1, Utf8Problem::kStrayContinuation};
  if (b >= 0xF8) return {0, 1, Utf8Problem::kNotUtf8Byte};
  const size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuation bytes.
  char32_t cp = b & (0x3F >> extra);
  // The continuation bytes that are there, up to the sequence's length.
  size_t have = 0;
  // Each continuation byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82 and ends as U+20AC.
  // The loop stops at the first byte that is no continuation, so that byte is left to be decoded
  // by itself.
  while (have < extra && at + 1 + have < s.size() &&
         IsContinuation(static_cast<unsigned char>(s[at + 1 + have]))) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[at + 1 + have]) & 0x3F);
    ++have;
  }
  // The second byte alone tells an overlong form, a surrogate or a value
  // past U+10FFFF from the lead byte's own range.
  if (b <= 0xC1) return {0, 1 + have, Utf8Problem::kOverlong};
  if (b > 0xF4) return {0, 1 + have, Utf8Problem::kPastLastCodePoint};
  // These tests come before the one for truncation, so ED A0 at the end of the text is reported as
  // a surrogate, not as cut short. With no second byte to judge by, the sequence falls through to
  // kTruncated.
  if (have >= 1) {
    const auto second = static_cast<unsigned char>(s[at + 1]);
    // E0 followed by less than A0 would give a value under U+0800, which fits in two bytes.
    if (b == 0xE0 && second < 0xA0) return {0, 1 + have, Utf8Problem::kOverlong};
    // ED A0 is where U+D800 begins; ED 9F still belongs to the valid range below it.
    if (b == 0xED && second >= 0xA0) return {0, 1 + have, Utf8Problem::kSurrogate};
    if (b == 0xF0 && second < 0x90) return {0, 1 + have, Utf8Problem::kOverlong};
    // F4 8F BF BF is U+10FFFF, so a second byte of 90 or more goes past the end.
    if (b == 0xF4 && second >= 0x90) return {0, 1 + have, Utf8Problem::kPastLastCodePoint};
  }
  if (have < extra) return {0, 1 + have, Utf8Problem::kTruncated};
  return {cp, 1 + extra, Utf8Problem::kNone};
}

// Gives, for the bytes C0 80 at offset 4, "an overlong form (C0 80) at byte 5": offset counts from
// 0, the message from 1.
std::string Utf8Error::Describe() const {
  std::string what;
  switch (problem) {
    case Utf8Problem::kNone:
      return "well-formed UTF-8";
    case Utf8Problem::kNotUtf8Byte:
      what = "a byte that UTF-8 never uses";
      break;
    case Utf8Problem::kStrayContinuation:
      what = "a continuation byte with no lead byte";
      break;
    case Utf8Problem::kTruncated:
      what = "a sequence cut short";
      break;
    case Utf8Problem::kOverlong:
      what = "an overlong form";
      break;
    case Utf8Problem::kSurrogate:
      what = "a surrogate (U+D800 to U+DFFF)";
      break;
    case Utf8Problem::kPastLastCodePoint:
      what = "a value past U+10FFFF";
      break;
  }
  what += " (";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Room for a blank, two hex digits and the closing null.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%s%02X", i == 0 ? "" : " ", static_cast<unsigned char>(bytes[i]));
    what += hex;
  }
  return what + ") at byte " + std::to_string(offset + 1);
}

// Appends to out without clearing it. On failure the characters before the bad sequence stay in
// out; error, which may be null, is written only then.
bool DecodeUtf8(std::string_view s, std::u32string& out, Utf8Error* error) {
  for (size_t i = 0; i < s.size();) {
    const Utf8Char c = DecodeUtf8Char(s, i);
    if (c.problem != Utf8Problem::kNone) {
      if (error != nullptr) *error = {i, c.problem, std::string(s.substr(i, c.length))};
      return false;
    }
    out.push_back(c.cp);
    i += c.length;
  }
  return true;
}

namespace {

// Characters a terminal does not show as themselves: they turn the text
// after them around (U+202E makes "exe.txt" read "txt.exe") or take no room.
bool HidesOrReorders(char32_t cp) {
  // Covers the soft hyphen, zero-width characters, direction marks, embeddings, overrides and
  // isolates, the line and paragraph separators, and the byte order mark.
  return cp == 0x061C || cp == 0x00AD || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF;
}

}  // namespace

// For four control codes, names characters that the code page holds at other codes: 250 or 249 for
// 7, 254 for 8, 9 for 10 and 14 for 13. Any other code gives an empty view.
std::string_view WriterControlStandIn(uint8_t code) {
  switch (code) {
    case 7:
      return "'·' (U+00B7) or '∙' (U+2219)";
    case 8:
      return "'■' (U+25A0)";
    case 10:
      return "'○' (U+25CB)";
    case 13:
      return "'♫' (U+266B)";
    default:
      return "";
  }
}

std::string EscapeControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Utf8Char c = DecodeUtf8Char(s, i);
    char escaped[16] = "";
    if (c.problem != Utf8Problem::kNone) {
      for (size_t k = 0; k < c.length; ++k) {
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(s[i + k]));
        out += escaped;
      }
      i += c.length;
      continue;
    }
    if (c.cp == '\n') {
      out += "\\n";
    } else if (c.cp == '\r') {
      out += "\\r";
    } else if (c.cp == '\t') {
      out += "\\t";
    } else if (c.cp < 0x20 || c.cp == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c.cp));
      out += escaped;
    } else if ((c.cp >= 0x80 && c.cp <= 0x9F) || HidesOrReorders(c.cp)) {
      // Four digits are enough, as the highest code point that gets here is U+FEFF.
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c.cp));
      out += escaped;
    } else {
      out.append(s.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

// The value is encoded without a check, so surrogates and values past U+10FFFF are for the caller
// to keep out. U+05D0 takes the two-byte branch and gives D7 90.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The cast matters where char is signed: a Hebrew letter's byte would be negative there.
std::string ToUtf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) AppendUtf8(ToUnicode(static_cast<uint8_t>(c)), out);
  return out;
}

}  // namespace trig::cp862

namespace trig {

namespace {

// Code page 862 bytes of `utf8`, one for each character, '?' for what the
// code page lacks and for each malformed sequence.
std::string ToCodes(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const cp862::Utf8Char c = cp862::DecodeUtf8Char(utf8, i);
    std::optional<uint8_t> code;
    // Line breaks and other control characters have no code either, so they too come out as '?'.
    if (c.problem == cp862::Utf8Problem::kNone) code = cp862::FromUnicode(c.cp);
    out.push_back(static_cast<char>(code ? *code : '?'));
    i += c.length;
  }
  return out;
}

// The range holds the 27 letters, final forms included.
bool IsHebrewLetter(char code) {
  const auto c = static_cast<uint8_t>(code);
  return c >= 128 && c <= 154;
}
bool IsDigit(char code) { return code >= '0' && code <= '9'; }
// Blanks and ASCII punctuation: they take the direction of what is on
// both sides of them.
bool IsNeutral(char code) {
  // The backquote and the double quote are in these ranges, so geresh and gershayim, which map to
  // them, do not break a Hebrew run.
  const auto c = static_cast<uint8_t>(code);
  return c == ' ' || (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

}  // namespace

// Turns text from reading order into the order it is drawn in from left to right. Each run that
// starts at a Hebrew letter is reversed, then its numbers are turned back: alef, bet, blank, 1, 2
// becomes 1, 2, blank, bet, alef. Text outside the runs stays in place, and the length does not
// change.
std::string CpLeftToRight(std::string_view utf8) {
  std::string line = ToCodes(utf8);
  for (size_t i = 0; i < line.size(); ++i) {
    if (!IsHebrewLetter(line[i])) continue;
    // The run goes on over Hebrew letters, digits and neutrals, and ends
    // with its last Hebrew letter or digit.
    size_t end = i + 1;
    // A neutral does not move end itself, so it joins the run only when a Hebrew letter or digit
    // follows. A full stop after the last Hebrew word therefore stays to its right.
    for (size_t k = i + 1; k < line.size(); ++k) {
      if (IsHebrewLetter(line[k]) || IsDigit(line[k])) {
        end = k + 1;
      } else if (!IsNeutral(line[k])) {
        break;
      }
    }
    std::reverse(line.begin() + static_cast<std::ptrdiff_t>(i),
                 line.begin() + static_cast<std::ptrdiff_t>(end));
    for (size_t k = i; k < end; ++k) {
      // Reversal leaves round brackets facing the wrong way, so the two are swapped.
      if (line[k] == '(' || line[k] == ')') {
        line[k] = line[k] == '(' ? ')' : '(';
      } else if (IsDigit(line[k])) {
        // Numbers read from left to right even within Hebrew: 2026 has become 6202 and is reversed
        // again here.
        size_t digitsEnd = k;
        while (digitsEnd < end && IsDigit(line[digitsEnd])) ++digitsEnd;
        std::reverse(line.begin() + static_cast<std::ptrdiff_t>(k),
                     line.begin() + static_cast<std::ptrdiff_t>(digitsEnd));
        // Goes on after the number; otherwise its remaining digits would be reversed once more.
        k = digitsEnd - 1;
      }
    }
    // Steps past the whole run, whose letters would otherwise start a second reversal.
    i = end - 1;
  }
  return line;
}

// Keeps the characters in the order given, unlike CpLeftToRight.
std::string Cp(std::string_view utf8) { return ToCodes(utf8); }

}  // namespace trig
