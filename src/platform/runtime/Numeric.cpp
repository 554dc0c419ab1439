/*
 * Does the run time's arithmetic in double and raises an error where IEEE rules would carry on
 * with an infinity or NaN. Integer conversions round first and check the range afterwards; IntDiv
 * and Mod convert both operands through CLng, so an operand outside 32 bits raises 6 before any
 * division.
 */
#include "platform/runtime/Numeric.hpp"

#include <limits>

namespace korva::rt {

float StoreSingle(double v) {
  if (!FitsSingle(v)) Raise(errOverflow);
  return static_cast<float>(v);
}

double CheckDouble(double v) {
  if (!std::isfinite(v)) Raise(errOverflow);
  return v;
}

double Div(double a, double b) {
  if (b == 0.0) {
    if (a == 0.0 || std::isnan(a)) Raise(errOverflow);
    Raise(errDivByZero);
  }
  return CheckDouble(a / b);
}

double Sqr(double x) {
  if (x < 0 || std::isnan(x)) Raise(errInvalidCall);
  return std::sqrt(x);
}

double Log(double x) {
  // Written as a negation so that NaN, which fails every comparison, raises too.
  if (!(x > 0)) Raise(errInvalidCall);
  return std::log(x);
}

double Exp(double x) { return CheckDouble(std::exp(x)); }

double Pow(double base, double e) {
  double r = std::pow(base, e);
  if (std::isnan(r)) Raise(errInvalidCall);
  // Pow(0, -1) is a division by zero (11), while Pow(10, 400) is an overflow (6).
  if (std::isinf(r)) Raise(base == 0.0 ? errDivByZero : errOverflow);
  return r;
}

double Atn(double x) { return std::atan(x); }

double RoundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  return std::nearbyint(v);  // default rounding mode: to nearest, ties to even
}

double Round(double x, int32_t n) {
  if (n < 0) Raise(errInvalidCall);
  // 10^22 is the largest power of ten a double holds exactly.
  if (!std::isfinite(x) || n > 22) return x;
  const double scale = std::pow(10.0, n), scaled = x * scale;
  if (!std::isfinite(scaled)) return x;  // beyond any decimal the double holds
  return RoundHalfEven(scaled) / scale;
}

namespace {
template <class T>
T RoundTo(double v) {
  const double r = RoundHalfEven(v);
  // Tested on the rounded value: for CInt, 32767.4 passes as 32767, but 32767.5 becomes 32768 and
  // raises.
  if (!FitsIn<T>(r)) Raise(errOverflow);
  return static_cast<T>(r);
}
}  // namespace

int16_t CInt(double v) { return RoundTo<int16_t>(v); }
int32_t CLng(double v) { return RoundTo<int32_t>(v); }
uint8_t CByte(double v) { return RoundTo<uint8_t>(v); }

double Int(double v) { return std::floor(v); }
double Fix(double v) { return std::trunc(v); }

int32_t IntDiv(double a, double b) {
  int32_t ia = CLng(a), ib = CLng(b);
  if (ib == 0) Raise(errDivByZero);
  if (ia == std::numeric_limits<int32_t>::min() && ib == -1) Raise(errOverflow);
  return ia / ib;
}

int32_t Mod(double a, double b) {
  int32_t ia = CLng(a), ib = CLng(b);
  if (ib == 0) Raise(errDivByZero);
  // The remainder is 0 for any dividend, and the smallest int32_t % -1 is undefined in C++.
  if (ib == -1) return 0;
  return ia % ib;
}

int32_t RGB(int32_t r, int32_t g, int32_t b) {
  auto c = [](int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  return c(r) | (c(g) << 8) | (c(b) << 16);
}

}  // namespace korva::rt
