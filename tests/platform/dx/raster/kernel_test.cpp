// The pixel kernels of each instruction set, the row walk of narrow triangles and the queue of
// the worker threads must all give the pixels of the plain single-thread pipeline. Scenes come
// from a seeded generator that mixes targets, depth formats, texture formats and sizes,
// mipmaps, filters, addressing, colour keys, stage operations, blending, fog, lighting,
// clipping and every primitive type.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/Pipeline.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

// The images are kept beside the textures because a texture's levels are views taken from them,
// and RandomStates puts raw texture pointers into the device state. Both lists have to outlive the
// last draw and its flush.
struct Textures {
  std::vector<std::unique_ptr<TexImage>> images;
  std::vector<std::unique_ptr<Texture>> textures;
};

// lodFree: no mipmaps and one filter for both directions, so batches decide nothing.
void MakeTextures(Rng& r, bool lodFree, Textures& out) {
  static const win::PixelFormat kFormats[] = {win::PixelFormat::RGB565, win::PixelFormat::ARGB1555,
                                              win::PixelFormat::ARGB4444, win::PixelFormat::XRGB8888,
                                              win::PixelFormat::ARGB8888, win::PixelFormat::DUDV88,
                                              win::PixelFormat::BGR24};
  for (int t = r.I(1, 3); t > 0; --t) {
    auto tex = std::make_unique<Texture>();
    const win::PixelFormat f = kFormats[r.I(0, 6)];
    // Width and height are decided separately: 70% of the time a power of two from 1 to 32,
    // otherwise anything from 1 to 24. Texture addressing thus meets both sizes that wrap by a
    // mask and sizes that do not.
    int w = r.B(70) ? 1 << r.I(0, 5) : r.I(1, 24), h = r.B(70) ? 1 << r.I(0, 5) : r.I(1, 24);
    for (int level = lodFree ? 1 : r.I(1, 4); level > 0; --level) {
      auto im = std::make_unique<TexImage>(w, h, f);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im->SetRaw(x, y, r.U());
      tex->levels.push_back(im->View());
      out.images.push_back(std::move(im));
      // The clamp keeps a side valid when the chain is longer than the size allows: 5x1 is
      // followed by 2x1, 1x1 and 1x1 again.
      w = std::max(1, w / 2), h = std::max(1, h / 2);
    }
    tex->colorKeyEnabled = r.B(30);
    // The key range starts at a raw value the texture really holds, the first texel of its last
    // and smallest level. A key picked blindly would seldom match anything, above all in the
    // 32-bit formats.
    tex->colorKeyLow = out.images.back()->View().Raw(0, 0);
    tex->colorKeyHigh = tex->colorKeyLow + static_cast<uint32_t>(r.I(0, 300));
    out.textures.push_back(std::move(tex));
  }
}

// Changes the state in place rather than building a new one. RandomScene passes the same
// DeviceState for each draw of a scene, so what one call sets stays until a later call overwrites
// it, and combinations build up over the draws.
void RandomStates(Rng& r, DeviceState& s, const Textures& tx, bool lodFree, int w, int h) {
  uint32_t* rs = s.renderStates;
  // Overwrites one state with a value from lo to hi, both included, in the given percentage of
  // calls. Otherwise the value of the earlier draws, or of StateFor, is left alone.
  auto pick = [&](int state, int lo, int hi, int percent) {
    if (r.B(percent)) rs[state] = static_cast<uint32_t>(r.I(lo, hi));
  };
  pick(rs::ZENABLE, 0, 1, 30);
  pick(rs::ZWRITEENABLE, 0, 1, 30);
  pick(rs::ZFUNC, 1, 8, 30);
  pick(rs::CULLMODE, 1, 3, 40);
  pick(rs::FILLMODE, 1, 3, 10);
  pick(rs::SHADEMODE, 1, 2, 20);
  pick(rs::LASTPIXEL, 0, 1, 20);
  pick(rs::SPECULARENABLE, 0, 1, 30);
  pick(rs::ALPHATESTENABLE, 0, 1, 25);
  pick(rs::ALPHAFUNC, 1, 8, 25);
  pick(rs::ALPHAREF, 0, 255, 25);
  pick(rs::ALPHABLENDENABLE, 0, 1, 50);
  pick(rs::SRCBLEND, 1, 13, 40);
  pick(rs::DESTBLEND, 1, 13, 40);
  // Two independent picks out of 13 values would give this pair only once in 169 times, so the
  // common alpha blend is forced in 30% of the calls. It must follow the two picks or they would
  // overwrite it.
  if (r.B(30)) rs[rs::SRCBLEND] = blend::SRCALPHA, rs[rs::DESTBLEND] = blend::INVSRCALPHA;
  pick(rs::FOGENABLE, 0, 1, 30);
  pick(rs::FOGTABLEMODE, 0, 3, 30);
  pick(rs::FOGVERTEXMODE, 0, 3, 30);
  // Float states travel as their bit patterns in 32-bit words. The ranges overlap between 2 and 3,
  // so a fog end below the fog start can occur too.
  if (r.B(30)) rs[rs::FOGSTART] = FBits(r.F(0, 3)), rs[rs::FOGEND] = FBits(r.F(2, 20));
  if (r.B(20)) rs[rs::FOGDENSITY] = FBits(r.F(0, 1));
  if (r.B(30)) rs[rs::FOGCOLOR] = r.U();
  pick(rs::RANGEFOGENABLE, 0, 1, 20);
  pick(rs::COLORKEYENABLE, 0, 1, 30);
  pick(rs::COLORKEYBLENDENABLE, 0, 1, 20);
  if (r.B(30)) rs[rs::TEXTUREFACTOR] = r.U();
  pick(rs::LIGHTING, 0, 1, 40);
  if (r.B(30)) rs[rs::AMBIENT] = r.U();
  pick(rs::LOCALVIEWER, 0, 1, 20);
  pick(rs::NORMALIZENORMALS, 0, 1, 20);
  if (r.B(30)) {
    auto colour = [&] { return D3DCOLORVALUE{r.F(0, 1), r.F(0, 1), r.F(0, 1), r.F(0, 1)}; };
    s.material.diffuse = colour(), s.material.ambient = colour(), s.material.specular = colour();
    s.material.power = r.B(30) ? 0.0f : r.F(1, 30);
    // The count may fall to zero, which leaves only the ambient and material terms. Lights that
    // survive the resize are filled again below, so nothing of an earlier draw's light is kept in
    // the fields set there.
    s.lights.resize(static_cast<size_t>(r.I(0, 3)));
    for (Light& l : s.lights) {
      l.enabled = r.B(80);
      l.light.dltType = r.I(1, 3);
      l.light.diffuse = colour(), l.light.specular = colour();
      l.light.position = D3DVECTOR{r.F(-4, 4), r.F(-4, 4), r.F(-4, 6)};
      l.light.direction = D3DVECTOR{r.F(-1, 1), r.F(-1, 1), r.F(-1, 1)};
      l.light.range = r.F(1, 20);
      l.light.falloff = r.B(50) ? 1.0f : r.F(0.2f, 2);
      l.light.attenuation0 = r.F(0, 1), l.light.attenuation1 = r.F(0, 0.3f);
      // The ranges meet at 1, so the inner cone of a spot light is never wider than its outer
      // cone.
      l.light.theta = r.F(0, 1), l.light.phi = r.F(1, 2.5f);
    }
  }
  if (r.B(50)) {
    const int stages = r.I(0, 3);
    for (int i = 0; i < kStageCount; ++i) {
      uint32_t* ts = s.stageStates[i];
      if (i >= stages) {
        // Stages past the chosen count are switched off. Stage 0 gets here only when the count is
        // 0, and then half the time keeps its former operation, so draws without an active stage
        // do not take over.
        if (i > 0 || r.B(50)) ts[tss::COLOROP] = top::DISABLE;
        continue;
      }
      auto arg = [&] {
        // A source from 0 to 4, with the complement and alpha-replicate flags added independently
        // in 15% of the cases each.
        return static_cast<uint32_t>(r.I(0, 4)) | (r.B(15) ? ta::COMPLEMENT : 0) | (r.B(15) ? ta::ALPHAREPLICATE : 0);
      };
      // Colour operations start at 2, which leaves out DISABLE: a stage below the chosen count
      // stays active. The alpha operation starts at 1 and may be disabled on its own.
      ts[tss::COLOROP] = static_cast<uint32_t>(r.B(50) ? top::MODULATE : r.I(2, 24));
      ts[tss::ALPHAOP] = static_cast<uint32_t>(r.B(40) ? top::SELECTARG1 : r.I(1, 24));
      ts[tss::COLORARG1] = r.B(60) ? ta::TEXTURE : arg();
      ts[tss::COLORARG2] = r.B(50) ? ta::DIFFUSE : arg();
      ts[tss::ALPHAARG1] = r.B(60) ? ta::TEXTURE : arg();
      ts[tss::ALPHAARG2] = r.B(50) ? ta::DIFFUSE : arg();
      ts[tss::TEXCOORDINDEX] = static_cast<uint32_t>(r.B(80) ? 0 : r.I(0, 2));
      ts[tss::ADDRESSU] = static_cast<uint32_t>(r.I(1, 4));
      ts[tss::ADDRESSV] = static_cast<uint32_t>(r.I(1, 4));
      ts[tss::MAGFILTER] = static_cast<uint32_t>(r.I(1, 2));
      // With lodFree the minifying filter copies the magnifying one and mipmapping is off. The
      // level of detail worked out for a batch then cannot change a pixel, which is what lets
      // tiled runs be compared with single-thread runs.
      ts[tss::MINFILTER] = lodFree ? ts[tss::MAGFILTER] : static_cast<uint32_t>(r.I(1, 2));
      ts[tss::MIPFILTER] = lodFree ? tfilter::MIP_NONE : static_cast<uint32_t>(r.I(1, 3));
      ts[tss::MIPMAPLODBIAS] = FBits(r.B(60) ? 0.0f : r.F(-2, 2));
      ts[tss::BORDERCOLOR] = r.U();
      for (int k = 0; k < 4; ++k) ts[tss::BUMPENVMAT00 + k] = FBits(r.F(-0.5f, 0.5f));
      // The index needs at least one texture; MakeTextures makes one to three.
      s.textures[i] = tx.textures[static_cast<size_t>(r.I(0, static_cast<int>(tx.textures.size()) - 1))].get();
    }
  }
  if (r.B(20)) s.viewport = D3DVIEWPORT7{r.I(0, w / 3), r.I(0, h / 3), r.I(1, w), r.I(1, h), 0, 1};
  // Because states persist between draws, a small viewport would otherwise confine the rest of the
  // scene; this opens it to the full frame again now and then.
  if (r.B(10)) s.viewport = D3DVIEWPORT7{0, 0, w, h, 0, 1};
  // The origin is at most a third of the way in, but the size may be as large as the frame, so it
  // is cut to what is left. With w = 90, lX = 30 and a width of 80, the result is min(80, 60) =
  // 60. The width and height stay at least 1.
  s.viewport.lWidth = std::min(s.viewport.lWidth, w - s.viewport.lX);
  s.viewport.lHeight = std::min(s.viewport.lHeight, h - s.viewport.lY);
}

// Draws one random scene; returns the colour and depth bytes.
std::vector<uint8_t> RandomScene(uint64_t seed, bool lodFree, int threads, bool deferred) {
  static const win::PixelFormat kTargets[] = {win::PixelFormat::RGB565, win::PixelFormat::ARGB1555,
                                              win::PixelFormat::ARGB4444, win::PixelFormat::XRGB8888,
                                              win::PixelFormat::ARGB8888};
  static const win::PixelFormat kDepths[] = {win::PixelFormat::Unknown, win::PixelFormat::Z16,
                                             win::PixelFormat::Z24S8, win::PixelFormat::Z32};
  // This one generator decides the whole scene, and neither threads nor deferred influences what
  // is drawn from it. Runs with equal seed and lodFree therefore get the same scene. lodFree does
  // change the sequence, so results that differ in it are different scenes and must not be
  // compared.
  Rng r(seed);
  const int w = r.I(16, 150), h = r.I(16, 140);
  Frame f(w, h, kTargets[r.I(0, 4)], kDepths[r.I(0, 3)]);
  for (auto& b : f.color) b = static_cast<uint8_t>(r.U());
  Textures tx;
  MakeTextures(r, lodFree, tx);
  Rasterizer rz;
  // The mode is set before the clear, so that the whole scene runs under it.
  rz.SetThreads(threads);
  rz.SetDeferred(deferred);
  rz.Clear(f.Target(), D3DVIEWPORT7{0, 0, w, h, 0, 1}, 0, nullptr, 3, r.U(), r.F(0.5f, 1));
  DeviceState s = StateFor(f);
  for (int d = r.I(1, 24); d > 0; --d) {
    RandomStates(r, s, tx, lodFree, w, h);
    const bool rhw = r.B(40);
    // Otherwise the camera of an earlier draw stays. Vertices reach z = -3 and the view may shift
    // them by as little as 1.5, so some end up behind the near plane and the triangles have to be
    // clipped.
    if (!rhw && r.B(60)) {
      s.projection = Perspective(r.F(0.6f, 1.6f), static_cast<float>(w) / h, r.F(0.1f, 1), 50);
      s.view = Translation(r.F(-1, 1), r.F(-1, 1), r.F(1.5f, 6));
    }
    static const uint32_t kXyz[] = {0x112, 0x1E2, 0x142, 0x212, 0x1C2, 0x2D2};
    static const uint32_t kRhw[] = {0x1C4, 0x2C4, 0x44, 0x104};
    const uint32_t fvfCode = rhw ? kRhw[r.I(0, 3)] : kXyz[r.I(0, 5)];
    const int stride = Rasterizer::VertexSize(fvfCode);
    // Types 4 to 6 are the triangle list, strip and fan. They come up in about 85% of the draws:
    // 70% directly and half of the remaining 30%.
    const int type = r.B(70) ? r.I(4, 6) : r.I(1, 6);
    const int nv = r.I(3, 48);
    // The buffer starts zeroed, so the reserved word that some vertex formats carry, which is
    // skipped below, has a fixed value in every run.
    std::vector<uint8_t> vb(static_cast<size_t>(nv) * stride);
    const float spread = r.F(0.3f, 3);
    for (int i = 0; i < nv; ++i) {
      float v[14];
      int n = 0;
      if (rhw) {
        // Positions go 30% past each side of the target, from -30 to 130 for a width of 100, so
        // that edges of the drawing area cut primitives. The fourth value stays positive, at 0.1
        // or more.
        v[n++] = r.F(-0.3f * w, 1.3f * w), v[n++] = r.F(-0.3f * h, 1.3f * h), v[n++] = r.F(0, 1), v[n++] = r.F(0.1f, 2);
      } else {
        // Normals come from the same range as positions and are not of unit length, so
        // NORMALIZENORMALS makes a visible difference.
        for (int k = 0; k < ((fvfCode & fvf::NORMAL) ? 6 : 3); ++k) v[n++] = r.F(-spread, spread);
      }
      uint8_t* p = vb.data() + static_cast<size_t>(i) * stride;
      std::memcpy(p, v, static_cast<size_t>(n) * 4);
      // Fields are packed in the fixed order of the vertex format: position, normal, reserved
      // word, diffuse, specular, texture coordinates. For 0x1C4, n is 4, so diffuse lies at 16,
      // specular at 20 and the coordinates at 24 to 31, which fills a stride of 32 bytes.
      int off = n * 4 + ((fvfCode & fvf::RESERVED1) ? 4 : 0);
      for (uint32_t bit : {fvf::DIFFUSE, fvf::SPECULAR})
        if (fvfCode & bit) {
          const uint32_t c = r.U();
          std::memcpy(p + off, &c, 4);
          off += 4;
        }
      // Two floats for each coordinate set; the number of sets is read from its bit field in the
      // format code.
      for (int k = 0; k < 2 * static_cast<int>((fvfCode & fvf::TEXCOUNT_MASK) >> fvf::TEXCOUNT_SHIFT); ++k) {
        const float t = r.F(-1.5f, 2.5f);
        std::memcpy(p + off, &t, 4);
        off += 4;
      }
    }
    if (r.B(50)) {
      std::vector<uint16_t> ix(static_cast<size_t>(r.I(1, 120)));
      // Indices stay below nv but repeat freely, so degenerate triangles occur, and the index
      // count need not be a whole number of primitives.
      for (auto& i : ix) i = static_cast<uint16_t>(r.I(0, nv - 1));
      rz.DrawIndexedPrimitive(s, f.Target(), type, fvfCode, vb.data(), nv, ix.data(), static_cast<int32_t>(ix.size()));
    } else {
      rz.DrawPrimitive(s, f.Target(), type, fvfCode, vb.data(), nv);
    }
  }
  // Queued draws may still be pending here. They must finish before the bytes are copied, and
  // before the frame and textures they use are destroyed.
  rz.Flush();
  std::vector<uint8_t> out = f.color;
  out.insert(out.end(), f.depth.begin(), f.depth.end());
  return out;
}

// Seeds per test. The kernel test draws eight scenes for each seed (320 in all) and the thread
// test six (240), so raising this costs time quickly.
constexpr int kScenes = 40;

// A full frame of smooth values: a lit, fogged, bilinear-textured grid under a blended,
// textured layer. Differences of one rounding step in a float show up in some of its pixels,
// where the small random scenes would rarely reach a quantization boundary.
std::vector<uint8_t> DenseScene(win::PixelFormat target, win::PixelFormat texFormat) {
  const int w = 320, h = 240;
  TexImage tex(32, 32, texFormat);
  // The channels climb in small even steps, so bilinear weights give many distinct values: texel
  // (10, 5) gets alpha 85, red 80, green 40 and blue 60.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      tex.Set(x, y, (static_cast<uint32_t>(x * 8 + y) << 24) | (static_cast<uint32_t>(x * 8) << 16) |
                        (static_cast<uint32_t>(y * 8) << 8) | static_cast<uint32_t>((x + y) * 4));
  Texture t;
  t.levels.push_back(tex.View());
  Frame f(w, h, target, win::PixelFormat::Z24S8);
  Rasterizer r;
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, w, h, 0, 1}, 0, nullptr, 3, 0xFF204060, 1.0f);
  DeviceState s = StateFor(f);
  s.projection = Perspective(1.2f, static_cast<float>(w) / h, 0.5f, 40);
  s.view = Translation(0, 0, 3);
  s.renderStates[rs::LIGHTING] = 1;
  s.renderStates[rs::SPECULARENABLE] = 1;
  s.renderStates[rs::FOGENABLE] = 1;
  s.renderStates[rs::FOGVERTEXMODE] = fog::EXP;
  s.renderStates[rs::FOGDENSITY] = FBits(0.1f);
  // Both windings are drawn, so the index order of the grid cannot make it vanish.
  s.renderStates[rs::CULLMODE] = cull::NONE;
  s.material.diffuse = s.material.ambient = D3DCOLORVALUE{0.9f, 0.8f, 0.7f, 1};
  s.material.specular = D3DCOLORVALUE{1, 1, 1, 1};
  s.material.power = 12;
  s.lights.resize(2);
  for (Light& l : s.lights) l.enabled = true;
  s.lights[0].light.dltType = D3DLIGHT_DIRECTIONAL;
  s.lights[0].light.diffuse = s.lights[0].light.specular = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1};
  s.lights[0].light.direction = D3DVECTOR{0.2f, -0.5f, 1};
  s.lights[1].light.dltType = D3DLIGHT_POINT;
  s.lights[1].light.diffuse = D3DCOLORVALUE{0.5f, 0.2f, 0.1f, 1};
  s.lights[1].light.position = D3DVECTOR{0.5f, 0.5f, -1};
  s.lights[1].light.range = 20;
  s.lights[1].light.attenuation0 = 0.5f, s.lights[1].light.attenuation1 = 0.2f;
  s.textures[0] = &t;
  s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  std::vector<D3DVERTEX> v;
  std::vector<uint16_t> ix;
  const int n = 24;
  // 24 cells a side need 25 vertices a side: 625 vertices and 3456 indices. The integer offset i -
  // n / 2 runs from -12 to 12, which puts x between -3.6 and 3.6 and y between -3 and 3.
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      D3DVERTEX p;
      p.x = (i - n / 2) * 0.3f, p.y = (j - n / 2) * 0.25f, p.z = std::sin(i * 0.4f + j * 0.3f) * 0.4f;
      p.nx = std::cos(i * 0.4f) * 0.3f, p.ny = 0.2f, p.nz = -1;
      p.tu = i * 0.23f, p.tv = j * 0.19f;
      v.push_back(p);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // a is a cell's first corner and c the vertex one row on. For i = 2, j = 1 they are 27 and
      // 52, giving the triangles 27, 28, 52 and 28, 53, 52, which share the edge from 28 to 52.
      const uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), c = static_cast<uint16_t>(a + n + 1);
      for (uint16_t k : {a, static_cast<uint16_t>(a + 1), c, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(c + 1), c})
        ix.push_back(k);
    }
  r.DrawIndexedPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x112, v.data(), static_cast<int32_t>(v.size()), ix.data(),
                         static_cast<int32_t>(ix.size()));
  // The layers start from a fresh state, so the lighting, fog and specular set for the grid do not
  // carry over to them.
  DeviceState b = StateFor(f);
  b.textures[0] = &t;
  b.stageStates[0][tss::MAGFILTER] = b.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  b.stageStates[0][tss::ALPHAOP] = top::MODULATE;
  b.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
  b.renderStates[rs::ALPHABLENDENABLE] = 1;
  b.renderStates[rs::SRCBLEND] = blend::SRCALPHA;
  b.renderStates[rs::DESTBLEND] = blend::INVSRCALPHA;
  // The depth test must not reject a layer, or the later ones would add nothing to the rounding
  // cases.
  b.renderStates[rs::ZFUNC] = cmp::ALWAYS;
  // Many layers: each pixel is sampled and blended often enough to meet rounding boundaries.
  for (int k = 0; k < 16; ++k) {
    // Offset and scale change with k, so a pixel meets other texture weights in each layer. Corner
    // colours move as well: the first corner's alpha falls by 12 a layer, from 192 to 12 at k =
    // 15.
    const float o = k * 0.37f, sc = 1.0f + k * 0.21f;
    std::vector<D3DTLVERTEX> q{TL(0, 0, 0xC0FFFFFF - k * 0x0C020304u, 0.1f, 1, o, 0.2f * o),
                               TL(w, 0, 0x80FF8040 + k * 0x01030507u, 0.1f, 1, o + 3.3f * sc, 0.1f),
                               TL(0, h, 0x4040FF80 + k * 0x02050301u, 0.1f, 1, 0.3f, o + 2.9f * sc),
                               TL(w, h, 0xFF8080FF - k * 0x03010205u, 0.1f, 1, o + 3.1f * sc, 3.4f * sc)};
    r.DrawPrimitive(b, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
  }
  std::vector<uint8_t> out = f.color;
  out.insert(out.end(), f.depth.begin(), f.depth.end());
  return out;
}

TEST(Kernels, BaselineAndAvx2KernelsGiveTheSamePixels) {
  using detail::Isa;
  if (detail::BestIsa() != Isa::Avx2) GTEST_SKIP() << "the processor has no AVX2";
  // UseIsa returns the set that was in force. The choice outlives this test, so it is put back at
  // the end; the checks in between are EXPECT ones, which do not leave the function early.
  const Isa before = detail::UseIsa(Isa::Baseline);
  for (auto target : {win::PixelFormat::XRGB8888, win::PixelFormat::RGB565})
    for (auto texFormat : {win::PixelFormat::RGB565, win::PixelFormat::ARGB4444, win::PixelFormat::ARGB8888}) {
      detail::UseIsa(Isa::Baseline);
      const auto baseline = DenseScene(target, texFormat);
      detail::UseIsa(Isa::Avx2);
      EXPECT_TRUE(DenseScene(target, texFormat) == baseline)
          << "target " << static_cast<int>(target) << " texture " << static_cast<int>(texFormat);
    }
  for (int i = 0; i < kScenes; ++i) {
    for (bool lodFree : {false, true}) {
      detail::UseIsa(Isa::Baseline);
      const auto baseline = RandomScene(static_cast<uint64_t>(i), lodFree, 1, false);
      // The tiled run has its own baseline, because with mipmaps or two filters it may rightly
      // differ from the single-thread run. Only the instruction set differs within a compared
      // pair.
      const auto baselineTiled = RandomScene(static_cast<uint64_t>(i), lodFree, 3, true);
      detail::UseIsa(Isa::Avx2);
      EXPECT_TRUE(RandomScene(static_cast<uint64_t>(i), lodFree, 1, false) == baseline) << "scene " << i;
      EXPECT_TRUE(RandomScene(static_cast<uint64_t>(i), lodFree, 3, true) == baselineTiled) << "scene " << i;
    }
  }
  detail::UseIsa(before);
}

TEST(Threads, EveryThreadCountAndQueueingGiveTheSamePixels) {
  for (int i = 0; i < kScenes; ++i) {
    // Tiled drawing forms its batches tile by tile: with mipmaps or two filters the level of
    // detail of a batch follows them, so such scenes are compared among tiled runs only.
    const auto tiled = RandomScene(static_cast<uint64_t>(i), false, 2, false);
    EXPECT_TRUE(RandomScene(static_cast<uint64_t>(i), false, 5, true) == tiled) << "scene " << i;
    // A lodFree scene does not depend on how its batches form, so queueing on one thread and
    // several threads, queued or not, are all held against the immediate single-thread run.
    const auto single = RandomScene(static_cast<uint64_t>(i), true, 1, false);
    EXPECT_TRUE(RandomScene(static_cast<uint64_t>(i), true, 1, true) == single) << "scene " << i;
    EXPECT_TRUE(RandomScene(static_cast<uint64_t>(i), true, 4, true) == single) << "scene " << i;
    EXPECT_TRUE(RandomScene(static_cast<uint64_t>(i), true, 3, false) == single) << "scene " << i;
  }
}

TEST(Threads, BigDrawsAndLongQueuesGiveTheSamePixels) {
  // A lit, fogged grid of more vertices than a set-up task transforms itself, and a point list
  // longer than one round of the queue.
  std::vector<D3DVERTEX> grid;
  std::vector<uint16_t> gi;
  // 81 x 81 = 6561 vertices and 38400 indices. The largest index, 6560, fits the 16-bit index
  // type; n can grow to 255 before it no longer does.
  const int n = 80;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      D3DVERTEX v;
      v.x = (i - n / 2) * 0.1f, v.y = std::sin(i * 0.3f) * std::cos(j * 0.2f) * 0.3f - 1.0f, v.z = j * 0.1f;
      v.ny = 1;
      grid.push_back(v);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), c = static_cast<uint16_t>(a + n + 1);
      for (uint16_t k : {a, c, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), c, static_cast<uint16_t>(c + 1)})
        gi.push_back(k);
    }
  Rng rng(7);
  // The points are made once, outside the lambda, so the compared runs draw identical data. On 160
  // x 120 = 19200 pixels, 140000 points put about seven on each.
  std::vector<D3DTLVERTEX> points(140000);
  for (auto& p : points) p = TL(rng.F(0, 160), rng.F(0, 120), rng.U(), rng.F(0, 1));
  auto draw = [&](int threads, bool deferred) {
    Frame f(160, 120, win::PixelFormat::XRGB8888, win::PixelFormat::Z24S8);
    Rasterizer r;
    r.SetThreads(threads);
    r.SetDeferred(deferred);
    r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 160, 120, 0, 1}, 0, nullptr, 3, 0xFF000000, 1.0f);
    DeviceState s = StateFor(f);
    s.projection = Perspective(1.0f, 160.0f / 120.0f, 0.5f, 50);
    s.renderStates[rs::LIGHTING] = 1;
    s.renderStates[rs::CULLMODE] = cull::NONE;
    s.renderStates[rs::FOGENABLE] = 1;
    s.renderStates[rs::FOGVERTEXMODE] = fog::LINEAR;
    s.renderStates[rs::FOGEND] = FBits(8.0f);
    s.material.diffuse = D3DCOLORVALUE{1, 0.8f, 0.6f, 1};
    s.lights.resize(1);
    s.lights[0].enabled = true;
    s.lights[0].light.dltType = D3DLIGHT_DIRECTIONAL;
    s.lights[0].light.diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    s.lights[0].light.direction = D3DVECTOR{0.3f, -1, 0.4f};
    EXPECT_EQ(r.DrawIndexedPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x112, grid.data(),
                                     static_cast<int32_t>(grid.size()), gi.data(), static_cast<int32_t>(gi.size())),
              DD_OK);
    DeviceState p = StateFor(f);
    // Without depth writes the points cannot hide one another. Where several land on a pixel, the
    // last one drawn that passes shows, so a queue that changed their order would change the
    // picture. The depth bytes remain those of the grid.
    p.renderStates[rs::ZWRITEENABLE] = 0;
    EXPECT_EQ(r.DrawPrimitive(p, f.Target(), prim::POINTLIST, 0x1C4, points.data(), static_cast<int32_t>(points.size())),
              DD_OK);
    // The queue has to be empty before the colour and depth bytes are copied into the result,
    // since the frame ends with the lambda.
    r.Flush();
    return std::make_pair(f.color, f.depth);
  };
  const auto single = draw(1, false);
  EXPECT_GT(std::count(single.first.begin(), single.first.end(), uint8_t(0)), 0);
  EXPECT_TRUE(draw(4, true) == single);
  EXPECT_TRUE(draw(6, false) == single);
}

TEST(Coverage, NarrowTrianglesCoverWhatTheBlockWalkCovers) {
  // Level-of-detail sampling keeps the block walk; a texture whose two levels hold the same
  // colour makes it draw the same colours, so the two walks must agree pixel for pixel.
  TexImage l0(4, 4, win::PixelFormat::XRGB8888), l1(2, 2, win::PixelFormat::XRGB8888);
  // White texels multiplied by the diffuse colour leave each triangle its own colour, so a pixel
  // covered by only one of the two walks stands out.
  l0.FillArgb(0xFFFFFFFF);
  l1.FillArgb(0xFFFFFFFF);
  Texture plain, mipped;
  plain.levels = {l0.View()};
  mipped.levels = {l0.View(), l1.View()};
  Rng rng(11);
  std::vector<D3DTLVERTEX> tris;
  for (int i = 0; i < 600; ++i) {
    // The corners take their x within w, at most 9 pixels, while the height reaches 30. The first
    // two fix the top and bottom and the third lies between them. Starting at -4 and going past
    // the 96 x 72 frame lets its borders cut some triangles.
    const float x = rng.F(-4, 100), y = rng.F(-4, 76), w = rng.F(0.2f, 9), h = rng.F(0.2f, 30);
    const uint32_t c = 0xFF000000u | (rng.U() & 0xFFFFFF);
    tris.push_back(TL(x + rng.F(0, w), y, c, 0.5f, 1, 0.5f, 0.5f));
    tris.push_back(TL(x + rng.F(0, w), y + h, c, 0.5f, 1, 0.5f, 0.5f));
    tris.push_back(TL(x + rng.F(0, w), y + rng.F(0, h), c, 0.5f, 1, 0.5f, 0.5f));
  }
  auto draw = [&](const Texture& t) {
    Frame f(96, 72);
    Rasterizer r;
    DeviceState s = StateFor(f);
    // Random corners come in either winding, and culling would drop part of them.
    s.renderStates[rs::CULLMODE] = cull::NONE;
    s.textures[0] = &t;
    // Set for both textures, so that the draws differ only in the number of levels: plain has a
    // single level to sample, while mipped has a real choice and so keeps the block walk.
    s.stageStates[0][tss::MIPFILTER] = tfilter::MIP_POINT;
    s.stageStates[0][tss::COLORARG2] = ta::DIFFUSE;
    EXPECT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x1C4, tris.data(), static_cast<int32_t>(tris.size())),
              DD_OK);
    return f.color;
  };
  const auto walked = draw(mipped);
  EXPECT_TRUE(draw(plain) == walked);
}

}  // namespace
