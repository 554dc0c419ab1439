// Blended fill alone, on one thread: 2000 pre-transformed 48 x 48 quads at 1024 x 768, a 16-bit
// texture (ARGB4444 blob) times diffuse, SRCALPHA / INVSRCALPHA, no z-write, into a 565 and an
// 8888 target; and the same quads opaque for comparison. Small enough to profile under
// callgrind (no peer renderer in the process).
//
//   bench_blend_fill [frames]
// prints one line per target and mode:
//   fill=blend|opaque target=565|8888 size=1024x768 quads=2000 ms_per_frame=X mpix_per_s=Y
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dx/raster/RasterConstants.hpp"
#include "platform/dx/raster/Rasterizer.hpp"

namespace {

using namespace korva::dx;
using namespace korva::dx::raster;
using korva::win::PixelFormat;
using korva::win::PixelView;

constexpr int kW = 1024, kH = 768, kQuads = 2000, kSize = 48;

// The fields follow the order vertex format 0x1C4 sets: position with rhw, diffuse, specular, then
// one texture coordinate pair, 32 bytes in total.
struct TL {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::vector<uint16_t> blob(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Texel centres map to -1..1, so alpha fades linearly from the middle and is 0 in the
      // corners. At x = y = 15 the distance is about 0.044, a is 0.956, and the texel becomes
      // 0xEFFF.
      const float dx = (x + 0.5f) / 16 - 1, dy = (y + 0.5f) / 16 - 1;
      const float a = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
      blob[y * 32 + x] = static_cast<uint16_t>((static_cast<int>(a * 15) << 12) | 0x0FFF);
    }
  Texture tex;
  tex.levels.push_back(PixelView{reinterpret_cast<uint8_t*>(blob.data()), 32, 32, 64, PixelFormat::ARGB4444, nullptr});
  std::vector<TL> quads;
  // The fixed seed gives the same quads on each run, and they are built once for both targets and
  // both modes.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int q = 0; q < kQuads; ++q) {
    // The remainders keep x in 0..975 and y in 0..719, so a quad ends at 1023 at most and loses
    // nothing to clipping. The pixel rate below relies on that.
    const float x = static_cast<float>(next() % (kW - kSize)), y = static_cast<float>(next() % (kH - kSize));
    const float s = static_cast<float>(kSize);
    for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {s, 0.0f}, {0.0f, s}, {s, s}})
      quads.push_back(TL{x + dx, y + dy, 0.5f, 1.0f, 0xB0FFA040u, 0, dx / s, dy / s});
  }
  for (PixelFormat fmt : {PixelFormat::RGB565, PixelFormat::XRGB8888})
    for (bool blend : {true, false}) {
      const int bpp = fmt == PixelFormat::RGB565 ? 2 : 4;
      std::vector<uint8_t> color(static_cast<size_t>(kW) * kH * bpp), depth(static_cast<size_t>(kW) * kH * 2);
      RenderTarget t;
      t.color = PixelView{color.data(), kW, kH, kW * bpp, fmt, nullptr};
      t.depth = PixelView{depth.data(), kW, kH, kW * 2, PixelFormat::Z16, nullptr};
      Rasterizer r;
      DeviceState s = DeviceState::Defaults();
      s.viewport = D3DVIEWPORT7{0, 0, kW, kH, 0, 1};
      s.renderStates[rs::LIGHTING] = 0;
      s.renderStates[rs::CULLMODE] = cull::NONE;
      s.renderStates[rs::ZWRITEENABLE] = 0;
      s.renderStates[rs::ALPHABLENDENABLE] = blend ? 1 : 0;
      // The bool named blend does not hide the namespace here, because lookup before :: ignores
      // variables. The factors are set in opaque mode too but have no effect there.
      s.renderStates[rs::SRCBLEND] = blend::SRCALPHA;
      s.renderStates[rs::DESTBLEND] = blend::INVSRCALPHA;
      s.textures[0] = &tex;
      s.stageStates[0][tss::COLORARG2] = ta::DIFFUSE;
      s.stageStates[0][tss::ALPHAOP] = top::MODULATE;
      s.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
      auto frame = [&] {
        // Flags 3 clear colour and depth together. This cost is part of the measured frame.
        r.Clear(t, s.viewport, 0, nullptr, 3, 0xFF101830, 1.0f);
        for (int q = 0; q < kQuads; ++q) r.DrawPrimitive(s, t, prim::TRIANGLESTRIP, 0x1C4, &quads[4 * q], 4);
      };
      // One untimed frame takes the first-use costs before the clock starts.
      frame();
      const auto t0 = std::chrono::steady_clock::now();
      for (int f = 0; f < frames; ++f) frame();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
      // The rate counts overdraw: 2000 x 48 x 48 is 4,608,000 pixels a frame, so 4.608 ms would
      // print 1000.0.
      std::printf("fill=%s target=%s size=%dx%d quads=%d ms_per_frame=%.3f mpix_per_s=%.1f\n", blend ? "blend" : "opaque",
                  bpp == 2 ? "565" : "8888", kW, kH, kQuads, ms, double(kQuads) * kSize * kSize / (ms * 1000.0));
    }
  return 0;
}
