#pragma once
// What the emitter's set-ups and steps share: render states by number, the 16-bit index
// bounds, array re-basing and the closing of a pass. Internal to the particle sources.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/runtime/Array.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::particle {

enum : int32_t {
  RS_ZWRITEENABLE = 14,
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_DITHERENABLE = 26,
  RS_ALPHABLENDENABLE = 27,
  RS_ALPHATESTENABLE = 15,
  RS_SPECULARENABLE = 29,
  RS_LIGHTING = 137,
  RS_AMBIENT = 139,
};
enum : int32_t { BLEND_ONE = 2, BLEND_INVSRCCOLOR = 4 };
inline constexpr int32_t kTrue = -1;

/// Num - 1 formed as a 16-bit integer: -32768 has none.
inline int16_t LastIndex(int16_t num) {
  if (num == INT16_MIN) rt::Raise(rt::errOverflow);
  return static_cast<int16_t>(num - 1);
}

/// Resizes `a` to lb..ub keeping every record whose index lies in both ranges, also when the
/// lower bound changes (an earlier style may have left another one).
template <class T>
void ResizeKeeping(rt::Array<T>& a, int32_t lb, int32_t ub) {
  if (!a.IsDimensioned() || a.LBound() == lb) {
    a.ReDimPreserve(lb, ub);
    return;
  }
  rt::Array<T> fresh(lb, ub);
  const int32_t lo = std::max(lb, a.LBound()), hi = std::min(ub, a.UBound());
  for (int32_t i = lo; i <= hi; ++i) fresh(i) = a(i);
  a = std::move(fresh);
}

/// Runs one closing statement. On the failure path every statement is tried and its own error
/// dropped, so that the error that ended the pass is the one that reaches the host.
template <class Step>
void CloseStep(bool failing, Step&& step) {
  if (!failing) {
    step();
    return;
  }
  try {
    step();
  } catch (const rt::Error&) {
  }
}

/// A pass whose closing restores the device also when its body fails part-way: the host's
/// frame goes on with its own view and blending, and then receives the error.
template <class Body, class Closing>
void RunPass(Body&& body, Closing&& closing) {
  try {
    body();
  } catch (const rt::Error&) {
    closing(true);
    throw;
  }
  closing(false);
}

}  // namespace korva::particle
