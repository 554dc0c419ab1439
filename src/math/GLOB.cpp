#include "math/GLOB.hpp"

#include <cmath>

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
  v.rhw = 0.5f;
  v.color = color.ToLong();
  v.specular = v.color;
  v.tu = tu.ToSingle();
  v.tv = tv.ToSingle();
  return v;
}

namespace {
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

D3DVECTOR Vec3Add(const D3DVECTOR& a, const D3DVECTOR& b) {
  return D3DVECTOR{StoreSingle(double(a.x) + b.x), StoreSingle(double(a.y) + b.y), StoreSingle(double(a.z) + b.z)};
}

D3DVECTOR Vec3Scale(const D3DVECTOR& v, float s) {
  return D3DVECTOR{StoreSingle(double(v.x) * s), StoreSingle(double(v.y) * s), StoreSingle(double(v.z) * s)};
}

void Mat4Identity(D3DMATRIX& m) {
  m = D3DMATRIX{};
  m.m11 = m.m22 = m.m33 = m.m44 = 1.0f;
}

D3DMATRIX Mat4Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  rt::Ref<dx::DirectX7> root = rt::New<dx::DirectX7>();
  D3DMATRIX result;
  root->MatrixMultiply(result, b, a);
  return result;
}

D3DMATRIX Mat4RotateDeg(const D3DMATRIX& m, float ax, float ay, float az) {
  D3DMATRIX w = m;
  D3DMATRIX& s = Scratch;
  const float angles[3] = {ax, ay, az};
  for (int axis = 0; axis < 3; ++axis) {
    float angle = angles[axis];
    if (angle == 0.0f) continue;
    Mat4Identity(s);
    double rad = static_cast<double>(angle) * static_cast<double>(DegreeFactor);
    float c = StoreSingle(std::cos(rad));
    float sn = StoreSingle(std::sin(rad));
    switch (axis) {
      case 0: s.m22 = c, s.m23 = -sn, s.m32 = sn, s.m33 = c; break;
      case 1: s.m11 = c, s.m13 = sn, s.m31 = -sn, s.m33 = c; break;
      default: s.m11 = c, s.m12 = -sn, s.m21 = sn, s.m22 = c; break;
    }
    w = Mat4Multiply(s, w);  // W·scratch
  }
  return w;
}

D3DMATRIX Mat4Translate(const D3DMATRIX& m, float x, float y, float z) {
  D3DMATRIX& s = Scratch;
  Mat4Identity(s);
  s.m41 = x;
  s.m42 = y;
  s.m43 = z;
  return Mat4Multiply(s, m);
}

D3DMATRIX Mat4Scale(const D3DMATRIX& m, float sx, float sy, float sz) {
  D3DMATRIX& s = Scratch;
  Mat4Identity(s);
  s.m11 = sx;
  s.m22 = sy;
  s.m33 = sz;
  return Mat4Multiply(s, m);
}

D3DVECTOR Vec3Copy(const D3DVECTOR& v) { return v; }

thread_local std::array<LightSlot, 33> Lights{};
thread_local std::array<MaterialSlot, 101> Materials{};
thread_local D3DMATRIX Scratch{};

}  // namespace korva::GLOB
