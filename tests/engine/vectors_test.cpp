// Vector and vertex helpers of the engine object.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "engine/korva_DX7.hpp"
#include "platform/runtime/Variant.hpp"

namespace korva {
namespace {

using dx::D3DLVERTEX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::Variant;

// The default tolerance of zero selects EXPECT_FLOAT_EQ, which still accepts a few units in the
// last place. A nonzero tolerance is an absolute bound on the difference in each component.
void ExpectVec(const D3DVECTOR& v, float x, float y, float z, float tol = 0.0f) {
  if (tol == 0.0f) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
  } else {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
  }
}

// Turns a thrown rt::Error into its number so that a test can compare it. Zero means that nothing
// was thrown; an exception of another type passes through and fails the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

class EngineVectors : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no engine object is shared between tests.
  rt::Ref<korva_DX7> kvx = rt::New<korva_DX7>();
};

TEST_F(EngineVectors, NormalizeBothFormsHandleZeroAndScale) {
  // The zero vector has no direction and must come back as zero instead of failing on the
  // division. {3, 0, 4} has length 5, which gives {0.6, 0, 0.8}.
  struct Case {
    D3DVECTOR in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -2, 0}, {0, -1, 0}},
  };
  for (const auto& c : cases) {
    D3DVECTOR in = c.in;
    ExpectVec(kvx->VNormalize(in), c.out.x, c.out.y, c.out.z);
    ExpectVec(in, c.in.x, c.in.y, c.in.z);  // returned form leaves its argument alone
    kvx->VectorNormalize(in);
    ExpectVec(in, c.out.x, c.out.y, c.out.z);
  }
}

TEST_F(EngineVectors, NormalizeOfHugeComponentsReportsNothing) {
  // The square of 3e38 is about 9e76, and even the length, about 5.2e38, is past the largest
  // float. The expected 1/sqrt(3) = 0.57735 therefore needs intermediates wider than float.
  D3DVECTOR big{3e38f, 3e38f, 3e38f};
  EXPECT_NO_THROW(kvx->VectorNormalize(big));
  EXPECT_NEAR(big.x, 0.57735f, 1e-5);

  // An infinite component cannot be divided and keeps its value; the others are still stored.
  D3DVECTOR inf = kvx->korva_MakeVector(1e39, 3, 4);
  EXPECT_NO_THROW(kvx->VectorNormalize(inf));
  EXPECT_TRUE(std::isinf(inf.x));
  EXPECT_EQ(inf.y, 0.0f);
  EXPECT_EQ(inf.z, 0.0f);
  // The returned form is stricter than the in-place one: the same infinite component that
  // VectorNormalize passes over raises an overflow here. The two cannot be swapped for each other.
  EXPECT_EQ(ErrorOf([&] { kvx->VNormalize(kvx->korva_MakeVector(1e39, 3, 4)); }), rt::errOverflow);
}

TEST_F(EngineVectors, DistanceBetweenPoints) {
  // The differences are 3, 4 and 0, so the distance is 5. Swapping the points flips their signs
  // but not the result.
  EXPECT_FLOAT_EQ(kvx->VectorNormal({1, 2, 3}, {4, 6, 3}), 5.0f);
  EXPECT_FLOAT_EQ(kvx->VectorNormal({4, 6, 3}, {1, 2, 3}), 5.0f);
  EXPECT_FLOAT_EQ(kvx->VectorNormal({1, 1, 1}, {1, 1, 1}), 0.0f);
}

TEST_F(EngineVectors, CrossProductsAgreeAndFollowRightHandRule) {
  D3DVECTOR x{1, 0, 0}, y{0, 1, 0};
  ExpectVec(kvx->VCross(x, y), 0, 0, 1);
  ExpectVec(kvx->VCross(y, x), 0, 0, -1);
  ExpectVec(kvx->VCrossProduct(x, y), 0, 0, 1);
  D3DVECTOR a{1, 2, 3}, b{-4, 5, 0.5f};
  D3DVECTOR own = kvx->VCross(a, b), root = kvx->VCrossProduct(a, b);
  // Works out to (-14, -12.5, 13). The components differ in size and sign, so a swapped term or
  // operand shows up, which unit axes alone might miss.
  ExpectVec(own, 2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4);
  ExpectVec(root, own.x, own.y, own.z);
  // The two-argument engine form uses A on the left and leaves Dest alone.
  D3DVECTOR dest = y;
  // With dest = y, the result +z is x cross y, so the second argument is the left operand. Taking
  // dest on the left would give -z.
  ExpectVec(kvx->VectorCrossProduct(dest, x), 0, 0, 1);
  ExpectVec(dest, 0, 1, 0);
}

TEST_F(EngineVectors, DotProductsAgree) {
  D3DVECTOR a{1, 2, 3}, b{4, -5, 6};
  // 1*4 + 2*(-5) + 3*6 = 12; the three forms must agree.
  EXPECT_FLOAT_EQ(kvx->VectorDotProduct(a, b), 12.0f);
  EXPECT_FLOAT_EQ(kvx->VDot(a, b), 12.0f);
  EXPECT_FLOAT_EQ(kvx->VDotProduct(a, b), 12.0f);
}

TEST_F(EngineVectors, SumsDifferencesAndCopiesLeaveArgumentsAlone) {
  D3DVECTOR a{1, 2, 3}, b{10, 20, 30};
  ExpectVec(kvx->VectorAdd(a, b), 11, 22, 33);
  ExpectVec(kvx->VAdd(a, b), 11, 22, 33);
  ExpectVec(kvx->Vsub(b, a), 9, 18, 27);
  ExpectVec(kvx->VSubtract(b, a), 9, 18, 27);
  ExpectVec(a, 1, 2, 3);
  ExpectVec(b, 10, 20, 30);
  D3DVECTOR d;
  // The destination comes first and the result is the second argument minus the third: 1 - 10 =
  // -9.
  kvx->VectorSubtract(d, a, b);
  ExpectVec(d, -9, -18, -27);
  // The destination is also the left operand here, so a keeps the difference from this point on.
  kvx->VectorSubtract(a, a, b);  // in place
  ExpectVec(a, -9, -18, -27);
  kvx->VectorCopy(d, b);
  ExpectVec(d, 10, 20, 30);
  ExpectVec(kvx->VCopy(b), 10, 20, 30);
  // Halfway between the points: (1+3)/2 = 2, (2-2)/2 = 0, (3+4)/2 = 3.5.
  ExpectVec(kvx->Vmiddle({1, 2, 3}, {3, -2, 4}), 2, 0, 3.5f);
}

TEST_F(EngineVectors, NegateAbsAndScale) {
  D3DVECTOR v{-1, 2, -3};
  ExpectVec(kvx->VertorABS(v), 1, 2, 3);
  ExpectVec(kvx->VNegate(v), 1, -2, 3);
  // Both calls above return a new vector; the VectorNegate below changes v itself, and the later
  // expectations start from (1, -2, 3).
  ExpectVec(v, -1, 2, -3);
  kvx->VectorNegate(v);
  ExpectVec(v, 1, -2, 3);
  ExpectVec(kvx->VScale(v, 2.5f), 2.5f, -5, 7.5f);
  D3DVECTOR d;
  kvx->VectorScale(d, v, -1);
  ExpectVec(d, -1, 2, -3);
}

TEST_F(EngineVectors, AddAndScaleMayWriteIntoAnInput) {
  D3DVECTOR v1{1, 2, 3}, v2{100, 100, 100};
  // Dest, first scale and vector, second scale and vector: 2*1 + 0*100 = 2. As v1 is both input
  // and destination, the next call reads the new (2, 4, 6), giving 2 + 0.5*100 = 52.
  kvx->VectorAddAndScale(v1, 2.0f, v1, 0.0f, v2);
  ExpectVec(v1, 2, 4, 6);
  D3DVECTOR d;
  kvx->VectorAddAndScale(d, 1.0f, v1, 0.5f, v2);
  ExpectVec(d, 52, 54, 56);
}

TEST_F(EngineVectors, ConstantResultsIgnoreTheirArguments) {
  ExpectVec(kvx->VectorMISSING({5, 6, 7}, 3.0f), 0, 0, 0);
  ExpectVec(kvx->VectorSETPOS({5, 6, 7}), 0, 0, 0);
}

TEST_F(EngineVectors, VariantScalingAndDivision) {
  D3DVECTOR v{2, -4, 6};
  ExpectVec(kvx->VecTIME(v, Variant(int16_t(3))), 6, -12, 18);
  // An empty Variant counts as zero, and numeric text is converted, as the next case shows.
  ExpectVec(kvx->VecTIME(v, Variant()), 0, 0, 0);
  ExpectVec(kvx->VecTIME(v, Variant("0.5")), 1, -2, 3);
  ExpectVec(kvx->VecDIV(v, Variant(2.0)), 1, -2, 3);
  ExpectVec(kvx->VecDIV(v, Variant("4")), 0.5f, -1, 1.5f);
  EXPECT_EQ(ErrorOf([&] { kvx->VecDIV(v, Variant(int16_t(0))); }), rt::errDivByZero);
  // Empty converts to zero here too, so dividing by it raises the same error as an explicit zero.
  EXPECT_EQ(ErrorOf([&] { kvx->VecDIV(v, Variant()); }), rt::errDivByZero);
  EXPECT_EQ(ErrorOf([&] { kvx->VecTIME(v, Variant("abc")); }), rt::errTypeMismatch);
  // x fits, as 2 * 1e38 = 2e38 is below the float limit of about 3.4e38; y overflows at -4e38.
  EXPECT_EQ(ErrorOf([&] { kvx->VecTIME(v, Variant(1e38)); }), rt::errOverflow);
}

TEST_F(EngineVectors, ConstructorsDifferInRangeChecking) {
  // Values beyond the float range become infinities of the same sign without an error, whereas
  // Vector below raises an overflow for the same 1e39.
  D3DVECTOR m = kvx->korva_MakeVector(1e39, -1e39, 1.5);
  EXPECT_TRUE(std::isinf(m.x) && m.x > 0);
  EXPECT_TRUE(std::isinf(m.y) && m.y < 0);
  EXPECT_FLOAT_EQ(m.z, 1.5f);
  // Rounded as a float store rounds: just past the largest float is still the largest float.
  m = kvx->korva_MakeVector(3.4028235e38, -3.4028235e38, 3.4028236e38);
  EXPECT_EQ(m.x, FLT_MAX);
  EXPECT_EQ(m.y, -FLT_MAX);
  EXPECT_TRUE(std::isinf(m.z));
  EXPECT_EQ(ErrorOf([&] { kvx->Vector(Variant(1.0), Variant(1e39), Variant(0.0)); }), rt::errOverflow);
  EXPECT_EQ(ErrorOf([&] { kvx->Vector(Variant("x"), Variant(0.0), Variant(0.0)); }), rt::errTypeMismatch);
  ExpectVec(kvx->Vector(Variant(), Variant("2.5"), Variant(int32_t(-7))), 0, 2.5f, -7);
}

TEST_F(EngineVectors, ArithmeticOverflowFails) {
  D3DVECTOR big{3e38f, 0, 0};
  // The inputs are finite floats, but 3e38 + 3e38 = 6e38 does not fit; this must raise, not store
  // infinity.
  EXPECT_EQ(ErrorOf([&] { kvx->VAdd(big, big); }), rt::errOverflow);
  EXPECT_EQ(ErrorOf([&] { kvx->VScale(big, 10.0f); }), rt::errOverflow);
}

TEST_F(EngineVectors, VertexBuilders) {
  D3DVECTOR p{1, 2, 3}, n{0, 3, 4};
  // The one colour argument fills both color and specular. Its top byte is 0xFF, so as an int32_t
  // it is negative and must keep its bits.
  D3DLVERTEX lv = kvx->vecLVertex(p, int32_t(0xFF102030), Variant(0.25), Variant("0.75"));
  EXPECT_EQ(lv.x, 1.0f);
  EXPECT_EQ(lv.z, 3.0f);
  EXPECT_EQ(lv.dwReserved, 0);
  EXPECT_EQ(lv.color, int32_t(0xFF102030));
  EXPECT_EQ(lv.specular, int32_t(0xFF102030));
  EXPECT_EQ(lv.tu, 0.25f);
  EXPECT_EQ(lv.tv, 0.75f);

  // This builder takes no normal and leaves it zero; the empty tu becomes 0.
  D3DVERTEX v = kvx->vecVertex(p, Variant(), Variant(int16_t(2)));
  EXPECT_EQ(v.y, 2.0f);
  EXPECT_EQ(v.nx, 0.0f);
  EXPECT_EQ(v.ny, 0.0f);
  EXPECT_EQ(v.nz, 0.0f);
  EXPECT_EQ(v.tu, 0.0f);
  EXPECT_EQ(v.tv, 2.0f);

  // The normal (0, 3, 4) has length 5 and is stored as given, so a caller who needs a unit normal
  // must normalise it first.
  D3DVERTEX r = kvx->RVertex(p, n, 0.5f, 1.5f);
  EXPECT_EQ(r.ny, 3.0f);  // not normalised
  EXPECT_EQ(r.nz, 4.0f);
  EXPECT_EQ(r.tv, 1.5f);
  ExpectVec(kvx->VERtoc(r), 1, 2, 3);
  ExpectVec(kvx->LVERtoc(lv), 1, 2, 3);
  EXPECT_EQ(ErrorOf([&] { kvx->vecVertex(p, Variant("bad"), Variant()); }), rt::errTypeMismatch);
}

}  // namespace
}  // namespace korva
