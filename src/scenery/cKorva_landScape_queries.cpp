// Ray queries over the loaded grid: altitude under a point, a short collision probe and the
// visibility of the bounding sphere. A query tests only the 3 by 3 cells around its point,
// found by dividing by the spacing; every cell's two triangles are tested in order and their
// values carried from cell to cell, as the answers depend on that order.
#include <cassert>
#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "scenery/cKorva_landScape.hpp"

namespace korva {

using dx::D3DVECTOR;
using rt::StoreSingle;

namespace {

// The root object's vector helpers, inline: each component is computed in double and stored
// as a float, beyond the float range raising 6 when Checked, exactly as the root computes them.
template <bool Checked>
inline float Single(double v) {
  if constexpr (Checked)
    if (!rt::FitsSingle(v)) [[unlikely]]
      rt::Raise(rt::errOverflow);
  return static_cast<float>(v);
}
template <bool Checked>
inline D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) {
  return D3DVECTOR{Single<Checked>(double(a.x) - b.x), Single<Checked>(double(a.y) - b.y),
                   Single<Checked>(double(a.z) - b.z)};
}
template <bool Checked>
inline D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return D3DVECTOR{Single<Checked>(double(a.y) * b.z - double(a.z) * b.y),
                   Single<Checked>(double(a.z) * b.x - double(a.x) * b.z),
                   Single<Checked>(double(a.x) * b.y - double(a.y) * b.x)};
}
template <bool Checked>
inline float Dot(const D3DVECTOR& a, const D3DVECTOR& b) {
  return Single<Checked>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

// One step of the triangle test: a failing step is passed over and the test goes on.
template <bool Checked, class F>
inline void Step(F&& step) {
  if constexpr (Checked) {
    try {
      step();
    } catch (const rt::Error&) {
    }
  } else {
    step();
  }
}

// Moller-Trumbore: kHit, or a miss (kParallel when the ray runs in the triangle's plane).
// Unchecked when no step can leave the float range (coordinates and origin within
// kSafeRange, a direction of at most unit length): the results are the same.
constexpr uint8_t kMiss = 0, kHit = 1, kParallel = 2;
template <bool Checked>
uint8_t TriangleHit(const D3DVECTOR& O, const D3DVECTOR& D, const D3DVECTOR& C0, const D3DVECTOR& C1,
                    const D3DVECTOR& C2, double& t, double& u, double& v) {
  D3DVECTOR E1{}, E2{}, H{}, S{}, Q{};
  float det = 0;
  Step<Checked>([&] { E1 = Sub<Checked>(C1, C0); });
  Step<Checked>([&] { E2 = Sub<Checked>(C2, C0); });
  Step<Checked>([&] { H = Cross<Checked>(D, E2); });
  Step<Checked>([&] { det = Dot<Checked>(E1, H); });
  if (det > -0.0001f && det < 0.0001f) return kParallel;
  const double inv = 1.0 / det;
  Step<Checked>([&] { S = Sub<Checked>(O, C0); });
  Step<Checked>([&] { u = double(Dot<Checked>(S, H)) * inv; });
  if (u < 0 || u > 1) return kMiss;
  Step<Checked>([&] { Q = Cross<Checked>(S, E1); });
  Step<Checked>([&] { v = double(Dot<Checked>(D, Q)) * inv; });
  if (v < 0 || u + v > 1) return kMiss;
  Step<Checked>([&] { t = double(Dot<Checked>(E2, Q)) * inv; });
  return kHit;
}

// With every coordinate within 1e9 and |D| <= 1 the largest stored value, E2 . Q, stays below
// 3 * 2e9 * 8e18, far inside the float range.
constexpr double kSafeRange = 1e9;
bool Small(const D3DVECTOR& v) {
  return std::fabs(v.x) <= kSafeRange && std::fabs(v.y) <= kSafeRange && std::fabs(v.z) <= kSafeRange;
}

}  // namespace

D3DVECTOR cKorva_landScape::VCrossProduct(const D3DVECTOR& dV1, const D3DVECTOR& dV2) {
  D3DVECTOR r;
  KVX->DX_7()->VectorCrossProduct(r, dV1, dV2);
  return r;
}

float cKorva_landScape::VDotProduct(const D3DVECTOR& dV1, const D3DVECTOR& dV2) {
  return KVX->DX_7()->VectorDotProduct(dV1, dV2);
}

D3DVECTOR cKorva_landScape::VSubtract(const D3DVECTOR& dV1, const D3DVECTOR& dV2) {
  return D3DVECTOR{StoreSingle(double(dV1.x) - dV2.x), StoreSingle(double(dV1.y) - dV2.y),
                   StoreSingle(double(dV1.z) - dV2.z)};
}

uint8_t cKorva_landScape::Ray_TriangleHit(const D3DVECTOR& O, const D3DVECTOR& D, const D3DVECTOR& C0,
                                          const D3DVECTOR& C1, const D3DVECTOR& C2, double& t, double& u,
                                          double& v) const {
  return TriangleHit<true>(O, D, C0, C1, C2, t, u, v) == kHit ? 1 : 0;
}

template <class Stop>
bool cKorva_landScape::CellSearch(const D3DVECTOR& O, const D3DVECTOR& D, CellHits& h, Stop stop) const {
  const dx::D3DLVERTEX& first = LVertices(1);  // grid point (1, 1); none before a load raises 9
  const double cx = std::floor((double(O.x) - first.x) / PrecisionValue);
  const double cz = std::floor((double(O.z) - first.z) / PrecisionValue);
  // Far outside the grid (or not a number): no cell of the 3 by 3 block exists.
  if (!(cx >= -1 && cx <= nX) || !(cz >= -1 && cz <= nZ)) return false;
  const int32_t ci = static_cast<int32_t>(cx), cj = static_cast<int32_t>(cz);
  const bool safe = Unchecked(O, D);
  for (int32_t i = ci - 1; i <= ci + 1; ++i) {
    if (i < 1 || i > nX - 1) continue;
    for (int32_t j = cj - 1; j <= cj + 1; ++j) {
      if (j < 1 || j > nZ - 1) continue;
      const int32_t A = (i - 1) * nZ + j, B = i * nZ + j;
      // A and B + 1 lie within 1 .. nX * nZ for every cell tested.
      assert(A >= 1 && B + 1 <= LVertices.UBound());
      const D3DVECTOR a = GridPoint(A), a1 = GridPoint(A + 1), b = GridPoint(B), b1 = GridPoint(B + 1);
      if (safe) {
        h.hit1 = TriangleHit<false>(O, D, a1, b, a, h.t1, h.u1, h.v1) == kHit;
        h.hit2 = TriangleHit<false>(O, D, a1, b1, b, h.t2, h.u2, h.v2) == kHit;
      } else {
        h.hit1 = Ray_TriangleHit(O, D, a1, b, a, h.t1, h.u1, h.v1);
        h.hit2 = Ray_TriangleHit(O, D, a1, b1, b, h.t2, h.u2, h.v2);
      }
      if (stop(h)) return true;
    }
  }
  return false;
}

bool cKorva_landScape::SmallBounds(const dx::D3DRMBOX& box) { return Small(box.min) && Small(box.max); }

bool cKorva_landScape::Unchecked(const D3DVECTOR& O, const D3DVECTOR& D) const {
  return SmallGrid && Small(O) && std::fabs(D.x) <= 1 && std::fabs(D.y) <= 1 && std::fabs(D.z) <= 1;
}

// The upward ray meets no cell of the block but the one whose inside holds the point: every
// other cell fails its tests at u or v and leaves nothing the answer reads (t is written only
// on a hit, and the holder's first triangle writes u and v afresh, the point lying inside its
// column). So a point clearly inside one cell tests that cell alone, with the answer of the
// whole search; near a grid line, or in a degenerate cell, it returns false and the whole
// block is searched.
template <class Stop>
bool cKorva_landScape::HolderCell(const D3DVECTOR& O, const D3DVECTOR& D, CellHits& h, Stop stop,
                                  bool& found) const {
  if (!(D.x == 0 && D.y == 1 && D.z == 0) || !Unchecked(O, D)) return false;
  const dx::D3DLVERTEX& first = LVertices(1);
  const double cx = std::floor((double(O.x) - first.x) / PrecisionValue);
  const double cz = std::floor((double(O.z) - first.z) / PrecisionValue);
  if (!(cx >= 0 && cx <= nX - 2 && cz >= 0 && cz <= nZ - 2)) return false;
  const int32_t i = static_cast<int32_t>(cx) + 1, j = static_cast<int32_t>(cz) + 1;
  const int32_t A = (i - 1) * nZ + j, B = i * nZ + j;
  assert(A >= 1 && B + 1 <= LVertices.UBound());
  const dx::D3DLVERTEX* g = LVertices.data();
  const float mx = 1e-3f * (g[B].x - g[A].x), mz = 1e-3f * (g[A + 1].z - g[A].z);
  if (!(O.x > g[A].x + mx && O.x < g[B].x - mx && O.z > g[A].z + mz && O.z < g[A + 1].z - mz)) return false;
  const D3DVECTOR a = GridPoint(A), a1 = GridPoint(A + 1), b = GridPoint(B), b1 = GridPoint(B + 1);
  CellHits c;
  const uint8_t first1 = TriangleHit<false>(O, D, a1, b, a, c.t1, c.u1, c.v1);
  if (first1 == kParallel) return false;
  c.hit1 = first1 == kHit;
  c.hit2 = TriangleHit<false>(O, D, a1, b1, b, c.t2, c.u2, c.v2) == kHit;
  h = c;
  found = stop(h);
  return true;
}

float cKorva_landScape::Altitude(const D3DVECTOR& VEC, Pick pick) const {
  if (is_ACTIVE_ == rt::False) return 0;
  const D3DVECTOR O{VEC.x, 0, VEC.z};
  const D3DVECTOR D{0, 1, 0};  // the root's VectorNormalize leaves this vector as it is
  CellHits h;
  auto meets = [](const CellHits& c) { return (c.hit1 == 1 && c.t1 >= 0) || (c.hit2 == 1 && c.t2 >= 0); };
  bool found = false;
  if (!HolderCell(O, D, h, meets, found)) found = CellSearch(O, D, h, meets);
  if (!found) return 0;
  const double first = pick == Pick::Height ? h.t1 : pick == Pick::U ? h.u1 : h.v1;
  return Single<true>(h.t1 != 0 ? first : h.t2);
}

float cKorva_landScape::Get_Altitude_U(const D3DVECTOR& VEC) { return Altitude(VEC, Pick::U); }

float cKorva_landScape::Get_Altitude_V(const D3DVECTOR& VEC) { return Altitude(VEC, Pick::V); }

rt::Boolean cKorva_landScape::DetectCollision(const D3DVECTOR& Origin, D3DVECTOR& Dest) {
  if (is_ACTIVE_ == rt::False) return rt::False;
  Dest = VSubtract(Dest, Origin);
  KVX->DX_7()->VectorNormalize(Dest);
  const D3DVECTOR O = Origin, D = Dest;
  const float reach = PrecisionCollide_;
  CellHits h;
  const bool found = CellSearch(O, D, h, [reach](const CellHits& c) {
    return (c.hit1 == 1 && c.t1 >= 0 && StoreSingle(c.t1) < reach) ||
           (c.hit2 == 1 && c.t2 >= 0 && StoreSingle(c.t2) < reach);
  });
  return found ? rt::True : rt::False;
}

bool cKorva_landScape::WorldToTerrain(const D3DVECTOR& VEC, D3DVECTOR& local) const {
  const double sx = double(Box.max.x) - Box.min.x, sz = double(Box.max.z) - Box.min.z;
  const float sizeX = Single<true>(sx), sizeZ = Single<true>(sz);
  const float xmax = Single<true>(double(sizeX) * Vscal_.x + vPosition_.x);
  const float zmax = Single<true>(double(sizeZ) * Vscal_.z + vPosition_.z);
  if (!(vPosition_.x < VEC.x && VEC.x < xmax && vPosition_.z < VEC.z && VEC.z < zmax)) return false;
  // Inside, both extents are above 0 (else xmax would not exceed the position): no division by 0.
  const float fx = Single<true>((double(VEC.x) - vPosition_.x) / (double(sizeX) * Vscal_.x));
  const float fz = Single<true>((double(VEC.z) - vPosition_.z) / (double(sizeZ) * Vscal_.z));
  local = D3DVECTOR{Single<true>(double(sizeX) * fx + Box.min.x), 0, Single<true>(double(sizeZ) * fz + Box.min.z)};
  return true;
}

float cKorva_landScape::Get_Altitude_EX(const D3DVECTOR& VEC) {
  D3DVECTOR local;
  if (!WorldToTerrain(VEC, local)) return 0;
  return Single<true>(double(Altitude(local, Pick::Height)) * Vscal_.y);
}

float cKorva_landScape::Get_Angle_U(const D3DVECTOR& VEC) {
  D3DVECTOR local;
  return WorldToTerrain(VEC, local) ? Altitude(local, Pick::U) : 0;
}

float cKorva_landScape::Get_Angle_V(const D3DVECTOR& VEC) {
  D3DVECTOR local;
  return WorldToTerrain(VEC, local) ? Altitude(local, Pick::V) : 0;
}

rt::Boolean cKorva_landScape::CheckIfVisible() {
  const int32_t r = KVX->D3D_DEV()->ComputeSphereVisibility(Centre, Radius);
  if ((r & 0xFFF000) != 0) {
    Visible_ = 0;
    return rt::False;
  }
  Visible_ = (r & 0xFFF) != 0 ? 1 : 2;
  return rt::True;
}

}  // namespace korva
