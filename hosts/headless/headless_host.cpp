// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/headless/headless_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "hosts/headless/png_writer.h"
#include "screen/display.h"
#include "screen/pc_keys.h"
#include "screen/picture.h"
#include "screen/reading_text.h"
#include "text/cp862.h"

namespace trig {

namespace {

// A PC key's meaning as a script key.
std::optional<ScriptKey> FromCodes(const PcCodes& c) {
  using K = ScriptKey::Kind;
  if (c.result == KeyResult::kBreak) return ScriptKey{K::kBreak, 0};
  if (c.result != KeyResult::kQueued) return std::nullopt;
  if (c.count == 2) return ScriptKey{K::kExtended, c.codes[1]};
  return ScriptKey{K::kCode, c.codes[0]};
}

// The named keys of a script, as the PC key rules give them.
std::optional<ScriptKey> NamedKey(const std::string& name) {
  static const std::map<std::string, PcKey> kNames = {
      {"enter", PcKey::kEnter}, {"esc", PcKey::kEscape},  {"bksp", PcKey::kBackspace}, {"tab", PcKey::kTab},
      {"left", PcKey::kLeft},   {"right", PcKey::kRight}, {"up", PcKey::kUp},          {"down", PcKey::kDown},
      {"home", PcKey::kHome},   {"end", PcKey::kEnd},     {"ins", PcKey::kIns},        {"del", PcKey::kDel},
      {"pgup", PcKey::kPgUp},   {"pgdn", PcKey::kPgDn},
  };
  if (name == "lt") return ScriptKey{ScriptKey::Kind::kCode, '<'};
  if (name == "break") return FromCodes(CodesOfKey(PcKey::kPause, KeyMods{true, false, false}));
  if (auto it = kNames.find(name); it != kNames.end()) return FromCodes(CodesOfKey(it->second, {}));
  if (name.size() >= 2 && name[0] == 'f') {
    const std::string digits = name.substr(1);
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
      const int n = std::stoi(digits);
      if (n >= 1 && n <= 10)
        return FromCodes(CodesOfKey(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1), {}));
    }
  }
  if (name.size() == 6 && name.compare(0, 5, "ctrl-") == 0 && name[5] >= 'a' && name[5] <= 'z') {
    return FromCodes(CodesOfLetterKey(name[5], KeyMods{true, false, false}));
  }
  if (name.size() == 5 && name.compare(0, 4, "alt-") == 0 && name[4] >= 'a' && name[4] <= 'z') {
    return FromCodes(CodesOfLetterKey(name[4], KeyMods{false, true, false}));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<ScriptKey>> ParseKeyScript(const std::string& script, std::string& error) {
  std::u32string cps;
  cp862::Utf8Error bad;
  if (!cp862::DecodeUtf8(script, cps, &bad)) {
    error = "the key script is not valid UTF-8: " + bad.Describe();
    return std::nullopt;
  }
  std::vector<ScriptKey> keys;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == U'<') {
      const size_t close = cps.find(U'>', i);
      if (close == std::u32string::npos) {
        error = "unclosed '<' in the key script (write <lt> for a '<' key)";
        return std::nullopt;
      }
      std::string name;
      for (size_t k = i + 1; k < close; ++k) name.push_back(static_cast<char>(cps[k] < 128 ? cps[k] : '?'));
      auto key = NamedKey(name);
      if (!key) {
        error = "unknown key name <" + cp862::EscapeControls(name) + "> in the key script";
        return std::nullopt;
      }
      keys.push_back(*key);
      i = close;
      continue;
    }
    auto code = cp862::FromUnicode(cps[i]);
    if (!code || *code == 0) {
      std::string ch;
      cp862::AppendUtf8(cps[i], ch);
      error = "the key '" + cp862::EscapeControls(ch) + "' has no code in code page 862";
      return std::nullopt;
    }
    keys.push_back({ScriptKey::Kind::kCode, *code});
  }
  return keys;
}

void PushScriptKey(const ScriptKey& key) {
  switch (key.kind) {
    case ScriptKey::Kind::kCode:
      PushKey(key.code);
      break;
    case ScriptKey::Kind::kExtended:
      PushExtendedKey(key.code);
      break;
    case ScriptKey::Kind::kBreak:
      RequestBreak();
      break;
  }
}

namespace {

// A name that a shot of ours has: four digits or more, then .png or .txt.
bool IsShotName(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos || dot < 4) return false;
  const std::string extension = name.substr(dot);
  if (extension != ".png" && extension != ".txt") return false;
  return name.find_first_not_of("0123456789") == dot;
}

// Writes all of `bytes` to `fd`; false (errno set) on a failure.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// Writes `bytes` as the new file `path`; false with the reason on a failure.
bool WriteNewFile(const std::string& path, std::string_view bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, bytes);
  const int writeError = errno;
  if (::close(fd) != 0 && written) {
    reason = std::strerror(errno);
    return false;
  }
  if (!written) reason = std::strerror(writeError);
  return written;
}

// Renames the whole file `temp` to `path`; false with the reason.
bool PlaceFile(const std::string& temp, const std::string& path, std::string& reason) {
  if (::rename(temp.c_str(), path.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

}  // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptKey> keys, std::string shotDir, std::string eventsPath)
    : keys_(std::move(keys)), shotDir_(std::move(shotDir)), eventsPath_(std::move(eventsPath)) {
  if (!shotDir_.empty()) {
    // The shots of an earlier, longer run would stand after this run's
    // last one and pass for it.
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(shotDir_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code typeError;
      if (!IsShotName(name) || it->symlink_status(typeError).type() == fs::file_type::directory) continue;
      std::error_code removeError;
      fs::remove(it->path(), removeError);
      if (removeError) {
        error_ = "cannot remove the earlier shot " + cp862::EscapeControls(it->path().string()) + ": " +
                 removeError.message();
        return;
      }
    }
    if (ec) {
      error_ = "cannot clear the shots folder " + cp862::EscapeControls(shotDir_) + ": " + ec.message();
      return;
    }
  }
  if (!eventsPath_.empty()) {
    eventsFd_ = ::open(eventsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (eventsFd_ < 0) {
      error_ =
          "cannot write the events file " + cp862::EscapeControls(eventsPath_) + ": " + std::strerror(errno);
    }
  }
}

HeadlessHost::~HeadlessHost() {
  if (eventsFd_ >= 0) ::close(eventsFd_);
}

void HeadlessHost::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  if (!finishing_) throw ProgramExit{exit_status::kOutputFailed};
}

void HeadlessHost::Shot() {
  // After a failure nothing more is written: the run is ending.
  if (!error_.empty()) return;
  if (keepShots_) keptShots_.push_back(Screen());
  if (shotDir_.empty()) {
    ++shotIndex_;
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%04d", shotIndex_++);
  // Both files are written under names no shot has, then renamed: a shot
  // that stands is a whole one, its picture and its text together.
  const std::string base = shotDir_ + "/" + name;
  const std::string png = base + ".png";
  const std::string txt = base + ".txt";
  const std::string pngTemp = shotDir_ + "/." + name + ".png.tmp";
  const std::string txtTemp = shotDir_ + "/." + name + ".txt.tmp";
  std::string reason;
  std::string failed;
  // At the screen's own size straight from the model; at a scale through
  // the picture's pixels.
  const bool pictured = pictureScale_ > 0 ? WritePng(pngTemp, RenderPicture(Screen(), pictureScale_), reason)
                                          : WritePng(pngTemp, Screen(), reason);
  if (!pictured) {
    failed = png;
  } else if (!WriteNewFile(txtTemp, logicalText_ ? ReadingText(Screen()) : ScreenText(Screen()), reason)) {
    failed = txt;
  } else if (!PlaceFile(pngTemp, png, reason)) {
    failed = png;
  } else if (!PlaceFile(txtTemp, txt, reason)) {
    failed = txt;
    ::unlink(png.c_str());
  }
  if (!failed.empty()) {
    ::unlink(pngTemp.c_str());
    ::unlink(txtTemp.c_str());
    Fail("cannot write " + cp862::EscapeControls(failed) + ": " + reason);
  }
}

void HeadlessHost::Event(const std::string& what) {
  if (eventsFd_ < 0 && !keepEvents_) return;
  const std::string line = std::to_string(clockMs_) + ' ' + what;
  if (keepEvents_) keptEvents_.push_back(line);
  if (eventsFd_ < 0) return;
  if (!WriteAll(eventsFd_, line + '\n')) {
    const std::string reason = std::strerror(errno);
    ::close(eventsFd_);
    eventsFd_ = -1;
    Fail("cannot write the events file " + cp862::EscapeControls(eventsPath_) + ": " + reason);
  }
}

void HeadlessHost::WaitForKey() {
  Shot();
  if (nextKey_ >= keys_.size()) throw ProgramExit{exit_status::kScriptEnded};
  PushScriptKey(keys_[nextKey_++]);
}

void HeadlessHost::Pause(int ms) {
  Shot();
  Event("pause " + std::to_string(ms));
  clockMs_ += static_cast<uint64_t>(ms);
}

void HeadlessHost::Tone(int hz) { Event("tone " + std::to_string(hz)); }
void HeadlessHost::Silence() { Event("silence"); }

void HeadlessHost::Finish(int status) {
  finishing_ = true;
  Shot();
  // The status the run really ends with: a failed last shot makes it one
  // of output.
  Event("exit " + std::to_string(ok() ? status : exit_status::kOutputFailed));
}

}  // namespace trig
