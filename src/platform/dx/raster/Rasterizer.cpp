#include "platform/dx/raster/Rasterizer.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/Pipeline.hpp"

namespace korva::dx::raster {

using namespace detail;

namespace {

D3DMATRIX IdentityMatrix() {
  D3DMATRIX m;
  m.m11 = m.m22 = m.m33 = m.m44 = 1.0f;
  return m;
}

void Mul(const D3DMATRIX& a, const D3DMATRIX& b, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a.at(r, k)) * b.at(k, c);
      out[r * 4 + c] = static_cast<float>(s);
    }
}

D3DMATRIX FromArray(const float* m) {
  D3DMATRIX r;
  for (int i = 0; i < 16; ++i) r.at(i / 4, i % 4) = m[i];
  return r;
}

inline float SafeFloat(uint32_t bits, float fallback) {
  float f = BitsFloat(bits);
  return std::isfinite(f) ? f : fallback;
}

inline void UnpackColor(uint32_t c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 255) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>(c & 255) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

inline void ColorValue(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

bool TargetKindOf(win::PixelFormat f, TargetKind& k) {
  switch (f) {
    case win::PixelFormat::RGB565: k = TargetKind::RGB565; return true;
    case win::PixelFormat::ARGB1555: k = TargetKind::ARGB1555; return true;
    case win::PixelFormat::ARGB4444: k = TargetKind::ARGB4444; return true;
    case win::PixelFormat::XRGB8888: k = TargetKind::X8888; return true;
    case win::PixelFormat::ARGB8888: k = TargetKind::A8888; return true;
    default: return false;
  }
}

bool UsableView(const win::PixelView& v) {
  if (!v.bits || v.width <= 0 || v.height <= 0 || win::BytesPerPixel(v.format) == 0) return false;
  const int64_t row = int64_t(v.width) * win::BytesPerPixel(v.format);
  return std::llabs(v.pitch) >= row;
}

bool UsesTexture(const StageCtx& s) {
  auto tex = [](uint32_t a) { return (a & ta::SELECTMASK) == ta::TEXTURE; };
  switch (s.colorOp) {
    case top::BLENDTEXTUREALPHA:
    case top::BLENDTEXTUREALPHAPM:
    case top::BUMPENVMAP:
    case top::BUMPENVMAPLUMINANCE:
    case top::PREMODULATE: return true;
    default: break;
  }
  if (s.alphaOp == top::BLENDTEXTUREALPHA || s.alphaOp == top::BLENDTEXTUREALPHAPM) return true;
  const bool colorArgs = s.colorOp != top::SELECTARG2 ? tex(s.carg1) : false;
  const bool colorArg2 = s.colorOp != top::SELECTARG1 ? tex(s.carg2) : false;
  const bool alphaOn = s.alphaOp != top::DISABLE;
  const bool alphaArgs = alphaOn && ((s.alphaOp != top::SELECTARG2 && tex(s.aarg1)) ||
                                     (s.alphaOp != top::SELECTARG1 && tex(s.aarg2)));
  return colorArgs || colorArg2 || alphaArgs;
}

bool UsesSpecular(const StageCtx& s) {
  auto sp = [](uint32_t a) { return (a & ta::SELECTMASK) == ta::SPECULAR; };
  return sp(s.carg1) || sp(s.carg2) || sp(s.aarg1) || sp(s.aarg2);
}

// Everything a draw needs, derived once from the device state.
struct DrawSetup {
  DrawCtx c;
  VertexCtx v;
  ScreenMap m;
};

// Returns DD_OK with `drawable` false when the draw can touch no pixel.
int32_t BuildDraw(const DeviceState& s, const RenderTarget& t, uint32_t fvfCode, std::vector<LightV>& lights,
                  DrawSetup& d, bool& drawable) {
  drawable = false;
  const uint32_t* rs = s.renderStates;
  DrawCtx& c = d.c;
  VertexCtx& v = d.v;
  ScreenMap& m = d.m;
  // Only the header and the stages in use are reset: a whole context is large.
  static const DrawCtx kDefaultCtx{};
  std::memcpy(static_cast<void*>(&c), &kDefaultCtx, CtxBytes(kDefaultCtx, 0));
  v = VertexCtx{};
  m = ScreenMap{};
  if (!UsableView(t.color) || !TargetKindOf(t.color.format, c.target)) return DDERR_INVALIDPIXELFORMAT;
  c.color = t.color;

  // Scissor: viewport inside the target (and the depth buffer when one is used).
  const D3DVIEWPORT7& vp = s.viewport;
  if (vp.lWidth <= 0 || vp.lHeight <= 0) return DD_OK;
  int64_t x0 = std::max<int64_t>(vp.lX, 0), y0 = std::max<int64_t>(vp.lY, 0);
  int64_t x1 = std::min<int64_t>(int64_t(vp.lX) + vp.lWidth, t.color.width);
  int64_t y1 = std::min<int64_t>(int64_t(vp.lY) + vp.lHeight, t.color.height);
  const bool haveDepth = UsableView(t.depth) && DepthKindOf(t.depth.format) != DepthKind::None;
  c.zTest = haveDepth && rs[rs::ZENABLE] != 0;
  if (c.zTest) {
    c.depth = t.depth;
    c.depthKind = DepthKindOf(t.depth.format);
    x1 = std::min<int64_t>(x1, t.depth.width);
    y1 = std::min<int64_t>(y1, t.depth.height);
  }
  if (x0 >= x1 || y0 >= y1) return DD_OK;
  c.sx0 = static_cast<int>(x0), c.sy0 = static_cast<int>(y0), c.sx1 = static_cast<int>(x1), c.sy1 = static_cast<int>(y1);
  c.zWrite = rs[rs::ZWRITEENABLE] != 0;
  c.zFunc = static_cast<int>(rs[rs::ZFUNC]);
  if (c.zFunc < cmp::NEVER || c.zFunc > cmp::ALWAYS) c.zFunc = cmp::ALWAYS;

  const uint32_t cm = rs[rs::CULLMODE];
  c.cull = (cm == cull::CW || cm == cull::CCW) ? static_cast<int>(cm) : cull::NONE;
  const uint32_t fm = rs[rs::FILLMODE];
  c.fill = (fm == fill::POINT || fm == fill::WIREFRAME) ? static_cast<int>(fm) : fill::SOLID;
  c.flat = rs[rs::SHADEMODE] == shade::FLAT;
  c.lastPixel = rs[rs::LASTPIXEL] != 0;
  c.specular = rs[rs::SPECULARENABLE] != 0;
  UnpackColor(rs[rs::TEXTUREFACTOR], c.tfactor);

  // Vertex layout.
  const bool rhw = (fvfCode & fvf::POSITION_MASK) == fvf::XYZRHW;
  v.rhw = rhw;
  int off = rhw ? 16 : 12;
  if (fvfCode & fvf::NORMAL) v.normalOff = off, off += 12;
  if (fvfCode & fvf::RESERVED1) off += 4;
  if (fvfCode & fvf::DIFFUSE) v.diffuseOff = off, off += 4;
  if (fvfCode & fvf::SPECULAR) v.specularOff = off, off += 4;
  v.texCount = static_cast<int>((fvfCode & fvf::TEXCOUNT_MASK) >> fvf::TEXCOUNT_SHIFT);
  for (int i = 0; i < v.texCount; ++i) v.texOff[i] = off, off += 8;
  v.stride = off;

  // Texture stages.
  const bool keyState = rs[rs::COLORKEYENABLE] != 0;
  int texSetPlane[2] = {-1, -1};
  bool wantSets[2] = {false, false};
  c.nStages = 0;
  bool prevPremod = false;
  for (int i = 0; i < kMaxStages; ++i) {
    const uint32_t* ts = s.stageStates[i];
    int cop = static_cast<int>(ts[tss::COLOROP]);
    if (cop <= top::DISABLE || cop > top::DOTPRODUCT3) break;
    StageCtx& st = c.st[c.nStages++];
    std::memcpy(static_cast<void*>(&st), &kDefaultCtx.st[0], sizeof(StageCtx));
    st.colorOp = cop;
    int aop = static_cast<int>(ts[tss::ALPHAOP]);
    st.alphaOp = (aop < top::DISABLE || aop > top::DOTPRODUCT3) ? top::DISABLE : aop;
    st.carg1 = ts[tss::COLORARG1], st.carg2 = ts[tss::COLORARG2];
    st.aarg1 = ts[tss::ALPHAARG1], st.aarg2 = ts[tss::ALPHAARG2];
    st.usesTexture = UsesTexture(st) || prevPremod;
    prevPremod = cop == top::PREMODULATE;
    const Texture* tex = s.textures[i];
    int levels = 0;
    if (tex)
      while (levels < static_cast<int>(tex->levels.size()) && levels < kMaxLevels && UsableView(tex->levels[levels]))
        ++levels;
    st.sample = st.usesTexture && levels > 0;
    if (st.sample) {
      SamplerCtx& sc = st.s;
      for (int k = 0; k < levels; ++k) sc.level[k] = tex->levels[k];
      sc.levels = levels;
      sc.keyLow = tex->colorKeyLow, sc.keyHigh = tex->colorKeyHigh;
      auto addr = [](uint32_t a) { return (a >= 1 && a <= 4) ? static_cast<int>(a) : taddress::WRAP; };
      sc.addrU = addr(ts[tss::ADDRESSU]);
      sc.addrV = addr(ts[tss::ADDRESSV]);
      if (sc.addrU == taddress::WRAP && sc.addrV == taddress::WRAP) sc.addrU = sc.addrV = addr(ts[tss::ADDRESS]);
      auto filt = [](uint32_t f) { return f >= 2 ? tfilter::LINEAR : tfilter::POINT; };
      sc.mag = filt(ts[tss::MAGFILTER]);
      sc.min = filt(ts[tss::MINFILTER]);
      const uint32_t mip = ts[tss::MIPFILTER];
      sc.mip = (mip == tfilter::MIP_POINT || mip == tfilter::MIP_LINEAR) ? static_cast<int>(mip) : tfilter::MIP_NONE;
      sc.lodBias = SafeFloat(ts[tss::MIPMAPLODBIAS], 0.0f);
      sc.maxMip = static_cast<int>(std::min<uint32_t>(ts[tss::MAXMIPLEVEL], 64));
      float bc[4];
      UnpackColor(ts[tss::BORDERCOLOR], bc);
      for (int k = 0; k < 4; ++k) sc.border[k] = bc[k];
      sc.colorKey = keyState && tex->colorKeyEnabled;
      if (sc.colorKey && rs[rs::COLORKEYBLENDENABLE] == 0) c.keyKill = true;
      const int set = static_cast<int>(ts[tss::TEXCOORDINDEX] & 0xFFFF);
      if (set < v.texCount && set < 2) {
        wantSets[set] = true;
        st.uPlane = set;  // resolved to a plane index below
      } else {
        st.uPlane = -1;
      }
    }
    for (int k = 0; k < 4; ++k) st.bump[k] = SafeFloat(ts[tss::BUMPENVMAT00 + k], 0.0f);
    st.lscale = SafeFloat(ts[tss::BUMPENVLSCALE], 0.0f);
    st.loffset = SafeFloat(ts[tss::BUMPENVLOFFSET], 0.0f);
    if (UsesSpecular(st)) c.pSpecular = 0;  // marks the need; set below
    auto tf = [](uint32_t a) { return (a & ta::SELECTMASK) == ta::TFACTOR; };
    if (tf(st.carg1) || tf(st.carg2) || tf(st.aarg1) || tf(st.aarg2) || cop == top::BLENDFACTORALPHA ||
        st.alphaOp == top::BLENDFACTORALPHA)
      c.usesTFactor = true;
  }
  c.passDiffuse = c.nStages == 0;

  // Fog.
  if (rs[rs::FOGENABLE]) {
    const uint32_t table = rs[rs::FOGTABLEMODE], vmode = rs[rs::FOGVERTEXMODE];
    if (table >= fog::EXP && table <= fog::LINEAR) {
      c.fogKind = 2;
      c.fogTable = static_cast<int>(table);
    } else if (vmode >= fog::EXP && vmode <= fog::LINEAR) {
      c.fogKind = 1;
    }
    c.fogStart = SafeFloat(rs[rs::FOGSTART], 0.0f);
    c.fogEnd = SafeFloat(rs[rs::FOGEND], 1.0f);
    c.fogDensity = SafeFloat(rs[rs::FOGDENSITY], 1.0f);
    float fc[4];
    UnpackColor(rs[rs::FOGCOLOR], fc);
    for (int k = 0; k < 3; ++k) c.fogColor[k] = fc[k];
    if (c.fogKind == 1) {
      if (rhw) {
        v.tlFog = true;
      } else {
        v.fogMode = static_cast<int>(vmode);
        v.rangeFog = rs[rs::RANGEFOGENABLE] != 0;
        v.fogStart = c.fogStart, v.fogEnd = c.fogEnd, v.fogDensity = c.fogDensity;
      }
    }
  }

  // Planes: z, q, diffuse, then specular, fog and texture sets as needed.
  const bool needSpecular = c.specular || c.pSpecular == 0;
  int np = 2;
  c.pDiffuse = np;
  for (int k = 0; k < 4; ++k) c.planeSrc[np++] = kDR + k;
  c.pSpecular = -1;
  if (needSpecular) {
    c.pSpecular = np;
    for (int k = 0; k < 3; ++k) c.planeSrc[np++] = kSR + k;
  }
  if (c.fogKind == 1) {
    c.pFog = np;
    c.planeSrc[np++] = kFog;
  }
  for (int set = 0; set < 2; ++set)
    if (wantSets[set]) {
      texSetPlane[set] = np;
      c.planeSrc[np++] = kU0 + 2 * set;
      c.planeSrc[np++] = kV0 + 2 * set;
    }
  c.nPlanes = np;
  for (int i = 0; i < c.nStages; ++i)
    if (c.st[i].sample && c.st[i].uPlane >= 0) c.st[i].uPlane = texSetPlane[c.st[i].uPlane];

  c.alphaTest = rs[rs::ALPHATESTENABLE] != 0;
  c.alphaFunc = static_cast<int>(rs[rs::ALPHAFUNC]);
  if (c.alphaFunc < cmp::NEVER || c.alphaFunc > cmp::ALWAYS) c.alphaFunc = cmp::ALWAYS;
  c.alphaRef = static_cast<float>(rs[rs::ALPHAREF] & 0xFF);
  if (c.alphaTest && c.alphaFunc == cmp::ALWAYS) c.alphaTest = false;
  c.blend = rs[rs::ALPHABLENDENABLE] != 0;
  c.srcBlend = static_cast<int>(rs[rs::SRCBLEND]);
  c.dstBlend = static_cast<int>(rs[rs::DESTBLEND]);
  if (c.srcBlend < blend::ZERO || c.srcBlend > blend::BOTHINVSRCALPHA) c.srcBlend = blend::ONE;
  if (c.dstBlend < blend::ZERO || c.dstBlend > blend::BOTHINVSRCALPHA) c.dstBlend = blend::ZERO;
  if (c.blend && c.srcBlend == blend::ONE && c.dstBlend == blend::ZERO) c.blend = false;
  c.lateZ = c.alphaTest || c.keyKill;
  ChooseFunctions(c);

  // Transforms and lighting.
  float wv[16], wvp[16];
  Mul(s.world, s.view, wv);
  Mul(FromArray(wv), s.projection, wvp);
  std::memcpy(v.wv, wv, sizeof(wv));
  std::memcpy(v.wvp, wvp, sizeof(wvp));
  {
    // Normals go through the inverse transpose of the upper 3x3 of WORLD * VIEW.
    const float* a = wv;
    double m00 = a[0], m01 = a[1], m02 = a[2], m10 = a[4], m11 = a[5], m12 = a[6], m20 = a[8], m21 = a[9], m22 = a[10];
    double c00 = m11 * m22 - m12 * m21, c01 = m12 * m20 - m10 * m22, c02 = m10 * m21 - m11 * m20;
    double c10 = m02 * m21 - m01 * m22, c11 = m00 * m22 - m02 * m20, c12 = m01 * m20 - m00 * m21;
    double c20 = m01 * m12 - m02 * m11, c21 = m02 * m10 - m00 * m12, c22 = m00 * m11 - m01 * m10;
    double det = m00 * c00 + m01 * c01 + m02 * c02;
    if (std::fabs(det) > 1e-30 && std::isfinite(det)) {
      // (M^-1)^T = cofactor matrix / det; row-vector use: n' = n * (M^-1)^T... as rows of cofactors.
      double k = 1.0 / det;
      double cof[9] = {c00, c01, c02, c10, c11, c12, c20, c21, c22};
      for (int i = 0; i < 9; ++i) v.nrm[i] = static_cast<float>(cof[i] * k);
    } else {
      const float id[9] = {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
      std::memcpy(v.nrm, id, sizeof(id));
    }
  }
  v.lighting = rs[rs::LIGHTING] != 0 && !rhw;
  v.specular = c.specular;
  v.localViewer = rs[rs::LOCALVIEWER] != 0;
  v.normalize = rs[rs::NORMALIZENORMALS] != 0;
  if (v.lighting) {
    auto src = [&](int state) {
      uint32_t val = rs[state];
      return (rs[rs::COLORVERTEX] != 0 && (val == mcs::COLOR1 || val == mcs::COLOR2)) ? static_cast<int>(val) : 0;
    };
    v.srcDiffuse = src(rs::DIFFUSEMATERIALSOURCE);
    v.srcSpecular = src(rs::SPECULARMATERIALSOURCE);
    v.srcAmbient = src(rs::AMBIENTMATERIALSOURCE);
    v.srcEmissive = src(rs::EMISSIVEMATERIALSOURCE);
    ColorValue(s.material.diffuse, v.matDiffuse);
    ColorValue(s.material.ambient, v.matAmbient);
    ColorValue(s.material.specular, v.matSpecular);
    ColorValue(s.material.emissive, v.matEmissive);
    v.power = s.material.power;
    float amb[4];
    UnpackColor(rs[rs::AMBIENT], amb);
    for (int k = 0; k < 3; ++k) v.ambient[k] = amb[k];
    lights.clear();
    const D3DMATRIX& V = s.view;
    for (const Light& L : s.lights) {
      if (!L.enabled) continue;
      const D3DLIGHT7& l = L.light;
      if (l.dltType != D3DLIGHT_POINT && l.dltType != D3DLIGHT_SPOT && l.dltType != D3DLIGHT_DIRECTIONAL) continue;
      LightV o;
      o.type = l.dltType;
      const D3DVECTOR& p = l.position;
      const D3DVECTOR& dd = l.direction;
      o.pos[0] = p.x * V.m11 + p.y * V.m21 + p.z * V.m31 + V.m41;
      o.pos[1] = p.x * V.m12 + p.y * V.m22 + p.z * V.m32 + V.m42;
      o.pos[2] = p.x * V.m13 + p.y * V.m23 + p.z * V.m33 + V.m43;
      float dir[3] = {dd.x * V.m11 + dd.y * V.m21 + dd.z * V.m31, dd.x * V.m12 + dd.y * V.m22 + dd.z * V.m32,
                      dd.x * V.m13 + dd.y * V.m23 + dd.z * V.m33};
      float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
      if (l.dltType != D3DLIGHT_POINT) {
        if (!(len > 0) || !std::isfinite(len)) continue;
        float sgn = l.dltType == D3DLIGHT_DIRECTIONAL ? -1.0f : 1.0f;  // directional: towards the light
        for (int k = 0; k < 3; ++k) o.dir[k] = sgn * dir[k] / len;
      } else {
        o.dir[0] = o.dir[1] = o.dir[2] = 0;
      }
      if (l.dltType != D3DLIGHT_DIRECTIONAL && !(l.range > 0)) continue;  // zero range lights nothing
      ColorValue(l.diffuse, o.diffuse);
      ColorValue(l.specular, o.specular);
      ColorValue(l.ambient, o.ambient);
      o.range = l.range;
      o.att0 = l.attenuation0, o.att1 = l.attenuation1, o.att2 = l.attenuation2;
      o.cosTheta = std::cos(l.theta * 0.5f);
      o.cosPhi = std::cos(l.phi * 0.5f);
      o.falloff = l.falloff;
      lights.push_back(o);
    }
    v.lights = lights.data();
    v.lightCount = static_cast<int>(lights.size());
  }

  // Screen mapping and guard band.
  if (rhw) {
    m.guardX = m.guardY = 16000.0f;
    m.clipDepth = false;
    m.flipY = false;
  } else {
    const float hw = static_cast<float>(vp.lWidth) * 0.5f, hh = static_cast<float>(vp.lHeight) * 0.5f;
    m.sx = hw, m.ox = static_cast<float>(vp.lX) + hw;
    m.sy = -hh, m.oy = static_cast<float>(vp.lY) + hh;
    m.sz = vp.maxz - vp.minz, m.oz = vp.minz;
    m.flipY = true;
    m.guardX = std::max(1.0f, 8000.0f / hw);
    m.guardY = std::max(1.0f, 8000.0f / hh);
  }
  v.guardX = m.guardX, v.guardY = m.guardY;
  drawable = true;
  return DD_OK;
}

// Fills [x0, x1) x [y0, y1) of a buffer; 24-bit depth keeps the stencil byte.
void FillRect(const win::PixelView& v, bool depth, uint32_t value, int x0, int y0, int x1, int y1) {
  if (x0 >= x1 || y0 >= y1) return;
  const int bpp = win::BytesPerPixel(v.format);
  const int w = x1 - x0;
  const bool keepStencil = depth && v.format == win::PixelFormat::Z24S8;
  const uint32_t wide = bpp == 2 ? (value & 0xFFFF) * 0x10001u : value;
  const __m128i fill = _mm_set1_epi32(static_cast<int>(wide));
  const __m128i zbits = _mm_set1_epi32(static_cast<int>(value << 8)), stencil = _mm_set1_epi32(0xFF);
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = v.Row(y) + static_cast<intptr_t>(x0) * bpp;
    if (keepStencil) {
      int x = 0;
      for (; x + 4 <= w; x += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(row + 4 * x);
        _mm_storeu_si128(p, _mm_or_si128(zbits, _mm_and_si128(_mm_loadu_si128(p), stencil)));
      }
      for (; x < w; ++x) {
        uint32_t s;
        std::memcpy(&s, row + 4 * x, 4);
        s = (value << 8) | (s & 0xFF);
        std::memcpy(row + 4 * x, &s, 4);
      }
    } else if (bpp == 2 || bpp == 4) {
      const size_t bytes = static_cast<size_t>(w) * bpp;
      size_t i = 0;
      for (; i + 16 <= bytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), fill);
      for (; i < bytes; i += bpp) std::memcpy(row + i, &wide, bpp);
    } else {
      for (int x = 0; x < w; ++x) v.SetRaw(x0 + x, y, value);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Worker threads

// Runs fn(task, worker) over tasks on the calling thread (worker 0) and the workers. A worker
// joins a run when it wakes while tasks are left; the run is over when every joined worker has
// left, so a worker that wakes late never delays it. Idle workers sleep, and a run wakes no more
// of them than it has tasks for the caller to share: spinning workers take the processors from
// the threads that have work, so that more threads would draw a small scene more slowly.
class Pool {
 public:
  ~Pool() { Resize(0); }
  int Size() const { return static_cast<int>(workers_.size()); }
  // Starts up to n workers; fewer when the system cannot start more threads.
  void Resize(int n) {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stop_ = true;
      gen_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
    stop_ = false;
    const uint64_t start = gen_.load();
    try {
      workers_.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) workers_.emplace_back([this, i, start] { Loop(i + 1, start); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  void Run(int tasks, const std::function<void(int, int)>& fn) {
    if (workers_.empty() || tasks <= 1) {
      for (int i = 0; i < tasks; ++i) fn(i, 0);
      return;
    }
    int wake;
    bool everyone;
    {
      std::lock_guard<std::mutex> lk(mu_);
      fn_ = &fn;
      tasks_ = tasks;
      next_.store(0, std::memory_order_relaxed);
      gen_.fetch_add(1, std::memory_order_release);
      wake = std::min(sleeping_, tasks - 1);
      everyone = wake == sleeping_;
    }
    if (everyone)
      wake_.notify_all();
    else
      for (int i = 0; i < wake; ++i) wake_.notify_one();
    Work(fn, tasks, 0);
    // The caller is not idle: its run ends in moments, when the last worker leaves.
    for (int spin = 0; spin < 2048 && busy_.load(std::memory_order_acquire) != 0; ++spin) _mm_pause();
    std::unique_lock<std::mutex> lk(mu_);
    left_.wait(lk, [this] { return busy_.load(std::memory_order_acquire) == 0; });
    fn_ = nullptr;  // the last worker has left the run
  }

 private:
  void Work(const std::function<void(int, int)>& fn, int tasks, int id) {
    for (;;) {
      const int t = next_.fetch_add(1, std::memory_order_relaxed);
      if (t >= tasks) break;
      fn(t, id);
    }
  }
  void Loop(int id, uint64_t seen) {
    for (;;) {
      const std::function<void(int, int)>* fn;
      int tasks;
      {
        std::unique_lock<std::mutex> lk(mu_);
        if (gen_.load(std::memory_order_relaxed) == seen && !stop_) {
          ++sleeping_;
          wake_.wait(lk, [&] { return gen_.load(std::memory_order_relaxed) != seen || stop_; });
          --sleeping_;
        }
        if (stop_) return;
        seen = gen_.load(std::memory_order_relaxed);
        if (!fn_ || next_.load(std::memory_order_relaxed) >= tasks_) continue;
        busy_.fetch_add(1, std::memory_order_relaxed);
        fn = fn_;
        tasks = tasks_;
      }
      Work(*fn, tasks, id);
      std::lock_guard<std::mutex> lk(mu_);
      if (busy_.fetch_sub(1, std::memory_order_release) == 1) left_.notify_one();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mu_;
  std::condition_variable wake_, left_;
  std::atomic<uint64_t> gen_{0};
  bool stop_ = false;
  int sleeping_ = 0;
  const std::function<void(int, int)>* fn_ = nullptr;
  int tasks_ = 0;
  std::atomic<int> next_{0};
  std::atomic<int> busy_{0};
};

constexpr int kTileShift = 6;  // 64 x 64 pixel tiles
constexpr int kTile = 1 << kTileShift;
// Limits of the queue: beyond them the queued draws are drawn before the next one is taken.
constexpr size_t kMaxQueuedDraws = 16384;
constexpr size_t kMaxQueuedVertices = size_t(1) << 18;
constexpr int kVertexChunk = 2048;  // vertices per task of the vertex phase
constexpr int kBigDraw = 4096;      // draws with more vertices are transformed in their own phase
constexpr int64_t kRoundSlots = int64_t(1) << 17;  // primitive positions set up before their tiles are drawn

// Primitive positions of an assembled draw: the count of (i, i + 1, i + 2)-style steps.
int64_t Slots(int32_t type, int32_t count) {
  switch (type) {
    case prim::POINTLIST: return count;
    case prim::LINELIST: return count / 2;
    case prim::LINESTRIP: return count - 1;
    case prim::TRIANGLELIST: return count / 3;
    default: return count - 2;  // strip, fan
  }
}

// Sets up the primitives at positions [s0, s1) of a draw; at(i) gives the processed vertex of
// element i (an index for indexed draws), emit(out, n) takes the records of one position.
template <class At, class EmitFn>
void Assemble(const Setup& su, int32_t type, int64_t s0, int64_t s1, const At& at, EmitFn&& emit) {
  Prim out[kSetupOut];
  switch (type) {
    case prim::POINTLIST:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Point(at(s), out));
      break;
    case prim::LINELIST:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Line(at(2 * s), at(2 * s + 1), at(2 * s), out));
      break;
    case prim::LINESTRIP:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Line(at(s), at(s + 1), at(s), out));
      break;
    case prim::TRIANGLELIST:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Triangle(at(3 * s), at(3 * s + 1), at(3 * s + 2), at(3 * s), out));
      break;
    case prim::TRIANGLESTRIP:
      for (int64_t s = s0; s < s1; ++s) {
        if (s & 1)
          emit(out, su.Triangle(at(s), at(s + 2), at(s + 1), at(s), out));
        else
          emit(out, su.Triangle(at(s), at(s + 1), at(s + 2), at(s), out));
      }
      break;
    default:  // fan
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Triangle(at(0), at(s + 1), at(s + 2), at(s + 1), out));
      break;
  }
}

}  // namespace

struct Rasterizer::Impl {
  int threads = 0;
  bool deferred = false;
  Pool pool;
  std::vector<std::unique_ptr<Batch>> batches;
  std::vector<ClipVert> verts;  // vertices of an immediate draw
  std::vector<LightV> lights;
  DrawSetup setup;

  // The queue (with worker threads): draws keep copies of their vertex records, indices and
  // lights, and are transformed, set up, binned and drawn by Flush().
  struct Queued {
    uint32_t ctx;  // offset of the context in ctxBytes
    int32_t type, count;
    bool indexed;
    int32_t nv;          // vertex records kept (those the draw references)
    size_t vtx;          // offset of the records in vertexBytes
    size_t idx;          // offset of the indices (less the lowest one) in indexStore
    size_t light;        // offset of the lights in lightStore
    int64_t slots;       // primitive positions
    int64_t clip = -1;   // offset of the processed vertices in clipStore (big draws)
    VertexCtx v;
    ScreenMap m;
  };
  std::vector<Queued> queue;
  // Contexts of the queued draws, each up to its last used stage; a draw with the same
  // context as the draw before it shares that one.
  std::vector<uint8_t> ctxBytes;
  size_t lastCtx = 0, lastCtxSize = 0;
  std::vector<uint8_t> vertexBytes;
  std::vector<uint16_t> indexStore;
  std::vector<LightV> lightStore;
  std::vector<ClipVert> clipStore;
  size_t queuedVertices = 0;
  RenderTarget queuedTarget;  // target of the queued draws
  int tilesX = 0, tilesY = 0;

  // Set-up work: consecutive positions of consecutive draws, with the primitives they made
  // binned to the tiles they touch (submission order kept inside each bin).
  struct Piece {
    size_t draw;
    int64_t s0, s1;
  };
  struct alignas(64) SetupTask {  // a cache line of its own: tasks fill their vectors side by side
    size_t firstPiece = 0, endPiece = 0;
    std::vector<Prim> prims;
    std::vector<uint32_t> pairTile, pairPrim;  // (tile, primitive) in emission order
    std::vector<uint32_t> binStart;            // tiles + 1 offsets into binPrims
    std::vector<uint32_t> binPrims, cursor;
    std::vector<ClipVert> scratch;             // processed vertices of small draws
    int64_t area = 0;
  };
  std::vector<Piece> pieces;
  std::vector<SetupTask> tasks;
  size_t taskCount = 0;
  std::vector<std::pair<size_t, int>> vertexJobs;  // (draw, first vertex) of the vertex phase
  std::vector<int> activeTiles;
  std::vector<uint32_t> tileLoad;

  Batch& BatchFor(int worker) {
    while (static_cast<int>(batches.size()) <= worker) batches.push_back(std::make_unique<Batch>());
    return *batches[worker];
  }
  bool Parallel() const { return pool.Size() > 0; }
  bool Queueing() const { return Parallel(); }  // without workers every draw is drawn at once

  static bool SameTarget(const RenderTarget& a, const RenderTarget& b) {
    return a.color.bits == b.color.bits && a.color.width == b.color.width && a.color.height == b.color.height &&
           a.color.pitch == b.color.pitch && a.color.format == b.color.format && a.depth.bits == b.depth.bits &&
           a.depth.width == b.depth.width && a.depth.height == b.depth.height && a.depth.pitch == b.depth.pitch &&
           a.depth.format == b.depth.format;
  }

  const DrawCtx& Ctx(uint32_t offset) const { return *reinterpret_cast<const DrawCtx*>(ctxBytes.data() + offset); }
  uint32_t AddCtx(const DrawCtx& c) {
    const size_t size = CtxBytes(c);
    if (lastCtxSize == size && SameCtx(Ctx(static_cast<uint32_t>(lastCtx)), c)) return static_cast<uint32_t>(lastCtx);
    const size_t at = ctxBytes.size();
    ctxBytes.resize(at + ((size + 15) & ~size_t(15)));
    std::memcpy(ctxBytes.data() + at, &c, size);
    lastCtx = at, lastCtxSize = size;
    return static_cast<uint32_t>(at);
  }
  // Makes the queue ready for an entry on `t` that keeps `vertices` more vertex records.
  void Reserve(const RenderTarget& t, size_t vertices) {
    if (!queue.empty() && (!SameTarget(t, queuedTarget) || queue.size() >= kMaxQueuedDraws ||
                           queuedVertices + vertices > kMaxQueuedVertices))
      Flush();
    if (queue.empty()) {
      queuedTarget = t;
      tilesX = (t.color.width + kTile - 1) >> kTileShift;
      tilesY = (t.color.height + kTile - 1) >> kTileShift;
    }
  }
  void Enqueue(const RenderTarget& t, const DrawSetup& d, int32_t type, int32_t count, const uint8_t* data, int32_t stride,
               int lo, int hi, const uint16_t* indices);
  void ProcessQueued(const Queued& q, int first, int count, ClipVert* out) const {
    VertexCtx v = q.v;
    v.lights = lightStore.data() + q.light;
    ProcessVertices(v, vertexBytes.data() + q.vtx, first, count, out);
  }
  void RunSetup(SetupTask& task);
  void Flush();
  void Run(int runCount, bool parallel, const std::function<void(int, int)>& fn) {
    if (parallel)
      pool.Run(runCount, fn);
    else
      for (int i = 0; i < runCount; ++i) fn(i, 0);
  }

  int32_t Draw(const DeviceState& state, const RenderTarget& target, int32_t type, uint32_t fvfCode,
               const void* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount);
};

void Rasterizer::Impl::Enqueue(const RenderTarget& t, const DrawSetup& d, int32_t type, int32_t count,
                               const uint8_t* data, int32_t stride, int lo, int hi, const uint16_t* indices) {
  Reserve(t, static_cast<size_t>(hi - lo + 1));
  Queued q;
  q.ctx = AddCtx(d.c);
  q.type = type;
  q.count = count;
  q.indexed = indices != nullptr;
  q.nv = hi - lo + 1;
  q.vtx = vertexBytes.size();
  vertexBytes.insert(vertexBytes.end(), data + static_cast<size_t>(lo) * stride,
                     data + (static_cast<size_t>(hi) + 1) * stride);
  q.idx = indexStore.size();
  if (indices) {
    indexStore.resize(q.idx + static_cast<size_t>(count));
    uint16_t* dst = indexStore.data() + q.idx;
    for (int32_t i = 0; i < count; ++i) dst[i] = static_cast<uint16_t>(indices[i] - lo);
  }
  q.light = lightStore.size();
  lightStore.insert(lightStore.end(), d.v.lights, d.v.lights + d.v.lightCount);
  q.slots = Slots(type, count);
  q.v = d.v;
  q.v.lights = nullptr;
  q.m = d.m;
  queuedVertices += static_cast<size_t>(q.nv);
  queue.push_back(q);
}

void Rasterizer::Impl::RunSetup(SetupTask& task) {
  task.prims.clear();
  task.pairTile.clear();
  task.pairPrim.clear();
  task.area = 0;
  const int tiles = tilesX * tilesY;
  for (size_t pi = task.firstPiece; pi < task.endPiece; ++pi) {
    const Piece& piece = pieces[pi];
    const Queued& q = queue[piece.draw];
    const DrawCtx& c = Ctx(q.ctx);
    const ClipVert* vs;
    if (q.clip >= 0) {
      vs = clipStore.data() + q.clip;
    } else {
      if (task.scratch.size() < static_cast<size_t>(q.nv)) task.scratch.resize(static_cast<size_t>(q.nv));
      ProcessQueued(q, 0, q.nv, task.scratch.data());
      vs = task.scratch.data();
    }
    const uint16_t* ix = indexStore.data() + q.idx;
    const uint32_t ctx = q.ctx;
    Setup su(c, q.m);
    auto emit = [&](Prim* out, int n) {
      for (int k = 0; k < n; ++k) {
        Prim& p = out[k];
        p.ctx = ctx;
        const uint32_t index = static_cast<uint32_t>(task.prims.size());
        task.prims.push_back(p);
        const int tx0 = p.minX >> kTileShift, tx1 = p.maxX >> kTileShift;
        const int ty0 = p.minY >> kTileShift, ty1 = p.maxY >> kTileShift;
        for (int ty = ty0; ty <= ty1; ++ty)
          for (int tx = tx0; tx <= tx1; ++tx) {
            task.pairTile.push_back(static_cast<uint32_t>(ty * tilesX + tx));
            task.pairPrim.push_back(index);
          }
        task.area += int64_t(p.maxX - p.minX + 1) * (p.maxY - p.minY + 1);
      }
    };
    if (q.indexed)
      Assemble(su, q.type, piece.s0, piece.s1, [&](int64_t i) -> const ClipVert& { return vs[ix[i]]; }, emit);
    else
      Assemble(su, q.type, piece.s0, piece.s1, [&](int64_t i) -> const ClipVert& { return vs[i]; }, emit);
  }
  // Counting sort by tile; stable, so each bin keeps the order of submission.
  task.binStart.assign(static_cast<size_t>(tiles) + 1, 0);
  for (uint32_t t : task.pairTile) ++task.binStart[t + 1];
  for (int t = 0; t < tiles; ++t) task.binStart[t + 1] += task.binStart[t];
  task.binPrims.resize(task.pairPrim.size());
  task.cursor.assign(task.binStart.begin(), task.binStart.end() - 1);
  for (size_t e = 0; e < task.pairPrim.size(); ++e) task.binPrims[task.cursor[task.pairTile[e]]++] = task.pairPrim[e];
}

// Draws every queued draw: vertices of big draws, then set-up and binning, then the tiles, each
// phase spread over the workers. Within a tile the primitives keep the order of submission.
void Rasterizer::Impl::Flush() {
  if (queue.empty()) return;
  const int workers = pool.Size() + 1;

  // Vertices of big draws, in chunks; small draws are transformed by their set-up task.
  size_t clipTotal = 0;
  vertexJobs.clear();
  for (size_t d = 0; d < queue.size(); ++d) {
    Queued& q = queue[d];
    q.clip = -1;
    if (q.nv < kBigDraw) continue;
    q.clip = static_cast<int64_t>(clipTotal);
    clipTotal += static_cast<size_t>(q.nv);
    for (int v = 0; v < q.nv; v += kVertexChunk) vertexJobs.emplace_back(d, v);
  }
  if (!vertexJobs.empty()) {
    if (clipStore.size() < clipTotal) clipStore.resize(clipTotal);
    Run(static_cast<int>(vertexJobs.size()), vertexJobs.size() > 1, [&](int job, int) {
      const Queued& q = queue[vertexJobs[static_cast<size_t>(job)].first];
      const int first = vertexJobs[static_cast<size_t>(job)].second;
      const int n = std::min(kVertexChunk, q.nv - first);
      ProcessQueued(q, first, n, clipStore.data() + q.clip + first);
    });
  }

  // Set-up and tiles in rounds of a bounded number of primitive positions, so that a huge draw
  // does not hold all its primitives at once.
  int64_t totalSlots = 0;
  for (const Queued& q : queue) totalSlots += q.slots;
  const int tiles = tilesX * tilesY;
  for (int i = 0; i < workers; ++i) BatchFor(i);
  size_t draw = 0;
  int64_t at = 0;  // next position of queue[draw]
  while (draw < queue.size()) {
    const int64_t roundSlots = std::min(totalSlots, kRoundSlots);
    totalSlots -= roundSlots;
    // Big draws split, small ones grouped, about equal work per task.
    const int wantTasks = roundSlots < 512 ? 1 : static_cast<int>(std::min<int64_t>(4 * workers, (roundSlots + 255) / 256));
    const int64_t perTask = std::max<int64_t>(1, (roundSlots + wantTasks - 1) / wantTasks);
    pieces.clear();
    taskCount = 0;
    int64_t inTask = 0, left = roundSlots;
    size_t firstPiece = 0;
    while (draw < queue.size() && left > 0) {
      const Queued& q = queue[draw];
      if (at >= q.slots) {
        ++draw, at = 0;
        continue;
      }
      const int64_t n = std::min({q.slots - at, perTask - inTask, left});
      pieces.push_back(Piece{draw, at, at + n});
      at += n, inTask += n, left -= n;
      if (inTask >= perTask || left == 0) {
        if (tasks.size() <= taskCount) tasks.resize(taskCount + 1);
        tasks[taskCount].firstPiece = firstPiece;
        tasks[taskCount].endPiece = pieces.size();
        ++taskCount;
        firstPiece = pieces.size();
        inTask = 0;
      }
    }
    while (draw < queue.size() && at >= queue[draw].slots) ++draw, at = 0;
    Run(static_cast<int>(taskCount), taskCount > 1, [&](int t, int) { RunSetup(tasks[static_cast<size_t>(t)]); });

    // Tiles, the busiest first.
    tileLoad.assign(static_cast<size_t>(tiles), 0);
    int64_t area = 0;
    for (size_t t = 0; t < taskCount; ++t) {
      const SetupTask& st = tasks[t];
      area += st.area;
      for (int i = 0; i < tiles; ++i) tileLoad[i] += st.binStart[i + 1] - st.binStart[i];
    }
    activeTiles.clear();
    for (int i = 0; i < tiles; ++i)
      if (tileLoad[i]) activeTiles.push_back(i);
    std::stable_sort(activeTiles.begin(), activeTiles.end(), [&](int a, int b) { return tileLoad[a] > tileLoad[b]; });
    auto drawTile = [&](int index, int worker) {
      const int tile = activeTiles[static_cast<size_t>(index)];
      const int x0 = (tile % tilesX) * kTile, y0 = (tile / tilesX) * kTile;
      Batch& b = *batches[static_cast<size_t>(worker)];
      for (size_t t = 0; t < taskCount; ++t) {
        const SetupTask& st = tasks[t];
        for (uint32_t e = st.binStart[tile]; e < st.binStart[tile + 1]; ++e) {
          const Prim& p = st.prims[st.binPrims[e]];
          RasterPrim(Ctx(p.ctx), p, x0, y0, x0 + kTile, y0 + kTile, b);
        }
      }
    };
    Run(static_cast<int>(activeTiles.size()), area >= 4096 && activeTiles.size() >= 2, drawTile);
  }

  queue.clear();
  vertexBytes.clear();
  indexStore.clear();
  lightStore.clear();
  ctxBytes.clear();
  lastCtxSize = 0;
  queuedVertices = 0;
}

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;

void Rasterizer::SetThreads(int threads) {
  impl_->Flush();
  threads = std::clamp(threads, 0, 256);
  impl_->pool.Resize(threads > 1 ? threads - 1 : 0);
  // The threads that could be started (the caller draws too).
  impl_->threads = threads > 1 ? impl_->pool.Size() + 1 : threads;
}
int Rasterizer::Threads() const { return impl_->threads; }

void Rasterizer::SetDeferred(bool deferred) {
  if (!deferred) impl_->Flush();
  impl_->deferred = deferred;
}
bool Rasterizer::Deferred() const { return impl_->deferred; }
void Rasterizer::Flush() { impl_->Flush(); }

DeviceState DeviceState::Defaults() {
  DeviceState s;
  uint32_t* r = s.renderStates;
  r[rs::TEXTUREPERSPECTIVE] = 1;
  r[rs::ZENABLE] = 1;
  r[rs::FILLMODE] = fill::SOLID;
  r[rs::SHADEMODE] = shade::GOURAUD;
  r[rs::ZWRITEENABLE] = 1;
  r[rs::LASTPIXEL] = 1;
  r[rs::SRCBLEND] = blend::ONE;
  r[rs::DESTBLEND] = blend::ZERO;
  r[rs::CULLMODE] = cull::CCW;
  r[rs::ZFUNC] = cmp::LESSEQUAL;
  r[rs::ALPHAFUNC] = cmp::ALWAYS;
  r[rs::FOGSTART] = FloatBits(0.0f);
  r[rs::FOGEND] = FloatBits(1.0f);
  r[rs::FOGDENSITY] = FloatBits(1.0f);
  r[rs::TEXTUREFACTOR] = 0xFFFFFFFFu;
  r[rs::CLIPPING] = 1;
  r[rs::LIGHTING] = 1;
  r[rs::COLORVERTEX] = 1;
  r[rs::LOCALVIEWER] = 1;
  r[rs::DIFFUSEMATERIALSOURCE] = mcs::COLOR1;
  r[rs::SPECULARMATERIALSOURCE] = mcs::COLOR2;
  r[rs::AMBIENTMATERIALSOURCE] = mcs::MATERIAL;
  r[rs::EMISSIVEMATERIALSOURCE] = mcs::MATERIAL;
  for (int i = 0; i < kStageCount; ++i) {
    uint32_t* t = s.stageStates[i];
    t[tss::COLOROP] = i == 0 ? top::MODULATE : top::DISABLE;
    t[tss::COLORARG1] = ta::TEXTURE;
    t[tss::COLORARG2] = ta::CURRENT;
    t[tss::ALPHAOP] = i == 0 ? top::SELECTARG1 : top::DISABLE;
    t[tss::ALPHAARG1] = ta::TEXTURE;
    t[tss::ALPHAARG2] = ta::CURRENT;
    t[tss::TEXCOORDINDEX] = static_cast<uint32_t>(i);
    t[tss::ADDRESS] = t[tss::ADDRESSU] = t[tss::ADDRESSV] = taddress::WRAP;
    t[tss::MAGFILTER] = tfilter::POINT;
    t[tss::MINFILTER] = tfilter::POINT;
    t[tss::MIPFILTER] = tfilter::MIP_NONE;
    t[tss::MAXANISOTROPY] = 1;
  }
  s.world = s.view = s.projection = IdentityMatrix();
  s.viewport = D3DVIEWPORT7{0, 0, 0, 0, 0.0f, 1.0f};
  return s;
}

int32_t Rasterizer::VertexSize(uint32_t code) {
  const uint32_t pos = code & fvf::POSITION_MASK;
  if (pos != fvf::XYZ && pos != fvf::XYZRHW) return 0;
  if (code & ~uint32_t(0xFFF)) return 0;
  if (code & 0x1) return 0;
  if (pos == fvf::XYZRHW && (code & fvf::NORMAL)) return 0;
  const uint32_t tex = (code & fvf::TEXCOUNT_MASK) >> fvf::TEXCOUNT_SHIFT;
  if (tex > 2) return 0;
  int32_t size = pos == fvf::XYZ ? 12 : 16;
  if (code & fvf::NORMAL) size += 12;
  if (code & fvf::RESERVED1) size += 4;
  if (code & fvf::DIFFUSE) size += 4;
  if (code & fvf::SPECULAR) size += 4;
  return size + static_cast<int32_t>(tex) * 8;
}

int32_t Rasterizer::Impl::Draw(const DeviceState& state, const RenderTarget& target, int32_t type, uint32_t fvfCode,
                               const void* vertices, int32_t vertexCount, const uint16_t* indices,
                               int32_t indexCount) {
  if (type < prim::POINTLIST || type > prim::TRIANGLEFAN) return DDERR_INVALIDPARAMS;
  const int32_t stride = VertexSize(fvfCode);
  if (stride == 0) return DDERR_INVALIDPARAMS;
  if (vertexCount < 0 || indexCount < 0) return DDERR_INVALIDPARAMS;
  const bool indexed = indices != nullptr || indexCount > 0;
  const int32_t count = indexed ? indexCount : vertexCount;
  if (count == 0) return DD_OK;
  if (vertexCount > 0 && !vertices) return DDERR_INVALIDPARAMS;
  if (indexed && !indices) return DDERR_INVALIDPARAMS;
  int lo = 0, hi = vertexCount - 1;
  if (indexed) {
    uint32_t mn = 0xFFFF, mx = 0;
    for (int32_t i = 0; i < indexCount; ++i) {
      mn = std::min<uint32_t>(mn, indices[i]);
      mx = std::max<uint32_t>(mx, indices[i]);
    }
    if (static_cast<int64_t>(mx) >= vertexCount) return DDERR_INVALIDPARAMS;
    lo = static_cast<int>(mn), hi = static_cast<int>(mx);
  }
  static constexpr int kMinCount[] = {0, 1, 2, 2, 3, 3, 3};
  if (count < kMinCount[type]) return DD_OK;

  bool drawable = false;
  const int32_t hr = BuildDraw(state, target, fvfCode, lights, setup, drawable);
  if (hr != DD_OK || !drawable) return hr;
  const uint8_t* data = static_cast<const uint8_t*>(vertices);

  if (Queueing()) {
    Enqueue(target, setup, type, count, data, stride, lo, hi, indexed ? indices : nullptr);
    if (!deferred) Flush();
    return DD_OK;
  }

  // Without workers: transform, set up and draw at once over the whole viewport.
  const DrawCtx& c = setup.c;
  const int nv = hi - lo + 1;
  if (verts.size() < static_cast<size_t>(nv)) verts.resize(static_cast<size_t>(nv));
  ProcessVertices(setup.v, data, lo, nv, verts.data());
  Setup su(c, setup.m);
  Batch& b = BatchFor(0);
  auto emit = [&](Prim* out, int n) {
    for (int k = 0; k < n; ++k) RasterPrim(c, out[k], c.sx0, c.sy0, c.sx1, c.sy1, b);
  };
  const ClipVert* vs = verts.data();
  if (indexed)
    Assemble(su, type, 0, Slots(type, count), [&](int64_t i) -> const ClipVert& { return vs[indices[i] - lo]; }, emit);
  else
    Assemble(su, type, 0, Slots(type, count), [&](int64_t i) -> const ClipVert& { return vs[i]; }, emit);
  return DD_OK;
}
int32_t Rasterizer::DrawPrimitive(const DeviceState& state, const RenderTarget& target, int32_t primitiveType,
                                  uint32_t fvf, const void* vertices, int32_t vertexCount) {
  return impl_->Draw(state, target, primitiveType, fvf, vertices, vertexCount, nullptr, 0);
}

int32_t Rasterizer::DrawIndexedPrimitive(const DeviceState& state, const RenderTarget& target, int32_t primitiveType,
                                         uint32_t fvf, const void* vertices, int32_t vertexCount,
                                         const uint16_t* indices, int32_t indexCount) {
  if (indexCount < 0 || (indexCount > 0 && !indices)) return DDERR_INVALIDPARAMS;
  if (indexCount == 0) {
    if (primitiveType < prim::POINTLIST || primitiveType > prim::TRIANGLEFAN || VertexSize(fvf) == 0 || vertexCount < 0)
      return DDERR_INVALIDPARAMS;
    return DD_OK;
  }
  return impl_->Draw(state, target, primitiveType, fvf, vertices, vertexCount, indices, indexCount);
}

int32_t Rasterizer::Clear(const RenderTarget& target, const D3DVIEWPORT7& viewport, int32_t rectCount,
                          const D3DRECT* rects, int32_t flags, uint32_t color, float z) {
  if (rectCount < 0 || (rectCount > 0 && !rects)) return DDERR_INVALIDPARAMS;
  impl_->Flush();  // queued draws land first; the clear is done when this returns
  const bool doColor = (flags & 1) && UsableView(target.color);
  const DepthKind dk = DepthKindOf(target.depth.format);
  const bool doDepth = (flags & 2) && UsableView(target.depth) && dk != DepthKind::None;
  if (!doColor && !doDepth) return DD_OK;
  const D3DRECT whole{viewport.lX, viewport.lY, viewport.lX + viewport.lWidth, viewport.lY + viewport.lHeight};
  const int n = rectCount == 0 ? 1 : rectCount;
  const D3DRECT* list = rectCount == 0 ? &whole : rects;
  const uint32_t craw = doColor ? win::FromARGB(target.color.format, color) : 0;
  const uint32_t zq = QuantizeDepth(dk, std::isfinite(z) ? z : 1.0f);
  for (int i = 0; i < n; ++i) {
    const D3DRECT& r = list[i];
    for (int pass = 0; pass < 2; ++pass) {
      const bool depth = pass == 1;
      if (depth ? !doDepth : !doColor) continue;
      const win::PixelView& v = depth ? target.depth : target.color;
      const int64_t x0 = std::max<int64_t>({r.x1, viewport.lX, 0});
      const int64_t y0 = std::max<int64_t>({r.y1, viewport.lY, 0});
      const int64_t x1 = std::min<int64_t>({r.x2, int64_t(viewport.lX) + viewport.lWidth, v.width});
      const int64_t y1 = std::min<int64_t>({r.y2, int64_t(viewport.lY) + viewport.lHeight, v.height});
      if (x0 >= x1 || y0 >= y1) continue;
      const int rows = static_cast<int>(y1 - y0);
      const int tasks = impl_->Parallel() && (x1 - x0) * rows >= 65536 ? std::min(rows, 4 * (impl_->pool.Size() + 1)) : 1;
      impl_->pool.Run(tasks, [&](int t, int) {
        FillRect(v, depth, depth ? zq : craw, static_cast<int>(x0), static_cast<int>(y0) + rows * t / tasks,
                 static_cast<int>(x1), static_cast<int>(y0) + rows * (t + 1) / tasks);
      });
    }
  }
  return DD_OK;
}

int32_t Rasterizer::ComputeSphereVisibility(const DeviceState& state, const D3DVECTOR& centre, float radius) const {
  float wv[16], m[16];
  Mul(state.world, state.view, wv);
  Mul(FromArray(wv), state.projection, m);
  // Clip-space components as functions of the model-space point: column j of the matrix.
  auto col = [&](int j, double out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r * 4 + j];
  };
  double cx[4], cy[4], cz[4], cw[4];
  col(0, cx), col(1, cy), col(2, cz), col(3, cw);
  double planes[6][4];
  for (int r = 0; r < 4; ++r) {
    planes[0][r] = cw[r] + cx[r];  // left:   x >= -w
    planes[1][r] = cw[r] - cx[r];  // right:  x <= w
    planes[2][r] = cw[r] - cy[r];  // top:    y <= w
    planes[3][r] = cw[r] + cy[r];  // bottom: y >= -w
    planes[4][r] = cz[r];          // front:  z >= 0
    planes[5][r] = cw[r] - cz[r];  // back:   z <= w
  }
  int32_t result = 0;
  for (int i = 0; i < 6; ++i) {
    const double* p = planes[i];
    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!(len > 0) || !std::isfinite(len)) continue;
    const double d = (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3]) / len;
    if (d < radius) result |= 1 << i;
    if (d < -radius) result |= 1 << (12 + i);
  }
  return result;
}

}  // namespace korva::dx::raster
