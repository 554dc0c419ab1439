// Whole scenes against golden pictures in tests/data/raster (compared with a tolerance), and the
// same scenes drawn with worker threads and deferred drawing giving identical pixels.
// KORVA_UPDATE_GOLDEN=1 rewrites the pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

// Two scene functions draw into the Rasterizer and Frame they are given, so the golden tests and
// the thread test share them unchanged. Both end with Flush, which lets a caller read the pixels
// on return even when drawing is deferred. CompareGolden then stores the frame as a PNG or checks
// it against the stored one. The thread test reads no file: a Rasterizer left at its default
// settings draws its reference.
constexpr float kPi = 3.14159265f;
constexpr int kW = 128, kH = 96;

// With Direct3D's row vectors the product applies a first and b second, so Mul(Translation, RotX)
// moves a point and then turns it.
D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
      r.at(i, j) = s;
    }
  return r;
}

D3DMATRIX RotX(float a) {
  D3DMATRIX m = Identity();
  m.m22 = std::cos(a), m.m23 = std::sin(a), m.m32 = -std::sin(a), m.m33 = std::cos(a);
  return m;
}

TexImage Checker(int n, uint32_t a, uint32_t b, win::PixelFormat fmt) {
  TexImage t(n, n, fmt);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) t.Set(x, y, ((x / 4 + y / 4) & 1) ? a : b);
  return t;
}

// A textured, lit, specular sphere in exponential fog over a textured floor, z-buffered.
void SphereScene(Rasterizer& r, Frame& f) {
  static const TexImage tex = Checker(32, 0xFFE0C060, 0xFF3060C0, win::PixelFormat::RGB565);
  static const TexImage floorTex = Checker(16, 0xFFFFFFFF, 0xFF606060, win::PixelFormat::ARGB1555);
  Texture t, ft;
  t.levels.push_back(tex.View());
  ft.levels.push_back(floorTex.View());
  // Flags 3 clear colour and depth. The clear colour equals FOGCOLOR, so the far floor fades
  // towards the background.
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, kW, kH, 0, 1}, 0, nullptr, 3, 0xFF202838, 1.0f);
  DeviceState s = StateFor(f);
  s.projection = Perspective(kPi / 3, static_cast<float>(kW) / kH, 0.5f, 100);
  // The eye ends up at (0, 1, -3.5), tilted down. A floor vertex at z = -4 gets view depth 2 *
  // sin(0.45) - 0.5 * cos(0.45), about 0.42, which is in front of the near plane at 0.5, so the
  // first row of quads has to be clipped.
  s.view = Mul(Translation(0, -1.0f, 3.5f), RotX(-0.45f));
  s.renderStates[rs::LIGHTING] = 1;
  s.renderStates[rs::SPECULARENABLE] = 1;
  s.renderStates[rs::AMBIENT] = 0xFF303030;
  s.renderStates[rs::FOGENABLE] = 1;
  s.renderStates[rs::FOGVERTEXMODE] = fog::EXP;
  s.renderStates[rs::FOGDENSITY] = FBits(0.08f);
  s.renderStates[rs::FOGCOLOR] = 0xFF202838;
  s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  s.material.diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  s.material.ambient = D3DCOLORVALUE{1, 1, 1, 1};
  s.material.specular = D3DCOLORVALUE{1, 1, 1, 1};
  s.material.power = 20;
  Light sun, lamp;
  sun.enabled = lamp.enabled = true;
  sun.light.dltType = D3DLIGHT_DIRECTIONAL;
  sun.light.diffuse = D3DCOLORVALUE{0.8f, 0.8f, 0.7f, 1};
  sun.light.specular = D3DCOLORVALUE{1, 1, 1, 1};
  sun.light.direction = D3DVECTOR{-0.5f, -0.7f, 0.5f};
  lamp.light.dltType = D3DLIGHT_POINT;
  lamp.light.diffuse = D3DCOLORVALUE{0.9f, 0.2f, 0.1f, 1};
  lamp.light.position = D3DVECTOR{1.5f, 0.5f, -0.5f};
  lamp.light.range = 10;
  lamp.light.attenuation0 = 0.2f, lamp.light.attenuation1 = 0.5f;
  s.lights = {sun, lamp};

  // Floor: a 16x16 grid reaching past the camera (clipped at the near plane).
  std::vector<D3DVERTEX> fv;
  std::vector<uint16_t> fi;
  const int n = 16;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      D3DVERTEX v;
      v.x = (i - n / 2) * 1.0f, v.y = -1, v.z = (j - 4) * 1.0f;
      v.ny = 1;
      v.tu = i * 0.5f, v.tv = j * 0.5f;
      fv.push_back(v);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Rows hold n + 1 = 17 vertices, so the next row starts 17 further on: quad i = 1, j = 2
      // uses 35, 36, 52 and 53.
      uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = a + 1, c = static_cast<uint16_t>(a + n + 1), d = c + 1;
      // Clockwise seen from above, the front side under Direct3D's default culling. The sphere's
      // order a, b, c is clockwise seen from outside.
      for (uint16_t k : {a, c, b, b, c, d}) fi.push_back(k);
    }
  s.textures[0] = &ft;
  // 0x112 declares position, normal and one texture set, the layout of D3DVERTEX. A failed ASSERT
  // returns from this function alone, so the calling test would still go on.
  ASSERT_EQ(r.DrawIndexedPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x112, fv.data(), static_cast<int32_t>(fv.size()),
                                   fi.data(), static_cast<int32_t>(fi.size())),
            DD_OK);
  // Sphere as one indexed list.
  std::vector<D3DVERTEX> sv;
  std::vector<uint16_t> si;
  const int rings = 16, segs = 24;
  // The seam column is repeated, giving 17 * 25 = 425 vertices: j = 0 and j = segs share a
  // position but need tu 0 and 2.
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= segs; ++j) {
      float th = kPi * i / rings, ph = 2 * kPi * j / segs;
      D3DVERTEX v;
      v.nx = std::sin(th) * std::cos(ph), v.ny = std::cos(th), v.nz = std::sin(th) * std::sin(ph);
      v.x = v.nx, v.y = v.ny, v.z = v.nz;
      v.tu = 2.0f * j / segs, v.tv = 1.0f * i / rings;
      sv.push_back(v);
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segs; ++j) {
      uint16_t a = static_cast<uint16_t>(i * (segs + 1) + j), b = a + 1, c = static_cast<uint16_t>(a + segs + 1), d = c + 1;
      for (uint16_t k : {a, b, c, b, d, c}) si.push_back(k);
    }
  // The state changes after the floor was submitted, so a deferred floor draw must still use the
  // values it was issued with.
  s.textures[0] = &t;
  // With radius 1 and its centre at y = 0, the sphere touches the floor at y = -1.
  s.world = Translation(0, 0, 1);
  ASSERT_EQ(r.DrawIndexedPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x112, sv.data(), static_cast<int32_t>(sv.size()),
                                   si.data(), static_cast<int32_t>(si.size())),
            DD_OK);
  r.Flush();
}

// Alpha-blended textured particles over a Gouraud background on a 16-bit target.
void ParticleScene(Rasterizer& r, Frame& f) {
  static const TexImage blob = [] {
    TexImage t(16, 16, win::PixelFormat::ARGB4444);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        float dx = (x + 0.5f) / 8 - 1, dy = (y + 0.5f) / 8 - 1;
        // Alpha falls from about 0.91 at the middle texels to 0 at the rim. The corner texels lie
        // 1.33 from the centre, where max keeps a negative value out of the unsigned conversion.
        float a = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
        t.Set(x, y, (static_cast<uint32_t>(a * 255) << 24) | 0xFFFFFF);
      }
    return t;
  }();
  Texture t;
  t.levels.push_back(blob.View());
  DeviceState s = StateFor(f);
  std::vector<D3DTLVERTEX> bg{TL(0, 0, 0xFF102040), TL(kW, 0, 0xFF402010), TL(0, kH, 0xFF204010), TL(kW, kH, 0xFF101010)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, bg.data(), 4), DD_OK);
  s.textures[0] = &t;
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  s.renderStates[rs::SRCBLEND] = blend::SRCALPHA;
  s.renderStates[rs::DESTBLEND] = blend::ONE;
  s.renderStates[rs::CULLMODE] = cull::NONE;
  s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  s.stageStates[0][tss::ALPHAOP] = top::MODULATE;
  s.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
  // The seed restarts in each call, so repeated runs place the same particles. The top 24 bits
  // over 2^24 give an exact float in [0, 1).
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int k = 0; k < 120; ++k) {
    float x = rnd() * kW, y = rnd() * kH, sz = 3 + rnd() * 9;
    uint32_t c = 0x80000000u | (static_cast<uint32_t>(128 + rnd() * 127) << 16) |
                 (static_cast<uint32_t>(64 + rnd() * 128) << 8) | static_cast<uint32_t>(rnd() * 80);
    // q dies at the end of the iteration while a deferred draw may still be queued, so
    // DrawPrimitive must be done with the caller's array when it returns.
    std::vector<D3DTLVERTEX> q{TL(x - sz, y - sz, c, 0.5f, 1, 0, 0), TL(x + sz, y - sz, c, 0.5f, 1, 1, 0),
                               TL(x - sz, y + sz, c, 0.5f, 1, 0, 1), TL(x + sz, y + sz, c, 0.5f, 1, 1, 1)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  }
  r.Flush();
}

void CompareGolden(const Frame& f, const std::string& name) {
  const std::string path = std::string(KORVA_TEST_DATA) + "/raster/" + name + ".png";
  const char* update = std::getenv("KORVA_UPDATE_GOLDEN");
  // Any value other than 1 still compares. In update mode the function ends after writing, with
  // nothing checked.
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(path, f));
    return;
  }
  int w = 0, h = 0;
  std::vector<uint32_t> want;
  ASSERT_TRUE(ReadPng(path, w, h, want)) << path;
  ASSERT_EQ(w, f.w);
  ASSERT_EQ(h, f.h);
  int off = 0, worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = f.At(x, y), b = want[static_cast<size_t>(y) * w + x];
      int d = 0;
      for (int sh : {0, 8, 16}) d = std::max(d, std::abs(Channel(a, sh) - Channel(b, sh)));
      worst = std::max(worst, d);
      off += d > 4;
    }
  // Up to 12288 / 200 = 61 pixels of a 128x96 frame may differ by more than 4, by whatever amount;
  // worst is only reported.
  EXPECT_LE(off, w * h / 200) << name << ": pixels off by more than 4 (worst " << worst << ")";
  KeepIfFailed(name + "_actual.png", f);
}

TEST(Golden, LitTexturedSphereInFogOverAClippedFloor) {
  Frame f(kW, kH, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  SphereScene(r, f);
  CompareGolden(f, "sphere_fog");
}

TEST(Golden, BlendedParticlesOnASixteenBitTarget) {
  Frame f(kW, kH, win::PixelFormat::RGB565);
  Rasterizer r;
  ParticleScene(r, f);
  CompareGolden(f, "particles_565");
}

TEST(Threads, WorkerThreadsAndDeferredDrawingGiveTheSamePixels) {
  for (auto scene : {SphereScene, ParticleScene}) {
    Frame ref(kW, kH, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
    Rasterizer single;
    scene(single, ref);
    for (bool deferred : {false, true}) {
      Frame f(kW, kH, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
      Rasterizer r;
      r.SetThreads(4);
      r.SetDeferred(deferred);
      EXPECT_EQ(r.Threads(), 4);
      scene(r, f);
      // No tolerance here: splitting or delaying the work must not alter a single bit of colour or
      // depth.
      EXPECT_TRUE(f.color == ref.color) << "deferred " << deferred;
      EXPECT_TRUE(f.depth == ref.depth) << "deferred " << deferred;
    }
  }
}

TEST(Threads, DeferredDrawsLandByFlushAndBeforeAClear) {
  Frame f(64, 64);
  Rasterizer r;
  r.SetThreads(3);
  r.SetDeferred(true);
  DeviceState s = StateFor(f);
  std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFF0000), TL(64, 0, 0xFFFF0000), TL(0, 64, 0xFFFF0000), TL(64, 64, 0xFFFF0000)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  r.Flush();
  EXPECT_EQ(f.Count(0xFF0000), 64 * 64);
  // A queued draw is drawn before a Clear that follows it.
  for (auto& v : q) v.color = static_cast<int32_t>(0xFF00FF00);
  // No Flush follows this draw or the Clear. Had the Clear run first, green would cover all 64 *
  // 64 pixels and the blue count would be 0.
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  D3DRECT half{0, 0, 32, 64};
  r.Clear(f.Target(), s.viewport, 1, &half, 1, 0xFF0000FF, 1.0f);
  EXPECT_EQ(f.Count(0x0000FF), 32 * 64);
  EXPECT_EQ(f.Count(0x00FF00), 32 * 64);
}

}  // namespace
