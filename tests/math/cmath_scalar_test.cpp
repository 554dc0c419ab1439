/*
 * Checks the one-argument scalar functions of cMATH through tables of member pointers, so one loop
 * can call them all with inputs of different variant types. Separate tests cover ordinary values,
 * the limits at 1 and -1, the error numbers for inputs the formulas cannot take, and the precision
 * of intermediate results. Expected values follow the class's own formulas, which in places differ
 * from the textbook functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "math/cMATH.hpp"
#include "math/MathTestSupport.hpp"

using namespace korva;
using korva::test::ErrorOf;
using rt::Variant;
using rt::VarType;

namespace {

using Fn = Variant (cMATH::*)(const Variant&);

struct ValueCase {
  const char* name;
  Fn fn;
  // The variant type is part of the case: an int16_t, a float, a double and a string can take
  // different paths. An empty Variant counts as 0, so HCos of it is 1.
  Variant x;
  double want;
  // Absolute tolerance; 0 demands the exact value.
  double tol;
};

const double kPi = M_PI;

TEST(CMathScalar, ValuesOfTheFormulas) {
  // Arcsec(2) matches atan(2/sqrt(3)) + pi/2, or 0.857 + 1.571 = 2.428, and Arccosec(-2) matches
  // -0.857 - pi = -3.999. HArcsin of the int16_t 200 needs 200 * 200 = 40000, which is more than
  // an int16_t holds.
  const ValueCase cases[] = {
      {"Arcsin", &cMATH::Arcsin, 0.5, kPi / 6, 1e-12},
      {"Arcsin", &cMATH::Arcsin, Variant(), 0.0, 0},
      {"Arccos", &cMATH::Arccos, 0.0, kPi / 2, 1e-15},
      {"Arccos", &cMATH::Arccos, 0.5, kPi / 3, 1e-12},
      // Not the textbook inverse secant and cosecant: the formulas as they stand.
      {"Arcsec", &cMATH::Arcsec, 2.0, 2.4278682746, 1e-9},
      {"Arcsec", &cMATH::Arcsec, -2.0, -2.4278682746, 1e-9},
      {"Arccosec", &cMATH::Arccosec, 2.0, 0.8570719478, 1e-9},
      {"Arccosec", &cMATH::Arccosec, -2.0, -3.9986646014, 1e-9},
      {"Arccotan", &cMATH::Arccotan, 0.0, kPi / 2, 1e-15},
      {"Arccotan", &cMATH::Arccotan, 1.0, 3 * kPi / 4, 1e-15},
      {"HSin", &cMATH::HSin, 0.0, 0.0, 0},
      {"HSin", &cMATH::HSin, 1.0, 1.1752011936, 1e-9},
      {"HCos", &cMATH::HCos, Variant(), 1.0, 0},
      {"HCos", &cMATH::HCos, 1.0, 1.5430806348, 1e-9},
      {"HTan", &cMATH::HTan, 1.0, 0.7615941560, 1e-9},
      {"HSec", &cMATH::HSec, 1.0, 0.6480542737, 1e-9},
      {"HCosec", &cMATH::HCosec, 1.0, 0.8509181282, 1e-9},
      {"HCotan", &cMATH::HCotan, 1.0, 1.3130352855, 1e-9},
      {"HArcsin", &cMATH::HArcsin, 1.0, 0.8813735870, 1e-9},
      // Cancellation in X + sqrt(X·X + 1) moves the value away from -ln(2e7).
      {"HArcsin", &cMATH::HArcsin, -1e7, -16.8054313702, 1e-9},
      // Integer products widen instead of overflowing.
      {"HArcsin", &cMATH::HArcsin, int16_t(200), 5.9914707970, 1e-9},
      {"HArccos", &cMATH::HArccos, 1.0, 0.0, 0},
      {"HArccos", &cMATH::HArccos, 2.0, 1.3169578969, 1e-9},
      {"HArctan", &cMATH::HArctan, 0.5, 0.5493061443, 1e-9},
      {"HArctan", &cMATH::HArctan, int16_t(0), 0.0, 0},
      {"HArcsec", &cMATH::HArcsec, 0.5, 1.3169578969, 1e-9},
      {"HArcsec", &cMATH::HArcsec, 1.0, 0.0, 0},
      {"HArccosec", &cMATH::HArccosec, 1.0, 0.8813735870, 1e-9},
      {"HArccosec", &cMATH::HArccosec, -1.0, -0.8813735870, 1e-9},
      {"HArccotan", &cMATH::HArccotan, int16_t(2), 0.5493061443, 1e-7},
      {"LogN", &cMATH::LogN, 1000.0, 3.0, 1e-14},
      {"LogN", &cMATH::LogN, "0.01", -2.0, 1e-14},
      {"Secante", &cMATH::Secante, 0.0, 1.0, 0},
      {"Cosecante", &cMATH::Cosecante, kPi / 2, 1.0, 1e-15},
      {"Cotangente", &cMATH::Cotangente, kPi / 4, 1.0, 1e-15},
  };
  auto m = rt::New<cMATH>();
  for (const auto& c : cases) {
    Variant r = ((*m).*c.fn)(c.x);
    // The result must be a Double whatever type went in, and this is settled before RawDouble
    // reads it. A wrong type ends the whole test.
    ASSERT_EQ(r.Type(), VarType::Double) << c.name;
    EXPECT_NEAR(r.RawDouble(), c.want, c.tol) << c.name << "(" << c.x.ToString() << ")";
  }
}

// At |X| = 1 the circular inverses have a value although the quotient in their formula does
// not: they return the limit of the formula there.
TEST(CMathScalar, CircularInversesReturnTheirLimitAtOne) {
  const ValueCase cases[] = {
      {"Arcsin", &cMATH::Arcsin, 1.0, kPi / 2, 1e-15},
      {"Arcsin", &cMATH::Arcsin, -1.0, -kPi / 2, 1e-15},
      {"Arcsin", &cMATH::Arcsin, int16_t(1), kPi / 2, 1e-15},
      {"Arcsin", &cMATH::Arcsin, 1.0f, kPi / 2, 1e-15},
      {"Arccos", &cMATH::Arccos, 1.0, 0.0, 1e-15},
      {"Arccos", &cMATH::Arccos, -1.0, kPi, 1e-15},
      {"Arcsec", &cMATH::Arcsec, 1.0, kPi, 1e-15},
      {"Arcsec", &cMATH::Arcsec, int16_t(-1), -kPi, 1e-15},
      {"Arccosec", &cMATH::Arccosec, 1.0, kPi / 2, 1e-15},
      {"Arccosec", &cMATH::Arccosec, -1.0, -3 * kPi / 2, 1e-15},
  };
  auto m = rt::New<cMATH>();
  for (const auto& c : cases) {
    double at = 0;
    // The call must return before its value is compared; on an error at would still hold its
    // initial 0.
    ASSERT_EQ(ErrorOf([&] { at = ((*m).*c.fn)(c.x).RawDouble(); }), 0) << c.name << " " << c.x.ToDouble();
    EXPECT_NEAR(at, c.want, c.tol) << c.name << " " << c.x.ToDouble();
    // The value joins the formula's values next to it, inside the domain.
    const double x = c.x.ToDouble();
    // Arcsec and Arccosec are defined for |X| of at least 1, so their neighbour lies further out;
    // for the others it lies nearer to zero. Scaling x keeps its sign, so -1 works the same way.
    const bool outward = (c.fn == &cMATH::Arcsec || c.fn == &cMATH::Arccosec);
    const double near = outward ? x * (1 + 1e-12) : x * (1 - 1e-12);
    // These curves meet their limit like a square root: a step of 1e-12 moves the value by about
    // sqrt(2e-12), or 1.4e-6, hence the wider tolerance of 1e-5.
    EXPECT_NEAR(((*m).*c.fn)(Variant(near)).RawDouble(), at, 1e-5) << c.name << " " << x;
  }
}

// The errors follow the steps of the formula, not the mathematical function. HSin(710) fails with
// 6 because e^710 is about 2.2e308, past the double maximum, although the halved result would fit.
// HArctan(1) divides 2 by 0 and gives 11, while HArctan(2) takes the logarithm of 3 / -1 and gives
// 5. HArcsin(-1e9) loses the added 1 to rounding, so the logarithm gets 0.
TEST(CMathScalar, InputsOutsideTheFormulasFail) {
  struct ErrCase {
    const char* name;
    Fn fn;
    Variant x;
    int err;
  } cases[] = {
      {"Arcsin", &cMATH::Arcsin, 2.0, 5},
      {"Arccos", &cMATH::Arccos, -1.5, 5},
      {"Arcsec", &cMATH::Arcsec, 0.5, 5},
      {"Arccosec", &cMATH::Arccosec, 0.0, 5},
      {"HSin", &cMATH::HSin, 710.0, 6},
      {"HCos", &cMATH::HCos, -710.0, 6},
      {"HTan", &cMATH::HTan, 1000.0, 6},
      {"HSec", &cMATH::HSec, 1000.0, 6},
      {"HCosec", &cMATH::HCosec, 0.0, 11},
      {"HCotan", &cMATH::HCotan, Variant(), 11},
      {"HArcsin", &cMATH::HArcsin, -1e9, 5},
      {"HArccos", &cMATH::HArccos, 0.5, 5},
      {"HArctan", &cMATH::HArctan, 1.0, 11},
      {"HArctan", &cMATH::HArctan, int16_t(-1), 5},
      {"HArctan", &cMATH::HArctan, 2.0, 5},
      {"HArcsec", &cMATH::HArcsec, 0.0, 11},
      {"HArcsec", &cMATH::HArcsec, -0.5, 5},
      {"HArcsec", &cMATH::HArcsec, 2.0, 5},
      {"HArccosec", &cMATH::HArccosec, 0.0, 11},
      {"HArccotan", &cMATH::HArccotan, 1.0, 11},
      {"HArccotan", &cMATH::HArccotan, 0.0, 5},
      {"HArccotan", &cMATH::HArccotan, -1.0, 5},
      {"LogN", &cMATH::LogN, 0.0, 5},
      {"LogN", &cMATH::LogN, -1.0, 5},
      {"Cosecante", &cMATH::Cosecante, 0.0, 11},
      {"Cotangente", &cMATH::Cotangente, int16_t(0), 11},
      {"Arcsin", &cMATH::Arcsin, "abc", 13},
      {"HSin", &cMATH::HSin, "abc", 13},
      {"LogN", &cMATH::LogN, "abc", 13},
  };
  auto m = rt::New<cMATH>();
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { (void)((*m).*c.fn)(c.x); }), c.err) << c.name << "(" << c.x.ToString() << ")";
}

// The parts built from X alone keep X's variant type: a Single X squares in single precision.
TEST(CMathScalar, PartsFromXKeepTheVariantPrecision) {
  auto m = rt::New<cMATH>();
  const float x = 1.0001f;
  // Storing the product in a float rounds it to single precision, as the Single path is expected
  // to do.
  const float xx = x * x;
  const double single = std::log(double(x) + std::sqrt(double(xx - 1.0f)));
  const double wide = std::log(double(x) + std::sqrt(double(x) * x - 1.0));
  // Makes sure the two expectations really differ, so that the exact comparisons below can tell
  // the paths apart.
  ASSERT_GT(std::fabs(single - wide), 1e-7);
  EXPECT_EQ(m->HArccos(Variant(x)).RawDouble(), single);
  EXPECT_EQ(m->HArccos(Variant(double(x))).RawDouble(), wide);

  // A quotient of two integer parts is a Single: HArccotan(2) is ln(3 as a Single) / 2.
  EXPECT_EQ(m->HArccotan(int16_t(2)).RawDouble(), std::log(double(3.0f)) / 2);
  // (3 + 1) / (3 - 1) = 2.
  EXPECT_EQ(m->HArccotan(int16_t(3)).RawDouble(), std::log(double(2.0f)) / 2);
  EXPECT_EQ(m->HArctan(0.25).RawDouble(), std::log(1.25 / 0.75) / 2);
  // The same quotient as in the Double case, 1.25 / 0.75, but rounded to Single before the
  // logarithm. It has no exact binary form, so the rounding shows in the result.
  EXPECT_EQ(m->HArctan(0.25f).RawDouble(), std::log(double(float(1.25 / 0.75))) / 2);
}

}  // namespace
