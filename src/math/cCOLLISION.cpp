#include "math/cCOLLISION.hpp"

#include <cmath>

#include "math/GLOB.hpp"
#include "math/VectorProcs.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DMATRIX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::StoreSingle;
using rt::Variant;
using VectorProcs::V_Add;
using VectorProcs::V_Subtract;

namespace {

// Degrees to radians for MRotate: 3.141592653/180 as a float.
constexpr float kRotateFactor = static_cast<float>(3.141592653 / 180.0);
// Radians to degrees for the angle sum of the segment test.
constexpr double kToDegrees = 57.2957795;
// Distance within which a point counts as near an edge.
constexpr double kCaptureDistance = 3.0;

// The root object's vector services; it holds no state, so one serves every call.
const dx::DirectX7& Root() {
  static const dx::DirectX7 root;
  return root;
}

double Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// The arc cosine, or 0 where the formula has no value: at exactly ±1 (so a cosine of -1 adds
// nothing rather than 180 degrees) and beyond.
double Arccos_Safe(double X) {
  const double r = -X * X + 1.0;
  if (!(r > 0.0)) return 0.0;
  return std::atan(-X / std::sqrt(r)) + 2.0 * std::atan(1.0);
}

// A vertex is left where it is when the transform's w falls below this.
constexpr double kMinW = 1e-05;

// The three corners of a triangle as vectors, moved by m when asked to.
void Corners(const D3DVERTEX& v1, const D3DVERTEX& v2, const D3DVERTEX& v3, const D3DMATRIX& m,
             rt::Boolean transform, D3DVECTOR& a, D3DVECTOR& b, D3DVECTOR& c) {
  a = GLOB::Vec3Copy(v1), b = GLOB::Vec3Copy(v2), c = GLOB::Vec3Copy(v3);
  if (transform != 0) {
    VectorProcs::Transform_Coord(a, a, m, kMinW);
    VectorProcs::Transform_Coord(b, b, m, kMinW);
    VectorProcs::Transform_Coord(c, c, m, kMinW);
  }
}

// a, b: distances from the point to the segment's ends; c: the segment's length. True when
// the foot of the perpendicular falls on the segment's side and the point is within reach.
bool IsNear_Segment(double a, double b, double c) {
  const double x = rt::Div(a * a - b * b + c * c, 2.0 * c);
  if (x < c && b - x < c) {
    const double h = std::sqrt(double(StoreSingle(std::fabs(a * a - x * x))));
    if (h < kCaptureDistance) return true;
  }
  return false;
}

float DistanceXZ(const D3DVECTOR& p, const D3DVECTOR& q) {
  const double dx = double(p.x) - q.x, dz = double(p.z) - q.z;
  return StoreSingle(std::sqrt(dx * dx + dz * dz));
}

// The edge V-W against the point P in the ground plane. The length's square is compared with
// the sum of the two distances, so an edge of length 1 or less never reports a hit.
bool IsNear_Edge(const D3DVECTOR& V, const D3DVECTOR& W, const D3DVECTOR& P) {
  const float A = DistanceXZ(V, P), B = DistanceXZ(W, P), C = DistanceXZ(V, W);
  return StoreSingle(double(C) * C) > StoreSingle(double(A) + B) && IsNear_Segment(A, B, C);
}

bool IsNear_VertexPath(const rt::Array<D3DVERTEX>& OBJvert, const D3DVECTOR& P) {
  const int64_t lb = OBJvert.LBound(), ub = OBJvert.UBound();
  for (int64_t i = lb; i <= ub - 1; i += 2) {
    const D3DVECTOR V = GLOB::Vec3Copy(OBJvert(int32_t(i)));
    const D3DVECTOR W = GLOB::Vec3Copy(OBJvert(int32_t(i + 1)));
    if (IsNear_Edge(V, W, P)) return true;
  }
  return false;
}

}  // namespace

// --- tests ---------------------------------------------------------------------------------

rt::Boolean cCOLLISION::GetLinePoly_Intersection(const D3DVECTOR& PStart, const D3DVECTOR& PEnd,
                                                 const D3DVECTOR& Vert1, const D3DVECTOR& Vert2,
                                                 const D3DVECTOR& Vert3, D3DVECTOR& RetPos) {
  D3DVECTOR n;
  Root().VectorCrossProduct(n, V_Subtract(Vert2, Vert1), V_Subtract(Vert3, Vert1));
  Root().VectorNormalize(n);
  const double D = -Dot(n, Vert1);
  const double sx = double(PEnd.x) - PStart.x, sy = double(PEnd.y) - PStart.y, sz = double(PEnd.z) - PStart.z;
  const double den = n.x * sx + n.y * sy + n.z * sz;
  if (std::fabs(den) < 1e-07) return rt::False;
  const double t = -(Dot(n, PStart) + D) / den;
  RetPos = D3DVECTOR{StoreSingle(PStart.x + t * sx), StoreSingle(PStart.y + t * sy), StoreSingle(PStart.z + t * sz)};
  if (t < 0.0 || t > 1.0) return rt::False;

  // Inside when the angles the three vertices subtend at the point add up to a full turn.
  D3DVECTOR a = V_Subtract(Vert1, RetPos), b = V_Subtract(Vert2, RetPos), c = V_Subtract(Vert3, RetPos);
  Root().VectorNormalize(a);
  Root().VectorNormalize(b);
  Root().VectorNormalize(c);
  double sum = (Arccos_Safe(Dot(a, b)) + Arccos_Safe(Dot(b, c)) + Arccos_Safe(Dot(c, a))) * kToDegrees;
  if (sum > 359.99 && sum < 360.00005) sum = 360.0;
  return rt::ToBoolean(std::fabs(sum - 360.0) <= 1e-07);
}

Variant cCOLLISION::GetPoint_FacetCollision(const D3DVECTOR& PStart, const D3DVECTOR& Vdir, const D3DVECTOR& Vert1,
                                            const D3DVECTOR& Vert2, const D3DVECTOR& Vert3,
                                            const Variant& MaxDistCol) {
  const double reach = MaxDistCol.IsMissing() ? 5.0 : MaxDistCol.ToDouble();
  const D3DVECTOR PEnd{StoreSingle(PStart.x + reach * Vdir.x), StoreSingle(PStart.y + reach * Vdir.y),
                       StoreSingle(PStart.z + reach * Vdir.z)};
  D3DVECTOR hit;
  return Variant::FromBoolean(GetLinePoly_Intersection(PStart, PEnd, Vert1, Vert2, Vert3, hit));
}

Variant cCOLLISION::GetFacet_MiddleVec(const D3DVECTOR& Vert1, const D3DVECTOR& Vert2, const D3DVECTOR& Vert3,
                                       D3DVECTOR& RetVec) {
  RetVec = D3DVECTOR{StoreSingle((double(Vert1.x) + Vert2.x + Vert3.x) / 3.0),
                     StoreSingle((double(Vert1.y) + Vert2.y + Vert3.y) / 3.0),
                     StoreSingle((double(Vert1.z) + Vert2.z + Vert3.z) / 3.0)};
  return Variant();
}

rt::Boolean cCOLLISION::GetPointTRI_Colision(const D3DVERTEX& Vert1, const D3DVERTEX& Vert2, const D3DVERTEX& Vert3,
                                             const D3DVECTOR& vPoint, const D3DMATRIX& vertMatrix,
                                             rt::Boolean Use_Transformation) {
  D3DVECTOR a, b, c;
  Corners(Vert1, Vert2, Vert3, vertMatrix, Use_Transformation, a, b, c);
  D3DVECTOR dir = V_Subtract(a, vPoint);
  Root().VectorNormalize(dir);
  double T = 0, U = 0, v = 0;
  return rt::ToBoolean(RayCollision(vPoint, dir, a, b, c, T, U, v) == 1);
}

rt::Boolean cCOLLISION::GetPointTRI_Colision2(const D3DVERTEX& Vert1, const D3DVERTEX& Vert2,
                                              const D3DVERTEX& Vert3, const D3DVECTOR& vPoint,
                                              const D3DMATRIX& vertMatrix, rt::Boolean Use_Transformation) {
  D3DVECTOR a, b, c;
  Corners(Vert1, Vert2, Vert3, vertMatrix, Use_Transformation, a, b, c);
  const dx::DirectX7& root = Root();
  const D3DVECTOR e1 = V_Subtract(a, b), e2 = V_Subtract(a, c);
  D3DVECTOR n;
  root.VectorCrossProduct(n, e1, e2);
  root.VectorNormalize(n);
  const float d = -root.VectorDotProduct(n, a);
  const float value = StoreSingle(double(root.VectorDotProduct(n, vPoint)) + d);
  return rt::ToBoolean(value == 0.0f);
}

rt::Boolean cCOLLISION::Get_BoxCollision(const D3DRMBOX& Box1, const D3DRMBOX& Box2) {
  const D3DVECTOR& lo = Box2.min;
  const D3DVECTOR& hi = Box2.max;
  const D3DVECTOR corners[8] = {
      GLOB::MakeVec3(hi.x, hi.y, hi.z), GLOB::MakeVec3(lo.x, lo.y, lo.z), GLOB::MakeVec3(lo.x, lo.y, hi.z),
      GLOB::MakeVec3(hi.x, lo.y, hi.z), GLOB::MakeVec3(lo.x, hi.y, lo.z), GLOB::MakeVec3(lo.x, hi.y, hi.z),
      GLOB::MakeVec3(hi.x, lo.y, lo.z), GLOB::MakeVec3(hi.x, hi.y, lo.z),
  };
  for (const D3DVECTOR& corner : corners)
    if (Get_PointBOXCollision(Box1, corner) != rt::False) return rt::True;
  return rt::False;
}

rt::Boolean cCOLLISION::Triangle_TriCOLLISION(const D3DVECTOR&, const D3DVECTOR&, const D3DVECTOR&,
                                              const D3DVECTOR&, const D3DVECTOR&, const D3DVECTOR&, float, float,
                                              float) {
  return rt::False;
}

rt::Boolean cCOLLISION::Get_PointBOXCollision(const D3DRMBOX& OBJbox, const D3DVECTOR& Tpoint) {
  const D3DVECTOR& lo = OBJbox.min;
  const D3DVECTOR& hi = OBJbox.max;
  return rt::ToBoolean(lo.x < Tpoint.x && Tpoint.x < hi.x && lo.y < Tpoint.y && Tpoint.y < hi.y &&
                       lo.z < Tpoint.z && Tpoint.z < hi.z);
}

rt::Boolean cCOLLISION::Get_PolyCollision(const rt::Array<D3DVERTEX>& OBJvert, const D3DVECTOR& Tpoint) {
  return rt::ToBoolean(IsNear_VertexPath(OBJvert, Tpoint));
}

// Squared lengths are compared, each rounded to a float; a point on the surface is inside.
rt::Boolean cCOLLISION::Get_PointSphereCollision(const D3DVECTOR& vPoint, const D3DVECTOR& vPhere_center,
                                                 float sPhere_RAY) {
  const D3DVECTOR d = V_Subtract(vPhere_center, vPoint);
  const float dist2 = StoreSingle(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  const float r2 = StoreSingle(double(sPhere_RAY) * sPhere_RAY);
  return rt::ToBoolean(r2 >= dist2);
}

rt::Boolean cCOLLISION::Get_ColisionEX(const D3DRMBOX& /*initialOBJ_BOX*/, const rt::Array<D3DVERTEX>& OBJvertices,
                                       const D3DVECTOR& vPOS, const D3DVECTOR& OBJ_vPOS, const D3DVECTOR& OBJ_vScal,
                                       const D3DVECTOR& /*OBJ_vRot*/) {
  auto place = [&](const D3DVERTEX& e) {
    const D3DVECTOR scaled{StoreSingle(double(e.x) * OBJ_vScal.x), StoreSingle(double(e.y) * OBJ_vScal.y),
                           StoreSingle(double(e.z) * OBJ_vScal.z)};
    return V_Add(scaled, OBJ_vPOS);
  };
  const int64_t lb = OBJvertices.LBound(), ub = OBJvertices.UBound();
  // Every complete group of three, the last one included.
  for (int64_t i = lb; i <= ub - 2; i += 3) {
    const D3DVECTOR Va = place(OBJvertices(int32_t(i)));
    const D3DVECTOR Vb = place(OBJvertices(int32_t(i + 2)));
    if (IsNear_Edge(Va, Vb, vPOS)) return rt::True;
  }
  return rt::False;
}

uint8_t cCOLLISION::RayCollision(const D3DVECTOR& orig, D3DVECTOR& Dir, const D3DVECTOR& vert0,
                                 const D3DVECTOR& Vert1, const D3DVECTOR& Vert2, double& T, double& U, double& v) {
  const dx::DirectX7& root = Root();
  root.VectorNormalize(Dir);
  D3DVECTOR e1, e2, p;
  root.VectorSubtract(e1, Vert1, vert0);
  root.VectorSubtract(e2, Vert2, vert0);
  root.VectorCrossProduct(p, Dir, e2);
  const float det = root.VectorDotProduct(e1, p);
  // The tolerance is the double 0.0001: a det of exactly 0.0001f (just below it) is still parallel.
  if (double(det) > -0.0001 && double(det) < 0.0001) return 0;
  const double inv = 1.0 / double(det);

  D3DVECTOR s;
  root.VectorSubtract(s, orig, vert0);
  U = double(root.VectorDotProduct(s, p)) * inv;
  if (U < 0.0 || U > 1.0) return 0;

  D3DVECTOR q;
  root.VectorCrossProduct(q, s, e1);
  v = double(root.VectorDotProduct(Dir, q)) * inv;
  if (v < 0.0 || U + v > 1.0) return 0;

  T = double(root.VectorDotProduct(e2, q)) * inv;
  return 1;
}

// --- boxes and matrices --------------------------------------------------------------------

Variant cCOLLISION::Create_BOX(const D3DVECTOR& Vec_MIN, const D3DVECTOR& Vec_MAX, D3DRMBOX& RETBOX) {
  RETBOX.min = Vec_MIN;
  RETBOX.max = Vec_MAX;
  return Variant();
}

void cCOLLISION::OBJECT_getBoundingBOX(const rt::Array<D3DVERTEX>& lpVert, D3DRMBOX& RETBOX) {
  const int32_t lb = lpVert.LBound(), ub = lpVert.UBound();
  const D3DVERTEX& first = lpVert(lb);
  D3DVECTOR mn = GLOB::MakeVec3(first.x, first.y, first.z);
  D3DVECTOR mx = mn;
  for (int64_t i = int64_t(lb) + 1; i <= ub; ++i) {
    const D3DVERTEX& e = lpVert(int32_t(i));
    if (e.x < mn.x) mn.x = e.x;
    if (e.y < mn.y) mn.y = e.y;
    if (e.z < mn.z) mn.z = e.z;
    if (e.x > mx.x) mx.x = e.x;
    if (e.y > mx.y) mx.y = e.y;
    if (e.z > mx.z) mx.z = e.z;
  }
  RETBOX.min = mn;
  RETBOX.max = mx;
}

D3DMATRIX cCOLLISION::MRotate(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  D3DMATRIX scratch;
  return GLOB::RotateDegWith(scratch, kRotateFactor, dSource, nValueX, nValueY, nValueZ);
}

D3DMATRIX cCOLLISION::MScale(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  D3DMATRIX scratch;
  return GLOB::ScaleWith(scratch, dSource, nValueX, nValueY, nValueZ);  // dSource·S
}

}  // namespace korva
