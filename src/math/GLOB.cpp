/*
 * Turns Variant values into Direct3D vertices, vectors and colours, and composes rotation,
 * translation and scaling matrices. Each transform step is built in a scratch matrix and joined to
 * the input by Mat4Multiply. The Mat4 forms use the per-thread Scratch for this, while the With
 * forms take the caller's matrix.
 */
#include "math/GLOB.hpp"

#include <cmath>

#include "math/VectorProcs.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva::GLOB {

using rt::StoreSingle;

D3DVECTOR MakeVec3(float x, float y, float z) { return D3DVECTOR{x, y, z}; }

D3DVECTOR MakeVec3V(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z) {
  return D3DVECTOR{x.ToSingle(), y.ToSingle(), z.ToSingle()};
}

D3DVERTEX MakeVertex8(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z, const rt::Variant& nx,
                      const rt::Variant& ny, const rt::Variant& nz, const rt::Variant& tu, const rt::Variant& tv) {
  D3DVERTEX v;
  v.x = x.ToSingle();
  v.y = y.ToSingle();
  v.z = z.ToSingle();
  v.nx = nx.ToSingle();
  v.ny = ny.ToSingle();
  v.nz = nz.ToSingle();
  v.tu = tu.ToSingle();
  v.tv = tv.ToSingle();
  return v;
}

D3DLVERTEX MakeLitVertex(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z, const rt::Variant& color,
                         const rt::Variant& tu, const rt::Variant& tv) {
  D3DLVERTEX v;
  v.x = x.ToSingle();
  v.y = y.ToSingle();
  v.z = z.ToSingle();
  v.dwReserved = 0;
  v.color = color.ToLong();
  // Specular repeats the diffuse colour, so one argument sets both.
  v.specular = v.color;
  v.tu = tu.ToSingle();
  v.tv = tv.ToSingle();
  return v;
}

D3DTLVERTEX MakeScreenVertex(const rt::Variant& sx, const rt::Variant& sy, const rt::Variant& sz,
                             const rt::Variant& color, const rt::Variant& tu, const rt::Variant& tv) {
  D3DTLVERTEX v;
  v.sx = sx.ToSingle();
  v.sy = sy.ToSingle();
  v.sz = sz.ToSingle();
  // The same rhw on each vertex means textures are mapped without perspective correction.
  v.rhw = 0.5f;
  v.color = color.ToLong();
  v.specular = v.color;
  v.tu = tu.ToSingle();
  v.tv = tv.ToSingle();
  return v;
}

namespace {
// Values up to 2, zero and negatives included, stay as they are, and anything above 128 becomes
// 256, so 300 shrinks. Each result sits on the upper limit of its own test, so later tests leave
// it alone: 100 becomes 128 and stays there.
void RoundOne(int32_t& n) {
  if (n > 2 && n <= 4) n = 4;
  if (n > 4 && n <= 8) n = 8;
  if (n > 8 && n <= 16) n = 16;
  if (n > 16 && n <= 32) n = 32;
  if (n > 32 && n <= 64) n = 64;
  if (n > 64 && n <= 128) n = 128;
  if (n > 128) n = 256;
}
}  // namespace

void RoundUpPow2(int32_t& width, int32_t& height) {
  RoundOne(width);
  RoundOne(height);
}

D3DCOLORVALUE MakeColorValue(const rt::Variant& r, const rt::Variant& g, const rt::Variant& b, const rt::Variant& a) {
  D3DCOLORVALUE c;
  c.r = r.ToSingle();
  c.g = g.ToSingle();
  c.b = b.ToSingle();
  c.a = a.ToSingle();
  return c;
}

D3DVECTOR Vec3Add(const D3DVECTOR& a, const D3DVECTOR& b) { return VectorProcs::V_Add(a, b); }

D3DVECTOR Vec3Scale(const D3DVECTOR& v, float s) { return VectorProcs::V_Scale(v, s); }

void Mat4Identity(D3DMATRIX& m) { m = dx::Identity(); }

// The operands are swapped: Mat4Multiply(scratch, w) yields w times scratch, so for row vectors
// the second argument's transform applies first.
D3DMATRIX Mat4Multiply(const D3DMATRIX& a, const D3DMATRIX& b) { return dx::MatrixProduct(b, a); }

// Applies the x, y and z rotations in that order after m. Because m is copied first, it may be the
// scratch matrix itself. scratch ends up holding the last rotation used, or is unchanged when all
// angles are 0.
D3DMATRIX RotateDegWith(D3DMATRIX& scratch, float degreeFactor, const D3DMATRIX& m, float ax, float ay, float az) {
  D3DMATRIX w = m;
  const float angles[3] = {ax, ay, az};
  for (int axis = 0; axis < 3; ++axis) {
    if (angles[axis] == 0.0f) continue;
    Mat4Identity(scratch);
    const double rad = double(angles[axis]) * double(degreeFactor);
    const float c = StoreSingle(std::cos(rad)), sn = StoreSingle(std::sin(rad));
    switch (axis) {
      case 0: scratch.m22 = c, scratch.m23 = -sn, scratch.m32 = sn, scratch.m33 = c; break;
      case 1: scratch.m11 = c, scratch.m13 = sn, scratch.m31 = -sn, scratch.m33 = c; break;
      default: scratch.m11 = c, scratch.m12 = -sn, scratch.m21 = sn, scratch.m22 = c; break;
    }
    w = Mat4Multiply(scratch, w);  // W·scratch
  }
  return w;
}

// m must not be the scratch matrix, which is reset to identity before m is read.
D3DMATRIX TranslateWith(D3DMATRIX& scratch, const D3DMATRIX& m, float x, float y, float z) {
  Mat4Identity(scratch);
  scratch.m41 = x;
  scratch.m42 = y;
  scratch.m43 = z;
  return Mat4Multiply(scratch, m);
}

// Scaling comes after m, so a translation already in m is scaled too: a move by 10 followed by a
// factor of 2 ends at 20. As in TranslateWith, m must not be scratch.
D3DMATRIX ScaleWith(D3DMATRIX& scratch, const D3DMATRIX& m, float sx, float sy, float sz) {
  Mat4Identity(scratch);
  scratch.m11 = sx;
  scratch.m22 = sy;
  scratch.m33 = sz;
  return Mat4Multiply(scratch, m);
}

D3DMATRIX Mat4RotateDeg(const D3DMATRIX& m, float ax, float ay, float az) {
  return RotateDegWith(Scratch, DegreeFactor, m, ax, ay, az);
}

D3DMATRIX Mat4Translate(const D3DMATRIX& m, float x, float y, float z) { return TranslateWith(Scratch, m, x, y, z); }

D3DMATRIX Mat4Scale(const D3DMATRIX& m, float sx, float sy, float sz) { return ScaleWith(Scratch, m, sx, sy, sz); }

D3DVECTOR Vec3Copy(const D3DVECTOR& v) { return v; }

// Valid indices are 0 to 32 here and 0 to 100 in Materials. Slots filled on one thread are not
// seen by another.
thread_local std::array<LightSlot, 33> Lights{};
thread_local std::array<MaterialSlot, 101> Materials{};
// The Mat4 transforms overwrite this, so a value left here lasts only until the next such call on
// the thread.
thread_local D3DMATRIX Scratch{};

}  // namespace korva::GLOB
