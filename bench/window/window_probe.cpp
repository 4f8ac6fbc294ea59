// SPDX-License-Identifier: GPL-3.0-or-later
// Measures one windowed program on an X server, as bench/window/compare.sh
// runs it: starts the program, finds its window, and reports
//
//   first_frame_ms  from the start to the first window contents that are
//                   not all black
//   key_ms          for each key typed (XTEST), from the key press to the
//                   first window pixels that show it
//   idle_cpu_pct    processor time over an idle period, in per cent of one
//   wakeups_per_s   the program's context switches (all threads, voluntary
//                   and not) over the same period, a second
//   threads         its threads at the end
//   vmhwm_kb        its peak resident memory
//
// one figure a line, on standard output. Waiting is on X events: the
// DAMAGE extension reports every drawing into the window, and only what it
// reports is read back (XGetImage). Pixels that change on their own while
// nothing is typed (a blinking cursor) are learned first and not counted as
// a key's answer.
//
//   window_probe [options] -- PROGRAM [ARGS...]
//     --size WxH        resize the window before typing (default: leave it)
//     --setup LIST      keys to type once the first frame is shown, each
//                       after a pause: "ms:key,ms:key" (X keysym names)
//     --settle MS       wait after the setup (default 1000)
//     --keys LIST       the keys to time, taken in turn: "key,key"
//     --count N         how many keys to time (default 20)
//     --gap MS          pause after each key's answer (default 150)
//     --learn MS        how long to watch for pixels that change on their
//                       own, before and after each of the keys (default 1500)
//     --idle S          the idle period (default 20; 0 for none)
//
// The program's own output goes to standard error. It is ended with SIGTERM
// (then SIGKILL) when the measurement is over. Exit status 0, or 1 with a
// message when something could not be measured.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void SleepMs(double ms) {
  if (ms <= 0) return;
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

[[noreturn]] void Fail(const std::string& why);

pid_t g_child = -1;

void EndChild() {
  if (g_child <= 0) return;
  kill(g_child, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(g_child, nullptr, WNOHANG) == g_child) {
      g_child = -1;
      return;
    }
    SleepMs(50);
  }
  kill(g_child, SIGKILL);
  waitpid(g_child, nullptr, 0);
  g_child = -1;
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "window_probe: %s\n", why.c_str());
  EndChild();
  std::exit(1);
}

// X errors (a window that went away, a read outside it) are counted, not
// fatal.
int g_xErrors = 0;
int OnXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

struct Options {
  int width = 0, height = 0;
  std::vector<std::pair<int, std::string>> setup;
  int settleMs = 1000;
  std::vector<std::string> keys;
  int count = 20;
  int gapMs = 150;
  int learnMs = 1500;
  int idleS = 20;
  std::vector<char*> command;
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, sep)) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

Options Parse(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) Fail(std::string(name) + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      for (int k = i + 1; k < argc; ++k) o.command.push_back(argv[k]);
      break;
    } else if (a == "--size") {
      if (std::sscanf(value("--size").c_str(), "%dx%d", &o.width, &o.height) != 2) Fail("--size is WxH");
    } else if (a == "--setup") {
      for (const std::string& step : Split(value("--setup"), ',')) {
        const size_t colon = step.find(':');
        if (colon == std::string::npos) Fail("--setup takes ms:key,...");
        o.setup.emplace_back(std::atoi(step.substr(0, colon).c_str()), step.substr(colon + 1));
      }
    } else if (a == "--settle") {
      o.settleMs = std::atoi(value("--settle").c_str());
    } else if (a == "--keys") {
      o.keys = Split(value("--keys"), ',');
    } else if (a == "--count") {
      o.count = std::atoi(value("--count").c_str());
    } else if (a == "--gap") {
      o.gapMs = std::atoi(value("--gap").c_str());
    } else if (a == "--learn") {
      o.learnMs = std::atoi(value("--learn").c_str());
    } else if (a == "--idle") {
      o.idleS = std::atoi(value("--idle").c_str());
    } else {
      Fail("unknown option " + a);
    }
  }
  if (o.command.empty()) Fail("no program given (after --)");
  o.command.push_back(nullptr);
  return o;
}

// Window pixels, 0xRRGGBB, as last read: `w` x `h` from (x0, y0).
struct Picture {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<uint32_t> px;
};

class Probe {
 public:
  explicit Probe(Display* d) : dpy_(d) {
    int error = 0;
    if (!XDamageQueryExtension(dpy_, &damageEvent_, &error)) Fail("the X server has no DAMAGE extension");
    int major = 0, minor = 0, ev = 0;
    if (!XTestQueryExtension(dpy_, &ev, &error, &major, &minor)) Fail("the X server has no XTEST extension");
  }

  // Starts the program and waits for its first mapped top-level window.
  double Start(const Options& o) {
    const Window root = DefaultRootWindow(dpy_);
    XSelectInput(dpy_, root, SubstructureNotifyMask);
    XSync(dpy_, False);
    const double t0 = NowMs();
    g_child = fork();
    if (g_child < 0) Fail("fork failed");
    if (g_child == 0) {
      dup2(2, 1);
      execvp(o.command[0], o.command.data());
      std::fprintf(stderr, "window_probe: cannot run %s: %s\n", o.command[0], std::strerror(errno));
      _exit(127);
    }
    while (window_ == 0) {
      if (!WaitEvent(t0 + 30000)) Fail("no window appeared within 30 s");
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) window_ = e.xmap.window;
    }
    XSelectInput(dpy_, root, NoEventMask);
    XSelectInput(dpy_, window_, StructureNotifyMask);
    damage_ = XDamageCreate(dpy_, window_, XDamageReportRawRectangles);
    XSync(dpy_, False);
    return t0;
  }

  // Time of the first contents that are not all black: what was drawn
  // before the window was found, then each drawing as it comes.
  double FirstFrame(double t0) {
    ReadWhole(current_);
    if (!AllBlack(current_)) return NowMs() - t0;
    for (;;) {
      if (!WaitEvent(t0 + 30000)) Fail("the window stayed black for 30 s");
      XRectangle r{};
      if (!NextDamage(r)) continue;
      Picture part;
      if (ReadPart(r, part) && !AllBlack(part)) return NowMs() - t0;
    }
  }

  void Focus() {
    XRaiseWindow(dpy_, window_);
    XSetInputFocus(dpy_, window_, RevertToPointerRoot, CurrentTime);
    XSync(dpy_, False);
  }

  void Resize(int w, int h) {
    XMoveResizeWindow(dpy_, window_, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(dpy_, False);
    Quiet(400, 5000);
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, window_, &a);
    if (a.width != w || a.height != h) {
      Fail("the window is " + std::to_string(a.width) + "x" + std::to_string(a.height) + ", not " +
           std::to_string(w) + "x" + std::to_string(h));
    }
    Focus();
  }

  void Type(const std::string& key) {
    const KeySym sym = XStringToKeysym(key.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
    if (code == 0) Fail("no key code for " + key);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XFlush(dpy_);
  }

  // Waits until no drawing has come for `quietMs`, or `maxMs` have passed.
  void Quiet(int quietMs, int maxMs) {
    const double end = NowMs() + maxMs;
    double last = NowMs();
    while (NowMs() < end && NowMs() - last < quietMs) {
      if (WaitEvent(std::min(end, last + quietMs))) {
        XRectangle r{};
        if (NextDamage(r)) last = NowMs();
      }
    }
  }

  // Watches for `ms` and marks every pixel that changes meanwhile.
  void Learn(int ms) {
    Picture before;
    ReadWhole(before);
    if (mask_.size() != before.px.size()) mask_.assign(before.px.size(), 0);
    const double end = NowMs() + ms;
    while (NowMs() < end) {
      if (!WaitEvent(end)) break;
      XRectangle r{};
      if (!NextDamage(r)) continue;
      while (XPending(dpy_) > 0) NextDamage(r);
      Picture now;
      ReadWhole(now);
      if (now.px.size() != before.px.size()) Fail("the window changed size");
      for (size_t i = 0; i < now.px.size(); ++i) mask_[i] |= now.px[i] != before.px[i];
      before = std::move(now);
    }
  }

  // Types `key` and returns the time until pixels not marked by Learn
  // change, or a negative number when none do within 3 s.
  double TimeKey(const std::string& key) {
    Drain();
    ReadWhole(current_);
    if (mask_.size() != current_.px.size()) mask_.assign(current_.px.size(), 0);
    const double t0 = NowMs();
    Type(key);
    while (WaitEvent(t0 + 3000)) {
      XRectangle r{};
      if (!NextDamage(r)) continue;
      if (Changed(r)) return NowMs() - t0;
    }
    return -1;
  }

  // Throws away the drawing reported so far.
  void Drain() {
    XSync(dpy_, False);
    while (XPending(dpy_) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
  }

 private:
  // True when an event is waiting, false at `deadline` (NowMs time).
  bool WaitEvent(double deadline) {
    for (;;) {
      if (XPending(dpy_) > 0) return true;
      const double left = deadline - NowMs();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::ceil(left)));
    }
  }

  // Takes the next event; true with its rectangle when it reports drawing.
  bool NextDamage(XRectangle& r) {
    XEvent e;
    XNextEvent(dpy_, &e);
    if (e.type != damageEvent_ + XDamageNotify) return false;
    const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&e);
    r = d->area;
    return true;
  }

  bool Read(int x, int y, int w, int h, Picture& into, int atX, int atY) {
    XImage* img = XGetImage(dpy_, window_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (img == nullptr) return false;
    const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
    for (int row = 0; row < h; ++row) {
      uint32_t* out = &into.px[static_cast<size_t>(atY + row) * into.w + atX];
      if (direct) {
        std::memcpy(out, img->data + static_cast<ptrdiff_t>(row) * img->bytes_per_line, sizeof(uint32_t) * w);
        for (int col = 0; col < w; ++col) out[col] &= 0xFFFFFF;
      } else {
        for (int col = 0; col < w; ++col)
          out[col] = static_cast<uint32_t>(XGetPixel(img, col, row)) & 0xFFFFFF;
      }
    }
    XDestroyImage(img);
    return true;
  }

  void ReadWhole(Picture& p) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy_, window_, &a)) Fail("the window went away");
    p.w = a.width;
    p.h = a.height;
    p.px.assign(static_cast<size_t>(p.w) * p.h, 0);
    if (!Read(0, 0, p.w, p.h, p, 0, 0)) Fail("cannot read the window");
  }

  static bool AllBlack(const Picture& p) {
    return std::all_of(p.px.begin(), p.px.end(), [](uint32_t v) { return v == 0; });
  }

  // The window's pixels in `r` (clipped to the window as last read), with
  // their place in part.x0, part.y0.
  bool ReadPart(const XRectangle& r, Picture& part) {
    part.x0 = std::max(0, int(r.x));
    part.y0 = std::max(0, int(r.y));
    const int x1 = std::min(current_.w, r.x + int(r.width)), y1 = std::min(current_.h, r.y + int(r.height));
    if (x1 <= part.x0 || y1 <= part.y0) return false;
    part.w = x1 - part.x0;
    part.h = y1 - part.y0;
    part.px.assign(static_cast<size_t>(part.w) * part.h, 0);
    return Read(part.x0, part.y0, part.w, part.h, part, 0, 0);
  }

  // Whether the window's pixels in `r` differ from current_ anywhere the
  // mask leaves open.
  bool Changed(const XRectangle& r) {
    Picture part;
    if (!ReadPart(r, part)) return false;
    for (int y = 0; y < part.h; ++y) {
      for (int x = 0; x < part.w; ++x) {
        const size_t i = static_cast<size_t>(part.y0 + y) * current_.w + part.x0 + x;
        if (!mask_[i] && part.px[static_cast<size_t>(y) * part.w + x] != current_.px[i]) return true;
      }
    }
    return false;
  }

  Display* dpy_;
  int damageEvent_ = 0;
  Window window_ = 0;
  Damage damage_ = 0;
  Picture current_;
  std::vector<uint8_t> mask_;
};

// Processor time and context switches of every thread of `pid`, from
// /proc (schedstat's time on the processor, in nanoseconds).
struct Usage {
  double cpuSeconds = 0;
  long switches = 0;
  int threads = 0;
};

Usage ReadUsage(pid_t pid) {
  Usage u;
  const std::string base = "/proc/" + std::to_string(pid) + "/task/";
  if (DIR* dir = opendir(base.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      ++u.threads;
      std::ifstream schedstat(base + e->d_name + "/schedstat");
      double runNs = 0;
      if (schedstat >> runNs) u.cpuSeconds += runNs / 1e9;
      std::ifstream status(base + e->d_name + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
          u.switches += std::atol(line.substr(line.find(':') + 1).c_str());
        }
      }
    }
    closedir(dir);
  }
  return u;
}

long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.substr(6).c_str());
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) Fail("cannot open the display (is DISPLAY set?)");
  XSetErrorHandler(OnXError);
  Probe probe(dpy);

  const double t0 = probe.Start(o);
  std::printf("first_frame_ms %.2f\n", probe.FirstFrame(t0));
  std::fflush(stdout);
  probe.Focus();
  for (const auto& [ms, key] : o.setup) {
    SleepMs(ms);
    probe.Type(key);
  }
  SleepMs(o.settleMs);
  if (o.width > 0) probe.Resize(o.width, o.height);

  if (!o.keys.empty() && o.count > 0) {
    // What changes on its own, wherever the keys leave things: before the
    // first key, after each, and back at the start.
    probe.Learn(o.learnMs);
    for (const std::string& key : o.keys) {
      probe.Type(key);
      SleepMs(300);
      probe.Learn(o.learnMs);
    }
    std::mt19937 rng(static_cast<unsigned>(getpid()));
    std::printf("key_ms");
    for (int i = 0; i < o.count; ++i) {
      // A pause of a varying length, so that the keys do not keep step
      // with a blink.
      SleepMs(o.gapMs + rng() % 60);
      const double ms = probe.TimeKey(o.keys[static_cast<size_t>(i) % o.keys.size()]);
      if (ms < 0)
        Fail("key " + o.keys[static_cast<size_t>(i) % o.keys.size()] + " showed nothing within 3 s");
      std::printf(" %.2f", ms);
    }
    std::printf("\n");
    std::fflush(stdout);
  }

  if (o.idleS > 0) {
    SleepMs(2000);  // what the last key set going settles (a sound closes)
    const Usage before = ReadUsage(g_child);
    SleepMs(o.idleS * 1000.0);
    const Usage after = ReadUsage(g_child);
    std::printf("idle_cpu_pct %.3f\n", (after.cpuSeconds - before.cpuSeconds) * 100.0 / o.idleS);
    std::printf("wakeups_per_s %.2f\n", double(after.switches - before.switches) / o.idleS);
  }
  std::printf("threads %d\n", ReadUsage(g_child).threads);
  std::printf("vmhwm_kb %ld\n", PeakKb(g_child));
  std::fflush(stdout);
  EndChild();
  XCloseDisplay(dpy);
  return 0;
}
