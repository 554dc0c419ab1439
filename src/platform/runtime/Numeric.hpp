#pragma once
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime/Error.hpp"

#pragma GCC visibility push(default)
namespace korva::rt {

/// Whether v fits a Single: within the float range (false for NaN and the infinities).
inline bool FitsSingle(double v) { return v >= -double(FLT_MAX) && v <= double(FLT_MAX); }

/// Rounds to a float as IEEE arithmetic does: beyond the float range gives an infinity, no
/// error (the boundary is FLT_MAX plus half its last unit); NaN stays NaN.
inline float IeeeSingle(double v) {
  constexpr double kRoundsToInfinity = 3.4028235677973366e38;
  if (v >= kRoundsToInfinity) return std::numeric_limits<float>::infinity();
  if (v <= -kRoundsToInfinity) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

/// A float's bits as a device state word, and back.
///@{
inline uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }
inline float BitsFloat(uint32_t u) { return std::bit_cast<float>(u); }
///@}
/// Whether a whole number v lies in the range of the integer type T (false for NaN).
template <class T>
constexpr bool FitsIn(double v) {
  return v >= double(std::numeric_limits<T>::min()) && v <= double(std::numeric_limits<T>::max());
}

/// Floating store rule: arithmetic is done in double and stored at the field's width here.
/// Beyond the float range (or NaN from an overflowed operation) raises 6.
float StoreSingle(double v);
/// A double result that is no longer finite raises 6.
double CheckDouble(double v);

/// Checked operations of the run time.
double Div(double a, double b);        ///< a / b: x/0 raises 11, 0/0 raises 6
double Sqr(double x);                  ///< Square root; negative raises 5
double Log(double x);                  ///< Natural logarithm; <= 0 raises 5
double Exp(double x);                  ///< e^x; overflow raises 6
double Pow(double base, double e);     ///< base^e; invalid raises 5, overflow 6
double Atn(double x);                  ///< Arctangent (radians)
/// Sign: -1, 0 or 1.
inline double Sgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

/// Round half to even (the run time's integer conversion).
double RoundHalfEven(double v);
/// Round(x, n) of the run time: x to n decimals, halves to even (n below 0 raises 5).
double Round(double x, int32_t n = 0);
/// CInt, CLng, CByte: rounded half to even; out of range or NaN raises 6.
///@{
int16_t CInt(double v);
int32_t CLng(double v);
uint8_t CByte(double v);
///@}
double Int(double v);                  ///< Int: toward minus infinity
double Fix(double v);                  ///< Fix: toward zero
/// Integer division operator: operands rounded half-even, then truncated toward zero.
int32_t IntDiv(double a, double b);
/// Mod: integer operands (rounded half-even), sign of the dividend.
int32_t Mod(double a, double b);

/// later - earlier on the 32-bit millisecond tick, taken modulo 2^32 and read as signed: the
/// wrap of the counter costs nothing, and a clock read out of order gives a small negative
/// span rather than one of 49 days.
inline int32_t TickDiff(int32_t later, int32_t earlier) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

/// RGB(r, g, b) of the run time: components clamped to 0..255, red in the low byte.
int32_t RGB(int32_t r, int32_t g, int32_t b);

}  // namespace korva::rt
#pragma GCC visibility pop
