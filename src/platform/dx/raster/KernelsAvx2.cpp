// Pipeline kernels (vertex and pixel stages) for processors with AVX2, eight lanes wide. Only
// this file is built for AVX2 (CMakeLists.txt sets its instruction set; the library's baseline
// stays SSE2); Shade.cpp and Vertex.cpp pick these kernels when the processor has the
// instructions. FMA stays off: fused products would round differently from the baseline kernels.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/dx/raster/Pipeline.hpp"

#define KORVA_RASTER_LANES 8
#define KORVA_RASTER_ISA avx2
#include "platform/dx/raster/ShadeKernels.inc"
#include "platform/dx/raster/VertexKernels.inc"
#undef KORVA_RASTER_ISA
#undef KORVA_RASTER_LANES
