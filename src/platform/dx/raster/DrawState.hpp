#pragma once
// The draw-state builder: turns the device's raw states into the contexts of the vertex stage,
// the set-up and the pixel stage, one function per stage of the pipeline.
#include <cstdint>
#include <vector>

#include "platform/dx/raster/Pipeline.hpp"

namespace korva::dx::raster::detail {

// Everything a draw needs, derived once from the device state.
struct DrawSetup {
  DrawCtx c;
  VertexCtx v;
  ScreenMap m;
};

// Returns DD_OK with `drawable` false when the draw can touch no pixel; `lights` keeps the
// draw's enabled lights (d.v points into it).
int32_t BuildDraw(const DeviceState& s, const RenderTarget& t, uint32_t fvfCode, std::vector<LightV>& lights,
                  DrawSetup& d, bool& drawable);

// WORLD * VIEW, WORLD * VIEW * PROJECTION and the normal matrix (when lit normals read it): all
// of a draw's setup that depends on the world transform. v's layout and lighting are set.
void SetTransforms(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection, VertexCtx& v);

// A view the pipeline can read or write: pixels, a size and a pitch that holds a row.
bool UsableView(const win::PixelView& v);

// out = a * b in row-major order (sums in double).
void Mul(const D3DMATRIX& a, const D3DMATRIX& b, float* out);
D3DMATRIX FromArray(const float* m);

}  // namespace korva::dx::raster::detail
