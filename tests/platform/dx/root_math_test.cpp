#include <gtest/gtest.h>

#include <cmath>

#include "platform/dx/DirectX7.hpp"

using namespace korva;
using namespace korva::dx;

namespace {

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

void ExpectMatrix(const D3DMATRIX& m, std::initializer_list<float> want, float tol = 1e-6f) {
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(m.at(i / 4, i % 4), w, tol) << "element " << i / 4 + 1 << i % 4 + 1;
    ++i;
  }
}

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
  EXPECT_EQ(offsetof(D3DMATRIX, m41), 48u);
}

TEST(RootMatrices, MultiplyIsAThenB) {
  auto dx7 = rt::New<DirectX7>();
  D3DMATRIX t, s, r;
  dx7->IdentityMatrix(t);
  t.m41 = 5;  // move x by 5
  dx7->IdentityMatrix(s);
  s.m11 = 2;  // scale x by 2
  dx7->MatrixMultiply(r, s, t);  // scale, then move
  ExpectMatrix(r, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
  dx7->MatrixMultiply(r, t, s);  // move, then scale
  ExpectMatrix(r, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});
  // Output may alias an input.
  dx7->MatrixMultiply(t, t, s);
  EXPECT_EQ(t.m41, 10.0f);
}

TEST(RootMatrices, ProjectionAndView) {
  auto dx7 = rt::New<DirectX7>();
  D3DMATRIX p;
  dx7->ProjectionMatrix(p, 1.0f, 10000.0f, static_cast<float>(M_PI / 2));
  float q = 10000.0f / 9999.0f;
  ExpectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q, 0}, 1e-5f);
  EXPECT_EQ(ErrorOf([&] { dx7->ProjectionMatrix(p, 0, 0, 1); }), 5);

  D3DMATRIX v;
  dx7->ViewMatrix(v, {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 0);
  ExpectMatrix(v, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});
  // Looking along +x: the camera's z axis is world x.
  dx7->ViewMatrix(v, {0, 0, 0}, {5, 0, 0}, {0, 1, 0}, 0);
  ExpectMatrix(v, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(ErrorOf([&] { dx7->ViewMatrix(v, {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, 0); }), 5);
  EXPECT_EQ(ErrorOf([&] { dx7->ViewMatrix(v, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, 0); }), 5);
}

TEST(RootMatrices, AxisRotationsTurnLeftHanded) {
  auto dx7 = rt::New<DirectX7>();
  D3DMATRIX m;
  float h = static_cast<float>(M_PI / 2);
  dx7->RotateYMatrix(m, h);  // +z turns to +x
  EXPECT_NEAR(m.m31, 1.0f, 1e-6f);
  dx7->RotateXMatrix(m, h);  // +y turns to +z
  EXPECT_NEAR(m.m23, 1.0f, 1e-6f);
  dx7->RotateZMatrix(m, h);  // +x turns to +y
  EXPECT_NEAR(m.m12, 1.0f, 1e-6f);
}

TEST(RootVectors, Operations) {
  auto dx7 = rt::New<DirectX7>();
  D3DVECTOR d;
  dx7->VectorCrossProduct(d, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(d.z, 1.0f);
  EXPECT_EQ(dx7->VectorDotProduct({1, 2, 3}, {4, 5, 6}), 32.0f);
  EXPECT_EQ(dx7->VectorModulus({3, 4, 0}), 5.0f);
  D3DVECTOR z{0, 0, 0};
  dx7->VectorNormalize(z);
  EXPECT_EQ(z.x, 0.0f);
  EXPECT_FALSE(std::isnan(z.y));
  D3DVECTOR n{0, 3, 4};
  dx7->VectorNormalize(n);
  EXPECT_FLOAT_EQ(n.y, 0.6f);
  dx7->VectorAdd(d, {1, 2, 3}, {1, 1, 1});
  EXPECT_EQ(d.z, 4.0f);
  dx7->VectorSubtract(d, {1, 2, 3}, {1, 1, 1});
  EXPECT_EQ(d.y, 1.0f);
  EXPECT_EQ(ErrorOf([&] { dx7->VectorAdd(d, {3e38f, 0, 0}, {3e38f, 0, 0}); }), 6);
  dx7->VectorRotate(d, {1, 0, 0}, {0, 0, 1}, static_cast<float>(M_PI / 2));
  EXPECT_NEAR(d.y, 1.0f, 1e-6f);
}

TEST(RootColours, CreateColorRGBAClampsAndTruncates) {
  auto dx7 = rt::New<DirectX7>();
  struct C {
    float r, g, b, a;
    uint32_t want;
  } cases[] = {
      {1, 1, 1, 1, 0xFFFFFFFFu},        {0.01f, 0.01f, 0.01f, 0.1f, 0x19020202u},
      {0, 0, 0, 0.4f, 0x66000000u},     {2, -1, 0.5f, 500, 0xFFFF007Fu},
      {NAN, 0, 0, 1, 0xFF000000u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(dx7->CreateColorRGBA(c.r, c.g, c.b, c.a)), c.want);
  EXPECT_FLOAT_EQ(dx7->ColorGetAlpha(static_cast<int32_t>(0x80000000u)), 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(dx7->ColorGetRed(0x00FF0000), 1.0f);
}

TEST(RootVertices, Builders) {
  auto dx7 = rt::New<DirectX7>();
  D3DLVERTEX lv;
  lv.dwReserved = 99;
  dx7->CreateD3DLVertex(1, 2, 3, -1, 5, 0.5f, 0.25f, lv);
  EXPECT_EQ(lv.dwReserved, 0);
  EXPECT_EQ(lv.color, -1);
  EXPECT_EQ(lv.specular, 5);
  D3DTLVERTEX tv;
  dx7->CreateD3DTLVertex(1, 2, 3, 0.5f, 1, 2, 0, 1, tv);
  EXPECT_EQ(tv.rhw, 0.5f);
  EXPECT_EQ(tv.tv, 1.0f);
}

}  // namespace
