// Mipmapped, minified draws give the same bytes whatever the thread count: the level and the
// filter are chosen per 2 x 2 quad, never per batch of pixels.
#include <gtest/gtest.h>

#include <set>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

constexpr int kW = 160, kH = 120;

// A 64 x 64 checker and its box-filtered mipmaps, each level tinted so that its band shows.
struct MipChain {
  std::vector<TexImage> levels;
  Texture texture;
  MipChain() {
    static const uint32_t tints[] = {0xFFFFFF, 0xFFC0C0, 0xC0FFC0, 0xC0C0FF, 0xFFFFC0, 0xFFC0FF, 0xC0FFFF};
    for (int n = 64, l = 0; n >= 1; n /= 2, ++l) {
      TexImage t(n, n, win::PixelFormat::XRGB8888);
      const int cell = std::max(1, 8 >> l);
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          const uint32_t tint = tints[l];
          const int k = ((x / cell + y / cell) & 1) ? 255 : 64;
          uint32_t c = 0xFF000000u;
          for (int sh : {0, 8, 16}) c |= static_cast<uint32_t>(k * static_cast<int>((tint >> sh) & 255) / 255) << sh;
          t.Set(x, y, c);
        }
      levels.push_back(std::move(t));
    }
    for (const TexImage& t : levels) texture.levels.push_back(t.View());
  }
};

// A floor receding from the camera, its texture repeated many times, one big triangle pair and
// a strip of small ones over it (different batches and tiles for the same quads).
void Floor(Rasterizer& r, Frame& f, const Texture& tex, uint32_t mip, uint32_t minFilter) {
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, kW, kH, 0, 1}, 0, nullptr, 3, 0xFF102030, 1.0f);
  DeviceState s = StateFor(f);
  s.projection = Perspective(1.0f, static_cast<float>(kW) / kH, 0.5f, 200);
  s.view = Translation(0, -1.0f, 0);
  s.textures[0] = &tex;
  s.stageStates[0][tss::MIPFILTER] = mip;
  s.stageStates[0][tss::MINFILTER] = minFilter;
  s.stageStates[0][tss::MAGFILTER] = tfilter::POINT;
  s.renderStates[rs::CULLMODE] = cull::NONE;
  auto V = [](float x, float z, float u, float v) {
    D3DLVERTEX t = LV(x, 0, z, 0xFFFFFFFF, u, v);
    return t;
  };
  std::vector<D3DLVERTEX> quad{V(-40, 1, 0, 0), V(40, 1, 40, 0), V(-40, 120, 0, 60), V(40, 120, 40, 60)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, quad.data(), 4), DD_OK);
  std::vector<D3DLVERTEX> strip;
  for (int i = 0; i <= 24; ++i) {
    const float x = -6.0f + static_cast<float>(i) * 0.5f;
    strip.push_back(V(x, 2, 3 + x, 0));
    strip.push_back(V(x, 30, 3 + x, 20));
  }
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, strip.data(),
                            static_cast<int32_t>(strip.size())),
            DD_OK);
  r.Flush();
}

TEST(Mipmaps, MinifiedDrawsGiveTheSameBytesOnOneAndSeveralThreads) {
  static const MipChain chain;
  struct Case {
    const char* name;
    uint32_t mip, minFilter;
  };
  const Case cases[] = {{"point mip, point min", tfilter::MIP_POINT, tfilter::POINT},
                        {"point mip, linear min", tfilter::MIP_POINT, tfilter::LINEAR},
                        {"linear mip, linear min", tfilter::MIP_LINEAR, tfilter::LINEAR},
                        {"no mip, linear min", tfilter::MIP_NONE, tfilter::LINEAR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame one(kW, kH, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
    Rasterizer single;
    Floor(single, one, chain.texture, c.mip, c.minFilter);
    KeepIfFailed(std::string("mip_floor_") + c.name + ".png", one);
    if (c.mip != tfilter::MIP_NONE) {
      // The floor reaches far enough for several levels to show.
      std::set<uint32_t> colours;
      for (int y = kH / 2; y < kH; ++y) colours.insert(one.At(kW / 2, y) & 0xFFFFFF);
      EXPECT_GT(colours.size(), 6u);
    }
    for (int threads : {2, 4, 7}) {
      SCOPED_TRACE(threads);
      Frame f(kW, kH, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
      Rasterizer r;
      r.SetThreads(threads);
      r.SetDeferred(true);
      Floor(r, f, chain.texture, c.mip, c.minFilter);
      EXPECT_TRUE(f.color == one.color);
      EXPECT_TRUE(f.depth == one.depth);
      KeepIfFailed(std::string("mip_floor_") + c.name + "_threads" + std::to_string(threads) + ".png", f);
    }
  }
}

}  // namespace
