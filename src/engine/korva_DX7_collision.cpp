// Collision tests of the engine against the host's vertex arrays and vectors.
#include <cmath>
#include <cstdint>

#include "engine/korva_DX7.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;

namespace {

D3DVECTOR PositionOf(const D3DVERTEX& v) { return D3DVECTOR{v.x, v.y, v.z}; }
D3DVECTOR PositionOf(const D3DLVERTEX& v) { return D3DVECTOR{v.x, v.y, v.z}; }

// Distance in the ground plane (y ignored).
double DistXZ(const D3DVECTOR& a, const D3DVECTOR& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dz = static_cast<double>(a.z) - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Walks the array as separate segments (i, i + 1), two vertices per step; an odd last vertex
// is ignored.
template <class V, class Near>
rt::Boolean SegmentScan(const rt::Array<V>& verts, const D3DVECTOR& p, Near&& nearTest) {
  const int32_t lb = verts.LBound(), ub = verts.UBound();
  // The 64-bit index keeps i += 2 from overflowing near the top of the int32 range. With bounds 0
  // to 4 the pairs are (0, 1) and (2, 3).
  for (int64_t i = lb; i <= static_cast<int64_t>(ub) - 1; i += 2) {
    const D3DVECTOR a = PositionOf(verts(static_cast<int32_t>(i)));
    const D3DVECTOR b = PositionOf(verts(static_cast<int32_t>(i + 1)));
    const double A = DistXZ(p, a), B = DistXZ(p, b), C = DistXZ(a, b);
    // The sum of two distances is compared with the square of the length.
    if (A + B < C * C) {
      // A zero-length segment does not get this far, since A + B < 0 cannot hold, so
      // SegmentNearTest is spared a division by zero. A miss comes back as an empty Variant, hence
      // the IsEmpty test before the conversion.
      const rt::Variant r = nearTest(rt::Variant(A), rt::Variant(B), rt::Variant(C));
      if (!r.IsEmpty() && r.ToDouble() == 1) return rt::True;
    }
  }
  return rt::False;
}

}  // namespace

// Returns True at the first triangle RayCollision reports as missed, including one parallel to the
// ray; False means that every triangle was hit. The vertices are read in threes with no bound test
// here, so the array must hold whole triangles.
rt::Boolean korva_DX7::ISnot_Colision(const rt::Array<D3DVERTEX>& OBJvert, const D3DVECTOR& origine,
                                      const D3DVECTOR& Direction) {
  const int32_t lb = OBJvert.LBound(), ub = OBJvert.UBound();
  for (int64_t i = lb; i <= ub; i += 3) {
    const D3DVECTOR v0 = PositionOf(OBJvert(static_cast<int32_t>(i)));
    const D3DVECTOR v1 = PositionOf(OBJvert(static_cast<int32_t>(i + 1)));
    const D3DVECTOR v2 = PositionOf(OBJvert(static_cast<int32_t>(i + 2)));
    double T = 0, U = 0, v = 0;
    if (RayCollision(origine, Direction, v0, v1, v2, T, U, v) == 0) return rt::True;
  }
  return rt::False;
}

// Takes the first two vertices of each group of four as a line and expresses y and z as functions
// of x. For (0, 0, 0) to (2, 4, 6) the slopes are 2 and 3, so at x = 1 the line has y = 2 and z =
// 3. Matching either one is enough, and the line is not cut off at its two vertices.
rt::Boolean korva_DX7::COLISON_on(const rt::Array<D3DVERTEX>& OBJvert, const D3DVECTOR& origine) {
  const int32_t lb = OBJvert.LBound(), ub = OBJvert.UBound();
  for (int64_t i = lb; i <= ub; i += 4) {
    const D3DVECTOR p1 = PositionOf(OBJvert(static_cast<int32_t>(i)));
    const D3DVECTOR p2 = PositionOf(OBJvert(static_cast<int32_t>(i + 1)));
    // Zero when both vertices share the same x; the outcome then rests with rt::Div.
    const double run = static_cast<double>(p2.x) - p1.x;
    const float slopeY = rt::StoreSingle(rt::Div(static_cast<double>(p2.y) - p1.y, run));
    const float interceptY = rt::StoreSingle(static_cast<double>(p1.y) - static_cast<double>(p1.x) * slopeY);
    const float slopeZ = rt::StoreSingle(rt::Div(static_cast<double>(p2.z) - p1.z, run));
    const float interceptZ = rt::StoreSingle(static_cast<double>(p1.z) - static_cast<double>(p1.x) * slopeZ);
    const float lineY = rt::StoreSingle(static_cast<double>(slopeY) * origine.x + interceptY);
    const float lineZ = rt::StoreSingle(static_cast<double>(slopeZ) * origine.x + interceptZ);
    // Exact equality, no tolerance.
    if (lineY == origine.y || lineZ == origine.z) return rt::True;
  }
  return rt::False;
}

// True when SegmentNearTest accepts a segment for the point. All distances come from DistXZ, so
// the heights of the point and the vertices play no part.
rt::Boolean korva_DX7::Colision_VERTEX(const rt::Array<D3DVERTEX>& OBJvert, const D3DVECTOR& POSme) {
  return SegmentScan(OBJvert, POSme, [this](const rt::Variant& a, const rt::Variant& b, const rt::Variant& c) {
    return SegmentNearTest(a, b, c);
  });
}

rt::Boolean korva_DX7::Colision_LVERTEX(const rt::Array<D3DLVERTEX>& OBJvert, const D3DVECTOR& POSme) {
  return SegmentScan(OBJvert, POSme, [this](const rt::Variant& a, const rt::Variant& b, const rt::Variant& c) {
    return SegmentNearTest(a, b, c);
  });
}

// Ray and triangle test after Möller and Trumbore. On a hit the point is orig + T * Dir, and U and
// v are the weights of Vert1 and Vert2. For the triangle (0,0,0), (1,0,0), (0,1,0) and a ray from
// (0.25, 0.25, -1) along (0,0,1), det is -1, U and v are 0.25 and T is 1. T is not tested, so a
// triangle behind the origin also counts as a hit.
uint8_t korva_DX7::RayCollision(const D3DVECTOR& orig, const D3DVECTOR& Dir, const D3DVECTOR& vert0,
                                const D3DVECTOR& Vert1, const D3DVECTOR& Vert2, double& T, double& U, double& v) {
  const dx::DirectX7& root = *DX_7();
  D3DVECTOR e1, e2, p, s, q;
  root.VectorSubtract(e1, Vert1, vert0);
  root.VectorSubtract(e2, Vert2, vert0);
  root.VectorCrossProduct(p, Dir, e2);
  const double det = root.VectorDotProduct(e1, p);
  // A determinant near zero means the ray runs almost parallel to the triangle, and dividing by it
  // would blow up. Both signs pass, so either face can be hit. On this exit T, U and v keep the
  // caller's values.
  if (det > -0.0001 && det < 0.0001) return 0;
  const double inv = 1 / det;
  root.VectorSubtract(s, orig, vert0);
  // U and v are written before they are tested.
  U = root.VectorDotProduct(s, p) * inv;
  if (U < 0 || U > 1) return 0;
  root.VectorCrossProduct(q, s, e1);
  v = root.VectorDotProduct(Dir, q) * inv;
  // The sum test cuts the unit square of U and v down to the triangle: 0.7 and 0.6 are each in
  // range but lie outside it.
  if (v < 0 || U + v > 1) return 0;
  T = root.VectorDotProduct(e2, q) * inv;
  return 1;
}

double korva_DX7::getdist3d(const D3DVECTOR& sphere2, const D3DVECTOR& sphere1) {
  const double dx = static_cast<double>(sphere2.x) - sphere1.x;
  const double dy = static_cast<double>(sphere2.y) - sphere1.y;
  const double dz = static_cast<double>(sphere2.z) - sphere1.z;
  return std::sqrt(dy * dy + dx * dx + dz * dz);
}

// The incoming radii are overwritten, so the caller's variables hold 15 afterwards. The limit is
// 30, and centres exactly 30 apart count as touching.
rt::Boolean korva_DX7::CheckSphereCollision(const D3DVECTOR& object1, const D3DVECTOR& object2,
                                            float& Sphere1Radius, float& Sphere2Radius) {
  // Both spheres are taken with the fixed radius 15, written back to the caller.
  Sphere1Radius = 15.0f;
  Sphere2Radius = 15.0f;
  const float dist = rt::StoreSingle(getdist3d(object1, object2));
  const float sum = rt::StoreSingle(static_cast<double>(Sphere1Radius) + Sphere2Radius);
  return dist <= sum ? rt::True : rt::False;
}

// Takes the three side lengths of the triangle formed by the point and the segment. With A² = 20,
// B² = 40 and C = 10, d is (20 - 40 + 100) / 20 = 4 and h is the root of 20 - 16, which is 2, so
// the point is near.
rt::Variant korva_DX7::SegmentNearTest(const rt::Variant& a, const rt::Variant& b, const rt::Variant& c) {
  const double A = a.ToDouble(), B = b.ToDouble(), C = c.ToDouble();
  // Foot of the perpendicular from the point, measured from the segment's first end.
  const double d = rt::Div(A * A - B * B + C * C, 2 * C);
  if (d < C && B - d < C) {
    // For a point on the line, rounding can make the difference slightly negative; fabs keeps the
    // root from becoming NaN.
    const double h = std::sqrt(std::fabs(A * A - d * d));
    if (h < 3) return rt::Variant(static_cast<int16_t>(1));
  }
  return rt::Variant();
}

}  // namespace korva
