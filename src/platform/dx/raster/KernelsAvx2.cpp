// Pipeline kernels (vertex and pixel stages) for processors with AVX2, eight lanes wide. Only
// this file is built for AVX2 (CMakeLists.txt sets its instruction set; the library's baseline
// stays SSE2); Shade.cpp and Vertex.cpp pick these kernels when the processor has the
// instructions. FMA stays off: fused products would round differently from the baseline kernels.
#include "platform/dx/raster/FastFill.hpp"
#include "platform/dx/raster/ShadeKernels.hpp"
#include "platform/dx/raster/VertexKernels.hpp"

namespace korva::dx::raster::detail::avx2 {

void ChooseFunctions(DrawCtx& c) { ShadeStage<Avx2>::ChooseFunctions(c); }

void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out) {
  VertexStage<Avx2>::Process(vc, data, first, count, out);
}

void FastFillFor(DrawCtx& c) {
  const auto k = FastFill<Avx2>::For(c);
  if (!k.shade) return;
  c.shadeFn = k.shade;
  c.rasterFn = k.raster;
  c.rasterPairFn = k.pair;
}

}  // namespace korva::dx::raster::detail::avx2
