// The window host on SDL2.
//
// Everything happens inside the three waits (WaitForKey, Pause,
// AnimationFrame): they present the screen when something changed, blink
// the text cursor, turn SDL events into PC key codes and close an idle
// audio device. There are no threads or timers of our own, so a browser
// build can follow the same pattern by yielding in the waits.
//
// Presenting goes through three textures: the model at native size, an
// integer nearest-neighbour enlargement of it, and the letterboxed picture
// at window size, made from the enlargement with linear filtering. Only
// that last step is fractional, so pixels stay crisp and every source row
// comes out equally tall (to within one pixel) at any window size. In text
// mode the picture is made twice, with and without the cursor, so that a
// blink is a copy of one cell's rectangle and costs next to nothing.

#include "hosts/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "hosts/window/picture_file.h"
#include "hosts/window/sdl_keys.h"
#include "screen/display.h"
#include "screen/frame_tracker.h"
#include "screen/icon.h"
#include "screen/pc_keys.h"
#include "screen/picture.h"

namespace trig {

namespace {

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

// The screen is shown at 4:3.
constexpr int kAspectW = 4;
constexpr int kAspectH = 3;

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

}  // namespace

struct WindowHost::Impl {
  std::string error;
  bool sdlUp = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // A software renderer draws straight into the window surface, so a blink
  // can update just the cursor's rectangle of the window.
  bool softwareRenderer = false;
  bool fullscreen = false;
  bool closed = false;

  // The three stages of the picture; see the top of the file.
  SDL_Texture* source = nullptr;
  int sourceW = 0, sourceH = 0;
  SDL_Texture* enlarged = nullptr;
  int enlargedW = 0, enlargedH = 0;
  // The window-size pictures: [0] without the cursor, [1] with it (text
  // mode only).
  SDL_Texture* frames[2] = {nullptr, nullptr};
  int outputW = 0, outputH = 0;
  SDL_Rect content{0, 0, 0, 0};  // the 4:3 area within the window
  RgbImage image;

  // What the frames show, to tell when they must be made again.
  FrameTracker tracker;
  bool shownCursorOn = false;
  bool cursorDrawn = false;  // frames[1] holds a cursor
  SDL_Rect cursorRect{0, 0, 0, 0};
  bool windowDirty = true;  // the window must be repainted in full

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
  std::function<bool(const std::string&, const RgbImage&, std::string&)> savePicture;

  bool Open(const WindowOptions& options);
  void SetIcon();
  void Close();
  void SavePicture();

  // ---- Presenting ----
  static bool CursorOn(uint64_t now);
  static uint64_t NextBlink(uint64_t now);
  bool EnsureTextures(int w, int h);
  void ComposeFrame(int index);
  void Present(bool force);
  void ShowFrame(int index, bool whole);

  // ---- Events and keys ----
  void HandleEvent(const SDL_Event& e);
  void FlushHeldKeypadKey();
  void HandleKeyDown(const SDL_KeyboardEvent& k);
  void HandleText(const char* utf8);
  void WaitUntil(uint64_t deadline);
  int WaitTimeout(uint64_t now, uint64_t deadline) const;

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
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32,
      icon.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

bool WindowHost::Impl::Open(const WindowOptions& options) {
  // The default render driver loads a software OpenGL stack (dozens of
  // threads, ~100 MB, a quarter of a second to the first frame); SDL's own
  // software renderer does all this program needs in a fraction of that.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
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
      error = "no display to open a window on (is DISPLAY or WAYLAND_DISPLAY set?)";
      return false;
    }
  }

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  fullscreen = options.fullscreen;
  savePicture = options.savePicture;
  window = SDL_CreateWindow("Trigonometry", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            std::max(1, options.width), std::max(1, options.height), flags);
  if (window == nullptr) {
    error = std::string("SDL_CreateWindow: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, kGfxWidth, kGfxWidth * kAspectH / kAspectW);
  SetIcon();
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) {
    error = std::string("SDL_CreateRenderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr) {
    softwareRenderer = std::string(info.name) == "software";
  }
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return true;
}

void WindowHost::Impl::Close() {
  CloseAudio();
  for (SDL_Texture*& t : frames) {
    if (t != nullptr) SDL_DestroyTexture(t);
    t = nullptr;
  }
  if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
  if (source != nullptr) SDL_DestroyTexture(source);
  enlarged = source = nullptr;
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

namespace {

SDL_Texture* MakeTexture(SDL_Renderer* r, int access, int w, int h, SDL_ScaleMode scale) {
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, access, w, h);
  if (t == nullptr) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(t, scale);
  return t;
}

void Replace(SDL_Texture*& slot, SDL_Texture* t) {
  if (slot != nullptr) SDL_DestroyTexture(slot);
  slot = t;
}

}  // namespace

// Makes the textures fit a source of w x h pixels and the window's current
// size; false if the renderer cannot make them.
bool WindowHost::Impl::EnsureTextures(int w, int h) {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;

  // The largest 4:3 rectangle that fits, centred; the rest is letterbox.
  SDL_Rect rect;
  if (static_cast<int64_t>(ow) * kAspectH >= static_cast<int64_t>(oh) * kAspectW) {
    rect.h = oh;
    rect.w = std::min(ow, static_cast<int>(std::lround(oh * double(kAspectW) / kAspectH)));
  } else {
    rect.w = ow;
    rect.h = std::min(oh, static_cast<int>(std::lround(ow * double(kAspectH) / kAspectW)));
  }
  rect.x = (ow - rect.w) / 2;
  rect.y = (oh - rect.h) / 2;

  // Whole-number factors for the nearest-neighbour step: the largest that
  // do not exceed the scale needed, at least 1.
  const int kx = std::max(1, rect.w / w);
  const int ky = std::max(1, rect.h / h);

  if (source == nullptr || sourceW != w || sourceH != h) {
    Replace(source, MakeTexture(renderer, SDL_TEXTUREACCESS_STREAMING, w, h, SDL_ScaleModeNearest));
    sourceW = w;
    sourceH = h;
    if (source == nullptr) return false;
  }
  if (enlarged == nullptr || enlargedW != w * kx || enlargedH != h * ky) {
    Replace(enlarged, MakeTexture(renderer, SDL_TEXTUREACCESS_TARGET, w * kx, h * ky, SDL_ScaleModeLinear));
    enlargedW = w * kx;
    enlargedH = h * ky;
    if (enlarged == nullptr) return false;
  }
  if (frames[0] == nullptr || outputW != ow || outputH != oh) {
    for (SDL_Texture*& f : frames) {
      Replace(f, MakeTexture(renderer, SDL_TEXTUREACCESS_TARGET, ow, oh, SDL_ScaleModeNearest));
    }
    outputW = ow;
    outputH = oh;
    tracker.Invalidate();
    windowDirty = true;
    if (frames[0] == nullptr || frames[1] == nullptr) return false;
  }
  if (rect.x != content.x || rect.y != content.y || rect.w != content.w || rect.h != content.h) {
    content = rect;
    tracker.Invalidate();
    windowDirty = true;
  }
  return true;
}

// Makes frames[index] from the source texture as it stands.
void WindowHost::Impl::ComposeFrame(int index) {
  SDL_SetRenderTarget(renderer, enlarged);
  SDL_RenderCopy(renderer, source, nullptr, nullptr);
  SDL_SetRenderTarget(renderer, frames[index]);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, enlarged, nullptr, &content);
  SDL_SetRenderTarget(renderer, nullptr);
}

// Copies a frame to the window: all of it, or only the cursor's rectangle.
void WindowHost::Impl::ShowFrame(int index, bool whole) {
  if (whole || !softwareRenderer) {
    SDL_RenderCopy(renderer, frames[index], nullptr, nullptr);
    SDL_RenderPresent(renderer);
    return;
  }
  SDL_RenderCopy(renderer, frames[index], &cursorRect, &cursorRect);
  SDL_RenderFlush(renderer);
  SDL_UpdateWindowSurfaceRects(window, &cursorRect, 1);
}

// Shows the model: makes the frames again if it changed, blinks the cursor,
// repaints the window after a resize or exposure. `force` repaints anyway.
void WindowHost::Impl::Present(bool force) {
  if (window == nullptr || closed) return;
  const DisplayModel& m = Screen();
  const bool text = m.mode == Mode::kText;
  const int w = text ? kTextCols * 8 : kGfxWidth;
  const int h = text ? kRows * 8 : kGfxHeight;
  if (!EnsureTextures(w, h)) return;

  const CursorCell cursor = CursorOf(m);
  const bool modelChanged = tracker.Check(m).any();
  if (modelChanged) {
    RenderInto(m, image);
    SDL_UpdateTexture(source, nullptr, image.pixels.data(), image.width * 4);
    ComposeFrame(0);
    cursorDrawn = false;
    if (cursor.visible) {
      // The underline on the cell's last two pixel rows, in the cell's
      // foreground colour, put into the source so it is scaled like text.
      const uint32_t colour = kCgaRgb[cursor.attr & 15];
      const int x0 = (m.cursorCol - 1) * 8;
      const int y0 = (m.cursorRow - 1) * 8;
      for (int y = y0 + 6; y < y0 + 8; ++y) {
        for (int x = x0; x < x0 + 8; ++x) image.pixels[static_cast<size_t>(y) * w + x] = colour;
      }
      SDL_UpdateTexture(source, nullptr, image.pixels.data(), image.width * 4);
      ComposeFrame(1);
      cursorDrawn = true;
      // The window area the cell can touch, with a pixel of margin for the
      // linear filter's reach into the neighbours.
      const double sx = double(content.w) / w;
      const double sy = double(content.h) / h;
      const int left = content.x + static_cast<int>(std::floor(x0 * sx)) - 2;
      const int top = content.y + static_cast<int>(std::floor(y0 * sy)) - 2;
      const int right = content.x + static_cast<int>(std::ceil((x0 + 8) * sx)) + 2;
      const int bottom = content.y + static_cast<int>(std::ceil((y0 + 8) * sy)) + 2;
      cursorRect.x = std::max(0, left);
      cursorRect.y = std::max(0, top);
      cursorRect.w = std::min(outputW, right) - cursorRect.x;
      cursorRect.h = std::min(outputH, bottom) - cursorRect.y;
    }
    tracker.Presented(m);
  }

  const bool on = cursorDrawn && CursorOn(SDL_GetTicks64());
  if (modelChanged || windowDirty || force) {
    ShowFrame(on ? 1 : 0, true);
  } else if (cursorDrawn && on != shownCursorOn) {
    ShowFrame(on ? 1 : 0, false);
  } else {
    return;
  }
  shownCursorOn = on;
  windowDirty = false;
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
      windowDirty = true;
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
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          windowDirty = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      tracker.Invalidate();
      windowDirty = true;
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

// How long the next event wait may sleep: until `deadline` (0 for none),
// the cursor's next blink and the idle audio device's closing time,
// whichever comes first; -1 for no limit.
int WindowHost::Impl::WaitTimeout(uint64_t now, uint64_t deadline) const {
  uint64_t until = deadline;
  auto earliest = [&](uint64_t t) {
    if (until == 0 || t < until) until = t;
  };
  if (cursorDrawn && Screen().mode == Mode::kText) earliest(NextBlink(now));
  if (audio != 0 && !audioWanted) earliest(silentSince + kAudioIdleCloseMs);
  if (until == 0) return -1;
  if (until <= now) return 0;
  return static_cast<int>(std::min<uint64_t>(until - now, 1u << 30));
}

// Presents and handles events until `deadline` (SDL_GetTicks64 time), or,
// with deadline 0, until a key or break is pending.
void WindowHost::Impl::WaitUntil(uint64_t deadline) {
  for (;;) {
    Present(false);
    uint64_t now = SDL_GetTicks64();
    MaybeCloseIdleAudio(now);
    if (deadline == 0 ? (KeyPending() || BreakRequested()) : now >= deadline) return;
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
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) SDL_GetWindowSize(window, &w, &h);
  const DisplayModel& m = Screen();
  const RgbImage picture = RenderPicture(m, WindowPictureScale(w, h, m.mode));

  const std::string folder = PicturesFolder([](const char* name) { return std::getenv(name); });
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string name = PictureFileName(local);
  // Two pictures in one second: the second gets a number.
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(folder + "/" + name, ec) && n < 100; ++n) {
    name = PictureFileName(local);
    name.insert(name.size() - 4, "-" + std::to_string(n));
  }
  const std::string path = folder + "/" + name;
  std::string why;
  if (savePicture(path, picture, why)) {
    std::fprintf(stderr, "trig: saved the screen as %s (%d x %d)\n", path.c_str(), picture.width,
                 picture.height);
  } else {
    std::fprintf(stderr, "trig: cannot save the screen as %s: %s\n", path.c_str(), why.c_str());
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
  impl_->WaitUntil(0);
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
