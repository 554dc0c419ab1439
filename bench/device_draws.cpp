// Cost of one small draw on the public device path, as a particle host makes 2000 a frame: a
// world transform and a 4-vertex strip (or the same quad indexed), each a few pixels on screen,
// between BeginScene and EndScene on the engine's windowed device.
//
//   bench_device_draws [--reps=N]
//
// One line per draw kind and thread count: draws=2000 kind=K threads=N us_per_frame=X ns_per_draw=Y
// (medians of N repetitions of 50 frames; the scene's pixels are a few thousand).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "korva.hpp"

using namespace korva;
using namespace korva::dx;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  int reps = 7;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
  constexpr int kDraws = 2000, kFrames = 50;
  Platform::Reset();
  rt::Env().printMessages = false;
  win::HWND hwnd = Platform::CreateWindow(0, 0, 640, 480);
  auto engine = rt::New<korva_DX7>();
  engine->Initialize_Windowed(hwnd);
  Direct3DDevice7& d = *engine->D3D_DEV();
  DDSURFACEDESC2 td;
  td.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  td.ddsCaps.lCaps = DDSCAPS_TEXTURE;
  td.lWidth = td.lHeight = 16;
  td.ddpfPixelFormat = DescribePixelFormat(win::PixelFormat::ARGB4444);
  auto tex = engine->ddraw()->CreateSurface(td);
  // A screen-space quad of 2 x 2 pixels: all cost is per draw.
  D3DTLVERTEX quad[4];
  const float xy[4][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
  for (int k = 0; k < 4; ++k) {
    quad[k].sx = 100 + xy[k][0], quad[k].sy = 100 + xy[k][1], quad[k].sz = 0.5f, quad[k].rhw = 1;
    quad[k].color = static_cast<int32_t>(0x80FFFFFFu);
    quad[k].tu = xy[k][0] / 2, quad[k].tv = xy[k][1] / 2;
  }
  D3DLVERTEX lquad[4];
  for (int k = 0; k < 4; ++k) {
    lquad[k].x = xy[k][0] * 0.01f, lquad[k].y = xy[k][1] * 0.01f, lquad[k].z = 2;
    lquad[k].color = static_cast<int32_t>(0x80FFFFFFu);
    lquad[k].tu = xy[k][0] / 2, lquad[k].tv = xy[k][1] / 2;
  }
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  d.SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
  d.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  d.SetTexture(0, tex);
  D3DMATRIX view = Identity(), world = Identity();
  d.SetTransform(D3DTRANSFORMSTATE_VIEW, view);

  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const char* kinds[] = {"strip", "indexed", "transformed"};
  for (int threads : {1, all})
    for (int kind = 0; kind < 3; ++kind) {
      Platform::SetRenderThreads(threads);
      std::vector<double> us;
      for (int r = 0; r < reps; ++r) {
        const auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
          d.BeginScene();
          for (int i = 0; i < kDraws; ++i) {
            world.m41 = (i % 50) * 0.02f - 0.5f, world.m42 = (i / 50) * 0.02f - 0.4f;
            d.SetTransform(D3DTRANSFORMSTATE_WORLD, world);
            if (kind == 0) d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x1E2, lquad, 4, 4, 0);
            if (kind == 1) d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0x1E2, lquad, 4, 4, idx, 6, 6, 0);
            if (kind == 2) d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x1C4, quad, 4, 4, 0);
          }
          d.EndScene();
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kFrames);
      }
      std::sort(us.begin(), us.end());
      const double m = us[us.size() / 2];
      std::printf("draws=%d kind=%s threads=%d us_per_frame=%.1f ns_per_draw=%.0f\n", kDraws, kinds[kind], threads, m,
                  m * 1000 / kDraws);
      std::fflush(stdout);
    }
  tex = nullptr;
  engine->FreeDX(hwnd);
  return 0;
}
