#pragma once
#include "platform/dx/D3DTypes.hpp"

namespace korva {

// Small vector procedures that the collision, model, particle and terrain classes all carry.
// Each component is computed in double and stored as a float; a component beyond the float
// range raises 6. Arguments are never changed.
namespace VectorProcs {

/// sqrt((b.y - a.y)^2 + (b.x - a.x)^2 + (b.z - a.z)^2)
float V_Distance(const dx::D3DVECTOR& a, const dx::D3DVECTOR& b);
dx::D3DVECTOR V_Add(const dx::D3DVECTOR& a, const dx::D3DVECTOR& b);
dx::D3DVECTOR V_Subtract(const dx::D3DVECTOR& a, const dx::D3DVECTOR& b);
dx::D3DVECTOR V_Scale(const dx::D3DVECTOR& a, float s);
/// (a + b) / 2, component by component.
dx::D3DVECTOR V_Middle(const dx::D3DVECTOR& a, const dx::D3DVECTOR& b);
/// origin + dist·(cos angles.x, sin angles.y, sin angles.z); angles in radians, each
/// component independent of the others.
dx::D3DVECTOR Polar_Offset(const dx::D3DVECTOR& origin, const dx::D3DVECTOR& angles, float dist);
/// dest = src·m divided by w, each part rounded to a float first; false (dest untouched) when
/// |w| < minW. dest may be src.
bool Transform_Coord(dx::D3DVECTOR& dest, const dx::D3DVECTOR& src, const dx::D3DMATRIX& m, double minW);

}  // namespace VectorProcs
}  // namespace korva
