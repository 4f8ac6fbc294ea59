// SPDX-License-Identifier: GPL-3.0-or-later
// The PC key rules and the two hosts' names for keys: each host's key, with
// its modifiers, must put exactly the PC's codes on the queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/web/browser_keys.h"
#include "screen/display.h"
#include "screen/host.h"
#include "screen/pc_keys.h"
#ifdef TRIG_HAVE_WINDOW
#include "hosts/window/sdl_keys.h"
#endif

namespace trig {
namespace {

// Everything on the queue, in order, and the queue emptied. With no host
// set, a read returns at once while codes are pending.
std::vector<int> Drain() {
  std::vector<int> codes;
  while (KeyPending()) codes.push_back(ReadRawKey());
  return codes;
}

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearKeys(); }
  void TearDown() override { ClearKeys(); }
};

using Codes = std::vector<int>;

TEST_F(KeysTest, NamedKeysGiveThePcCodes) {
  struct Case {
    PcKey key;
    KeyMods mods;
    Codes codes;
  };
  const KeyMods none, ctrl{true, false, false}, alt{false, true, false}, shift{false, false, true};
  const Case kCases[] = {
      {PcKey::kEnter, none, {13}},    {PcKey::kEnter, ctrl, {10}},      {PcKey::kEscape, none, {27}},
      {PcKey::kBackspace, none, {8}}, {PcKey::kBackspace, ctrl, {127}}, {PcKey::kTab, none, {9}},
      {PcKey::kTab, shift, {0, 15}},  {PcKey::kF1, none, {0, 59}},      {PcKey::kF10, none, {0, 68}},
      {PcKey::kF1, shift, {0, 84}},   {PcKey::kF2, ctrl, {0, 95}},      {PcKey::kF10, alt, {0, 113}},
      {PcKey::kHome, none, {0, 71}},  {PcKey::kUp, none, {0, 72}},      {PcKey::kPgUp, none, {0, 73}},
      {PcKey::kLeft, none, {0, 75}},  {PcKey::kRight, none, {0, 77}},   {PcKey::kEnd, none, {0, 79}},
      {PcKey::kDown, none, {0, 80}},  {PcKey::kPgDn, none, {0, 81}},    {PcKey::kIns, none, {0, 82}},
      {PcKey::kDel, none, {0, 83}},   {PcKey::kPause, none, {}},        {PcKey::kScrollLock, none, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    PressKey(c.key, c.mods);
    EXPECT_EQ(Drain(), c.codes);
    EXPECT_FALSE(BreakRequested());
  }
}

TEST_F(KeysTest, CtrlPauseBreaksAndAltEnterIsTheHostsFullscreen) {
  EXPECT_EQ(PressKey(PcKey::kPause, {true, false, false}), KeyResult::kBreak);
  EXPECT_TRUE(BreakRequested());
  ClearKeys();
  EXPECT_EQ(PressKey(PcKey::kScrollLock, {true, false, false}), KeyResult::kBreak);
  EXPECT_TRUE(BreakRequested());
  ClearKeys();
  EXPECT_EQ(PressKey(PcKey::kEnter, {false, true, false}), KeyResult::kFullscreen);
  EXPECT_FALSE(KeyPending());
  // With Ctrl too, Alt+Enter is the PC's Ctrl+Enter.
  EXPECT_EQ(PressKey(PcKey::kEnter, {true, true, false}), KeyResult::kQueued);
  EXPECT_EQ(Drain(), Codes{10});
}

TEST_F(KeysTest, LetterKeysByPlaceAndTextByCodePage) {
  EXPECT_EQ(PressLetterKey('a', {true, false, false}), KeyResult::kQueued);
  EXPECT_EQ(PressLetterKey('Z', {true, false, true}), KeyResult::kQueued);
  EXPECT_EQ(PressLetterKey('x', {false, true, false}), KeyResult::kQueued);
  EXPECT_EQ(PressLetterKey('x', {}), KeyResult::kIgnored);
  EXPECT_EQ(PressLetterKey('x', {true, true, false}), KeyResult::kIgnored);
  EXPECT_EQ(Drain(), (Codes{1, 26, 0, 45}));

  EXPECT_EQ(TypeText("7.5"), KeyResult::kQueued);
  EXPECT_EQ(TypeText("אתα°ß"), KeyResult::kQueued);
  EXPECT_EQ(TypeText("€"), KeyResult::kIgnored);  // code page 862 has no euro
  EXPECT_EQ(Drain(), (Codes{'7', '.', '5', 128, 154, 224, 248, 225}));
}

TEST_F(KeysTest, AFullQueueDropsKeysButTheyAreStillTheCourses) {
  for (size_t i = 0; i < kMaxPendingCodes; ++i) TypeText("1");
  EXPECT_EQ(PendingKeyCount(), kMaxPendingCodes);
  EXPECT_EQ(TypeText("2"), KeyResult::kQueued);
  EXPECT_EQ(PressKey(PcKey::kF1, {}), KeyResult::kQueued);
  EXPECT_EQ(PendingKeyCount(), kMaxPendingCodes);
  // One free code is not room for an extended key's two.
  ReadRawKey();
  PressKey(PcKey::kF1, {});
  EXPECT_EQ(PendingKeyCount(), kMaxPendingCodes - 1);
  TypeText("3");
  const Codes codes = Drain();
  ASSERT_EQ(codes.size(), kMaxPendingCodes);
  EXPECT_EQ(codes.back(), '3');
}

TEST_F(KeysTest, BrowserKeyNames) {
  using namespace web_mod;
  struct Case {
    const char* key;
    const char* code;
    unsigned mods;
    KeyResult result;
    Codes codes;
  };
  const Case kCases[] = {
      {"Enter", "Enter", 0, KeyResult::kQueued, {13}},
      {"Enter", "NumpadEnter", kAlt, KeyResult::kFullscreen, {}},
      {"Escape", "Escape", 0, KeyResult::kQueued, {27}},
      {"Tab", "Tab", kShift, KeyResult::kQueued, {0, 15}},
      {"F4", "F4", 0, KeyResult::kQueued, {0, 62}},
      {"F6", "F6", kShift, KeyResult::kQueued, {0, 89}},
      // The browser's own keys: reload, full screen, developer tools, zoom,
      // every Cmd combination and the Ctrl letters the course does not read.
      {"F5", "F5", 0, KeyResult::kIgnored, {}},
      {"F5", "F5", kCtrl, KeyResult::kIgnored, {}},
      {"F11", "F11", 0, KeyResult::kIgnored, {}},
      {"F12", "F12", 0, KeyResult::kIgnored, {}},
      {"r", "KeyR", kCtrl, KeyResult::kIgnored, {}},
      {"t", "KeyT", kCtrl, KeyResult::kIgnored, {}},
      {"=", "Equal", kCtrl, KeyResult::kIgnored, {}},
      {"-", "Minus", kCtrl, KeyResult::kIgnored, {}},
      {"0", "Digit0", kCtrl, KeyResult::kIgnored, {}},
      {"r", "KeyR", kMeta, KeyResult::kIgnored, {}},
      {"a", "KeyA", kMeta, KeyResult::kIgnored, {}},
      {"Enter", "Enter", kMeta, KeyResult::kIgnored, {}},
      // The line input's Ctrl letters stay the course's.
      {"d", "KeyD", kCtrl, KeyResult::kQueued, {4}},
      {"f", "KeyF", kCtrl, KeyResult::kQueued, {6}},
      {"s", "KeyS", kCtrl, KeyResult::kQueued, {19}},
      {"ArrowLeft", "ArrowLeft", 0, KeyResult::kQueued, {0, 75}},
      {"Delete", "NumpadDecimal", 0, KeyResult::kQueued, {0, 83}},
      {"a", "KeyA", kCtrl, KeyResult::kQueued, {1}},
      {"ש", "KeyA", kCtrl, KeyResult::kQueued, {1}},  // by place, whatever the layout
      {"x", "KeyX", kAlt, KeyResult::kQueued, {0, 45}},
      {"R", "KeyR", kCtrl | kShift, KeyResult::kIgnored, {}},  // the browser's own
      {"1", "Digit1", kCtrl, KeyResult::kIgnored, {}},
      {"@", "Digit2", kCtrl | kAlt | kAltGraph, KeyResult::kQueued, {'@'}},  // AltGr types text
      {"ש", "KeyA", 0, KeyResult::kQueued, {153}},
      {"Shift", "ShiftLeft", kShift, KeyResult::kIgnored, {}},
      {"€", "KeyE", 0, KeyResult::kIgnored, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    EXPECT_EQ(HandleBrowserKey(c.key, c.code, c.mods), c.result);
    EXPECT_EQ(Drain(), c.codes);
  }
  EXPECT_EQ(HandleBrowserKey("Cancel", "Pause", kCtrl), KeyResult::kBreak);
  EXPECT_TRUE(BreakRequested());
  ClearKeys();
  EXPECT_EQ(HandleBrowserKey("Pause", "Pause", 0), KeyResult::kIgnored);
  EXPECT_FALSE(BreakRequested());
}

#ifdef TRIG_HAVE_WINDOW
TEST_F(KeysTest, WindowKeyNames) {
  const SdlKey enter = NameSdlKey(SDL_SCANCODE_KP_ENTER, KMOD_NONE);
  ASSERT_TRUE(enter.key.has_value());
  EXPECT_EQ(*enter.key, PcKey::kEnter);
  const SdlKey f3 = NameSdlKey(SDL_SCANCODE_F3, KMOD_LSHIFT);
  ASSERT_TRUE(f3.key.has_value());
  EXPECT_EQ(*f3.key, PcKey::kF3);
  EXPECT_TRUE(f3.mods.shift);
  EXPECT_FALSE(NameSdlKey(SDL_SCANCODE_F11, KMOD_NONE).key.has_value());
  EXPECT_FALSE(NameSdlKey(SDL_SCANCODE_F11, KMOD_NONE).pictureKey);
  EXPECT_FALSE(f3.pictureKey);
  // F12 saves a picture, with any modifier, and is no key of the course.
  for (Uint16 mod : {Uint16{KMOD_NONE}, Uint16{KMOD_LSHIFT}, Uint16{KMOD_LCTRL}, Uint16{KMOD_RALT}}) {
    const SdlKey f12 = NameSdlKey(SDL_SCANCODE_F12, mod);
    EXPECT_TRUE(f12.pictureKey) << mod;
    EXPECT_FALSE(f12.key.has_value()) << mod;
    EXPECT_EQ(f12.letter, 0) << mod;
  }

  // A keypad key is a cursor key held back for the host, except with Ctrl
  // or Alt, when it does nothing.
  const SdlKey kp7 = NameSdlKey(SDL_SCANCODE_KP_7, KMOD_NONE);
  EXPECT_TRUE(kp7.keypadCursor);
  ASSERT_TRUE(kp7.key.has_value());
  EXPECT_EQ(*kp7.key, PcKey::kHome);
  const SdlKey ctrlKp7 = NameSdlKey(SDL_SCANCODE_KP_7, KMOD_LCTRL);
  EXPECT_FALSE(ctrlKp7.keypadCursor);
  EXPECT_FALSE(ctrlKp7.key.has_value());

  const SdlKey q = NameSdlKey(SDL_SCANCODE_Q, KMOD_RALT);
  EXPECT_EQ(q.letter, 'q');
  EXPECT_TRUE(q.mods.alt);
  EXPECT_EQ(NameSdlKey(SDL_SCANCODE_1, KMOD_NONE).letter, 0);
  const SdlKey pause = NameSdlKey(SDL_SCANCODE_PAUSE, KMOD_RCTRL);
  ASSERT_TRUE(pause.key.has_value());
  EXPECT_EQ(PressKey(*pause.key, pause.mods), KeyResult::kBreak);
}
#endif

}  // namespace
}  // namespace trig
