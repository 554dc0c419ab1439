// Texture stages (operations, arguments, addressing, filters, formats, mipmaps, colour keys,
// bump mapping), alpha test and every blend factor, each checked on a pixel against the formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

// A test draws a small quad, reads back pixels and compares them with values worked out
// separately, for the arithmetic cases in float colours with channels from 0 to 1. Quad serves the
// tests whose texture coordinates are the same at all corners; the others build their own strips.
// Table cases get a fresh Frame, Rasterizer and DeviceState and change the few states under test,
// so they lean on the defaults of StateFor for the rest. Pixels are read right after the draw,
// with no Flush, because deferred drawing is not switched on here. Arithmetic results may be off
// by about one step of 255, while picked texels must match exactly.
struct C4 {
  float r, g, b, a;
};
C4 FromBytes(uint32_t argb) {
  return C4{Channel(argb, 16) / 255.0f, Channel(argb, 8) / 255.0f, Channel(argb, 0) / 255.0f, Channel(argb, 24) / 255.0f};
}
float Sat(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Draws a 4x4 pre-transformed quad (diffuse d, specular s, texture coordinates (u, v) everywhere).
void Quad(Rasterizer& r, const DeviceState& s, Frame& f, uint32_t d, uint32_t spec = 0, float u = 0.5f, float v = 0.5f) {
  // With the same colour and coordinates at all four corners, interpolation gives the same values
  // everywhere, so a test may read whichever pixel it likes. 0x1C4 is the Direct3D vertex format
  // with transformed position, diffuse, specular and one texture set, matching D3DTLVERTEX.
  std::vector<D3DTLVERTEX> q{TL(0, 0, d, 0.5f, 1, u, v, spec), TL(4, 0, d, 0.5f, 1, u, v, spec),
                             TL(0, 4, d, 0.5f, 1, u, v, spec), TL(4, 4, d, 0.5f, 1, u, v, spec)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
}

// The alphas of diffuse, texel and factor differ pairwise, so a blend that weighs by the wrong one
// gives a clearly different result.
constexpr uint32_t kD = 0x99CC6633;  // diffuse  a .6   r .8   g .4   b .2
constexpr uint32_t kT = 0xBF8040FF;  // texel    a .75  r .5   g .25  b 1
constexpr uint32_t kF = 0x40336699;  // factor   a .25  r .2   g .4   b .6
constexpr uint32_t kS = 0x00203040;  // specular

TEST(TextureOps, EveryColourOperationOnOnePixel) {
  const C4 D = FromBytes(kD), T = FromBytes(kT), F = FromBytes(kF), S = FromBytes(kS);
  using Fn = std::function<float(int, const C4&, const C4&)>;  // channel, arg1, arg2
  auto ch = [](const C4& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : c.a; };
  // The formula receives whole colours, not single channels, because some operations weigh the
  // colour by an alpha: MODULATEALPHA_ADDCOLOR needs x.a for red, green and blue.
  struct Case {
    const char* name;
    int op;
    uint32_t a1, a2;
    Fn f;
  } cases[] = {
      {"SELECTARG1", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, [&](int k, auto& x, auto&) { return ch(x, k); }},
      {"SELECTARG2", top::SELECTARG2, ta::TEXTURE, ta::DIFFUSE, [&](int k, auto&, auto& y) { return ch(y, k); }},
      {"MODULATE", top::MODULATE, ta::TEXTURE, ta::DIFFUSE, [&](int k, auto& x, auto& y) { return ch(x, k) * ch(y, k); }},
      {"MODULATE2X", top::MODULATE2X, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(2 * ch(x, k) * ch(y, k)); }},
      {"MODULATE4X", top::MODULATE4X, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(4 * ch(x, k) * ch(y, k)); }},
      {"ADD", top::ADD, ta::TEXTURE, ta::DIFFUSE, [&](int k, auto& x, auto& y) { return Sat(ch(x, k) + ch(y, k)); }},
      {"ADDSIGNED", top::ADDSIGNED, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(ch(x, k) + ch(y, k) - 0.5f); }},
      {"ADDSIGNED2X", top::ADDSIGNED2X, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(2 * (ch(x, k) + ch(y, k) - 0.5f)); }},
      {"SUBTRACT", top::SUBTRACT, ta::TEXTURE, ta::DIFFUSE, [&](int k, auto& x, auto& y) { return Sat(ch(x, k) - ch(y, k)); }},
      {"ADDSMOOTH", top::ADDSMOOTH, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(ch(x, k) + ch(y, k) - ch(x, k) * ch(y, k)); }},
      {"BLENDDIFFUSEALPHA", top::BLENDDIFFUSEALPHA, ta::TEXTURE, ta::TFACTOR,
       [&](int k, auto& x, auto& y) { return ch(x, k) * D.a + ch(y, k) * (1 - D.a); }},
      {"BLENDTEXTUREALPHA", top::BLENDTEXTUREALPHA, ta::DIFFUSE, ta::TFACTOR,
       [&](int k, auto& x, auto& y) { return ch(x, k) * T.a + ch(y, k) * (1 - T.a); }},
      {"BLENDFACTORALPHA", top::BLENDFACTORALPHA, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return ch(x, k) * F.a + ch(y, k) * (1 - F.a); }},
      {"BLENDTEXTUREALPHAPM", top::BLENDTEXTUREALPHAPM, ta::TFACTOR, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(ch(x, k) + ch(y, k) * (1 - T.a)); }},
      {"BLENDCURRENTALPHA", top::BLENDCURRENTALPHA, ta::TEXTURE, ta::TFACTOR,
       [&](int k, auto& x, auto& y) { return ch(x, k) * D.a + ch(y, k) * (1 - D.a); }},  // current = diffuse at stage 0
      {"MODULATEALPHA_ADDCOLOR", top::MODULATEALPHA_ADDCOLOR, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(ch(x, k) + x.a * ch(y, k)); }},
      {"MODULATECOLOR_ADDALPHA", top::MODULATECOLOR_ADDALPHA, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(ch(x, k) * ch(y, k) + x.a); }},
      {"MODULATEINVALPHA_ADDCOLOR", top::MODULATEINVALPHA_ADDCOLOR, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat(ch(x, k) + (1 - x.a) * ch(y, k)); }},
      {"MODULATEINVCOLOR_ADDALPHA", top::MODULATEINVCOLOR_ADDALPHA, ta::TEXTURE, ta::DIFFUSE,
       [&](int k, auto& x, auto& y) { return Sat((1 - ch(x, k)) * ch(y, k) + x.a); }},
      {"DOTPRODUCT3", top::DOTPRODUCT3, ta::TEXTURE, ta::DIFFUSE,
       [&](int, auto& x, auto& y) {
         // Channels are read as signed values around .5, and the factor 4 brings the product of
         // two such halves back to -1..1 per axis. Here the sum is about 4 * (0 + .025 - .15) =
         // -.5, which saturates to 0.
         return Sat(4 * ((x.r - .5f) * (y.r - .5f) + (x.g - .5f) * (y.g - .5f) + (x.b - .5f) * (y.b - .5f)));
       }},
      {"SPECULAR argument", top::ADD, ta::SPECULAR, ta::DIFFUSE,
       [&](int k, auto&, auto& y) { return Sat(ch(S, k) + ch(y, k)); }},
      {"COMPLEMENT", top::SELECTARG1, ta::TEXTURE | ta::COMPLEMENT, ta::DIFFUSE,
       [&](int k, auto&, auto&) { return 1 - ch(T, k); }},
      {"ALPHAREPLICATE", top::SELECTARG1, ta::DIFFUSE | ta::ALPHAREPLICATE, ta::TEXTURE,
       [&](int, auto&, auto&) { return D.a; }},
      {"COMPLEMENT|ALPHAREPLICATE", top::MODULATE, ta::TEXTURE | ta::COMPLEMENT | ta::ALPHAREPLICATE, ta::DIFFUSE,
       [&](int k, auto&, auto& y) { return (1 - T.a) * ch(y, k); }},
  };
  // Works out an argument as the stage should see it: the low four bits choose the source, then
  // the flags modify it. The COMPLEMENT case takes its expectation straight from T, and
  // ALPHAREPLICATE from D, so those two do not depend on this lambda.
  auto resolve = [&](uint32_t a) {
    C4 c;
    switch (a & 0xF) {
      case ta::DIFFUSE:
      case ta::CURRENT: c = D; break;
      case ta::TEXTURE: c = T; break;
      case ta::TFACTOR: c = F; break;
      default: c = S, c.a = 1; break;
    }
    if (a & ta::ALPHAREPLICATE) c.r = c.g = c.b = c.a;
    if (a & ta::COMPLEMENT) c = C4{1 - c.r, 1 - c.g, 1 - c.b, 1 - c.a};
    return c;
  };
  TexImage tex(1, 1, win::PixelFormat::ARGB8888);
  tex.Set(0, 0, kT);
  Texture t;
  t.levels.push_back(tex.View());
  for (const Case& c : cases) {
    Frame f(4, 4, win::PixelFormat::ARGB8888);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.renderStates[rs::TEXTUREFACTOR] = kF;
    s.stageStates[0][tss::COLOROP] = c.op;
    s.stageStates[0][tss::COLORARG1] = c.a1;
    s.stageStates[0][tss::COLORARG2] = c.a2;
    Quad(r, s, f, kD, kS);
    const C4 x = resolve(c.a1), y = resolve(c.a2);
    uint32_t px = f.At(1, 1);
    // 1.01 allows one step of rounding plus a little float error: MODULATE gives red 204 * 128 /
    // 255 = 102.4, so 102 and 103 both pass.
    EXPECT_NEAR(Channel(px, 16), c.f(0, x, y) * 255, 1.01) << c.name;
    EXPECT_NEAR(Channel(px, 8), c.f(1, x, y) * 255, 1.01) << c.name;
    EXPECT_NEAR(Channel(px, 0), c.f(2, x, y) * 255, 1.01) << c.name;
    // The dot product replaces alpha too. The other cases leave ALPHAOP at its default and do not
    // look at alpha.
    if (c.op == top::DOTPRODUCT3) {
      EXPECT_NEAR(Channel(px, 24), c.f(3, x, y) * 255, 1.01) << c.name;
    }
  }
}

TEST(TextureOps, AlphaOperationsAndDisabledStages) {
  const C4 D = FromBytes(kD), T = FromBytes(kT), F = FromBytes(kF);
  struct Case {
    const char* name;
    int op;
    uint32_t a1, a2;
    float want;
  } cases[] = {
      {"SELECTARG1 texture", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, T.a},
      {"SELECTARG2 diffuse", top::SELECTARG2, ta::TEXTURE, ta::DIFFUSE, D.a},
      {"MODULATE", top::MODULATE, ta::TEXTURE, ta::DIFFUSE, T.a * D.a},
      {"ADD", top::ADD, ta::TEXTURE, ta::DIFFUSE, 1.0f},
      {"SUBTRACT", top::SUBTRACT, ta::TEXTURE, ta::TFACTOR, T.a - F.a},
      {"BLENDFACTORALPHA", top::BLENDFACTORALPHA, ta::TEXTURE, ta::DIFFUSE, T.a * F.a + D.a * (1 - F.a)},
      {"COMPLEMENT", top::SELECTARG1, ta::DIFFUSE | ta::COMPLEMENT, ta::TEXTURE, 1 - D.a},
      {"DISABLE keeps current (diffuse)", top::DISABLE, ta::TEXTURE, ta::TEXTURE, D.a},
  };
  TexImage tex(1, 1, win::PixelFormat::ARGB8888);
  tex.Set(0, 0, kT);
  Texture t;
  t.levels.push_back(tex.View());
  for (const Case& c : cases) {
    Frame f(4, 4, win::PixelFormat::ARGB8888);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.renderStates[rs::TEXTUREFACTOR] = kF;
    // Colour is fixed to plain diffuse, so the exact check of the low 24 bits below shows that the
    // alpha operation leaves colour alone.
    s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
    s.stageStates[0][tss::COLORARG1] = ta::DIFFUSE;
    s.stageStates[0][tss::ALPHAOP] = c.op;
    s.stageStates[0][tss::ALPHAARG1] = c.a1;
    s.stageStates[0][tss::ALPHAARG2] = c.a2;
    Quad(r, s, f, kD);
    EXPECT_NEAR(Channel(f.At(1, 1), 24), c.want * 255, 1.01) << c.name;
    EXPECT_EQ(f.At(1, 1) & 0xFFFFFF, kD & 0xFFFFFF) << c.name;
  }
  // COLOROP DISABLE on stage 0: the diffuse colour and alpha pass unchanged.
  Frame f(4, 4, win::PixelFormat::ARGB8888);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.textures[0] = &t;
  // Disabling the colour operation ends the whole stage, so alpha also comes from diffuse here
  // although a texture with another alpha is bound.
  s.stageStates[0][tss::COLOROP] = top::DISABLE;
  Quad(r, s, f, kD);
  EXPECT_EQ(f.At(2, 2), kD);
}

TEST(TextureOps, UnboundTextureReadsOpaqueWhite) {
  Frame f(4, 4, win::PixelFormat::ARGB8888);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.stageStates[0][tss::COLOROP] = top::ADD;  // white + diffuse saturates
  Quad(r, s, f, kD);
  EXPECT_EQ(f.At(1, 1), 0xFFFFFFFFu);
  s.stageStates[0][tss::COLOROP] = top::MODULATE;
  Quad(r, s, f, kD);
  // Alpha is FF although kD carries 0x99: the default alpha operation takes the texture's alpha,
  // and an unbound texture counts as 1. Tests below that need the diffuse alpha set ALPHAARG1 for
  // this reason.
  EXPECT_EQ(f.At(1, 1), 0xFF000000u | (kD & 0xFFFFFF));
}

TEST(TextureOps, TwoStagesWithTheirOwnCoordinateSets) {
  // Stage 0 modulates texture A (set 0) by diffuse; stage 1 adds texture B read through set 1.
  TexImage a(2, 1, win::PixelFormat::XRGB8888), b(2, 1, win::PixelFormat::XRGB8888);
  a.Set(0, 0, 0xFF808080), a.Set(1, 0, 0xFFFFFFFF);
  b.Set(0, 0, 0xFF000040), b.Set(1, 0, 0xFF400000);
  Texture ta_, tb;
  ta_.levels.push_back(a.View());
  tb.levels.push_back(b.View());
  Frame f(4, 4);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.textures[0] = &ta_, s.textures[1] = &tb;
  s.stageStates[1][tss::COLOROP] = top::ADD;
  s.stageStates[1][tss::COLORARG1] = ta::TEXTURE;
  s.stageStates[1][tss::COLORARG2] = ta::CURRENT;
  s.stageStates[1][tss::TEXCOORDINDEX] = 1;
  // The field order is the one 0x244 stands for in Direct3D: transformed position, diffuse, then
  // two texture sets of two floats. There is no specular, so a vertex takes 36 bytes, and adding a
  // field means changing that code as well.
  struct V2 {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u0, v0, u1, v1;
  };
  // Set 0 picks texel 0 of A, set 1 texel 1 of B.
  std::vector<V2> q;
  for (auto [x, y] : {std::pair{0.f, 0.f}, {4.f, 0.f}, {0.f, 4.f}, {4.f, 4.f}})
    q.push_back(V2{x, y, 0.5f, 1, 0xFF8040C0, 0.25f, 0.5f, 0.75f, 0.5f});
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x244, q.data(), 4), DD_OK);
  uint32_t px = f.At(1, 1);
  // Stage 0 leaves red 64, green 32 and blue 96, and stage 1 adds 64 to red. Had it used set 0,
  // texel 0 of B would have added 64 to blue instead.
  EXPECT_NEAR(Channel(px, 16), 0x80 * 128 / 255 + 0x40, 1);
  EXPECT_NEAR(Channel(px, 8), 0x40 * 128 / 255, 1);
  EXPECT_NEAR(Channel(px, 0), 0xC0 * 128 / 255, 1);
}

TEST(Sampling, AddressingModesAcrossTheTextureEdges) {
  // Texels 0..3 of a 4x1 texture; pixel x samples u = (x + 0.5) / 4 - 1 (point filter).
  TexImage tex(4, 1, win::PixelFormat::XRGB8888);
  const uint32_t texel[4] = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
  for (int i = 0; i < 4; ++i) tex.Set(i, 0, texel[i]);
  Texture t;
  t.levels.push_back(tex.View());
  for (int mode : {taddress::WRAP, taddress::MIRROR, taddress::CLAMP, taddress::BORDER}) {
    Frame f(12, 1);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.stageStates[0][tss::ADDRESSU] = s.stageStates[0][tss::ADDRESSV] = mode;
    s.stageStates[0][tss::BORDERCOLOR] = 0xFF00FF00;
    s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
    // Moving the edges by half a pixel puts pixel 0 half a texel inside u = -1. Samples then fall
    // on texel centres, so no result hangs on rounding at a texel border. The strip spans three
    // texture widths: one below 0, the texture itself and one above.
    std::vector<D3DTLVERTEX> q{TL(-0.5f, 0, 0xFFFFFFFF, 0.5f, 1, -1, 0.5f), TL(11.5f, 0, 0xFFFFFFFF, 0.5f, 1, 2, 0.5f),
                               TL(-0.5f, 1, 0xFFFFFFFF, 0.5f, 1, -1, 0.5f), TL(11.5f, 1, 0xFFFFFFFF, 0.5f, 1, 2, 0.5f)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    for (int x = 0; x < 12; ++x) {
      int i = x - 4;  // texel index before addressing
      uint32_t want;
      switch (mode) {
        // C++ remainders keep the sign of i, hence the + 4: i = -1 gives -1, then 3, the last
        // texel.
        case taddress::WRAP: want = texel[(i % 4 + 4) % 4]; break;
        case taddress::MIRROR: {
          // The mirrored pattern repeats every 8 texels, and its second half runs backwards. i =
          // -1 gives m = 7 and texel 0, i = 4 gives m = 4 and texel 3, so an edge texel shows
          // twice in a row.
          int m = (i % 8 + 8) % 8;
          want = texel[m < 4 ? m : 7 - m];
          break;
        }
        case taddress::CLAMP: want = texel[std::clamp(i, 0, 3)]; break;
        default: want = (i < 0 || i > 3) ? 0xFF00FF00 : texel[i]; break;
      }
      EXPECT_EQ(f.At(x, 0) & 0xFFFFFF, want & 0xFFFFFF) << "mode " << mode << " x " << x;
    }
  }
}

TEST(Sampling, BilinearFilterBlendsNeighbouringTexels) {
  TexImage tex(2, 2, win::PixelFormat::XRGB8888);
  tex.Set(0, 0, 0xFF000000), tex.Set(1, 0, 0xFFFFFFFF), tex.Set(0, 1, 0xFF000000), tex.Set(1, 1, 0xFFFFFFFF);
  Texture t;
  t.levels.push_back(tex.View());
  Frame f(4, 4);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.textures[0] = &t;
  s.stageStates[0][tss::MAGFILTER] = tfilter::LINEAR;
  // Both filters are set, so the result does not depend on whether constant coordinates count as
  // magnified or minified.
  s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  s.stageStates[0][tss::ADDRESSU] = s.stageStates[0][tss::ADDRESSV] = taddress::CLAMP;
  // u = 0.5 at the pixel centres: halfway between the two texel centres; u = 0.375: a quarter of the way.
  for (auto [u, want] : {std::pair{0.5f, 127.5f}, {0.375f, 63.75f}}) {
    Quad(r, s, f, 0xFFFFFFFF, 0, u, 0.5f);
    EXPECT_NEAR(Channel(f.At(1, 1), 8), want, 1.0) << u;
  }
}

TEST(Sampling, TexelFormatsExpandLikeThePixelFormats) {
  struct Case {
    win::PixelFormat fmt;
    // The two ARGB1555 values differ in the top bit alone, so they check both alphas for the same
    // colour. The XRGB8888 value has its unused top byte filled, which shows how that byte is
    // treated.
    uint32_t raw;
  } cases[] = {{win::PixelFormat::RGB565, 0xA5F3},   {win::PixelFormat::ARGB1555, 0xD2B4},
               {win::PixelFormat::ARGB1555, 0x52B4}, {win::PixelFormat::ARGB4444, 0x9C63},
               {win::PixelFormat::XRGB8888, 0x12345678}, {win::PixelFormat::ARGB8888, 0x87654321}};
  for (const Case& c : cases) {
    TexImage tex(1, 1, c.fmt);
    tex.SetRaw(0, 0, c.raw);
    Texture t;
    t.levels.push_back(tex.View());
    Frame f(4, 4, win::PixelFormat::ARGB8888);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
    Quad(r, s, f, 0xFFFFFFFF);
    EXPECT_EQ(f.At(1, 1), win::ToARGB(c.fmt, c.raw)) << static_cast<int>(c.fmt);
  }
}

TEST(Sampling, MipmapLevelFollowsTheMinification) {
  TexImage l0(8, 8, win::PixelFormat::XRGB8888), l1(4, 4, win::PixelFormat::XRGB8888), l2(2, 2, win::PixelFormat::XRGB8888);
  // One colour per level, so the pixel tells which level was read.
  l0.FillArgb(0xFFFF0000), l1.FillArgb(0xFF00FF00), l2.FillArgb(0xFF0000FF);
  Texture t;
  t.levels = {l0.View(), l1.View(), l2.View()};
  struct Case {
    uint32_t mip;
    // Level 0 is 8 texels wide, so a pixel steps over 8 * span / 4 = 2 * span texels and the level
    // is log2 of that: span 0.5 gives 0, 1 gives 1, 2 gives 2. Span 8 would give 4 and is held at
    // the last level, 2. With MIP_LINEAR, span 1 lands exactly on level 1, so nothing of its
    // neighbours is mixed in.
    float span;  // texture coordinates across 4 pixels
    uint32_t want;
  } cases[] = {{tfilter::MIP_NONE, 2, 0xFF0000},  {tfilter::MIP_POINT, 0.5f, 0xFF0000}, {tfilter::MIP_POINT, 1, 0x00FF00},
               {tfilter::MIP_POINT, 2, 0x0000FF}, {tfilter::MIP_POINT, 8, 0x0000FF},    {tfilter::MIP_LINEAR, 1, 0x00FF00}};
  for (const Case& c : cases) {
    Frame f(4, 4);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.stageStates[0][tss::MIPFILTER] = c.mip;
    s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
    std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0), TL(4, 0, 0xFFFFFFFF, 0.5f, 1, c.span, 0),
                               TL(0, 4, 0xFFFFFFFF, 0.5f, 1, 0, c.span), TL(4, 4, 0xFFFFFFFF, 0.5f, 1, c.span, c.span)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    EXPECT_EQ(f.At(2, 2) & 0xFFFFFF, c.want) << c.mip << " " << c.span;
  }
  // MAXMIPLEVEL keeps the finest levels out.
  Frame f(4, 4);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.textures[0] = &t;
  s.stageStates[0][tss::MIPFILTER] = tfilter::MIP_POINT;
  s.stageStates[0][tss::MAXMIPLEVEL] = 1;
  s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
  std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0), TL(4, 0, 0xFFFFFFFF, 0.5f, 1, 0.5f, 0),
                             TL(0, 4, 0xFFFFFFFF, 0.5f, 1, 0, 0.5f), TL(4, 4, 0xFFFFFFFF, 0.5f, 1, 0.5f, 0.5f)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  EXPECT_EQ(f.At(2, 2) & 0xFFFFFF, 0x00FF00u);  // magnified, yet level 0 is kept out
}

TEST(Sampling, ColourKeyedTexelsDropThePixel) {
  TexImage tex(2, 1, win::PixelFormat::RGB565);
  tex.SetRaw(0, 0, 0xF81F);  // magenta key
  tex.SetRaw(1, 0, 0x07E0);
  Texture t;
  t.levels.push_back(tex.View());
  t.colorKeyEnabled = true;
  // The key is given in the texture's own 565 format, like the raw texel it has to match. Equal
  // low and high bounds make a range of one value.
  t.colorKeyLow = t.colorKeyHigh = 0xF81F;
  for (bool keyState : {false, true}) {
    Frame f(8, 1);
    f.Fill(0xFF0000FF);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.renderStates[rs::COLORKEYENABLE] = keyState;
    s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
    std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0), TL(8, 0, 0xFFFFFFFF, 0.5f, 1, 1, 0),
                               TL(0, 1, 0xFFFFFFFF, 0.5f, 1, 0, 0), TL(8, 1, 0xFFFFFFFF, 0.5f, 1, 1, 0)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    EXPECT_EQ(f.At(1, 0) & 0xFFFFFF, keyState ? 0x0000FFu : 0xFF00FFu);
    EXPECT_EQ(f.At(6, 0) & 0xFFFFFF, 0x00FF00u);
  }
}

TEST(Sampling, BumpEnvironmentMapOffsetsTheNextStage) {
  TexImage bump(1, 1, win::PixelFormat::DUDV88);
  bump.SetRaw(0, 0, 0x0040);  // du = 64/128 = 0.5, dv = 0
  TexImage env(4, 1, win::PixelFormat::XRGB8888);
  env.Set(0, 0, 0xFFFF0000), env.Set(1, 0, 0xFF00FF00), env.Set(2, 0, 0xFF0000FF), env.Set(3, 0, 0xFFFFFFFF);
  Texture tb, te;
  tb.levels.push_back(bump.View());
  te.levels.push_back(env.View());
  // The matrix entry scales du into u. With 0 the offset vanishes; with 1, u becomes 0.125 + 0.5 =
  // 0.625, and 0.625 * 4 = 2.5 is the middle of texel 2.
  for (float m00 : {0.0f, 1.0f}) {
    Frame f(4, 4);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &tb, s.textures[1] = &te;
    s.stageStates[0][tss::COLOROP] = top::BUMPENVMAP;
    s.stageStates[0][tss::BUMPENVMAT00] = FBits(m00);
    s.stageStates[1][tss::COLOROP] = top::SELECTARG1;
    s.stageStates[1][tss::COLORARG1] = ta::TEXTURE;
    // The quad carries a single texture set, so stage 1 has to read set 0 as well.
    s.stageStates[1][tss::TEXCOORDINDEX] = 0;
    Quad(r, s, f, 0xFFFFFFFF, 0, 0.125f, 0.5f);  // texel 0, or texel 2 after u += 0.5
    EXPECT_EQ(f.At(1, 1) & 0xFFFFFF, m00 == 0 ? 0xFF0000u : 0x0000FFu);
  }
}

TEST(AlphaTest, EveryFunctionAgainstTheReference) {
  struct Case {
    int func;
    bool below, equal, above;
  } cases[] = {{cmp::NEVER, false, false, false},     {cmp::LESS, true, false, false},    {cmp::EQUAL, false, true, false},
               {cmp::LESSEQUAL, true, true, false},   {cmp::GREATER, false, false, true}, {cmp::NOTEQUAL, true, false, true},
               {cmp::GREATEREQUAL, false, true, true}, {cmp::ALWAYS, true, true, true}};
  for (const Case& c : cases) {
    // One step below, at and above the reference, so an off-by-one in the conversion or the
    // comparison would flip a result.
    const uint32_t alphas[3] = {0x7F, 0x80, 0x81};
    const bool want[3] = {c.below, c.equal, c.above};
    for (int k = 0; k < 3; ++k) {
      Frame f(4, 4, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
      Rasterizer r;
      r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 4, 4, 0, 1}, 0, nullptr, 2, 0, 1.0f);
      DeviceState s = StateFor(f);
      s.renderStates[rs::ALPHATESTENABLE] = 1;
      s.renderStates[rs::ALPHAREF] = 0x80;
      s.renderStates[rs::ALPHAFUNC] = c.func;
      // No texture is bound, and its alpha would read as 1 and hide the alpha under test, so the
      // stage is told to take diffuse.
      s.stageStates[0][tss::ALPHAARG1] = ta::DIFFUSE;
      Quad(r, s, f, (alphas[k] << 24) | 0xFFFFFF);
      EXPECT_EQ(f.Count(0xFFFFFF), want[k] ? 16 : 0) << c.func << " alpha " << alphas[k];
      // Rejected pixels leave the depth buffer alone.
      EXPECT_EQ(f.RawDepth(1, 1), want[k] ? 32768u : 65535u) << c.func;
    }
  }
}

TEST(Blend, EverySourceAndDestinationFactor) {
  const uint32_t src = 0xB3CC4D80, dst = 0x80339966;  // source a .7; destination a .5
  const C4 S = FromBytes(src), Dd = FromBytes(dst);
  // Which side a factor stands on matters for the last two alone: BOTHSRCALPHA weighs the source
  // by its alpha and the destination by the inverse, and BOTHINVSRCALPHA does the reverse.
  auto factor = [&](int f, bool isSrc) -> C4 {
    switch (f) {
      case blend::ZERO: return {0, 0, 0, 0};
      case blend::ONE: return {1, 1, 1, 1};
      case blend::SRCCOLOR: return S;
      case blend::INVSRCCOLOR: return {1 - S.r, 1 - S.g, 1 - S.b, 1 - S.a};
      case blend::SRCALPHA: return {S.a, S.a, S.a, S.a};
      case blend::INVSRCALPHA: return {1 - S.a, 1 - S.a, 1 - S.a, 1 - S.a};
      case blend::DESTALPHA: return {Dd.a, Dd.a, Dd.a, Dd.a};
      case blend::INVDESTALPHA: return {1 - Dd.a, 1 - Dd.a, 1 - Dd.a, 1 - Dd.a};
      case blend::DESTCOLOR: return Dd;
      case blend::INVDESTCOLOR: return {1 - Dd.r, 1 - Dd.g, 1 - Dd.b, 1 - Dd.a};
      case blend::SRCALPHASAT: {
        // The smaller of .7 and 1 - .5 applies, so colour is scaled by about .5, while alpha keeps
        // the factor 1.
        float v = std::min(S.a, 1 - Dd.a);
        return {v, v, v, 1};
      }
      case blend::BOTHSRCALPHA: return isSrc ? C4{S.a, S.a, S.a, S.a} : C4{1 - S.a, 1 - S.a, 1 - S.a, 1 - S.a};
      default: return isSrc ? C4{1 - S.a, 1 - S.a, 1 - S.a, 1 - S.a} : C4{S.a, S.a, S.a, S.a};
    }
  };
  // Stepping with ++ relies on the factors having consecutive values, as in Direct3D's numbering
  // from 1 to 13.
  for (int sf = blend::ZERO; sf <= blend::BOTHINVSRCALPHA; ++sf) {
    for (int df = blend::ZERO; df <= blend::BOTHINVSRCALPHA; ++df) {
      // Not all 169 pairs are needed: the 13 source factors run against ZERO and ONE, and the
      // other 11 destination factors against source ONE, 37 draws in total.
      if (df != blend::ZERO && df != blend::ONE && sf != blend::ONE) continue;  // every factor on each side
      Frame f(4, 4, win::PixelFormat::ARGB8888);
      f.Fill(dst);
      Rasterizer r;
      DeviceState s = StateFor(f);
      s.renderStates[rs::ALPHABLENDENABLE] = 1;
      s.renderStates[rs::SRCBLEND] = sf;
      s.renderStates[rs::DESTBLEND] = df;
      // Without this the source alpha would be the 1 of an unbound texture, and SRCALPHA would act
      // like ONE.
      s.stageStates[0][tss::ALPHAARG1] = ta::DIFFUSE;
      Quad(r, s, f, src);
      C4 fs = factor(sf, true);
      // As source factors the BOTH values set the destination side as well and override DESTBLEND:
      // BOTHSRCALPHA with ZERO still keeps 1 - .7 = .3 of the destination.
      C4 fd = (sf == blend::BOTHSRCALPHA || sf == blend::BOTHINVSRCALPHA) ? factor(sf, false) : factor(df, false);
      // For SRCALPHA with ONE, red is .8 * .7 + .2 = .76. ONE with ONE brings alpha to 1.2, hence
      // the Sat.
      C4 want{Sat(S.r * fs.r + Dd.r * fd.r), Sat(S.g * fs.g + Dd.g * fd.g), Sat(S.b * fs.b + Dd.b * fd.b),
              Sat(S.a * fs.a + Dd.a * fd.a)};
      uint32_t px = f.At(1, 1);
      EXPECT_NEAR(Channel(px, 16), want.r * 255, 1.01) << sf << "/" << df;
      EXPECT_NEAR(Channel(px, 8), want.g * 255, 1.01) << sf << "/" << df;
      EXPECT_NEAR(Channel(px, 0), want.b * 255, 1.01) << sf << "/" << df;
      EXPECT_NEAR(Channel(px, 24), want.a * 255, 1.01) << sf << "/" << df;
    }
  }
}

TEST(Blend, SixteenBitDestinationAlphaAndColour) {
  // RGB565 has no alpha: DESTALPHA reads as one.
  Frame f(4, 4, win::PixelFormat::RGB565);
  f.Fill(0xFF0000FF);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  // With destination alpha 1 the source factor is 0 and the destination factor 1, so the blue
  // stays unchanged. Were it read as 0, the factors would swap and the pixel would turn red.
  s.renderStates[rs::SRCBLEND] = blend::INVDESTALPHA;
  s.renderStates[rs::DESTBLEND] = blend::DESTALPHA;
  Quad(r, s, f, 0xFFFF0000);
  EXPECT_EQ(f.At(1, 1) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
