/*
 * Checks the maths, colour and vertex helpers of the DirectX7 root object, and the layout of its
 * records, against values worked out by hand. Matrices act on row vectors: the left factor applies
 * first and a translation sits in the fourth row. Results mostly come back through output
 * parameters, which may be the same objects as the inputs. Sums are formed in double and rounded
 * once to float, so many comparisons are exact. Results beyond the float range raise error 6,
 * degenerate cameras and projections error 5. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>

#include "platform/dx/DirectX7.hpp"

using namespace korva;
using namespace korva::dx;

namespace {

// Runs the call and returns the number of the rt::Error it raises, or 0 if it raises none. Other
// exceptions pass through and fail the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

// Takes the wanted elements row by row. A tolerance of 0 demands equal values. The message counts
// from 1 as the field names do: for i = 6 it prints 23, which is m23. Only as many elements as the
// list holds are compared.
void ExpectMatrix(const D3DMATRIX& m, std::initializer_list<float> want, float tol = 1e-6f) {
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(m.at(i / 4, i % 4), w, tol) << "element " << i / 4 + 1 << i % 4 + 1;
    ++i;
  }
}

// The offsets matter as well as the sizes, because two swapped fields of equal size would leave
// the total unchanged.
TEST(RecordSizes, MatchTheDocumentedLayouts) {
  EXPECT_EQ(sizeof(D3DVECTOR), 12u);
  EXPECT_EQ(sizeof(D3DVERTEX), 32u);
  EXPECT_EQ(sizeof(D3DLVERTEX), 32u);
  EXPECT_EQ(sizeof(D3DTLVERTEX), 32u);
  EXPECT_EQ(sizeof(D3DCOLORVALUE), 16u);
  EXPECT_EQ(sizeof(D3DMATERIAL7), 68u);
  EXPECT_EQ(sizeof(D3DLIGHT7), 104u);
  EXPECT_EQ(sizeof(D3DMATRIX), 64u);
  EXPECT_EQ(sizeof(D3DRMBOX), 24u);
  EXPECT_EQ(offsetof(D3DLIGHT7, range), 76u);
  EXPECT_EQ(offsetof(D3DLVERTEX, color), 16u);
  // Three rows of four floats come before m41: 3 * 16 = 48.
  EXPECT_EQ(offsetof(D3DMATRIX, m41), 48u);
  EXPECT_EQ(offsetof(D3DVERTEX, nx), 12u);
  EXPECT_EQ(offsetof(D3DVERTEX, tu), 24u);
  EXPECT_EQ(offsetof(D3DLVERTEX, dwReserved), 12u);
  EXPECT_EQ(offsetof(D3DLVERTEX, tu), 24u);
  EXPECT_EQ(offsetof(D3DTLVERTEX, rhw), 12u);
  EXPECT_EQ(offsetof(D3DTLVERTEX, color), 16u);
  // Four colours of 16 bytes each precede power, which brings the record to 64 + 4 = 68 bytes.
  EXPECT_EQ(offsetof(D3DMATERIAL7, power), 64u);
  // A 4-byte type and three 16-byte colours come first: 4 + 48 = 52. Position and direction then
  // take 12 bytes each, which puts range at 76.
  EXPECT_EQ(offsetof(D3DLIGHT7, position), 52u);
  EXPECT_EQ(offsetof(D3DLIGHT7, phi), 100u);
  EXPECT_EQ(offsetof(D3DRMBOX, max), 12u);
  EXPECT_EQ(sizeof(D3DVIEWPORT7), 24u);
  EXPECT_EQ(offsetof(D3DVIEWPORT7, minz), 16u);
  EXPECT_EQ(sizeof(D3DRECT), 16u);
  EXPECT_EQ(sizeof(RECT), 16u);
  EXPECT_EQ(sizeof(D3DRMQUATERNION), 16u);
  EXPECT_EQ(offsetof(D3DRMQUATERNION, v), 4u);  // scalar first
}

TEST(RootMatrices, MultiplyIsAThenB) {
  auto dx7 = rt::New<DirectX7>();
  D3DMATRIX t, s, r;
  dx7->IdentityMatrix(t);
  t.m41 = 5;  // move x by 5
  dx7->IdentityMatrix(s);
  s.m11 = 2;  // scale x by 2
  // The destination is the first argument, then the factors in the order they apply. Here the move
  // stays 5; with the factors exchanged it is scaled too and becomes 10.
  dx7->MatrixMultiply(r, s, t);  // scale, then move
  ExpectMatrix(r, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
  dx7->MatrixMultiply(r, t, s);  // move, then scale
  ExpectMatrix(r, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});
  // Output may alias an input.
  dx7->MatrixMultiply(t, t, s);
  EXPECT_EQ(t.m41, 10.0f);
}

// Builds a matrix from its elements row by row; the callers pass all sixteen.
D3DMATRIX Rows(std::initializer_list<float> v) {
  D3DMATRIX m;
  int i = 0;
  for (float x : v) m.at(i / 4, i % 4) = x, ++i;
  return m;
}

TEST(RootMatrices, GeneralProductAndAliasing) {
  auto dx7 = rt::New<DirectX7>();
  const D3DMATRIX a = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const D3DMATRIX b = Rows({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 1, 0, 2, 1, 0});
  // The first row by hand: 1*2 + 3*1 = 5, 2*1 + 4*2 = 10, 1*1 + 4*1 = 5 and 2*3 + 3*1 = 9. Such
  // small whole numbers are exact in float, hence the zero tolerances below.
  const std::initializer_list<float> ab = {5, 10, 5, 9, 17, 22, 13, 25, 29, 34, 21, 41, 41, 46, 29, 57};
  D3DMATRIX d;
  dx7->MatrixMultiply(d, a, b);
  ExpectMatrix(d, ab, 0);
  dx7->MatrixMultiply(d, b, a);
  ExpectMatrix(d, {11, 14, 17, 20, 44, 48, 52, 56, 14, 16, 18, 20, 19, 22, 25, 28}, 0);
  // The output may be either input, or both.
  D3DMATRIX x = a;
  dx7->MatrixMultiply(x, x, b);
  ExpectMatrix(x, ab, 0);
  D3DMATRIX y = b;
  dx7->MatrixMultiply(y, a, y);
  ExpectMatrix(y, ab, 0);
  // Source and destination are all one object, so no element may be stored before the last one
  // that needs the old values is computed.
  D3DMATRIX z = b;
  dx7->MatrixMultiply(z, z, z);
  ExpectMatrix(z, {5, 0, 2, 1, 0, 7, 3, 3, 2, 2, 2, 0, 1, 2, 0, 7}, 0);
  D3DMATRIX i;
  dx7->IdentityMatrix(i);
  dx7->MatrixMultiply(d, i, a);
  ExpectMatrix(d, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0);
}

TEST(RootMatrices, ProductSummedInDoubleAndRoundedOnce) {
  auto dx7 = rt::New<DirectX7>();
  // 1e8 + 1 - 1e8: in float arithmetic the 1 is lost on the way.
  const D3DMATRIX a = Rows({1e8f, 1, -1e8f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const D3DMATRIX b = Rows({1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
  D3DMATRIX d;
  dx7->MatrixMultiply(d, a, b);
  // Floats near 1e8 are 8 apart, so 1e8 + 1 would fall back to 1e8 and the sum would end at 0.
  EXPECT_EQ(d.m11, 1.0f);
  // The first element sums to 6e38, which a double holds but a float, ending near 3.4e38, does
  // not. The error has to come from the rounding step, not from an infinite result.
  const D3DMATRIX big = Rows({3e38f, 3e38f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_EQ(ErrorOf([&] { dx7->MatrixMultiply(d, big, b); }), 6);
}

TEST(RootMatrices, ProjectionAndView) {
  auto dx7 = rt::New<DirectX7>();
  // Filled with nines so that an element the call leaves unwritten shows up, the zeros included.
  D3DMATRIX p = Rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  dx7->ProjectionMatrix(p, 1.0f, 10000.0f, static_cast<float>(M_PI / 2));
  // A field of view of 90 degrees gives cot 45 = 1 on the first two diagonal elements, leaving
  // only the depth terms to check.
  float q = 10000.0f / 9999.0f;
  ExpectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q, 0}, 1e-5f);
  // m33 = f / (f - n), m43 = -n * f / (f - n).
  dx7->ProjectionMatrix(p, 2.0f, 10.0f, static_cast<float>(M_PI / 2));
  // With near 2 and far 10: 10 / 8 = 1.25 and -20 / 8 = -2.5.
  ExpectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.25f, 1, 0, 0, -2.5f, 0});
  // The engine's field of view 3.1456978454 / 4: m11 = m22 = cot(fov / 2).
  const float fov = static_cast<float>(3.1456978454 / 4);
  dx7->ProjectionMatrix(p, 1.0f, 30000.0f, fov);
  // Follows the precision expected of the call: the float angle is widened to double and only the
  // final cotangent is rounded, so the results can be compared exactly.
  const float cot = static_cast<float>(1.0 / std::tan(static_cast<double>(fov) / 2));
  EXPECT_EQ(p.m11, cot);
  EXPECT_EQ(p.m22, cot);
  EXPECT_NEAR(p.m11, 2.4107139f, 1e-6f);
  EXPECT_EQ(p.m33, static_cast<float>(30000.0 / 29999.0));
  EXPECT_EQ(p.m43, static_cast<float>(-30000.0 / 29999.0));
  // Near equal to far makes the divisor f - n zero. This must raise error 5 instead of filling the
  // matrix with infinities.
  EXPECT_EQ(ErrorOf([&] { dx7->ProjectionMatrix(p, 0, 0, 1); }), 5);  // before set-up
  EXPECT_EQ(ErrorOf([&] { dx7->ProjectionMatrix(p, 5, 5, 1); }), 5);

  D3DMATRIX v;
  // The eye stands 10 behind the origin, so the origin ends up 10 in front of the camera: m43 =
  // 10.
  dx7->ViewMatrix(v, {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 0);
  ExpectMatrix(v, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});
  // Looking along +x: the camera's z axis is world x.
  dx7->ViewMatrix(v, {0, 0, 0}, {5, 0, 0}, {0, 1, 0}, 0);
  // The camera axes are the columns. Its x axis is up x z = (0, 1, 0) x (1, 0, 0) = (0, 0, -1),
  // which is the first column.
  ExpectMatrix(v, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
  // The engine's default camera: from the origin towards (0, 0, 150).
  dx7->ViewMatrix(v, {0, 0, 0}, {0, 0, 150}, {0, 1, 0}, 0);
  ExpectMatrix(v, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
  // Eye (0, 5, -5) looking at the origin: z = (0, -1, 1)/sqrt 2, x = (1, 0, 0),
  // y = z x x = (0, 1, 1)/sqrt 2, row 4 = -(x.eye, y.eye, z.eye) = (0, 0, 5 sqrt 2).
  const float r = static_cast<float>(M_SQRT1_2);
  dx7->ViewMatrix(v, {0, 5, -5}, {0, 0, 0}, {0, 1, 0}, 0);
  ExpectMatrix(v, {1, 0, 0, 0, 0, r, -r, 0, 0, r, r, 0, 0, 0, static_cast<float>(5 * M_SQRT2), 1});
  // A moved eye: row 4 carries the eye's coordinates on the camera axes.
  dx7->ViewMatrix(v, {1, 2, 3}, {1, 2, 13}, {0, 1, 0}, 0);
  ExpectMatrix(v, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}, 0);
  // Degenerate views: eye = target, or looking along up.
  EXPECT_EQ(ErrorOf([&] { dx7->ViewMatrix(v, {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, 0); }), 5);
  // Up and the viewing direction are parallel, so their cross product is zero and gives no x axis.
  // Both directions along up are tried.
  EXPECT_EQ(ErrorOf([&] { dx7->ViewMatrix(v, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, 0); }), 5);
  EXPECT_EQ(ErrorOf([&] { dx7->ViewMatrix(v, {0, 0, 0}, {0, -5, 0}, {0, 1, 0}, 0); }), 5);
}

TEST(RootMatrices, AxisRotationsTurnLeftHanded) {
  auto dx7 = rt::New<DirectX7>();
  D3DMATRIX m;
  float h = static_cast<float>(M_PI / 2);
  dx7->RotateYMatrix(m, h);  // +z turns to +x
  // With row vectors, row 3 is the image of the z axis, so a 1 in m31 means that +z lands on +x.
  // Rows 2 and 1 serve the same way below.
  EXPECT_NEAR(m.m31, 1.0f, 1e-6f);
  dx7->RotateXMatrix(m, h);  // +y turns to +z
  EXPECT_NEAR(m.m23, 1.0f, 1e-6f);
  dx7->RotateZMatrix(m, h);  // +x turns to +y
  EXPECT_NEAR(m.m12, 1.0f, 1e-6f);
  // Whole matrices for a quarter turn (cosines rounded once from double).
  const float c = static_cast<float>(std::cos(static_cast<double>(h)));
  dx7->RotateXMatrix(m, h);
  ExpectMatrix(m, {1, 0, 0, 0, 0, c, 1, 0, 0, -1, c, 0, 0, 0, 0, 1}, 0);
  dx7->RotateYMatrix(m, h);
  ExpectMatrix(m, {c, 0, -1, 0, 0, 1, 0, 0, 1, 0, c, 0, 0, 0, 0, 1}, 0);
  dx7->RotateZMatrix(m, h);
  ExpectMatrix(m, {c, 1, 0, 0, -1, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
}

TEST(RootVectors, Operations) {
  auto dx7 = rt::New<DirectX7>();
  D3DVECTOR d;
  dx7->VectorCrossProduct(d, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(d.z, 1.0f);
  EXPECT_EQ(dx7->VectorDotProduct({1, 2, 3}, {4, 5, 6}), 32.0f);
  EXPECT_EQ(dx7->VectorModulus({3, 4, 0}), 5.0f);
  D3DVECTOR z{0, 0, 0};
  // A zero vector has no direction; it must come back as zeros and not as the NaN that dividing by
  // its length would give.
  dx7->VectorNormalize(z);
  EXPECT_EQ(z.x, 0.0f);
  EXPECT_FALSE(std::isnan(z.y));
  D3DVECTOR n{3, 0, 4};
  dx7->VectorNormalize(n);
  EXPECT_EQ(n.x, 0.6f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_EQ(n.z, 0.8f);
  dx7->VectorAdd(d, {1, 2, 3}, {1, 1, 1});
  EXPECT_EQ(d.z, 4.0f);
  dx7->VectorSubtract(d, {1, 2, 3}, {1, 1, 1});
  EXPECT_EQ(d.y, 1.0f);
  EXPECT_EQ(ErrorOf([&] { dx7->VectorAdd(d, {3e38f, 0, 0}, {3e38f, 0, 0}); }), 6);
  // A quarter turn about +z takes +x to +y, the same sense as RotateZMatrix.
  dx7->VectorRotate(d, {1, 0, 0}, {0, 0, 1}, static_cast<float>(M_PI / 2));
  EXPECT_NEAR(d.y, 1.0f, 1e-6f);
  // Each component fits in a float, but the length, about 4.2e38, does not.
  EXPECT_EQ(ErrorOf([&] { (void)dx7->VectorModulus({3e38f, 3e38f, 0}); }), 6);
}

TEST(RootVectors, OutputsWrittenAfterInputsAreRead) {
  auto dx7 = rt::New<DirectX7>();
  // (1, 2, 3) x (4, 5, 6) = (-3, 6, -3), also when the result overwrites an operand.
  D3DVECTOR a{1, 2, 3}, b{4, 5, 6};
  // If x were stored at once, y would be computed from it as 3*4 - (-3)*6 = 30 instead of 3*4 -
  // 1*6 = 6.
  dx7->VectorCrossProduct(a, a, b);
  EXPECT_EQ(a.x, -3.0f);
  EXPECT_EQ(a.y, 6.0f);
  EXPECT_EQ(a.z, -3.0f);
  a = {1, 2, 3};
  dx7->VectorCrossProduct(b, a, b);
  EXPECT_EQ(b.x, -3.0f);
  EXPECT_EQ(b.y, 6.0f);
  EXPECT_EQ(b.z, -3.0f);
  D3DVECTOR s{1, 2, 3};
  dx7->VectorAdd(s, s, s);
  EXPECT_EQ(s.z, 6.0f);
  // The sum above has left s at (2, 4, 6), so the y expected next is 0 - 4.
  dx7->VectorSubtract(s, {0, 0, 0}, s);
  EXPECT_EQ(s.y, -4.0f);
}

TEST(RootVectors, ComputedInDoubleAndRoundedOnce) {
  auto dx7 = rt::New<DirectX7>();
  EXPECT_EQ(dx7->VectorDotProduct({1e8f, 1, -1e8f}, {1, 1, 1}), 1.0f);
  D3DVECTOR d;
  // The exact difference is about 11.9. A product rounded to float could move only in steps of 8
  // here and would give 8.
  dx7->VectorCrossProduct(d, {1e8f, 1, 0}, {1e8f, 1.0000001f, 0});  // 1e8 * 1.0000001 - 1e8
  EXPECT_EQ(d.z, static_cast<float>(1e8 * static_cast<double>(1.0000001f) - 1e8));
  // The squares of 1e-30 are below the float range; in double they are not.
  EXPECT_FLOAT_EQ(dx7->VectorModulus({1e-30f, 1e-30f, 0}), static_cast<float>(std::sqrt(2.0) * 1e-30));
}

TEST(RootColours, CreateColorRGBAClampsAndTruncates) {
  auto dx7 = rt::New<DirectX7>();
  // Each channel is clamped to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and
  // so 0x7F, 0.01 gives 2.55 and so 2. An alpha of 500 clamps to 0xFF, and NaN counts as 0. The
  // inputs stand in the order r, g, b, a, while the packed value has alpha on top.
  struct C {
    float r, g, b, a;
    uint32_t want;
  } cases[] = {
      {1, 1, 1, 1, 0xFFFFFFFFu},        {0.01f, 0.01f, 0.01f, 0.1f, 0x19020202u},
      {0, 0, 0, 0.4f, 0x66000000u},     {2, -1, 0.5f, 500, 0xFFFF007Fu},
      {NAN, 0, 0, 1, 0xFF000000u},      {0.5f, 0.5f, 0.5f, 0.5f, 0x7F7F7F7Fu},
      {1, 0, 0, 1, 0xFFFF0000u},        {0, 0, 1, 0, 0x000000FFu},
      {0.999f, 0.004f, 0, 255, 0xFFFE0100u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(dx7->CreateColorRGBA(c.r, c.g, c.b, c.a)), c.want);
  // The top bit is set, so the colour is a negative int32_t. The alpha must still read as 128 /
  // 255, which a sign-extending shift without a mask would spoil.
  const int32_t c = static_cast<int32_t>(0x80402010u);
  EXPECT_EQ(dx7->ColorGetAlpha(c), 128.0f / 255.0f);
  EXPECT_EQ(dx7->ColorGetRed(c), 64.0f / 255.0f);
  EXPECT_EQ(dx7->ColorGetGreen(c), 32.0f / 255.0f);
  EXPECT_EQ(dx7->ColorGetBlue(c), 16.0f / 255.0f);
  EXPECT_EQ(dx7->ColorGetRed(0x00FF0000), 1.0f);
  EXPECT_EQ(dx7->ColorGetAlpha(-1), 1.0f);
}

TEST(RootVertices, Builders) {
  auto dx7 = rt::New<DirectX7>();
  D3DVERTEX v;
  dx7->CreateD3DVertex(1, 2, 3, 4, 5, 6, 7, 8, v);
  // Walks the record as eight floats in a row, which holds because its size of 32 bytes leaves no
  // room for padding.
  const float* f = &v.x;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i], float(i + 1)) << i;  // x y z nx ny nz tu tv
  D3DLVERTEX lv;
  // Set to a value other than 0 so that the check below proves the call clears the field.
  lv.dwReserved = 99;
  dx7->CreateD3DLVertex(1, 2, 3, -1, 5, 0.5f, 0.25f, lv);
  EXPECT_EQ(lv.dwReserved, 0);
  EXPECT_EQ(lv.color, -1);
  EXPECT_EQ(lv.specular, 5);
  D3DTLVERTEX tv;
  // After the position and rhw come the colour and the specular colour, then tu and tv; distinct
  // values for the two colours show if they are exchanged.
  dx7->CreateD3DTLVertex(1, 2, 3, 0.5f, 1, 2, 0, 1, tv);
  EXPECT_EQ(tv.sx, 1.0f);
  EXPECT_EQ(tv.sz, 3.0f);
  EXPECT_EQ(tv.rhw, 0.5f);
  EXPECT_EQ(tv.color, 1);
  EXPECT_EQ(tv.specular, 2);
  EXPECT_EQ(tv.tv, 1.0f);
  EXPECT_EQ(lv.x, 1.0f);
  EXPECT_EQ(lv.z, 3.0f);
  EXPECT_EQ(lv.tu, 0.5f);
  EXPECT_EQ(lv.tv, 0.25f);
}

}  // namespace
