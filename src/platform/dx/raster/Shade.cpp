// Pixel stage: the baseline (SSE2) kernels, and the choice between them and the AVX2 ones
// (KernelsAvx2.cpp) by what the processor has.
#include <atomic>
#include <cstdlib>

#include "platform/dx/raster/FastFill.hpp"
#include "platform/dx/raster/ShadeKernels.hpp"

namespace korva::dx::raster::detail {

namespace sse2 {
void ChooseFunctions(DrawCtx& c) { ShadeStage<Sse2>::ChooseFunctions(c); }
}  // namespace sse2

namespace {

// The static inside the function is built on the first call, so the choice starts as BestIsa()
// without depending on static initialisation order.
std::atomic<Isa>& Chosen() {
  static std::atomic<Isa> isa{BestIsa()};
  return isa;
}

// Only the variable's presence counts, even with an empty value, and it is read once; later
// changes go through UseFastFill.
std::atomic<bool>& FastFillOn() {
  static std::atomic<bool> on{std::getenv("KORVA_NO_FAST_FILL") == nullptr};
  return on;
}

}  // namespace

Isa BestIsa() {
  static const Isa best = [] {
    __builtin_cpu_init();
    // Every extension KernelsAvx2.cpp is built with.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2")
               ? Isa::Avx2
               : Isa::Baseline;
  }();
  return best;
}

// Returns the previous setting, so a caller can restore it.
bool UseFastFill(bool on) { return FastFillOn().exchange(on); }
bool FastFillActive() { return FastFillOn().load(std::memory_order_relaxed); }

namespace sse2 {
void FastFillFor(DrawCtx& c) {
  const auto k = FastFill<Sse2>::For(c);
  // Without a kernel for this draw, the functions already chosen stay in place.
  if (!k.shade) return;
  c.shadeFn = k.shade;
  c.rasterFn = k.raster;
}
}  // namespace sse2

Isa ActiveIsa() { return Chosen().load(std::memory_order_relaxed); }

Isa UseIsa(Isa isa) {
  // Asking for Avx2 on a processor without it selects Baseline; the return value is the previous
  // choice.
  if (isa == Isa::Avx2 && BestIsa() != Isa::Avx2) isa = Isa::Baseline;
  return Chosen().exchange(isa);
}

void ChooseFunctions(DrawCtx& c) {
  for (int i = 0; i < c.nStages; ++i) {
    StageCtx& st = c.st[i];
    const SamplerCtx& s = st.s;
    // With equal min and mag filters and a single level, the level of detail cannot change the
    // result, even if a mip filter is set.
    st.needLod = st.sample && st.uPlane >= 0 &&
                 !(s.min == s.mag && (s.mip == tfilter::MIP_NONE || s.levels <= 1));
  }
  // Read once, so a concurrent UseIsa cannot mix the two sets within one draw.
  const bool avx = Chosen().load(std::memory_order_relaxed) == Isa::Avx2;
  if (avx)
    avx2::ChooseFunctions(c);
  else
    sse2::ChooseFunctions(c);
  // Cleared before the fast fill is tried, since sse2::FastFillFor may return without writing
  // shadeFn.
  c.shadeFn = nullptr;
  c.rasterPairFn = nullptr;
  if (FastFillOn().load(std::memory_order_relaxed)) {
    if (avx)
      avx2::FastFillFor(c);
    else
      sse2::FastFillFor(c);
  }
}

}  // namespace korva::dx::raster::detail
