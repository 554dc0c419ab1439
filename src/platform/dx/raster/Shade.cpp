// Pixel stage: coverage of 8x8 blocks, depth test, texture sampling, stage combiners, fog,
// alpha test, blending and the write to the target. Pixels move through the stages in batches
// of up to 64 in structure-of-arrays form, so every stage is a tight loop chosen once per draw
// or per batch, never per pixel.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "platform/dx/raster/Pipeline.hpp"

namespace korva::dx::raster::detail {

namespace {

inline int Pad4(int n) { return (n + 3) & ~3; }

// Repeats the last pixel into the lanes up to the next multiple of four.
inline void PadXY(Batch& b) {
  int n = b.n;
  if (n == 0) return;
  for (int i = n; i < Pad4(n); ++i) {
    b.x[i] = b.x[n - 1];
    b.y[i] = b.y[n - 1];
    b.dx[i] = b.dx[n - 1];
    b.dy[i] = b.dy[n - 1];
    b.zq[i] = b.zq[n - 1];
  }
}

inline vf PlaneAt(const float* pl, const Batch& b, int i) {
  return Splat(pl[0]) + Splat(pl[1]) * Load(b.dx + i) + Splat(pl[2]) * Load(b.dy + i);
}

// ---------------------------------------------------------------------------------------------
// Depth

template <int F>
inline bool Compare(uint32_t a, uint32_t b) {
  if constexpr (F == cmp::NEVER) return false;
  if constexpr (F == cmp::LESS) return a < b;
  if constexpr (F == cmp::EQUAL) return a == b;
  if constexpr (F == cmp::LESSEQUAL) return a <= b;
  if constexpr (F == cmp::GREATER) return a > b;
  if constexpr (F == cmp::NOTEQUAL) return a != b;
  if constexpr (F == cmp::GREATEREQUAL) return a >= b;
  return true;
}

template <DepthKind D, int F>
int DepthTest(const DrawCtx& c, const Prim& p, Batch& b, bool writeNow) {
  const int n = b.n;
  const float* zp = p.pl[0];
  alignas(16) float z[kBatch];
  for (int i = 0; i < n; i += kLanes) Store(z + i, Sat(PlaneAt(zp, b, i)));
  uint8_t* base = c.depth.bits;
  const intptr_t pitch = c.depth.pitch;
  int j = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t* row = base + b.y[i] * pitch;
    uint32_t q, stored;
    if constexpr (D == DepthKind::Z16) {
      q = static_cast<uint32_t>(z[i] * 65535.0f + 0.5f);
      uint16_t s;
      std::memcpy(&s, row + b.x[i] * 2, 2);
      stored = s;
    } else {
      if constexpr (D == DepthKind::Z24S8)
        q = static_cast<uint32_t>(static_cast<double>(z[i]) * 16777215.0 + 0.5);
      else
        q = static_cast<uint32_t>(static_cast<double>(z[i]) * 4294967295.0 + 0.5);
      uint32_t s;
      std::memcpy(&s, row + b.x[i] * 4, 4);
      stored = D == DepthKind::Z24S8 ? s >> 8 : s;
    }
    if (!Compare<F>(q, stored)) continue;
    if (writeNow) {
      if constexpr (D == DepthKind::Z16) {
        uint16_t s = static_cast<uint16_t>(q);
        std::memcpy(row + b.x[i] * 2, &s, 2);
      } else if constexpr (D == DepthKind::Z24S8) {
        uint32_t s;
        std::memcpy(&s, row + b.x[i] * 4, 4);
        s = (q << 8) | (s & 0xFF);
        std::memcpy(row + b.x[i] * 4, &s, 4);
      } else {
        std::memcpy(row + b.x[i] * 4, &q, 4);
      }
    }
    b.x[j] = b.x[i];
    b.y[j] = b.y[i];
    b.dx[j] = b.dx[i];
    b.dy[j] = b.dy[i];
    b.zq[j] = q;
    ++j;
  }
  b.n = j;
  PadXY(b);
  return j;
}

void WriteDepth(const DrawCtx& c, const Batch& b) {
  uint8_t* base = c.depth.bits;
  const intptr_t pitch = c.depth.pitch;
  for (int i = 0; i < b.n; ++i) {
    uint8_t* row = base + b.y[i] * pitch;
    uint32_t q = b.zq[i];
    if (c.depthKind == DepthKind::Z16) {
      uint16_t s = static_cast<uint16_t>(q);
      std::memcpy(row + b.x[i] * 2, &s, 2);
    } else if (c.depthKind == DepthKind::Z24S8) {
      uint32_t s;
      std::memcpy(&s, row + b.x[i] * 4, 4);
      s = (q << 8) | (s & 0xFF);
      std::memcpy(row + b.x[i] * 4, &s, 4);
    } else {
      std::memcpy(row + b.x[i] * 4, &q, 4);
    }
  }
}

template <DepthKind D>
DepthFn DepthFor(int f) {
  switch (f) {
    case cmp::NEVER: return DepthTest<D, cmp::NEVER>;
    case cmp::LESS: return DepthTest<D, cmp::LESS>;
    case cmp::EQUAL: return DepthTest<D, cmp::EQUAL>;
    case cmp::LESSEQUAL: return DepthTest<D, cmp::LESSEQUAL>;
    case cmp::GREATER: return DepthTest<D, cmp::GREATER>;
    case cmp::NOTEQUAL: return DepthTest<D, cmp::NOTEQUAL>;
    case cmp::GREATEREQUAL: return DepthTest<D, cmp::GREATEREQUAL>;
    default: return DepthTest<D, cmp::ALWAYS>;
  }
}

// ---------------------------------------------------------------------------------------------
// Texels

struct Level {
  const uint8_t* bits;
  int w, h;
  intptr_t pitch;
  win::PixelFormat fmt;
  int bpp;
};

// Raw texel values to channels in [0, 1] (du/dv signed in [-1, 1)).
void Convert(win::PixelFormat f, const uint32_t* raw, int n, float* r, float* g, float* b, float* a,
             const win::PixelView* view, const int32_t* tx, const int32_t* ty) {
  const vf k255 = Splat(1.0f / 255.0f);
  switch (f) {
    case win::PixelFormat::RGB565:
      for (int i = 0; i < n; i += kLanes) {
        vu t = LoadU(raw + i);
        vu r5 = (t >> 11) & 31, g6 = (t >> 5) & 63, b5 = t & 31;
        Store(r, ToF((r5 << 3) | (r5 >> 2)) * k255);
        Store(g, ToF((g6 << 2) | (g6 >> 4)) * k255);
        Store(b, ToF((b5 << 3) | (b5 >> 2)) * k255);
        Store(a, Splat(1.0f));
        r += 4, g += 4, b += 4, a += 4;
      }
      return;
    case win::PixelFormat::ARGB1555:
      for (int i = 0; i < n; i += kLanes) {
        vu t = LoadU(raw + i);
        vu r5 = (t >> 10) & 31, g5 = (t >> 5) & 31, b5 = t & 31;
        Store(r, ToF((r5 << 3) | (r5 >> 2)) * k255);
        Store(g, ToF((g5 << 3) | (g5 >> 2)) * k255);
        Store(b, ToF((b5 << 3) | (b5 >> 2)) * k255);
        Store(a, ToF((t >> 15) & 1));
        r += 4, g += 4, b += 4, a += 4;
      }
      return;
    case win::PixelFormat::ARGB4444: {
      const vf k15 = Splat(1.0f / 15.0f);
      for (int i = 0; i < n; i += kLanes) {
        vu t = LoadU(raw + i);
        Store(r, ToF((t >> 8) & 15) * k15);
        Store(g, ToF((t >> 4) & 15) * k15);
        Store(b, ToF(t & 15) * k15);
        Store(a, ToF((t >> 12) & 15) * k15);
        r += 4, g += 4, b += 4, a += 4;
      }
      return;
    }
    case win::PixelFormat::XRGB8888:
    case win::PixelFormat::ARGB8888: {
      const bool alpha = f == win::PixelFormat::ARGB8888;
      for (int i = 0; i < n; i += kLanes) {
        vu t = LoadU(raw + i);
        Store(r, ToF((t >> 16) & 255) * k255);
        Store(g, ToF((t >> 8) & 255) * k255);
        Store(b, ToF(t & 255) * k255);
        Store(a, alpha ? ToF(t >> 24) * k255 : Splat(1.0f));
        r += 4, g += 4, b += 4, a += 4;
      }
      return;
    }
    case win::PixelFormat::DUDV88:
      for (int i = 0; i < n; ++i) {
        r[i] = static_cast<float>(static_cast<int8_t>(raw[i] & 0xFF)) * (1.0f / 128.0f);
        g[i] = static_cast<float>(static_cast<int8_t>((raw[i] >> 8) & 0xFF)) * (1.0f / 128.0f);
        b[i] = 1.0f;
        a[i] = 1.0f;
      }
      return;
    default:
      // Uncommon layouts go through the generic pixel reader.
      for (int i = 0; i < n; ++i) {
        uint32_t argb = view->ARGB(tx[i], ty[i]);
        r[i] = static_cast<float>((argb >> 16) & 255) / 255.0f;
        g[i] = static_cast<float>((argb >> 8) & 255) / 255.0f;
        b[i] = static_cast<float>(argb & 255) / 255.0f;
        a[i] = static_cast<float>(argb >> 24) / 255.0f;
      }
      return;
  }
}

// Applies an addressing mode to integer texel coordinates; lanes outside for BORDER are flagged.
inline vi Address(vi t, int size, int mode, vi& outside) {
  const vi sz = SplatI(size);
  switch (mode) {
    case taddress::MIRROR: {
      alignas(16) int32_t v[4];
      StoreI(v, t);
      for (int& e : v) {
        int m = e % (2 * size);
        if (m < 0) m += 2 * size;
        e = m < size ? m : 2 * size - 1 - m;
      }
      return LoadI(v);
    }
    case taddress::CLAMP: {
      t = t < SplatI(0) ? SplatI(0) : t;
      return t > sz - 1 ? sz - 1 : t;
    }
    case taddress::BORDER: {
      vi out = (t < SplatI(0)) | (t >= sz);
      outside |= out;
      return out ? SplatI(0) : t;
    }
    default: {
      if ((size & (size - 1)) == 0) return t & (sz - 1);
      alignas(16) int32_t v[4];
      StoreI(v, t);
      for (int& e : v) {
        int m = e % size;
        e = m < 0 ? m + size : m;
      }
      return LoadI(v);
    }
  }
}

inline uint32_t Fetch(const Level& l, int x, int y) {
  const uint8_t* p = l.bits + y * l.pitch + x * l.bpp;
  if (l.bpp == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  if (l.bpp == 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  if (l.bpp == 1) return p[0];
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}

// Texel coordinates as floats kept inside a range that converts to int safely.
inline vf SafeCoord(vf u) { return ClampRange(u, -1048576.0f, 1048576.0f); }

// Fetches one set of texels (one tap) for the lanes, with colour key and border handling.
void Tap(const Level& l, const SamplerCtx& s, const win::PixelView& view, const int32_t* tx, const int32_t* ty,
         const int32_t* outside, int n, float* ch[4], float* keep) {
  alignas(16) uint32_t raw[kBatch];
  for (int i = 0; i < n; ++i) raw[i] = Fetch(l, tx[i], ty[i]);
  Convert(l.fmt, raw, n, ch[0], ch[1], ch[2], ch[3], &view, tx, ty);
  if (s.colorKey && keep) {
    const uint32_t lo = s.keyLow, hi = s.keyHigh;
    for (int i = 0; i < n; ++i) {
      bool keyed = raw[i] >= lo && raw[i] <= hi;
      keep[i] = keyed ? 0.0f : 1.0f;
      if (keyed) ch[0][i] = ch[1][i] = ch[2][i] = ch[3][i] = 0.0f;
    }
  }
  if (outside) {
    for (int i = 0; i < n; ++i)
      if (outside[i]) {
        for (int k = 0; k < 4; ++k) ch[k][i] = s.border[k];
        if (keep) keep[i] = 1.0f;
      }
  }
}

// Samples one mip level with the given filter into out (4 channels), keep = colour-key coverage.
void SampleLevel(const SamplerCtx& s, const win::PixelView& view, int filter, const float* u, const float* v, int n,
                 float* out[4], float* keep) {
  Level l{view.bits, view.width, view.height, view.pitch, view.format, win::BytesPerPixel(view.format)};
  const bool border = s.addrU == taddress::BORDER || s.addrV == taddress::BORDER;
  const vf W = Splat(static_cast<float>(l.w)), H = Splat(static_cast<float>(l.h));
  const int n4 = Pad4(n);
  if (filter != tfilter::LINEAR) {
    alignas(16) int32_t tx[kBatch], ty[kBatch], outside[kBatch];
    for (int i = 0; i < n4; i += kLanes) {
      vi o = SplatI(0);
      vi x = FloorI(SafeCoord(Load(u + i) * W));
      vi y = FloorI(SafeCoord(Load(v + i) * H));
      StoreI(tx + i, Address(x, l.w, s.addrU, o));
      StoreI(ty + i, Address(y, l.h, s.addrV, o));
      StoreI(outside + i, o);
    }
    Tap(l, s, view, tx, ty, border ? outside : nullptr, n4, out, keep);
    return;
  }
  alignas(16) int32_t tx0[kBatch], tx1[kBatch], ty0[kBatch], ty1[kBatch], o00[kBatch], o10[kBatch], o01[kBatch],
      o11[kBatch];
  alignas(16) float fx[kBatch], fy[kBatch];
  for (int i = 0; i < n4; i += kLanes) {
    vf uu = SafeCoord(Load(u + i) * W - Splat(0.5f));
    vf vv = SafeCoord(Load(v + i) * H - Splat(0.5f));
    vi x0 = FloorI(uu), y0 = FloorI(vv);
    Store(fx + i, uu - ToF(x0));
    Store(fy + i, vv - ToF(y0));
    vi ox0 = SplatI(0), ox1 = SplatI(0), oy0 = SplatI(0), oy1 = SplatI(0);
    StoreI(tx0 + i, Address(x0, l.w, s.addrU, ox0));
    StoreI(tx1 + i, Address(x0 + 1, l.w, s.addrU, ox1));
    StoreI(ty0 + i, Address(y0, l.h, s.addrV, oy0));
    StoreI(ty1 + i, Address(y0 + 1, l.h, s.addrV, oy1));
    StoreI(o00 + i, ox0 | oy0);
    StoreI(o10 + i, ox1 | oy0);
    StoreI(o01 + i, ox0 | oy1);
    StoreI(o11 + i, ox1 | oy1);
  }
  alignas(16) float t[4][4][kBatch];
  alignas(16) float k[4][kBatch];
  float* c00[4] = {t[0][0], t[0][1], t[0][2], t[0][3]};
  float* c10[4] = {t[1][0], t[1][1], t[1][2], t[1][3]};
  float* c01[4] = {t[2][0], t[2][1], t[2][2], t[2][3]};
  float* c11[4] = {t[3][0], t[3][1], t[3][2], t[3][3]};
  const bool ck = s.colorKey && keep;
  Tap(l, s, view, tx0, ty0, border ? o00 : nullptr, n4, c00, ck ? k[0] : nullptr);
  Tap(l, s, view, tx1, ty0, border ? o10 : nullptr, n4, c10, ck ? k[1] : nullptr);
  Tap(l, s, view, tx0, ty1, border ? o01 : nullptr, n4, c01, ck ? k[2] : nullptr);
  Tap(l, s, view, tx1, ty1, border ? o11 : nullptr, n4, c11, ck ? k[3] : nullptr);
  for (int i = 0; i < n4; i += kLanes) {
    vf ax = Load(fx + i), ay = Load(fy + i);
    vf w00 = (Splat(1) - ax) * (Splat(1) - ay), w10 = ax * (Splat(1) - ay), w01 = (Splat(1) - ax) * ay,
       w11 = ax * ay;
    for (int ch = 0; ch < 4; ++ch)
      Store(out[ch] + i, Load(c00[ch] + i) * w00 + Load(c10[ch] + i) * w10 + Load(c01[ch] + i) * w01 +
                             Load(c11[ch] + i) * w11);
    if (ck)
      Store(keep + i, Load(k[0] + i) * w00 + Load(k[1] + i) * w10 + Load(k[2] + i) * w01 + Load(k[3] + i) * w11);
  }
}

// Samples a stage's texture at (u, v) for the batch; lod is log2 of texels per pixel at level 0.
void SampleStage(const StageCtx& st, const float* u, const float* v, int n, float lod, float* out[4], float* keep) {
  const SamplerCtx& s = st.s;
  const win::PixelView* lv = s.level;
  lod += s.lodBias;
  const bool minify = lod > 0.0f;
  const int filter = minify ? s.min : s.mag;
  int last = s.levels - 1;
  int first = std::clamp(s.maxMip, 0, last);
  if (s.mip == tfilter::MIP_NONE || s.levels <= 1 || !minify) {
    SampleLevel(s, lv[first], filter, u, v, n, out, keep);
    return;
  }
  float level = std::clamp(lod, 0.0f, static_cast<float>(last));
  if (s.mip == tfilter::MIP_POINT) {
    int l = std::clamp(static_cast<int>(level + 0.5f), first, last);
    SampleLevel(s, lv[l], filter, u, v, n, out, keep);
    return;
  }
  int l0 = std::clamp(static_cast<int>(level), first, last);
  int l1 = std::min(l0 + 1, last);
  float f = std::clamp(level - static_cast<float>(l0), 0.0f, 1.0f);
  if (l0 == l1 || f <= 0.0f) {
    SampleLevel(s, lv[l0], filter, u, v, n, out, keep);
    return;
  }
  alignas(16) float t2[4][kBatch];
  alignas(16) float k2[kBatch];
  float* o2[4] = {t2[0], t2[1], t2[2], t2[3]};
  SampleLevel(s, lv[l0], filter, u, v, n, out, keep);
  SampleLevel(s, lv[l1], filter, u, v, n, o2, keep ? k2 : nullptr);
  const int n4 = Pad4(n);
  const vf a = Splat(1.0f - f), bb = Splat(f);
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < n4; i += kLanes) Store(out[ch] + i, Load(out[ch] + i) * a + Load(o2[ch] + i) * bb);
  if (keep)
    for (int i = 0; i < n4; i += kLanes) Store(keep + i, Load(keep + i) * a + Load(k2 + i) * bb);
}

// log2 of the texel footprint of one pixel around the batch centre, from the planes of u/w, v/w, 1/w.
float BatchLod(const Prim& p, const Batch& b, int uPlane, const win::PixelView& l0) {
  if (p.kind != 0) return 0.0f;
  float cx = 0, cy = 0;
  for (int i = 0; i < b.n; ++i) cx += b.dx[i], cy += b.dy[i];
  cx /= static_cast<float>(b.n);
  cy /= static_cast<float>(b.n);
  const float* Q = p.pl[1];
  const float* U = p.pl[uPlane];
  const float* V = p.pl[uPlane + 1];
  float q = Q[0] + Q[1] * cx + Q[2] * cy;
  if (!(q > 1e-30f)) return 0.0f;
  float w = 1.0f / q;
  float u = (U[0] + U[1] * cx + U[2] * cy) * w, v = (V[0] + V[1] * cx + V[2] * cy) * w;
  float W = static_cast<float>(l0.width), H = static_cast<float>(l0.height);
  float dudx = (U[1] - u * Q[1]) * w * W, dudy = (U[2] - u * Q[2]) * w * W;
  float dvdx = (V[1] - v * Q[1]) * w * H, dvdy = (V[2] - v * Q[2]) * w * H;
  float r2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
  if (!(r2 > 0.0f) || !std::isfinite(r2)) return 0.0f;
  return 0.5f * std::log2(r2);
}

// ---------------------------------------------------------------------------------------------
// Stage combiners

alignas(16) const float kOnes[kBatch] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
alignas(16) const float kZeros[kBatch] = {};

struct Sources {
  const float* diffuse[4];
  const float* current[4];
  const float* texture[4];
  const float* tfactor[4];
  const float* specular[4];
};

// Resolves an argument (with its modifiers) to four channel arrays; scratch holds modified copies.
void Arg(uint32_t a, const Sources& s, int n4, float* scratch[4], const float* out[4]) {
  const float* const* src;
  switch (a & ta::SELECTMASK) {
    case ta::DIFFUSE: src = s.diffuse; break;
    case ta::TEXTURE: src = s.texture; break;
    case ta::TFACTOR: src = s.tfactor; break;
    case ta::SPECULAR: src = s.specular; break;
    default: src = s.current; break;
  }
  const bool rep = a & ta::ALPHAREPLICATE, comp = a & ta::COMPLEMENT;
  if (!rep && !comp) {
    for (int k = 0; k < 4; ++k) out[k] = src[k];
    return;
  }
  for (int k = 0; k < 4; ++k) {
    const float* in = rep ? src[3] : src[k];
    if (!comp) {
      out[k] = in;
      continue;
    }
    for (int i = 0; i < n4; i += kLanes) Store(scratch[k] + i, Splat(1.0f) - Load(in + i));
    out[k] = scratch[k];
  }
}

// One operation on channels [c0, c1) of res; alphaOf gives the alpha arrays some operations blend by.
void Operate(int op, const float* a1[4], const float* a2[4], const Sources& s, int c0, int c1, int n4, float* res[4]) {
  for (int ch = c0; ch < c1; ++ch) {
    float* r = res[ch];
    const float* x = a1[ch];
    const float* y = a2[ch];
    switch (op) {
      case top::SELECTARG2:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Load(y + i));
        break;
      case top::MODULATE:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Load(x + i) * Load(y + i));
        break;
      case top::MODULATE2X:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Sat(Load(x + i) * Load(y + i) * Splat(2.0f)));
        break;
      case top::MODULATE4X:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Sat(Load(x + i) * Load(y + i) * Splat(4.0f)));
        break;
      case top::ADD:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Sat(Load(x + i) + Load(y + i)));
        break;
      case top::ADDSIGNED:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Sat(Load(x + i) + Load(y + i) - Splat(0.5f)));
        break;
      case top::ADDSIGNED2X:
        for (int i = 0; i < n4; i += kLanes)
          Store(r + i, Sat((Load(x + i) + Load(y + i) - Splat(0.5f)) * Splat(2.0f)));
        break;
      case top::SUBTRACT:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Sat(Load(x + i) - Load(y + i)));
        break;
      case top::ADDSMOOTH:
        for (int i = 0; i < n4; i += kLanes) {
          vf a = Load(x + i), b = Load(y + i);
          Store(r + i, Sat(a + b - a * b));
        }
        break;
      case top::BLENDDIFFUSEALPHA:
      case top::BLENDTEXTUREALPHA:
      case top::BLENDFACTORALPHA:
      case top::BLENDCURRENTALPHA: {
        const float* al = op == top::BLENDDIFFUSEALPHA   ? s.diffuse[3]
                          : op == top::BLENDTEXTUREALPHA ? s.texture[3]
                          : op == top::BLENDFACTORALPHA  ? s.tfactor[3]
                                                         : s.current[3];
        for (int i = 0; i < n4; i += kLanes) {
          vf f = Load(al + i);
          Store(r + i, Load(x + i) * f + Load(y + i) * (Splat(1.0f) - f));
        }
        break;
      }
      case top::BLENDTEXTUREALPHAPM:
        for (int i = 0; i < n4; i += kLanes)
          Store(r + i, Sat(Load(x + i) + Load(y + i) * (Splat(1.0f) - Load(s.texture[3] + i))));
        break;
      case top::MODULATEALPHA_ADDCOLOR:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Sat(Load(x + i) + Load(a1[3] + i) * Load(y + i)));
        break;
      case top::MODULATECOLOR_ADDALPHA:
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Sat(Load(x + i) * Load(y + i) + Load(a1[3] + i)));
        break;
      case top::MODULATEINVALPHA_ADDCOLOR:
        for (int i = 0; i < n4; i += kLanes)
          Store(r + i, Sat(Load(x + i) + (Splat(1.0f) - Load(a1[3] + i)) * Load(y + i)));
        break;
      case top::MODULATEINVCOLOR_ADDALPHA:
        for (int i = 0; i < n4; i += kLanes)
          Store(r + i, Sat((Splat(1.0f) - Load(x + i)) * Load(y + i) + Load(a1[3] + i)));
        break;
      default:  // SELECTARG1, PREMODULATE and the colour-only operations used for alpha
        for (int i = 0; i < n4; i += kLanes) Store(r + i, Load(x + i));
        break;
    }
  }
}

void DotProduct(const float* a1[4], const float* a2[4], int n4, float* res[4]) {
  for (int i = 0; i < n4; i += kLanes) {
    vf d = Splat(0.0f);
    for (int ch = 0; ch < 3; ++ch) d += (Load(a1[ch] + i) - Splat(0.5f)) * (Load(a2[ch] + i) - Splat(0.5f));
    d = Sat(d * Splat(4.0f));
    for (int ch = 0; ch < 4; ++ch) Store(res[ch] + i, d);
  }
}

void Combine(const DrawCtx& c, const Prim& p, Batch& b) {
  const int n = b.n, n4 = Pad4(n);
  Sources src;
  float* cur[4] = {b.cur[0], b.cur[1], b.cur[2], b.cur[3]};
  alignas(16) float tf[4][kBatch];
  for (int k = 0; k < 4; ++k) {
    src.diffuse[k] = b.attr[c.pDiffuse - 2 + k];
    src.current[k] = src.diffuse[k];
    src.texture[k] = kOnes;
    if (c.usesTFactor)
      for (int i = 0; i < n4; ++i) tf[k][i] = c.tfactor[k];
    src.tfactor[k] = c.usesTFactor ? tf[k] : kOnes;
  }
  if (c.pSpecular >= 0) {
    for (int k = 0; k < 3; ++k) src.specular[k] = b.attr[c.pSpecular - 2 + k];
  } else {
    for (int k = 0; k < 3; ++k) src.specular[k] = kZeros;
  }
  src.specular[3] = kOnes;

  bool haveBump = false, lumNext = false, premodNext = false;
  int texBuf = 0;
  for (int si = 0; si < c.nStages; ++si) {
    const StageCtx& st = c.st[si];
    float* tex[4] = {b.tex[texBuf][0], b.tex[texBuf][1], b.tex[texBuf][2], b.tex[texBuf][3]};
    if (st.sample) {
      const float* u = kZeros;
      const float* v = kZeros;
      float lod = 0.0f;
      if (st.uPlane >= 0) {
        u = b.attr[st.uPlane - 2];
        v = b.attr[st.uPlane - 1];
        lod = BatchLod(p, b, st.uPlane, st.s.level[0]);
      }
      if (haveBump) {
        // The previous stage's du/dv, turned by its bump matrix, offset these coordinates.
        const float* m = c.st[si - 1].bump;
        for (int i = 0; i < n4; i += kLanes) {
          vf du = Load(b.du + i), dv = Load(b.dv + i);
          Store(b.u + i, Load(u + i) + Splat(m[0]) * du + Splat(m[2]) * dv);
          Store(b.v + i, Load(v + i) + Splat(m[1]) * du + Splat(m[3]) * dv);
        }
        u = b.u;
        v = b.v;
      }
      SampleStage(st, u, v, n, lod, tex, st.s.colorKey ? b.keep : nullptr);
      if (lumNext)
        for (int k = 0; k < 3; ++k)
          for (int i = 0; i < n4; i += kLanes) Store(tex[k] + i, Load(tex[k] + i) * Load(b.lum + i));
      if (premodNext) {
        float* prev[4] = {b.tex[texBuf ^ 1][0], b.tex[texBuf ^ 1][1], b.tex[texBuf ^ 1][2], b.tex[texBuf ^ 1][3]};
        for (int k = 0; k < 4; ++k)
          for (int i = 0; i < n4; i += kLanes) Store(tex[k] + i, Load(tex[k] + i) * Load(prev[k] + i));
      }
      for (int k = 0; k < 4; ++k) src.texture[k] = tex[k];
    } else {
      for (int k = 0; k < 4; ++k) src.texture[k] = kOnes;
      if (premodNext) {
        for (int k = 0; k < 4; ++k) src.texture[k] = b.tex[texBuf ^ 1][k];
      }
    }
    haveBump = lumNext = premodNext = false;

    float* res[4] = {b.res[0], b.res[1], b.res[2], b.res[3]};
    float* s1[4] = {b.arg[0][0], b.arg[0][1], b.arg[0][2], b.arg[0][3]};
    float* s2[4] = {b.arg[1][0], b.arg[1][1], b.arg[1][2], b.arg[1][3]};
    const float* a1[4];
    const float* a2[4];
    const int cop = st.colorOp;
    if (cop == top::BUMPENVMAP || cop == top::BUMPENVMAPLUMINANCE) {
      for (int i = 0; i < n4; i += kLanes) {
        Store(b.du + i, Load(src.texture[0] + i));
        Store(b.dv + i, Load(src.texture[1] + i));
      }
      haveBump = si + 1 < c.nStages;
      if (cop == top::BUMPENVMAPLUMINANCE) {
        for (int i = 0; i < n4; i += kLanes)
          Store(b.lum + i, Sat(Load(src.texture[2] + i) * Splat(st.lscale) + Splat(st.loffset)));
        lumNext = haveBump;
      }
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < n4; i += kLanes) Store(res[k] + i, Load(src.current[k] + i));
    } else if (cop == top::DOTPRODUCT3) {
      Arg(st.carg1, src, n4, s1, a1);
      Arg(st.carg2, src, n4, s2, a2);
      DotProduct(a1, a2, n4, res);
    } else {
      Arg(st.carg1, src, n4, s1, a1);
      Arg(st.carg2, src, n4, s2, a2);
      Operate(cop, a1, a2, src, 0, 3, n4, res);
      if (cop == top::PREMODULATE) premodNext = st.sample;
    }
    if (cop != top::DOTPRODUCT3) {
      const int aop = st.alphaOp;
      if (aop == top::DISABLE || aop == top::BUMPENVMAP || aop == top::BUMPENVMAPLUMINANCE) {
        for (int i = 0; i < n4; i += kLanes) Store(res[3] + i, Load(src.current[3] + i));
      } else if (aop == top::DOTPRODUCT3) {
        Arg(st.aarg1, src, n4, s1, a1);
        Arg(st.aarg2, src, n4, s2, a2);
        alignas(16) float d[4][kBatch];
        float* dd[4] = {d[0], d[1], d[2], d[3]};
        DotProduct(a1, a2, n4, dd);
        for (int i = 0; i < n4; i += kLanes) Store(res[3] + i, Load(d[3] + i));
      } else {
        Arg(st.aarg1, src, n4, s1, a1);
        Arg(st.aarg2, src, n4, s2, a2);
        Operate(aop, a1, a2, src, 3, 4, n4, res);
      }
    }
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < n4; i += kLanes) Store(cur[k] + i, Sat(Load(res[k] + i)));
      src.current[k] = cur[k];
    }
    texBuf ^= 1;
  }
  if (c.nStages == 0)
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < n4; i += kLanes) Store(cur[k] + i, Load(src.diffuse[k] + i));
}

// ---------------------------------------------------------------------------------------------
// Target writes

template <TargetKind T>
inline uint32_t PackPixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  if constexpr (T == TargetKind::RGB565) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  if constexpr (T == TargetKind::ARGB1555) return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  if constexpr (T == TargetKind::ARGB4444) return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
  if constexpr (T == TargetKind::X8888) return (r << 16) | (g << 8) | b;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

template <TargetKind T>
inline vu PackV(vu a, vu r, vu g, vu b) {
  if constexpr (T == TargetKind::RGB565) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  if constexpr (T == TargetKind::ARGB1555) return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  if constexpr (T == TargetKind::ARGB4444) return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
  if constexpr (T == TargetKind::X8888) return (r << 16) | (g << 8) | b;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

template <TargetKind T>
inline void UnpackV(vu t, vf& a, vf& r, vf& g, vf& b) {
  const vf k = Splat(1.0f / 255.0f);
  if constexpr (T == TargetKind::RGB565) {
    vu r5 = (t >> 11) & 31, g6 = (t >> 5) & 63, b5 = t & 31;
    r = ToF((r5 << 3) | (r5 >> 2)) * k, g = ToF((g6 << 2) | (g6 >> 4)) * k, b = ToF((b5 << 3) | (b5 >> 2)) * k;
    a = Splat(1.0f);
  } else if constexpr (T == TargetKind::ARGB1555) {
    vu r5 = (t >> 10) & 31, g5 = (t >> 5) & 31, b5 = t & 31;
    r = ToF((r5 << 3) | (r5 >> 2)) * k, g = ToF((g5 << 3) | (g5 >> 2)) * k, b = ToF((b5 << 3) | (b5 >> 2)) * k;
    a = ToF((t >> 15) & 1);
  } else if constexpr (T == TargetKind::ARGB4444) {
    const vf k15 = Splat(1.0f / 15.0f);
    r = ToF((t >> 8) & 15) * k15, g = ToF((t >> 4) & 15) * k15, b = ToF(t & 15) * k15;
    a = ToF((t >> 12) & 15) * k15;
  } else {
    r = ToF((t >> 16) & 255) * k, g = ToF((t >> 8) & 255) * k, b = ToF(t & 255) * k;
    a = T == TargetKind::A8888 ? ToF(t >> 24) * k : Splat(1.0f);
  }
}

inline vf Factor(int f, bool isSrc, vf sr, vf sa, vf dr, vf da) {
  // sr / dr: the channel of source / destination; sa / da: their alphas.
  switch (f) {
    case blend::ZERO: return Splat(0.0f);
    case blend::ONE: return Splat(1.0f);
    case blend::SRCCOLOR: return sr;
    case blend::INVSRCCOLOR: return Splat(1.0f) - sr;
    case blend::SRCALPHA: return sa;
    case blend::INVSRCALPHA: return Splat(1.0f) - sa;
    case blend::DESTALPHA: return da;
    case blend::INVDESTALPHA: return Splat(1.0f) - da;
    case blend::DESTCOLOR: return dr;
    case blend::INVDESTCOLOR: return Splat(1.0f) - dr;
    case blend::SRCALPHASAT: return Min(sa, Splat(1.0f) - da);
    case blend::BOTHSRCALPHA: return isSrc ? sa : Splat(1.0f) - sa;
    case blend::BOTHINVSRCALPHA: return isSrc ? Splat(1.0f) - sa : sa;
    default: return isSrc ? Splat(1.0f) : Splat(0.0f);
  }
}

template <TargetKind T, bool kBlend>
void Write(const DrawCtx& c, Batch& b) {
  constexpr int bpp = (T == TargetKind::X8888 || T == TargetKind::A8888) ? 4 : 2;
  const int n = b.n;
  uint8_t* base = c.color.bits;
  const intptr_t pitch = c.color.pitch;
  int sf = c.srcBlend, df = c.dstBlend;
  if (sf == blend::BOTHSRCALPHA || sf == blend::BOTHINVSRCALPHA) df = sf;
  const vf k255 = Splat(255.0f), half = Splat(0.5f);
  for (int i = 0; i < n; i += kLanes) {
    vf r = Sat(Load(b.cur[0] + i)), g = Sat(Load(b.cur[1] + i)), bl = Sat(Load(b.cur[2] + i)),
       a = Sat(Load(b.cur[3] + i));
    uint8_t* addr[4];
    const int m = std::min(kLanes, n - i);
    for (int l = 0; l < kLanes; ++l) {
      int k = i + (l < m ? l : 0);
      addr[l] = base + b.y[k] * pitch + b.x[k] * bpp;
    }
    if constexpr (kBlend) {
      alignas(16) uint32_t d[4];
      for (int l = 0; l < kLanes; ++l) {
        if constexpr (bpp == 2) {
          uint16_t v;
          std::memcpy(&v, addr[l], 2);
          d[l] = v;
        } else {
          std::memcpy(&d[l], addr[l], 4);
        }
      }
      vf da, dr, dg, db;
      UnpackV<T>(LoadU(d), da, dr, dg, db);
      vf nr = r * Factor(sf, true, r, a, dr, da) + dr * Factor(df, false, r, a, dr, da);
      vf ng = g * Factor(sf, true, g, a, dg, da) + dg * Factor(df, false, g, a, dg, da);
      vf nb = bl * Factor(sf, true, bl, a, db, da) + db * Factor(df, false, bl, a, db, da);
      // Alpha uses the alpha factors (SRCALPHASAT is 1 for alpha).
      vf fsa = sf == blend::SRCALPHASAT ? Splat(1.0f) : Factor(sf, true, a, a, da, da);
      vf fda = df == blend::SRCALPHASAT ? Splat(1.0f) : Factor(df, false, a, a, da, da);
      vf na = a * fsa + da * fda;
      r = Sat(nr), g = Sat(ng), bl = Sat(nb), a = Sat(na);
    }
    vu ri = __builtin_convertvector(ToI(r * k255 + half), vu), gi = __builtin_convertvector(ToI(g * k255 + half), vu),
       bi = __builtin_convertvector(ToI(bl * k255 + half), vu), ai = __builtin_convertvector(ToI(a * k255 + half), vu);
    alignas(16) uint32_t px[4];
    StoreU(px, PackV<T>(ai, ri, gi, bi));
    for (int l = 0; l < m; ++l) {
      if constexpr (bpp == 2) {
        uint16_t v = static_cast<uint16_t>(px[l]);
        std::memcpy(addr[l], &v, 2);
      } else {
        std::memcpy(addr[l], &px[l], 4);
      }
    }
  }
}

template <TargetKind T>
WriteFn WriteFor(bool blend) {
  return blend ? Write<T, true> : Write<T, false>;
}

// ---------------------------------------------------------------------------------------------
// Fog and alpha test

void ApplyFog(const DrawCtx& c, Batch& b) {
  const int n4 = Pad4(b.n);
  alignas(16) float f[kBatch];
  if (c.fogKind == 1) {
    const float* src = b.attr[c.pFog - 2];
    for (int i = 0; i < n4; i += kLanes) Store(f + i, Sat(Load(src + i)));
  } else {
    // Table fog from the eye depth, w = 1/q.
    for (int i = 0; i < n4; ++i) {
      float d = b.w[i];
      float v;
      switch (c.fogTable) {
        case fog::LINEAR:
          v = c.fogEnd != c.fogStart ? (c.fogEnd - d) / (c.fogEnd - c.fogStart) : (d < c.fogEnd ? 1.0f : 0.0f);
          break;
        case fog::EXP: v = std::exp(-c.fogDensity * d); break;
        default: {
          float e = c.fogDensity * d;
          v = std::exp(-e * e);
          break;
        }
      }
      f[i] = SatF(v);
    }
  }
  for (int k = 0; k < 3; ++k) {
    const vf fc = Splat(c.fogColor[k]);
    for (int i = 0; i < n4; i += kLanes) {
      vf ff = Load(f + i);
      Store(b.cur[k] + i, Load(b.cur[k] + i) * ff + fc * (Splat(1.0f) - ff));
    }
  }
}

inline bool AlphaPass(int f, uint32_t a, uint32_t ref) {
  switch (f) {
    case cmp::NEVER: return false;
    case cmp::LESS: return a < ref;
    case cmp::EQUAL: return a == ref;
    case cmp::LESSEQUAL: return a <= ref;
    case cmp::GREATER: return a > ref;
    case cmp::NOTEQUAL: return a != ref;
    case cmp::GREATEREQUAL: return a >= ref;
    default: return true;
  }
}

// Drops the pixels that fail the alpha test or lose to a colour key; keeps the arrays the write needs.
void Discard(const DrawCtx& c, Batch& b) {
  const uint32_t ref = static_cast<uint32_t>(c.alphaRef);
  int j = 0;
  for (int i = 0; i < b.n; ++i) {
    bool pass = true;
    if (c.alphaTest) {
      uint32_t a = static_cast<uint32_t>(SatF(b.cur[3][i]) * 255.0f + 0.5f);
      pass = AlphaPass(c.alphaFunc, a, ref);
    }
    if (c.keyKill && b.keep[i] < 0.5f) pass = false;
    if (!pass) continue;
    b.x[j] = b.x[i];
    b.y[j] = b.y[i];
    b.zq[j] = b.zq[i];
    for (int k = 0; k < 4; ++k) b.cur[k][j] = b.cur[k][i];
    ++j;
  }
  b.n = j;
  for (int i = j; i < Pad4(j) && j > 0; ++i) {
    b.x[i] = b.x[j - 1];
    b.y[i] = b.y[j - 1];
    for (int k = 0; k < 4; ++k) b.cur[k][i] = b.cur[k][j - 1];
  }
}

// ---------------------------------------------------------------------------------------------
// Coverage

// Fills dx/dy from x/y and hands the batch to the pixel stages.
inline void Flush(const DrawCtx& c, const Prim& p, Batch& b) {
  if (b.n == 0) return;
  for (int i = 0; i < b.n; ++i) {
    b.dx[i] = static_cast<float>(b.x[i]) - p.ox;
    b.dy[i] = static_cast<float>(b.y[i]) - p.oy;
  }
  PadXY(b);
  ShadeBatch(c, p, b);
  b.n = 0;
}

void RasterTriangle(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
  const int bx0 = std::max(p.minX, x0), by0 = std::max(p.minY, y0);
  const int bx1 = std::min(p.maxX + 1, x1), by1 = std::min(p.maxY + 1, y1);
  if (bx0 >= bx1 || by0 >= by1) return;
  const int64_t A[3] = {p.ea[0], p.ea[1], p.ea[2]}, B[3] = {p.eb[0], p.eb[1], p.eb[2]};
  const vi lane = {0, 1, 2, 3};
  b.n = 0;
  for (int yb = by0 & ~7; yb < by1; yb += 8) {
    const int ry0 = std::max(yb, by0) - yb, ry1 = std::min(yb + 8, by1) - yb;
    for (int xb = bx0 & ~7; xb < bx1; xb += 8) {
      const int rx0 = std::max(xb, bx0) - xb, rx1 = std::min(xb + 8, bx1) - xb;
      int64_t e0[3];
      bool full = true, out = false;
      for (int k = 0; k < 3; ++k) {
        e0[k] = A[k] * xb + B[k] * yb + p.ec[k];
        int64_t lo = e0[k] + std::min<int64_t>(0, 7 * A[k]) + std::min<int64_t>(0, 7 * B[k]);
        int64_t hi = e0[k] + std::max<int64_t>(0, 7 * A[k]) + std::max<int64_t>(0, 7 * B[k]);
        if (hi < 0) out = true;
        if (lo < 0) full = false;
      }
      if (out) continue;
      const uint32_t cols = ((1u << rx1) - 1) & ~((1u << rx0) - 1);
      uint64_t mask = 0;
      if (full) {
        for (int ry = ry0; ry < ry1; ++ry) mask |= uint64_t(cols) << (ry * 8);
      } else {
        // Partial block: edge values per row in 32 bits (offsets inside a block stay small).
        vi ea[3];
        for (int k = 0; k < 3; ++k) ea[k] = SplatI(p.ea[k]);
        for (int ry = ry0; ry < ry1; ++ry) {
          vi m0 = SplatI(-1), m1 = SplatI(-1);
          for (int k = 0; k < 3; ++k) {
            int64_t e = e0[k] + B[k] * ry;
            e = std::clamp<int64_t>(e, -(int64_t(1) << 30), int64_t(1) << 30);
            vi row = SplatI(static_cast<int32_t>(e)) + ea[k] * lane;
            m0 &= row >= SplatI(0);
            m1 &= (row + ea[k] * 4) >= SplatI(0);
          }
          uint32_t bits = static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(m0)) |
                                                (_mm_movemask_ps(reinterpret_cast<__m128>(m1)) << 4));
          mask |= uint64_t(bits & cols) << (ry * 8);
        }
      }
      if (!mask) continue;
      if (b.n + __builtin_popcountll(mask) > kBatch) Flush(c, p, b);
      while (mask) {
        const int bit = __builtin_ctzll(mask);
        b.x[b.n] = xb + (bit & 7);
        b.y[b.n] = yb + (bit >> 3);
        ++b.n;
        mask &= mask - 1;
      }
    }
  }
  Flush(c, p, b);
}

void RasterLine(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
  float ax = p.lx0, ay = p.ly0, bx = p.lx1, by = p.ly1;
  const float dx = bx - ax, dy = by - ay;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  // Walk the major axis over pixel centres from the first endpoint towards the second.
  float s0 = xMajor ? ax : ay, s1 = xMajor ? bx : by;
  const float slope = xMajor ? (dx != 0 ? dy / dx : 0) : (dy != 0 ? dx / dy : 0);
  const float m0 = xMajor ? ay : ax;
  int i0 = static_cast<int>(std::floor(s0 + 0.5f));
  int i1 = static_cast<int>(std::floor(s1 + 0.5f));
  const int step = i1 >= i0 ? 1 : -1;
  if (!c.lastPixel) i1 -= step;
  if ((step > 0 && i1 < i0) || (step < 0 && i1 > i0)) return;
  const int lo = xMajor ? x0 : y0, hi = xMajor ? x1 : y1;  // major-axis window
  const int mlo = xMajor ? y0 : x0, mhi = xMajor ? y1 : x1;
  const int sx0 = std::max({lo, xMajor ? p.minX : p.minY}), sx1 = std::min(hi - 1, xMajor ? p.maxX : p.maxY);
  const int mx0 = std::max(mlo, xMajor ? p.minY : p.minX), mx1 = std::min(mhi - 1, xMajor ? p.maxY : p.maxX);
  b.n = 0;
  for (int i = i0;; i += step) {
    if (i >= sx0 && i <= sx1) {
      float m = m0 + (static_cast<float>(i) - s0) * slope;
      int j = static_cast<int>(std::floor(m + 0.5f));
      if (j >= mx0 && j <= mx1) {
        b.x[b.n] = xMajor ? i : j;
        b.y[b.n] = xMajor ? j : i;
        if (++b.n == kBatch) Flush(c, p, b);
      }
    }
    if (i == i1) break;
  }
  Flush(c, p, b);
}

}  // namespace

void ShadeBatch(const DrawCtx& c, const Prim& p, Batch& b) {
  if (c.zTest) {
    if (c.depthFn(c, p, b, c.zWrite && !c.lateZ) == 0) return;
  }
  const int n4 = Pad4(b.n);
  const float* Q = p.pl[1];
  for (int i = 0; i < n4; i += kLanes) {
    vf q = PlaneAt(Q, b, i);
    q = q > Splat(1e-30f) ? q : Splat(1e-30f);
    Store(b.w + i, Splat(1.0f) / q);
  }
  for (int k = 2; k < c.nPlanes; ++k) {
    const float* P = p.pl[k];
    float* out = b.attr[k - 2];
    for (int i = 0; i < n4; i += kLanes) Store(out + i, PlaneAt(P, b, i) * Load(b.w + i));
  }
  if (c.passDiffuse) {
    for (int k = 0; k < 4; ++k) {
      const float* d = b.attr[c.pDiffuse - 2 + k];
      for (int i = 0; i < n4; i += kLanes) Store(b.cur[k] + i, Sat(Load(d + i)));
    }
  } else {
    Combine(c, p, b);
  }
  if (c.specular && c.pSpecular >= 0) {
    for (int k = 0; k < 3; ++k) {
      const float* s = b.attr[c.pSpecular - 2 + k];
      for (int i = 0; i < n4; i += kLanes) Store(b.cur[k] + i, Sat(Load(b.cur[k] + i) + Sat(Load(s + i))));
    }
  }
  if (c.fogKind) ApplyFog(c, b);
  if (c.alphaTest || c.keyKill) {
    Discard(c, b);
    if (b.n == 0) return;
  }
  if (c.zTest && c.lateZ && c.zWrite) WriteDepth(c, b);
  c.writeFn(c, b);
}

void RasterPrim(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
  x0 = std::max(x0, c.sx0), y0 = std::max(y0, c.sy0);
  x1 = std::min(x1, c.sx1), y1 = std::min(y1, c.sy1);
  if (x0 >= x1 || y0 >= y1) return;
  if (p.kind == 0) {
    RasterTriangle(c, p, x0, y0, x1, y1, b);
  } else if (p.kind == 1) {
    RasterLine(c, p, x0, y0, x1, y1, b);
  } else {
    if (p.minX >= x0 && p.minX < x1 && p.minY >= y0 && p.minY < y1) {
      b.n = 1;
      b.x[0] = p.minX;
      b.y[0] = p.minY;
      Flush(c, p, b);
    }
  }
}

void ChooseFunctions(DrawCtx& c) {
  switch (c.depthKind) {
    case DepthKind::Z16: c.depthFn = DepthFor<DepthKind::Z16>(c.zFunc); break;
    case DepthKind::Z24S8: c.depthFn = DepthFor<DepthKind::Z24S8>(c.zFunc); break;
    case DepthKind::Z32: c.depthFn = DepthFor<DepthKind::Z32>(c.zFunc); break;
    default: c.depthFn = nullptr; c.zTest = false; break;
  }
  switch (c.target) {
    case TargetKind::RGB565: c.writeFn = WriteFor<TargetKind::RGB565>(c.blend); break;
    case TargetKind::ARGB1555: c.writeFn = WriteFor<TargetKind::ARGB1555>(c.blend); break;
    case TargetKind::ARGB4444: c.writeFn = WriteFor<TargetKind::ARGB4444>(c.blend); break;
    case TargetKind::X8888: c.writeFn = WriteFor<TargetKind::X8888>(c.blend); break;
    default: c.writeFn = WriteFor<TargetKind::A8888>(c.blend); break;
  }
}

}  // namespace korva::dx::raster::detail
