/*
 * Writes numbers as text in the run time's style and provides its 1-based string functions. Digits
 * reduces a number to significant digits and a decimal exponent, NumberText places the point or
 * picks the exponent form, and StrOf adapts the finished text for Str. Format00_00 also starts
 * from Digits but rounds the decimal digits itself. Positions and lengths count bytes, so a
 * character from Chr(128) up counts as two.
 */
#include "platform/runtime/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/Error.hpp"

namespace korva::rt {

namespace {

// Significant digits and decimal exponent of |v| rounded to `digits` digits, written without
// the C library's locale (the run time always writes '.').
struct Decimal {
  std::string digits;  // no trailing zeros, at least one digit
  // 150 is held as "15" with exp10 2, and 0.5 as "5" with exp10 -1.
  int exp10 = 0;       // v = 0.d1d2... * 10^(exp10 + 1)
};

// v must be finite, since the text of an infinity or NaN has no exponent to find; callers filter
// these out. Rounding can raise the exponent: 9999999.9 at 7 digits becomes "1" with exp10 7, so
// NumberText chooses its form from the rounded value.
Decimal Digits(double v, int digits) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, digits - 1);
  std::string s(buf, res.ptr);  // d.ddddde[+-]xx
  auto epos = s.find('e');
  Decimal d;
  d.exp10 = std::atoi(s.c_str() + epos + 1);
  for (size_t i = 0; i < epos; ++i)
    if (s[i] != '.') d.digits += s[i];
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Text of v with at most `digits` significant digits, in the run time's style: plain decimals
// from 1E-04 up to the digit count, "1.5E+08" / "1E-05" outside.
std::string NumberText(double v, int digits) {
  // Also catches negative zero, which therefore gets no minus sign.
  if (v == 0) return "0";
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  const Decimal d = Digits(v, digits);
  const int exp10 = d.exp10;
  const std::string& ds = d.digits;
  std::string out;
  // At 7 digits, 1234567 (exp10 6) stays plain and 12345678 (exp10 7) becomes "1.234568E+07".
  if (exp10 >= digits || exp10 < -4) {
    out = ds.substr(0, 1);
    if (ds.size() > 1) out += "." + ds.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    out += eb;
  } else if (exp10 >= 0) {
    // Digits dropped trailing zeros, so the integer part may need them back: "15" with exp10 2 is
    // padded to "150". For 12.5 the part is "12" and the rest follows the point.
    std::string ip = ds.substr(0, std::min<size_t>(ds.size(), static_cast<size_t>(exp10) + 1));
    while (static_cast<int>(ip.size()) < exp10 + 1) ip += '0';
    out = ip;
    if (static_cast<int>(ds.size()) > exp10 + 1) out += "." + ds.substr(static_cast<size_t>(exp10) + 1);
  } else {
    out = "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + ds;
  }
  return v < 0 ? "-" + out : out;
}

}  // namespace

// The 7-digit limit hides the widening to double: 0.1f gives "0.1", where 15 digits would show
// 0.100000001490116.
std::string SingleText(float v) { return NumberText(static_cast<double>(v), 7); }
std::string DoubleText(double v) { return NumberText(v, 15); }
std::string LongText(int64_t v) { return std::to_string(v); }

static std::string StrOf(const std::string& t) {
  std::string s = t;
  bool neg = !s.empty() && s[0] == '-';
  std::string body = neg ? s.substr(1) : s;
  // "0.5" becomes ".5", while a lone "0" stays.
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.erase(0, 1);
  return (neg ? "-" : " ") + body;
}

std::string Str(double v) { return StrOf(DoubleText(v)); }
std::string Str(int32_t v) { return StrOf(std::to_string(v)); }
std::string StrSingle(float v) { return StrOf(SingleText(v)); }

std::string Hex(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(v));
  return buf;
}

std::string Hex16(int16_t v) {
  char buf[16];
  // The 16-bit cast stops sign extension: -1 gives "FFFF", not "FFFFFFFF".
  std::snprintf(buf, sizeof buf, "%X", static_cast<uint16_t>(v));
  return buf;
}

// Any nonzero value reads as "True", unlike IsTrue, which accepts only -1.
std::string BooleanText(int16_t b) { return b ? "True" : "False"; }

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through untouched.
std::string UCase(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LCase(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int32_t InStr(const std::string& h, const std::string& n, int32_t start) {
  if (start < 1) Raise(errInvalidCall);
  // A start just past the end is still valid: InStr("abc", "", 4) returns 4, but a start of 5
  // returns 0.
  if (static_cast<size_t>(start) > h.size() + 1) return 0;
  if (n.empty()) return start;
  auto p = h.find(n, static_cast<size_t>(start - 1));
  return p == std::string::npos ? 0 : static_cast<int32_t>(p + 1);
}

std::string Left(const std::string& s, int32_t n) {
  if (n < 0) Raise(errInvalidCall);
  return s.substr(0, std::min<size_t>(s.size(), static_cast<size_t>(n)));
}

std::string Right(const std::string& s, int32_t n) {
  if (n < 0) Raise(errInvalidCall);
  size_t k = std::min<size_t>(s.size(), static_cast<size_t>(n));
  return s.substr(s.size() - k);
}

std::string Mid(const std::string& s, int32_t start, int32_t n) {
  if (start < 1) Raise(errInvalidCall);
  // Needed before substr, which throws std::out_of_range for a position beyond the end.
  if (static_cast<size_t>(start) > s.size()) return {};
  // A negative length, the default, means the rest of the string.
  if (n < 0) return s.substr(static_cast<size_t>(start - 1));
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string Chr(int32_t code) {
  if (code < 0 || code > 255) Raise(errInvalidCall);
  if (code < 128) return std::string(1, static_cast<char>(code));
  // Latin-1 code point as UTF-8.
  std::string out;
  // Chr(233) gives the bytes 0xC3 0xA9.
  out += static_cast<char>(0xC0 | (code >> 6));
  out += static_cast<char>(0x80 | (code & 0x3F));
  return out;
}

std::string Format00_00(double v) {
  if (!std::isfinite(v)) return DoubleText(v);
  // Rounds the value as written with 15 digits, the way Format reads its number: 2.675 is
  // "2.675" there, so it gives "02.68" although the binary value lies just below.
  std::string hundredths = "0";
  if (v != 0) {
    const Decimal d = Digits(v, 15);
    const int keep = d.exp10 + 3;  // digits down to the hundredths
    // A negative keep means a value below 0.001, which cannot round up to a hundredth. At keep 0
    // it still can: 0.005 gives "00.01".
    if (keep >= 0) {
      std::string ds = d.digits;
      // Pads so that the digit at keep, which decides the rounding, exists: 5 becomes "5000" with
      // keep 3.
      if (static_cast<int>(ds.size()) < keep + 1) ds.append(static_cast<size_t>(keep + 1) - ds.size(), '0');
      // The leading zero takes a carry out of the top digit: 99.995 is kept as "09999", rounds to
      // "10000" and prints as "100.00".
      std::string kept = "0" + ds.substr(0, static_cast<size_t>(keep));
      if (ds[static_cast<size_t>(keep)] >= '5') {  // halves away from zero
        size_t i = kept.size();
        while (i-- > 0) {
          if (kept[i] == '9') {
            kept[i] = '0';
          } else {
            ++kept[i];
            break;
          }
        }
      }
      size_t nz = kept.find_first_not_of('0');
      hundredths = nz == std::string::npos ? "0" : kept.substr(nz);
    }
  }
  if (hundredths.size() < 4) hundredths.insert(0, 4 - hundredths.size(), '0');
  std::string text = hundredths.substr(0, hundredths.size() - 2) + "." + hundredths.substr(hundredths.size() - 2);
  // The sign is dropped when the value rounds to zero: -0.001 gives "00.00".
  return (v < 0 && hundredths.find_first_not_of('0') != std::string::npos ? "-" : "") + text;
}

}  // namespace korva::rt
