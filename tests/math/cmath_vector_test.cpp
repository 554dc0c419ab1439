/*
 * Checks the vector, matrix and vertex routines of cMATH against values worked out by hand, on an
 * object held by the fixture. Points are row vectors, so a translation sits in m41 to m43 and the
 * left factor of a product acts first. Failures are read through ErrorOf as runtime error numbers:
 * 6 for overflow, 9 for a bad subscript, 13 for a type mismatch, and 0 when nothing is raised.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/GLOB.hpp"
#include "math/cMATH.hpp"
#include "math/MathTestSupport.hpp"

using namespace korva;
using namespace korva::test;
using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::Variant;
using rt::VarType;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees a cMATH object that another has
// used.
class CMathTest : public ::testing::Test {
 protected:
  rt::Ref<cMATH> m = rt::New<cMATH>();
  // The class's degree factor: 3.14598745148/180 as a float.
  const float deg = 0.0174777079f;
};

// Arguments arrive as Variants and are narrowed to float: Empty becomes 0 and text is parsed.
// Floats near 1e8 are 8 apart, so 99999999 is stored as 1e8. Text that is no number raises 13, and
// 1e39, above the float maximum of about 3.4e38, raises 6.
TEST_F(CMathTest, VectorConvertsVariants) {
  ExpectVec(m->Vector(Variant(), "2.5", int16_t(3)), 0, 2.5f, 3);
  ExpectVec(m->Vector(int32_t(99999999), 1.5, -2.25f), 1e8f, 1.5f, -2.25f);
  EXPECT_EQ(ErrorOf([&] { (void)m->Vector(0, "abc", 0); }), 13);
  EXPECT_EQ(ErrorOf([&] { (void)m->Vector(0, 0, 1e39); }), 6);
}

TEST_F(CMathTest, VectorArithmetic) {
  const D3DVECTOR a{1, 2, 3}, b{4, 6, -1};
  ExpectVec(m->VAdd(a, b), 5, 8, 2);
  ExpectVec(m->Vector_Add(a, b), 5, 8, 2);
  ExpectVec(m->Vsub(a, b), -3, -4, 4);
  ExpectVec(m->SubtractVector(a, b), -3, -4, 4);
  // VectorSubtract writes through its first argument; the 9s show that all three components are
  // replaced.
  D3DVECTOR d{9, 9, 9};
  m->VectorSubtract(d, a, b);
  ExpectVec(d, -3, -4, 4);
  ExpectVec(m->Vmiddle(a, b), 2.5f, 4, 1);
  ExpectVec(m->VScale(a, -0.5f), -0.5f, -1, -1.5f);
  EXPECT_EQ(m->VDist({1, 2, 3}, {4, 6, 3}), 5.0f);
  EXPECT_EQ(m->VectorDotProduct(a, b), 13.0f);
  // The inputs fit in a float but the results of 6e38 do not, which raises error 6 instead of
  // giving infinity.
  EXPECT_EQ(ErrorOf([&] { (void)m->VAdd({3e38f, 0, 0}, {3e38f, 0, 0}); }), 6);
  EXPECT_EQ(ErrorOf([&] { (void)m->VectorDotProduct({3e38f, 0, 0}, {2, 0, 0}); }), 6);
}

TEST_F(CMathTest, CrossProductWritesComponentByComponent) {
  D3DVECTOR d;
  m->VectorCrossProduct(d, {1, 0, 0}, {0, 1, 0});
  ExpectVec(d, 0, 0, 1);
  m->VectorCrossProduct(d, {1, 2, 3}, {4, 5, 6});
  ExpectVec(d, -3, 6, -3);
  // With Dest the same vector as A, y is formed from the new x and z from the new x and y.
  D3DVECTOR a{1, 2, 3};
  // x = 2*6 - 3*5 = -3, then y = 3*4 - (-3)*6 = 30, then z = (-3)*5 - 30*4 = -135. Forming the
  // result in a temporary would give (-3, 6, -3) and change what callers that reuse A receive.
  m->VectorCrossProduct(a, a, {4, 5, 6});
  ExpectVec(a, -3, 30, -135);
}

TEST_F(CMathTest, NormalizeAndTriangleNormal) {
  D3DVECTOR v{3, 0, 4};
  m->VectorNormalize(v);
  ExpectVec(v, 0.6f, 0, 0.8f);
  D3DVECTOR zero{0, 0, 0};
  m->VectorNormalize(zero);
  ExpectVec(zero, 0, 0, 0);
  // Failing steps are skipped, never reported: a NaN length leaves the zero branch.
  D3DVECTOR bad{std::nanf(""), 1, 1};
  EXPECT_EQ(ErrorOf([&] { m->VectorNormalize(bad); }), 0);
  ExpectVec(bad, 0, 0, 0);

  // The results match the cross product of the edges B-A and C-A at unit length. The second
  // triangle has edges (2, 0, 0) and (0, 0, 2), giving (0, -4, 0) and so (0, -1, 0). Corners on
  // one line give a zero normal, not an error.
  ExpectVec(m->CalculateNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0, 0, 1);
  ExpectVec(m->CalculateNormal({5, 1, 5}, {7, 1, 5}, {5, 1, 7}), 0, -1, 0);
  ExpectVec(m->CalculateNormal({1, 1, 1}, {2, 2, 2}, {3, 3, 3}), 0, 0, 0);
}

TEST_F(CMathTest, IdentityBuilders) {
  D3DMATRIX junk;
  // Walks the sixteen floats from m11 on and sets them to 7 through 22, so an element that a
  // builder forgets to write cannot pass for identity.
  for (int i = 0; i < 16; ++i) (&junk.m11)[i] = float(i + 7);
  D3DMATRIX a = junk, b = junk;
  m->IdentityMatrix(a);
  m->Matrix_dentity(b);
  EXPECT_TRUE(SameBits(a, Identity()));
  EXPECT_TRUE(SameBits(b, Identity()));
  EXPECT_TRUE(SameBits(m->RetIdentityMatrix(), Identity()));
}

TEST_F(CMathTest, ProductsPutTheSecondArgumentOnTheLeft) {
  const D3DMATRIX T = Translation(1, 2, 3), S = Scaling(2, 2, 2);
  // Matrix_Multiply(T, S) = S·T: scale first, then move.
  D3DMATRIX st = m->Matrix_Multiply(T, S);
  EXPECT_EQ(st.m11, 2.0f);
  ExpectVec({st.m41, st.m42, st.m43}, 1, 2, 3);
  // Now the move comes first, so its offset is doubled as well: (1, 2, 3) becomes (2, 4, 6).
  D3DMATRIX ts = m->Matrix_Multiply(S, T);
  ExpectVec({ts.m41, ts.m42, ts.m43}, 2, 4, 6);

  // The builders multiply the source on the left: dSource·T and dSource·S.
  D3DMATRIX moved = m->Matrix_Translate(S, 1, 2, 3);
  ExpectVec({moved.m41, moved.m42, moved.m43}, 1, 2, 3);
  EXPECT_EQ(moved.m22, 2.0f);
  D3DMATRIX movedEx = m->MTrans_EX(S, {1, 2, 3});
  EXPECT_TRUE(SameBits(moved, movedEx));
  // The source's own offset is scaled: (1*2, 2*3, 3*4) = (2, 6, 12).
  D3DMATRIX scaled = m->Matrix_Scale(T, 2, 3, 4);
  ExpectVec({scaled.m41, scaled.m42, scaled.m43}, 2, 6, 12);
  EXPECT_EQ(scaled.m33, 4.0f);
  EXPECT_EQ(scaled.m44, 1.0f);
}

TEST_F(CMathTest, RotateUsesTheClassDegreeFactorAndSkipsZeroAngles) {
  D3DMATRIX src = Translation(1, 2, 3);
  src.m12 = 0.25f;
  EXPECT_TRUE(SameBits(m->Matrix_Rotate(src, 0, 0, 0), src));

  D3DMATRIX rx = m->Matrix_Rotate(Identity(), 90, 0, 0);
  // 90 * deg is about 1.572994, or 0.002197 past pi/2, which is why the cosine is slightly
  // negative. The angle is formed in double and the results are narrowed last; the exact
  // comparisons below depend on that order.
  const float c = static_cast<float>(std::cos(90.0 * deg)), s = static_cast<float>(std::sin(90.0 * deg));
  EXPECT_NEAR(rx.m22, -0.0021974f, 1e-6f);  // not pi/2: cos is not 0
  EXPECT_EQ(rx.m22, c);
  // For a turn about x, m23 holds the negative sine and m32 the positive one. Matrix_Create has
  // these two signs the other way round.
  EXPECT_EQ(rx.m23, -s);
  EXPECT_EQ(rx.m32, s);
  EXPECT_EQ(rx.m33, c);
  EXPECT_EQ(rx.m11, 1.0f);

  // dSource·Rz: the translation row turns with the rotation.
  D3DMATRIX rz = m->Matrix_Rotate(Translation(1, 0, 0), 0, 0, 90);
  EXPECT_EQ(rz.m41, c);
  EXPECT_EQ(rz.m42, -s);

  // x, then y, then z.
  D3DMATRIX all = m->Matrix_Rotate(Identity(), 30, 40, 50);
  // The innermost call runs first, so this turns about x, then y, then z. The comparison allows a
  // tolerance because the stepwise route can round differently.
  D3DMATRIX steps = m->Matrix_Rotate(m->Matrix_Rotate(m->Matrix_Rotate(Identity(), 30, 0, 0), 0, 40, 0), 0, 0, 50);
  ExpectMatrixNear(all, steps);
}

TEST_F(CMathTest, ScaleRotateMoveAppliesScaleThenTurnThenMove) {
  D3DMATRIX plain = m->Matrix_Scale_Rotate_MOV({2, 2, 2}, {0, 0, 0}, {1, 2, 3});
  D3DMATRIX want = Scaling(2, 2, 2);
  want.m41 = 1, want.m42 = 2, want.m43 = 3;
  EXPECT_TRUE(SameBits(plain, want));

  // (1, 0, 0) scaled by 3, turned 90 degrees about z, moved by (10, 0, 0).
  D3DMATRIX srt = m->Matrix_Scale_Rotate_MOV({3, 3, 3}, {0, 0, 90}, {10, 0, 0});
  const double c = static_cast<float>(std::cos(90.0 * deg)), s = static_cast<float>(std::sin(90.0 * deg));
  D3DVECTOR p;
  // (3, 0, 0) turns to (3c, -3s, 0), and the move brings x to about 9.9934. Moving first would
  // have scaled and turned the 10 too.
  m->VectorMatrixMultiply(p, {1, 0, 0}, srt);
  ExpectVec(p, static_cast<float>(10 + 3 * c), static_cast<float>(-3 * s), 0, 1e-5f);
}

TEST_F(CMathTest, MatrixCreateBuildsAProperScaledRotation) {
  D3DMATRIX plain = m->Matrix_Create({0, 0, 0}, {1, 1, 1}, {5, 6, 7});
  ExpectMatrixNear(plain, Translation(5, 6, 7), 0);

  // Matrix_Create has its own degree factor, slightly smaller than deg, so expected values here
  // must not be built from deg.
  const double k = 3.14564875441112 / 180.0;
  // Works in double, then narrows to float, so the expected values carry single-precision
  // rounding.
  auto cs = [&](double a) { return std::pair<double, double>{float(std::cos(a * k)), float(std::sin(a * k))}; };
  // x alone: m32 is -sin x (the rotation), not -sin x · cos x.
  {
    auto [cx, sx] = cs(60);
    D3DMATRIX r = m->Matrix_Create({60, 0, 0}, {1, 1, 1}, {0, 0, 0});
    EXPECT_FLOAT_EQ(r.m22, float(cx));
    EXPECT_FLOAT_EQ(r.m23, float(sx));
    EXPECT_FLOAT_EQ(r.m32, float(-sx));
    EXPECT_FLOAT_EQ(r.m33, float(cx));
    EXPECT_EQ(r.m11, 1.0f);
  }
  {
    auto [cy, sy] = cs(40);
    D3DMATRIX r = m->Matrix_Create({0, 40, 0}, {1, 1, 1}, {0, 0, 0});
    EXPECT_FLOAT_EQ(r.m11, float(cy));
    // A turn about y has its negative sine above the diagonal, while the x and z turns have theirs
    // below it, in m32 and m21.
    EXPECT_FLOAT_EQ(r.m13, float(-sy));
    EXPECT_FLOAT_EQ(r.m31, float(sy));
    EXPECT_FLOAT_EQ(r.m33, float(cy));
  }
  {
    auto [cz, sz] = cs(90);  // the factor is not pi/180: cos is about -0.002
    D3DMATRIX r = m->Matrix_Create({0, 0, 90}, {1, 1, 1}, {0, 0, 0});
    EXPECT_NEAR(r.m11, -0.002028, 1e-5);
    EXPECT_FLOAT_EQ(r.m11, float(cz));
    EXPECT_FLOAT_EQ(r.m12, float(sz));
    EXPECT_FLOAT_EQ(r.m21, float(-sz));
    EXPECT_FLOAT_EQ(r.m22, float(cz));
  }
  // All three angles: rows stay orthogonal with lengths equal to the scale factors.
  D3DMATRIX r = m->Matrix_Create({30, 40, 50}, {2, 3, 4}, {1, 1, 1});
  const float scale[3] = {2, 3, 4};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Dot product of rows i and j, counted from 0. Different rows must give 0, and a row with
      // itself its squared factor: 4, 9 or 16. Scaling after the turn would stretch columns
      // instead.
      double dot = 0;
      for (int k2 = 0; k2 < 3; ++k2) dot += double(r.at(i, k2)) * r.at(j, k2);
      EXPECT_NEAR(dot, i == j ? scale[i] * scale[i] : 0.0, 1e-5) << i << j;
    }
  EXPECT_EQ(r.m14, 0.0f);
  EXPECT_EQ(r.m44, 1.0f);
}

TEST_F(CMathTest, VectorMatrixMultiplyDividesByW) {
  D3DVECTOR d{9, 9, 9};
  // The result is an Integer flag: 1 when the point was divided by w and written, 0 when w was too
  // small.
  Variant r = m->VectorMatrixMultiply(d, {1, 2, 3}, Identity());
  EXPECT_EQ(r.Type(), VarType::Integer);
  EXPECT_EQ(r.RawInteger(), 1);
  ExpectVec(d, 1, 2, 3);

  D3DMATRIX persp = Translation(2, 4, 6);
  persp.m44 = 2;
  // (2, 0, 0) moves to (4, 4, 6), and w = 2 halves it to (2, 2, 3).
  m->VectorMatrixMultiply(d, {2, 0, 0}, persp);
  ExpectVec(d, 2, 2, 3);

  // Source and destination may be the same vector.
  D3DVECTOR p{1, 1, 1};
  m->VectorMatrixMultiply(p, p, Translation(1, 2, 3));
  ExpectVec(p, 2, 3, 4);

  D3DMATRIX flat = Identity();
  // The source is the origin, so w is m44 alone. 5e-11 is refused and leaves the destination's 9s
  // in place.
  flat.m44 = 5e-11f;
  d = {9, 9, 9};
  r = m->VectorMatrixMultiply(d, {0, 0, 0}, flat);
  EXPECT_EQ(r.Type(), VarType::Integer);
  EXPECT_EQ(r.RawInteger(), 0);
  ExpectVec(d, 9, 9, 9);
  // 1e-6 is below the collision class's threshold but not below this one.
  flat.m44 = 1e-6f;
  EXPECT_EQ(m->VectorMatrixMultiply(d, {0, 0, 0}, flat).RawInteger(), 1);
}

TEST_F(CMathTest, VertexArrayTransformKeepsBoundsNormalsAndFlatPoints) {
  rt::Array<D3DVERTEX> in(5, 7);
  in(5) = Vtx(0, 1, 2, 0, 1, 0, 0.5f, 0.25f);
  in(6) = Vtx(2, 0, 0, 1, 0, 0, 1, 1);
  in(7) = Vtx(4, 8, 2, 0, 0, 1, 0, 0);
  // w = x: the first vertex (x = 0) keeps its copied position.
  D3DMATRIX mat = Translation(0, 2, 0);
  // With these values w equals the point's x. Vertex 6 becomes (2, 2, 0)/2 = (1, 1, 0) and vertex
  // 7 becomes (4, 10, 2)/4 = (1, 2.5, 0.5). Vertex 5 has w = 0 and gets neither the move nor the
  // division.
  mat.m14 = 1;
  mat.m44 = 0;
  rt::Array<D3DVERTEX> out;
  Variant r = m->VerTEX_MatMULTILPY(in, mat, out);
  // Unlike VectorMatrixMultiply, the array form returns Empty, so a caller is not told about
  // vertices that were left alone.
  EXPECT_TRUE(r.IsEmpty());
  ASSERT_EQ(out.LBound(), 5);
  ASSERT_EQ(out.UBound(), 7);
  ExpectVec({out(5).x, out(5).y, out(5).z}, 0, 1, 2);
  ExpectVec({out(6).x, out(6).y, out(6).z}, 1, 1, 0);
  ExpectVec({out(7).x, out(7).y, out(7).z}, 1, 2.5f, 0.5f);
  EXPECT_EQ(out(5).ny, 1.0f);
  EXPECT_EQ(out(5).tu, 0.5f);
  EXPECT_EQ(out(5).tv, 0.25f);
  ExpectVec({in(6).x, in(6).y, in(6).z}, 2, 0, 0);

  rt::Array<D3DVERTEX> copy;
  m->VerTEX_MatMULTILPY(in, Identity(), copy);
  for (int i = 5; i <= 7; ++i) EXPECT_EQ(std::memcmp(&copy(i), &in(i), sizeof(D3DVERTEX)), 0);

  // The output keeps its lower bound while it is resized, so one dimensioned from another
  // lower bound is refused before anything is written.
  rt::Array<D3DVERTEX> other(0, 2);
  other(0) = Vtx(3, 3, 3);
  EXPECT_EQ(ErrorOf([&] { m->VerTEX_MatMULTILPY(in, Identity(), other); }), 9);
  EXPECT_EQ(other.LBound(), 0);
  EXPECT_EQ(other(0).x, 3.0f);

  rt::Array<D3DVERTEX> none, untouched(0, 1);
  untouched(0) = Vtx(3, 3, 3);
  // An undimensioned input raises 9 before the output is resized, so the old bounds and contents
  // survive.
  EXPECT_EQ(ErrorOf([&] { m->VerTEX_MatMULTILPY(none, Identity(), untouched); }), 9);
  EXPECT_EQ(untouched.UBound(), 1);
  EXPECT_EQ(untouched(0).x, 3.0f);
}

TEST_F(CMathTest, DegreeConversionsKeepTheOperandPrecision) {
  const double f = deg;
  struct Case {
    // Integer and Single operands give a result rounded to float, while Long, Double and text keep
    // double precision.
    Variant val;
    double toRad;
    double toDeg;
  } cases[] = {
      {int16_t(180), float(180 * f), float(180 / f)},
      {180.0f, float(180 * f), float(180 / f)},
      {int32_t(180), 180 * f, 180 / f},
      {180.0, 180 * f, 180 / f},
      {"180", 180 * f, 180 / f},
      {Variant(), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m->DegToRad(c.val), c.toRad) << int(c.val.Type());
    EXPECT_EQ(m->RadToDeg(c.val), c.toDeg) << int(c.val.Type());
  }
  EXPECT_NEAR(m->DegToRad(int16_t(180)), 3.1459875, 1e-6);
  // The same 180 passed as Integer and as Double must differ in the low digits; equal results
  // would mean the operand's type was ignored.
  EXPECT_NE(m->DegToRad(int16_t(180)), m->DegToRad(180.0));
  EXPECT_EQ(ErrorOf([&] { (void)m->DegToRad("abc"); }), 13);
}

TEST_F(CMathTest, VrotateTurnsPlaneByPlane) {
  // Vrotate takes radians, unlike Matrix_Rotate, so a quarter turn is exactly pi/2 here and the
  // degree factor plays no part.
  const double h = M_PI / 2;
  ExpectVec(m->Vrotate({1, 0, 0}, h, 0, 0), 0, -1, 0, 1e-6f);  // x-y plane
  ExpectVec(m->Vrotate({1, 0, 0}, 0, h, 0), 0, 0, -1, 1e-6f);  // x-z plane
  ExpectVec(m->Vrotate({0, 1, 0}, 0, 0, h), 0, 0, 1, 1e-6f);   // y-z plane
  ExpectVec(m->Vrotate({1, 2, 3}, 0, 0, 0), 1, 2, 3);
  // x first, then y: (1, 0, 0) goes to (0, -1, 0), which the y turn leaves alone.
  ExpectVec(m->Vrotate({1, 0, 0}, h, h, 0), 0, -1, 0, 1e-6f);
}

TEST_F(CMathTest, VertexPositions) {
  ExpectVec(m->VERTEXtoVEC(Vtx(1, 2, 3, 4, 5, 6, 7, 8)), 1, 2, 3);
  ExpectVec(m->LVERTEXtoVEC(D3DLVERTEX{4, 5, 6, 0, -1, -1, 0.5f, 0.5f}), 4, 5, 6);
}

TEST_F(CMathTest, BoundingBoxStartsFromTheSentinels) {
  D3DRMBOX box;
  m->OBJECT_getBoundingBOX(Vertices(0, {{1, 5, 0}, {3, 2, 0}, {2, 4, -1}}), box);
  ExpectVec(box.min, 1, 2, -1);
  ExpectVec(box.max, 3, 5, 0);

  m->OBJECT_getBoundingBOX(Vertices(3, {{1, 2, 3}}), box);
  ExpectVec(box.min, 1, 2, 3);
  ExpectVec(box.max, 1, 2, 3);

  // The x start has eight nines (1e8), the others nine (1e9).
  m->OBJECT_getBoundingBOX(Vertices(0, {{2e8f, 2e9f, 2e9f}, {3e8f, 3e9f, 3e9f}}), box);
  // All coordinates lie above the starting values, so none replaces them and the starts themselves
  // come back as the minimum.
  ExpectVec(box.min, 1e8f, 1e9f, 1e9f);
  // The maximum starts at -1e9 on each axis, and -2e9 does not exceed it.
  m->OBJECT_getBoundingBOX(Vertices(0, {{-2e9f, -2e9f, -2e9f}}), box);
  ExpectVec(box.max, -1e9f, -1e9f, -1e9f);

  D3DRMBOX kept{{7, 7, 7}, {8, 8, 8}};
  EXPECT_EQ(ErrorOf([&] { m->OBJECT_getBoundingBOX(rt::Array<D3DVERTEX>(), kept); }), 9);
  ExpectVec(kept.min, 7, 7, 7);
}

// Arrays that end at the largest Long: the vertex loops stop there instead of overflowing.
TEST_F(CMathTest, VertexLoopsReachTheLargestUpperBound) {
  // The last index is INT32_MAX itself, so a loop test of i <= UBound would hold for any 32-bit i.
  const rt::Array<D3DVERTEX> top = Vertices(INT32_MAX - 1, {{1, 5, 0}, {3, 2, -1}});
  ASSERT_EQ(top.UBound(), INT32_MAX);
  D3DRMBOX box;
  m->OBJECT_getBoundingBOX(top, box);
  ExpectVec(box.min, 1, 2, -1);
  ExpectVec(box.max, 3, 5, 0);
  D3DMATRIX move = Identity();
  move.m41 = 10;
  rt::Array<D3DVERTEX> out;
  m->VerTEX_MatMULTILPY(top, move, out);
  ASSERT_EQ(out.UBound(), INT32_MAX);
  EXPECT_EQ(out(INT32_MAX - 1).x, 11);
  EXPECT_EQ(out(INT32_MAX).x, 13);
}

}  // namespace
