#pragma once
// The mixer's inner loop: a run of output frames read from a source by linear interpolation,
// added into the stereo mix with one gain per channel. The frame read for output frame i sits
// at x0 + i * step source frames (float, relative to `src`); the caller keeps every read
// (index + 1) inside the source. The AVX2 form (picked when the processor has it) computes the
// same floats in the same order, so both give the same samples.
#include <cstdint>

namespace korva::dx {

// `channels` 1 (mono source to both sides) or 2 (left to left, right to right).
using MixRunFn = void (*)(const float* src, float x0, float step, float* out, int32_t count, float gl, float gr);
MixRunFn MixRunKernel(int32_t channels);
MixRunFn MixRunBaseline(int32_t channels);  // for tests: the form without AVX2

// A run already at the output rate: frame i of `src` added into out with the channel gains.
using MixStreamFn = void (*)(const float* src, float* out, int32_t count, float gl, float gr);
MixStreamFn MixStreamKernel(int32_t channels);
MixStreamFn MixStreamBaseline(int32_t channels);

}  // namespace korva::dx
