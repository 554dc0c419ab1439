#pragma once
// Fused pixel stage for the states textured particles, sprites and simple surfaces draw with:
// one texture stage that selects or modulates texture, diffuse and factor colours (a colour key
// and an alpha test allowed), no fog or specular, blending SRCALPHA / INVSRCALPHA, SRCALPHA /
// ONE, ONE / ONE or none, into 565 and 8888 targets. Each group of kL pixels goes from the depth
// test to the target in registers, where the general path (ShadeKernels.hpp) stores every
// stage's result in the batch and compacts it after each test.
//
// It must never change a pixel: every lane does the general path's float operations in the same
// order on the same values. Only memory traffic and work whose result no pixel reads (the alpha
// of a target without alpha, the diffuse planes of a stage that ignores them) are left out.
// tests/platform/dx/raster/fast_fill_test.cpp draws through both and compares the bytes.
//
// A template over the instruction-set traits (SimdTraits.hpp), instantiated by Shade.cpp and
// KernelsAvx2.cpp; ChooseFunctions picks it (DrawHead::shadeFn) when the draw's states match.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/dx/raster/Pipeline.hpp"
#include "platform/dx/raster/ShadeKernels.hpp"
#include "platform/dx/raster/SimdTraits.hpp"

namespace korva::dx::raster::detail {
namespace {

template <class S>
struct FastFill : SimdOps<S> {
  using Ops = SimdOps<S>;
  using typename S::vf;
  using typename S::vi;
  using typename S::vu;
  using S::kL;
  using S::MoveMask;
  using S::Splat;
  using S::SplatI;
  using Ops::Imax;
  using Ops::Imin;
  using Ops::SplatU;
  using Ops::ToF;

  using typename S::vd;
  using typename S::vh;
  using S::Gather16;
  using S::Gather32;
  using S::Iota;
  using Ops::FloorI;
  using Ops::kFull;
  using Ops::LaneBits;
  using Ops::Load;
  using Ops::Load16;
  using Ops::Load32;
  using Ops::LoadI;
  using Ops::Store16;
  using Ops::Store32;
  using Ops::StoreI;
  using Ops::ToI;
  using Ops::ToU;
  using Stage = ShadeStage<S>;
  static_assert(kBatch % kL == 0, "a batch holds whole vectors");

  // ---------------------------------------------------------------------------------------------
  // Vector helpers: the shared ones above; min, max and the clamps as single instructions

  [[gnu::always_inline]] static vi LaneBit() {
    vi v;
    for (int l = 0; l < kL; ++l) v[l] = 1 << l;
    return v;
  }
  // a > b ? a : b and a < b ? a : b, NaN and signed zeros included: the instructions' own rule.
  [[gnu::always_inline]] static vf Max(vf a, vf b) {
#ifdef __AVX2__
    if constexpr (kL == 8) return reinterpret_cast<vf>(_mm256_max_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
#endif
    if constexpr (kL == 4) return reinterpret_cast<vf>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
    return a > b ? a : b;
  }
  [[gnu::always_inline]] static vf Min(vf a, vf b) {
#ifdef __AVX2__
    if constexpr (kL == 8) return reinterpret_cast<vf>(_mm256_min_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
#endif
    if constexpr (kL == 4) return reinterpret_cast<vf>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
    return a < b ? a : b;
  }
  // Clamp to [0, 1], NaN to 0 (SimdOps::Sat in two instructions).
  [[gnu::always_inline]] static vf Sat(vf a) { return Min(Max(a, Splat(0.0f)), Splat(1.0f)); }
  [[gnu::always_inline]] static vf ClampRange(vf v, float lo, float hi) { return Min(Max(v, Splat(lo)), Splat(hi)); }
  static bool Addressable(const win::PixelView& v, int64_t limit) {
    return static_cast<int64_t>(v.height) * (v.pitch < 0 ? -int64_t(v.pitch) : int64_t(v.pitch)) < limit;
  }
  // Lanes [i, i + kL) are all in the batch and neighbours in one row.
  [[gnu::always_inline]] static bool IsRun(const Batch& b, int i) {
    if (i + kL > b.n) return false;
    const vi ok = (LoadI(b.x + i) == SplatI(b.x[i]) + Iota()) & (LoadI(b.y + i) == SplatI(b.y[i]));
    return MoveMask(ok) == kFull;
  }
  // One pixel of `bytes` (2 or 4) read or written; kL neighbours written in one store with the
  // lanes not in `live` keeping `old`.
  [[gnu::always_inline]] static uint32_t LoadPixel(const uint8_t* at, int bytes) {
    if (bytes == 2) {
      uint16_t t;
      std::memcpy(&t, at, 2);
      return t;
    }
    uint32_t t;
    std::memcpy(&t, at, 4);
    return t;
  }
  [[gnu::always_inline]] static void StorePixel(uint8_t* at, uint32_t v, int bytes) {
    if (bytes == 2) {
      const uint16_t t = static_cast<uint16_t>(v);
      std::memcpy(at, &t, 2);
    } else {
      std::memcpy(at, &v, 4);
    }
  }
  [[gnu::always_inline]] static void StoreRun(uint8_t* at, int live, vu px, vu old, int bytes) {
    if (live != kFull) px = (SplatI(live) & LaneBit()) != SplatI(0) ? px : old;
    if (bytes == 2)
      Store16(at, px);
    else
      Store32(at, px);
  }
  // Byte offsets of lanes [i, i + kL) of a batch in a buffer that Addressable() admits.
  [[gnu::always_inline]] static void Offsets(const win::PixelView& v, const Batch& b, int i, int bytes, int32_t* off) {
    StoreI(off, LoadI(b.y + i) * SplatI(static_cast<int32_t>(v.pitch)) + LoadI(b.x + i) * SplatI(bytes));
  }
  // kL pixels of `bytes` each of a buffer: contiguous, at offsets `off` (small buffers) or one by one.
  [[gnu::always_inline]] static vu ReadPixels(const win::PixelView& v, const int32_t* off, const Batch& b, int i, int m,
                                              bool run, int bytes) {
    uint8_t* base = v.bits;
    const intptr_t pitch = v.pitch;
    if (run) return bytes == 2 ? Load16(base + b.y[i] * pitch + static_cast<intptr_t>(b.x[i]) * 2)
                               : Load32(base + b.y[i] * pitch + static_cast<intptr_t>(b.x[i]) * 4);
    // Two bytes each, never four: the neighbour may lie in another tile, which another thread
    // is drawing.
    if (off) return bytes == 4 ? Gather32(base, LoadI(off)) : Gather16(base, LoadI(off));
    vu d = SplatU(0);
    for (int l = 0; l < m; ++l) d[l] = LoadPixel(base + b.y[i + l] * pitch + static_cast<intptr_t>(b.x[i + l]) * bytes, bytes);
    return d;
  }
  // Writes the lanes set in `live`; a whole run goes in one store (its other lanes keep `old`).
  [[gnu::always_inline]] static void WritePixels(const win::PixelView& v, const int32_t* off, const Batch& b, int i,
                                                 bool run, int live, vu px, vu old, int bytes) {
    uint8_t* base = v.bits;
    const intptr_t pitch = v.pitch;
    if (run) {
      StoreRun(base + b.y[i] * pitch + static_cast<intptr_t>(b.x[i]) * bytes, live, px, old, bytes);
      return;
    }
    alignas(32) uint32_t val[kL];
    std::memcpy(val, &px, sizeof val);
    for (unsigned m = static_cast<unsigned>(live); m; m &= m - 1) {
      const int l = __builtin_ctz(m);
      StorePixel(off ? base + off[l] : base + b.y[i + l] * pitch + static_cast<intptr_t>(b.x[i + l]) * bytes, val[l],
                 bytes);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Depth

  [[gnu::always_inline]] static vu Quantize(DepthKind k, vf z) {
    if (k == DepthKind::Z16) return ToU(z * Splat(65535.0f) + Splat(0.5f));
    if (k == DepthKind::Z24S8) {
      const vd d = __builtin_convertvector(z, vd) * 16777215.0 + 0.5;
      return __builtin_convertvector(__builtin_convertvector(d, vi), vu);
    }
    const vd d = __builtin_convertvector(z, vd) * 4294967295.0 + 0.5;
    const vd low = d < 2147483648.0 ? d : d - 2147483648.0;
    const vu u = __builtin_convertvector(__builtin_convertvector(low, vi), vu);
    const vu hi = __builtin_convertvector(__builtin_convertvector(d >= 2147483648.0, vi), vu);
    return u | (hi & SplatU(0x80000000u));
  }
  [[gnu::always_inline]] static vi Compare(int f, vu a, vu b) {
    switch (f) {
      case cmp::NEVER: return SplatI(0);
      case cmp::LESS: return a < b;
      case cmp::EQUAL: return a == b;
      case cmp::LESSEQUAL: return a <= b;
      case cmp::GREATER: return a > b;
      case cmp::NOTEQUAL: return a != b;
      case cmp::GREATEREQUAL: return a >= b;
      default: return SplatI(-1);
    }
  }
  // Writes depth q of the lanes in `live` (24-bit depth keeps the stencil byte of `stored`).
  template <class At>
  [[gnu::always_inline]] static void WriteDepth(DepthKind k, const At& at, int live, vu q, vu stored) {
    const int bytes = k == DepthKind::Z16 ? 2 : 4;
    vu nv = q;
    if (k == DepthKind::Z24S8) nv = (q << 8) | (stored & SplatU(0xFF));
    at.WriteDepth(live, nv, stored, bytes);
  }

  // ---------------------------------------------------------------------------------------------
  // Texels (one level, the filter fixed for the draw)

  struct Level {
    const uint8_t* bits;
    int w, h;
    int32_t pitch;
  };
  struct Rgba {
    vf r, g, b, a;
  };

  template <win::PixelFormat F>
  static constexpr int TexBytes() {
    return (F == win::PixelFormat::XRGB8888 || F == win::PixelFormat::ARGB8888) ? 4 : 2;
  }

  template <win::PixelFormat F>
  [[gnu::always_inline]] static Rgba Convert(vu t) {
    const vf k255 = Splat(1.0f / 255.0f);
    Rgba o;
    if constexpr (F == win::PixelFormat::RGB565) {
      const vu r5 = (t >> 11) & 31, g6 = (t >> 5) & 63, b5 = t & 31;
      o.r = ToF((r5 << 3) | (r5 >> 2)) * k255;
      o.g = ToF((g6 << 2) | (g6 >> 4)) * k255;
      o.b = ToF((b5 << 3) | (b5 >> 2)) * k255;
      o.a = Splat(1.0f);
    } else if constexpr (F == win::PixelFormat::ARGB1555) {
      const vu r5 = (t >> 10) & 31, g5 = (t >> 5) & 31, b5 = t & 31;
      o.r = ToF((r5 << 3) | (r5 >> 2)) * k255;
      o.g = ToF((g5 << 3) | (g5 >> 2)) * k255;
      o.b = ToF((b5 << 3) | (b5 >> 2)) * k255;
      o.a = ToF((t >> 15) & 1);
    } else if constexpr (F == win::PixelFormat::ARGB4444) {
      const vf k15 = Splat(1.0f / 15.0f);
      o.r = ToF((t >> 8) & 15) * k15;
      o.g = ToF((t >> 4) & 15) * k15;
      o.b = ToF(t & 15) * k15;
      o.a = ToF((t >> 12) & 15) * k15;
    } else {
      o.r = ToF((t >> 16) & 255) * k255;
      o.g = ToF((t >> 8) & 255) * k255;
      o.b = ToF(t & 255) * k255;
      o.a = F == win::PixelFormat::ARGB8888 ? ToF(t >> 24) * k255 : Splat(1.0f);
    }
    return o;
  }

  static vi Address(vi t, int size, int mode, vi& outside) {
    const vi sz = SplatI(size);
    switch (mode) {
      case taddress::MIRROR:
        for (int l = 0; l < kL; ++l) {
          int m = t[l] % (2 * size);
          if (m < 0) m += 2 * size;
          t[l] = m < size ? m : 2 * size - 1 - m;
        }
        return t;
      case taddress::CLAMP:
        t = t < SplatI(0) ? SplatI(0) : t;
        return t > sz - 1 ? sz - 1 : t;
      case taddress::BORDER: {
        const vi out = (t < SplatI(0)) | (t >= sz);
        outside |= out;
        return out ? SplatI(0) : t;
      }
      default:
        if ((size & (size - 1)) == 0) return t & (sz - 1);
        for (int l = 0; l < kL; ++l) {
          const int m = t[l] % size;
          t[l] = m < 0 ? m + size : m;
        }
        return t;
    }
  }

  // The sampler of the draw: its level, filter, addressing, border colour and colour key.
  struct Sampler {
    Level l;
    vf W, H;
    int addrU, addrV;
    bool wrap2, linear, border, key;
    uint32_t keyLow, keyHigh;
    float bc[4];
    [[gnu::always_inline]] vi AddrU(vi t, vi& o) const { return wrap2 ? t & SplatI(l.w - 1) : Address(t, l.w, addrU, o); }
    [[gnu::always_inline]] vi AddrV(vi t, vi& o) const { return wrap2 ? t & SplatI(l.h - 1) : Address(t, l.h, addrV, o); }
  };

  template <int bytes>
  [[gnu::always_inline]] static vu TexelsRaw(const Level& l, vi tx, vi ty) {
    const vi off = ty * SplatI(l.pitch) + tx * SplatI(bytes);
    if constexpr (bytes == 4) {
      return Gather32(l.bits, off);
    } else {
      if (kL == 8 && l.w >= 2) {
        // Four bytes from the texel on, or from its left neighbour for the last texel of a row,
        // so that no read passes the end of the row.
        const vi last = tx == SplatI(l.w - 1);
        const vu v = Gather32(l.bits, off - (last & SplatI(2)));
        return last ? v >> 16 : v & SplatU(0xFFFF);
      }
      return Gather16(l.bits, off);
    }
  }

  // Channels of raw texels with the colour key (keyed texels are black and transparent, *keep 0)
  // and the border colour.
  template <win::PixelFormat F, bool kKeyOrBorder>
  [[gnu::always_inline]] static Rgba FinishTap(const Sampler& s, vu t, vi outside, vf* keep) {
    Rgba o = Convert<F>(t);
    if (!kKeyOrBorder) return o;
    if (s.key) {
      const vi keyed = (t >= SplatU(s.keyLow)) & (t <= SplatU(s.keyHigh));
      *keep = keyed ? Splat(0.0f) : Splat(1.0f);
      o.r = keyed ? Splat(0.0f) : o.r;
      o.g = keyed ? Splat(0.0f) : o.g;
      o.b = keyed ? Splat(0.0f) : o.b;
      o.a = keyed ? Splat(0.0f) : o.a;
    }
    if (s.border) {
      o.r = outside ? Splat(s.bc[0]) : o.r;
      o.g = outside ? Splat(s.bc[1]) : o.g;
      o.b = outside ? Splat(s.bc[2]) : o.b;
      o.a = outside ? Splat(s.bc[3]) : o.a;
      if (s.key) *keep = outside ? Splat(1.0f) : *keep;
    }
    return o;
  }

  // kCommon: bilinear, wrapped on both axes of a power-of-two level, no key, no border.
  template <win::PixelFormat F, bool kCommon>
  [[gnu::always_inline]] static Rgba Sample(const Sampler& s, vf u, vf v, vf* keep) {
    if (kCommon) return SampleT<F, false, true>(s, u, v, keep);
    return s.key || s.border ? SampleT<F, true, false>(s, u, v, keep) : SampleT<F, false, false>(s, u, v, keep);
  }
  template <win::PixelFormat F, bool kKeyOrBorder, bool kCommon>
  [[gnu::always_inline]] static Rgba SampleT(const Sampler& s, vf u, vf v, vf* keep) {
    constexpr int bytes = TexBytes<F>();
    const Level& l = s.l;
    if (!kCommon && !s.linear) {
      vi o = SplatI(0);
      vi x = FloorI(ClampRange(u * s.W, -1048576.0f, 1048576.0f));
      vi y = FloorI(ClampRange(v * s.H, -1048576.0f, 1048576.0f));
      x = s.AddrU(x, o);
      y = s.AddrV(y, o);
      return FinishTap<F, kKeyOrBorder>(s, TexelsRaw<bytes>(l, x, y), o, keep);
    }
    const vf uu = ClampRange(u * s.W - Splat(0.5f), -1048576.0f, 1048576.0f);
    const vf vv = ClampRange(v * s.H - Splat(0.5f), -1048576.0f, 1048576.0f);
    const vi x0 = FloorI(uu), y0 = FloorI(vv);
    const vf ax = uu - ToF(x0), ay = vv - ToF(y0);
    vi ox0 = SplatI(0), ox1 = SplatI(0), oy0 = SplatI(0), oy1 = SplatI(0);
    vi tx0, tx1, ty0, ty1;
    if constexpr (kCommon) {
      const vi mw = SplatI(l.w - 1), mh = SplatI(l.h - 1);
      tx0 = x0 & mw, tx1 = (x0 + 1) & mw, ty0 = y0 & mh, ty1 = (y0 + 1) & mh;
    } else {
      tx0 = s.AddrU(x0, ox0), tx1 = s.AddrU(x0 + 1, ox1);
      ty0 = s.AddrV(y0, oy0), ty1 = s.AddrV(y0 + 1, oy1);
    }
    vf k00 = Splat(1.0f), k10 = k00, k01 = k00, k11 = k00;
    vu r00, r10, r01, r11;
    if (bytes == 2 && MoveMask(tx1 == tx0 + 1) == kFull) {
      // Both texels of a row in one read.
      const vi dx = tx0 * SplatI(2);
      const vu p0 = Gather32(l.bits, ty0 * SplatI(l.pitch) + dx);
      const vu p1 = Gather32(l.bits, ty1 * SplatI(l.pitch) + dx);
      r00 = p0 & SplatU(0xFFFF), r10 = p0 >> 16, r01 = p1 & SplatU(0xFFFF), r11 = p1 >> 16;
    } else {
      r00 = TexelsRaw<bytes>(l, tx0, ty0), r10 = TexelsRaw<bytes>(l, tx1, ty0);
      r01 = TexelsRaw<bytes>(l, tx0, ty1), r11 = TexelsRaw<bytes>(l, tx1, ty1);
    }
    const Rgba c00 = FinishTap<F, kKeyOrBorder>(s, r00, ox0 | oy0, &k00);
    const Rgba c10 = FinishTap<F, kKeyOrBorder>(s, r10, ox1 | oy0, &k10);
    const Rgba c01 = FinishTap<F, kKeyOrBorder>(s, r01, ox0 | oy1, &k01);
    const Rgba c11 = FinishTap<F, kKeyOrBorder>(s, r11, ox1 | oy1, &k11);
    const vf w00 = (Splat(1) - ax) * (Splat(1) - ay), w10 = ax * (Splat(1) - ay), w01 = (Splat(1) - ax) * ay,
             w11 = ax * ay;
    Rgba o;
    o.r = c00.r * w00 + c10.r * w10 + c01.r * w01 + c11.r * w11;
    o.g = c00.g * w00 + c10.g * w10 + c01.g * w01 + c11.g * w11;
    o.b = c00.b * w00 + c10.b * w10 + c01.b * w01 + c11.b * w11;
    o.a = c00.a * w00 + c10.a * w10 + c01.a * w01 + c11.a * w11;
    if (kKeyOrBorder && s.key) *keep = k00 * w00 + k10 * w10 + k01 * w01 + k11 * w11;
    return o;
  }

  // ---------------------------------------------------------------------------------------------
  // Stage and target

  // The stage's arguments: 0 diffuse (current in the first stage), 1 texture, 2 factor.
  enum Src : uint8_t { kDiffuse, kTexture, kFactor };
  static int SourceOf(uint32_t a) {
    switch (a & ta::SELECTMASK) {
      case ta::TEXTURE: return kTexture;
      case ta::TFACTOR: return kFactor;
      default: return kDiffuse;
    }
  }
  [[gnu::always_inline]] static vf Op(int op, vf x, vf y) { return op == top::MODULATE ? x * y : (op == top::SELECTARG2 ? y : x); }

  enum Blend : uint8_t { kOpaque, kAlpha, kAlphaAdd, kAdd };  // none, SRCALPHA/INVSRCALPHA, SRCALPHA/ONE, ONE/ONE

  template <TargetKind T>
  [[gnu::always_inline]] static vu Pack(vu a, vu r, vu g, vu b) {
    if constexpr (T == TargetKind::RGB565) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    if constexpr (T == TargetKind::X8888) return (r << 16) | (g << 8) | b;
    return (a << 24) | (r << 16) | (g << 8) | b;
  }
  template <TargetKind T>
  [[gnu::always_inline]] static void Unpack(vu t, vf& a, vf& r, vf& g, vf& b) {
    const vf k = Splat(1.0f / 255.0f);
    if constexpr (T == TargetKind::RGB565) {
      const vu r5 = (t >> 11) & 31, g6 = (t >> 5) & 63, b5 = t & 31;
      r = ToF((r5 << 3) | (r5 >> 2)) * k, g = ToF((g6 << 2) | (g6 >> 4)) * k, b = ToF((b5 << 3) | (b5 >> 2)) * k;
      a = Splat(1.0f);
    } else {
      r = ToF((t >> 16) & 255) * k, g = ToF((t >> 8) & 255) * k, b = ToF(t & 255) * k;
      a = T == TargetKind::A8888 ? ToF(t >> 24) * k : Splat(1.0f);
    }
  }
  // Every channel byte b comes back from b / 255 as the target's write rounds it, so that a
  // blend that returns the destination exactly writes the same bytes.
  static bool RoundTripExact() {
    static const bool exact = [] {
      for (uint32_t b = 0; b < 256; ++b) {
        volatile float d = static_cast<float>(b) * (1.0f / 255.0f);
        if (static_cast<uint32_t>(d * 255.0f + 0.5f) != b) return false;
      }
      return true;
    }();
    return exact;
  }
  // s * fs + d * fd for the blend's factors, as the general path's blender computes it.
  template <Blend B>
  [[gnu::always_inline]] static vf Mix(vf s, vf d, vf a) {
    if constexpr (B == kAlpha) return s * a + d * (Splat(1.0f) - a);
    if constexpr (B == kAlphaAdd) return s * a + d * Splat(1.0f);
    return s * Splat(1.0f) + d * Splat(1.0f);
  }

  // What the kernel reads of the draw, once per batch.
  // The stage reduced to a form per colour and alpha: texture times diffuse (in this order or
  // the other), texture, diffuse, or any other (read through the argument table).
  enum Form : uint8_t { kTimes, kTimesSwapped, kTex, kDiff, kOther };
  static Form FormOf(int op, int a1, int a2) {
    if (op == top::MODULATE) {
      if (a1 == kTexture && a2 == kDiffuse) return kTimes;
      if (a1 == kDiffuse && a2 == kTexture) return kTimesSwapped;
      return kOther;
    }
    const int a = op == top::SELECTARG2 ? a2 : a1;
    return a == kTexture ? kTex : (a == kDiffuse ? kDiff : kOther);
  }

  struct Plan {
    Sampler s;
    int cop, aop, c1, c2, a1, a2;
    Form color, alpha;
    bool needDiffuse;
    bool fog;      // vertex fog: the factor's plane blends towards the fog colour
    vf fogColor[3];
    vf factor[4];
    int alphaFunc;
    vu alphaRef;
    bool depthSmall, colorSmall;
    bool common;  // Common() holds
  };
  static_assert(sizeof(Plan) <= kPlanBytes && alignof(Plan) <= 32, "a plan fits its place in the batch");
  // The draw's plan, made at its first batch.
  static const Plan& PlanFor(const DrawCtx& c, Batch& b) {
    Plan* pl = std::launder(reinterpret_cast<Plan*>(b.plan));
    if (b.planCtx != &c) {
      MakePlan(c, *pl);
      b.planCtx = &c;
    }
    return *pl;
  }

  static void MakePlan(const DrawCtx& c, Plan& pl) {
    const StageCtx& st = c.st[0];
    const SamplerCtx& sc = st.s;
    const win::PixelView& view = sc.level[ClampLevel(sc)];
    Sampler& s = pl.s;
    s.l = Level{view.bits, view.width, view.height, static_cast<int32_t>(view.pitch)};
    s.W = Splat(static_cast<float>(view.width)), s.H = Splat(static_cast<float>(view.height));
    s.addrU = sc.addrU, s.addrV = sc.addrV;
    s.wrap2 = sc.addrU == taddress::WRAP && sc.addrV == taddress::WRAP && (view.width & (view.width - 1)) == 0 &&
              (view.height & (view.height - 1)) == 0;
    s.linear = sc.mag == tfilter::LINEAR;
    s.border = !s.wrap2 && (sc.addrU == taddress::BORDER || sc.addrV == taddress::BORDER);
    s.key = sc.colorKey;
    s.keyLow = sc.keyLow, s.keyHigh = sc.keyHigh;
    for (int k = 0; k < 4; ++k) s.bc[k] = sc.border[k];
    pl.cop = st.colorOp, pl.aop = st.alphaOp;
    pl.c1 = SourceOf(st.carg1), pl.c2 = SourceOf(st.carg2), pl.a1 = SourceOf(st.aarg1), pl.a2 = SourceOf(st.aarg2);
    const bool colorDiffuse = (pl.cop != top::SELECTARG2 && pl.c1 == kDiffuse) ||
                              (pl.cop != top::SELECTARG1 && pl.c2 == kDiffuse);
    const bool alphaDiffuse = pl.aop == top::DISABLE || (pl.aop != top::SELECTARG2 && pl.a1 == kDiffuse) ||
                              (pl.aop != top::SELECTARG1 && pl.a2 == kDiffuse);
    pl.needDiffuse = colorDiffuse || alphaDiffuse;
    pl.fog = c.fogKind == 1;
    for (int k = 0; k < 3; ++k) pl.fogColor[k] = Splat(c.fogColor[k]);
    pl.color = FormOf(pl.cop, pl.c1, pl.c2);
    pl.alpha = pl.aop == top::DISABLE ? kDiff : FormOf(pl.aop, pl.a1, pl.a2);
    for (int k = 0; k < 4; ++k) pl.factor[k] = Splat(c.tfactor[k]);
    pl.alphaFunc = c.alphaTest ? c.alphaFunc : cmp::ALWAYS;
    pl.alphaRef = SplatU(static_cast<uint32_t>(c.alphaRef));
    pl.depthSmall = c.zTest && Addressable(c.depth, int64_t(1) << 31);
    pl.colorSmall = Addressable(c.color, int64_t(1) << 31);
    pl.common = Common(c, pl);
  }

  // The state most textured draws share, whose groups run with it decided at compile time:
  // bilinear wrapped sampling without key or border, texture times diffuse in colour and alpha
  // (any alpha where nothing reads it: no blend, no alpha test, no alpha in the target), no
  // alpha test, and a depth test (if any) LESSEQUAL on 16 bits.
  static bool Common(const DrawCtx& c, const Plan& pl) {
    const Sampler& s = pl.s;
    const bool alphaUnread = !c.blend && c.target != TargetKind::A8888;
    return s.linear && s.wrap2 && !s.key && !s.border && pl.color == kTimes && (pl.alpha == kTimes || alphaUnread) &&
           pl.alphaFunc == cmp::ALWAYS && !c.keyKill && !c.lateZ &&
           (!c.zTest || (c.depthKind == DepthKind::Z16 && c.zFunc == cmp::LESSEQUAL));
  }

  static int ClampLevel(const SamplerCtx& s) {
    const int last = s.levels - 1;
    return s.maxMip < 0 ? 0 : (s.maxMip > last ? last : s.maxMip);
  }

  // The planes of a primitive, splatted once.
  struct Plane {
    vf p0, p1, p2;
    [[gnu::always_inline]] vf At(vf dx, vf dy) const { return p0 + p1 * dx + p2 * dy; }
  };
  // Depth, 1/w, u/w and v/w, the four diffuse channels and the fog factor over w.
  enum : int { kZ, kQ, kU, kV, kD, kFog = kD + 4, kPlanes };
  struct Planes {
    Plane p[kPlanes];
  };
  static void MakePlanes(const DrawCtx& c, const Prim& p, Planes& pp) {
    auto plane = [&](int k) {
      const int slot = c.planeSrc[k];
      return Plane{Splat(p.pa[0][slot]), Splat(p.pa[1][slot]), Splat(p.pa[2][slot])};
    };
    pp.p[kZ] = Plane{Splat(p.pz[0]), Splat(p.pz[1]), Splat(p.pz[2])};
    pp.p[kQ] = Plane{Splat(p.pq[0]), Splat(p.pq[1]), Splat(p.pq[2])};
    pp.p[kU] = plane(c.st[0].uPlane), pp.p[kV] = plane(c.st[0].uPlane + 1);
    for (int k = 0; k < 4; ++k) pp.p[kD + k] = plane(c.pDiffuse + k);
    pp.p[kFog] = c.fogKind == 1 ? plane(c.pFog) : Plane{Splat(0.0f), Splat(0.0f), Splat(0.0f)};
  }

  // Where a group's pixels are in the buffers: lanes [i, i + kL) of a batch (m of them in it).
  // zo and co: the lanes' byte offsets in the depth and colour buffers, null for a run and where
  // a buffer is too big for them.
  struct BatchAt {
    const DrawCtx& c;
    const Batch& b;
    int i, m;
    bool run;
    const int32_t *zo, *co;
    [[gnu::always_inline]] bool Whole() const { return run; }
    [[gnu::always_inline]] vu ReadDepth(int bytes, int) const { return ReadPixels(c.depth, zo, b, i, m, run, bytes); }
    [[gnu::always_inline]] vu ReadColor(int bytes, int) const { return ReadPixels(c.color, co, b, i, m, run, bytes); }
    [[gnu::always_inline]] void WriteDepth(int live, vu px, vu old, int bytes) const {
      WritePixels(c.depth, zo, b, i, run, live, px, old, bytes);
    }
    [[gnu::always_inline]] void WriteColor(int live, vu px, vu old, int bytes) const {
      WritePixels(c.color, co, b, i, run, live, px, old, bytes);
    }
  };
  // Or kL neighbours of row y from column x; whole when all of them lie in the area drawn, so
  // that the group is read and written in one access (lanes not drawn keep their value).
  struct RowAt {
    const DrawCtx& c;
    int x, y;
    bool whole;
    [[gnu::always_inline]] bool Whole() const { return whole; }
    [[gnu::always_inline]] uint8_t* At(const win::PixelView& v, int bytes) const {
      return v.bits + static_cast<intptr_t>(y) * v.pitch + static_cast<intptr_t>(x) * bytes;
    }
    [[gnu::always_inline]] vu Read(const win::PixelView& v, int bytes, int live) const {
      const uint8_t* at = At(v, bytes);
      if (whole) return bytes == 2 ? Load16(at) : Load32(at);
      vu d = SplatU(0);
      for (unsigned m = static_cast<unsigned>(live); m; m &= m - 1) {
        const int l = __builtin_ctz(m);
        d[l] = LoadPixel(at + bytes * l, bytes);
      }
      return d;
    }
    [[gnu::always_inline]] void Write(const win::PixelView& v, int live, vu px, vu old, int bytes) const {
      uint8_t* at = At(v, bytes);
      if (whole) {
        StoreRun(at, live, px, old, bytes);
        return;
      }
      for (unsigned m = static_cast<unsigned>(live); m; m &= m - 1) {
        const int l = __builtin_ctz(m);
        StorePixel(at + bytes * l, px[l], bytes);
      }
    }
    [[gnu::always_inline]] vu ReadDepth(int bytes, int live) const { return Read(c.depth, bytes, live); }
    [[gnu::always_inline]] vu ReadColor(int bytes, int live) const { return Read(c.color, bytes, live); }
    [[gnu::always_inline]] void WriteDepth(int live, vu px, vu old, int bytes) const { Write(c.depth, live, px, old, bytes); }
    [[gnu::always_inline]] void WriteColor(int live, vu px, vu old, int bytes) const { Write(c.color, live, px, old, bytes); }
  };

  // As the general path: the stage's result towards the fog colour by factor f, then the
  // write's clamp. Out of line, so that draws without fog keep their registers.
  [[gnu::noinline]] static void Fog(const Plan& pl, vf f, vf& r, vf& g, vf& bl) {
    const vf nf = Splat(1.0f) - f;
    r = Sat(r * f + pl.fogColor[0] * nf);
    g = Sat(g * f + pl.fogColor[1] * nf);
    bl = Sat(bl * f + pl.fogColor[2] * nf);
  }

  // One group of kL pixels, lanes `live` covered; plane(k) is the value of plane k at them.
  // kC: the draw has the Common() state.
  template <TargetKind T, Blend B, win::PixelFormat F, bool kC, class At, class PlaneAt>
  [[gnu::always_inline]] static void Group(const DrawCtx& c, const Plan& pl, const PlaneAt& plane, int live,
                                           const At& at) {
    constexpr int bpp = T == TargetKind::RGB565 ? 2 : 4;
    constexpr bool kAlphaOut = T == TargetKind::A8888;
    const bool lateZ = !kC && c.lateZ;
    const DepthKind dk = kC ? DepthKind::Z16 : c.depthKind;
    const vf k255 = Splat(255.0f), half = Splat(0.5f);
    vu zq = SplatU(0), zStored = SplatU(0);
    if (c.zTest) {
      zq = Quantize(dk, Sat(plane(kZ)));
      zStored = at.ReadDepth(dk == DepthKind::Z16 ? 2 : 4, live);
      live &= MoveMask(Compare(kC ? cmp::LESSEQUAL : c.zFunc, zq, dk == DepthKind::Z24S8 ? zStored >> 8 : zStored));
      if (!live) return;
      if (c.zWrite && !lateZ) WriteDepth(dk, at, live, zq, zStored);
    }
    vf q = plane(kQ);
    q = Max(q, Splat(1e-30f));
    const vf w = Splat(1.0f) / q;
    const vf u = plane(kU) * w, v = plane(kV) * w;
    vf d[4];
    for (int k = 0; k < 4; ++k) d[k] = kC || pl.needDiffuse ? plane(kD + k) * w : Splat(0.0f);
    vf keep = Splat(1.0f);
    const Rgba t = Sample<F, kC>(pl.s, u, v, &keep);
    const vf tex[4] = {t.r, t.g, t.b, t.a};
    auto arg = [&](int src, int k) { return src == kTexture ? tex[k] : (src == kFactor ? pl.factor[k] : d[k]); };
    vf r, g, bl, a;
    switch (kC ? kTimes : pl.color) {
      case kTimes: r = t.r * d[0], g = t.g * d[1], bl = t.b * d[2]; break;
      case kTimesSwapped: r = d[0] * t.r, g = d[1] * t.g, bl = d[2] * t.b; break;
      case kTex: r = t.r, g = t.g, bl = t.b; break;
      case kDiff: r = d[0], g = d[1], bl = d[2]; break;
      default:
        r = Op(pl.cop, arg(pl.c1, 0), arg(pl.c2, 0));
        g = Op(pl.cop, arg(pl.c1, 1), arg(pl.c2, 1));
        bl = Op(pl.cop, arg(pl.c1, 2), arg(pl.c2, 2));
        break;
    }
    switch (kC ? kTimes : pl.alpha) {
      case kTimes: a = t.a * d[3]; break;
      case kTimesSwapped: a = d[3] * t.a; break;
      case kTex: a = t.a; break;
      case kDiff: a = d[3]; break;
      default: a = Op(pl.aop, arg(pl.a1, 3), arg(pl.a2, 3)); break;
    }
    r = Sat(r), g = Sat(g), bl = Sat(bl), a = Sat(a);
    if (pl.fog) Fog(pl, Sat(plane(kFog) * w), r, g, bl);
    if (!kC && pl.alphaFunc != cmp::ALWAYS) live &= MoveMask(Compare(pl.alphaFunc, ToU(a * k255 + half), pl.alphaRef));
    if (!kC && c.keyKill) live &= ~MoveMask(keep < Splat(0.5f));
    if (!live) return;
    if (lateZ && c.zTest && c.zWrite) WriteDepth(dk, at, live, zq, zStored);
    // Blending with a source alpha of 0 gives the destination back unchanged: such pixels need
    // no write (nor a read, where the write keeps every bit of the pixel; an X8888 write clears
    // the unused byte, so there only pixels with that byte clear are left as they are).
    constexpr bool kSkipClear = B == kAlpha || B == kAlphaAdd;
    if constexpr (kSkipClear && T != TargetKind::X8888) {
      if (RoundTripExact()) live &= ~MoveMask(a == Splat(0.0f));
      if (!live) return;
    }
    vu old = SplatU(0);
    if (B != kOpaque || (at.Whole() && live != kFull)) old = at.ReadColor(bpp, live);
    if constexpr (kSkipClear && T == TargetKind::X8888) {
      if (RoundTripExact()) live &= ~MoveMask((a == Splat(0.0f)) & ((old >> 24) == SplatU(0)));
      if (!live) return;
    }
    if constexpr (B != kOpaque) {
      vf da, dr, dg, db;
      Unpack<T>(old, da, dr, dg, db);
      const vf sa = a;
      r = Sat(Mix<B>(r, dr, sa));
      g = Sat(Mix<B>(g, dg, sa));
      bl = Sat(Mix<B>(bl, db, sa));
      if constexpr (kAlphaOut) a = Sat(Mix<B>(a, da, sa));
    }
    vu au = SplatU(0);
    if constexpr (kAlphaOut) au = ToU(a * k255 + half);
    const vu px = Pack<T>(au, ToU(r * k255 + half), ToU(g * k255 + half), ToU(bl * k255 + half));
    at.WriteColor(live, px, old, bpp);
  }

  // The pixel stages of a batch (lines, points, and what other coverage hands over).
  template <TargetKind T, Blend B, win::PixelFormat F>
  static void Shade(const DrawCtx& c, const Prim& p, Batch& b) {
    const Plan& pl = PlanFor(c, b);
    Planes pp;
    MakePlanes(c, p, pp);
    if (pl.common)
      ShadeAll<T, B, F, true>(c, pl, pp, b);
    else
      ShadeAll<T, B, F, false>(c, pl, pp, b);
  }
  template <TargetKind T, Blend B, win::PixelFormat F, bool kC>
  [[gnu::always_inline]] static void ShadeAll(const DrawCtx& c, const Plan& pl, const Planes& pp, Batch& b) {
    constexpr int bpp = T == TargetKind::RGB565 ? 2 : 4;
    const int zBytes = (kC ? DepthKind::Z16 : c.depthKind) == DepthKind::Z16 ? 2 : 4;
    const int n = b.n;
    for (int i = 0; i < n; i += kL) {
      const int m = Imin(kL, n - i);
      const vf dx = Load(b.dx + i), dy = Load(b.dy + i);
      // A run is read and written in single accesses: its lanes need no offsets.
      const bool run = IsRun(b, i), zOff = !run && pl.depthSmall, cOff = !run && pl.colorSmall;
      alignas(32) int32_t zo[kL], co[kL];
      if (zOff) Offsets(c.depth, b, i, zBytes, zo);
      if (cOff) Offsets(c.color, b, i, bpp, co);
      Group<T, B, F, kC>(c, pl, [&](int k) { return pp.p[k].At(dx, dy); }, LaneBits(m),
                         BatchAt{c, b, i, m, run, zOff ? zo : nullptr, cOff ? co : nullptr});
    }
  }

  // Coverage of a primitive inside [x0, x1) x [y0, y1). Triangles come from the block walk: a
  // group of neighbours in one row (aligned to kL columns) that is mostly covered is drawn in
  // place, its pixels read and written in single accesses; the sparse rest is gathered into
  // batches as the general coverage does. Lines and points go through batches.
  static constexpr int kMinDirect = 16;  // box side from which triangles are drawn in place
  template <TargetKind T, Blend B, win::PixelFormat F>
  static void Raster(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
    x0 = Imax(x0, c.sx0), y0 = Imax(y0, c.sy0);
    x1 = Imin(x1, c.sx1), y1 = Imin(y1, c.sy1);
    if (x0 >= x1 || y0 >= y1) return;
    if (p.kind != 0) {
      Stage::RasterPrimV(c, p, x0, y0, x1, y1, b);
      return;
    }
    const int bx0 = Imax(p.minX, x0), by0 = Imax(p.minY, y0);
    const int bx1 = Imin(p.maxX + 1, x1), by1 = Imin(p.maxY + 1, y1);
    if (bx0 >= bx1 || by0 >= by1) return;
    // Small triangles have few mostly covered groups: batches serve them better.
    if (bx1 - bx0 < kMinDirect || by1 - by0 < kMinDirect) {
      Stage::RasterTriangle(c, p, x0, y0, x1, y1, b);
      return;
    }
    const Plan& pl = PlanFor(c, b);
    Planes pp;
    MakePlanes(c, p, pp);
    if (pl.common)
      Walk<T, B, F, true>(c, p, pl, pp, x0, x1, bx0, by0, bx1, by1, b);
    else
      Walk<T, B, F, false>(c, p, pl, pp, x0, x1, bx0, by0, bx1, by1, b);
  }
  template <TargetKind T, Blend B, win::PixelFormat F, bool kC>
  [[gnu::always_inline]] static void Walk(const DrawCtx& c, const Prim& p, const Plan& pl, const Planes& pp, int x0,
                                          int x1, int bx0, int by0, int bx1, int by1, Batch& b) {
    const vf ox = Splat(p.ox), oy = Splat(p.oy);
    constexpr int kDense = kL - kL / 4;  // covered lanes that make a group worth drawing in place
    b.n = 0;
    Stage::WalkBlocks(p, bx0, by0, bx1, by1, [&](int xb, int yb, const uint32_t* rm, int ry0, int ry1, int) {
      // This block's rows and the next one's.
      Stage::Prefetch(c, xb, yb + ry0, yb + ry1);
      if (xb + 8 < bx1) Stage::Prefetch(c, xb + 8, yb + ry0, yb + ry1);
      // A plane's value is (p0 + p1 dx) + p2 dy: the first term once per column group of the block.
      constexpr int kGroups = 8 / kL;
      vf col[kGroups][kPlanes] = {};
      for (int g = 0; g < kGroups; ++g) {
        const vf dx = ToF(SplatI(xb + g * kL) + Iota()) - ox;
        for (int k = 0; k < kPlanes; ++k) col[g][k] = pp.p[k].p0 + pp.p[k].p1 * dx;
      }
      for (int ry = ry0; ry < ry1; ++ry) {
        uint32_t m = rm[ry];
        if (!m) continue;
        const int y = yb + ry;
        for (int g = 0; g < kGroups; ++g) {
          const int i = g * kL;
          const int live = static_cast<int>(m >> i) & kFull;
          if (__builtin_popcount(static_cast<unsigned>(live)) < kDense) continue;
          m &= ~(static_cast<uint32_t>(live) << i);
          const int x = xb + i;
          const vf dy = ToF(SplatI(y)) - oy;
          Group<T, B, F, kC>(c, pl, [&](int k) { return col[g][k] + pp.p[k].p2 * dy; }, live,
                         RowAt{c, x, y, x >= x0 && x + kL <= x1});
        }
        if (!m) continue;
        if (b.n + kRows.count[m] > kBatch) Stage::Flush(c, p, b);
        Stage::EmitRow(b, xb, y, m);
      }
    });
    Stage::Flush(c, p, b);
  }

  // Triangles p and q that lie on either side of an edge they share (a strip's quad) are walked
  // together: a group that both cover is drawn once, each lane with its own triangle's planes.
  // They cover no pixel in common, so the order of their pixels does not matter. Only blended
  // draws in the common state take this walk (sprites and particles are quads).
  static constexpr int kMinPair = 8;  // box side from which a triangle is paired
  template <TargetKind T, Blend B, win::PixelFormat F>
  static bool RasterPair(const DrawCtx& c, const Prim& p, const Prim& q, int x0, int y0, int x1, int y1, Batch& b) {
    static_assert(kL == 8, "the pair walk draws one group per row of a block");
    if (p.kind != 0 || q.kind != 0) return false;
    x0 = Imax(x0, c.sx0), y0 = Imax(y0, c.sy0);
    x1 = Imin(x1, c.sx1), y1 = Imin(y1, c.sy1);
    const int pb[4] = {Imax(p.minX, x0), Imax(p.minY, y0), Imin(p.maxX + 1, x1), Imin(p.maxY + 1, y1)};
    const int qb[4] = {Imax(q.minX, x0), Imax(q.minY, y0), Imin(q.maxX + 1, x1), Imin(q.maxY + 1, y1)};
    const int ux0 = Imin(pb[0], qb[0]), uy0 = Imin(pb[1], qb[1]), ux1 = Imax(pb[2], qb[2]), uy1 = Imax(pb[3], qb[3]);
    if (pb[2] - pb[0] < kMinPair || pb[3] - pb[1] < kMinPair || qb[2] - qb[0] < kMinPair ||
        qb[3] - qb[1] < kMinPair)
      return false;
    bool apart = false;
    for (int i = 0; i < 3 && !apart; ++i)
      for (int j = 0; j < 3; ++j)
        if (int64_t(q.ea[j]) == -int64_t(p.ea[i]) && int64_t(q.eb[j]) == -int64_t(p.eb[i]) &&
            q.ec[j] <= -p.ec[i] - 1) {
          apart = true;
          break;
        }
    if (!apart) return false;
    const Plan& pl = PlanFor(c, b);
    if (!pl.common) return false;
    Planes pp, pq;
    MakePlanes(c, p, pp);
    MakePlanes(c, q, pq);
    WalkPair<T, B, F>(c, p, q, pl, pp, pq, x0, x1, pb, qb, ux0, uy0, ux1, uy1, b);
    return true;
  }
  template <TargetKind T, Blend B, win::PixelFormat F>
  [[gnu::always_inline]] static void WalkPair(const DrawCtx& c, const Prim& p, const Prim& q, const Plan& pl,
                                              const Planes& pp, const Planes& pq, int x0, int x1, const int* pb,
                                              const int* qb, int ux0, int uy0, int ux1, int uy1, Batch& b) {
    constexpr int kDense = kL - kL / 4;
    struct Rest {
      int x, y;
      uint32_t m;
    };
    Rest rest[kBatch];  // q's sparse rows, drawn after p's
    int nRest = 0;
    auto flushRest = [&] {
      Stage::Flush(c, p, b);
      for (int i = 0; i < nRest; ++i) {
        if (b.n + kRows.count[rest[i].m] > kBatch) Stage::Flush(c, q, b);
        Stage::EmitRow(b, rest[i].x, rest[i].y, rest[i].m);
      }
      Stage::Flush(c, q, b);
      nRest = 0;
    };
    b.n = 0;
    const typename Stage::BlockEdges ep(p), eq(q);
    // A triangle's rows and columns of block (xb, yb), clipped to its box; false if none.
    auto cover = [&](const Prim& t, const typename Stage::BlockEdges& be, const int* tb, int xb, int yb,
                     uint32_t* rm) {
      const int ry0 = Imax(yb, tb[1]) - yb, ry1 = Imin(yb + 8, tb[3]) - yb;
      const int rx0 = Imax(xb, tb[0]) - xb, rx1 = Imin(xb + 8, tb[2]) - xb;
      if (ry0 >= ry1 || rx0 >= rx1) {
        for (int ry = 0; ry < 8; ++ry) rm[ry] = 0;
        return 0;
      }
      return Stage::BlockCover(t, be, xb, yb, rx0, rx1, ry0, ry1, rm);
    };
    const vf oyp = Splat(p.oy), oyq = Splat(q.oy);
    for (int yb = uy0 & ~7; yb < uy1; yb += 8) {
      const int ry0 = Imax(yb, uy0) - yb, ry1 = Imin(yb + 8, uy1) - yb;
      for (int xb = ux0 & ~7; xb < ux1; xb += 8) {
        uint32_t rp[8], rq[8];
        const int np = cover(p, ep, pb, xb, yb, rp), nq = cover(q, eq, qb, xb, yb, rq);
        if (np + nq == 0) continue;
        Stage::Prefetch(c, xb, yb + ry0, yb + ry1);
        if (xb + 8 < ux1) Stage::Prefetch(c, xb + 8, yb + ry0, yb + ry1);
        const vf xs = ToF(SplatI(xb) + Iota());
        const vf dxp = xs - Splat(p.ox), dxq = xs - Splat(q.ox);
        vf colP[kPlanes], colQ[kPlanes];
        for (int k = 0; k < kPlanes; ++k) {
          colP[k] = pp.p[k].p0 + pp.p[k].p1 * dxp;
          colQ[k] = pq.p[k].p0 + pq.p[k].p1 * dxq;
        }
        for (int ry = ry0; ry < ry1; ++ry) {
          const uint32_t mp = rp[ry], mq = rq[ry];
          if (!(mp | mq)) continue;
          const int y = yb + ry;
          const int live = static_cast<int>(mp | mq);
          if (__builtin_popcount(static_cast<unsigned>(live)) >= kDense) {
            // Each lane takes the planes of the triangle that covers it.
            const vf yf = ToF(SplatI(y));
            const vf dyp = yf - oyp, dyq = yf - oyq;
            const vi inP = (SplatI(static_cast<int32_t>(mp)) & LaneBit()) != SplatI(0);
            Group<T, B, F, true>(c, pl, [&](int k) {
              const vf a = colP[k] + pp.p[k].p2 * dyp, bq = colQ[k] + pq.p[k].p2 * dyq;
              return inP ? a : bq;
            }, live, RowAt{c, xb, y, xb >= x0 && xb + kL <= x1});
            continue;
          }
          if (mp) {
            if (b.n + kRows.count[mp] > kBatch) Stage::Flush(c, p, b);
            Stage::EmitRow(b, xb, y, mp);
          }
          if (mq) {
            if (nRest == kBatch) flushRest();
            rest[nRest++] = Rest{xb, y, mq};
          }
        }
      }
    }
    flushRest();
  }

  // ---------------------------------------------------------------------------------------------
  // Choice

  struct Kernels {
    ShadeFn shade = nullptr;
    RasterFn raster = nullptr;
    RasterPairFn pair = nullptr;
  };
  template <TargetKind T, Blend B, win::PixelFormat F>
  static Kernels Pick() {
    if constexpr (kL == 8 && B != kOpaque)
      return {Shade<T, B, F>, Raster<T, B, F>, RasterPair<T, B, F>};
    else
      return {Shade<T, B, F>, Raster<T, B, F>, nullptr};
  }
  template <TargetKind T, Blend B>
  static Kernels ForTexture(win::PixelFormat f) {
    switch (f) {
      case win::PixelFormat::RGB565: return Pick<T, B, win::PixelFormat::RGB565>();
      case win::PixelFormat::ARGB1555: return Pick<T, B, win::PixelFormat::ARGB1555>();
      case win::PixelFormat::ARGB4444: return Pick<T, B, win::PixelFormat::ARGB4444>();
      case win::PixelFormat::XRGB8888: return Pick<T, B, win::PixelFormat::XRGB8888>();
      case win::PixelFormat::ARGB8888: return Pick<T, B, win::PixelFormat::ARGB8888>();
      default: return {};
    }
  }
  template <TargetKind T>
  static Kernels ForBlend(const DrawCtx& c, win::PixelFormat f) {
    if (!c.blend) return ForTexture<T, kOpaque>(f);
    const int sf = c.srcBlend, df = c.dstBlend;
    if (sf == blend::SRCALPHA && df == blend::INVSRCALPHA) return ForTexture<T, kAlpha>(f);
    if (sf == blend::SRCALPHA && df == blend::ONE) return ForTexture<T, kAlphaAdd>(f);
    if (sf == blend::ONE && df == blend::ONE) return ForTexture<T, kAdd>(f);
    return {};
  }

  // The fused kernels for the draw's states, or none when the general path must run.
  static Kernels For(const DrawCtx& c) {
    if (c.nStages != 1 || c.specular || c.fogKind == 2) return {};
    const StageCtx& st = c.st[0];
    if (!st.sample || st.uPlane < 0 || st.needLod) return {};
    const uint32_t mods = ta::COMPLEMENT | ta::ALPHAREPLICATE;
    if ((st.carg1 | st.carg2 | st.aarg1 | st.aarg2) & mods) return {};
    for (uint32_t a : {st.carg1, st.carg2, st.aarg1, st.aarg2})
      if ((a & ta::SELECTMASK) == ta::SPECULAR) return {};
    const int cop = st.colorOp, aop = st.alphaOp;
    if (cop != top::SELECTARG1 && cop != top::SELECTARG2 && cop != top::MODULATE) return {};
    if (aop != top::DISABLE && aop != top::SELECTARG1 && aop != top::SELECTARG2 && aop != top::MODULATE)
      return {};
    // The general path samples such a level in vectors (offsets under 2^30 bytes).
    const win::PixelView& view = st.s.level[ClampLevel(st.s)];
    if (!Addressable(view, int64_t(1) << 30)) return {};
    switch (c.target) {
      case TargetKind::RGB565: return ForBlend<TargetKind::RGB565>(c, view.format);
      case TargetKind::X8888: return ForBlend<TargetKind::X8888>(c, view.format);
      case TargetKind::A8888: return ForBlend<TargetKind::A8888>(c, view.format);
      default: return {};
    }
  }
};

}  // namespace
}  // namespace korva::dx::raster::detail
