// SPDX-License-Identifier: GPL-3.0-or-later
// The least an SDL2 program with the course's render hints can do (with
// SDL's start-up as it comes, none of the course's trims), for
// bench/window/compare.sh to measure beside the course: a 640 x 200 picture
// (a text screen's size) in a streaming texture, scaled to the window (960
// x 720 at first) by SDL's software renderer, with a cursor blinking at the
// course's pace; each key changes one 8 x 8 cell of the texture and
// presents the whole window again, as does each blink. It waits in
// SDL_WaitEventTimeout until the next blink.
//
//   floor_sdl

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int, char**) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("floor-sdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                        SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                                 SDL_TEXTUREACCESS_STREAMING, 640, 200)
                                             : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "floor_sdl: %s\n", SDL_GetError());
    return 1;
  }
  // A blue screen with a few cyan blocks.
  std::vector<uint32_t> picture(640 * 200, 0x0000AA);
  for (int y = 30; y < 130; ++y)
    for (int x = 0; x < 640; ++x)
      if (x % 80 < 50) picture[static_cast<size_t>(y) * 640 + x] = 0x00AAAA;
  SDL_UpdateTexture(texture, nullptr, picture.data(), 640 * 4);
  auto cell = [&](int col, int row, int top, uint32_t colour) {
    uint32_t pixels[64];
    for (int i = 0; i < 64; ++i) pixels[i] = i / 8 >= top ? colour : 0x0000AA;
    const SDL_Rect r{col * 8, row * 8, 8, 8};
    SDL_UpdateTexture(texture, &r, pixels, 8 * 4);
  };
  auto present = [&] {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect dst{0, 0, w, w * 3 / 4};
    if (dst.h > h) dst = {0, 0, h * 4 / 3, h};
    dst.x = (w - dst.w) / 2;
    dst.y = (h - dst.h) / 2;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
  };
  bool lit = false, blink = true;
  auto nextBlink = [] { return (SDL_GetTicks64() * 3 / 400 + 1) * 400 / 3 + 1; };
  uint64_t blinkAt = nextBlink();
  present();
  for (;;) {
    const uint64_t now = SDL_GetTicks64();
    if (now >= blinkAt) {
      blink = !blink;
      cell(11, 22, 6, blink ? 0xAAAAAA : 0x0000AA);
      present();
      blinkAt = nextBlink();
      continue;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(blinkAt - now)) == 0) continue;
    do {
      if (e.type == SDL_QUIT) return 0;
      if (e.type == SDL_KEYDOWN) {
        lit = !lit;
        cell(10, 22, 0, lit ? 0xFFFF55 : 0x0000AA);
        present();
      }
      if (e.type == SDL_WINDOWEVENT) present();
    } while (SDL_PollEvent(&e) != 0);
  }
}
