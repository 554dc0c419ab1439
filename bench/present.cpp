// Cost of one frame's clear and present through the display layer (3D device clear of the back
// buffer and z-buffer, then the windowed present into the window and the screen), beside the
// clear alone and a plain memcpy of the frame's bytes.
// The present leaves the window's, the screen's and the primary's pixels to be written when
// first read: "AndRead" reads the window's picture back every frame, as a host that looks at
// each frame does, and should cost the clear plus one conversion pass; "Alone" times the
// present, or that read, by itself.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "korva.hpp"

namespace {

using namespace korva;

struct Frame {
  rt::Ref<dx::DirectDraw7> dd;
  rt::Ref<dx::DirectDrawSurface7> prim, back, z;
  rt::Ref<dx::Direct3DDevice7> dev;
  win::HWND hwnd = 0;
  rt::Array<dx::D3DRECT> rects{0, 0};
  dx::RECT windowRect, backRect;

  Frame(int32_t w, int32_t h, int32_t bpp) {
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    dx::Platform::SetDesktopMode(1280, 1024, bpp);
    hwnd = dx::Platform::CreateWindow(0, 0, w, h);
    auto dx7 = rt::New<dx::DirectX7>();
    dd = dx7->DirectDrawCreate("");
    dd->SetCooperativeLevel(hwnd, dx::DDSCL_NORMAL);
    dx::DDSURFACEDESC2 p;
    p.lFlags = dx::DDSD_CAPS;
    p.ddsCaps.lCaps = dx::DDSCAPS_PRIMARYSURFACE;
    prim = dd->CreateSurface(p);
    dx::DDSURFACEDESC2 b;
    b.lFlags = 0x7;
    b.lWidth = w;
    b.lHeight = h;
    b.ddsCaps.lCaps = 0x2040;
    back = dd->CreateSurface(b);
    dx::DDSURFACEDESC2 zd;
    zd.lFlags = 0x1007;
    zd.lWidth = w;
    zd.lHeight = h;
    zd.ddsCaps.lCaps = 0x24000;
    zd.ddpfPixelFormat = dx::DescribePixelFormat(win::PixelFormat::Z16);
    z = dd->CreateSurface(zd);
    back->AddAttachedSurface(z);
    auto clip = dd->CreateClipper(0);
    clip->SetHWnd(hwnd);
    prim->SetClipper(clip);
    dev = dd->GetDirect3D()->CreateDevice(dx::kRGBDeviceName, back);
    rects(0) = dx::D3DRECT{0, 0, w, h};
    dx7->GetWindowRect(hwnd, windowRect);
    backRect = dx::RECT{0, 0, w, h};
  }
};

void BM_Clear(benchmark::State& state) {
  int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Frame f(w, h, static_cast<int32_t>(state.range(2)));
  for (auto _ : state) f.dev->Clear(1, f.rects, 3, 0x204060, 1.0f, 0);
}

void BM_ClearAndPresent(benchmark::State& state) {
  int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  int32_t bpp = static_cast<int32_t>(state.range(2));
  Frame f(w, h, bpp);
  for (auto _ : state) {
    f.dev->Clear(1, f.rects, 3, 0x204060, 1.0f, 0);
    int32_t r = f.prim->Blt(f.windowRect, f.back, f.backRect, dx::DDBLT_WAIT);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * (bpp / 8));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ClearPresentAndRead(benchmark::State& state) {
  int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Frame f(w, h, static_cast<int32_t>(state.range(2)));
  const win::Window* wnd = win::TheDesktop().FindWindow(f.hwnd);
  for (auto _ : state) {
    f.dev->Clear(1, f.rects, 3, 0x204060, 1.0f, 0);
    int32_t r = f.prim->Blt(f.windowRect, f.back, f.backRect, dx::DDBLT_WAIT);
    benchmark::DoNotOptimize(r);
    const uint32_t* px = wnd->picture.data();
    benchmark::DoNotOptimize(px[static_cast<size_t>(w) * h - 1]);
  }
}

// One part of a cleared frame timed alone: the present, or the read of the window's picture
// after it (the clock stops for the rest).
void TimedPart(benchmark::State& state, bool present) {
  int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Frame f(w, h, static_cast<int32_t>(state.range(2)));
  const win::Window* wnd = win::TheDesktop().FindWindow(f.hwnd);
  for (auto _ : state) {
    state.PauseTiming();
    f.dev->Clear(1, f.rects, 3, 0x204060, 1.0f, 0);
    if (present) state.ResumeTiming();
    int32_t r = f.prim->Blt(f.windowRect, f.back, f.backRect, dx::DDBLT_WAIT);
    benchmark::DoNotOptimize(r);
    if (!present) {
      state.ResumeTiming();
      const uint32_t* px = wnd->picture.data();
      benchmark::DoNotOptimize(px[static_cast<size_t>(w) * h - 1]);
    }
  }
}
void BM_PresentAlone(benchmark::State& state) { TimedPart(state, true); }
void BM_ReadAlone(benchmark::State& state) { TimedPart(state, false); }

// The frame's bytes moved by one memcpy: what a read of the picture (one pass) is measured by.
void BM_Memcpy(benchmark::State& state) {
  size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * (state.range(2) / 8);
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

#define KORVA_SIZES ->Args({640, 480, 16})->Args({640, 480, 32})->Args({1024, 768, 16})->Args({1024, 768, 32})

BENCHMARK(BM_Clear) KORVA_SIZES->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearAndPresent) KORVA_SIZES->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearPresentAndRead) KORVA_SIZES->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentAlone) KORVA_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAlone) KORVA_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy) KORVA_SIZES->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
