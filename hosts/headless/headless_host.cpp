// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/headless/headless_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
      for (size_t k = i + 1; k < close; ++k) cp862::AppendUtf8(cps[k], name);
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
bool IsShotName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos || dot < 4) return false;
  const std::string_view extension = name.substr(dot);
  if (extension != ".png" && extension != ".txt") return false;
  return name.find_first_not_of("0123456789") == dot;
}

// The name a shot is written under before it is renamed: ".0007.png.1234.tmp"
// (1234 the process), or as older runs named it, ".0007.png.tmp".
bool IsShotTemporaryName(std::string_view name) {
  constexpr std::string_view kTmp = ".tmp";
  if (name.size() < 1 + 4 + 4 + kTmp.size() || name[0] != '.' ||
      name.substr(name.size() - kTmp.size()) != kTmp)
    return false;
  name.remove_prefix(1);
  name.remove_suffix(kTmp.size());
  const size_t shotEnd = name.find('.', name.find('.') + 1);
  if (!IsShotName(name.substr(0, shotEnd))) return false;
  if (shotEnd == std::string_view::npos) return true;
  const std::string_view process = name.substr(shotEnd + 1);
  return !process.empty() && process.find_first_not_of("0123456789") == std::string_view::npos;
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

// Writes `bytes` as the new file `name` in the folder `dir`: made here and
// now (never an existing file, never through a link); false with the
// reason on a failure.
bool WriteNewFileAt(int dir, const std::string& name, std::string_view bytes, std::string& reason) {
  const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

// What stands at `name` in `dir` if it is something a shot may not
// replace (a link, a folder, a device...), else empty.
std::string NotAFileAt(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  return "not a regular file";
}

}  // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptKey> keys, std::string shotDir, std::string eventsPath)
    : keys_(std::move(keys)), shotDir_(std::move(shotDir)), eventsPath_(std::move(eventsPath)) {
  if (!shotDir_.empty() && !OpenShotFolder()) return;
  if (!eventsPath_.empty()) OpenEvents();
}

bool HeadlessHost::OpenShotFolder() {
  const std::string shown = cp862::EscapeControls(shotDir_);
  dirFd_ = ::open(shotDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) {
    error_ = "cannot open the shots folder " + shown + ": " + std::strerror(errno);
    return false;
  }
  // One run at a time in a folder: the run holds a lock on the folder
  // itself until it ends (however it ends), and a second run is refused.
  if (::flock(dirFd_, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno == EWOULDBLOCK ? "the shots folder " + shown + " is in use by another run"
                                  : "cannot lock the shots folder " + shown + ": " + std::strerror(errno);
    return false;
  }
  // The shots of an earlier, longer run would stand after this run's last
  // one and pass for it; the temporaries of a run that was stopped are
  // litter. Nothing else is touched: a link or anything but a file under a
  // shot's name stays, and the shot that would go there is refused.
  DIR* listing = ::fdopendir(::dup(dirFd_));
  if (listing == nullptr) {
    error_ = "cannot clear the shots folder " + shown + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> earlier;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (IsShotName(name) || IsShotTemporaryName(name)) earlier.emplace_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : earlier) {
    struct stat st {};
    if (::fstatat(dirFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !(S_ISLNK(st.st_mode) && IsShotTemporaryName(name))) continue;
    if (::unlinkat(dirFd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      error_ = "cannot remove the earlier shot " + cp862::EscapeControls(shotDir_ + "/" + name) + ": " +
               std::strerror(errno);
      return false;
    }
  }
  return true;
}

void HeadlessHost::OpenEvents() {
  const std::string shown = cp862::EscapeControls(eventsPath_);
  // Non-blocking, so that a FIFO with no reader is refused at once instead
  // of holding up the start; the writes after it block as usual.
  eventsFd_ = ::open(eventsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (eventsFd_ < 0) {
    error_ = errno == ENXIO ? "the events file " + shown + " is a FIFO that no program is reading"
                            : "cannot write the events file " + shown + ": " + std::strerror(errno);
    return;
  }
  const int flags = ::fcntl(eventsFd_, F_GETFL);
  if (flags < 0 || ::fcntl(eventsFd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error_ = "cannot write the events file " + shown + ": " + std::strerror(errno);
  }
}

HeadlessHost::~HeadlessHost() {
  if (eventsFd_ >= 0) ::close(eventsFd_);
  if (dirFd_ >= 0) ::close(dirFd_);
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
  // Both files are written under names of this process that no shot has,
  // then renamed: a shot that stands is a whole one, its picture and its
  // text together.
  const std::string png = std::string(name) + ".png";
  const std::string txt = std::string(name) + ".txt";
  const std::string process = "." + std::to_string(::getpid()) + ".tmp";
  const std::string pngTemp = "." + png + process;
  const std::string txtTemp = "." + txt + process;
  std::string reason;
  std::string failed;
  // At the screen's own size straight from the model; at a scale a row at
  // a time, never the whole picture in memory.
  const bool encoded = pictureScale_ > 0 ? EncodePng(Screen(), pictureScale_, pngBytes_, reason)
                                         : EncodePng(Screen(), pngBytes_, reason);
  const std::string_view pngData(reinterpret_cast<const char*>(pngBytes_.data()), pngBytes_.size());
  if (std::string what = NotAFileAt(dirFd_, png); !what.empty()) {
    failed = png;
    reason = what + ", not a shot";
  } else if (what = NotAFileAt(dirFd_, txt); !what.empty()) {
    failed = txt;
    reason = what + ", not a shot";
  } else if (!encoded || !WriteNewFileAt(dirFd_, pngTemp, pngData, reason)) {
    failed = png;
  } else if (!WriteNewFileAt(dirFd_, txtTemp, logicalText_ ? ReadingText(Screen()) : ScreenText(Screen()),
                             reason)) {
    failed = txt;
  } else if (::renameat(dirFd_, pngTemp.c_str(), dirFd_, png.c_str()) != 0) {
    reason = std::strerror(errno);
    failed = png;
  } else if (::renameat(dirFd_, txtTemp.c_str(), dirFd_, txt.c_str()) != 0) {
    reason = std::strerror(errno);
    failed = txt;
    ::unlinkat(dirFd_, png.c_str(), 0);
  }
  if (!failed.empty()) {
    ::unlinkat(dirFd_, pngTemp.c_str(), 0);
    ::unlinkat(dirFd_, txtTemp.c_str(), 0);
    Fail("cannot write " + cp862::EscapeControls(shotDir_ + "/" + failed) + ": " + reason);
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
