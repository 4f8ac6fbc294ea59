// SPDX-License-Identifier: GPL-3.0-or-later
// Links: trig_shell
//
// A key storm: random keys, alone and in bursts far larger than the PC's
// key queue, typed at every wait and during pauses, through every screen of
// the program, over and over, from fixed seeds. Each run of the program
// must end with one of its own statuses, the queue must never pass its
// cap, and the storm must get round the course: both sections' pages, the
// chapter index and the page-number prompt. Under the sanitizers (CI's
// sanitize preset) any memory or undefined-behaviour fault fails it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drills/answers.h"
#include "screen/display.h"
#include "screen/host.h"
#include "screen/pc_keys.h"
#include "shell/program.h"
#include "text/cp862.h"

namespace trig {
namespace {

constexpr size_t kKeysPerSeed = 100'000;

// The text of `length` cells of a text screen from (column, row), UTF-8.
std::string TextAt(const DisplayModel& m, int column, int row, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c)
    cp862::AppendUtf8(cp862::ToUnicode(m.chars[row - 1][c - 1]), out);
  return out;
}

class StormHost : public Host {
 public:
  explicit StormHost(uint32_t seed) : random_(seed) {}

  void WaitForKey() override {
    Look();
    if (keysLeft_ == 0) throw ProgramExit{exit_status::kScriptEnded};
    // Mostly one key, as typed; now and then a burst, up to past the cap.
    Burst(Chance(10) ? Uniform(2, 2 * kMaxPendingCodes) : 1);
  }
  void Pause(int ms) override {
    (void)ms;
    if (Chance(4)) Burst(Uniform(1, 8));
  }
  void AnimationFrame(int ms) override {
    (void)ms;
    if (Chance(50)) Burst(1);
  }
  void Tone(int hz) override { EXPECT_GT(hz, 0); }
  void Silence() override {}

  size_t keysLeft() const { return keysLeft_; }
  size_t keysTyped() const { return kKeysPerSeed - keysLeft_; }
  size_t timesFull() const { return timesFull_; }
  const std::set<int>& pagesSeen() const { return pages_; }
  const std::set<std::string>& screensSeen() const { return screens_; }

 private:
  bool Chance(int oneIn) { return Uniform(1, oneIn) == 1; }
  size_t Uniform(size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(random_); }

  // Presses a key as the window and the browser hand keys over, through
  // the PC key rules (which keep the queue to its cap): the course's own
  // keys the likeliest, then any key with any modifiers, and text of any
  // script. A break only when `breakAllowed`.
  void PressRandomKey(bool breakAllowed) {
    const size_t pick = Uniform(0, 99);
    std::string text;
    if (pick < 35) {
      text = std::string(1, static_cast<char>('0' + Uniform(0, 9)));
    } else if (pick < 55) {
      PressKey(PcKey::kEnter, {});
    } else if (pick < 58) {
      PressKey(PcKey::kEscape, {});
    } else if (pick < 62) {
      PressKey(PcKey::kBackspace, {});
    } else if (pick < 70) {
      text = std::string(1, static_cast<char>(Uniform(32, 126)));
    } else if (pick < 76) {
      cp862::AppendUtf8(static_cast<char32_t>(Uniform(0x05D0, 0x05EA)), text);  // Hebrew letters
    } else if (pick < 79) {
      char32_t c = static_cast<char32_t>(Uniform(0x80, 0x10FFFF));
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      cp862::AppendUtf8(c, text);
    } else if (pick < 93) {
      const auto key = static_cast<PcKey>(Uniform(0, static_cast<size_t>(PcKey::kScrollLock)));
      const KeyMods mods{Chance(8), Chance(8), Chance(8)};
      if (!breakAllowed && (key == PcKey::kPause || key == PcKey::kScrollLock) && mods.ctrl) return;
      PressKey(key, mods);
    } else if (pick < 99) {
      PressLetterKey(static_cast<char>('a' + Uniform(0, 25)), KeyMods{Chance(2), Chance(2), false});
    } else if (breakAllowed) {
      PressKey(PcKey::kPause, KeyMods{true, false, false});  // Ctrl+Break: it ends the run
    }
    if (!text.empty()) TypeText(text);
  }

  void Burst(size_t n) {
    for (size_t i = 0; i < n && keysLeft_ > 0; ++i, --keysLeft_) {
      // A break in a burst would end nearly every run at once.
      PressRandomKey(n == 1);
      const size_t pending = PendingKeyCount();
      if (pending > kMaxPendingCodes) {
        ADD_FAILURE() << pending << " codes pending, over the cap of " << kMaxPendingCodes;
        throw ProgramExit{exit_status::kFailure};
      }
      timesFull_ += pending + 1 >= kMaxPendingCodes;
    }
  }

  // Notes which screen waits for a key.
  void Look() {
    const DisplayModel& m = Screen();
    if (m.mode == Mode::kGraphics) {
      std::string digits;
      for (int c = 34; c <= 35; ++c) {
        const int16_t ch = m.cellChars[1][c - 1];
        if (ch >= '0' && ch <= '9') digits.push_back(static_cast<char>(ch));
      }
      if (!digits.empty()) pages_.insert(std::stoi(digits));
      return;
    }
    if (TextAt(m, 1, 3, 40) == "║       .םידרפנ םיקלח 2-מ יונב סרוקה   ║") screens_.insert("main menu");
    if (TextAt(m, 31, 11, 20) == "║   ףיצר דומיל - 1 ║") screens_.insert("section menu");
    if (TextAt(m, 28, 2, 29).find("םיקרפ טירפת") != std::string::npos) screens_.insert("chapter index");
    if (TextAt(m, 20, 20, 16) == "    :ףד רפסמ שקה") screens_.insert("page number prompt");
  }

  std::mt19937 random_;
  size_t keysLeft_ = kKeysPerSeed;
  size_t timesFull_ = 0;
  std::set<int> pages_;
  std::set<std::string> screens_;
};

class KeyStorm : public testing::TestWithParam<uint32_t> {};

TEST_P(KeyStorm, EveryRunEndsWithAKnownStatusAndTheQueueStaysCapped) {
  ResetQuestionSequence();
  StormHost host(GetParam());
  int runs = 0;
  while (host.keysLeft() > 0) {
    const int status = RunProgramOn(host);
    ++runs;
    ASSERT_TRUE(status == exit_status::kNormal || status == exit_status::kScriptEnded ||
                status == exit_status::kBreak)
        << "run " << runs << " ended with status " << status;
    ClearKeys();
  }
  EXPECT_EQ(host.keysTyped(), kKeysPerSeed);
  EXPECT_GT(host.timesFull(), 0u) << "no burst filled the queue: the cap was not tried";
  // The storm got round the course.
  EXPECT_EQ(host.screensSeen(),
            (std::set<std::string>{"chapter index", "main menu", "page number prompt", "section menu"}));
  int first = 0, second = 0;
  for (int page : host.pagesSeen()) (page <= 42 ? first : second)++;
  EXPECT_GE(first, 30) << "pages of Section I shown";
  EXPECT_GE(second, 30) << "pages of Section II shown";
  std::printf("seed %u: %d runs, %zu keys, %d + %d pages, queue full %zu times\n", GetParam(), runs,
              host.keysTyped(), first, second, host.timesFull());
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyStorm, testing::Values(1u, 2u, 3u, 4u, 5u));

}  // namespace
}  // namespace trig
