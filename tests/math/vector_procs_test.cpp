/*
 * Checks the VectorProcs functions on small hand-worked vectors, then on components near the float
 * limit of about 3.4e38, where a result that no longer fits raises error 6.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/VectorProcs.hpp"
#include "math/MathTestSupport.hpp"

using namespace korva;
using namespace korva::VectorProcs;
using korva::test::ErrorOf;
using korva::test::ExpectVec;

namespace {

TEST(VectorProcs, ArithmeticOnHandValues) {
  EXPECT_EQ(V_Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
  EXPECT_EQ(V_Distance({7, -2, 9}, {7, -2, 9}), 0.0f);
  ExpectVec(V_Add({1, -2, 3}, {0.5f, 2, -4}), 1.5f, 0, -1);
  ExpectVec(V_Subtract({1, -2, 3}, {0.5f, 2, -4}), 0.5f, -4, 7);
  ExpectVec(V_Scale({1, -2, 3}, 0.5f), 0.5f, -1, 1.5f);
  ExpectVec(V_Middle({1, -2, 3}, {2, 4, -3}), 1.5f, 1, 0);
}

TEST(VectorProcs, PolarOffsetTakesCosineOfXAndSinesOfYZ) {
  // The distance is 2: zero angles add 2*cos 0 to x alone, giving (3, 1, 1). Right angles add 2 to
  // y and z instead.
  ExpectVec(Polar_Offset({1, 1, 1}, {0, 0, 0}, 2), 3, 1, 1);
  const float h = static_cast<float>(M_PI / 2);
  ExpectVec(Polar_Offset({1, 1, 1}, {h, h, h}, 2), 1, 3, 3, 1e-6f);
  ExpectVec(Polar_Offset({4, 5, 6}, {0.3f, -1.2f, 2.0f}, 0), 4, 5, 6);
}

TEST(VectorProcs, ComponentsBeyondFloatRangeOverflow) {
  EXPECT_EQ(ErrorOf([] { (void)V_Add({3e38f, 0, 0}, {3e38f, 0, 0}); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)V_Subtract({0, -3e38f, 0}, {0, 3e38f, 0}); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)V_Scale({0, 0, 2e38f}, 4); }), 6);
  // The true distance is 6e38, so it overflows although both points are representable.
  EXPECT_EQ(ErrorOf([] { (void)V_Distance({-3e38f, 0, 0}, {3e38f, 0, 0}); }), 6);
  // The middle of two large values stays in range: the sum is formed in double.
  ExpectVec(V_Middle({3e38f, 0, 0}, {3e38f, 0, 0}), 3e38f, 0, 0);
}

}  // namespace
