// The fused pixel kernels (FastFill.hpp) against the general pixel stages: random scenes drawn
// in the states the fused kernels take (and their near neighbours, which must fall back) give
// the same colour and depth bytes with the kernels on and off, for each instruction set.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/dx/raster/DrawState.hpp"
#include "platform/dx/raster/Pipeline.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

const win::PixelFormat kTexFormats[] = {win::PixelFormat::RGB565, win::PixelFormat::ARGB1555, win::PixelFormat::ARGB4444,
                                        win::PixelFormat::XRGB8888, win::PixelFormat::ARGB8888};

struct Scene {
  std::vector<std::unique_ptr<TexImage>> images;
  std::vector<std::unique_ptr<Texture>> textures;
};

// A texture of random texels (a smooth alpha ramp in some, so that blends meet every weight),
// sometimes with mipmaps and a colour key over a range of raw values.
void AddTexture(Rng& r, Scene& sc) {
  auto tex = std::make_unique<Texture>();
  const win::PixelFormat f = r.Pick(kTexFormats);
  const int w = r.B(70) ? 1 << r.I(0, 6) : r.I(1, 40), h = r.B(70) ? 1 << r.I(0, 6) : r.I(1, 40);
  const bool smooth = r.B(50);
  for (int level = r.B(20) ? 2 : 1, lw = w, lh = h; level > 0; --level) {
    auto im = std::make_unique<TexImage>(lw, lh, f);
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < lw; ++x) {
        if (smooth)
          im->Set(x, y, (static_cast<uint32_t>((x * 255) / std::max(1, lw - 1)) << 24) | (r.U() & 0xFFFFFF));
        else
          im->SetRaw(x, y, r.U());
      }
    tex->levels.push_back(im->View());
    sc.images.push_back(std::move(im));
    lw = std::max(1, lw / 2), lh = std::max(1, lh / 2);
  }
  tex->colorKeyEnabled = r.B(35);
  tex->colorKeyLow = sc.images.back()->View().Raw(0, 0);
  tex->colorKeyHigh = tex->colorKeyLow + static_cast<uint32_t>(r.I(0, 3000));
  sc.textures.push_back(std::move(tex));
}

// States around the fused kernels' set: one modulating or selecting stage, the blends they
// take, every depth test, colour keys, alpha tests; now and then one state they do not take.
void States(Rng& r, DeviceState& s, const Scene& sc) {
  uint32_t* rs = s.renderStates;
  rs[rs::ZENABLE] = r.B(75);
  rs[rs::ZWRITEENABLE] = r.B(50);
  rs[rs::ZFUNC] = static_cast<uint32_t>(r.B(60) ? (r.B(50) ? cmp::LESSEQUAL : cmp::LESS) : r.I(1, 8));
  rs[rs::CULLMODE] = static_cast<uint32_t>(r.I(1, 3));
  rs[rs::SHADEMODE] = static_cast<uint32_t>(r.B(80) ? shade::GOURAUD : shade::FLAT);
  rs[rs::FILLMODE] = static_cast<uint32_t>(r.B(85) ? fill::SOLID : r.I(1, 2));
  static const int kBlends[][2] = {{blend::SRCALPHA, blend::INVSRCALPHA}, {blend::SRCALPHA, blend::ONE},
                                   {blend::ONE, blend::ONE}, {blend::DESTCOLOR, blend::ZERO}, {blend::ONE, blend::ZERO}};
  const auto& bl = kBlends[r.U() % 5];
  rs[rs::ALPHABLENDENABLE] = r.B(75);
  rs[rs::SRCBLEND] = static_cast<uint32_t>(bl[0]), rs[rs::DESTBLEND] = static_cast<uint32_t>(bl[1]);
  rs[rs::ALPHATESTENABLE] = r.B(25);
  rs[rs::ALPHAFUNC] = static_cast<uint32_t>(r.I(1, 8));
  rs[rs::ALPHAREF] = static_cast<uint32_t>(r.I(0, 255));
  rs[rs::COLORKEYENABLE] = r.B(40);
  rs[rs::COLORKEYBLENDENABLE] = r.B(40);
  rs[rs::TEXTUREFACTOR] = r.U();
  rs[rs::SPECULARENABLE] = r.B(10);
  rs[rs::FOGENABLE] = r.B(10);
  rs[rs::FOGVERTEXMODE] = fog::LINEAR;
  uint32_t* ts = s.stageStates[0];
  static const uint32_t kArgs[] = {ta::TEXTURE, ta::TEXTURE, ta::DIFFUSE, ta::CURRENT, ta::TFACTOR};
  static const int kColorOps[] = {top::MODULATE, top::MODULATE, top::SELECTARG1, top::SELECTARG2};
  static const int kAlphaOps[] = {top::MODULATE, top::SELECTARG1, top::SELECTARG2, top::DISABLE};
  ts[tss::COLOROP] = static_cast<uint32_t>(r.B(95) ? r.Pick(kColorOps) : top::ADD);
  ts[tss::ALPHAOP] = static_cast<uint32_t>(r.Pick(kAlphaOps));
  ts[tss::COLORARG1] = r.Pick(kArgs), ts[tss::COLORARG2] = r.B(60) ? ta::DIFFUSE : r.Pick(kArgs);
  ts[tss::ALPHAARG1] = r.Pick(kArgs), ts[tss::ALPHAARG2] = r.B(60) ? ta::DIFFUSE : r.Pick(kArgs);
  if (r.B(5)) ts[tss::COLORARG1] |= ta::COMPLEMENT;
  ts[tss::ADDRESSU] = static_cast<uint32_t>(r.B(60) ? taddress::WRAP : r.I(1, 4));
  ts[tss::ADDRESSV] = static_cast<uint32_t>(r.B(60) ? taddress::WRAP : r.I(1, 4));
  ts[tss::MAGFILTER] = static_cast<uint32_t>(r.B(70) ? tfilter::LINEAR : tfilter::POINT);
  ts[tss::MINFILTER] = r.B(90) ? ts[tss::MAGFILTER] : static_cast<uint32_t>(r.I(1, 2));
  ts[tss::MIPFILTER] = static_cast<uint32_t>(r.B(85) ? tfilter::MIP_NONE : tfilter::MIP_POINT);
  ts[tss::MAXMIPLEVEL] = static_cast<uint32_t>(r.B(80) ? 0 : r.I(0, 3));
  ts[tss::BORDERCOLOR] = r.U();
  s.stageStates[1][tss::COLOROP] = static_cast<uint32_t>(r.B(5) ? top::MODULATE : top::DISABLE);
  s.textures[0] = r.B(97) ? sc.textures[r.U() % sc.textures.size()].get() : nullptr;
  s.textures[1] = s.textures[0];
}

// Random strips, fans, lists, lines and points, pre-transformed or through a perspective camera.
void Draw(Rng& r, Rasterizer& rz, const DeviceState& s, const Frame& f) {
  const bool rhw = r.B(60);
  const uint32_t fvfCode = rhw ? 0x1C4 : 0x1C2;  // position, diffuse, specular, one texture set
  const int stride = Rasterizer::VertexSize(fvfCode);
  const int type = r.B(85) ? r.I(4, 6) : r.I(1, 3);
  const int nv = r.I(3, 24);
  std::vector<uint8_t> vb(static_cast<size_t>(nv) * stride);
  const bool sprite = r.B(50);  // small quads, as particles
  const float cx = r.F(-0.2f, 1.2f) * f.w, cy = r.F(-0.2f, 1.2f) * f.h, size = r.F(2, 40);
  for (int i = 0; i < nv; ++i) {
    float v[6];
    int n = 0;
    if (rhw) {
      if (sprite)
        v[n++] = cx + (i & 1) * size + r.F(-2, 2), v[n++] = cy + ((i >> 1) & 1) * size + r.F(-2, 2);
      else
        v[n++] = r.F(-0.3f * f.w, 1.3f * f.w), v[n++] = r.F(-0.3f * f.h, 1.3f * f.h);
      v[n++] = r.F(0, 1), v[n++] = r.F(0.2f, 2);
    } else {
      for (int k = 0; k < 3; ++k) v[n++] = r.F(-2, 2);
    }
    uint8_t* p = vb.data() + static_cast<size_t>(i) * stride;
    std::memcpy(p, v, static_cast<size_t>(n) * 4);
    const uint32_t colours[2] = {r.U(), r.U()};
    std::memcpy(p + n * 4, colours, 8);
    const float uv[2] = {sprite ? static_cast<float>(i & 1) : r.F(-1.5f, 2.5f),
                         sprite ? static_cast<float>((i >> 1) & 1) : r.F(-1.5f, 2.5f)};
    std::memcpy(p + n * 4 + 8, uv, 8);
  }
  rz.DrawPrimitive(s, f.Target(), type, fvfCode, vb.data(), nv);
}

struct Result {
  std::vector<uint8_t> bytes;
  int fused = 0, draws = 0;
};

// One scene: a frame of random bytes (colour, depth and stencil) and a series of draws.
Result RandomScene(uint64_t seed) {
  static const win::PixelFormat kTargets[] = {win::PixelFormat::RGB565, win::PixelFormat::XRGB8888,
                                              win::PixelFormat::ARGB8888, win::PixelFormat::RGB565,
                                              win::PixelFormat::XRGB8888, win::PixelFormat::ARGB1555};
  static const win::PixelFormat kDepths[] = {win::PixelFormat::Z16, win::PixelFormat::Z16, win::PixelFormat::Z24S8,
                                             win::PixelFormat::Z32, win::PixelFormat::Unknown};
  Rng r(seed, 7);
  const int w = r.I(8, 120), h = r.I(8, 100);
  Frame f(w, h, r.Pick(kTargets), r.Pick(kDepths));
  for (auto& b : f.color) b = static_cast<uint8_t>(r.U());
  for (auto& b : f.depth) b = static_cast<uint8_t>(r.U());
  Scene sc;
  for (int t = r.I(1, 3); t > 0; --t) AddTexture(r, sc);
  Rasterizer rz;
  DeviceState s = StateFor(f);
  // Now and then a viewport off the eight-pixel grid and worker threads (tiles of their own
  // bounds), so that pixel groups meet every edge of the area drawn.
  Rng layout(seed ^ 0x5A5Au);
  if (layout.B(30)) {
    const int x0 = layout.I(1, std::min(13, w - 1)), y0 = layout.I(0, h / 3);
    s.viewport = D3DVIEWPORT7{x0, y0, layout.I(1, w - x0), layout.I(1, h - y0), 0.0f, 1.0f};
  }
  if (layout.B(30)) {
    rz.SetThreads(layout.I(2, 5));
    rz.SetDeferred(true);
  }
  s.projection = Perspective(1.2f, static_cast<float>(w) / h, 0.3f, 40);
  s.view = Translation(0, 0, 3);
  Result out;
  std::vector<detail::LightV> lights;
  auto setup = std::make_unique<detail::DrawSetup>();
  for (int d = r.I(1, 12); d > 0; --d) {
    States(r, s, sc);
    bool drawable = false;
    detail::BuildDraw(s, f.Target(), 0x1C4, lights, *setup, drawable);
    out.fused += drawable && setup->c.shadeFn != nullptr;
    ++out.draws;
    Draw(r, rz, s, f);
  }
  rz.Flush();
  out.bytes = f.color;
  out.bytes.insert(out.bytes.end(), f.depth.begin(), f.depth.end());
  return out;
}

// The instruction sets this machine runs, and a guard that puts back the chosen set and the
// fused kernels' switch (on while it lives) when a test ends.
std::vector<detail::Isa> Isas() {
  std::vector<detail::Isa> isas{detail::Isa::Baseline};
  if (detail::BestIsa() == detail::Isa::Avx2) isas.push_back(detail::Isa::Avx2);
  return isas;
}
struct KeepIsa {
  detail::Isa isa = detail::UseIsa(detail::Isa::Baseline);
  bool fastFill = detail::UseFastFill(true);
  ~KeepIsa() {
    detail::UseFastFill(fastFill);
    detail::UseIsa(isa);
  }
};

constexpr int kScenes = 300;

TEST(FastFill, FusedKernelsGiveTheGeneralPathsBytes) {
  using detail::Isa;
  const KeepIsa keep;
  for (Isa isa : Isas()) {
    detail::UseIsa(isa);
    int fused = 0, draws = 0;
    for (int i = 0; i < kScenes; ++i) {
      detail::UseFastFill(false);
      const Result general = RandomScene(static_cast<uint64_t>(i));
      detail::UseFastFill(true);
      const Result fast = RandomScene(static_cast<uint64_t>(i));
      EXPECT_EQ(general.fused, 0);
      fused += fast.fused, draws += fast.draws;
      ASSERT_EQ(fast.bytes.size(), general.bytes.size());
      size_t first = 0;
      while (first < fast.bytes.size() && fast.bytes[first] == general.bytes[first]) ++first;
      EXPECT_EQ(first, fast.bytes.size()) << "scene " << i << " isa " << static_cast<int>(isa) << ": byte " << first
                                          << " differs";
    }
    // A good share of the draws take the fused kernels (the others check that they fall back).
    EXPECT_GT(fused * 5, draws) << "isa " << static_cast<int>(isa);
  }
}

// Full frames of smooth values in every target, texture format, blend and depth format the
// fused kernels take: layers of bilinear, perspective-textured quads meet rounding boundaries
// that the small random scenes rarely reach.
std::vector<uint8_t> DenseScene(win::PixelFormat target, win::PixelFormat texFormat, int blendMode,
                                win::PixelFormat depth, bool fog) {
  const int w = 96, h = 72;
  TexImage tex(32, 32, texFormat);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      tex.Set(x, y, (static_cast<uint32_t>(x * 8 + y) << 24) | (static_cast<uint32_t>(x * 8) << 16) |
                        (static_cast<uint32_t>(y * 8) << 8) | static_cast<uint32_t>((x + y) * 4));
  Texture t;
  t.levels.push_back(tex.View());
  Frame f(w, h, target, depth);
  Rasterizer r;
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, w, h, 0, 1}, 0, nullptr, 3, 0xFF204060, 0.6f);
  DeviceState s = StateFor(f);
  s.textures[0] = &t;
  s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  s.stageStates[0][tss::ALPHAOP] = top::MODULATE;
  s.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
  static const int kModes[][2] = {{blend::ONE, blend::ZERO}, {blend::SRCALPHA, blend::INVSRCALPHA},
                                  {blend::SRCALPHA, blend::ONE}, {blend::ONE, blend::ONE}};
  s.renderStates[rs::ALPHABLENDENABLE] = blendMode != 0;
  s.renderStates[rs::SRCBLEND] = static_cast<uint32_t>(kModes[blendMode][0]);
  s.renderStates[rs::DESTBLEND] = static_cast<uint32_t>(kModes[blendMode][1]);
  s.renderStates[rs::ZFUNC] = cmp::LESSEQUAL;
  // Vertex fog: the factor comes in the specular alpha of each vertex.
  s.renderStates[rs::FOGENABLE] = fog;
  s.renderStates[rs::FOGVERTEXMODE] = fog::LINEAR;
  s.renderStates[rs::FOGCOLOR] = 0xFF90A0B0u;
  const uint32_t spec[4] = {0x10000000u, 0xA0000000u, 0xFF000000u, 0x60000000u};
  for (int k = 0; k < 12; ++k) {
    const float o = k * 0.37f, sc = 1.0f + k * 0.21f, z = 0.9f - k * 0.07f;
    s.renderStates[rs::ZWRITEENABLE] = k & 1;
    std::vector<D3DTLVERTEX> q{TL(-3, -2, 0xC0FFFFFF - k * 0x0C020304u, z, 1, o, 0.2f * o, spec[k % 4]),
                               TL(w + 2, 1, 0x80FF8040 + k * 0x01030507u, z * 0.5f, 0.4f, o + 3.3f * sc, 0.1f,
                                  spec[(k + 1) % 4]),
                               TL(1, h + 3, 0x4040FF80 + k * 0x02050301u, z, 1.5f, 0.3f, o + 2.9f * sc, spec[(k + 2) % 4]),
                               TL(w - 5, h - 4, 0xFF8080FF - k * 0x03010205u, z * 0.7f, 0.8f, o + 3.1f * sc, 3.4f * sc,
                                  spec[(k + 3) % 4])};
    r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
  }
  r.Flush();
  std::vector<uint8_t> out = f.color;
  out.insert(out.end(), f.depth.begin(), f.depth.end());
  return out;
}

TEST(FastFill, DenseFramesGiveTheGeneralPathsBytes) {
  using detail::Isa;
  const KeepIsa keep;
  static const win::PixelFormat kDepths[] = {win::PixelFormat::Z16, win::PixelFormat::Z24S8, win::PixelFormat::Z32,
                                             win::PixelFormat::Unknown};
  int k = 0;
  for (Isa isa : Isas())
    for (auto target : {win::PixelFormat::RGB565, win::PixelFormat::XRGB8888, win::PixelFormat::ARGB8888})
      for (auto texFormat : kTexFormats)
        for (int mode = 0; mode < 4; ++mode)
          for (bool fog : {false, true}) {
            const win::PixelFormat depth = kDepths[k++ % 4];
            detail::UseIsa(isa);
            detail::UseFastFill(false);
            const auto general = DenseScene(target, texFormat, mode, depth, fog);
            detail::UseFastFill(true);
            EXPECT_TRUE(DenseScene(target, texFormat, mode, depth, fog) == general)
                << "isa " << static_cast<int>(isa) << " target " << static_cast<int>(target) << " texture "
                << static_cast<int>(texFormat) << " blend " << mode << " depth " << static_cast<int>(depth) << " fog "
                << fog;
          }
}

// The particles' states (a 16-bit alpha texture times diffuse, SRCALPHA / INVSRCALPHA, depth
// test without writes) take the fused kernels in every target they support, the others do not.
// Whether a pre-transformed draw in these states is drawable and set up with a fused kernel.
bool TakesFusedKernel(const DeviceState& s, const Frame& f) {
  std::vector<detail::LightV> lights;
  auto setup = std::make_unique<detail::DrawSetup>();
  bool drawable = false;
  detail::BuildDraw(s, f.Target(), 0x1C4, lights, *setup, drawable);
  EXPECT_TRUE(drawable);
  return drawable && setup->c.shadeFn != nullptr;
}

TEST(FastFill, ParticleAndFogStatesTakeTheFusedKernels) {
  const bool wasOn = detail::UseFastFill(true);
  TexImage blob(32, 32, win::PixelFormat::ARGB4444);
  Texture t;
  t.levels.push_back(blob.View());
  for (auto [target, fused] : {std::pair{win::PixelFormat::RGB565, true}, std::pair{win::PixelFormat::XRGB8888, true},
                               std::pair{win::PixelFormat::ARGB8888, true}, std::pair{win::PixelFormat::ARGB4444, false}}) {
    Frame f(64, 64, target, win::PixelFormat::Z16);
    DeviceState s = StateFor(f);
    s.renderStates[rs::ZWRITEENABLE] = 0;
    s.renderStates[rs::ALPHABLENDENABLE] = 1;
    s.renderStates[rs::SRCBLEND] = blend::SRCALPHA;
    s.renderStates[rs::DESTBLEND] = blend::INVSRCALPHA;
    s.stageStates[0][tss::ALPHAOP] = top::MODULATE;
    s.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
    s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
    s.textures[0] = &t;
    EXPECT_EQ(TakesFusedKernel(s, f), fused) << "target " << static_cast<int>(target);
    detail::UseFastFill(false);
    EXPECT_FALSE(TakesFusedKernel(s, f));
    detail::UseFastFill(true);
  }
  // Fogged terrain's states: vertex fog takes them, table fog does not.
  for (auto [table, fused] : {std::pair{false, true}, std::pair{true, false}}) {
    Frame f(64, 64, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
    DeviceState s = StateFor(f);
    s.renderStates[rs::FOGENABLE] = 1;
    s.renderStates[table ? rs::FOGTABLEMODE : rs::FOGVERTEXMODE] = fog::LINEAR;
    s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
    s.textures[0] = &t;
    EXPECT_EQ(TakesFusedKernel(s, f), fused) << "table fog " << table;
  }
  detail::UseFastFill(wasOn);
}

// The fused kernels keep what they derive of a draw for the draw's next batches: a draw that
// follows with another texture samples its own, in the same frame and after a flush (whose
// contexts lie where the last flush's did), on one thread and on several.
TEST(FastFill, EachDrawSamplesItsOwnTexture) {
  const bool wasOn = detail::UseFastFill(true);
  TexImage red(16, 16, win::PixelFormat::RGB565), blue(16, 16, win::PixelFormat::RGB565);
  red.FillArgb(0xFFFF0000);
  blue.FillArgb(0xFF0000FF);
  Texture tr, tb;
  tr.levels.push_back(red.View());
  tb.levels.push_back(blue.View());
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Rasterizer r;
    r.SetThreads(threads);
    r.SetDeferred(threads > 1);
    Frame f(128, 64, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
    DeviceState s = StateFor(f);
    s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
    s.textures[0] = &tr;
    ASSERT_TRUE(TakesFusedKernel(s, f));
    // Small triangles (the batches) on the left of each half, a big pair (the block walk) on the right.
    auto half = [&](const Texture& t, float x0) {
      s.textures[0] = &t;
      for (int k = 0; k < 8; ++k) {
        const float x = x0 + static_cast<float>(k % 4) * 6, y = static_cast<float>(k / 4) * 6;
        std::vector<D3DTLVERTEX> q{TL(x, y, 0xFFFFFFFF), TL(x + 5, y, 0xFFFFFFFF), TL(x, y + 5, 0xFFFFFFFF),
                                   TL(x + 5, y + 5, 0xFFFFFFFF)};
        r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
      }
      std::vector<D3DTLVERTEX> q{TL(x0 + 30, 0, 0xFFFFFFFF), TL(x0 + 64, 0, 0xFFFFFFFF), TL(x0 + 30, 64, 0xFFFFFFFF),
                                 TL(x0 + 64, 64, 0xFFFFFFFF)};
      r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
    };
    auto expect = [&](uint32_t left, uint32_t right, const char* when) {
      SCOPED_TRACE(when);
      for (auto [x, y] : {std::pair{2, 2}, std::pair{47, 32}}) {
        EXPECT_EQ(f.At(x, y) & 0xFFFFFF, left) << x << "," << y;
        EXPECT_EQ(f.At(64 + x, y) & 0xFFFFFF, right) << 64 + x << "," << y;
      }
    };
    r.Clear(f.Target(), D3DVIEWPORT7{0, 0, f.w, f.h, 0, 1}, 0, nullptr, 3, 0, 1.0f);
    half(tr, 0);
    half(tb, 64);
    r.Flush();
    expect(0xFF0000, 0x0000FF, "one frame");
    r.Clear(f.Target(), D3DVIEWPORT7{0, 0, f.w, f.h, 0, 1}, 0, nullptr, 3, 0, 1.0f);
    half(tb, 0);
    r.Flush();
    half(tr, 64);
    r.Flush();
    expect(0x0000FF, 0xFF0000, "after flushes");
    KeepIfFailed("fused_own_texture_threads" + std::to_string(threads) + ".png", f);
  }
  detail::UseFastFill(wasOn);
}

// Quads of two triangles that share an edge are drawn in one walk: the pixels on either side of
// the diagonal, and the groups it cuts, come out as the general path draws them. Quads of every
// size from the smallest the walk takes, turned and sheared, as strips, fans and indexed lists;
// folded quads (whose second triangle lies over the first) and triangles that share an edge from
// the same side must be drawn one after the other. On one thread and in tiles.
std::vector<uint8_t> QuadScene(uint64_t seed, win::PixelFormat target, int blendMode, int threads) {
  Rng r(seed, 11);
  const int w = 150, h = 118;
  TexImage tex(16, 16, win::PixelFormat::ARGB4444);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tex.SetRaw(x, y, r.U());
  Texture t;
  t.levels.push_back(tex.View());
  Frame f(w, h, target, win::PixelFormat::Z16);
  for (auto& b : f.color) b = static_cast<uint8_t>(r.U());
  for (auto& b : f.depth) b = static_cast<uint8_t>(r.U() | 0x80);
  Rasterizer rz;
  if (threads > 1) {
    rz.SetThreads(threads);
    rz.SetDeferred(true);
  }
  DeviceState s = StateFor(f);
  if (r.B(40)) s.viewport = D3DVIEWPORT7{r.I(1, 9), r.I(0, 7), w - r.I(10, 30), h - r.I(8, 20), 0.0f, 1.0f};
  s.textures[0] = &t;
  s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  s.stageStates[0][tss::ALPHAOP] = top::MODULATE;
  s.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
  static const int kModes[][2] = {{blend::SRCALPHA, blend::INVSRCALPHA}, {blend::SRCALPHA, blend::ONE},
                                  {blend::ONE, blend::ONE}};
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  s.renderStates[rs::SRCBLEND] = static_cast<uint32_t>(kModes[blendMode][0]);
  s.renderStates[rs::DESTBLEND] = static_cast<uint32_t>(kModes[blendMode][1]);
  s.renderStates[rs::ZFUNC] = cmp::LESSEQUAL;
  s.renderStates[rs::CULLMODE] = cull::NONE;
  for (int d = 0; d < 10; ++d) {
    s.renderStates[rs::ZWRITEENABLE] = r.B(50);
    std::vector<D3DTLVERTEX> vs;
    std::vector<uint16_t> idx;
    const int quads = r.I(1, 6);
    for (int qn = 0; qn < quads; ++qn) {
      const float cx = r.F(-20, w + 20), cy = r.F(-20, h + 20), size = r.F(14, 70), a = r.F(0, 6.3f);
      const float ux = std::cos(a) * size, uy = std::sin(a) * size, sh = r.F(-0.4f, 0.4f);
      const float vx = -uy + sh * ux, vy = ux + sh * uy;
      const int fold = r.I(0, 9);  // 0: the fourth corner folds back over the quad
      float px[4] = {cx, cx + ux, cx + vx, cx + ux + vx}, py[4] = {cy, cy + uy, cy + vy, cy + uy + vy};
      if (fold == 0) px[3] = cx + 0.3f * ux + 0.4f * vx, py[3] = cy + 0.3f * uy + 0.4f * vy;
      const auto base = static_cast<uint16_t>(vs.size());
      for (int k = 0; k < 4; ++k)
        vs.push_back(TL(px[k], py[k], r.U() | 0x30000000u, r.F(0.1f, 0.9f), r.F(0.3f, 2), k & 1, k >> 1));
      // Two orders of the same quad: its diagonal either way round.
      static const uint16_t kOrders[2][6] = {{0, 1, 2, 2, 1, 3}, {1, 3, 0, 0, 3, 2}};
      for (uint16_t i : kOrders[r.U() & 1]) idx.push_back(static_cast<uint16_t>(base + i));
    }
    switch (r.I(0, 2)) {
      case 0:  // indexed lists
        rz.DrawIndexedPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x1C4, vs.data(), static_cast<int>(vs.size()),
                                idx.data(), static_cast<int>(idx.size()));
        break;
      case 1:  // strips, one per quad
        for (size_t q = 0; q < vs.size(); q += 4)
          rz.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, vs.data() + q, 4);
        break;
      default: {  // fans, one per quad
        for (size_t q = 0; q < vs.size(); q += 4) {
          D3DTLVERTEX fan[4] = {vs[q], vs[q + 1], vs[q + 3], vs[q + 2]};
          rz.DrawPrimitive(s, f.Target(), prim::TRIANGLEFAN, 0x1C4, fan, 4);
        }
      }
    }
  }
  rz.Flush();
  std::vector<uint8_t> out = f.color;
  out.insert(out.end(), f.depth.begin(), f.depth.end());
  return out;
}

TEST(FastFill, QuadsDrawnInOneWalkGiveTheGeneralPathsBytes) {
  using detail::Isa;
  const KeepIsa keep;
  for (Isa isa : Isas())
    for (auto target : {win::PixelFormat::RGB565, win::PixelFormat::XRGB8888, win::PixelFormat::ARGB8888})
      for (int mode = 0; mode < 3; ++mode)
        for (int threads : {1, 3})
          for (uint64_t seed = 0; seed < 6; ++seed) {
            detail::UseIsa(isa);
            detail::UseFastFill(false);
            const auto general = QuadScene(seed, target, mode, threads);
            detail::UseFastFill(true);
            const auto fast = QuadScene(seed, target, mode, threads);
            size_t first = 0;
            while (first < fast.size() && fast[first] == general[first]) ++first;
            EXPECT_EQ(first, fast.size()) << "isa " << static_cast<int>(isa) << " target " << static_cast<int>(target)
                                          << " blend " << mode << " threads " << threads << " seed " << seed
                                          << ": byte " << first << " differs";
          }
}

}  // namespace
