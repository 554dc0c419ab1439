/*
 * Checks GLOB's size rounding, vertex and vector builders, matrix functions and shared tables.
 * Expected values are fixed numbers or are rebuilt from GLOB::DegreeFactor, and failures are read
 * as runtime error numbers through a local ErrorOf. Matrices use row-vector order, so the left
 * factor of a product acts on a point first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/GLOB.hpp"

using namespace korva;

namespace {

// Returns the number of the rt::Error that f throws, or 0 if f returns normally. Other exceptions
// pass through and fail the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(GlobRoundUpPow2, Table) {
  // In this table values up to 2, negative ones included, stay as they are. Larger ones rise to
  // the next power of two with 256 as the ceiling, so 129 and 1000 both give 256.
  std::pair<int32_t, int32_t> cases[] = {{0, 0},     {1, 1},     {2, 2},     {-5, -5},  {3, 4},
                                         {4, 4},     {5, 8},     {100, 128}, {128, 128}, {129, 256},
                                         {256, 256}, {1000, 256}, {17, 32},  {33, 64}};
  for (auto [in, want] : cases) {
    // Both arguments are changed in place, and h = 3 must become 4 whatever w holds.
    int32_t w = in, h = 3;
    GLOB::RoundUpPow2(w, h);
    EXPECT_EQ(w, want) << in;
    EXPECT_EQ(h, 4);
  }
}

TEST(GlobVertices, BuildersConvertVariants) {
  // Colours round half to even: 255.5 gives 256, while 254.5 gives 254 below. Specular receives
  // the same value.
  auto lv = GLOB::MakeLitVertex(1, 2, 3, 255.5, 0.5, 0.25);
  EXPECT_EQ(lv.color, 256);
  EXPECT_EQ(lv.specular, 256);
  EXPECT_EQ(GLOB::MakeLitVertex(0, 0, 0, 254.5, 0, 0).color, 254);
  // 4294967295 does not fit a signed 32-bit integer, so a colour with all bits set has to be
  // passed as -1.
  EXPECT_EQ(ErrorOf([] { (void)GLOB::MakeLitVertex(0, 0, 0, 4294967295.0, 0, 0); }), 6);
  EXPECT_EQ(GLOB::MakeLitVertex(0, 0, 0, -1, 0, 0).color, -1);
  auto sv = GLOB::MakeScreenVertex(1, 2, 3, 7, 0, 1);
  EXPECT_EQ(sv.rhw, 0.5f);
  EXPECT_EQ(sv.specular, 7);
  auto v = GLOB::MakeVec3V(rt::Variant(), "2.5", 3);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 2.5f);
  EXPECT_EQ(ErrorOf([] { (void)GLOB::MakeVec3V("abc", 0, 0); }), 13);
  auto v8 = GLOB::MakeVertex8(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(v8.nz, 6.0f);
  EXPECT_EQ(v8.tv, 8.0f);
  auto c = GLOB::MakeColorValue(0.1, 0.2, 0.3, 0.4);
  EXPECT_FLOAT_EQ(c.a, 0.4f);
  dx::D3DLVERTEX lit{4, 5, 6, 0, 1, 1, 0, 0};
  auto p = GLOB::Vec3Copy(lit);
  EXPECT_EQ(p.z, 6.0f);
  // A braced vector picks the vector form (the vertex forms take no part in that call).
  auto q = GLOB::Vec3Copy({7, 8, 9});
  EXPECT_EQ(q.y, 8.0f);
  EXPECT_EQ(GLOB::Vec3Copy(dx::D3DVERTEX{1, 2, 3, 4, 5, 6, 7, 8}).z, 3.0f);
}

TEST(GlobVectors, AddScaleOverflow) {
  auto s = GLOB::Vec3Add({1, 2, 3}, {1, 1, 1});
  EXPECT_EQ(s.y, 3.0f);
  auto k = GLOB::Vec3Scale({1, 2, 3}, 2);
  EXPECT_EQ(k.z, 6.0f);
  EXPECT_EQ(ErrorOf([] { (void)GLOB::Vec3Scale({3e38f, 0, 0}, 10); }), 6);
}

TEST(GlobMatrices, RotationUsesTheModuleDegreeFactor) {
  EXPECT_FLOAT_EQ(GLOB::DegreeFactor, 0.0174777079f);
  D3DMATRIX id;
  GLOB::Mat4Identity(id);
  D3DMATRIX m = id;
  m.m12 = 3;
  auto same = GLOB::Mat4RotateDeg(m, 0, 0, 0);
  EXPECT_EQ(0, std::memcmp(&same, &m, sizeof m));
  auto r = GLOB::Mat4RotateDeg(id, 90, 0, 0);
  float c = static_cast<float>(std::cos(90.0 * GLOB::DegreeFactor));
  float s = static_cast<float>(std::sin(90.0 * GLOB::DegreeFactor));
  EXPECT_NEAR(r.m22, -0.002f, 0.0005f);
  EXPECT_EQ(r.m22, c);
  EXPECT_EQ(r.m23, -s);
  EXPECT_EQ(r.m32, s);
  // x then y then z: p·Rx·Ry·Rz.
  auto xyz = GLOB::Mat4RotateDeg(id, 30, 40, 50);
  auto step = GLOB::Mat4RotateDeg(GLOB::Mat4RotateDeg(GLOB::Mat4RotateDeg(id, 30, 0, 0), 0, 40, 0), 0, 0, 50);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&xyz.m11)[i], (&step.m11)[i], 1e-6f);
}

TEST(GlobMatrices, MultiplyPutsTheSecondArgumentOnTheLeft) {
  D3DMATRIX id;
  GLOB::Mat4Identity(id);
  auto T = GLOB::Mat4Translate(id, 10, 0, 0);
  auto R = GLOB::Mat4RotateDeg(id, 0, 0, 90);
  auto RT = GLOB::Mat4Multiply(T, R);  // R·T: turn, then move
  EXPECT_FLOAT_EQ(RT.m41, 10.0f);
  auto TR = GLOB::Mat4Multiply(R, T);  // T·R: move, then turn
  // The fourth row of T·R is 10 times the first row of R, so the offset turns too.
  EXPECT_NEAR(TR.m42, 10.0f * R.m12, 1e-4f);
  auto S = GLOB::Mat4Scale(T, 2, 3, 4);  // T·S
  EXPECT_FLOAT_EQ(S.m41, 20.0f);
  EXPECT_FLOAT_EQ(S.m22, 3.0f);
}

TEST(GlobTables, SizesAndPerThread) {
  // The sizes include slot 0, so the highest indices are 32 and 100.
  EXPECT_EQ(GLOB::Lights.size(), 33u);
  EXPECT_EQ(GLOB::Materials.size(), 101u);
  EXPECT_EQ(GLOB::Lights[32].Enabled, rt::False);
}

}  // namespace
