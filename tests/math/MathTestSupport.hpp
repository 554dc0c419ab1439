/*
 * Builds vertices, arrays and matrices for the math tests and compares results with expected
 * values. Tests wrap a call in ErrorOf to turn a raised run-time error into a number they can
 * compare. The matrix builders put translation in the fourth row, matching points treated as row
 * vectors.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::test {

// The run-time error number a call raises, 0 when it returns.
inline int ErrorOf(const std::function<void()>& f) {
  // Catches rt::Error alone; another exception type passes through to the test framework and fails
  // the test.
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

inline dx::D3DVERTEX Vtx(float x, float y, float z, float nx = 0, float ny = 0, float nz = 0, float tu = 0,
                         float tv = 0) {
  return dx::D3DVERTEX{x, y, z, nx, ny, nz, tu, tv};
}

// A vertex array with the given lower bound holding the positions in order.
inline rt::Array<dx::D3DVERTEX> Vertices(int32_t lbound, std::initializer_list<dx::D3DVECTOR> positions) {
  // Computed in 64 bits because lbound plus the size can pass INT32_MAX before the 1 is taken off.
  // Lower bound 4 with three positions gives 4 to 6.
  rt::Array<dx::D3DVERTEX> a(lbound, static_cast<int32_t>(int64_t(lbound) + int64_t(positions.size()) - 1));
  int64_t i = lbound;  // may end at INT32_MAX
  for (const auto& p : positions) a(static_cast<int32_t>(i++)) = Vtx(p.x, p.y, p.z);
  return a;
}

// Sets just the diagonal and relies on a default-constructed D3DMATRIX being zero elsewhere.
inline dx::D3DMATRIX Identity() {
  dx::D3DMATRIX m;
  m.m11 = m.m22 = m.m33 = m.m44 = 1.0f;
  return m;
}

inline dx::D3DMATRIX Translation(float x, float y, float z) {
  dx::D3DMATRIX m = Identity();
  m.m41 = x, m.m42 = y, m.m43 = z;
  return m;
}

inline dx::D3DMATRIX Scaling(float x, float y, float z) {
  dx::D3DMATRIX m = Identity();
  m.m11 = x, m.m22 = y, m.m33 = z;
  return m;
}

// Ordinary product a·b in double.
inline dx::D3DMATRIX Product(const dx::D3DMATRIX& a, const dx::D3DMATRIX& b) {
  dx::D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Summing in double leaves a single rounding to float, at the store.
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a.at(i, k)) * b.at(k, j);
      r.at(i, j) = static_cast<float>(s);
    }
  return r;
}

// Stricter than ==: 0.0 and -0.0 differ.
inline bool SameBits(const dx::D3DMATRIX& a, const dx::D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline void ExpectMatrixNear(const dx::D3DMATRIX& got, const dx::D3DMATRIX& want, float tol = 1e-6f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.at(i, j), want.at(i, j), tol) << "m" << i + 1 << j + 1;
}

inline void ExpectVec(const dx::D3DVECTOR& got, float x, float y, float z, float tol = 0.0f) {
  // A zero tolerance asks for exact equality.
  if (tol == 0.0f) {
    EXPECT_EQ(got.x, x);
    EXPECT_EQ(got.y, y);
    EXPECT_EQ(got.z, z);
  } else {
    EXPECT_NEAR(got.x, x, tol);
    EXPECT_NEAR(got.y, y, tol);
    EXPECT_NEAR(got.z, z, tol);
  }
}

}  // namespace korva::test
