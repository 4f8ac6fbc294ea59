// SPDX-License-Identifier: GPL-3.0-or-later
// The key queue, the key and number reads, the pause and the speaker.
//
// Hosts feed the queue; the course reads it. Every wait of the program is
// one of the calls here, and each goes through the host, so that a window
// can sleep on its events, a script runner can hand over its next key and a
// browser can yield.

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>

#include "screen/display.h"
#include "screen/host.h"
#include "screen/internal.h"

namespace trig {

namespace {

Host* g_host = nullptr;
std::deque<uint8_t> g_keys;
bool g_break = false;

// The text left over on the last line read, and that line itself, which
// Ctrl-D and Ctrl-F bring back.
std::string g_pendingLine;
bool g_havePending = false;
std::string g_previousLine;

constexpr size_t kMaxLineLength = 126;

// Takes the next code from the queue, waiting for one if need be.
uint8_t NextCode() {
  for (;;) {
    if (g_break) detail::ActOnBreak();
    if (!g_keys.empty()) {
      const uint8_t c = g_keys.front();
      g_keys.pop_front();
      return c;
    }
    if (g_host == nullptr) throw ProgramExit{exit_status::kScriptEnded};
    g_host->WaitForKey();
  }
}

void EchoErase(size_t count) {
  for (size_t i = 0; i < count; ++i) WriteText("\b \b");
}

// One line of input with echo and the PC's line-editing keys.
std::string ReadLine() {
  std::string line;
  for (;;) {
    const uint8_t c = NextCode();
    if (c == 0) {
      NextCode();  // an extended key's scan code; nothing to do with it
      continue;
    }
    switch (c) {
      case 13:
        WriteText("\r\n");
        g_previousLine = line;
        return line;
      case 8:
      case 19:  // Ctrl-S
        if (!line.empty()) {
          line.pop_back();
          EchoErase(1);
        }
        break;
      case 27:
      case 1:  // Ctrl-A
        EchoErase(line.size());
        line.clear();
        break;
      case 4:  // Ctrl-D: the next character of the previous line
        if (line.size() < g_previousLine.size() && line.size() < kMaxLineLength) {
          const char next = g_previousLine[line.size()];
          line.push_back(next);
          WriteText(std::string_view(&next, 1));
        }
        break;
      case 6:  // Ctrl-F: all the rest of the previous line
        while (line.size() < g_previousLine.size() && line.size() < kMaxLineLength) {
          const char next = g_previousLine[line.size()];
          line.push_back(next);
          WriteText(std::string_view(&next, 1));
        }
        break;
      default:
        if (c < 32 || c == 127) break;  // other control keys do nothing
        if (line.size() < kMaxLineLength) {
          line.push_back(static_cast<char>(c));
          WriteChar(c);
        }
    }
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<int16_t> ParseWholeNumber(const std::string& token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  if (i >= token.size()) return std::nullopt;
  long value = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return std::nullopt;
    value = value * 10 + (token[i] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

}  // namespace

namespace detail {

void ActOnBreak() {
  g_keys.clear();
  g_break = false;
  for (char c : std::string_view("^C\r\n")) PutCharNoBreakCheck(static_cast<uint8_t>(c));
  throw ProgramExit{exit_status::kBreak};
}

void ResetLineInput() {
  g_pendingLine.clear();
  g_havePending = false;
  g_previousLine.clear();
}

}  // namespace detail

void SetHost(Host* host) { g_host = host; }
Host* CurrentHost() { return g_host; }

void PushKey(uint8_t code) { g_keys.push_back(code); }

void PushExtendedKey(uint8_t scanCode) {
  g_keys.push_back(0);
  g_keys.push_back(scanCode);
}

void RequestBreak() { g_break = true; }
bool KeyPending() { return !g_keys.empty(); }
size_t PendingKeyCount() { return g_keys.size(); }
bool BreakRequested() { return g_break; }

void ClearKeys() {
  g_keys.clear();
  g_break = false;
  detail::ResetLineInput();
}

uint8_t scan::ForLetter(char letter) {
  // Scan codes of the letter keys on the PC keyboard, 'a' to 'z'.
  static constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return 0;
  return kLetters[letter - 'a'];
}

uint8_t scan::ForFunctionKey(int n, bool shift, bool ctrl, bool alt) {
  int base = kF1;
  if (alt) {
    base = 104;
  } else if (ctrl) {
    base = 94;
  } else if (shift) {
    base = 84;
  }
  return static_cast<uint8_t>(base + n - 1);
}

uint8_t ReadMenuKey() {
  const uint8_t c = NextCode();
  // The scan code of an extended key stays at the head of the queue, so
  // the very next read returns it at once.
  return c == 0 ? 27 : c;
}

uint8_t ReadRawKey() { return NextCode(); }

std::optional<int16_t> ReadNumber() {
  for (;;) {
    if (!g_havePending) {
      g_pendingLine = ReadLine();
      g_havePending = true;
    }
    size_t start = 0;
    while (start < g_pendingLine.size() && IsBlank(g_pendingLine[start])) ++start;
    if (start == g_pendingLine.size()) {
      g_havePending = false;  // nothing left: ask for another line
      continue;
    }
    size_t end = start;
    while (end < g_pendingLine.size() && !IsBlank(g_pendingLine[end])) ++end;
    const std::string token = g_pendingLine.substr(start, end - start);
    g_pendingLine.erase(0, end);
    return ParseWholeNumber(token);
  }
}

void Pause(int ms) {
  if (ms <= 0) return;
  if (g_host != nullptr) g_host->Pause(ms);
}

void Host::PauseUntilKey(int ms) {
  constexpr int kStep = 50;
  for (int left = ms; left > 0 && !KeyPending(); left -= kStep) Pause(std::min(kStep, left));
}

void PauseUntilKey(int ms) {
  if (ms <= 0) return;
  if (g_host != nullptr) g_host->PauseUntilKey(ms);
  // The key that ended the pause, and any typed during it, only said "go
  // on": none is kept to answer the screen after it. A break stays.
  g_keys.clear();
}

void Tone(int hz) {
  if (hz <= 18) return;
  if (g_host != nullptr) g_host->Tone(hz);
}

void Silence() {
  if (g_host != nullptr) g_host->Silence();
}

}  // namespace trig
