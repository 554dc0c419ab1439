// The sky sphere: the strip is built once by InitSPhere; Render computes nothing per vertex
// and draws the whole sky with one call.
#include "scenery/cKorva_Sphere.hpp"

#include <cmath>

#include "math/GLOB.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::StoreSingle;
using rt::Variant;

namespace {

constexpr int32_t kCullNone = 1;

// Rings (and segments) of each quality; 0 for any other value.
int32_t RingsOf(Korva_SPHERE_QUALITY q) {
  switch (q) {
    case LOW_QUALITY: return 10;
    case NORMAL_QUALITY: return 15;
    case HIGH_QUALITY: return 20;
    case SMOOTH_QUALITY: return 28;
    // A count of 0 gives no vertices, and rt::Div in Build_SphereStrip then raises, so InitSPhere
    // does not return normally for such a quality.
    default: return 0;
  }
}

}  // namespace

void cKorva_Sphere::Set_Position(const Variant& X, const Variant& Y, const Variant& z) {
  SpherePosition = GLOB::MakeVec3V(X, Y, z);
}

void cKorva_Sphere::Set_Rotation(const Variant& X, const Variant& Y, const Variant& z) {
  SphereRotation = GLOB::MakeVec3V(X, Y, z);
}

void cKorva_Sphere::Set_Scale(const Variant& X, const Variant& Y, const Variant& z) {
  SphereScale = GLOB::MakeVec3V(X, Y, z);
}

rt::Boolean cKorva_Sphere::InitSPhere(const rt::Ref<korva_DX7>& DXengine, const std::string& TexTurefile,
                                      Korva_SPHERE_QUALITY Quality, float BaseXscale, float BaseYscale,
                                      float BaseZscale) {
  // An empty name keeps the texture of an earlier call, if there was one. HasTexture is set after
  // the texture is created, so a load that raises does not turn it on.
  if (!TexTurefile.empty()) {
    SphereTexture = DXengine->CreateTextureEX(TexTurefile, 256, 256);
    HasTexture = rt::True;
  }
  const int32_t rings = RingsOf(Quality);
  // Scale and position are reset on each call, so a host's own placement must follow InitSPhere.
  Set_Scale(1, 1, 1);
  Set_Position(0, 0, 0);
  Build_SphereStrip(rings, rings, BaseXscale, BaseYscale, BaseZscale);
  return SphereVertexCount > 0 ? rt::True : rt::False;
}

// Per ring the strip takes segments + 1 vertex pairs: the last pair repeats the place of the first
// at the other end of the texture, which closes the seam. With 10 rings and segments that is 2 *
// 10 * 11 = 220 vertices.
void cKorva_Sphere::Build_SphereStrip(int32_t rings, int32_t segments, float bx, float by, float bz) {
  SphereVertexCount = 2 * rings * (segments + 1);
  if (SphereVertexCount > 0)
    SphereVertices.ReDim(0, SphereVertexCount - 1);
  else
    SphereVertices.Erase();
  const float dt = StoreSingle(rt::Div(3.14159265, rings));
  const float dp = StoreSingle(rt::Div(6.2831853, segments));
  int32_t n = 0;
  auto vertex = [&](int32_t ring, int32_t s) {
    const double t = ring * double(dt), p = s * double(dp);
    const D3DVECTOR normal{StoreSingle(std::sin(t) * std::sin(p)), StoreSingle(std::cos(t)),
                           StoreSingle(std::sin(t) * std::cos(p))};
    D3DVERTEX& v = SphereVertices(n++);
    v.x = StoreSingle(double(normal.x) * bx);
    // y is the polar axis and is stretched by bz, while z is stretched by by; the normal stays
    // that of the unit sphere.
    v.y = StoreSingle(std::cos(t) * bz);
    v.z = StoreSingle(double(normal.z) * by);
    v.nx = normal.x, v.ny = normal.y, v.nz = normal.z;
    v.tu = StoreSingle(-double(s) / segments);
    v.tv = StoreSingle(double(ring) / rings);
  };
  // One strip can hold the whole sphere because ring r ends at the point where ring r + 1 begins:
  // the joining triangles have practically no area. The even vertex count per ring keeps the
  // winding the same from ring to ring.
  for (int32_t r = 0; r < rings; ++r)
    for (int32_t s = 0; s <= segments; ++s) {
      vertex(r, s);
      vertex(r + 1, s);
    }
}

void cKorva_Sphere::Render(const rt::Ref<korva_DX7>& DXengine, rt::Boolean ForceDomeSky) {
  bool culled = false;
  int32_t cull = 0;
  try {
    const auto dev = DXengine->D3D_DEV();
    if (HasTexture == rt::True) dev->SetTexture(0, SphereTexture);
    if (ForceDomeSky == rt::True) {
      cull = dev->GetRenderState(dx::D3DRENDERSTATE_CULLMODE);
      // Set only once the old mode has been read, so neither restore below can write a value that
      // was never fetched.
      culled = true;
      dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, kCullNone);
    }
    DXengine->CLearMATRIX();
    DXengine->OBJECT_Scale_MOV(SphereScale.x, SphereScale.y, SphereScale.z, SpherePosition.x, SpherePosition.y,
                               SpherePosition.z);
    dev->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_VERTEX, SphereVertices, SphereVertexCount, 0);
    DXengine->CLearMATRIX();
    if (culled) dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, cull);
  } catch (const rt::Error&) {
    // Leave the device as the host had it; a second failure here must not hide the first.
    try {
      if (culled) DXengine->D3D_DEV()->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, cull);
    } catch (const rt::Error&) {
    }
    // Has its own try block, so a failed cull restore does not skip the matrix reset.
    try {
      DXengine->CLearMATRIX();
    } catch (const rt::Error&) {
    }
    // The inner handlers have finished by now, so this rethrows the first error.
    throw;
  }
}

}  // namespace korva
