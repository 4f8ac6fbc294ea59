#include "hosts/headless/headless_host.h"

#include <cstdio>
#include <map>

#include "hosts/headless/png_writer.h"
#include "screen/display.h"
#include "screen/pc_keys.h"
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
  if (!cp862::DecodeUtf8(script, cps)) {
    error = "the key script is not valid UTF-8";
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
        error = "unknown key name <" + name + "> in the key script";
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
      error = "the key '" + ch + "' has no code in code page 862";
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

HeadlessHost::HeadlessHost(std::vector<ScriptKey> keys, std::string shotDir, std::string eventsPath)
    : keys_(std::move(keys)), shotDir_(std::move(shotDir)) {
  if (!eventsPath.empty()) {
    events_.open(eventsPath, std::ios::out | std::ios::trunc);
    if (!events_) error_ = "cannot write the events file " + eventsPath;
    logEvents_ = static_cast<bool>(events_);
  }
}

void HeadlessHost::Shot() {
  if (keepShots_) keptShots_.push_back(Screen());
  if (shotDir_.empty()) {
    ++shotIndex_;
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%04d", shotIndex_++);
  const std::string base = shotDir_ + name;
  std::string pngError;
  if (!WritePng(base + ".png", Render(Screen()), pngError) && error_.empty()) {
    error_ = "cannot write " + base + ".png: " + pngError;
  }
  std::ofstream txt(base + ".txt", std::ios::out | std::ios::trunc | std::ios::binary);
  txt << (logicalText_ ? ReadingText(Screen()) : ScreenText(Screen()));
  if (!txt && error_.empty()) error_ = "cannot write " + base + ".txt";
}

void HeadlessHost::Event(const std::string& what) {
  eventLog_.push_back(std::to_string(clockMs_) + ' ' + what);
  if (!logEvents_) return;
  events_ << eventLog_.back() << '\n';
  events_.flush();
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
  Shot();
  Event("exit " + std::to_string(status));
}

}  // namespace trig
