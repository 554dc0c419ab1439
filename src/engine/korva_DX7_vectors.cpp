// Vector and vertex helpers of the engine object.
#include <cmath>

#include "engine/korva_DX7.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::StoreSingle;
using rt::Variant;

namespace {

// Variant arithmetic on one float component, stored back as a float.
float VariantTimes(float c, const Variant& f) { return (Variant(c) * f).ToSingle(); }
float VariantOver(float c, const Variant& f) { return (Variant(c) / f).ToSingle(); }

// The components are widened to double first, so each product of two floats is exact and only the
// subtraction and the final store round. The order of the operands sets the sign: (1,0,0) with
// (0,1,0) gives (0,0,1), and swapping them gives (0,0,-1).
D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
  D3DVECTOR r;
  r.x = StoreSingle(ay * bz - az * by);
  r.y = StoreSingle(az * bx - ax * bz);
  r.z = StoreSingle(ax * by - ay * bx);
  return r;
}

// Divides by the length, so (3,0,4) with length 5 becomes (0.6,0,0.8). A zero vector comes back as
// zero instead of being divided. Unlike VectorNormalize, the stores are not wrapped in Try, so an
// error raised by one of them reaches the caller.
D3DVECTOR Normalized(const D3DVECTOR& v) {
  double x = v.x, y = v.y, z = v.z;
  double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0.0) return D3DVECTOR{};
  return D3DVECTOR{StoreSingle(x / len), StoreSingle(y / len), StoreSingle(z / len)};
}

}  // namespace

D3DVECTOR korva_DX7::korva_MakeVector(double A, double B, double C) const {
  // Deliberately unchecked: an out-of-range value becomes an infinity.
  return D3DVECTOR{rt::IeeeSingle(A), rt::IeeeSingle(B), rt::IeeeSingle(C)};
}

D3DVECTOR korva_DX7::Vector(const Variant& A, const Variant& B, const Variant& C) const {
  D3DVECTOR r;
  r.x = A.ToSingle();
  r.y = B.ToSingle();
  r.z = C.ToSingle();
  return r;
}

// Each component is divided by sing in Variant arithmetic and becomes a float only at the end, so
// sing may hold any type that the Variant operators accept.
D3DVECTOR korva_DX7::VecDIV(const D3DVECTOR& Vc, const Variant& sing) const {
  D3DVECTOR r;
  r.x = VariantOver(Vc.x, sing);
  r.y = VariantOver(Vc.y, sing);
  r.z = VariantOver(Vc.z, sing);
  return r;
}

// Adding in double keeps two large floats from overflowing before StoreSingle gets the sum, and
// the result is rounded once.
D3DVECTOR korva_DX7::VAdd(const D3DVECTOR& A, const D3DVECTOR& B) const {
  D3DVECTOR r;
  r.x = StoreSingle(double(A.x) + B.x);
  r.y = StoreSingle(double(A.y) + B.y);
  r.z = StoreSingle(double(A.z) + B.z);
  return r;
}

// Changes v in place, while VNegate leaves its argument alone and returns a new vector. A sign
// flip is exact, so no StoreSingle is needed.
void korva_DX7::VectorNegate(D3DVECTOR& v) const {
  v.x = -v.x;
  v.y = -v.y;
  v.z = -v.z;
}

D3DVECTOR korva_DX7::VNegate(const D3DVECTOR& v) const { return D3DVECTOR{-v.x, -v.y, -v.z}; }

void korva_DX7::VectorSubtract(D3DVECTOR& Dest, const D3DVECTOR& A, const D3DVECTOR& B) const {
  // Component by component: Dest may be one of the inputs.
  Dest.x = StoreSingle(double(A.x) - B.x);
  Dest.y = StoreSingle(double(A.y) - B.y);
  Dest.z = StoreSingle(double(A.z) - B.z);
}

D3DVECTOR korva_DX7::Vsub(const D3DVECTOR& A, const D3DVECTOR& B) const {
  D3DVECTOR r;
  r.x = StoreSingle(double(A.x) - B.x);
  r.y = StoreSingle(double(A.y) - B.y);
  r.z = StoreSingle(double(A.z) - B.z);
  return r;
}

// Neither argument is changed, Dest included: the sum exists only in the return value.
D3DVECTOR korva_DX7::VectorAdd(const D3DVECTOR& Dest, const D3DVECTOR& A) const { return VAdd(Dest, A); }

D3DVECTOR korva_DX7::VertorABS(const D3DVECTOR& Vin) const {
  return Vector(Variant(std::fabs(Vin.x)), Variant(std::fabs(Vin.y)), Variant(std::fabs(Vin.z)));
}

// The operands are swapped on the way to Cross, so the result is A x Dest. With Dest (1,0,0) and A
// (0,1,0) it is (0,0,-1), where VCross given the same order returns (0,0,1).
D3DVECTOR korva_DX7::VectorCrossProduct(const D3DVECTOR& Dest, const D3DVECTOR& A) const { return Cross(A, Dest); }

D3DVECTOR korva_DX7::VCross(const D3DVECTOR& A, const D3DVECTOR& B) const { return Cross(A, B); }

D3DVECTOR korva_DX7::VecTIME(const D3DVECTOR& Vin, const Variant& A) const {
  D3DVECTOR r;
  r.x = VariantTimes(Vin.x, A);
  r.y = VariantTimes(Vin.y, A);
  r.z = VariantTimes(Vin.z, A);
  return r;
}

void korva_DX7::VectorNormalize(D3DVECTOR& Dest) const {
  // Never reports. The length of float components cannot overflow a double; a component that
  // cannot be divided (an infinite one) is skipped on its own and the others are still stored.
  const double x = Dest.x, y = Dest.y, z = Dest.z;
  const double len = std::sqrt(x * x + y * y + z * z);
  // An exact test is enough: even the smallest float squared is still above zero in a double, so
  // the length is 0 only when all three components are.
  if (len == 0.0) {
    Dest = D3DVECTOR{};
    return;
  }
  rt::Try([&] { Dest.x = StoreSingle(x / len); });
  rt::Try([&] { Dest.y = StoreSingle(y / len); });
  rt::Try([&] { Dest.z = StoreSingle(z / len); });
}

// Returns the distance between two points, not a normal: (1,2,3) and (1,5,7) differ by (0,3,4),
// which gives 5.
float korva_DX7::VectorNormal(const D3DVECTOR& Va, const D3DVECTOR& Vb) const {
  double dx = double(Vb.x) - Va.x, dy = double(Vb.y) - Va.y, dz = double(Vb.z) - Va.z;
  return StoreSingle(std::sqrt(dy * dy + dx * dx + dz * dz));
}

D3DVECTOR korva_DX7::VectorMISSING(const D3DVECTOR& /*Va*/, float /*Norme*/) const { return D3DVECTOR{}; }

D3DVECTOR korva_DX7::VNormalize(const D3DVECTOR& Dest) const { return Normalized(Dest); }

// Products and sum are formed in double and rounded once. The inputs are not normalised, so the
// result is a cosine only for unit vectors; (1,2,3) and (4,5,6) give 32.
float korva_DX7::VectorDotProduct(const D3DVECTOR& A, const D3DVECTOR& B) const {
  return StoreSingle(double(A.x) * B.x + double(A.y) * B.y + double(A.z) * B.z);
}

float korva_DX7::VDot(const D3DVECTOR& A, const D3DVECTOR& B) const { return VectorDotProduct(A, B); }

void korva_DX7::VectorAddAndScale(D3DVECTOR& Dest, float S1, const D3DVECTOR& V1, float s2, const D3DVECTOR& V2) const {
  // Each component is read before it is written, so Dest may alias V1 or V2.
  Dest.x = StoreSingle(double(s2) * V2.x + double(S1) * V1.x);
  Dest.y = StoreSingle(double(s2) * V2.y + double(S1) * V1.y);
  Dest.z = StoreSingle(double(s2) * V2.z + double(S1) * V1.z);
}

void korva_DX7::VectorCopy(D3DVECTOR& Dest, const D3DVECTOR& Src) const { Dest = Src; }

D3DVECTOR korva_DX7::VCopy(const D3DVECTOR& Src) const { return Src; }

D3DVECTOR korva_DX7::VERtoc(const D3DVERTEX& VERT) const { return D3DVECTOR{VERT.x, VERT.y, VERT.z}; }

D3DVECTOR korva_DX7::LVERtoc(const D3DLVERTEX& VERT) const { return D3DVECTOR{VERT.x, VERT.y, VERT.z}; }

// Halving happens in double before the store, so the midpoint of two components near 3e38 still
// fits a float although their sum does not.
D3DVECTOR korva_DX7::Vmiddle(const D3DVECTOR& Va, const D3DVECTOR& Vb) const {
  const double two = 2.0f;
  D3DVECTOR r;
  r.x = StoreSingle((double(Va.x) + Vb.x) / two);
  r.y = StoreSingle((double(Va.y) + Vb.y) / two);
  r.z = StoreSingle((double(Va.z) + Vb.z) / two);
  return r;
}

// Each component is read before it is written, so Dest and Src may be the same vector.
void korva_DX7::VectorScale(D3DVECTOR& Dest, const D3DVECTOR& Src, float S) const {
  Dest.x = StoreSingle(double(Src.x) * S);
  Dest.y = StoreSingle(double(Src.y) * S);
  Dest.z = StoreSingle(double(Src.z) * S);
}

D3DVECTOR korva_DX7::VScale(const D3DVECTOR& Src, float S) const {
  D3DVECTOR r;
  VectorScale(r, Src, S);
  return r;
}

// Uses the DirectX object instead of the local Cross, so DX_7() must already return a live object;
// VCross has no such need. VDotProduct depends on it in the same way.
D3DVECTOR korva_DX7::VCrossProduct(const D3DVECTOR& dV1, const D3DVECTOR& dV2) const {
  D3DVECTOR r;
  DX_7()->VectorCrossProduct(r, dV1, dV2);
  return r;
}

float korva_DX7::VDotProduct(const D3DVECTOR& dV1, const D3DVECTOR& dV2) const {
  return DX_7()->VectorDotProduct(dV1, dV2);
}

D3DVECTOR korva_DX7::VSubtract(const D3DVECTOR& dV1, const D3DVECTOR& dV2) const { return Vsub(dV1, dV2); }

D3DVECTOR korva_DX7::VectorSETPOS(const D3DVECTOR& /*Vorigin*/) const { return D3DVECTOR{}; }

D3DLVERTEX korva_DX7::vecLVertex(const D3DVECTOR& v, int32_t color, const Variant& tu, const Variant& tv) const {
  D3DLVERTEX r;
  r.x = v.x;
  r.y = v.y;
  r.z = v.z;
  r.dwReserved = 0;
  r.color = color;
  // The one colour argument fills both the diffuse and the specular field; a caller that wants a
  // different specular colour must set it afterwards.
  r.specular = color;
  r.tu = tu.ToSingle();
  r.tv = tv.ToSingle();
  return r;
}

// Only position and texture coordinates are written. A vertex that needs a normal is built with
// RVertex.
D3DVERTEX korva_DX7::vecVertex(const D3DVECTOR& v, const Variant& tu, const Variant& tv) const {
  D3DVERTEX r;
  r.x = v.x;
  r.y = v.y;
  r.z = v.z;
  r.tu = tu.ToSingle();
  r.tv = tv.ToSingle();
  return r;
}

D3DVERTEX korva_DX7::RVertex(const D3DVECTOR& Vect, const D3DVECTOR& vNorm, float tu, float tv) const {
  // The values are matched by position, so this order must follow the member order of D3DVERTEX:
  // position, normal, texture coordinates.
  return D3DVERTEX{Vect.x, Vect.y, Vect.z, vNorm.x, vNorm.y, vNorm.z, tu, tv};
}

D3DVECTOR korva_DX7::CopyVector(const D3DVECTOR& v) const { return v; }

}  // namespace korva
