// SPDX-License-Identifier: GPL-3.0-or-later
// The course in a browser: the entry point of the WebAssembly build, and
// the functions the page (web/trig.js) calls.

#include <dirent.h>
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "drills/answers.h"
#include "hosts/web/browser_keys.h"
#include "hosts/web/web_host.h"
#include "pages/course.h"
#include "pages/places.h"
#include "screen/display.h"
#include "screen/reading_text.h"
#include "shell/program.h"

namespace {

trig::WebHost g_host;

// Where the student stopped, in the browser's local storage only. The
// saved text goes into `buffer` (at most `size` bytes with its end); the
// function gives its length, or -1 when there is none.
// clang-format off
EM_JS(int, trig_js_places_load, (char* buffer, int size), {
  let text = null;
  try {
    text = window.localStorage.getItem('trig-places');
  } catch (e) {
  }
  if (text === null) return -1;
  stringToUTF8(text, buffer, size);
  return lengthBytesUTF8(text);
});
EM_JS(void, trig_js_places_save, (const char* text), {
  try {
    window.localStorage.setItem('trig-places', UTF8ToString(text));
  } catch (e) {
  }
});

// The course the page's address names (?course=NAME) into `buffer`, as
// above; -1 when it names none.
EM_JS(int, trig_js_course_param, (char* buffer, int size), {
  const name = new URLSearchParams(window.location.search).get('course');
  if (name === null) return -1;
  stringToUTF8(name, buffer, size);
  return lengthBytesUTF8(name);
});
// clang-format on

// The courses this build carries: the default one, then every folder of
// /courses that holds a compiled course.
std::vector<std::string> CourseNames() {
  std::vector<std::string> names = {std::string(trig::kDefaultCourse)};
  if (DIR* dir = opendir("/courses")) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      if (access(("/courses/" + name + "/course.dat").c_str(), R_OK) == 0) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin() + 1, names.end());
  return names;
}

class LocalStoragePlaces : public trig::PlaceStore {
 public:
  std::optional<std::string> Load() override {
    std::vector<char> buffer(64 * 1024 + 2);
    const int length = trig_js_places_load(buffer.data(), static_cast<int>(buffer.size()));
    if (length < 0) return std::nullopt;
    // Longer than the buffer: cut, and found damaged below.
    std::string out(buffer.data());
    std::string error;
    if (!trig::CheckPlacesText(out, error)) {
      std::fprintf(stderr, "trig: the saved place in local storage is damaged (%s); it is ignored\n",
                   error.c_str());
      return std::nullopt;
    }
    return out;
  }
  void Save(const std::string& text) override { trig_js_places_save(text.c_str()); }
};

LocalStoragePlaces g_places;

}  // namespace

extern "C" {

// A keydown from the page; returns a trig::KeyResult.
EMSCRIPTEN_KEEPALIVE int trig_key_down(const char* key, const char* code, int mods) {
  return static_cast<int>(trig::HandleBrowserKey(key, code, static_cast<unsigned>(mods)));
}

// The frame last handed to the page, at native size, for tests and tools:
// RGBA bytes row by row, its size, and how many frames there have been.
EMSCRIPTEN_KEEPALIVE const uint8_t* trig_frame_rgba() { return g_host.rgba().data(); }
EMSCRIPTEN_KEEPALIVE int trig_frame_width() { return g_host.width(); }
EMSCRIPTEN_KEEPALIVE int trig_frame_height() { return g_host.height(); }
EMSCRIPTEN_KEEPALIVE double trig_frame_count() { return static_cast<double>(g_host.frameCount()); }

// The screen as it stands, as a reader reads it: UTF-8 lines in logical
// order, each ending in a newline. Valid until the next call.
// The courses the page can offer, one name a line, the default first.
EMSCRIPTEN_KEEPALIVE const char* trig_course_names() {
  static std::string text;
  text.clear();
  for (const std::string& name : CourseNames()) text += name + "\n";
  return text.c_str();
}

// The course's own words for the prompts by which the page tells the
// screen shown and for its verdicts, one a line, as they read: main.leave,
// section.prompt, index.leave, section.page-prompt, drill.prompt,
// drill.field, page.nav, drill.right, drill.wrong, drill.right-answer and
// drill.score-label.
EMSCRIPTEN_KEEPALIVE const char* trig_course_words() {
  static std::string text;
  text.clear();
  for (const char* key :
       {"main.leave", "section.prompt", "index.leave", "section.page-prompt", "drill.prompt", "drill.field",
        "page.nav", "drill.right", "drill.wrong", "drill.right-answer", "drill.score-label"})
    text += trig::TidyReading(trig::Course().Reading(key)) + "\n";
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* trig_reading_text() {
  static std::string text;
  text = trig::ReadingText(trig::Screen());
  return text.c_str();
}

}  // extern "C"

int main() {
  // A course that shuffles its drill questions shuffles them anew for
  // every visit of the page.
  trig::SeedQuestionDecks(static_cast<uint32_t>(emscripten_get_now() * 1000.0));
  trig::SetPlaceStore(&g_places);
  // The course the address asks for, if the build carries one of that name.
  char wanted[256];
  if (trig_js_course_param(wanted, sizeof wanted) >= 0) {
    const std::string name(wanted);
    const std::vector<std::string> names = CourseNames();
    if (std::find(names.begin(), names.end(), name) != names.end()) trig::ChooseCourse(name);
  }
  return trig::RunProgramOn(g_host);
}
