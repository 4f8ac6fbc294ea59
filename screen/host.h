// SPDX-License-Identifier: GPL-3.0-or-later
// The one seam between the course and the machine it runs on.
//
// The course is plain sequential code that blocks in key reads and pauses.
// Those two waits, and the speaker, are the only things a host provides; the
// screen itself is the display model (display.h), which a host reads to
// present it. Nothing else in the program waits, reads a clock or touches a
// device, so a host may be a window (SDL), a headless script runner, or a
// browser page that yields inside the waits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trig {

class Host {
 public:
  virtual ~Host() = default;

  // The program needs a key and none is queued. Block until at least one key
  // (PushKey, PushExtendedKey) or a break request (RequestBreak) has arrived,
  // presenting the screen meanwhile. May throw ProgramExit (window closed,
  // script used up).
  virtual void WaitForKey() = 0;

  // Wait `ms` milliseconds, presenting the screen; keys that arrive
  // meanwhile are queued for later reads.
  virtual void Pause(int ms) = 0;

  // Wait `ms` milliseconds or until a key arrives, whichever comes first.
  // The default waits in steps of a twentieth of a second, so that a host
  // whose pauses take keys in (the window, the browser) ends at the first
  // key; a host whose keys come only when the program waits for one (a key
  // script) waits the whole time.
  virtual void PauseUntilKey(int ms);
  // A frame of an animation that has no pause of its own (the opening
  // sweep): present the screen and let about `ms` milliseconds pass, so the
  // student sees it move. Keys that arrive meanwhile are queued. Hosts
  // without real time do nothing here.
  virtual void AnimationFrame(int ms) { (void)ms; }

  // Start the speaker at `hz` Hertz until Silence.
  virtual void Tone(int hz) = 0;
  virtual void Silence() = 0;

  // The program has ended with `status`; last chance to present or record.
  virtual void Finish(int status) { (void)status; }
};

// The host in force; the layer's waits go through it. Without one (unit
// tests), waits return at once and a key read with nothing queued ends the
// program with status 3.
void SetHost(Host* host);
Host* CurrentHost();

// The program's exit statuses.
namespace exit_status {
inline constexpr int kNormal = 0;        // ESC at the main menu, or the window closed
inline constexpr int kFailure = 1;       // no window could be opened
inline constexpr int kUsage = 2;         // a bad command line
inline constexpr int kOutputFailed = 2;  // a headless shot or event that could not be written
inline constexpr int kScriptEnded = 3;   // the keys of a script (or a test) ran out
inline constexpr int kBreak = 255;       // Ctrl+Break
}  // namespace exit_status

// Thrown to end the program with an exit status; caught by RunProgram.
struct ProgramExit {
  int status;
};

// Sets `host` as the host in force for as long as the guard lives, and puts
// the one before back when it ends, even when a test's assertion returns
// early or an exception passes through.
class ScopedHost {
 public:
  explicit ScopedHost(Host& host) : previous_(CurrentHost()) { SetHost(&host); }
  ~ScopedHost() { SetHost(previous_); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  Host* previous_;
};

// ---- The key queue, fed by hosts ----------------------------------------

// An ordinary key with its PC code (1 to 255).
void PushKey(uint8_t code);
// A function, cursor or Alt key: the PC sends 0 and then its scan code.
void PushExtendedKey(uint8_t scan);
// Ctrl+Break: acted on at the next key read or text output.
void RequestBreak();
bool KeyPending();
// How many codes wait in the queue (an extended key counts two).
size_t PendingKeyCount();
void ClearKeys();
bool BreakRequested();

// Scan codes of the extended keys the course knows.
namespace scan {
inline constexpr uint8_t kF1 = 59;  // F2 to F10 are 60 to 68
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
// The scan code of the letter key 'a' to 'z' (for Alt+letter), or 0.
uint8_t ForLetter(char letter);
// The scan code of F1 to F10 (n = 1 to 10): 59 to 68, and with Shift, Ctrl
// or Alt the PC's 84, 94 or 104 onwards.
uint8_t ForFunctionKey(int n, bool shift, bool ctrl, bool alt);
}  // namespace scan

}  // namespace trig
