#pragma once
// Instruction-set traits of the pipeline kernels that are templates (VertexKernels.hpp): the
// vector types of kL lanes and the operations that need the instruction set's own intrinsics.
// A kernel template derives from one and is instantiated once per instruction set, in the
// source built for it. The traits live in an unnamed namespace so that each source keeps its
// own copy, compiled with its own instruction set.
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <cstdint>

namespace korva::dx::raster::detail {
namespace {

// Four lanes of SSE2, the baseline.
struct Sse2 {
  static constexpr int kL = 4;
  typedef float vf __attribute__((vector_size(16), may_alias));
  typedef int32_t vi __attribute__((vector_size(16), may_alias));
  typedef uint32_t vu __attribute__((vector_size(16), may_alias));
  static vf Splat(float f) { return reinterpret_cast<vf>(_mm_set1_ps(f)); }
  static vi SplatI(int32_t v) { return reinterpret_cast<vi>(_mm_set1_epi32(v)); }
  static vf Sqrt(vf v) { return reinterpret_cast<vf>(_mm_sqrt_ps(reinterpret_cast<__m128>(v))); }
  static int MoveMask(vi m) { return _mm_movemask_ps(reinterpret_cast<__m128>(m)); }
};

#ifdef __AVX2__
// Eight lanes of AVX2 (no fused multiply-add: it would round differently from the baseline).
struct Avx2 {
  static constexpr int kL = 8;
  typedef float vf __attribute__((vector_size(32), may_alias));
  typedef int32_t vi __attribute__((vector_size(32), may_alias));
  typedef uint32_t vu __attribute__((vector_size(32), may_alias));
  static vf Splat(float f) { return reinterpret_cast<vf>(_mm256_set1_ps(f)); }
  static vi SplatI(int32_t v) { return reinterpret_cast<vi>(_mm256_set1_epi32(v)); }
  static vf Sqrt(vf v) { return reinterpret_cast<vf>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v))); }
  static int MoveMask(vi m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)); }
};
#endif

// What every instruction set does alike, on top of its traits.
template <class S>
struct SimdOps : S {
  using typename S::vf;
  using typename S::vi;
  using typename S::vu;
  using S::Splat;
  using S::SplatI;
  static vu SplatU(uint32_t v) { return reinterpret_cast<vu>(SplatI(static_cast<int32_t>(v))); }
  static vf ToF(vi v) { return __builtin_convertvector(v, vf); }
  static vf ToF(vu v) { return __builtin_convertvector(__builtin_convertvector(v, vi), vf); }
  static vf Select(vi m, vf a, vf b) { return m ? a : b; }
  static vi Finite(vf x) { return (x - x) == Splat(0.0f); }
  // Clamp to [0, 1]; NaN becomes 0.
  static vf Sat(vf a) {
    a = a > Splat(0.0f) ? a : Splat(0.0f);
    return a < Splat(1.0f) ? a : Splat(1.0f);
  }
  static int Imin(int a, int b) { return a < b ? a : b; }
};

}  // namespace
}  // namespace korva::dx::raster::detail
