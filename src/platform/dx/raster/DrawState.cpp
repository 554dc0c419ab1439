/*
 * Turns the device's render states, stage states, matrices and lights into the contexts a draw
 * runs from. BuildDraw is the entry: it resets the contexts, then calls the Set functions in a
 * fixed order, since later ones read what earlier ones left there. Mode values outside their range
 * fall back to a default instead of failing the draw; an unsupported colour target is an error,
 * and an empty drawing area ends the work early with nothing to draw. SetTransforms can also run
 * alone when just the matrices change, as it takes layout and lighting from the VertexCtx.
 */
#include "platform/dx/raster/DrawState.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "platform/dx/DXErrors.hpp"

namespace korva::dx::raster::detail {

namespace {

// Float states arrive as raw bits, so they can hold a NaN or an infinity; the fallback keeps those
// out of the arithmetic of the whole draw.
inline float SafeFloat(uint32_t bits, float fallback) {
  float f = BitsFloat(bits);
  return std::isfinite(f) ? f : fallback;
}

// Splits 0xAARRGGBB into r, g, b, a order: 0x80FF0000 gives 1, 0, 0 and 128 / 255, about 0.5.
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

// Tells whether a stage's result depends on its texel, so that sampling can be left out otherwise.
// The operations in the switch read the texture whatever the arguments say. SELECTARG1 and
// SELECTARG2 ignore the other argument, so a texture named just there does not count.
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

// Looks at the arguments without the operations, so an argument that is ignored may still cost the
// specular planes, but one that is read never lacks them.
bool UsesSpecular(const StageCtx& s) {
  auto sp = [](uint32_t a) { return (a & ta::SELECTMASK) == ta::SPECULAR; };
  return sp(s.carg1) || sp(s.carg2) || sp(s.aarg1) || sp(s.aarg2);
}

// Only the header and the stages in use are reset: a whole context is large.
const DrawCtx kDefaultCtx{};

// Scissor (viewport inside the target and the depth buffer when one is used) and the depth
// test. False when no pixel is left.
bool SetTargetAndDepth(const DeviceState& s, const RenderTarget& t, DrawCtx& c) {
  const uint32_t* rs = s.renderStates;
  const D3DVIEWPORT7& vp = s.viewport;
  if (vp.lWidth <= 0 || vp.lHeight <= 0) return false;
  // 64 bits keep lX + lWidth from overflowing. A viewport at -10 with width 100 on a 640-pixel
  // target gives columns 0 to 90, the end not included.
  int64_t x0 = std::max<int64_t>(vp.lX, 0), y0 = std::max<int64_t>(vp.lY, 0);
  int64_t x1 = std::min<int64_t>(int64_t(vp.lX) + vp.lWidth, t.color.width);
  int64_t y1 = std::min<int64_t>(int64_t(vp.lY) + vp.lHeight, t.color.height);
  const bool haveDepth = UsableView(t.depth) && DepthKindOf(t.depth.format) != DepthKind::None;
  // With the test off, the depth buffer is not taken into the context and does not narrow the
  // drawing area, so a smaller one does no harm.
  c.zTest = haveDepth && rs[rs::ZENABLE] != 0;
  if (c.zTest) {
    c.depth = t.depth;
    c.depthKind = DepthKindOf(t.depth.format);
    x1 = std::min<int64_t>(x1, t.depth.width);
    y1 = std::min<int64_t>(y1, t.depth.height);
  }
  if (x0 >= x1 || y0 >= y1) return false;
  c.sx0 = static_cast<int>(x0), c.sy0 = static_cast<int>(y0), c.sx1 = static_cast<int>(x1), c.sy1 = static_cast<int>(y1);
  c.zWrite = rs[rs::ZWRITEENABLE] != 0;
  c.zFunc = static_cast<int>(rs[rs::ZFUNC]);
  if (c.zFunc < cmp::NEVER || c.zFunc > cmp::ALWAYS) c.zFunc = cmp::ALWAYS;
  return true;
}

// Culling, fill and shade modes and the constant colours.
void SetRasterStates(const uint32_t* rs, DrawCtx& c) {
  const uint32_t cm = rs[rs::CULLMODE];
  c.cull = (cm == cull::CW || cm == cull::CCW) ? static_cast<int>(cm) : cull::NONE;
  const uint32_t fm = rs[rs::FILLMODE];
  c.fill = (fm == fill::POINT || fm == fill::WIREFRAME) ? static_cast<int>(fm) : fill::SOLID;
  c.flat = rs[rs::SHADEMODE] == shade::FLAT;
  c.lastPixel = rs[rs::LASTPIXEL] != 0;
  c.specular = rs[rs::SPECULARENABLE] != 0;
  UnpackColor(rs[rs::TEXTUREFACTOR], c.tfactor);
}

// Offsets of the parts of the vertex record.
void SetVertexLayout(uint32_t fvfCode, VertexCtx& v) {
  const bool rhw = (fvfCode & fvf::POSITION_MASK) == fvf::XYZRHW;
  v.rhw = rhw;
  // A transformed position has four floats, any other three. Position, normal, diffuse and one
  // texture set, for example, put the normal at 12, diffuse at 24 and the texture set at 28, with
  // a stride of 36.
  int off = rhw ? 16 : 12;
  if (fvfCode & fvf::NORMAL) v.normalOff = off, off += 12;
  // These four bytes are stepped over without an offset being kept; leaving them out would shift
  // each later part.
  if (fvfCode & fvf::RESERVED1) off += 4;
  if (fvfCode & fvf::DIFFUSE) v.diffuseOff = off, off += 4;
  if (fvfCode & fvf::SPECULAR) v.specularOff = off, off += 4;
  v.texCount = static_cast<int>((fvfCode & fvf::TEXCOUNT_MASK) >> fvf::TEXCOUNT_SHIFT);
  for (int i = 0; i < v.texCount; ++i) v.texOff[i] = off, off += 8;
  v.stride = off;
}

// The sampler of a stage that reads a texture with `levels` usable levels.
void SetSampler(const uint32_t* rs, const uint32_t* ts, const Texture& tex, int levels, DrawCtx& c, SamplerCtx& sc) {
  for (int k = 0; k < levels; ++k) sc.level[k] = tex.levels[k];
  sc.levels = levels;
  sc.keyLow = tex.colorKeyLow, sc.keyHigh = tex.colorKeyHigh;
  auto addr = [](uint32_t a) { return (a >= 1 && a <= 4) ? static_cast<int>(a) : taddress::WRAP; };
  sc.addrU = addr(ts[tss::ADDRESSU]);
  sc.addrV = addr(ts[tss::ADDRESSV]);
  // ADDRESS serves both axes, and WRAP on both is taken as neither having been set. ADDRESS =
  // CLAMP with U and V at WRAP clamps both, while U = MIRROR with V = WRAP leaves ADDRESS unread.
  if (sc.addrU == taddress::WRAP && sc.addrV == taddress::WRAP) sc.addrU = sc.addrV = addr(ts[tss::ADDRESS]);
  // Filters above LINEAR, such as anisotropic, are drawn as LINEAR.
  auto filt = [](uint32_t f) { return f >= 2 ? tfilter::LINEAR : tfilter::POINT; };
  sc.mag = filt(ts[tss::MAGFILTER]);
  sc.min = filt(ts[tss::MINFILTER]);
  const uint32_t mip = ts[tss::MIPFILTER];
  sc.mip = (mip == tfilter::MIP_POINT || mip == tfilter::MIP_LINEAR) ? static_cast<int>(mip) : tfilter::MIP_NONE;
  sc.lodBias = SafeFloat(ts[tss::MIPMAPLODBIAS], 0.0f);
  // Capped while still unsigned, so that a huge state value cannot turn negative in the cast. The
  // level actually present is chosen later from sc.levels.
  sc.maxMip = static_cast<int>(std::min<uint32_t>(ts[tss::MAXMIPLEVEL], 64));
  float bc[4];
  UnpackColor(ts[tss::BORDERCOLOR], bc);
  for (int k = 0; k < 4; ++k) sc.border[k] = bc[k];
  sc.colorKey = rs[rs::COLORKEYENABLE] != 0 && tex.colorKeyEnabled;
  // With key blending on, keyed texels stay in the draw as transparent ones; otherwise the pixel
  // is dropped. One such stage sets the flag for the whole draw, and SetAlphaTestAndBlend reads it
  // for lateZ.
  if (sc.colorKey && rs[rs::COLORKEYBLENDENABLE] == 0) c.keyKill = true;
}

// The texture stages up to the first disabled one. wantSets[k]: a stage reads texture
// coordinate set k (a stage's uPlane holds the set until SetPlanes resolves it); c.pSpecular
// is 0 when a stage reads the specular colour.
void SetTextureStages(const DeviceState& s, const VertexCtx& v, DrawCtx& c, bool wantSets[2]) {
  const uint32_t* rs = s.renderStates;
  c.nStages = 0;
  bool prevPremod = false;
  for (int i = 0; i < kMaxStages; ++i) {
    const uint32_t* ts = s.stageStates[i];
    int cop = static_cast<int>(ts[tss::COLOROP]);
    // The first disabled or unknown operation ends the cascade, even when later stages are set up.
    if (cop <= top::DISABLE || cop > top::DOTPRODUCT3) break;
    StageCtx& st = c.st[c.nStages++];
    // BuildDraw's reset does not reach the stages, so without this copy a stage would keep the
    // sampler and plane index of an earlier draw.
    std::memcpy(static_cast<void*>(&st), &kDefaultCtx.st[0], sizeof(StageCtx));
    st.colorOp = cop;
    int aop = static_cast<int>(ts[tss::ALPHAOP]);
    st.alphaOp = (aop < top::DISABLE || aop > top::DOTPRODUCT3) ? top::DISABLE : aop;
    st.carg1 = ts[tss::COLORARG1], st.carg2 = ts[tss::COLORARG2];
    st.aarg1 = ts[tss::ALPHAARG1], st.aarg2 = ts[tss::ALPHAARG2];
    // PREMODULATE brings in the texture of the following stage, so that stage must sample even if
    // its own arguments never name the texture.
    st.usesTexture = UsesTexture(st) || prevPremod;
    prevPremod = cop == top::PREMODULATE;
    const Texture* tex = s.textures[i];
    // Counts levels up to the first unusable one; a gap ends the chain even if good levels follow
    // it.
    int levels = 0;
    if (tex)
      while (levels < static_cast<int>(tex->levels.size()) && levels < kMaxLevels && UsableView(tex->levels[levels]))
        ++levels;
    st.sample = st.usesTexture && levels > 0;
    if (st.sample) {
      SetSampler(rs, ts, *tex, levels, c, st.s);
      const int set = static_cast<int>(ts[tss::TEXCOORDINDEX] & 0xFFFF);
      // The mask drops the flags in the high half of the index. Just sets 0 and 1 have planes, and
      // a stage that asks for a set the vertices lack gets -1, which the fused kernels decline.
      if (set < v.texCount && set < 2) {
        wantSets[set] = true;
        st.uPlane = set;  // resolved to a plane index by SetPlanes
      } else {
        st.uPlane = -1;
      }
    }
    for (int k = 0; k < 4; ++k) st.bump[k] = SafeFloat(ts[tss::BUMPENVMAT00 + k], 0.0f);
    st.lscale = SafeFloat(ts[tss::BUMPENVLSCALE], 0.0f);
    st.loffset = SafeFloat(ts[tss::BUMPENVLOFFSET], 0.0f);
    if (UsesSpecular(st)) c.pSpecular = 0;  // marks the need; set by SetPlanes
    auto tf = [](uint32_t a) { return (a & ta::SELECTMASK) == ta::TFACTOR; };
    if (tf(st.carg1) || tf(st.carg2) || tf(st.aarg1) || tf(st.aarg2) || cop == top::BLENDFACTORALPHA ||
        st.alphaOp == top::BLENDFACTORALPHA)
      c.usesTFactor = true;
  }
  c.passDiffuse = c.nStages == 0;
}

// Vertex fog (a factor from the vertex stage, or given by pre-transformed vertices) or table fog.
void SetFog(const uint32_t* rs, DrawCtx& c, VertexCtx& v) {
  if (!rs[rs::FOGENABLE]) return;
  const uint32_t table = rs[rs::FOGTABLEMODE], vmode = rs[rs::FOGVERTEXMODE];
  // Table fog wins when both modes are set. Kind 2 is table fog and kind 1 vertex fog; SetPlanes
  // gives a plane to kind 1 alone.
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
    if (v.rhw) {
      // Transformed vertices bring their own factor, so the fog mode and range are needed just for
      // the others.
      v.tlFog = true;
    } else {
      v.fogMode = static_cast<int>(vmode);
      v.rangeFog = rs[rs::RANGEFOGENABLE] != 0;
      v.fogStart = c.fogStart, v.fogEnd = c.fogEnd, v.fogDensity = c.fogDensity;
    }
  }
}

// Planes: z, q, diffuse, then specular, fog and texture sets as needed.
void SetPlanes(const bool wantSets[2], DrawCtx& c) {
  int texSetPlane[2] = {-1, -1};
  // Zero can serve as the mark because planes 0 and 1 are z and q: a real specular index is 6. The
  // mark must be read before pSpecular is reset below.
  const bool needSpecular = c.specular || c.pSpecular == 0;
  // Indices are handed out in sequence. With specular, vertex fog and texture set 0: diffuse takes
  // 2 to 5, specular 6 to 8, fog 9, u 10 and v 11, so nPlanes is 12.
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
  // Replaces the set number with the index of its u plane; v is the next one. Stages on the same
  // set share the pair. This may run once per build, since a second pass would take a plane index
  // for a set number.
  for (int i = 0; i < c.nStages; ++i)
    if (c.st[i].sample && c.st[i].uPlane >= 0) c.st[i].uPlane = texSetPlane[c.st[i].uPlane];
}

// Alpha test and blending (a blend of ONE, ZERO is none).
void SetAlphaTestAndBlend(const uint32_t* rs, DrawCtx& c) {
  c.alphaTest = rs[rs::ALPHATESTENABLE] != 0;
  c.alphaFunc = static_cast<int>(rs[rs::ALPHAFUNC]);
  if (c.alphaFunc < cmp::NEVER || c.alphaFunc > cmp::ALWAYS) c.alphaFunc = cmp::ALWAYS;
  c.alphaRef = static_cast<float>(rs[rs::ALPHAREF] & 0xFF);
  // A test that always passes is dropped before lateZ is derived, so that it does not delay the
  // depth write.
  if (c.alphaTest && c.alphaFunc == cmp::ALWAYS) c.alphaTest = false;
  c.blend = rs[rs::ALPHABLENDENABLE] != 0;
  c.srcBlend = static_cast<int>(rs[rs::SRCBLEND]);
  c.dstBlend = static_cast<int>(rs[rs::DESTBLEND]);
  if (c.srcBlend < blend::ZERO || c.srcBlend > blend::BOTHINVSRCALPHA) c.srcBlend = blend::ONE;
  if (c.dstBlend < blend::ZERO || c.dstBlend > blend::BOTHINVSRCALPHA) c.dstBlend = blend::ZERO;
  if (c.blend && c.srcBlend == blend::ONE && c.dstBlend == blend::ZERO) c.blend = false;
  // The alpha test and the colour key can still drop a pixel that passed the depth test, so its
  // depth may be written only after them.
  c.lateZ = c.alphaTest || c.keyKill;
}

// Mul a row at a time: each element is summed in the same order and rounded the same way, so
// the products are the same bits. For the draws that change only the world transform.
__attribute__((target("avx2"))) void MulRows(const float* a, const float* b, float* out) {
  __m256d rb[4];
  for (int k = 0; k < 4; ++k) rb[k] = _mm256_cvtps_pd(_mm_loadu_ps(b + 4 * k));
  for (int r = 0; r < 4; ++r) {
    const __m256d ra = _mm256_cvtps_pd(_mm_loadu_ps(a + 4 * r));
    __m256d s = _mm256_setzero_pd();
    // The immediates 0x00, 0x55, 0xAA and 0xFF copy element 0, 1, 2 or 3 of a's row to all four
    // lanes. The sum starts from zero as in Mul: starting from the first product could leave -0
    // where Mul gives +0.
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_permute4x64_pd(ra, 0x00), rb[0]));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_permute4x64_pd(ra, 0x55), rb[1]));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_permute4x64_pd(ra, 0xAA), rb[2]));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_permute4x64_pd(ra, 0xFF), rb[3]));
    _mm_storeu_ps(out + 4 * r, _mm256_cvtpd_ps(s));
  }
}

}  // namespace

void SetTransforms(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection, VertexCtx& v) {
  if (v.rhw) return;  // the vertices come transformed
  // MulRows is compiled for AVX2 whatever the rest of the build targets, so it must stay behind
  // this check. Both branches take the second product from v.wv already rounded to float, which
  // keeps their results equal.
  if (BestIsa() == Isa::Avx2) {
    MulRows(&world.m11, &view.m11, v.wv);
    MulRows(v.wv, &projection.m11, v.wvp);
  } else {
    Mul(world, view, v.wv);
    Mul(FromArray(v.wv), projection, v.wvp);
  }
  // Lit normals go through the inverse transpose of the upper 3x3 of WORLD * VIEW.
  if (!v.lighting || v.normalOff < 0) return;
  const float* a = v.wv;
  double m00 = a[0], m01 = a[1], m02 = a[2], m10 = a[4], m11 = a[5], m12 = a[6], m20 = a[8], m21 = a[9], m22 = a[10];
  // Cofactors over the determinant give the inverse transpose, which keeps normals perpendicular
  // under uneven scaling. A scale of 2, 1, 1 has cofactors 1, 2, 2 and determinant 2, so normals
  // are scaled by 0.5, 1, 1.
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
    // A flattened or non-finite matrix has no usable inverse; the normals then go through the 3x3
    // itself.
    const float id[9] = {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
    std::memcpy(v.nrm, id, sizeof(id));
  }
}

namespace {

// A light in camera space; false when it lights nothing.
bool CameraLight(const D3DLIGHT7& l, const D3DMATRIX& V, LightV& o) {
  if (l.dltType != D3DLIGHT_POINT && l.dltType != D3DLIGHT_SPOT && l.dltType != D3DLIGHT_DIRECTIONAL) return false;
  o.type = l.dltType;
  const D3DVECTOR& p = l.position;
  const D3DVECTOR& dd = l.direction;
  o.pos[0] = p.x * V.m11 + p.y * V.m21 + p.z * V.m31 + V.m41;
  o.pos[1] = p.x * V.m12 + p.y * V.m22 + p.z * V.m32 + V.m42;
  o.pos[2] = p.x * V.m13 + p.y * V.m23 + p.z * V.m33 + V.m43;
  // A direction takes no translation, so the fourth row used for the position is left out.
  float dir[3] = {dd.x * V.m11 + dd.y * V.m21 + dd.z * V.m31, dd.x * V.m12 + dd.y * V.m22 + dd.z * V.m32,
                  dd.x * V.m13 + dd.y * V.m23 + dd.z * V.m33};
  float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  if (l.dltType != D3DLIGHT_POINT) {
    // Written as !(len > 0) so that a NaN is refused along with a zero direction, which could not
    // be normalised.
    if (!(len > 0) || !std::isfinite(len)) return false;
    float sgn = l.dltType == D3DLIGHT_DIRECTIONAL ? -1.0f : 1.0f;  // directional: towards the light
    for (int k = 0; k < 3; ++k) o.dir[k] = sgn * dir[k] / len;
  } else {
    o.dir[0] = o.dir[1] = o.dir[2] = 0;
  }
  if (l.dltType != D3DLIGHT_DIRECTIONAL && !(l.range > 0)) return false;  // zero range lights nothing
  ColorValue(l.diffuse, o.diffuse);
  ColorValue(l.specular, o.specular);
  ColorValue(l.ambient, o.ambient);
  o.range = l.range;
  o.att0 = l.attenuation0, o.att1 = l.attenuation1, o.att2 = l.attenuation2;
  // theta and phi span the whole cone while the cosine is of the angle from the axis, hence the
  // half: a phi of 90 degrees gives cos 45, about 0.707.
  o.cosTheta = std::cos(l.theta * 0.5f);
  o.cosPhi = std::cos(l.phi * 0.5f);
  o.falloff = l.falloff;
  return true;
}

// Per-vertex lighting: material sources, the material, the ambient colour and the enabled lights.
void SetLighting(const DeviceState& s, const DrawCtx& c, VertexCtx& v, std::vector<LightV>& lights) {
  const uint32_t* rs = s.renderStates;
  v.lighting = rs[rs::LIGHTING] != 0 && !v.rhw;
  v.specular = c.specular;
  v.localViewer = rs[rs::LOCALVIEWER] != 0;
  v.normalize = rs[rs::NORMALIZENORMALS] != 0;
  if (!v.lighting) return;
  auto src = [&](int state) {
    uint32_t val = rs[state];
    // Vertex colours replace a material colour just when COLORVERTEX is on; 0 stands for the
    // material.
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
  for (const Light& L : s.lights) {
    LightV o;
    if (L.enabled && CameraLight(L.light, s.view, o)) lights.push_back(o);
  }
  // Taken after the last push_back, because growth moves the storage. The vector must stay
  // unchanged as long as the draw uses v.
  v.lights = lights.data();
  v.lightCount = static_cast<int>(lights.size());
}

// Screen mapping and guard band.
void SetScreenMap(const D3DVIEWPORT7& vp, VertexCtx& v, ScreenMap& m) {
  if (v.rhw) {
    // These vertices are already in pixels, so the guard band is too; below it is a multiple of
    // half the viewport.
    m.guardX = m.guardY = 16000.0f;
    m.clipDepth = false;
    m.flipY = false;
  } else {
    const float hw = static_cast<float>(vp.lWidth) * 0.5f, hh = static_cast<float>(vp.lHeight) * 0.5f;
    m.sx = hw, m.ox = static_cast<float>(vp.lX) + hw;
    // Clip space has y upwards and rows run downwards, hence the minus: with height 480 at row 0,
    // y = 1 maps to -240 + 240 = 0.
    m.sy = -hh, m.oy = static_cast<float>(vp.lY) + hh;
    m.sz = vp.maxz - vp.minz, m.oz = vp.minz;
    m.flipY = true;
    // A width of 640 gives 8000 / 320 = 25 half-widths. The minimum of 1 keeps the guard band from
    // being narrower than the viewport; hw is above zero because SetTargetAndDepth refuses an
    // empty one.
    m.guardX = std::max(1.0f, 8000.0f / hw);
    m.guardY = std::max(1.0f, 8000.0f / hh);
  }
  v.guardX = m.guardX, v.guardY = m.guardY;
}

}  // namespace

bool UsableView(const win::PixelView& v) {
  if (!v.bits || v.width <= 0 || v.height <= 0 || win::BytesPerPixel(v.format) == 0) return false;
  const int64_t row = int64_t(v.width) * win::BytesPerPixel(v.format);
  // The pitch may be negative for a bottom-up image, so its size is what must hold a row: 640
  // pixels of two bytes need 1280.
  return std::llabs(v.pitch) >= row;
}

void Mul(const D3DMATRIX& a, const D3DMATRIX& b, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      // MulRows repeats this order of sums; a change here must be made there too, or the two paths
      // part in their last bits.
      for (int k = 0; k < 4; ++k) s += double(a.at(r, k)) * b.at(k, c);
      out[r * 4 + c] = static_cast<float>(s);
    }
}

D3DMATRIX FromArray(const float* m) {
  D3DMATRIX r;
  for (int i = 0; i < 16; ++i) r.at(i / 4, i % 4) = m[i];
  return r;
}

int32_t BuildDraw(const DeviceState& s, const RenderTarget& t, uint32_t fvfCode, std::vector<LightV>& lights,
                  DrawSetup& d, bool& drawable) {
  drawable = false;
  DrawCtx& c = d.c;
  // Needed before the Set functions, since several only switch things on: keyKill, usesTFactor and
  // fogKind would otherwise carry over from the last draw.
  std::memcpy(static_cast<void*>(&c), &kDefaultCtx, CtxBytes(kDefaultCtx, 0));
  d.v = VertexCtx{};
  d.m = ScreenMap{};
  if (!UsableView(t.color) || !TargetKindOf(t.color.format, c.target)) return DDERR_INVALIDPIXELFORMAT;
  c.color = t.color;
  if (!SetTargetAndDepth(s, t, c)) return DD_OK;
  // The order matters from here. The layout gives the stages texCount; raster states, stages and
  // fog decide the planes; keyKill must be known for lateZ; ChooseFunctions needs the pixel states
  // settled; and lighting must be set before SetTransforms decides on the normal matrix.
  SetRasterStates(s.renderStates, c);
  SetVertexLayout(fvfCode, d.v);
  bool wantSets[2] = {false, false};
  SetTextureStages(s, d.v, c, wantSets);
  SetFog(s.renderStates, c, d.v);
  SetPlanes(wantSets, c);
  SetAlphaTestAndBlend(s.renderStates, c);
  ChooseFunctions(c);
  SetLighting(s, c, d.v, lights);
  SetTransforms(s.world, s.view, s.projection, d.v);
  SetScreenMap(s.viewport, d.v, d.m);
  drawable = true;
  return DD_OK;
}

}  // namespace korva::dx::raster::detail
