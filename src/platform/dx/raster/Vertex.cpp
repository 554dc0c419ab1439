// Vertex stage: the baseline (SSE2) kernels and the choice between them and the AVX2 ones.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/dx/raster/Pipeline.hpp"

#define KORVA_RASTER_LANES 4
#define KORVA_RASTER_ISA sse2
#include "platform/dx/raster/VertexKernels.inc"
#undef KORVA_RASTER_ISA
#undef KORVA_RASTER_LANES

namespace korva::dx::raster::detail {

void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out) {
  if (ActiveIsa() == Isa::Avx2)
    avx2::ProcessVertices(vc, data, first, count, out);
  else
    sse2::ProcessVertices(vc, data, first, count, out);
}

}  // namespace korva::dx::raster::detail
