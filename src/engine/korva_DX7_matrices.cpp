// Matrix builders and the world-transform setters of the engine object.
#include <cmath>

#include "engine/korva_DX7.hpp"

#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::StoreSingle;
using rt::Variant;

namespace {

// The engine's rotation factors: with p' = p·R a positive angle turns +y toward -z (x),
// +x toward +z (y) and +x toward -y (z).
enum class Axis { X, Y, Z };

// Only the four cells of the turning plane are written, so m has to arrive as an identity; other
// contents would mix into the rotation. Cosine and sine are taken in double and narrowed
// afterwards. A quarter turn about Z gives m11 = 0, m12 = -1, m21 = 1, m22 = 0, which takes the
// point (1, 0, 0) to (0, -1, 0).
void PlaceRotation(D3DMATRIX& m, Axis axis, double radians) {
  float c = StoreSingle(std::cos(radians));
  float s = StoreSingle(std::sin(radians));
  switch (axis) {
    case Axis::X:
      m.m22 = c, m.m23 = -s, m.m32 = s, m.m33 = c;
      break;
    case Axis::Y:
      m.m11 = c, m.m13 = s, m.m31 = -s, m.m33 = c;
      break;
    case Axis::Z:
      m.m11 = c, m.m12 = -s, m.m21 = s, m.m22 = c;
      break;
  }
}

// Only the diagonal is assigned here; the zeros elsewhere have to come from D3DMATRIX's own
// default initialisation.
D3DMATRIX OwnIdentity() {
  D3DMATRIX m;
  m.m11 = m.m22 = m.m33 = m.m44 = 1.0f;
  return m;
}

// The angle is used as plain radians, whereas MRotate first multiplies its angles by PIFactor().
D3DMATRIX Rotation(Axis axis, float radians) {
  D3DMATRIX m = OwnIdentity();
  PlaceRotation(m, axis, radians);
  return m;
}

// A group of three variant arguments, converted left to right.
struct Three {
  float x, y, z;
};
// Separate statements fix the order of conversion, so when several arguments cannot be converted,
// the leftmost one is the one that fails.
Three ToSingles(const Variant& a, const Variant& b, const Variant& c) {
  Three t;
  t.x = a.ToSingle();
  t.y = b.ToSingle();
  t.z = c.ToSingle();
  return t;
}

// With row vectors (p' = p·M) the offsets belong in the fourth row: x' = x + m41.
D3DMATRIX Translation(const D3DVECTOR& v) {
  D3DMATRIX m = OwnIdentity();
  m.m41 = v.x, m.m42 = v.y, m.m43 = v.z;
  return m;
}

}  // namespace

void korva_DX7::CLearMATRIX() {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, id);
}

void korva_DX7::TransFORM(const D3DMATRIX& MATRIXX) { D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, MATRIXX); }

// M is overwritten, not composed with; MTranslate is the variant that adds a move to an existing
// matrix.
void korva_DX7::TranslateMatrix(D3DMATRIX& M, const D3DVECTOR& v) const { M = Translation(v); }

D3DMATRIX korva_DX7::RetTranslateMatrix(const D3DVECTOR& v) const { return Translation(v); }

void korva_DX7::RotateXMatrix(D3DMATRIX& RET, float rads) const { RET = Rotation(Axis::X, rads); }
D3DMATRIX korva_DX7::RetRotateXMatrix(float rads) const { return Rotation(Axis::X, rads); }
void korva_DX7::RotateYMatrix(D3DMATRIX& RET, float rads) const { RET = Rotation(Axis::Y, rads); }
D3DMATRIX korva_DX7::RetRotateYMatrix(float rads) const { return Rotation(Axis::Y, rads); }
void korva_DX7::RotateZMatrix(D3DMATRIX& RET, float rads) const { RET = Rotation(Axis::Z, rads); }
D3DMATRIX korva_DX7::RetRotateZMatrix(float rads) const { return Rotation(Axis::Z, rads); }

void korva_DX7::IdentityMatrix(D3DMATRIX& Dest) const { Dest = OwnIdentity(); }
D3DMATRIX korva_DX7::RetIdentityMatrix() const { return OwnIdentity(); }
void korva_DX7::MIdentity(D3DMATRIX& dMatrix) const { dMatrix = OwnIdentity(); }

// The move is applied after whatever dSource does. The factor is built in the member
// ScratchMatrix, which is overwritten before dSource is read, so dSource must not be a reference
// to ScratchMatrix itself.
D3DMATRIX korva_DX7::MTranslate(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  ScratchMatrix = OwnIdentity();
  ScratchMatrix.m41 = nValueX;
  ScratchMatrix.m42 = nValueY;
  ScratchMatrix.m43 = nValueZ;
  return MMultiply(ScratchMatrix, dSource);
}

D3DMATRIX korva_DX7::MTrans_EX(const D3DMATRIX& dSource, const D3DVECTOR& VEC) {
  return MTranslate(dSource, VEC.x, VEC.y, VEC.z);
}

// Scale acts first, then rotation, then the move, so the offset is neither scaled nor turned. Vrot
// goes through MRotate and is therefore in PIFactor() units, not radians.
D3DMATRIX korva_DX7::M_Scale_Rotate_MOV(const D3DVECTOR& Vscal, const D3DVECTOR& Vrot, const D3DVECTOR& Vmov) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  D3DMATRIX s = MScale(id, Vscal.x, Vscal.y, Vscal.z);
  D3DMATRIX r = MRotate(id, Vrot.x, Vrot.y, Vrot.z);
  D3DMATRIX t = MTranslate(id, Vmov.x, Vmov.y, Vmov.z);
  return MMultiply(t, MMultiply(r, s));
}

// The operands are handed over swapped, so the result is dM2·dM1: dM2 acts on a point first and
// dM1 second. With dM1 a move by 5 and dM2 a scale by 2, x = 1 becomes 1·2 + 5 = 7, not (1 + 5)·2
// = 12. The composing methods here rely on this order.
D3DMATRIX korva_DX7::MMultiply(const D3DMATRIX& dM1, const D3DMATRIX& dM2) const {
  D3DMATRIX r;
  DX_7()->MatrixMultiply(r, dM2, dM1);
  return r;
}

// Scales the result of dSource about the origin, and shares ScratchMatrix with MTranslate and
// MRotate under the same aliasing rule as MTranslate.
D3DMATRIX korva_DX7::MScale(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  ScratchMatrix = OwnIdentity();
  ScratchMatrix.m11 = nValueX;
  ScratchMatrix.m22 = nValueY;
  ScratchMatrix.m33 = nValueZ;
  return MMultiply(ScratchMatrix, dSource);
}

// The new matrix replaces the world transform instead of adding to it, so successive OBJECT_ calls
// do not accumulate. A failing conversion leaves the device's transform as it was.
Variant korva_DX7::OBJECT_scale(const Variant& Xscal, const Variant& Yscal, const Variant& Zscal) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  Three s3 = ToSingles(Xscal, Yscal, Zscal);
  D3DMATRIX s = MScale(id, s3.x, s3.y, s3.z);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, s);
  return Variant();
}

Variant korva_DX7::OBJECT_move(const Variant& Xmov, const Variant& Ymov, const Variant& Zmov) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  Three t3 = ToSingles(Xmov, Ymov, Zmov);
  D3DMATRIX t = MTranslate(id, t3.x, t3.y, t3.z);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, t);
  return Variant();
}

// Despite their names the arguments are angles, passed to MRotate and scaled there by PIFactor().
Variant korva_DX7::OBJECT_rotate(const Variant& Xmov, const Variant& Ymov, const Variant& Zmov) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  Three r3 = ToSingles(Xmov, Ymov, Zmov);
  D3DMATRIX r = MRotate(id, r3.x, r3.y, r3.z);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, r);
  return Variant();
}

// The box is taken from the raw vertex coordinates; the world transform plays no part in it.
void korva_DX7::OBJECT_getBoundingBOX(const rt::Array<D3DVERTEX>& lpVert, dx::D3DRMBOX& RETBOX) const {
  int32_t first = lpVert.LBound();
  int32_t last = lpVert.UBound();
  // The first vertex seeds both corners, which spares artificial start limits but means the array
  // must hold at least one element.
  const D3DVERTEX& v0 = lpVert(first);
  D3DVECTOR lo{v0.x, v0.y, v0.z}, hi = lo;
  for (int64_t i = int64_t(first) + 1; i <= last; ++i) {  // 64 bits: the upper bound may be INT32_MAX
    const D3DVERTEX& p = lpVert(static_cast<int32_t>(i));
    if (p.x < lo.x) lo.x = p.x;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.z > hi.z) hi.z = p.z;
  }
  RETBOX.min = lo;
  RETBOX.max = hi;
}

// Each factor is returned by value, so s survives when MTranslate reuses ScratchMatrix for the
// next one.
void korva_DX7::OBJECT_Scale_MOV(const Variant& Xscal, const Variant& Yscal, const Variant& Zscal, const Variant& Xmov,
                                 const Variant& Ymov, const Variant& Zmov) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  Three s3 = ToSingles(Xscal, Yscal, Zscal);
  D3DMATRIX s = MScale(id, s3.x, s3.y, s3.z);
  Three t3 = ToSingles(Xmov, Ymov, Zmov);
  D3DMATRIX t = MTranslate(id, t3.x, t3.y, t3.z);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, MMultiply(t, s));
}

void korva_DX7::OBJECT_Scale_Rotate(const Variant& Xscal, const Variant& Yscal, const Variant& Zscal,
                                    const Variant& Xrot, const Variant& Yrot, const Variant& Zrot) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  Three s3 = ToSingles(Xscal, Yscal, Zscal);
  D3DMATRIX s = MScale(id, s3.x, s3.y, s3.z);
  Three r3 = ToSingles(Xrot, Yrot, Zrot);
  D3DMATRIX r = MRotate(id, r3.x, r3.y, r3.z);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, MMultiply(r, s));
}

void korva_DX7::OBJECT_Scale_Rotate_MOV(const Variant& Xscal, const Variant& Yscal, const Variant& Zscal,
                                        const Variant& Xrot, const Variant& Yrot, const Variant& Zrot,
                                        const Variant& Xmov, const Variant& Ymov, const Variant& Zmov) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  Three s3 = ToSingles(Xscal, Yscal, Zscal);
  D3DMATRIX s = MScale(id, s3.x, s3.y, s3.z);
  Three r3 = ToSingles(Xrot, Yrot, Zrot);
  D3DMATRIX r = MRotate(id, r3.x, r3.y, r3.z);
  Three t3 = ToSingles(Xmov, Ymov, Zmov);
  D3DMATRIX t = MTranslate(id, t3.x, t3.y, t3.z);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, MMultiply(t, MMultiply(r, s)));
}

// Here the move comes first and the rotation turns the moved object around the origin: an offset
// of (5, 0, 0) followed by a quarter turn about Z puts the object's origin at (0, -5, 0).
void korva_DX7::OBJECT_MOV_rotate(const Variant& Xmov, const Variant& Ymov, const Variant& Zmov, const Variant& Xrot,
                                  const Variant& Yrot, const Variant& Zrot) {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  Three t3 = ToSingles(Xmov, Ymov, Zmov);
  D3DMATRIX t = MTranslate(id, t3.x, t3.y, t3.z);
  Three r3 = ToSingles(Xrot, Yrot, Zrot);
  D3DMATRIX r = MRotate(id, r3.x, r3.y, r3.z);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, MMultiply(r, t));
}

void korva_DX7::OBJECT_Scale_Rotate_MovEX(const D3DVECTOR& Vscal, const D3DVECTOR& Vrot, const D3DVECTOR& Vmov) {
  D3DMATRIX world = M_Scale_Rotate_MOV(Vscal, Vrot, Vmov);
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, world);
}

D3DMATRIX korva_DX7::ID_Matrix() const {
  D3DMATRIX id;
  DX_7()->IdentityMatrix(id);
  return id;
}

// Applies the turns after dSource in the fixed order X, Y, Z. With all three angles zero the
// result is dSource unchanged. Working on the copy w keeps the source intact while ScratchMatrix
// is rewritten.
D3DMATRIX korva_DX7::MRotate(const D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ) {
  D3DMATRIX w = dSource;
  const float angles[3] = {nValueX, nValueY, nValueZ};
  const Axis axes[3] = {Axis::X, Axis::Y, Axis::Z};
  for (int i = 0; i < 3; ++i) {
    if (angles[i] == 0.0f) continue;  // a zero angle adds no factor at all
    // Reset on each pass, because PlaceRotation leaves the other cells alone and the previous
    // axis's sines would otherwise stay in the matrix.
    ScratchMatrix = OwnIdentity();
    PlaceRotation(ScratchMatrix, axes[i], double(angles[i]) * double(PIFactor()));
    w = MMultiply(ScratchMatrix, w);
  }
  return w;
}

}  // namespace korva
