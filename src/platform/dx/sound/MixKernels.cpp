/*
 * Adds runs of source frames into an interleaved stereo mix, either interpolating between
 * neighbouring frames or copying frames already at the output rate. The Kernel functions choose an
 * AVX2 or scalar form and return a pointer to it; the AVX2 forms handle blocks of eight frames and
 * leave the remainder to the scalar loops. Both forms must keep the same arithmetic steps, or the
 * output would depend on the processor and change where a block meets its tail.
 */
#include "platform/dx/sound/MixKernels.hpp"

#include <immintrin.h>

namespace korva::dx {
namespace {

// Multiplies instead of adding step repeatedly, so rounding errors do not build up and a tail
// starting at any i gets the same position as a vector lane would.
inline float At(float x0, float step, int32_t i) { return x0 + static_cast<float>(i) * step; }

// Handles frames from up to count, so it serves as the whole loop or as the tail. With x0 0.25 and
// step 0.5, frame 3 sits at 1.75: it reads indexes 1 and 2 with weight 0.75. Positions must not be
// negative, since the cast truncates towards zero.
template <int Ch>
void RunScalar(const float* src, float x0, float step, float* out, int32_t from, int32_t count, float gl, float gr) {
  for (int32_t i = from; i < count; ++i) {
    const float x = At(x0, step, i);
    const int32_t idx = static_cast<int32_t>(x);
    const float t = x - static_cast<float>(idx);
    if constexpr (Ch == 1) {
      const float a = src[idx], b = src[idx + 1];
      const float s = a + (b - a) * t;
      out[2 * i] += s * gl;
      out[2 * i + 1] += s * gr;
    } else {
      const float* f = src + 2 * idx;
      out[2 * i] += (f[0] + (f[2] - f[0]) * t) * gl;
      out[2 * i + 1] += (f[1] + (f[3] - f[1]) * t) * gr;
    }
  }
}

template <int Ch>
void StreamScalar(const float* src, float* out, int32_t from, int32_t count, float gl, float gr) {
  for (int32_t i = from; i < count; ++i) {
    // The right index is i for mono, the same sample as the left, and 2 * i + 1 for stereo.
    out[2 * i] += src[Ch * i] * gl;
    out[2 * i + 1] += src[Ch * i + Ch - 1] * gr;
  }
}

// Drops the from argument to fit MixStreamFn.
template <int Ch>
void StreamBaseline(const float* src, float* out, int32_t count, float gl, float gr) {
  StreamScalar<Ch>(src, out, 0, count, gl, gr);
}

template <int Ch>
void Baseline(const float* src, float x0, float step, float* out, int32_t count, float gl, float gr) {
  RunScalar<Ch>(src, x0, step, out, 0, count, gl, gr);
}

#if defined(__x86_64__) || defined(__i386__)
// The target attributes below let these functions use AVX2 without building the whole program for
// it, so they may run only after the processor check.
#define KORVA_MIX_AVX2 1

// Adds L and R (eight frames each) into out as L0 R0 L1 R1 ...
__attribute__((target("avx2"))) inline void AddInterleaved(float* out, __m256 l, __m256 r) {
  // Unpacking works within each 128-bit half, so the frames come out split and need the permutes:
  // 0x20 joins the low halves into frames 0 to 3, 0x31 the high halves into 4 to 7.
  const __m256 lo = _mm256_unpacklo_ps(l, r);  // frames 0 1 | 4 5
  const __m256 hi = _mm256_unpackhi_ps(l, r);  // frames 2 3 | 6 7
  _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_permute2f128_ps(lo, hi, 0x20)));
  _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_permute2f128_ps(lo, hi, 0x31)));
}

template <int Ch>
__attribute__((target("avx2"))) void Avx2(const float* src, float x0, float step, float* out, int32_t count, float gl,
                                          float gr) {
  const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 vx0 = _mm256_set1_ps(x0), vstep = _mm256_set1_ps(step);
  const __m256 vgl = _mm256_set1_ps(gl), vgr = _mm256_set1_ps(gr);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 fi = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(i)), lane);  // exact: i < 2^24
    const __m256 x = _mm256_add_ps(vx0, _mm256_mul_ps(fi, vstep));
    // Truncates like the scalar cast, so index and weight agree with RunScalar.
    const __m256i idx = _mm256_cvttps_epi32(x);
    const __m256 t = _mm256_sub_ps(x, _mm256_cvtepi32_ps(idx));
    if constexpr (Ch == 1) {
      const __m256 a = _mm256_i32gather_ps(src, idx, 4);
      const __m256 b = _mm256_i32gather_ps(src + 1, idx, 4);
      // Multiply and add stay separate; a fused form would round once instead of twice and give
      // different samples.
      const __m256 s = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
      AddInterleaved(out + 2 * i, _mm256_mul_ps(s, vgl), _mm256_mul_ps(s, vgr));
    } else {
      // A stereo frame takes two floats, so the index doubles. Offsets 0 and 2 are this and the
      // next left sample, 1 and 3 the right ones.
      const __m256i at = _mm256_add_epi32(idx, idx);
      const __m256 la = _mm256_i32gather_ps(src, at, 4), lb = _mm256_i32gather_ps(src + 2, at, 4);
      const __m256 ra = _mm256_i32gather_ps(src + 1, at, 4), rb = _mm256_i32gather_ps(src + 3, at, 4);
      const __m256 l = _mm256_add_ps(la, _mm256_mul_ps(_mm256_sub_ps(lb, la), t));
      const __m256 r = _mm256_add_ps(ra, _mm256_mul_ps(_mm256_sub_ps(rb, ra), t));
      AddInterleaved(out + 2 * i, _mm256_mul_ps(l, vgl), _mm256_mul_ps(r, vgr));
    }
  }
  // For 19 frames the loop covers 0 to 15 and this covers 16 to 18.
  RunScalar<Ch>(src, x0, step, out, i, count, gl, gr);
}

template <int Ch>
__attribute__((target("avx2"))) void StreamAvx2(const float* src, float* out, int32_t count, float gl, float gr) {
  const __m256 vgl = _mm256_set1_ps(gl), vgr = _mm256_set1_ps(gr);
  // Stereo input is already interleaved like the output, so alternating gains replace the
  // unpacking.
  const __m256 pair = _mm256_setr_ps(gl, gr, gl, gr, gl, gr, gl, gr);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    if constexpr (Ch == 1) {
      const __m256 s = _mm256_loadu_ps(src + i);
      AddInterleaved(out + 2 * i, _mm256_mul_ps(s, vgl), _mm256_mul_ps(s, vgr));
    } else {
      float* o = out + 2 * i;
      _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(_mm256_loadu_ps(src + 2 * i), pair)));
      _mm256_storeu_ps(o + 8,
                       _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_mul_ps(_mm256_loadu_ps(src + 2 * i + 8), pair)));
    }
  }
  StreamScalar<Ch>(src, out, i, count, gl, gr);
}
#endif

}  // namespace

// Any count other than 1 selects the stereo form, so callers must pass only 1 or 2.
MixStreamFn MixStreamBaseline(int32_t channels) { return channels == 1 ? &StreamBaseline<1> : &StreamBaseline<2>; }

MixStreamFn MixStreamKernel(int32_t channels) {
#ifdef KORVA_MIX_AVX2
  // A static local, so the processor is queried only on the first call.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return channels == 1 ? &StreamAvx2<1> : &StreamAvx2<2>;
#endif
  return MixStreamBaseline(channels);
}

MixRunFn MixRunBaseline(int32_t channels) { return channels == 1 ? &Baseline<1> : &Baseline<2>; }

MixRunFn MixRunKernel(int32_t channels) {
#ifdef KORVA_MIX_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return channels == 1 ? &Avx2<1> : &Avx2<2>;
#endif
  // Reached without AVX2 and on processors other than x86.
  return MixRunBaseline(channels);
}

}  // namespace korva::dx
