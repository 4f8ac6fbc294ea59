// SPDX-License-Identifier: GPL-3.0-or-later
// The window host on SDL2.
//
// Everything happens inside the three waits (WaitForKey, Pause,
// AnimationFrame): they present the screen when something changed, blink
// the text cursor, turn SDL events into PC key codes and close an idle
// audio device. There are no threads or timers of our own, so a browser
// build can follow the same pattern by yielding in the waits.
//
// Presenting draws the screen straight into the window's own pixels (SDL's
// window surface, which on X11 is shared memory the server reads), and only
// what changed: the frame tracker says which cells of the model changed,
// those are turned into colour indices, the window pixels they reach are
// drawn from them (hosts/window/scaler.h) and only that rectangle is handed
// to the display. The text cursor is an overlay drawn over the picture as
// it is made, so a blink redraws the few window pixels of its underline.
// Where the platform has no window surface, a renderer with one streaming
// texture of the window's size takes its place.

#include "hosts/window/window_host.h"

#include <SDL.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/window/picture_file.h"
#include "hosts/window/scaler.h"
#include "hosts/window/sdl_keys.h"
#include "screen/display.h"
#include "screen/frame_tracker.h"
#include "screen/icon.h"
#include "screen/pc_keys.h"
#include "screen/picture.h"
#include "text/cp862.h"

namespace trig {

namespace {

// Why no window could be opened when SDL reached no display: the displays
// the environment names, which could not be reached, or that it names none.
std::string NoDisplayMessage() {
  std::string tried;
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    tried += (tried.empty() ? "" : " or ") + std::string("the display ") + cp862::EscapeControls(value) +
             " (" + variable + ")";
  }
  if (tried.empty()) return "no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
  return "cannot reach " + tried;
}

// The text cursor blinks about 3.75 times a second: on for 400/3 ms, off
// for as long, on a free-running clock like the display adapter's.
constexpr uint64_t kBlinkHalfPeriodNumerator = 400;  // ms, over 3
constexpr uint64_t kBlinkHalfPeriodDenominator = 3;

// The audio device is closed once it has been silent this long, because an
// open device wakes its thread once per buffer even when it plays nothing.
constexpr uint64_t kAudioIdleCloseMs = 1000;
// Tone start and stop are ramped over this long, which avoids clicks.
constexpr double kRampSeconds = 0.004;
// A modest square wave: a quarter of full scale.
constexpr double kToneAmplitude = 0.25 * 32767.0;

// The window system scales the icon to the sizes it shows (title bar, task
// switcher); 64 pixels gives them enough to work from.
constexpr int kWindowIconSize = 64;

// The state shared with SDL's audio thread; guarded by SDL_LockAudioDevice.
struct Voice {
  double phase = 0.0;   // 0 to 1 within one period
  double step = 0.0;    // phase advance per sample
  double level = 0.0;   // current amplitude, 0 to 1
  double target = 0.0;  // amplitude the ramp moves towards
  double ramp = 0.0;    // level change per sample
};

void FillAudio(void* userdata, Uint8* stream, int len) {
  auto* voice = static_cast<Voice*>(userdata);
  auto* out = reinterpret_cast<Sint16*>(stream);
  const int samples = len / static_cast<int>(sizeof(Sint16));
  for (int i = 0; i < samples; ++i) {
    if (voice->level < voice->target) {
      voice->level = std::min(voice->target, voice->level + voice->ramp);
    } else if (voice->level > voice->target) {
      voice->level = std::max(voice->target, voice->level - voice->ramp);
    }
    if (voice->level <= 0.0) {
      out[i] = 0;
      continue;
    }
    const double square = voice->phase < 0.5 ? 1.0 : -1.0;
    out[i] = static_cast<Sint16>(std::lround(square * voice->level * kToneAmplitude));
    voice->phase += voice->step;
    if (voice->phase >= 1.0) voice->phase -= std::floor(voice->phase);
  }
}

// True if `path` names something that exists.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Makes the pages of a new window surface's pixels (fresh shared memory on
// X11) present at once, in one call: the first frame writes every one of
// them, and faulting them in one at a time as the scaler reaches them took
// as long as drawing the frame. Only a hint: where it is refused, the pages
// come as they are first written.
void PrefaultPixels(const SDL_Surface* s) {
#ifdef MADV_POPULATE_WRITE
  const long page = sysconf(_SC_PAGESIZE);
  if (s == nullptr || s->pixels == nullptr || page <= 0) return;
  const auto start = reinterpret_cast<uintptr_t>(s->pixels);
  const uintptr_t first = start & ~static_cast<uintptr_t>(page - 1);
  const uintptr_t end = start + static_cast<uintptr_t>(s->pitch) * static_cast<uintptr_t>(s->h);
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)s;
#endif
}

// What SDL and the libraries under it would set up before the first frame
// that the course has no use for, left out (most of SDL's start-up time on
// X11 went to these, measured under Xvfb). Each is set only where the user
// has not set it, so that anyone who needs one has it back.
void PrepareSdlStartUp() {
  // The window's class, as the desktop entry's StartupWMClass names it, so
  // that a dock ties the window to its launcher whatever the program file
  // is called.
  setenv("SDL_VIDEO_X11_WMCLASS", "trig", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "trig", 0);
  // The X input method reads and parses the locale's whole table of
  // compose sequences (thousands of lines: about half of SDL_Init) before
  // the window opens. The course types digits, signs and Hebrew letters,
  // which come from the keyboard layout, never from a compose sequence; a
  // compose file of the user's own (~/.XCompose) is still read.
  const char* home = std::getenv("HOME");
  if (std::getenv("XCOMPOSEFILE") == nullptr &&
      (home == nullptr || !Exists(std::string(home) + "/.XCompose"))) {
    setenv("XCOMPOSEFILE", "/dev/null", 0);
  }
  // SDL connects to the session's D-Bus as it starts. Where there is no
  // session bus, D-Bus would try to start one for the display
  // (dbus-launch --autolaunch), a process spawned for nothing and possibly
  // a bus left running after the course.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr &&
      (runtime == nullptr || !Exists(std::string(runtime) + "/bus"))) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  }
  // A course may let the screen saver come: SDL stops it by default, which
  // costs a request to the X server and a call over D-Bus at start-up.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

}  // namespace

struct WindowHost::Impl {
  std::string error;
  bool sdlUp = false;
  SDL_Window* window = nullptr;
  bool fullscreen = false;
  bool closed = false;

  // Where the picture goes: the window surface, as SDL last gave it (it
  // makes a new one when the window's size changes), with `canvas`, a
  // 32-bit surface of the same size, in between only when the window's
  // pixels are of another kind; or the renderer and its streaming texture.
  SDL_Surface* surface = nullptr;
  SDL_Surface* canvas = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int outputW = 0, outputH = 0;
  WindowPalette palette{};  // the CGA colours as the output's pixel values
  uint32_t black = 0;

  // The model's picture as CGA colour indices, and how it is scaled.
  std::vector<uint8_t> indices;
  Scaler scaler;
  FrameTracker tracker;
  // The cursor's underline as the window shows it, if it does.
  std::optional<Overlay> shownCursor;
  bool drawAll = true;  // the whole window must be drawn again
  bool showAll = true;  // and handed to the display in full

  // A keypad key's cursor key, until the next event shows that the key
  // did not type a digit instead.
  std::optional<PcKey> heldKeypadKey;

  // Sound.
  SDL_AudioDeviceID audio = 0;
  Voice voice;
  int audioRate = 0;
  bool audioWanted = false;  // a tone is sounding
  uint64_t silentSince = 0;  // when the last Silence came
  bool triedDummyAudio = false;
  bool audioUnavailable = false;
  bool audioWarned = false;

  // The picture key.
  std::function<bool(const RgbImage&, std::vector<uint8_t>&, std::string&)> savePicture;

  // The window is mapped with its first frame already drawn, and its icon
  // set once that frame is shown.
  bool shown = false;
  bool iconSet = false;

  bool Open(const WindowOptions& options);
  void SetIcon();
  void Close();
  void SavePicture();

  // ---- Presenting ----
  static bool CursorOn(uint64_t now);
  static uint64_t NextBlink(uint64_t now);
  bool EnsureOutput();
  bool MapPalette(const SDL_PixelFormat* format);
  void Show();
  void Present(bool force);

  // ---- Events and keys ----
  void HandleEvent(const SDL_Event& e);
  void FlushHeldKeypadKey();
  void HandleKeyDown(const SDL_KeyboardEvent& k);
  void HandleText(const char* utf8);
  void WaitUntil(std::optional<uint64_t> deadline);
  int WaitTimeout(uint64_t now, std::optional<uint64_t> deadline) const;

  // ---- Sound ----
  bool OpenAudio();
  void CloseAudio();
  void MaybeCloseIdleAudio(uint64_t now);
  void WarnNoSound(const char* why);
};

// ---- Opening and closing ------------------------------------------------

// The same icon the desktop shows for the program, drawn by the same code;
// a window without one is no failure, so a problem here is only skipped.
void WindowHost::Impl::SetIcon() {
  const RgbImage icon = DrawIcon(kWindowIconSize);
  SDL_Surface* iconSurface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32,
      icon.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
  if (iconSurface == nullptr) return;
  SDL_SetWindowIcon(window, iconSurface);
  SDL_FreeSurface(iconSurface);
}

bool WindowHost::Impl::Open(const WindowOptions& options) {
  // With framebuffer acceleration off, the window surface is the window
  // system's own buffer (shared memory on X11), not a texture of an OpenGL
  // renderer: that would load a software OpenGL stack (dozens of threads,
  // ~100 MB, a quarter of a second to the first frame). A renderer, only
  // where there is no window surface, is SDL's software one where it can be.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  PrepareSdlStartUp();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL_Init: ") + SDL_GetError();
    return false;
  }
  sdlUp = true;
  // With no display to reach, SDL falls back to its invisible offscreen
  // driver, where the program would wait for keys that cannot come (and
  // poll for them). Only someone who asks for such a driver gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string driverName = driver != nullptr ? driver : "";
  if (driverName == "offscreen" || driverName == "dummy" || driverName == "evdev") {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked == nullptr || std::string(asked).find(driverName) == std::string::npos) {
      error = NoDisplayMessage();
      return false;
    }
  }

  // Hidden until its first frame is drawn (Show): mapped at once, it
  // would show the display's black (or whatever lay under it) while the
  // course loads and the frame is drawn, and the display would clear and
  // expose it for nothing.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  fullscreen = options.fullscreen;
  savePicture = options.savePicture;
  window = SDL_CreateWindow("Trigonometry", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            std::max(1, options.width), std::max(1, options.height), flags);
  if (window == nullptr) {
    error = std::string("SDL_CreateWindow: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, kGfxWidth, kGfxWidth * 3 / 4);
  // The window's own pixels where the platform has them; else a renderer.
  if (!options.renderer) surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
      error = std::string("SDL_CreateRenderer: ") + SDL_GetError();
      return false;
    }
  }
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  // Text input is on from SDL_Init on a desktop; asked for all the same,
  // for the platforms where it is not.
  SDL_StartTextInput();
  return true;
}

void WindowHost::Impl::Close() {
  CloseAudio();
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
  if (canvas != nullptr) SDL_FreeSurface(canvas);
  canvas = nullptr;
  surface = nullptr;  // the window's own, freed with it
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  renderer = nullptr;
  window = nullptr;
  if (sdlUp) SDL_Quit();
  sdlUp = false;
}

// ---- Presenting ---------------------------------------------------------

bool WindowHost::Impl::CursorOn(uint64_t now) {
  return (now * kBlinkHalfPeriodDenominator / kBlinkHalfPeriodNumerator) % 2 == 0;
}

uint64_t WindowHost::Impl::NextBlink(uint64_t now) {
  const uint64_t halves = now * kBlinkHalfPeriodDenominator / kBlinkHalfPeriodNumerator + 1;
  // The first millisecond at which the phase has changed.
  return (halves * kBlinkHalfPeriodNumerator + kBlinkHalfPeriodDenominator - 1) / kBlinkHalfPeriodDenominator;
}

// The CGA colours and black as pixel values of `format`; false unless it
// has four bytes a pixel with a byte for each colour, which Scaler needs.
bool WindowHost::Impl::MapPalette(const SDL_PixelFormat* format) {
  auto byteMask = [](Uint32 mask) {
    return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
  };
  if (format == nullptr || format->BytesPerPixel != 4 || !byteMask(format->Rmask) ||
      !byteMask(format->Gmask) || !byteMask(format->Bmask)) {
    return false;
  }
  for (size_t c = 0; c < palette.size(); ++c) {
    const uint32_t rgb = kCgaRgb[c];
    palette[c] = SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                            static_cast<Uint8>(rgb));
  }
  black = SDL_MapRGB(format, 0, 0, 0);
  return true;
}

// Makes the output fit the window's current size, noting when it must be
// drawn again in full; false if it cannot be had.
bool WindowHost::Impl::EnsureOutput() {
  if (renderer == nullptr) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr || s->w <= 0 || s->h <= 0) return false;
    if (s != surface || s->w != outputW || s->h != outputH || drawAll) {
      if (s != surface || s->w != outputW || s->h != outputH) PrefaultPixels(s);
      surface = s;
      outputW = s->w;
      outputH = s->h;
      if (canvas != nullptr) SDL_FreeSurface(canvas);
      canvas = nullptr;
      if (!MapPalette(s->format)) {
        // Not a kind of pixel Scaler writes: draw into a 32-bit surface and
        // let SDL convert each rectangle on its way to the window.
        canvas = SDL_CreateRGBSurfaceWithFormat(0, outputW, outputH, 32, SDL_PIXELFORMAT_RGB888);
        if (canvas == nullptr || !MapPalette(canvas->format)) return false;
      }
      drawAll = true;
    }
    return true;
  }
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  if (texture == nullptr || w != outputW || h != outputH) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (texture == nullptr) return false;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    const bool mapped = MapPalette(format);
    SDL_FreeFormat(format);
    if (!mapped) return false;
    outputW = w;
    outputH = h;
    drawAll = true;
  }
  return true;
}

// Maps the window, the first time only: just before its first frame is
// handed to the display, so that the window appears with it. A window whose
// output cannot be had is shown all the same, to be seen and closed.
void WindowHost::Impl::Show() {
  if (shown) return;
  shown = true;
  SDL_ShowWindow(window);
}

// Shows the model: draws what changed since the last time and the cursor's
// blink, everything after a resize; hands the display only the rectangles
// drawn, or the whole window after an exposure or with `force`.
void WindowHost::Impl::Present(bool force) {
  if (window == nullptr || closed) return;
  if (!EnsureOutput()) {
    Show();
    return;
  }
  const DisplayModel& m = Screen();
  const int sw = m.mode == Mode::kText ? kTextCols * 8 : kGfxWidth;
  const int sh = kRows * 8;
  if (scaler.sourceW() != sw || scaler.sourceH() != sh || scaler.windowW() != outputW ||
      scaler.windowH() != outputH) {
    scaler.Configure(sw, sh, outputW, outputH);
    drawAll = true;
  }
  if (drawAll) tracker.Invalidate();

  // What to draw: the window pixels the changed cells reach, and those of
  // the underline where it was and where it is now.
  std::vector<PixelRect> areas;
  const FrameTracker::Changes changes = tracker.Check(m);
  if (changes.pixels) {
    const CellRect& c = changes.cells;
    RenderIndexedInto(m, c, indices);
    areas.push_back(
        scaler.Reach({c.col0 * 8, c.row0 * 8, (c.col1 - c.col0 + 1) * 8, (c.row1 - c.row0 + 1) * 8}));
  }
  const CursorCell cursor = CursorOf(m);
  std::optional<Overlay> underline;
  if (cursor.visible && CursorOn(SDL_GetTicks64())) {
    // The cell's last two pixel rows, in its foreground colour.
    underline = Overlay{{(cursor.col - 1) * 8, (cursor.row - 1) * 8 + 6, 8, 2},
                        static_cast<uint8_t>(cursor.attr & 15)};
  }
  const bool cursorChanged =
      underline.has_value() != shownCursor.has_value() ||
      (underline && (underline->area != shownCursor->area || underline->colour != shownCursor->colour));
  if (cursorChanged) {
    if (shownCursor) areas.push_back(scaler.Reach(shownCursor->area));
    if (underline) areas.push_back(scaler.Reach(underline->area));
  }
  if (drawAll) areas.assign(1, scaler.content());
  std::erase_if(areas, [](const PixelRect& r) { return r.empty(); });
  const bool showWhole = drawAll || showAll || force;
  tracker.Presented(m);
  shownCursor = underline;
  if (areas.empty() && !showWhole) return;

  const Overlay* overlay = underline ? &*underline : nullptr;
  if (renderer == nullptr) {
    SDL_Surface* target = canvas != nullptr ? canvas : surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
      drawAll = true;  // try again, all of it, next time
      Show();
      return;
    }
    const PixelTarget pixels{
        static_cast<uint32_t*>(target->pixels), target->pitch / 4, {0, 0, outputW, outputH}};
    for (const PixelRect& a : areas) scaler.Draw(indices, palette, overlay, a, pixels);
    if (drawAll) scaler.DrawBorders(black, pixels);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    std::vector<SDL_Rect> rects;
    if (showWhole) {
      rects.push_back({0, 0, outputW, outputH});
    } else {
      for (const PixelRect& a : areas) rects.push_back({a.x, a.y, a.w, a.h});
    }
    if (canvas != nullptr) {
      for (SDL_Rect r : rects) SDL_BlitSurface(canvas, &r, surface, &r);
    }
    Show();
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  } else {
    bool lockFailed = false;
    auto drawLocked = [&](const PixelRect& a, bool borders) {
      void* p = nullptr;
      int pitch = 0;
      const SDL_Rect r{a.x, a.y, a.w, a.h};
      if (SDL_LockTexture(texture, &r, &p, &pitch) != 0) {
        lockFailed = true;
        return;
      }
      const PixelTarget pixels{static_cast<uint32_t*>(p), pitch / 4, a};
      scaler.Draw(indices, palette, overlay, a, pixels);
      if (borders) scaler.DrawBorders(black, pixels);
      SDL_UnlockTexture(texture);
    };
    if (drawAll) {
      drawLocked({0, 0, outputW, outputH}, true);
    } else {
      for (const PixelRect& a : areas) drawLocked(a, false);
    }
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    Show();
    SDL_RenderPresent(renderer);
    if (lockFailed) {
      drawAll = true;  // try again, all of it, next time
      return;
    }
  }
  drawAll = false;
  showAll = false;
  // The icon is drawn and handed over once the first frame is on screen:
  // nothing shows it before then.
  if (!iconSet) {
    iconSet = true;
    SetIcon();
  }
}

// ---- Events and keys ----------------------------------------------------

void WindowHost::Impl::HandleKeyDown(const SDL_KeyboardEvent& k) {
  const SdlKey key = NameSdlKey(k.keysym.scancode, k.keysym.mod);
  if (key.pictureKey) {
    if (k.repeat == 0) SavePicture();
    return;
  }
  if (key.keypadCursor) {
    heldKeypadKey = key.key;
    return;
  }
  if (key.key && PressKey(*key.key, key.mods) == KeyResult::kFullscreen) {
    if (k.repeat == 0) {
      fullscreen = !fullscreen;
      SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
      drawAll = true;
    }
    return;
  }
  if (key.letter != 0) PressLetterKey(key.letter, key.mods);
}

void WindowHost::Impl::HandleText(const char* utf8) {
  // Characters typed with Ctrl or Alt held are commands, taken from the
  // key itself in HandleKeyDown.
  const KeyMods mods = SdlModsOf(static_cast<Uint16>(SDL_GetModState()));
  if (mods.ctrl || mods.alt) return;
  TypeText(utf8);
}

void WindowHost::Impl::FlushHeldKeypadKey() {
  if (heldKeypadKey) PressKey(*heldKeypadKey, KeyMods{});
  heldKeypadKey.reset();
}

void WindowHost::Impl::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_TEXTINPUT) {
    heldKeypadKey.reset();  // the keypad key typed a digit
  } else {
    FlushHeldKeypadKey();
  }
  switch (e.type) {
    case SDL_QUIT:
      closed = true;
      throw ProgramExit{exit_status::kNormal};
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed = true;
          throw ProgramExit{exit_status::kNormal};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          showAll = true;
          break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          drawAll = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      drawAll = true;
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(e.key);
      break;
    case SDL_TEXTINPUT:
      HandleText(e.text.text);
      break;
    default:
      break;
  }
}

// How long the next event wait may sleep: until `deadline` (if any), the
// cursor's next blink and the idle audio device's closing time, whichever
// comes first; -1 for no limit.
int WindowHost::Impl::WaitTimeout(uint64_t now, std::optional<uint64_t> deadline) const {
  std::optional<uint64_t> until = deadline;
  auto earliest = [&](uint64_t t) {
    if (!until || t < *until) until = t;
  };
  if (CursorOf(Screen()).visible || shownCursor) earliest(NextBlink(now));
  if (audio != 0 && !audioWanted) earliest(silentSince + kAudioIdleCloseMs);
  if (!until) return -1;
  if (*until <= now) return 0;
  return static_cast<int>(std::min<uint64_t>(*until - now, 1u << 30));
}

// Presents and handles events until `deadline` (SDL_GetTicks64 time), or,
// with none, until a key or break is pending.
void WindowHost::Impl::WaitUntil(std::optional<uint64_t> deadline) {
  for (;;) {
    Present(false);
    uint64_t now = SDL_GetTicks64();
    MaybeCloseIdleAudio(now);
    if (deadline ? now >= *deadline : (KeyPending() || BreakRequested())) return;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, WaitTimeout(now, deadline)) != 0) {
      HandleEvent(e);
      while (SDL_PollEvent(&e) != 0) HandleEvent(e);
      FlushHeldKeypadKey();
    }
  }
}

// ---- The picture key ----------------------------------------------------

// Saves the screen as it stands (no cursor) as a 4:3 picture at the
// window's scale, made from the display model as the headless shots and
// the booklet make theirs, in the user's pictures folder.
void WindowHost::Impl::SavePicture() {
  if (!savePicture) return;
  int w = outputW, h = outputH;
  if (w <= 0 || h <= 0) SDL_GetWindowSizeInPixels(window, &w, &h);
  const DisplayModel& m = Screen();
  const RgbImage picture = RenderPicture(m, WindowPictureScale(w, h, m.mode));

  const std::string folder = PicturesFolder([](const char* name) { return std::getenv(name); });
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = PictureFileName(local);
  std::vector<uint8_t> png;
  std::string why;
  std::string path;
  if (savePicture(picture, png, why) && SaveNewFile(folder, name, png, path, why)) {
    std::fprintf(stderr, "trig: saved the screen as %s (%d x %d)\n", cp862::EscapeControls(path).c_str(),
                 picture.width, picture.height);
  } else {
    std::fprintf(stderr, "trig: cannot save the screen in %s: %s\n", cp862::EscapeControls(folder).c_str(),
                 why.c_str());
  }
}

// ---- Sound --------------------------------------------------------------

void WindowHost::Impl::WarnNoSound(const char* why) {
  if (audioWarned) return;
  audioWarned = true;
  std::fprintf(stderr, "trig: no sound device (%s); going on without sound\n", why);
}

bool WindowHost::Impl::OpenAudio() {
  if (audio != 0) return true;
  if (audioUnavailable) return false;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = FillAudio;
  want.userdata = &voice;
  // The audio subsystem is started only here and stopped with the device,
  // so that a program that never beeps, or beeped long ago, pays nothing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      if (triedDummyAudio) break;
      // No real device: SDL's dummy driver keeps the timing of the sound
      // without making any.
      triedDummyAudio = true;
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (attempt == 0 && !triedDummyAudio) WarnNoSound(SDL_GetError());
      continue;
    }
    SDL_AudioSpec have{};
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio != 0) {
      audioRate = have.freq > 0 ? have.freq : want.freq;
      return true;
    }
    if (attempt == 0 && !triedDummyAudio) WarnNoSound(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  WarnNoSound(SDL_GetError());
  audioUnavailable = true;
  return false;
}

void WindowHost::Impl::CloseAudio() {
  if (audio == 0) return;
  SDL_CloseAudioDevice(audio);
  audio = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  voice = Voice{};
}

void WindowHost::Impl::MaybeCloseIdleAudio(uint64_t now) {
  if (audio != 0 && !audioWanted && now >= silentSince + kAudioIdleCloseMs) CloseAudio();
}

// ---- The host -----------------------------------------------------------

WindowHost::WindowHost(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
  if (!impl_->Open(options)) impl_->Close();
}

WindowHost::~WindowHost() { impl_->Close(); }

bool WindowHost::ok() const { return impl_->window != nullptr; }
const std::string& WindowHost::error() const { return impl_->error; }

void WindowHost::WaitForKey() {
  if (!ok()) throw ProgramExit{exit_status::kFailure};
  impl_->WaitUntil(std::nullopt);
}

void WindowHost::Pause(int ms) {
  if (!ok()) return;
  impl_->WaitUntil(SDL_GetTicks64() + static_cast<uint64_t>(std::max(ms, 0)));
}

void WindowHost::AnimationFrame(int ms) {
  if (!ok()) return;
  // The deadline is taken before presenting, so the frame's own drawing
  // time counts towards its length and the animation keeps its pace.
  const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(std::max(ms, 0));
  impl_->WaitUntil(deadline);
}

void WindowHost::Tone(int hz) {
  Impl& s = *impl_;
  if (!ok() || hz <= 0) return;
  if (!s.OpenAudio()) return;
  SDL_LockAudioDevice(s.audio);
  s.voice.step = double(hz) / s.audioRate;
  s.voice.target = 1.0;
  s.voice.ramp = 1.0 / (kRampSeconds * s.audioRate);
  SDL_UnlockAudioDevice(s.audio);
  SDL_PauseAudioDevice(s.audio, 0);
  s.audioWanted = true;
}

void WindowHost::Silence() {
  Impl& s = *impl_;
  if (s.audio == 0 || !s.audioWanted) return;
  // The wave ramps down in the callback; the device is closed by a later
  // wait, once it has been silent for a while.
  SDL_LockAudioDevice(s.audio);
  s.voice.target = 0.0;
  SDL_UnlockAudioDevice(s.audio);
  s.audioWanted = false;
  s.silentSince = SDL_GetTicks64();
}

void WindowHost::Finish(int status) {
  (void)status;
  if (!ok()) return;
  impl_->Present(true);
}

}  // namespace trig
