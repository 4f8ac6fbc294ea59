// SPDX-License-Identifier: GPL-3.0-or-later
// The headless host: no window and no real waiting. Keys come from a
// script, time is a virtual millisecond clock that only pauses advance, and
// the screen is written out as PNG and text shots at every wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/display.h"
#include "screen/host.h"

namespace trig {

// One key of a script: an ordinary code, an extended key, or Ctrl+Break.
struct ScriptKey {
  enum class Kind { kCode, kExtended, kBreak } kind = Kind::kCode;
  uint8_t code = 0;  // the PC code, or the scan code of an extended key
  bool operator==(const ScriptKey&) const = default;
};

// Parses a key script: each UTF-8 character other than '<' is one key with
// its own code (Hebrew letters give their code page 862 codes), and names in
// angle brackets give the others: <enter> <esc> <bksp> <tab> <f1>..<f10>
// <left> <right> <up> <down> <home> <end> <ins> <del> <pgup> <pgdn>
// <ctrl-a>..<ctrl-z> <alt-a>..<alt-z> <break> <lt>. On an unknown name or a
// character the code page lacks, returns nullopt with a message in `error`.
std::optional<std::vector<ScriptKey>> ParseKeyScript(const std::string& script, std::string& error);

// Puts one script key on the key queue (or requests the break).
void PushScriptKey(const ScriptKey& key);

class HeadlessHost : public Host {
 public:
  // `shotDir` and `eventsPath` may be empty: no shots, no event log. The
  // shot folder is locked for this run (a second run into it is refused),
  // the shots of an earlier run (NNNN.png and NNNN.txt) and the
  // temporaries of a stopped one are removed from it, and the events file
  // is started afresh (a FIFO only if a program reads it already); check
  // ok() before running the program.
  HeadlessHost(std::vector<ScriptKey> keys, std::string shotDir, std::string eventsPath);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void WaitForKey() override;
  void Pause(int ms) override;
  // Keys come only at the script's waits: the whole pause goes by.
  void PauseUntilKey(int ms) override { Pause(ms); }
  void Tone(int hz) override;
  void Silence() override;
  void Finish(int status) override;

  // False when the host could not start, or when a shot or an event could
  // not be written: the first such failure ends the run with
  // exit_status::kOutputFailed, and error() says what and why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  uint64_t nowMs() const { return clockMs_; }
  int shotCount() const { return shotIndex_; }
  // PNG shots as 4:3 pictures at `scale` (screen/picture.h); 0, the
  // default, writes them at the screen's native size.
  void SetPictureScale(int scale) { pictureScale_ = scale; }
  // Text shots in logical (reading) order instead of the screen's rows.
  void WriteLogicalText(bool logical) { logicalText_ = logical; }
  // Keep a copy of the display model at every shot, for tests.
  void KeepShots(bool keep) { keepShots_ = keep; }
  const std::vector<DisplayModel>& shots() const { return keptShots_; }
  // Keep every event line too, for tests (the events file gets each line
  // as it happens, and holds none in memory).
  void KeepEvents(bool keep) { keepEvents_ = keep; }
  const std::vector<std::string>& events() const { return keptEvents_; }

 private:
  bool OpenShotFolder();
  void OpenEvents();
  void Shot();
  void Event(const std::string& what);
  // Records the first failure; ends the run unless it is ending already.
  void Fail(std::string message);

  std::vector<ScriptKey> keys_;
  size_t nextKey_ = 0;
  std::string shotDir_;
  std::string eventsPath_;
  int eventsFd_ = -1;
  int dirFd_ = -1;                 // the shots folder, locked while the run lasts
  std::vector<uint8_t> pngBytes_;  // a shot's PNG, the buffer kept from shot to shot
  uint64_t clockMs_ = 0;
  int shotIndex_ = 0;
  bool finishing_ = false;
  std::string error_;
  bool logicalText_ = false;
  int pictureScale_ = 0;
  bool keepShots_ = false;
  std::vector<DisplayModel> keptShots_;
  bool keepEvents_ = false;
  std::vector<std::string> keptEvents_;
};

}  // namespace trig
