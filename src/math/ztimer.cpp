#include "math/ztimer.hpp"

#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

using rt::Variant;

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// The platform's system-time service: the environment records the request and leaves the
// machine's clock alone.
int32_t SetSystemTime(const rt::SystemTime& t) { return rt::Env().RequestSystemTime(t); }

// Whole seconds since midnight, halves to even.
int32_t ClockMark() { return rt::CLng(static_cast<double>(rt::Timer())); }

std::string Digit(int32_t k) { return std::string(1, static_cast<char>('0' + k)); }

bool Less(const Variant& a, double b) {
  bool isNull = false;
  return rt::Compare(a, Variant(b), isNull) < 0 && !isNull;
}

bool AtLeast(const Variant& a, double b) {
  bool isNull = false;
  return rt::Compare(a, Variant(b), isNull) >= 0 && !isNull;
}

// The whole number 0..9 that v equals, or -1.
int32_t WholeDigit(const Variant& v) {
  for (int32_t k = 0; k <= 9; ++k) {
    bool isNull = false;
    if (rt::Compare(v, Variant(int16_t(k)), isNull) == 0 && !isNull) return k;
  }
  return -1;
}

// Tens count of v as a 16-bit integer (overflow from 327680 on).
int16_t Tens(const Variant& v) { return rt::CInt(rt::Int((v / Variant(int16_t(10))).ToDouble())); }

// v rounded to an integer, remainder after division by 10.
int32_t Units(const Variant& v) { return rt::Mod(v.ToDouble(), 10.0); }

}  // namespace

rt::Boolean ztimer::SETsytemDate(int16_t Jour, int16_t MOIS, int16_t Année) {
  DateWork = DateTemplate;
  DateWork.wYear = Année;
  DateWork.wMonth = MOIS;
  DateWork.wDay = Jour;
  SetSystemTime(DateWork);
  return rt::False;
}

void ztimer::Start_Timer() { StartMark = ClockMark(); }

void ztimer::Stop_Timer() { StopMark = ClockMark(); }

// The clock starts again at 0 at midnight, so a stop mark before the start mark lies in the
// next day.
int32_t ztimer::Span() const {
  int64_t d = int64_t(StopMark) - StartMark;
  if (d < 0) d += kSecondsPerDay;
  if (d < INT32_MIN || d > INT32_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int32_t>(d);
}

int32_t ztimer::Timer_Duration() const { return Span(); }

std::string ztimer::DURATION() const {
  const int32_t d = Span();
  const double m = rt::Int(d / 60.0);
  const int32_t s = static_cast<int32_t>(d - 60.0 * m);
  std::string text = rt::LongText(static_cast<int64_t>(m)) + ":";
  if (s < 10) text += "0";
  return text + rt::LongText(s);
}

std::string ztimer::putstring(const Variant& X1, const Variant& x2) {
  std::string T, U, P1, P2;
  if (AtLeast(X1, 10)) {
    const int16_t t = Tens(X1);
    if (t >= 0 && t <= 9) T = Digit(t);
    const int32_t u = Units(X1);
    if (u >= 0 && u <= 9) U = Digit(u);
    P1 = T + U;
  } else if (Less(X1, 10)) {
    const int32_t k = WholeDigit(X1);
    if (k >= 0) P1 = Digit(k);
  }

  if (Less(x2, 10)) {
    const int32_t k = WholeDigit(x2);
    if (k >= 0) P2 = ":0" + Digit(k);
  } else if (AtLeast(x2, 10)) {
    const int16_t t = Tens(x2);
    if (t >= 0 && t <= 9) T = ":" + Digit(t);
    U = Digit(Units(x2));
    P2 = T + U;
  }
  return P1 + P2;
}

}  // namespace korva
