// Ray queries over the loaded grid: altitude under a point, a short collision probe and the
// visibility of the bounding sphere. A query tests only the 3 by 3 cells around its point,
// found by dividing by the spacing; the triangle test and its carried values follow the
// engine's own arithmetic (the root object's vector helpers), so results match it exactly.
#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "scenery/cKorva_landScape.hpp"

namespace korva {

using dx::D3DVECTOR;
using rt::StoreSingle;

namespace {

// One step of the triangle test: a failing step is passed over and the test goes on.
template <class F>
void Skip(F&& step) {
  try {
    step();
  } catch (const rt::Error&) {
  }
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

uint8_t cKorva_landScape::Ray_TriangleHit(const dx::DirectX7& root, const D3DVECTOR& O, const D3DVECTOR& D,
                                          const D3DVECTOR& C0, const D3DVECTOR& C1, const D3DVECTOR& C2, double& t,
                                          double& u, double& v) const {
  D3DVECTOR E1{}, E2{}, H{}, S{}, Q{};
  float det = 0;
  double inv = 0;
  auto sub = [](const D3DVECTOR& a, const D3DVECTOR& b) {
    return D3DVECTOR{StoreSingle(double(a.x) - b.x), StoreSingle(double(a.y) - b.y), StoreSingle(double(a.z) - b.z)};
  };
  Skip([&] { E1 = sub(C1, C0); });
  Skip([&] { E2 = sub(C2, C0); });
  Skip([&] { root.VectorCrossProduct(H, D, E2); });
  Skip([&] { det = root.VectorDotProduct(E1, H); });
  if (det > -0.0001f && det < 0.0001f) return 0;
  inv = 1.0 / det;
  Skip([&] { S = sub(O, C0); });
  Skip([&] { u = double(root.VectorDotProduct(S, H)) * inv; });
  if (u < 0 || u > 1) return 0;
  Skip([&] { root.VectorCrossProduct(Q, S, E1); });
  Skip([&] { v = double(root.VectorDotProduct(D, Q)) * inv; });
  if (v < 0 || u + v > 1) return 0;
  Skip([&] { t = double(root.VectorDotProduct(E2, Q)) * inv; });
  return 1;
}

template <class Stop>
bool cKorva_landScape::CellSearch(const dx::DirectX7& root, const D3DVECTOR& O, const D3DVECTOR& D, CellHits& h,
                                  Stop stop) const {
  const dx::D3DLVERTEX& first = LVertices(1);  // grid point (1, 1); none before a load raises 9
  const double cx = std::floor((double(O.x) - first.x) / PrecisionValue);
  const double cz = std::floor((double(O.z) - first.z) / PrecisionValue);
  // Far outside the grid (or not a number): no cell of the 3 by 3 block exists.
  if (!(cx >= -1 && cx <= nX) || !(cz >= -1 && cz <= nZ)) return false;
  const int32_t ci = static_cast<int32_t>(cx), cj = static_cast<int32_t>(cz);
  for (int32_t i = ci - 1; i <= ci + 1; ++i) {
    if (i < 1 || i > nX - 1) continue;
    for (int32_t j = cj - 1; j <= cj + 1; ++j) {
      if (j < 1 || j > nZ - 1) continue;
      const int32_t A = (i - 1) * nZ + j, B = i * nZ + j;
      auto pos = [&](int32_t k) {
        const dx::D3DLVERTEX& lv = LVertices(k);
        return D3DVECTOR{lv.x, lv.y, lv.z};
      };
      const D3DVECTOR a = pos(A), a1 = pos(A + 1), b = pos(B), b1 = pos(B + 1);
      h.hit1 = Ray_TriangleHit(root, O, D, a1, b, a, h.t1, h.u1, h.v1);
      h.hit2 = Ray_TriangleHit(root, O, D, a1, b1, b, h.t2, h.u2, h.v2);
      if (stop(h)) return true;
    }
  }
  return false;
}

float cKorva_landScape::Altitude(const D3DVECTOR& VEC, Pick pick) const {
  if (is_ACTIVE_ == rt::False) return 0;
  const auto rootRef = KVX->DX_7();
  const dx::DirectX7& root = *rootRef;
  const D3DVECTOR O{VEC.x, 0, VEC.z};
  D3DVECTOR D{0, 1, 0};
  root.VectorNormalize(D);
  CellHits h;
  const bool found = CellSearch(root, O, D, h, [](const CellHits& c) {
    return (c.hit1 == 1 && c.t1 >= 0) || (c.hit2 == 1 && c.t2 >= 0);
  });
  if (!found) return 0;
  const double first = pick == Pick::Height ? h.t1 : pick == Pick::U ? h.u1 : h.v1;
  return StoreSingle(h.t1 != 0 ? first : h.t2);
}

float cKorva_landScape::Get_Altitude_U(const D3DVECTOR& VEC) { return Altitude(VEC, Pick::U); }

float cKorva_landScape::Get_Altitude_V(const D3DVECTOR& VEC) { return Altitude(VEC, Pick::V); }

rt::Boolean cKorva_landScape::DetectCollision(const D3DVECTOR& Origin, D3DVECTOR& Dest) {
  if (is_ACTIVE_ == rt::False) return rt::False;
  const auto rootRef = KVX->DX_7();
  const dx::DirectX7& root = *rootRef;
  Dest = VSubtract(Dest, Origin);
  root.VectorNormalize(Dest);
  const D3DVECTOR O = Origin, D = Dest;
  const float reach = PrecisionCollide_;
  CellHits h;
  const bool found = CellSearch(root, O, D, h, [reach](const CellHits& c) {
    return (c.hit1 == 1 && c.t1 >= 0 && StoreSingle(c.t1) < reach) ||
           (c.hit2 == 1 && c.t2 >= 0 && StoreSingle(c.t2) < reach);
  });
  return found ? rt::True : rt::False;
}

bool cKorva_landScape::WorldToTerrain(const D3DVECTOR& VEC, D3DVECTOR& local) const {
  const double sx = double(Box.max.x) - Box.min.x, sz = double(Box.max.z) - Box.min.z;
  const float sizeX = StoreSingle(sx), sizeZ = StoreSingle(sz);
  const float xmax = StoreSingle(double(sizeX) * Vscal_.x + vPosition_.x);
  const float zmax = StoreSingle(double(sizeZ) * Vscal_.z + vPosition_.z);
  if (!(vPosition_.x < VEC.x && VEC.x < xmax && vPosition_.z < VEC.z && VEC.z < zmax)) return false;
  const float fx = StoreSingle(rt::Div(double(VEC.x) - vPosition_.x, double(sizeX) * Vscal_.x));
  const float fz = StoreSingle(rt::Div(double(VEC.z) - vPosition_.z, double(sizeZ) * Vscal_.z));
  local = D3DVECTOR{StoreSingle(double(sizeX) * fx + Box.min.x), 0, StoreSingle(double(sizeZ) * fz + Box.min.z)};
  return true;
}

float cKorva_landScape::Get_Altitude_EX(const D3DVECTOR& VEC) {
  D3DVECTOR local;
  if (!WorldToTerrain(VEC, local)) return 0;
  return StoreSingle(double(Altitude(local, Pick::Height)) * Vscal_.y);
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
