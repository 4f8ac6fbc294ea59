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

// Decodes UTF-8 into code points; returns false on malformed input.
bool DecodeUtf8(std::string_view utf8, std::u32string& out);

// Appends the UTF-8 form of `cp`.
void AppendUtf8(char32_t cp, std::string& out);

// Bytes of code page 862 as readable UTF-8.
std::string ToUtf8(std::string_view cp862_bytes);

}  // namespace trig::cp862

namespace trig {

// Converts UTF-8 (display order, as the course's literals are written) to
// code page 862 bytes. Characters the code page lacks become '?'.
std::string Cp(std::string_view utf8);

}  // namespace trig
