// In-place operations on the positions of the host's vertex arrays.
#include <cmath>
#include <cstdint>

#include "engine/korva_DX7.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;

namespace {

// Visits every element from the lower to the upper bound; an undimensioned array fails with 9.
template <class V, class F>
void ForEach(rt::Array<V>& a, F&& f) {
  const int32_t lb = a.LBound(), ub = a.UBound();
  for (int64_t i = lb; i <= ub; ++i) f(a(static_cast<int32_t>(i)));
}

// Each coordinate is stored as soon as it is formed, so a failure keeps what came before.
template <class V>
void MoveBy(V& v, double dx, double dy, double dz) {
  v.x = rt::StoreSingle(v.x + dx);
  v.y = rt::StoreSingle(v.y + dy);
  v.z = rt::StoreSingle(v.z + dz);
}

template <class V>
void ScaleBy(V& v, float sx, float sy, float sz) {
  v.x = rt::StoreSingle(static_cast<double>(v.x) * sx);
  v.y = rt::StoreSingle(static_cast<double>(v.y) * sy);
  v.z = rt::StoreSingle(static_cast<double>(v.z) * sz);
}

}  // namespace

rt::Variant korva_DX7::MOVe_Vertext(rt::Array<D3DVERTEX>& OBJvert, double TransX, double TransY, double TransZ) {
  ForEach(OBJvert, [&](D3DVERTEX& v) { MoveBy(v, TransX, TransY, TransZ); });
  return rt::Variant();
}

rt::Variant korva_DX7::Rotate_Vertext(rt::Array<D3DVERTEX>& OBJvert, const rt::Variant& Xangle,
                                      const rt::Variant& Yangle, const rt::Variant& Zangle) {
  // Every vertex gets the same three offsets: the array is shifted, not turned.
  ForEach(OBJvert, [&](D3DVERTEX& v) {
    v.x = rt::StoreSingle(v.x + std::cos(Xangle.ToDouble()));
    v.y = rt::StoreSingle(v.y + std::sin(Yangle.ToDouble()));
    v.z = rt::StoreSingle(v.z + std::sin(Zangle.ToDouble()));
  });
  return rt::Variant();
}

void korva_DX7::SET_Gamma(float /*GammaLevel*/) {}

rt::Variant korva_DX7::SET_VERTEXT_position(rt::Array<D3DVERTEX>& OBJvert, float TransX, float TransY,
                                            float TransZ) {
  auto gap = [](float c, float t) {
    return rt::StoreSingle(t <= c ? static_cast<double>(c) - t : static_cast<double>(t) - c);
  };
  ForEach(OBJvert, [&](D3DVERTEX& v) {
    const float dx = gap(v.x, TransX), dy = gap(v.y, TransY), dz = gap(v.z, TransZ);
    MoveBy(v, dx, dy, dz);
  });
  return rt::Variant();
}

rt::Variant korva_DX7::SET_LVERTEXT_position(rt::Array<D3DLVERTEX>& OBJvert, float TransX, float TransY,
                                             float TransZ) {
  ForEach(OBJvert, [&](D3DLVERTEX& v) {
    const float dx = rt::StoreSingle(static_cast<double>(TransX) - v.x);
    const float dy = rt::StoreSingle(static_cast<double>(TransY) - v.y);
    const float dz = rt::StoreSingle(static_cast<double>(TransZ) - v.z);
    MoveBy(v, dx, dy, dz);
  });
  return rt::Variant();
}

rt::Variant korva_DX7::SCALEvertex(rt::Array<D3DVERTEX>& OBJvert, float TransX, float TransY, float TransZ) {
  ForEach(OBJvert, [&](D3DVERTEX& v) { ScaleBy(v, TransX, TransY, TransZ); });
  return rt::Variant();
}

rt::Variant korva_DX7::SCALElvertex(rt::Array<D3DLVERTEX>& OBJvert, float TransX, float TransY, float TransZ) {
  ForEach(OBJvert, [&](D3DLVERTEX& v) { ScaleBy(v, TransX, TransY, TransZ); });
  return rt::Variant();
}

}  // namespace korva
