// What idle worker threads cost: a small scene (320 x 240, a few hundred Gouraud triangles in
// many small draws) through the deferred pipeline with 1, 8 and 64 threads. The workers have
// little to do, so a pool that spins when idle makes more threads slower than one; sleeping
// workers keep the frame rate near the one-thread figure.
//
//   bench_worker_idle [repetitions]
// prints, per thread count, the median wall-clock frames per second of interleaved runs and the
// processor time (all threads) a frame takes:
//   scene=small size=320x240 threads=N fps=X ratio_to_1_thread=X/X1 cpu_ms_per_frame=C
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/dx/raster/RasterConstants.hpp"
#include "platform/dx/raster/Rasterizer.hpp"

namespace {

using namespace korva::dx;
using namespace korva::dx::raster;

struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
constexpr uint32_t kTLFvf = 0x1C4;  // XYZRHW | DIFFUSE | SPECULAR | TEX1
constexpr int kW = 320, kH = 240;

struct SmallScene {
  std::vector<uint32_t> color = std::vector<uint32_t>(kW * kH), depth = std::vector<uint32_t>(kW * kH);
  Rasterizer r;
  DeviceState s = DeviceState::Defaults();
  std::vector<std::vector<TLVertex>> draws;

  explicit SmallScene(int threads) {
    r.SetThreads(threads);
    r.SetDeferred(true);
    s.viewport = D3DVIEWPORT7{0, 0, kW, kH, 0, 1};
    // 64 draws of 6 triangles each, spread over the screen.
    for (int d = 0; d < 64; ++d) {
      std::vector<TLVertex> v;
      const float cx = 20.0f + static_cast<float>(d % 8) * 38.0f, cy = 15.0f + static_cast<float>(d / 8) * 28.0f;
      for (int t = 0; t < 6; ++t) {
        const float ox = cx + static_cast<float>(t % 3) * 9.0f, oy = cy + static_cast<float>(t / 3) * 10.0f;
        const uint32_t c = 0xFF000000u | static_cast<uint32_t>(d * 4) << 16 | static_cast<uint32_t>(t * 40) << 8 | 0x80;
        v.push_back({ox, oy, 0.5f, 1.0f, c, 0, 0, 0});
        v.push_back({ox + 12.0f, oy + 2.0f, 0.5f, 1.0f, c, 0, 1, 0});
        v.push_back({ox + 3.0f, oy + 14.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 1});
      }
      draws.push_back(std::move(v));
    }
  }
  RenderTarget Target() {
    RenderTarget t;
    t.color = korva::win::PixelView{reinterpret_cast<uint8_t*>(color.data()), kW, kH, kW * 4,
                                    korva::win::PixelFormat::XRGB8888, nullptr};
    t.depth = korva::win::PixelView{reinterpret_cast<uint8_t*>(depth.data()), kW, kH, kW * 4,
                                    korva::win::PixelFormat::Z24S8, nullptr};
    return t;
  }
  void Frame() {
    const RenderTarget t = Target();
    r.Clear(t, s.viewport, 0, nullptr, 3, 0xFF203040, 1.0f);
    for (const auto& v : draws)
      r.DrawPrimitive(s, t, prim::TRIANGLELIST, kTLFvf, v.data(), static_cast<int32_t>(v.size()));
    r.Flush();
  }
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Figures {
  double fps, cpuMsPerFrame;
};

Figures Measure(SmallScene& scene, double seconds) {
  scene.Frame();
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  int frames = 0;
  double el = 0;
  do {
    scene.Frame();
    ++frames;
    el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } while (el < seconds || frames < 3);
  return {frames / el, (CpuSeconds() - c0) * 1000.0 / frames};
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int counts[] = {1, 8, 64};
  constexpr size_t kCounts = std::size(counts);
  std::vector<std::vector<double>> fps(kCounts), cpu(kCounts);
  // One pipeline at a time, so that no other pool's workers share the processors.
  for (int rep = 0; rep < reps; ++rep)
    for (size_t i = 0; i < kCounts; ++i) {
      SmallScene scene(counts[i]);
      const Figures f = Measure(scene, 0.3);
      fps[i].push_back(f.fps);
      cpu[i].push_back(f.cpuMsPerFrame);
    }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double fps1 = median(fps[0]);
  for (size_t i = 0; i < kCounts; ++i)
    std::printf("scene=small size=%dx%d threads=%d fps=%.1f ratio_to_1_thread=%.2f cpu_ms_per_frame=%.3f\n", kW, kH,
                counts[i], median(fps[i]), median(fps[i]) / fps1, median(cpu[i]));
  return 0;
}
