/*
 * Implements the root object's maths, colour packing, vertex filling and object factories. The
 * maths methods hold no state: they widen float inputs to double, work in locals and assign the
 * output last, which is what lets an output alias an input. Matrices follow the row-vector
 * convention, so translation sits in the fourth row and axes of a view in the columns. The
 * factories first consult the fault codes in ThePlatformState, then check their arguments, and
 * return a new object on each successful call; GetDDEnum has no fault check.
 */
#include "platform/dx/DirectX7.hpp"

#include <cmath>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/win/Desktop.hpp"

namespace korva::dx {

using rt::StoreSingle;

D3DMATRIX Identity() {
  D3DMATRIX m;
  // Only the diagonal is written, so this relies on a default D3DMATRIX being all zeros;
  // ProjectionMatrix and ViewMatrix rely on it too.
  m.m11 = m.m22 = m.m33 = m.m44 = 1.0f;
  return m;
}

D3DMATRIX MatrixProduct(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += static_cast<double>(a.at(i, k)) * b.at(k, j);
      // The four products are summed in double, so each element is rounded to float here and not
      // at every step.
      r.at(i, j) = StoreSingle(s);
    }
  return r;
}

void DirectX7::IdentityMatrix(D3DMATRIX& dest) const { dest = Identity(); }

void DirectX7::MatrixMultiply(D3DMATRIX& dest, const D3DMATRIX& a, const D3DMATRIX& b) const {
  dest = MatrixProduct(a, b);
}

void DirectX7::RotateXMatrix(D3DMATRIX& dest, float radians) const {
  D3DMATRIX m = Identity();
  float c = static_cast<float>(std::cos(static_cast<double>(radians)));
  float s = static_cast<float>(std::sin(static_cast<double>(radians)));
  // With row vectors a quarter turn takes (0, 1, 0) to row two, (0, c, s), which is (0, 0, 1).
  m.m22 = c;
  m.m23 = s;
  m.m32 = -s;
  m.m33 = c;
  dest = m;
}

void DirectX7::RotateYMatrix(D3DMATRIX& dest, float radians) const {
  D3DMATRIX m = Identity();
  float c = static_cast<float>(std::cos(static_cast<double>(radians)));
  float s = static_cast<float>(std::sin(static_cast<double>(radians)));
  m.m11 = c;
  // The signs are mirrored compared with the x and z rotations: a quarter turn takes +z to +x, as
  // row three becomes (1, 0, 0).
  m.m13 = -s;
  m.m31 = s;
  m.m33 = c;
  dest = m;
}

void DirectX7::RotateZMatrix(D3DMATRIX& dest, float radians) const {
  D3DMATRIX m = Identity();
  float c = static_cast<float>(std::cos(static_cast<double>(radians)));
  float s = static_cast<float>(std::sin(static_cast<double>(radians)));
  m.m11 = c;
  // A quarter turn takes +x to +y.
  m.m12 = s;
  m.m21 = -s;
  m.m22 = c;
  dest = m;
}

void DirectX7::ProjectionMatrix(D3DMATRIX& dest, float nearPlane, float farPlane, float fov) const {
  double n = nearPlane, f = farPlane;
  // Equal planes would make the depth range f - n zero, and it is a divisor below.
  if (f == n) rt::Raise(rt::errInvalidCall);
  double half = fov / 2.0;
  double sn = std::sin(half);
  // Catches a field of view of 0, whose cotangent would divide by zero.
  if (sn == 0.0) rt::Raise(rt::errInvalidCall);
  double cot = std::cos(half) / sn;
  D3DMATRIX m;
  m.m11 = StoreSingle(cot);
  m.m22 = StoreSingle(cot);
  // Together with m43 this maps the near plane to depth 0 and the far plane to 1. With near 1 and
  // far 2, m33 is 2 and m43 is -2: z = 1 gives (2 - 2) / 1 = 0 and z = 2 gives (4 - 2) / 2 = 1.
  m.m33 = StoreSingle(f / (f - n));
  // Copies the view-space z into w, so the later division by w shrinks distant points.
  m.m34 = 1.0f;
  m.m43 = StoreSingle(-n * f / (f - n));
  dest = m;
}

void DirectX7::ViewMatrix(D3DMATRIX& dest, const D3DVECTOR& vFrom, const D3DVECTOR& vTo, const D3DVECTOR& vUp,
                          float roll) const {
  double ex = vFrom.x, ey = vFrom.y, ez = vFrom.z;
  double zx = vTo.x - ex, zy = vTo.y - ey, zz = vTo.z - ez;
  double zl = std::sqrt(zx * zx + zy * zy + zz * zz);
  // The finiteness test also stops NaN or infinite coordinates before they spread through the
  // matrix.
  if (zl == 0.0 || !std::isfinite(zl)) rt::Raise(rt::errInvalidCall);
  zx /= zl, zy /= zl, zz /= zl;
  double ux = vUp.x, uy = vUp.y, uz = vUp.z;
  // x = up × z
  double xx = uy * zz - uz * zy, xy = uz * zx - ux * zz, xz = ux * zy - uy * zx;
  double xl = std::sqrt(xx * xx + xy * xy + xz * xz);
  // The up vector is not normalised first, so this length depends on its size as well as its
  // angle: an extremely short up vector is refused just like a parallel one.
  if (xl < 1e-12) rt::Raise(rt::errInvalidCall);
  xx /= xl, xy /= xl, xz /= xl;
  // y = z × x
  double yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
  // y needs no normalising, being the product of two perpendicular unit vectors. Roll then turns x
  // and y about the view direction: at a quarter turn the new x is the old y, and the new y is the
  // old x negated.
  if (roll != 0.0f) {
    double c = std::cos(static_cast<double>(roll)), s = std::sin(static_cast<double>(roll));
    double nxx = c * xx + s * yx, nxy = c * xy + s * yy, nxz = c * xz + s * yz;
    double nyx = -s * xx + c * yx, nyy = -s * xy + c * yy, nyz = -s * xz + c * yz;
    // Assigned only now because the formulas for the new y still need the old x.
    xx = nxx, xy = nxy, xz = nxz, yx = nyx, yy = nyy, yz = nyz;
  }
  D3DMATRIX m;
  // The axes fill columns, so multiplying a row vector by the matrix takes its dot product with
  // each axis.
  m.m11 = StoreSingle(xx), m.m12 = StoreSingle(yx), m.m13 = StoreSingle(zx);
  m.m21 = StoreSingle(xy), m.m22 = StoreSingle(yy), m.m23 = StoreSingle(zy);
  m.m31 = StoreSingle(xz), m.m32 = StoreSingle(yz), m.m33 = StoreSingle(zz);
  // The fourth row moves the eye to the origin. For an eye at (0, 0, -5) looking along +z, m43 is
  // 5, so the world origin lies 5 units ahead.
  m.m41 = StoreSingle(-(xx * ex + xy * ey + xz * ez));
  m.m42 = StoreSingle(-(yx * ex + yy * ey + yz * ez));
  m.m43 = StoreSingle(-(zx * ex + zy * ey + zz * ez));
  m.m44 = 1.0f;
  dest = m;
}

void DirectX7::VectorAdd(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) const {
  D3DVECTOR r{StoreSingle(double(a.x) + b.x), StoreSingle(double(a.y) + b.y), StoreSingle(double(a.z) + b.z)};
  dest = r;
}

void DirectX7::VectorSubtract(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) const {
  D3DVECTOR r{StoreSingle(double(a.x) - b.x), StoreSingle(double(a.y) - b.y), StoreSingle(double(a.z) - b.z)};
  dest = r;
}

void DirectX7::VectorCrossProduct(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) const {
  // Casting the first factor of each product is enough to have the whole expression computed in
  // double. As a check of order, (1, 0, 0) × (0, 1, 0) gives (0, 0, 1).
  D3DVECTOR r{StoreSingle(double(a.y) * b.z - double(a.z) * b.y), StoreSingle(double(a.z) * b.x - double(a.x) * b.z),
              StoreSingle(double(a.x) * b.y - double(a.y) * b.x)};
  dest = r;
}

float DirectX7::VectorDotProduct(const D3DVECTOR& a, const D3DVECTOR& b) const {
  return StoreSingle(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

float DirectX7::VectorModulus(const D3DVECTOR& a) const {
  // Squaring in double keeps large vectors usable: a component of 1e20 squares to 1e40, beyond
  // float, yet the root fits again.
  return StoreSingle(std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z));
}

void DirectX7::VectorNormalize(D3DVECTOR& dest) const {
  double l = std::sqrt(double(dest.x) * dest.x + double(dest.y) * dest.y + double(dest.z) * dest.z);
  if (l == 0.0) return;
  D3DVECTOR r{StoreSingle(dest.x / l), StoreSingle(dest.y / l), StoreSingle(dest.z / l)};
  dest = r;
}

void DirectX7::VectorRotate(D3DVECTOR& dest, const D3DVECTOR& v, const D3DVECTOR& axis, float angle) const {
  // Rodrigues' rotation about the normalised axis.
  double ax = axis.x, ay = axis.y, az = axis.z;
  double l = std::sqrt(ax * ax + ay * ay + az * az);
  // A zero axis has no direction to turn about and would divide by zero, so v is passed through
  // unchanged.
  if (l == 0.0) {
    dest = v;
    return;
  }
  ax /= l, ay /= l, az /= l;
  double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
  double vx = v.x, vy = v.y, vz = v.z;
  double d = ax * vx + ay * vy + az * vz;
  double cx = ay * vz - az * vy, cy = az * vx - ax * vz, cz = ax * vy - ay * vx;
  // The d terms restore the part of v along the axis, which a rotation leaves alone. Turning (1,
  // 0, 0) a quarter turn about z has d = 0 and cross product (0, 1, 0), which is the result.
  D3DVECTOR r{StoreSingle(vx * c + cx * s + ax * d * (1 - c)), StoreSingle(vy * c + cy * s + ay * d * (1 - c)),
              StoreSingle(vz * c + cz * s + az * d * (1 - c))};
  dest = r;
}

void DirectX7::VectorScale(D3DVECTOR& dest, const D3DVECTOR& v, float s) const {
  D3DVECTOR r{StoreSingle(double(v.x) * s), StoreSingle(double(v.y) * s), StoreSingle(double(v.z) * s)};
  dest = r;
}

namespace {
uint32_t Channel(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // Truncation makes 0.5 into 127, as 127.5 loses its fraction.
  return static_cast<uint32_t>(static_cast<double>(v) * 255.0);
}
}  // namespace

int32_t DirectX7::CreateColorRGBA(float r, float g, float b, float a) const {
  // Packed unsigned so that a high alpha can be shifted into the top bit. Red 1, green 0.5, blue
  // 0, alpha 1 give 0xFFFF7F00, which is returned as the negative number -33024.
  uint32_t c = (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
  return static_cast<int32_t>(c);
}

// The unsigned cast keeps the shift free of sign bits. A round trip is not exact: 0.5 is packed as
// 127 and comes back as about 0.498.
float DirectX7::ColorGetRed(int32_t color) const { return static_cast<float>((static_cast<uint32_t>(color) >> 16) & 0xFF) / 255.0f; }
float DirectX7::ColorGetGreen(int32_t color) const { return static_cast<float>((static_cast<uint32_t>(color) >> 8) & 0xFF) / 255.0f; }
float DirectX7::ColorGetBlue(int32_t color) const { return static_cast<float>(static_cast<uint32_t>(color) & 0xFF) / 255.0f; }
float DirectX7::ColorGetAlpha(int32_t color) const { return static_cast<float>((static_cast<uint32_t>(color) >> 24) & 0xFF) / 255.0f; }

void DirectX7::CreateD3DVertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv,
                               D3DVERTEX& v) const {
  v = D3DVERTEX{x, y, z, nx, ny, nz, tu, tv};
}

void DirectX7::CreateD3DLVertex(float x, float y, float z, int32_t color, int32_t specular, float tu, float tv,
                                D3DLVERTEX& v) const {
  // The record's fourth field has no parameter and is set to 0 to keep colour and the rest in
  // their places.
  v = D3DLVERTEX{x, y, z, 0, color, specular, tu, tv};
}

void DirectX7::CreateD3DTLVertex(float sx, float sy, float sz, float rhw, int32_t color, int32_t specular, float tu,
                                 float tv, D3DTLVERTEX& v) const {
  v = D3DTLVERTEX{sx, sy, sz, rhw, color, specular, tu, tv};
}

int32_t DirectX7::TickCount() const { return rt::TickCount(); }

}  // namespace korva::dx

namespace korva::dx {

// --- factories and windows ---

rt::Ref<DirectDraw7> DirectX7::DirectDrawCreate(const std::string& guid) const {
  if (int32_t f = ThePlatformState().faults.directDrawCreate) rt::RaisePlatform(f);
  if (!guid.empty() && guid != kDisplayDriverGuid) rt::RaisePlatform(DDERR_INVALIDDIRECTDRAWGUID);
  return rt::New<DirectDraw7>();
}

rt::Ref<DirectDrawEnum> DirectX7::GetDDEnum() const {
  // Lists the same constant that DirectDrawCreate compares against, so the GUID of the listed
  // driver can be handed straight back to it.
  return rt::New<DirectDrawEnum>(
      std::vector<DirectDrawEnum::Driver>{{"Korva virtual display", "display", kDisplayDriverGuid}});
}

rt::Ref<DirectInput7> DirectX7::DirectInputCreate() const {
  if (int32_t f = ThePlatformState().faults.directInputCreate) rt::RaisePlatform(f);
  return rt::New<DirectInput7>();
}

rt::Ref<DirectSound> DirectX7::DirectSoundCreate(const std::string& guid) const {
  if (int32_t f = ThePlatformState().faults.directSoundCreate) rt::RaisePlatform(f);
  // Unlike DirectDrawCreate, no named GUID is accepted here, and a missing device gives the same
  // error as a wrong name.
  if (ThePlatformState().noSoundDevice || !guid.empty()) rt::RaisePlatform(DSERR_NODRIVER);
  return rt::New<DirectSound>();
}

rt::Ref<DirectMusicLoader> DirectX7::DirectMusicLoaderCreate() const {
  if (int32_t f = ThePlatformState().faults.directMusicLoaderCreate) rt::RaisePlatform(f);
  return rt::New<DirectMusicLoader>();
}

rt::Ref<DirectMusicPerformance> DirectX7::DirectMusicPerformanceCreate() const {
  if (int32_t f = ThePlatformState().faults.directMusicPerformanceCreate) rt::RaisePlatform(f);
  return rt::New<DirectMusicPerformance>();
}

void DirectX7::GetWindowRect(win::HWND hwnd, RECT& r) const { win::TheDesktop().GetWindowRect(hwnd, r); }

}  // namespace korva::dx
