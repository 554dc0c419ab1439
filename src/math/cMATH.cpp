/*
 * Vector, matrix and scalar mathematics behind one object, taking plain records or Variants.
 * Vector work goes mostly to VectorProcs and matrix work to GLOB, while the scalar functions are
 * built here from exponentials, logarithms and arc tangents. The object's state used here is
 * DegFactor, its degree factor, and ScratchMatrix, a workspace that the single-step rotate,
 * translate and scale methods overwrite. Matrices act on row vectors, so the leftmost factor of a
 * product applies first. Zero divisors in the scalar functions are mostly left to rt::Div or
 * Variant division, apart from the inverse functions that return a limit.
 */
#include "math/cMATH.hpp"

#include <cmath>

#include "math/GLOB.hpp"
#include "math/VectorProcs.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::StoreSingle;
using rt::Variant;

namespace {

// The factor Matrix_Create turns degrees into radians with (kept in double).
constexpr double kCreateFactor = 3.14564875441112 / 180.0;

// Literal integer constants of the formulas: they keep the variant type of X in the parts
// built from X alone.
Variant One() { return Variant(int16_t(1)); }

double HalfPi() { return 2.0 * std::atan(1.0); }

// atan(num / sqrt(radicand)) of the circular inverses. The radicand is 0 only at |X| = 1, where
// the quotient has no value; the atan's limit there is ±pi/2 by the sign of the numerator.
double AtanOverRoot(const Variant& num, const Variant& radicand) {
  double root = rt::Sqr(radicand.ToDouble());
  double n = num.ToDouble();
  // Arcsin(1) arrives with n = 1 and root = 0 and returns pi/2. A zero numerator over a zero root
  // is not given a limit and goes on to rt::Div.
  if (root == 0.0 && n != 0.0) return rt::Sgn(n) * HalfPi();
  return std::atan(rt::Div(n, root));
}

}  // namespace

// Each object takes its own copy of the factor for Matrix_Rotate, DegToRad and RadToDeg.
// Matrix_Create and Matrix_Scale_Rotate_MOV do not read it.
cMATH::cMATH() : DegFactor(GLOB::DegreeFactor) {}

// --- vectors and matrices --------------------------------------------------------------------

D3DVECTOR cMATH::Vector(const Variant& X, const Variant& Y, const Variant& z) { return GLOB::MakeVec3V(X, Y, z); }

// Builds scale, then rotation about x, y and z, then translation as one closed formula, without
// intermediate matrices or ScratchMatrix. Angles are in degrees and use kCreateFactor, so results
// can differ slightly from those of Matrix_Rotate.
D3DMATRIX cMATH::Matrix_Create(const D3DVECTOR& RotVec, const D3DVECTOR& ScalVec, const D3DVECTOR& TransVec) {
  // Starting from the identity supplies the zeros of m14, m24 and m34, which are not assigned
  // below.
  D3DMATRIX m = dx::Identity();
  const double k = kCreateFactor;
  // Sines and cosines are rounded to float first and then multiplied in double; dropping that
  // rounding would change the last digits of the result.
  const double cx = StoreSingle(std::cos(RotVec.x * k)), sx = StoreSingle(std::sin(RotVec.x * k));
  const double cy = StoreSingle(std::cos(RotVec.y * k)), sy = StoreSingle(std::sin(RotVec.y * k));
  const double cz = StoreSingle(std::cos(RotVec.z * k)), sz = StoreSingle(std::sin(RotVec.z * k));
  const double Sx = ScalVec.x, Sy = ScalVec.y, Sz = ScalVec.z;
  // Each scale factor multiplies a whole row, which is why scaling happens before the rotation.
  m.m11 = StoreSingle(Sx * cy * cz);
  m.m12 = StoreSingle(Sx * cy * sz);
  m.m13 = StoreSingle(-Sx * sy);
  m.m21 = StoreSingle(Sy * (sx * sy * cz - cx * sz));
  m.m22 = StoreSingle(Sy * (sx * sy * sz + cx * cz));
  m.m23 = StoreSingle(Sy * sx * cy);
  m.m31 = StoreSingle(Sz * (cx * sy * cz + sx * sz));
  m.m32 = StoreSingle(Sz * (cx * sy * sz - sx * cz));
  m.m33 = StoreSingle(Sz * cx * cy);
  m.m41 = TransVec.x;
  m.m42 = TransVec.y;
  m.m43 = TransVec.z;
  m.m44 = 1.0f;
  return m;
}

Variant cMATH::VectorMatrixMultiply(D3DVECTOR& vDest, const D3DVECTOR& vSrc, const D3DMATRIX& Mat) {
  // Returns 1 when vDest was written and 0 when |w| is below 1e-10, in which case vDest keeps its
  // old value.
  return Variant(int16_t(VectorProcs::Transform_Coord(vDest, vSrc, Mat, 1e-10) ? 1 : 0));
}

Variant cMATH::VerTEX_MatMULTILPY(const rt::Array<D3DVERTEX>& VERT, const D3DMATRIX& MATA,
                                  rt::Array<D3DVERTEX>& retVert) {
  const int32_t lb = VERT.LBound(), ub = VERT.UBound();
  retVert.ReDimPreserve(lb, ub);
  // When the caller passes one array for both arguments the copy is skipped and the vertices are
  // transformed in place.
  if (&retVert != &VERT) retVert = VERT;
  for (int64_t i = lb; i <= ub; ++i) {  // 64 bits: the upper bound may be INT32_MAX
    D3DVERTEX& e = retVert(static_cast<int32_t>(i));
    D3DVECTOR p{e.x, e.y, e.z};
    // The result is ignored: a vertex whose w is too small keeps its position. Normals and texture
    // coordinates are carried over unchanged, so a rotation here does not turn the normals.
    VectorMatrixMultiply(p, p, MATA);
    e.x = p.x;
    e.y = p.y;
    e.z = p.z;
  }
  return Variant();
}

float cMATH::VDist(const D3DVECTOR& Va, const D3DVECTOR& Vb) { return VectorProcs::V_Distance(Va, Vb); }

D3DVECTOR cMATH::Vsub(const D3DVECTOR& A, const D3DVECTOR& B) { return VectorProcs::V_Subtract(A, B); }

D3DVECTOR cMATH::Vmiddle(const D3DVECTOR& Va, const D3DVECTOR& Vb) { return VectorProcs::V_Middle(Va, Vb); }

D3DVECTOR cMATH::VAdd(const D3DVECTOR& A, const D3DVECTOR& B) { return VectorProcs::V_Add(A, B); }

D3DVECTOR cMATH::VScale(const D3DVECTOR& Src, float S) { return VectorProcs::V_Scale(Src, S); }

D3DMATRIX cMATH::RetIdentityMatrix() {
  D3DMATRIX m;
  GLOB::Mat4Identity(m);
  return m;
}

void cMATH::IdentityMatrix(D3DMATRIX& Dest) { GLOB::Mat4Identity(Dest); }

void cMATH::Matrix_dentity(D3DMATRIX& dMatrix) { GLOB::Mat4Identity(dMatrix); }

D3DMATRIX cMATH::Matrix_Rotate(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  // ScratchMatrix is left holding the last factor built, not the returned product, so nothing
  // should read it as a result.
  return GLOB::RotateDegWith(ScratchMatrix, DegFactor, dSource, nValueX, nValueY, nValueZ);
}

D3DMATRIX cMATH::Matrix_Translate(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  return GLOB::TranslateWith(ScratchMatrix, dSource, nValueX, nValueY, nValueZ);
}

D3DMATRIX cMATH::MTrans_EX(const D3DMATRIX& dSource, const D3DVECTOR& VEC) {
  return Matrix_Translate(dSource, VEC.x, VEC.y, VEC.z);
}

D3DMATRIX cMATH::Matrix_Scale_Rotate_MOV(const D3DVECTOR& Vscal, const D3DVECTOR& Vrot, const D3DVECTOR& Vmov) {
  const D3DMATRIX id = RetIdentityMatrix();
  // These three builders use the module's Scratch and degree factor, so this object's
  // ScratchMatrix and DegFactor play no part.
  const D3DMATRIX S = GLOB::Mat4Scale(id, Vscal.x, Vscal.y, Vscal.z);
  const D3DMATRIX R = GLOB::Mat4RotateDeg(id, Vrot.x, Vrot.y, Vrot.z);
  const D3DMATRIX T = GLOB::Mat4Translate(id, Vmov.x, Vmov.y, Vmov.z);
  return dx::MatrixProduct(dx::MatrixProduct(S, R), T);
}

D3DMATRIX cMATH::Matrix_Multiply(const D3DMATRIX& dM1, const D3DMATRIX& dM2) {
  // The product is dM2·dM1, so a row vector meets dM2 first. Swapping the arguments changes the
  // order of the transformations.
  return GLOB::Mat4Multiply(dM1, dM2);
}

D3DMATRIX cMATH::Matrix_Scale(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  return GLOB::ScaleWith(ScratchMatrix, dSource, nValueX, nValueY, nValueZ);
}

// The factor is a Single variant, so the operand's type decides the precision of the result.
double cMATH::DegToRad(const Variant& val) { return (val * Variant(DegFactor)).ToDouble(); }

// Divides by the same factor that DegToRad multiplies by, so the two undo each other up to
// rounding.
double cMATH::RadToDeg(const Variant& val) { return (val / Variant(DegFactor)).ToDouble(); }

// Takes radians, unlike the matrix methods, and turns in three planes in sequence: xA in x-y, yA
// in x-z, zA in y-z. Each step uses the previous one's output, so the order matters. (1, 0, 0)
// with xA = pi/2 and the others 0 gives a = 0, b = -1 and the result (0, -1, 0).
D3DVECTOR cMATH::Vrotate(const D3DVECTOR& v, double xA, double yA, double zA) {
  const double x = v.x, y = v.y, z = v.z;
  const double a = x * std::cos(xA) + y * std::sin(xA);
  const double b = y * std::cos(xA) - x * std::sin(xA);
  const double X = a * std::cos(yA) + z * std::sin(yA);
  const double d = z * std::cos(yA) - a * std::sin(yA);
  const double Y = b * std::cos(zA) - d * std::sin(zA);
  const double Z = d * std::cos(zA) + b * std::sin(zA);
  return D3DVECTOR{StoreSingle(X), StoreSingle(Y), StoreSingle(Z)};
}

D3DVECTOR cMATH::VERTEXtoVEC(const D3DVERTEX& VERT) { return GLOB::Vec3Copy(VERT); }

D3DVECTOR cMATH::LVERTEXtoVEC(const D3DLVERTEX& VERT) { return GLOB::Vec3Copy(VERT); }

D3DVECTOR cMATH::Vector_Add(const D3DVECTOR& A, const D3DVECTOR& B) { return VectorProcs::V_Add(A, B); }

D3DVECTOR cMATH::SubtractVector(const D3DVECTOR& A, const D3DVECTOR& B) { return VectorProcs::V_Subtract(A, B); }

void cMATH::VectorSubtract(D3DVECTOR& Dest, const D3DVECTOR& A, const D3DVECTOR& B) {
  Dest = VectorProcs::V_Subtract(A, B);
}

// Dest must not be A or B, because Dest.x is stored before the other two components read A.x and
// B.x.
void cMATH::VectorCrossProduct(D3DVECTOR& Dest, const D3DVECTOR& A, const D3DVECTOR& B) {
  Dest.x = StoreSingle(double(A.y) * B.z - double(A.z) * B.y);
  Dest.y = StoreSingle(double(A.z) * B.x - double(A.x) * B.z);
  Dest.z = StoreSingle(double(A.x) * B.y - double(A.y) * B.x);
}

float cMATH::VectorDotProduct(const D3DVECTOR& A, const D3DVECTOR& B) {
  return StoreSingle(double(A.x) * B.x + double(A.y) * B.y + double(A.z) * B.z);
}

void cMATH::VectorNormalize(D3DVECTOR& Dest) {
  double len = 0.0;
  rt::Try([&] { len = rt::Sqr(double(Dest.x) * Dest.x + double(Dest.y) * Dest.y + double(Dest.z) * Dest.z); });
  // A zero length gives the zero vector instead of a division by zero.
  if (len == 0.0) {
    Dest = D3DVECTOR{0.0f, 0.0f, 0.0f};
    return;
  }
  // len was fixed before any component changed, so all three divide by the original length: (3, 0,
  // 4) has len 5 and becomes (0.6, 0, 0.8).
  rt::Try([&] { Dest.x = StoreSingle(Dest.x / len); });
  rt::Try([&] { Dest.y = StoreSingle(Dest.y / len); });
  rt::Try([&] { Dest.z = StoreSingle(Dest.z / len); });
}

// Vertex order decides the side: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1), and swapping the last
// two points negates it. Coinciding points give the zero vector.
D3DVECTOR cMATH::CalculateNormal(const D3DVECTOR& p0, const D3DVECTOR& p1, const D3DVECTOR& p2) {
  D3DVECTOR e1, e2, n;
  VectorSubtract(e1, p1, p0);
  VectorSubtract(e2, p2, p0);
  VectorCrossProduct(n, e1, e2);
  VectorNormalize(n);
  return n;
}

void cMATH::OBJECT_getBoundingBOX(const rt::Array<D3DVERTEX>& lpVert, D3DRMBOX& RETBOX) {
  D3DVECTOR mn = Vector(int32_t(99999999), int32_t(999999999), int32_t(999999999));
  D3DVECTOR mx = Vector(int32_t(-999999999), int32_t(-999999999), int32_t(-999999999));
  const int32_t lb = lpVert.LBound(), ub = lpVert.UBound();
  for (int64_t i = lb; i <= ub; ++i) {  // 64 bits: the upper bound may be INT32_MAX
    const D3DVERTEX& v = lpVert(static_cast<int32_t>(i));
    // Maximum and minimum are tested independently, not with else, because one vertex may have to
    // set both, as a lone vertex does.
    if (v.x > mx.x) mx.x = v.x;
    if (v.y > mx.y) mx.y = v.y;
    if (v.z > mx.z) mx.z = v.z;
    if (v.x < mn.x) mn.x = v.x;
    if (v.y < mn.y) mn.y = v.y;
    if (v.z < mn.z) mn.z = v.z;
  }
  RETBOX.min = mn;
  RETBOX.max = mx;
}

// --- scalar functions ------------------------------------------------------------------------
// Parts built from X and integer literals use variant arithmetic (they keep X's precision);
// everything else is double.

Variant cMATH::Arcsin(const Variant& X) { return Variant(AtanOverRoot(X, -X * X + One())); }

// Passing -X and adding pi/2 turns the arc sine form into the arc cosine: 0.5 gives -pi/6 + pi/2 =
// pi/3, and the limit branch gives 0 at 1 and pi at -1.
Variant cMATH::Arccos(const Variant& X) { return Variant(AtanOverRoot(-X, -X * X + One()) + HalfPi()); }

// At |X| = 1 the sign term is taken from the side where the formula is defined (X - 1 has the
// sign of X there), so the result is the formula's limit: pi at 1, -pi at -1.
Variant cMATH::Arcsec(const Variant& X) {
  const double root = rt::Sqr((X * X - One()).ToDouble());
  const double x = X.ToDouble();
  if (root == 0.0) return Variant(2.0 * rt::Sgn(x) * HalfPi());
  // For X = 2 root is about 1.732 and the sum is 0.857 + pi/2, about 2.428; for -2 both terms
  // change sign.
  return Variant(std::atan(rt::Div(x, root)) + rt::Sgn((X - One()).ToDouble()) * HalfPi());
}

// Limits: pi/2 at 1, -3pi/2 at -1.
Variant cMATH::Arccosec(const Variant& X) {
  const double root = rt::Sqr((X * X - One()).ToDouble());
  const double x = X.ToDouble();
  const double sx = rt::Sgn(x);
  if (root == 0.0) return Variant(sx * HalfPi() + (sx - 1.0) * HalfPi());
  // The second term is 0 for positive X and -pi for negative X, so 2 gives about 0.857 and -2
  // about -3.999.
  return Variant(std::atan(rt::Div(x, root)) + (sx - 1.0) * HalfPi());
}

// The result rises with X between 0 and pi: 0 gives pi/2 and 1 gives 3pi/4.
Variant cMATH::Arccotan(const Variant& X) { return Variant(std::atan(X.ToDouble()) + HalfPi()); }

Variant cMATH::HSin(const Variant& X) {
  const double ep = rt::Exp(X.ToDouble()), em = rt::Exp((-X).ToDouble());
  return Variant((ep - em) / 2.0);
}

Variant cMATH::HCos(const Variant& X) {
  const double ep = rt::Exp(X.ToDouble()), em = rt::Exp((-X).ToDouble());
  // The sum goes through rt::CheckDouble; the difference in HSin needs no such check, as it cannot
  // exceed the larger exponential.
  return Variant(rt::CheckDouble((ep + em) / 2.0));
}

Variant cMATH::HTan(const Variant& X) {
  const double ep = rt::Exp(X.ToDouble()), em = rt::Exp((-X).ToDouble());
  return Variant(rt::Div(ep - em, rt::CheckDouble(em + ep)));
}

Variant cMATH::HSec(const Variant& X) {
  const double em = rt::Exp((-X).ToDouble()), ep = rt::Exp(X.ToDouble());
  return Variant(rt::Div(2.0, rt::CheckDouble(em + ep)));
}

Variant cMATH::HCosec(const Variant& X) {
  const double ep = rt::Exp(X.ToDouble()), em = rt::Exp((-X).ToDouble());
  // The divisor is 0 at X = 0, and also for |X| below about 5e-17, where both exponentials round
  // to 1. HCotan shares this divisor.
  return Variant(rt::Div(2.0, ep - em));
}

Variant cMATH::HCotan(const Variant& X) {
  const double ep = rt::Exp(X.ToDouble()), em = rt::Exp((-X).ToDouble());
  return Variant(rt::Div(rt::CheckDouble(ep + em), ep - em));
}

// For 0.75 root is 1.25, and the logarithm of 2 gives about 0.693.
Variant cMATH::HArcsin(const Variant& X) {
  const double root = rt::Sqr((X * X + One()).ToDouble());
  return Variant(rt::Log(X.ToDouble() + root));
}

// Needs X of at least 1 and returns the non-negative branch: 1.25 has root 0.75 and gives log 2.
Variant cMATH::HArccos(const Variant& X) {
  const double root = rt::Sqr((X * X - One()).ToDouble());
  return Variant(rt::Log(X.ToDouble() + root));
}

// Defined for |X| below 1: 0.6 gives 1.6 / 0.4 = 4, and half its logarithm is about 0.693.
Variant cMATH::HArctan(const Variant& X) {
  return Variant(rt::Log(((One() + X) / (One() - X)).ToDouble()) / 2.0);
}

// Defined for X above 0 and up to 1: 0.8 has root 0.6, and 1.6 / 0.8 gives log 2.
Variant cMATH::HArcsec(const Variant& X) {
  const double root = rt::Sqr((-X * X + One()).ToDouble());
  return Variant(rt::Log(rt::Div(root + 1.0, X.ToDouble())));
}

Variant cMATH::HArccosec(const Variant& X) {
  const double root = rt::Sqr((X * X + One()).ToDouble());
  const double x = X.ToDouble();
  // The sign factor keeps the quotient positive for negative X: 0.75 gives 2.25 / 0.75 = 3, and
  // -0.75 gives -0.25 / -0.75 = 1/3, so the logarithms are opposite.
  return Variant(rt::Log(rt::Div(rt::Sgn(x) * root + 1.0, x)));
}

// The counterpart of HArctan for |X| above 1: 1.25 gives 2.25 / 0.25 = 9, and half its logarithm
// is log 3.
Variant cMATH::HArccotan(const Variant& X) {
  return Variant(rt::Log(((X + One()) / (X - One())).ToDouble()) / 2.0);
}

// This is the base 10 logarithm, not the natural one: 1000 gives 3 up to rounding.
Variant cMATH::LogN(const Variant& X) { return Variant(rt::Log(X.ToDouble()) / std::log(10.0)); }

// No double equals pi/2 exactly, so the nearest one gives a huge quotient, about 1.6e16, rather
// than a zero divisor.
Variant cMATH::Secante(const Variant& X) { return Variant(rt::Div(1.0, std::cos(X.ToDouble()))); }

Variant cMATH::Cosecante(const Variant& X) { return Variant(rt::Div(1.0, std::sin(X.ToDouble()))); }

// tan(0) is exactly 0, so X = 0 hands rt::Div a zero divisor, as it does in Cosecante.
Variant cMATH::Cotangente(const Variant& X) { return Variant(rt::Div(1.0, std::tan(X.ToDouble()))); }

}  // namespace korva
