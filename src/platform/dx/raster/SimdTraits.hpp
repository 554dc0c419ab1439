#pragma once
// Instruction-set traits of the pipeline kernels (VertexKernels.hpp, ShadeKernels.hpp): the
// vector types of kL lanes and the operations that need the instruction set's own intrinsics.
// A kernel template derives from one and is instantiated once per instruction set, in the
// source built for it. The traits live in an unnamed namespace so that each source keeps its
// own copy, compiled with its own instruction set.
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>

namespace korva::dx::raster::detail {
namespace {

// Eight lanes of 32 bits whatever the instruction set: the rows of an 8x8 coverage block.
typedef int32_t v8i __attribute__((vector_size(32)));

// Four lanes of SSE2, the baseline.
struct Sse2 {
  static constexpr int kL = 4;
  typedef float vf __attribute__((vector_size(16), may_alias));
  typedef int32_t vi __attribute__((vector_size(16), may_alias));
  typedef uint32_t vu __attribute__((vector_size(16), may_alias));
  typedef double vd __attribute__((vector_size(32), may_alias));
  typedef uint16_t vh __attribute__((vector_size(8), may_alias));
  static vf Splat(float f) { return reinterpret_cast<vf>(_mm_set1_ps(f)); }
  static vi SplatI(int32_t v) { return reinterpret_cast<vi>(_mm_set1_epi32(v)); }
  static vi Iota() { return vi{0, 1, 2, 3}; }
  static vf Sqrt(vf v) { return reinterpret_cast<vf>(_mm_sqrt_ps(reinterpret_cast<__m128>(v))); }
  static int MoveMask(vi m) { return _mm_movemask_ps(reinterpret_cast<__m128>(m)); }
  // Sign bits of eight lanes.
  static uint32_t RowMask(const v8i& m) {
    const __m128i* h = reinterpret_cast<const __m128i*>(&m);
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(h[0])) | (_mm_movemask_ps(_mm_castsi128_ps(h[1])) << 4));
  }
  // 32-bit and 16-bit loads at byte offsets from base.
  static vu Gather32(const uint8_t* base, vi off) {
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&v[i], base + off[i], 4);
    return vu{v[0], v[1], v[2], v[3]};
  }
  static vu Gather16(const uint8_t* base, vi off) {
    uint16_t v[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&v[i], base + off[i], 2);
    return vu{v[0], v[1], v[2], v[3]};
  }
};

#ifdef __AVX2__
// Eight lanes of AVX2 (no fused multiply-add: it would round differently from the baseline).
struct Avx2 {
  static constexpr int kL = 8;
  typedef float vf __attribute__((vector_size(32), may_alias));
  typedef int32_t vi __attribute__((vector_size(32), may_alias));
  typedef uint32_t vu __attribute__((vector_size(32), may_alias));
  typedef double vd __attribute__((vector_size(64), may_alias));
  typedef uint16_t vh __attribute__((vector_size(16), may_alias));
  static vf Splat(float f) { return reinterpret_cast<vf>(_mm256_set1_ps(f)); }
  static vi SplatI(int32_t v) { return reinterpret_cast<vi>(_mm256_set1_epi32(v)); }
  static vi Iota() { return vi{0, 1, 2, 3, 4, 5, 6, 7}; }
  static vf Sqrt(vf v) { return reinterpret_cast<vf>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v))); }
  static int MoveMask(vi m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)); }
  // Sign bits of eight lanes.
  static uint32_t RowMask(const v8i& m) {
    return static_cast<uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
  }
  // 32-bit and 16-bit loads at byte offsets from base: loads and inserts, which beat the gather
  // instruction on many processors (microcoded there).
  [[gnu::always_inline]] static vu Gather32(const uint8_t* base, vi off) {
    auto at = [&](int i) {
      int32_t t;
      std::memcpy(&t, base + off[i], 4);
      return t;
    };
    __m128i lo = _mm_cvtsi32_si128(at(0));
    __m128i hi = _mm_cvtsi32_si128(at(4));
    lo = _mm_insert_epi32(lo, at(1), 1);
    hi = _mm_insert_epi32(hi, at(5), 1);
    lo = _mm_insert_epi32(lo, at(2), 2);
    hi = _mm_insert_epi32(hi, at(6), 2);
    lo = _mm_insert_epi32(lo, at(3), 3);
    hi = _mm_insert_epi32(hi, at(7), 3);
    return reinterpret_cast<vu>(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1));
  }
  static vu Gather16(const uint8_t* base, vi off) {
    uint16_t v[8];
    for (int i = 0; i < 8; ++i) std::memcpy(&v[i], base + off[i], 2);
    return vu{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  }
};
#endif

// What every instruction set does alike, on top of its traits.
template <class S>
struct SimdOps : S {
  using typename S::vf;
  using typename S::vi;
  using typename S::vu;
  using typename S::vh;
  using S::kL;
  using S::Splat;
  using S::SplatI;
  static vu SplatU(uint32_t v) { return reinterpret_cast<vu>(SplatI(static_cast<int32_t>(v))); }
  static vf Load(const float* p) { return *reinterpret_cast<const vf*>(p); }
  static void Store(float* p, vf v) { *reinterpret_cast<vf*>(p) = v; }
  static vu LoadU(const uint32_t* p) { return *reinterpret_cast<const vu*>(p); }
  static void StoreU(uint32_t* p, vu v) { *reinterpret_cast<vu*>(p) = v; }
  static vi LoadI(const int32_t* p) { return *reinterpret_cast<const vi*>(p); }
  static void StoreI(int32_t* p, vi v) { *reinterpret_cast<vi*>(p) = v; }
  static void StoreIUnaligned(int32_t* p, vi v) { std::memcpy(p, &v, sizeof v); }
  static vf Min(vf a, vf b) { return a < b ? a : b; }
  static vf ToF(vi v) { return __builtin_convertvector(v, vf); }
  static vf ToF(vu v) { return __builtin_convertvector(__builtin_convertvector(v, vi), vf); }
  // Float to int for values already clamped into the int range.
  static vi ToI(vf v) { return __builtin_convertvector(v, vi); }
  static vu ToU(vf v) { return __builtin_convertvector(ToI(v), vu); }
  // Floor for values in [-2^30, 2^30] (NaN-free input).
  static vi FloorI(vf v) {
    vi t = ToI(v);
    return t - (ToF(t) > v ? SplatI(1) : SplatI(0));
  }
  static vf Select(vi m, vf a, vf b) { return m ? a : b; }
  static vi Finite(vf x) { return (x - x) == Splat(0.0f); }
  // Clamp to [0, 1]; NaN becomes 0.
  static vf Sat(vf a) {
    a = a > Splat(0.0f) ? a : Splat(0.0f);
    return a < Splat(1.0f) ? a : Splat(1.0f);
  }
  static vf ClampRange(vf v, float lo, float hi) {
    v = v > Splat(lo) ? v : Splat(lo);
    return v < Splat(hi) ? v : Splat(hi);
  }
  static constexpr int kFull = (1 << kL) - 1;
  static int LaneBits(int m) { return m >= kL ? kFull : (1 << m) - 1; }
  static int Ctz(unsigned v) { return __builtin_ctz(v); }
  static int Imin(int a, int b) { return a < b ? a : b; }
  static int Imax(int a, int b) { return a > b ? a : b; }

  // Contiguous loads and stores of kL pixels of 16 or 32 bits.
  static vu Load16(const uint8_t* p) {
    vh h;
    std::memcpy(&h, p, sizeof h);
    return __builtin_convertvector(h, vu);
  }
  static vu Load32(const uint8_t* p) {
    vu v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store16(uint8_t* p, vu v) {
    vh h = __builtin_convertvector(v, vh);
    std::memcpy(p, &h, sizeof h);
  }
  static void Store32(uint8_t* p, vu v) { std::memcpy(p, &v, sizeof v); }
};

}  // namespace
}  // namespace korva::dx::raster::detail
