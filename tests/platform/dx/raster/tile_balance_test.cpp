// Work spread unevenly over the screen gives the same bytes on any thread count: a tile much
// busier than the rest is drawn in bands of rows by several workers, clears run in bands of
// both buffers, and many small draws are grouped into set-up tasks.
#include <gtest/gtest.h>

#include <string>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

constexpr int kW = 320, kH = 256;

uint32_t Hash(uint32_t x) {
  x ^= x >> 16, x *= 0x7feb352d, x ^= x >> 15, x *= 0x846ca68b, x ^= x >> 16;
  return x;
}
float Unit(uint32_t h) { return static_cast<float>(h & 0xFFFF) / 65535.0f; }

// Two overlapping clear rectangles over a full clear, then 600 small blended draws crowded into
// the tile at (64, 64), some of them narrow and some crossing into its neighbours, points and
// lines over the band edges, and a few opaque depth-writing triangles over the whole screen.
void Scene(Rasterizer& r, Frame& f) {
  const D3DVIEWPORT7 vp{0, 0, kW, kH, 0, 1};
  ASSERT_EQ(r.Clear(f.Target(), vp, 0, nullptr, 3, 0xFF203040, 1.0f), DD_OK);
  const D3DRECT rects[] = {{10, 20, 200, 150}, {100, 5, 310, 90}};
  ASSERT_EQ(r.Clear(f.Target(), vp, 2, rects, 3, 0xFF605040, 0.75f), DD_OK);
  DeviceState s = StateFor(f);
  s.renderStates[rs::CULLMODE] = cull::NONE;
  for (int i = 0; i < 12; ++i) {
    const float x = 30.0f * static_cast<float>(i), z = 0.3f + 0.04f * static_cast<float>(i);
    std::vector<D3DTLVERTEX> v{TL(x, 0, 0xFF00FF00 | static_cast<uint32_t>(i * 20), z),
                               TL(x + 90, 40, 0xFFFF0000, z), TL(x + 10, kH - 1.0f, 0xFF0000FF, z)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x1C4, v.data(), 3), DD_OK);
  }
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  s.renderStates[rs::SRCBLEND] = blend::SRCALPHA;
  s.renderStates[rs::DESTBLEND] = blend::INVSRCALPHA;
  s.renderStates[rs::ZWRITEENABLE] = 0;
  for (uint32_t i = 0; i < 600; ++i) {
    const uint32_t h = Hash(i);
    const float cx = 60.0f + 72.0f * Unit(h), cy = 60.0f + 72.0f * Unit(h >> 16);
    const float w = (i % 3 == 0) ? 3.0f : 4.0f + 10.0f * Unit(Hash(h)), ht = 3.0f + 12.0f * Unit(Hash(h + 1));
    const uint32_t c = (0x30u + (h & 0x7F)) << 24 | (h & 0xFFFFFF);
    std::vector<D3DTLVERTEX> v{TL(cx, cy, c, 0.2f), TL(cx + w, cy + 1.5f, 0x80FFFFFF, 0.2f),
                               TL(cx + 0.5f, cy + ht, c ^ 0x00FF00FF, 0.2f), TL(cx + w, cy + ht + 2, c, 0.2f)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, v.data(), 4), DD_OK);
  }
  std::vector<D3DTLVERTEX> marks;
  for (int y = 60; y < 132; y += 3) {
    marks.push_back(TL(61.0f + static_cast<float>(y % 11), static_cast<float>(y) + 0.5f, 0xC0FFFF00, 0.1f));
    marks.push_back(TL(125.0f, static_cast<float>(y) + 7.25f, 0xC000FFFF, 0.1f));
  }
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::LINELIST, 0x1C4, marks.data(), static_cast<int32_t>(marks.size())),
            DD_OK);
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::POINTLIST, 0x1C4, marks.data(), static_cast<int32_t>(marks.size())),
            DD_OK);
  r.Flush();
}

TEST(TileBalance, CrowdedTileGivesTheSameBytesOnEveryThreadCount) {
  for (auto [fmt, zfmt] : {std::pair{win::PixelFormat::XRGB8888, win::PixelFormat::Z24S8},
                           std::pair{win::PixelFormat::RGB565, win::PixelFormat::Z16}}) {
    SCOPED_TRACE(static_cast<int>(fmt));
    Frame one(kW, kH, fmt, zfmt);
    Rasterizer single;
    Scene(single, one);
    KeepIfFailed("tile_balance_one_thread.png", one);
    // The crowded tile is drawn: blended colours stand over the cleared ones there.
    EXPECT_NE(one.At(96, 96) & 0xFFFFFF, 0x605040u);
    for (int threads : {2, 3, 8, 16}) {
      SCOPED_TRACE(threads);
      Frame f(kW, kH, fmt, zfmt);
      Rasterizer r;
      r.SetThreads(threads);
      r.SetDeferred(true);
      Scene(r, f);
      EXPECT_TRUE(f.color == one.color);
      EXPECT_TRUE(f.depth == one.depth);
      KeepIfFailed("tile_balance_threads" + std::to_string(threads) + ".png", f);
    }
  }
}

}  // namespace
