/*
 * Stateless vector arithmetic: components are widened from float to double, combined, and narrowed
 * by StoreSingle. The simple procedures round once per component, at the end. Transform_Coord
 * rounds twice, before and after its divide, and is the one procedure that can decline to give a
 * result.
 */
#include "math/VectorProcs.hpp"

#include <cmath>

#include "platform/runtime/Numeric.hpp"

namespace korva::VectorProcs {

using dx::D3DVECTOR;
using rt::StoreSingle;

float V_Distance(const D3DVECTOR& a, const D3DVECTOR& b) {
  // The square of a float difference fits easily in a double, so only the final length can leave
  // the float range.
  double dy = double(b.y) - a.y, dx = double(b.x) - a.x, dz = double(b.z) - a.z;
  return StoreSingle(std::sqrt(dy * dy + dx * dx + dz * dz));
}

D3DVECTOR V_Add(const D3DVECTOR& a, const D3DVECTOR& b) {
  return D3DVECTOR{StoreSingle(double(a.x) + b.x), StoreSingle(double(a.y) + b.y), StoreSingle(double(a.z) + b.z)};
}

D3DVECTOR V_Subtract(const D3DVECTOR& a, const D3DVECTOR& b) {
  return D3DVECTOR{StoreSingle(double(a.x) - b.x), StoreSingle(double(a.y) - b.y), StoreSingle(double(a.z) - b.z)};
}

D3DVECTOR V_Scale(const D3DVECTOR& a, float s) {
  return D3DVECTOR{StoreSingle(double(a.x) * s), StoreSingle(double(a.y) * s), StoreSingle(double(a.z) * s)};
}

D3DVECTOR V_Middle(const D3DVECTOR& a, const D3DVECTOR& b) {
  return D3DVECTOR{StoreSingle((double(a.x) + b.x) / 2.0), StoreSingle((double(a.y) + b.y) / 2.0),
                   StoreSingle((double(a.z) + b.z) / 2.0)};
}

// With all angles 0 and dist 2 the offset is (2, 0, 0), since only x uses a cosine.
D3DVECTOR Polar_Offset(const D3DVECTOR& origin, const D3DVECTOR& angles, float dist) {
  return D3DVECTOR{StoreSingle(origin.x + double(dist) * std::cos(double(angles.x))),
                   StoreSingle(origin.y + double(dist) * std::sin(double(angles.y))),
                   StoreSingle(origin.z + double(dist) * std::sin(double(angles.z)))};
}

bool Transform_Coord(D3DVECTOR& dest, const D3DVECTOR& src, const dx::D3DMATRIX& m, double minW) {
  const double x = src.x, y = src.y, z = src.z;
  // src is a row vector with w = 1. All four sums finish before dest is written, which is what
  // lets dest be src.
  const float xp = StoreSingle(x * m.m11 + y * m.m21 + z * m.m31 + m.m41);
  const float yp = StoreSingle(x * m.m12 + y * m.m22 + z * m.m32 + m.m42);
  const float zp = StoreSingle(x * m.m13 + y * m.m23 + z * m.m33 + m.m43);
  const float w = StoreSingle(x * m.m14 + y * m.m24 + z * m.m34 + m.m44);
  // The magnitude is tested, so a negative w of sufficient size still divides.
  if (std::fabs(double(w)) < minW) return false;
  dest = D3DVECTOR{StoreSingle(double(xp) / w), StoreSingle(double(yp) / w), StoreSingle(double(zp) / w)};
  return true;
}

}  // namespace korva::VectorProcs
