#include "platform/runtime/Numeric.hpp"

#include <cfloat>
#include <limits>

namespace korva::rt {

float StoreSingle(double v) {
  if (std::isnan(v)) Raise(errOverflow);
  if (v > static_cast<double>(FLT_MAX) || v < -static_cast<double>(FLT_MAX)) Raise(errOverflow);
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
  if (!(x > 0)) Raise(errInvalidCall);
  return std::log(x);
}

double Exp(double x) { return CheckDouble(std::exp(x)); }

double Pow(double base, double e) {
  double r = std::pow(base, e);
  if (std::isnan(r)) Raise(errInvalidCall);
  if (std::isinf(r)) Raise(base == 0.0 ? errDivByZero : errOverflow);
  return r;
}

double Atn(double x) { return std::atan(x); }

double RoundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  return std::nearbyint(v);  // default rounding mode: to nearest, ties to even
}

int16_t CInt(double v) {
  double r = RoundHalfEven(v);
  if (std::isnan(r) || r < -32768.0 || r > 32767.0) Raise(errOverflow);
  return static_cast<int16_t>(r);
}

int32_t CLng(double v) {
  double r = RoundHalfEven(v);
  if (std::isnan(r) || r < -2147483648.0 || r > 2147483647.0) Raise(errOverflow);
  return static_cast<int32_t>(r);
}

uint8_t CByte(double v) {
  double r = RoundHalfEven(v);
  if (std::isnan(r) || r < 0.0 || r > 255.0) Raise(errOverflow);
  return static_cast<uint8_t>(r);
}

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
  if (ib == -1) return 0;
  return ia % ib;
}

int32_t RGB(int32_t r, int32_t g, int32_t b) {
  auto c = [](int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  return c(r) | (c(g) << 8) | (c(b) << 16);
}

}  // namespace korva::rt
