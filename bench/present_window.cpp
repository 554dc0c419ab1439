// Presentation cost in a real window (SDL backend): the engine's FLIPP of a cleared frame,
// against a plain memcpy of the same bytes and against SDL's own texture streaming of them.
// Needs an X display (DISPLAY); prints "n/a" lines without one.
//   present=WxH ours_ms=X sdl_stream_ms=Y memcpy_ms=Z ratio=X/Y
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "korva.hpp"

using namespace korva;
using Clock = std::chrono::steady_clock;

namespace {

template <class F>
double MedianMs(F f, int reps = 7, int inner = 20) {
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    auto a = Clock::now();
    for (int i = 0; i < inner; ++i) f();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count() / inner);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void Measure(int w, int h) {
  dx::Platform::Reset();
  if (!dx::Platform::UseBackend("sdl")) {
    std::printf("present=%dx%d ours_ms=n/a sdl_stream_ms=n/a memcpy_ms=n/a ratio=n/a (no display)\n", w, h);
    return;
  }
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, w, h, "korva present bench");
  auto engine = rt::New<korva_DX7>();
  engine->Initialize_Windowed(hwnd);
  engine->device_CLEAR_COLOR(static_cast<int32_t>(0xFF336699));
  double ours = MedianMs([&] {
    engine->Clear_3D();
    engine->FLIPP(hwnd);
  });
  engine->FreeDX(hwnd);
  engine = nullptr;

  std::vector<uint32_t> src(static_cast<size_t>(w) * h, 0xFF336699u), dst(src.size());
  double copy = MedianMs([&] { std::memcpy(dst.data(), src.data(), src.size() * 4); });

  SDL_Window* win = SDL_CreateWindow("sdl stream", 0, 0, w, h, SDL_WINDOW_SHOWN);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  SDL_Texture* tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h) : nullptr;
  double stream = tex ? MedianMs([&] {
    SDL_UpdateTexture(tex, nullptr, src.data(), w * 4);
    SDL_RenderCopy(ren, tex, nullptr, nullptr);
    SDL_RenderPresent(ren);
  })
                      : 0;
  if (tex) SDL_DestroyTexture(tex);
  if (ren) SDL_DestroyRenderer(ren);
  if (win) SDL_DestroyWindow(win);
  std::printf("present=%dx%d ours_ms=%.3f sdl_stream_ms=%.3f memcpy_ms=%.3f ratio=%.2f\n", w, h, ours, stream, copy,
              stream > 0 ? ours / stream : 0.0);
  dx::Platform::Reset();
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::printf("present: no DISPLAY; run under an X server (e.g. xvfb-run) to measure\n");
    return 0;
  }
  Measure(640, 480);
  Measure(1024, 768);
  return 0;
}
