#pragma once
#include <array>
#include <cstdint>
#include <type_traits>

#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

using dx::D3DCOLORVALUE;
using dx::D3DLIGHT7;
using dx::D3DLVERTEX;
using dx::D3DMATERIAL7;
using dx::D3DMATRIX;
using dx::D3DTLVERTEX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;

/// One element of GLOB::Lights (used by the mesh class).
struct LightSlot {
  /// True while the light is switched on.
  rt::Boolean Enabled = rt::False;
  /// The light's record.
  D3DLIGHT7 Light;
};

/// One element of GLOB::Materials (used by the mesh class).
struct MaterialSlot {
  /// The material's record.
  D3DMATERIAL7 Material;
};

// Shared builders of platform records and matrix helpers; module data is per host thread.
namespace GLOB {

/// 3.14598745148/180 as a float (not pi: results depend on it).
inline constexpr float DegreeFactor = static_cast<float>(3.14598745148 / 180.0);

/// (x, y, z); the Variant form raises 13 for a non-numeric argument.
///@{
D3DVECTOR MakeVec3(float x, float y, float z);
D3DVECTOR MakeVec3V(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z);
///@}
/// Vertex records from Variant fields; a non-numeric field raises 13. The lit and screen forms
/// take the colour as the specular colour too; a screen vertex has rhw 0.5.
///@{
D3DVERTEX MakeVertex8(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z, const rt::Variant& nx,
                      const rt::Variant& ny, const rt::Variant& nz, const rt::Variant& tu, const rt::Variant& tv);
D3DLVERTEX MakeLitVertex(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z, const rt::Variant& color,
                         const rt::Variant& tu, const rt::Variant& tv);
D3DTLVERTEX MakeScreenVertex(const rt::Variant& sx, const rt::Variant& sy, const rt::Variant& sz,
                             const rt::Variant& color, const rt::Variant& tu, const rt::Variant& tv);
///@}
/// Rounds each side above 2 up to a power of two, at most 256.
void RoundUpPow2(int32_t& width, int32_t& height);
/// (r, g, b, a); a non-numeric argument raises 13.
D3DCOLORVALUE MakeColorValue(const rt::Variant& r, const rt::Variant& g, const rt::Variant& b, const rt::Variant& a);
/// a + b.
D3DVECTOR Vec3Add(const D3DVECTOR& a, const D3DVECTOR& b);
/// v · s.
D3DVECTOR Vec3Scale(const D3DVECTOR& v, float s);
/// m = the identity.
void Mat4Identity(D3DMATRIX& m);
/// m rotated by ax, ay, az degrees (the module's DegreeFactor), or translated: the builders
/// below with the module's Scratch.
///@{
D3DMATRIX Mat4RotateDeg(const D3DMATRIX& m, float ax, float ay, float az);
D3DMATRIX Mat4Translate(const D3DMATRIX& m, float x, float y, float z);
///@}
/// Returns b·a: the second argument on the left.
D3DMATRIX Mat4Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
/// m scaled, with the module's Scratch.
D3DMATRIX Mat4Scale(const D3DMATRIX& m, float sx, float sy, float sz);
/// The rotation, translation and scaling builders with a given scratch matrix (and, for the
/// rotation, degree factor): the module's own use Scratch and DegreeFactor, the classes keep theirs.
/// The scratch matrix is left holding the last factor built.
///@{
D3DMATRIX RotateDegWith(D3DMATRIX& scratch, float degreeFactor, const D3DMATRIX& m, float ax, float ay, float az);
D3DMATRIX TranslateWith(D3DMATRIX& scratch, const D3DMATRIX& m, float x, float y, float z);
D3DMATRIX ScaleWith(D3DMATRIX& scratch, const D3DMATRIX& m, float sx, float sy, float sz);
///@}
/// A copy of v.
D3DVECTOR Vec3Copy(const D3DVECTOR& v);
/// The position part of a vertex record (the vector fields come first in the record). A template,
/// so that a braced vector such as Vec3Copy({1, 2, 3}) still picks the vector form.
template <class V>
  requires std::is_same_v<V, D3DVERTEX> || std::is_same_v<V, D3DLVERTEX>
D3DVECTOR Vec3Copy(const V& v) {
  return D3DVECTOR{v.x, v.y, v.z};
}

/// Module tables, one set per host thread.
///@{
extern thread_local std::array<LightSlot, 33> Lights;
extern thread_local std::array<MaterialSlot, 101> Materials;
///@}
/// The scratch matrix of the module.
extern thread_local D3DMATRIX Scratch;

}  // namespace GLOB
}  // namespace korva
#pragma GCC visibility pop
