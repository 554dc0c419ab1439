// Vertex stage: the baseline (SSE2) kernels and the choice between them and the AVX2 ones.
#include "platform/dx/raster/VertexKernels.hpp"

namespace korva::dx::raster::detail {

namespace sse2 {
void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out) {
  VertexStage<Sse2>::Process(vc, data, first, count, out);
}
}  // namespace sse2

void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out) {
  if (ActiveIsa() == Isa::Avx2)
    avx2::ProcessVertices(vc, data, first, count, out);
  else
    sse2::ProcessVertices(vc, data, first, count, out);
}

}  // namespace korva::dx::raster::detail
