// SPDX-License-Identifier: GPL-3.0-or-later
// The least a windowed program can do, for bench/window/compare.sh to
// measure beside the course: a plain Xlib window of 960 x 720 showing a
// few coloured blocks, with a cursor blinking at the course's pace (3.75
// times a second), that repaints one cell on every key. It waits in poll()
// on the X connection, until the next blink.
//
//   floor_xlib

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

namespace {

uint64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

// A cell of the course's text screen at 960 x 720: 12 x 29 pixels (to the
// nearest pixel).
constexpr int kCellW = 12;
constexpr int kCellH = 29;

}  // namespace

int main() {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "floor_xlib: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  const Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 960, 720, 0, 0, 0);
  XStoreName(dpy, win, "floor-xlib");
  XSelectInput(dpy, win, ExposureMask | KeyPressMask | StructureNotifyMask);
  XMapWindow(dpy, win);
  const GC gc = XCreateGC(dpy, win, 0, nullptr);
  auto fill = [&](unsigned long colour, int x, int y, int w, int h) {
    XSetForeground(dpy, gc, colour);
    XFillRectangle(dpy, win, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  };
  bool lit = false;   // the cell the keys repaint
  bool blink = true;  // the cursor's underline
  const int cellX = 10 * kCellW, cellY = 22 * kCellH;
  auto drawCell = [&] { fill(lit ? 0xFFFF55 : 0x0000AA, cellX, cellY, kCellW, kCellH); };
  auto drawCursor = [&] { fill(blink ? 0xAAAAAA : 0x0000AA, cellX + kCellW, cellY + kCellH - 7, kCellW, 7); };
  auto drawAll = [&] {
    fill(0x0000AA, 0, 0, 960, 720);
    for (int i = 0; i < 8; ++i) fill(0x00AAAA, 60 + i * 100, 100, 80, 300);
    drawCell();
    drawCursor();
  };
  // Blinks on a free-running clock: every 400/3 ms.
  auto nextBlink = [] { return (NowMs() * 3 / 400 + 1) * 400 / 3 + 1; };
  uint64_t blinkAt = nextBlink();
  for (;;) {
    while (XPending(dpy) > 0) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == Expose && e.xexpose.count == 0) drawAll();
      if (e.type == KeyPress) {
        lit = !lit;
        drawCell();
      }
    }
    XFlush(dpy);
    const uint64_t now = NowMs();
    if (now >= blinkAt) {
      blink = !blink;
      drawCursor();
      XFlush(dpy);
      blinkAt = nextBlink();
      continue;
    }
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, static_cast<int>(blinkAt - now));
  }
}
