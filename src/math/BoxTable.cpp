/*
 * Builds a box from a corner table in which each entry picks the low or high bound per axis; a
 * tile factor is converted only for corners that use it, and others get 0.
 */
#include "math/BoxTable.hpp"

namespace korva::BoxTable {

void Fill(const dx::DirectX7& dx, rt::Array<dx::D3DVERTEX>& vertices, const dx::D3DVECTOR& lo,
          const dx::D3DVECTOR& hi, const rt::Variant& tileX, const rt::Variant& tileY) {
  vertices.ReDimPreserve(0, kVertexCount - 1);
  for (int32_t i = 0; i < kVertexCount; ++i) {
    const Corner& c = kCorners[static_cast<size_t>(i)];
    float tu = c.tu ? tileX.ToSingle() : 0.0f;
    float tv = c.tv ? tileY.ToSingle() : 0.0f;
    dx.CreateD3DVertex(c.hx ? hi.x : lo.x, c.hy ? hi.y : lo.y, c.hz ? hi.z : lo.z, c.nx, c.ny, c.nz, tu, tv,
                       vertices(i));
  }
}

}  // namespace korva::BoxTable
