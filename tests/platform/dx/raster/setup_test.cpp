// The set-up's direct path for triangles that need no clipping (shared projections, the screen
// area tested before the clip-space determinant) must make the records of its general path.
// Vertices come from a seeded generator that favours the hard cases: slivers and collinear
// triangles, orientations the rounding to sub-pixels can flip, vertices that do not project,
// boxes that miss every pixel centre, and vertex arrays long enough to evict the table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dx/raster/Pipeline.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;
using namespace korva::dx::raster::detail;

namespace {

// Clip codes as the vertex stage sets them.
uint32_t Codes(const ClipVert& v, float gx, float gy) {
  uint32_t c = 0;
  if (v.x < -v.w) c |= kClipLeft;
  if (v.x > v.w) c |= kClipRight;
  if (v.y > v.w) c |= kClipTop;
  if (v.y < -v.w) c |= kClipBottom;
  if (v.z < 0) c |= kClipNear;
  if (v.z > v.w) c |= kClipFar;
  if (v.x < -gx * v.w) c |= kGuardLeft;
  if (v.x > gx * v.w) c |= kGuardRight;
  if (v.y > gy * v.w) c |= kGuardTop;
  if (v.y < -gy * v.w) c |= kGuardBottom;
  if (!(v.w > 1e-6f)) c |= kClipW;
  return c;
}

TEST(TriangleSetup, TrianglesInsideTheGuardBandGiveTheRecordsOfTheGeneralPath) {
  Rng r(3);
  int drawn = 0, direct = 0;
  for (int scene = 0; scene < 60; ++scene) {
    DrawCtx c;
    const int w = r.I(1, 300), h = r.I(1, 200);
    c.sx0 = r.I(0, w / 4), c.sy0 = r.I(0, h / 4), c.sx1 = r.I(c.sx0 + 1, w), c.sy1 = r.I(c.sy0 + 1, h);
    c.cull = r.I(1, 3);
    c.flat = r.B(20);
    c.nPlanes = 2;
    for (int k = 0; k < kAttrCount; ++k)
      if (r.B(60)) c.planeSrc[c.nPlanes++] = k;
    ScreenMap m;
    m.sx = w / 2.0f, m.ox = w / 2.0f, m.sy = -h / 2.0f, m.oy = h / 2.0f, m.sz = 1, m.oz = 0;
    m.flipY = r.B(80);
    if (!m.flipY) m.sy = -m.sy;
    // Wide guard bands let vertices reach beyond the fixed-point range of the screen.
    m.guardX = r.B(30) ? 1e6f : r.F(1, 40);
    m.guardY = r.B(30) ? 1e6f : r.F(1, 40);
    const detail::Setup su(c, m);
    // Vertices in arrays of ClipVert, as a draw keeps them; more than the table holds.
    std::vector<ClipVert> vs(static_cast<size_t>(r.I(3, 700)));
    const float spread = r.B(50) ? 1.2f : r.F(1, 300);
    for (ClipVert& v : vs) {
      v.w = r.F(0.2f, 4);
      v.x = r.F(-spread, spread) * v.w, v.y = r.F(-spread, spread) * v.w, v.z = r.F(0, 1) * v.w;
      for (float& a : v.a) a = r.F(-2, 2);
      v.clip = Codes(v, m.guardX, m.guardY);
    }
    // Slivers: a vertex on (or a rounding step off) the line through two others.
    for (size_t i = 2; i < vs.size(); i += static_cast<size_t>(r.I(2, 9))) {
      const ClipVert &p = vs[i - 2], &q = vs[i - 1];
      ClipVert& v = vs[i];
      const float t = r.F(-1, 2);
      v.w = p.w + (q.w - p.w) * t;
      if (!(v.w > 0.2f)) continue;
      v.x = p.x + (q.x - p.x) * t + (r.B(50) ? 0.0f : r.F(-1e-3f, 1e-3f));
      v.y = p.y + (q.y - p.y) * t;
      v.z = r.F(0, 1) * v.w;
      v.clip = Codes(v, m.guardX, m.guardY);
    }
    for (int t = 0; t < 400; ++t) {
      const int n = static_cast<int>(vs.size());
      // Mostly neighbours, as in a mesh, so that projections are shared and evicted.
      const int i0 = r.I(0, n - 1);
      auto near = [&] { return r.B(70) ? std::min(n - 1, std::max(0, i0 + r.I(-20, 20))) : r.I(0, n - 1); };
      const ClipVert &a = vs[static_cast<size_t>(i0)], &b = vs[static_cast<size_t>(near())],
                     &cc = vs[static_cast<size_t>(near())];
      if ((a.clip | b.clip | cc.clip) & kMustClip) continue;
      ++direct;
      Prim got[kSetupOut], want[kSetupOut];
      std::memset(static_cast<void*>(got), 0, sizeof got);
      std::memset(static_cast<void*>(want), 0, sizeof want);
      const int ng = su.Triangle(a, b, cc, b, got);
      const int nw = su.GeneralTriangle(a, b, cc, b, want);
      ASSERT_EQ(ng, nw) << "scene " << scene << " triangle " << t;
      ASSERT_EQ(std::memcmp(static_cast<const void*>(got), want, sizeof(Prim) * static_cast<size_t>(nw)), 0)
          << "scene " << scene << " triangle " << t;
      drawn += nw;
    }
  }
  // The cases above must have reached both outcomes often.
  EXPECT_GT(direct, 8000);
  EXPECT_GT(drawn, 1500);
}

}  // namespace
