#include "platform/runtime/Variant.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva::rt {

// The elements are moved into a fresh VariantArray, so the new variant starts as its sole owner.
Variant Variant::MakeArray(int32_t lbound, std::vector<Variant> items) {
  Variant v;
  v.type_ = VarType::Array;
  v.a_ = std::make_shared<VariantArray>();
  v.a_->lbound = lbound;
  v.a_->items = std::move(items);
  return v;
}

namespace {
// strtod in the "C" locale: the run time reads '.' as the decimal point whatever the host's
// locale says. Overflow gives +-HUGE_VAL, underflow 0.
double CStrtod(const std::string& s) {
  // Created once, on first use, and kept for the life of the process. If creation fails, the
  // fallback below follows the host's current locale.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c ? strtod_l(s.c_str(), nullptr, c) : std::strtod(s.c_str(), nullptr);
}
}  // namespace

// Accepts text only if all of it between the blanks is a number, and leaves out untouched on
// failure. The decimal path rebuilds the text in norm from checked characters, so strtod never
// sees forms it would take by itself, such as "inf" or "0x10".
bool ParseNumber(const std::string& text, double& out) {
  size_t i = 0, n = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n && blank(text[i])) ++i;
  size_t end = n;
  while (end > i && blank(text[end - 1])) --end;
  if (i >= end) return false;
  std::string s = text.substr(i, end - i);
  // A sign before the & is not accepted here and fails in the decimal path too, since & is no
  // digit.
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    uint64_t val = 0;
    size_t k = 2;
    for (; k < s.size(); ++k) {
      int d;
      char c = s[k];
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else if (c == '&' && k == s.size() - 1) break;  // type suffix
      else return false;
      // Turns away 8 and 9 in octal text.
      if (d >= base) return false;
      val = val * base + static_cast<uint64_t>(d);
      // Tested after each digit, so val stays far below 64 bits however long the text is.
      if (val > 0xFFFFFFFFull) return false;
    }
    // &H literals fold into 16 or 32 bits as the run time does.
    if (val <= 0xFFFF && s.size() - 2 <= 4) out = static_cast<int16_t>(static_cast<uint16_t>(val));
    else out = static_cast<int32_t>(static_cast<uint32_t>(val));
    return true;
  }
  size_t k = 0;
  std::string norm;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) norm += s[k++];
  bool digits = false;
  while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) norm += s[k++], digits = true;
  if (k < s.size() && s[k] == '.') {
    norm += s[k++];
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) norm += s[k++], digits = true;
  }
  // Needs a digit on at least one side of the point: "5." and ".5" pass, "." and "-" do not.
  if (!digits) return false;
  // D marks an exponent as well as E, but strtod knows only e, so "1D3" becomes "1e3" and gives
  // 1000.
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E' || s[k] == 'd' || s[k] == 'D')) {
    norm += 'e';
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) norm += s[k++];
    bool ed = false;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) norm += s[k++], ed = true;
    if (!ed) return false;
  }
  // Anything left over, as in "12abc" or "1 2", makes the whole text no number.
  if (k != s.size()) return false;
  out = CStrtod(norm);
  return true;
}

bool Variant::IsNumericType() const noexcept {
  switch (type_) {
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Boolean:
    case VarType::Byte: return true;
    default: return false;
  }
}

bool Variant::IsNumeric() const {
  if (IsNumericType()) return true;
  double d;
  return type_ == VarType::String && ParseNumber(s_, d) && std::isfinite(d);
}

// The common path of the numeric conversions. Boolean shares the Integer case because its value is
// kept in u_.i, so True gives -1.
double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty: return 0.0;
    case VarType::Integer:
    case VarType::Boolean: return u_.i;
    case VarType::Long: return u_.l;
    case VarType::Single: return u_.f;
    case VarType::Double: return u_.d;
    case VarType::Byte: return u_.b;
    case VarType::String: {
      double d;
      if (!ParseNumber(s_, d)) Raise(errTypeMismatch);
      if (!std::isfinite(d)) Raise(errOverflow);
      return d;
    }
    case VarType::Null: Raise(errInvalidNull);
    default: Raise(errTypeMismatch);
  }
}

float Variant::ToSingle() const {
  // A value already of the target type is returned as stored, without the trip through double; the
  // next three conversions do the same.
  if (type_ == VarType::Single) return u_.f;
  return StoreSingle(ToDouble());
}
int16_t Variant::ToInteger() const {
  if (type_ == VarType::Integer || type_ == VarType::Boolean) return u_.i;
  return CInt(ToDouble());
}
int32_t Variant::ToLong() const {
  if (type_ == VarType::Long) return u_.l;
  return CLng(ToDouble());
}
uint8_t Variant::ToByte() const {
  if (type_ == VarType::Byte) return u_.b;
  // Handled apart because True would reach CByte as -1, which is outside 0 to 255.
  if (type_ == VarType::Boolean) return u_.i ? 255 : 0;  // True is all bits set
  return CByte(ToDouble());
}

Boolean Variant::ToBoolean() const {
  // The words are matched in any letter case and with blanks around them. Other text must be a
  // number, and it is compared with 0 unrounded, so "0.5" is True.
  if (type_ == VarType::String) {
    std::string u = UCase(Trim(s_));
    if (u == "TRUE") return True;
    if (u == "FALSE") return False;
  }
  return ToDouble() != 0.0 ? True : False;
}

std::string Variant::ToString() const {
  switch (type_) {
    case VarType::Empty: return {};
    case VarType::Integer: return std::to_string(u_.i);
    case VarType::Long: return std::to_string(u_.l);
    case VarType::Single: return SingleText(u_.f);
    case VarType::Double: return DoubleText(u_.d);
    case VarType::Byte: return std::to_string(u_.b);
    case VarType::Boolean: return BooleanText(u_.i);
    case VarType::String: return s_;
    case VarType::Null: Raise(errInvalidNull);
    default: Raise(errTypeMismatch);
  }
}

Ref<Object> Variant::ToObject() const {
  if (type_ != VarType::Object) Raise(errObjectRequired);
  return o_;
}

const VariantArray& Variant::ToArray() const {
  if (type_ != VarType::Array || !a_) Raise(errTypeMismatch);
  return *a_;
}
// Copy on write: if another variant shares the array, this one takes its own copy before handing
// out the reference. A reference kept from before the variant was copied still writes to the
// shared array, so fetch it again after a copy.
VariantArray& Variant::ToArray() {
  if (type_ != VarType::Array || !a_) Raise(errTypeMismatch);
  if (a_.use_count() > 1) a_ = std::make_shared<VariantArray>(*a_);
  return *a_;
}

namespace {

// Numeric rank used by variant arithmetic.
enum Rank { rByte = 0, rInteger = 1, rLong = 2, rSingle = 3, rDouble = 4 };

// Text ranks as Double whatever number it spells, and Empty counts as an Integer 0. Types without
// a numeric value raise here, before any arithmetic.
Rank RankOf(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Boolean: return rInteger;
    case VarType::Byte: return rByte;
    case VarType::Long: return rLong;
    case VarType::Single: return rSingle;
    case VarType::Double:
    case VarType::String: return rDouble;
    default: Raise(errTypeMismatch);
  }
}

// The wider rank wins, except that Single with Long gives Double: a Single has 24 significant bits
// and cannot hold a Long such as 16777217 exactly.
Rank Combine(Rank a, Rank b) {
  if (a == rDouble || b == rDouble) return rDouble;
  if ((a == rSingle && b == rLong) || (a == rLong && b == rSingle)) return rDouble;
  if (a == rSingle || b == rSingle) return rSingle;
  return a > b ? a : b;
}

// Stores a result in the given rank, widening on overflow as the run time does.
Variant Fit(double r, Rank k) {
  // From here the loop ends because k only moves towards rDouble. Byte 200 + Byte 100 gives 300,
  // which leaves Byte and is stored as Integer; Integer 32767 + 1 becomes Long 32768.
  CheckDouble(r);
  for (;;) {
    switch (k) {
      case rByte:
        if (FitsIn<uint8_t>(r)) return Variant(static_cast<uint8_t>(r));
        k = rInteger;
        break;
      case rInteger:
        if (FitsIn<int16_t>(r)) return Variant(static_cast<int16_t>(r));
        k = rLong;
        break;
      case rLong:
        if (FitsIn<int32_t>(r)) return Variant(static_cast<int32_t>(r));
        k = rDouble;
        break;
      case rSingle:
        if (FitsSingle(r)) return Variant(static_cast<float>(r));
        k = rDouble;
        break;
      case rDouble: return Variant(r);
    }
  }
}

bool EitherNull(const Variant& a, const Variant& b) { return a.IsNull() || b.IsNull(); }

}  // namespace

Variant operator+(const Variant& a, const Variant& b) {
  if (EitherNull(a, b)) return Variant::Null();
  // Two texts are joined, so "1" + "2" is "12", while "1" + 2 goes on to the addition and gives
  // Double 3. Empty holds an empty s_, so joining it adds nothing.
  if (a.IsString() && (b.IsString() || b.IsEmpty())) return Variant(a.RawString() + b.RawString());
  if (b.IsString() && a.IsEmpty()) return b;
  Rank k = Combine(RankOf(a), RankOf(b));
  return Fit(a.ToDouble() + b.ToDouble(), k);
}

Variant operator-(const Variant& a, const Variant& b) {
  if (EitherNull(a, b)) return Variant::Null();
  Rank k = Combine(RankOf(a), RankOf(b));
  return Fit(a.ToDouble() - b.ToDouble(), k);
}

Variant operator*(const Variant& a, const Variant& b) {
  if (EitherNull(a, b)) return Variant::Null();
  Rank k = Combine(RankOf(a), RankOf(b));
  return Fit(a.ToDouble() * b.ToDouble(), k);
}

Variant operator/(const Variant& a, const Variant& b) {
  if (EitherNull(a, b)) return Variant::Null();
  Rank k = Combine(RankOf(a), RankOf(b));
  // Division does not stay in a whole-number rank: Integer 7 / 2 gives Single 3.5, and Long
  // operands give Double.
  Rank out = (k == rByte || k == rInteger || k == rSingle) ? rSingle : rDouble;
  if (a.Type() == VarType::Long || b.Type() == VarType::Long) out = rDouble;
  return Fit(Div(a.ToDouble(), b.ToDouble()), out);
}

Variant operator-(const Variant& a) {
  if (a.IsNull()) return a;
  // Byte has no negative values, so its negation starts at Integer. Negating Integer -32768 gives
  // 32768, which Fit widens to Long.
  return Fit(-a.ToDouble(), RankOf(a) == rByte ? rInteger : RankOf(a));
}

// The result is 0 for Null operands as well as equal ones, so callers must look at isNull first.
int Compare(const Variant& a, const Variant& b, bool& isNull) {
  isNull = EitherNull(a, b);
  if (isNull) return 0;
  // Text against text or Empty compares by character codes, so "10" sorts before "9". Text against
  // a number compares by value, so "10" is above 9, and text that is no number raises. Two Empty
  // operands compare as 0 and 0.
  if ((a.IsString() || a.IsEmpty()) && (b.IsString() || b.IsEmpty()) && (a.IsString() || b.IsString())) {
    int c = a.RawString().compare(b.RawString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  double x = a.ToDouble(), y = b.ToDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace korva::rt
