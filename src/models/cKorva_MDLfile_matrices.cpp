// The model class's own matrix and vector procedures (row vectors: a point is multiplied on the
// left, the translation sits in the fourth row). Results are computed in double and stored as
// 32-bit floats through the checked store, so an overflow fails the calling procedure.
#include <cmath>

#include "models/cKorva_MDLfile.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

namespace {
D3DMATRIX IdentityMatrix() {
  D3DMATRIX m;
  m.m11 = m.m22 = m.m33 = m.m44 = 1;
  return m;
}
// M x F with the product of the platform's root object (a·b, a applied first).
D3DMATRIX Times(dx::DirectX7& root, const D3DMATRIX& M, const D3DMATRIX& F) {
  D3DMATRIX out;
  root.MatrixMultiply(out, M, F);
  return out;
}
}  // namespace

void cKorva_MDLfile::M_Identity(D3DMATRIX& m) { m = IdentityMatrix(); }

// The arguments go to Times swapped: the result is B x A, so a point meets B first and A second.
D3DMATRIX cKorva_MDLfile::MConcat(const D3DMATRIX& A, const D3DMATRIX& B) { return Times(Root(), B, A); }

D3DMATRIX cKorva_MDLfile::MScaleXYZ(const D3DMATRIX& M, float x, float y, float z) {
  D3DMATRIX S = IdentityMatrix();
  S.m11 = x;
  S.m22 = y;
  S.m33 = z;
  return dx::MatrixProduct(M, S);
}

D3DMATRIX cKorva_MDLfile::MTranslateXYZ(const D3DMATRIX& M, float x, float y, float z) {
  D3DMATRIX T = IdentityMatrix();
  T.m41 = x;
  T.m42 = y;
  T.m43 = z;
  return dx::MatrixProduct(M, T);
}

// Starts from M and appends the turns about x, y and z in that order, each as R x F, so reordering
// the calls changes the result. With these signs a quarter turn about z takes (1, 0, 0) to (0, -1,
// 0).
D3DMATRIX cKorva_MDLfile::MRotateXYZ(const D3DMATRIX& M, float x, float y, float z) {
  D3DMATRIX R = M;
  auto turn = [&](float angle, int axis) {
    if (angle == 0) return;
    const float a = rt::StoreSingle(double(angle) * kRotationFactor);
    const float c = static_cast<float>(std::cos(double(a))), s = static_cast<float>(std::sin(double(a)));
    D3DMATRIX F = IdentityMatrix();
    if (axis == 0) {
      F.m22 = c, F.m23 = -s, F.m32 = s, F.m33 = c;
    } else if (axis == 1) {
      F.m11 = c, F.m13 = s, F.m31 = -s, F.m33 = c;
    } else {
      F.m11 = c, F.m12 = -s, F.m21 = s, F.m22 = c;
    }
    R = MConcat(F, R);  // R x F
  };
  turn(x, 0);
  turn(y, 1);
  turn(z, 2);
  return R;
}

// Indexes 0 to 2 and 3 to 5 both select x, y and z. With another index v stays unchanged and value
// is not even converted, so a bad value raises nothing there.
void cKorva_MDLfile::VSetComponent(const rt::Variant& index, D3DVECTOR& v, const rt::Variant& value) {
  switch (rt::CLng(index)) {
    case 0:
    case 3: v.x = rt::CSng(value); break;
    case 1:
    case 4: v.y = rt::CSng(value); break;
    case 2:
    case 5: v.z = rt::CSng(value); break;
    default: break;
  }
}

// The double product of two floats is exact, so rounding and the range check happen only in the
// store: 1e20 times 1e20 is 1e40 in double and fails there.
D3DVECTOR cKorva_MDLfile::VMul3(const D3DVECTOR& A, const D3DVECTOR& B) {
  return D3DVECTOR{rt::StoreSingle(double(A.x) * B.x), rt::StoreSingle(double(A.y) * B.y),
                   rt::StoreSingle(double(A.z) * B.z)};
}

D3DVECTOR cKorva_MDLfile::VSub3(const D3DVECTOR& A, const D3DVECTOR& B) {
  return D3DVECTOR{rt::StoreSingle(double(A.x) - B.x), rt::StoreSingle(double(A.y) - B.y),
                   rt::StoreSingle(double(A.z) - B.z)};
}

D3DVECTOR cKorva_MDLfile::VAdd3(const D3DVECTOR& A, const D3DVECTOR& B) {
  return D3DVECTOR{rt::StoreSingle(double(A.x) + B.x), rt::StoreSingle(double(A.y) + B.y),
                   rt::StoreSingle(double(A.z) + B.z)};
}

D3DVECTOR cKorva_MDLfile::VScale3(const D3DVECTOR& V, float k) {
  return D3DVECTOR{rt::StoreSingle(double(k) * V.x), rt::StoreSingle(double(k) * V.y),
                   rt::StoreSingle(double(k) * V.z)};
}

int16_t cKorva_MDLfile::VEqual3(const D3DVECTOR& A, const D3DVECTOR& B) {
  return A.x == B.x && A.y == B.y && A.z == B.z ? 1 : 0;
}

// Compares the unit cell of each component: 1.1 and 1.9 match, 0.9 and 1.1 do not, and floor keeps
// -0.5 apart from 0.5.
int16_t cKorva_MDLfile::VEqualInt3(const D3DVECTOR& A, const D3DVECTOR& B) {
  return std::floor(A.x) == std::floor(B.x) && std::floor(A.y) == std::floor(B.y) &&
                 std::floor(A.z) == std::floor(B.z)
             ? 1
             : 0;
}

// The strict test is made per axis, a cube and not a sphere: offsets of 0.9 on all three axes pass
// with D = 1. With D = 0 even equal vectors give 0.
int16_t cKorva_MDLfile::VCompare3(const D3DVECTOR& V1, const D3DVECTOR& V2, float D) {
  return std::fabs(double(V1.x) - V2.x) < D && std::fabs(double(V1.y) - V2.y) < D &&
                 std::fabs(double(V1.z) - V2.z) < D
             ? 1
             : 0;
}

float cKorva_MDLfile::VLength3(const D3DVECTOR& V) { return Root().VectorModulus(V); }

// V is normalised in place and stays so after the call; the rotated vector at its old length comes
// back as the result.
D3DVECTOR cKorva_MDLfile::VRotateXYZ(D3DVECTOR& V, float x, float y, float z) {
  const float len = rt::StoreSingle(std::sqrt(double(V.x) * V.x + double(V.y) * V.y + double(V.z) * V.z));
  dx::DirectX7& root = Root();
  root.VectorNormalize(V);
  D3DVECTOR W = V;
  const float angles[3] = {x, y, z};
  const D3DVECTOR axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Each turn works on the result of the one before. The angles are passed as given, without the
  // kRotationFactor that MRotateXYZ applies.
  for (int i = 0; i < 3; ++i)
    if (angles[i] != 0) root.VectorRotate(W, W, axes[i], angles[i]);
  return VScale3(W, len);
}

}  // namespace korva
