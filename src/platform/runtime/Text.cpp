#include "platform/runtime/Text.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/Error.hpp"

namespace korva::rt {

namespace {

// Shortest text of v with at most `digits` significant digits, in the run time's style.
std::string NumberText(double v, int digits) {
  if (v == 0) return "0";
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  // buf: [-]d.ddddde[+-]xx
  std::string s(buf);
  auto epos = s.find('e');
  int exp10 = std::atoi(s.c_str() + epos + 1);
  std::string mant = s.substr(0, epos);
  bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digitsOnly;
  for (char c : mant)
    if (c != '.') digitsOnly += c;
  while (digitsOnly.size() > 1 && digitsOnly.back() == '0') digitsOnly.pop_back();
  std::string out;
  if (exp10 >= digits || exp10 < -5) {
    out = digitsOnly.substr(0, 1);
    if (digitsOnly.size() > 1) out += "." + digitsOnly.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    out += eb;
  } else if (exp10 >= 0) {
    std::string ip = digitsOnly.substr(0, std::min<size_t>(digitsOnly.size(), exp10 + 1));
    while (static_cast<int>(ip.size()) < exp10 + 1) ip += '0';
    out = ip;
    if (static_cast<int>(digitsOnly.size()) > exp10 + 1) out += "." + digitsOnly.substr(exp10 + 1);
  } else {
    out = "0." + std::string(-exp10 - 1, '0') + digitsOnly;
  }
  return neg ? "-" + out : out;
}

}  // namespace

std::string SingleText(float v) { return NumberText(static_cast<double>(v), 7); }
std::string DoubleText(double v) { return NumberText(v, 15); }
std::string LongText(int64_t v) { return std::to_string(v); }

static std::string StrOf(const std::string& t) {
  std::string s = t;
  bool neg = !s.empty() && s[0] == '-';
  std::string body = neg ? s.substr(1) : s;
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
  std::snprintf(buf, sizeof buf, "%X", static_cast<uint16_t>(v));
  return buf;
}

std::string BooleanText(int16_t b) { return b ? "True" : "False"; }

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
  if (static_cast<size_t>(start) > s.size()) return {};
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
  out += static_cast<char>(0xC0 | (code >> 6));
  out += static_cast<char>(0x80 | (code & 0x3F));
  return out;
}

std::string Format00_00(double v) {
  double r = std::round(v * 100.0) / 100.0;  // halves away from zero
  char buf[64];
  std::snprintf(buf, sizeof buf, "%05.2f", std::fabs(r));
  return (r < 0 ? "-" : "") + std::string(buf);
}

}  // namespace korva::rt
