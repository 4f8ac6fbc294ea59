// SPDX-License-Identifier: GPL-3.0-or-later
// Links: trig_shell trig_headless
//
// The headless host's output: key scripts refused with the place of the
// fault, shots that are whole or absent, a shots folder used again, events
// written as they happen, and the first write that fails ending the run.
// Runs in the build folder, where txt.dat is.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "screen/host.h"
#include "shell/program.h"
#include "tests/temp_dir.h"

namespace trig {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::TempDir;

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<ScriptKey> Keys(const std::string& script) {
  std::string error;
  auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys.has_value()) << error;
  return keys.value_or(std::vector<ScriptKey>{});
}

struct ScriptRefusal {
  const char* name;
  std::string script;
  std::string message;
};

TEST(KeyScript, MalformedUtf8AndControlCharactersAreRefusedReadably) {
  const ScriptRefusal cases[] = {
      // An overlong '<' must not open a key name.
      {"overlong '<'",
       "x\xC0\xBC"
       "enter>",
       "not valid UTF-8: an overlong form (C0 BC) at byte 2"},
      // An encoded NUL must neither pass nor cut the message short.
      {"overlong NUL",
       "\xC0\x80"
       "abc",
       "an overlong form (C0 80) at byte 1"},
      {"surrogate", "ab\xED\xB0\x80", "a surrogate (U+D800 to U+DFFF) (ED B0 80) at byte 3"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "a value past U+10FFFF (F4 90 80 80) at byte 1"},
      {"cut short", "abc\xD7", "a sequence cut short (D7) at byte 4"},
      {"control character in a name", "<\x1B[2J>", "unknown key name <\\x1B[2J> in the key script"},
      {"control character as a key", "a\nb", "the key '\\n' has no code in code page 862"},
      {"C1 control as a key", "\xC2\x9B", "the key '\\u009B' has no code in code page 862"},
      {"a NUL byte as a key", std::string("a\0b", 3), "the key '\\x00' has no code in code page 862"},
  };
  for (const ScriptRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, error).has_value());
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    for (char ch : error) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20) << error;
  }
}

// A run of `script` with shots in `shots` and events in `events`.
struct HeadlessRun {
  bool started = false;  // the host could start
  int status = -1;
  std::string error;
};

HeadlessRun RunHeadless(const std::string& script, const std::string& shots, const std::string& events) {
  HeadlessHost host(Keys(script), shots, events);
  HeadlessRun run;
  run.started = host.ok();
  if (!run.started) {
    run.error = host.error();
    return run;
  }
  run.status = RunProgramOn(host);
  run.error = host.error();
  if (!host.ok()) {
    EXPECT_EQ(run.status, exit_status::kOutputFailed) << run.error;
  }
  return run;
}

TEST(HeadlessOutput, TheEventsFileGetsEveryEventAndTheRealExitStatus) {
  const std::pair<std::string, int> cases[] = {{"x<esc>", 0}, {"x", 3}, {"x<break>", 255}};
  for (const auto& [script, status] : cases) {
    SCOPED_TRACE(script);
    TempDir dir("headless");
    const HeadlessRun run = RunHeadless(script, "", dir / "events");
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.status, status);
    const std::vector<std::string> lines = Lines(ReadAll(dir / "events"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "0 pause 3000");
    EXPECT_EQ(lines.back(), "3000 exit " + std::to_string(status));
  }
}

// Reads the events file whenever the program waits for a key.
class EventsReadingHost : public HeadlessHost {
 public:
  explicit EventsReadingHost(std::string events)
      : HeadlessHost(Keys("x"), "", events), events_(std::move(events)) {}
  void WaitForKey() override {
    seen.push_back(ReadAll(events_));
    HeadlessHost::WaitForKey();
  }
  std::vector<std::string> seen;

 private:
  std::string events_;
};

TEST(HeadlessOutput, EventsAreInTheFileAsSoonAsTheyHappen) {
  TempDir dir("headless");
  EventsReadingHost host(dir / "events");
  ASSERT_TRUE(host.ok()) << host.error();
  RunProgramOn(host);
  // At the course description, the title's pause is already written.
  ASSERT_GE(host.seen.size(), 1u);
  EXPECT_EQ(host.seen[0], "0 pause 3000\n");
  EXPECT_TRUE(host.events().empty()) << "the host keeps no events unless asked";
}

TEST(HeadlessOutput, AnEventsFileThatCannotTakeTheEventsEndsTheRunWithStatus2) {
  const HeadlessRun full = RunHeadless("x<esc>", "", "/dev/full");
  ASSERT_TRUE(full.started) << full.error;
  EXPECT_EQ(full.status, exit_status::kOutputFailed);
  EXPECT_EQ(full.error, std::string("cannot write the events file /dev/full: ") + std::strerror(ENOSPC));

  TempDir dir("headless");
  const HeadlessRun missing = RunHeadless("x<esc>", "", dir / "no/such/folder/events");
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find(std::strerror(ENOENT)), std::string::npos) << missing.error;
}

TEST(HeadlessOutput, AReusedShotsFolderLosesOnlyTheEarlierShots) {
  TempDir fresh;
  fs::create_directory(fresh / "shots");
  const HeadlessRun freshRun = RunHeadless("", fresh / "shots", "");
  ASSERT_EQ(freshRun.status, 3) << freshRun.error;
  const std::vector<std::string> shots = Listing(fresh / "shots");
  // The title's pause, the description's wait and the end: three shots.
  ASSERT_EQ(shots, (std::vector<std::string>{"0000.png", "0000.txt", "0001.png", "0001.txt", "0002.png",
                                             "0002.txt"}));

  TempDir used;
  fs::create_directory(used / "shots");
  // An earlier, longer run, and files that are not shots of ours.
  for (const char* name : {"0000.png", "0001.txt", "0002.png", "0002.txt", "0150.png", "12345.txt"}) {
    std::ofstream(used.path() / "shots" / name) << "from an earlier run";
  }
  const std::vector<std::string> others = {"0001.png.bak", "123.png", "abcd.png", "notes.txt", "0003.PNG"};
  for (const std::string& name : others) std::ofstream(used.path() / "shots" / name) << "keep";
  fs::create_directory(used.path() / "shots" / "0004.png");

  const HeadlessRun again = RunHeadless("", used / "shots", "");
  ASSERT_EQ(again.status, 3) << again.error;
  std::vector<std::string> expected = shots;
  expected.insert(expected.end(), others.begin(), others.end());
  expected.push_back("0004.png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(used / "shots"), expected);
  for (const std::string& name : shots) {
    EXPECT_EQ(ReadAll(used.path() / "shots" / name), ReadAll(fresh.path() / "shots" / name)) << name;
  }
  for (const std::string& name : others) EXPECT_EQ(ReadAll(used.path() / "shots" / name), "keep");
}

TEST(HeadlessOutput, ShotsThatCannotBeWrittenEndTheRunAndLeaveNoPartOfAFile) {
  // The file size limit stops every write past 64 bytes, as a full disk
  // would (tests/full_disk_test.sh runs out of room for real on a small
  // tmpfs); the first shot's picture is longer than that, if not by much.
  TempDir dir("headless");
  fs::create_directory(dir / "shots");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousAction {};
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  rlimit previousLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  rlimit small = previousLimit;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const HeadlessRun run = RunHeadless("x<esc>", dir / "shots", dir / "events");
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  sigaction(SIGXFSZ, &previousAction, nullptr);

  ASSERT_TRUE(run.started) << run.error;
  EXPECT_EQ(run.status, exit_status::kOutputFailed);
  EXPECT_NE(run.error.find("cannot write " + (dir / "shots/0000.png")), std::string::npos) << run.error;
  EXPECT_NE(run.error.find(std::strerror(EFBIG)), std::string::npos) << run.error;
  // Not a byte of the shot that failed, nor its temporary file.
  EXPECT_EQ(Listing(dir / "shots"), std::vector<std::string>{});
  // The run ended at the first failure, and says so.
  EXPECT_EQ(ReadAll(dir / "events"), "0 exit 2\n");
}

}  // namespace
}  // namespace trig
