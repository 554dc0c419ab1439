// What a frame costs when it draws nothing: clear the target and the z-buffer (1024 x 768,
// 32-bit colour, 24-bit depth) and flush the deferred pipeline, at 1, 2, 4, 8 and all threads.
//
//   bench_empty_frame [repetitions]
// prints, per thread count, the median wall-clock time of a frame over interleaved runs, the
// best run's (steadier on a busy machine) and the processor time (all threads) a frame takes:
//   scene=empty size=1024x768 threads=N ms_per_frame=X ratio_to_1_thread=X/X1 best_ms=B cpu_ms=C
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/dx/raster/Rasterizer.hpp"

namespace {

using namespace korva::dx;
using namespace korva::dx::raster;

constexpr int kW = 1024, kH = 768;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Figures {
  double ms, cpuMs;
};

Figures MsPerFrame(int threads, double seconds) {
  std::vector<uint32_t> color(kW * kH), depth(kW * kH);
  Rasterizer r;
  r.SetThreads(threads);
  r.SetDeferred(threads > 1);
  RenderTarget t;
  t.color = korva::win::PixelView{reinterpret_cast<uint8_t*>(color.data()), kW, kH, kW * 4,
                                  korva::win::PixelFormat::XRGB8888, nullptr};
  t.depth = korva::win::PixelView{reinterpret_cast<uint8_t*>(depth.data()), kW, kH, kW * 4,
                                  korva::win::PixelFormat::Z24S8, nullptr};
  const D3DVIEWPORT7 vp{0, 0, kW, kH, 0, 1};
  auto frame = [&] {
    r.Clear(t, vp, 0, nullptr, 3, 0xFF203040, 1.0f);
    r.Flush();
  };
  frame();
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  int frames = 0;
  double el = 0;
  do {
    frame();
    ++frames;
    el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } while (el < seconds || frames < 5);
  return {el * 1000.0 / frames, (CpuSeconds() - c0) * 1000.0 / frames};
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts{1, 2, 4, 8};
  if (all > 8) counts.push_back(all);
  std::vector<std::vector<double>> ms(counts.size()), cpu(counts.size());
  for (int rep = 0; rep < reps; ++rep)
    for (size_t i = 0; i < counts.size(); ++i) {
      const Figures f = MsPerFrame(counts[i], 0.1);
      ms[i].push_back(f.ms);
      cpu[i].push_back(f.cpuMs);
    }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double one = median(ms[0]);
  for (size_t i = 0; i < counts.size(); ++i)
    std::printf("scene=empty size=%dx%d threads=%d ms_per_frame=%.3f ratio_to_1_thread=%.2f best_ms=%.3f cpu_ms=%.3f\n",
                kW, kH, counts[i], median(ms[i]), median(ms[i]) / one, *std::min_element(ms[i].begin(), ms[i].end()),
                median(cpu[i]));
  return 0;
}
