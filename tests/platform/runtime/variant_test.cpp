/*
 * Checks how Variant converts, calculates, compares and turns into text, and how the free numeric
 * functions next to it behave, against fixed results and error numbers. The larger tests are
 * tables whose rows are built first and then compared in a loop at the end. Calls that should fail
 * go through ErrorOf, which turns a thrown Error into its number so it can be compared like any
 * value. The tests share no objects, but the locale test changes a process-wide setting and must
 * put it back.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"
#include "platform/runtime/Variant.hpp"

using namespace korva::rt;

namespace {

// Runs f at once and returns 0 when it finishes normally, so 0 means that no Error was thrown.
// Exceptions of other types are not caught here and fail the running test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

enum class To { Integer, Long, Byte, Single, Double };

struct ConvCase {
  const char* name;
  // Built while the table is initialised, outside ErrorOf, so a constructor that threw here would
  // end the test before a single row was checked.
  Variant in;
  To to;
  // A double holds 32-bit integers and floats exactly, so one field serves each target type and
  // the comparison can be exact.
  double want;  // the converted value, when err == 0
  int err;      // expected error number
};

double Convert(const Variant& v, To to) {
  switch (to) {
    case To::Integer: return v.ToInteger();
    case To::Long: return v.ToLong();
    case To::Byte: return v.ToByte();
    case To::Single: return v.ToSingle();
    case To::Double: return v.ToDouble();
  }
  // Reached only with a value outside the enumerators; it keeps every path returning a value.
  return 0;
}

TEST(VariantConversion, RulesAndErrorNumbers) {
  // NaN compares false with both ends of a range, so a check that only asks "below the minimum or
  // above the maximum" would let it through. The nan rows demand an overflow instead.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The range is judged after rounding. 32767.5 lies between 32767 and 32768, goes to the even
  // 32768 and overflows, while -32768.5 goes to the even -32768 and still fits. Hex text takes its
  // sign from its width: &HFFFF is read as 16 bits and gives -1, &H10000 needs more and gives
  // 65536. The Boolean true becomes 255 as a Byte, although the number -1 overflows there.
  const ConvCase cases[] = {
      // Empty is 0.
      {"empty int", Variant(), To::Integer, 0, 0},
      {"empty single", Variant(), To::Single, 0, 0},
      {"empty double", Variant(), To::Double, 0, 0},
      // Integer conversion rounds halves to even.
      {"2.5", Variant(2.5), To::Integer, 2, 0},
      {"3.5", Variant(3.5), To::Integer, 4, 0},
      {"-2.5", Variant(-2.5), To::Integer, -2, 0},
      {"7.5f", Variant(7.5f), To::Integer, 8, 0},
      {"0.5", Variant(0.5), To::Long, 0, 0},
      {"254.5", Variant(254.5), To::Long, 254, 0},
      {"255.5", Variant(255.5), To::Long, 256, 0},
      {"-1.5 long", Variant(-1.5), To::Long, -2, 0},
      {"254.5 byte", Variant(254.5), To::Byte, 254, 0},
      // Numeric text is accepted.
      {"text 12", Variant("12"), To::Integer, 12, 0},
      {"text blanks", Variant(" 1.5 "), To::Integer, 2, 0},
      {"text .5", Variant(".5"), To::Single, 0.5, 0},
      {"text -.25", Variant("-.25"), To::Double, -0.25, 0},
      {"text exp", Variant("1e3"), To::Single, 1000, 0},
      {"text hex", Variant("&HFF"), To::Integer, 255, 0},
      {"text hex16", Variant("&HFFFF"), To::Integer, -1, 0},
      {"text hex long", Variant("&H10000"), To::Long, 65536, 0},
      // Other text is a type mismatch.
      {"text abc", Variant("abc"), To::Integer, 0, 13},
      {"text empty", Variant(""), To::Double, 0, 13},
      {"text x1", Variant("x1"), To::Single, 0, 13},
      {"text 1.2.3", Variant("1.2.3"), To::Double, 0, 13},
      {"text dot", Variant("."), To::Double, 0, 13},
      {"text 1e", Variant("1e"), To::Double, 0, 13},
      // Out of range is an overflow.
      {"32767.4", Variant(32767.4), To::Integer, 32767, 0},
      {"32767.5", Variant(32767.5), To::Integer, 0, 6},
      {"-32768.5", Variant(-32768.5), To::Integer, -32768, 0},
      {"-32768.6", Variant(-32768.6), To::Integer, 0, 6},
      {"long 70000", Variant(int32_t(70000)), To::Integer, 0, 6},
      {"long max", Variant(2147483647.0), To::Long, 2147483647, 0},
      {"long max+.5", Variant(2147483647.5), To::Long, 0, 6},
      {"long 2^32-1", Variant(4294967295.0), To::Long, 0, 6},
      {"long min", Variant(-2147483648.0), To::Long, -2147483648.0, 0},
      {"byte 255.4", Variant(255.4), To::Byte, 255, 0},
      {"byte 255.5", Variant(255.5), To::Byte, 0, 6},
      {"byte -1", Variant(-1), To::Byte, 0, 6},
      {"single 1e39", Variant(1e39), To::Single, 0, 6},
      {"single -1e39", Variant(-1e39), To::Single, 0, 6},
      {"single text 1e39", Variant("1e39"), To::Single, 0, 6},
      {"double text 1e400", Variant("1e400"), To::Double, 0, 6},
      {"single tiny", Variant(1e-50), To::Single, 0, 0},
      // NaN never becomes an integer.
      {"nan int", Variant(nan), To::Integer, 0, 6},
      {"nan long", Variant(nan), To::Long, 0, 6},
      {"inf long", Variant(HUGE_VAL), To::Long, 0, 6},
      // Null where a value is needed.
      {"null int", Variant::Null(), To::Integer, 0, 94},
      {"null single", Variant::Null(), To::Single, 0, 94},
      {"null double", Variant::Null(), To::Double, 0, 94},
      // Booleans and bytes.
      {"true int", Variant::Bool(true), To::Integer, -1, 0},
      {"true long", Variant(true), To::Long, -1, 0},
      {"true byte", Variant::Bool(true), To::Byte, 255, 0},
      {"false byte", Variant::Bool(false), To::Byte, 0, 0},
      {"byte 200", Variant(uint8_t(200)), To::Integer, 200, 0},
      // The missing argument and objects are no numbers.
      {"missing", Variant::Missing(), To::Double, 0, 13},
      {"nothing", Variant(nullptr), To::Long, 0, 13},
  };
  for (const auto& c : cases) {
    if (c.err) {
      // In a row that expects an error, want is not read, so the 0 written there carries no
      // meaning.
      EXPECT_EQ(ErrorOf([&] { (void)Convert(c.in, c.to); }), c.err) << c.name;
    } else {
      // Assigned inside the lambda, so an unexpected Error is reported by number and row name
      // instead of leaving the test. In that case got stays 0 and the loop goes on to the next
      // row.
      double got = 0;
      EXPECT_EQ(ErrorOf([&] { got = Convert(c.in, c.to); }), 0) << c.name;
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

TEST(VariantConversion, SingleAndDoubleKeepTheirBits) {
  // 0.1f is about 1.5e-9 away from the double 0.1. Widening must keep that difference and not go
  // back to the decimal 0.1.
  EXPECT_DOUBLE_EQ(Variant(0.1f).ToDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(Variant(0.1).ToSingle(), 0.1f);  // rounded once to the nearest float
  // 16777217 is 2^24 + 1, which a float cannot hold. It lies midway between 16777216 and 16777218
  // and goes to the even one. Lost precision is not an error, unlike a value out of range.
  EXPECT_EQ(Variant(int32_t(16777217)).ToSingle(), 16777216.0f);
}

TEST(VariantConversion, Booleans) {
  EXPECT_EQ(Variant("True").ToBoolean(), True);
  // Lower case and surrounding blanks are accepted. Numeric text works as well, so "1" is True,
  // while "maybe" is neither and gives a type mismatch.
  EXPECT_EQ(Variant(" false ").ToBoolean(), False);
  EXPECT_EQ(Variant("1").ToBoolean(), True);
  EXPECT_EQ(Variant(0.0).ToBoolean(), False);
  // Tested against zero without rounding first; rounded to an integer, 0.25 would be 0 and come
  // out False.
  EXPECT_EQ(Variant(0.25).ToBoolean(), True);
  EXPECT_EQ(Variant().ToBoolean(), False);
  EXPECT_EQ(ErrorOf([] { (void)Variant("maybe").ToBoolean(); }), 13);
  EXPECT_EQ(ErrorOf([] { (void)Variant::Null().ToBoolean(); }), 94);
  // A C++ bool is the automation Boolean, -1 for true.
  EXPECT_EQ(Variant(true).Type(), VarType::Boolean);
  EXPECT_EQ(Variant(true).ToInteger(), -1);
}

// Singles show up to seven significant digits and doubles up to fifteen. That hides the binary
// error of 0.1 + 0.2, which prints as 0.3. 123456789.0f has nine digits before the point, more
// than seven, so it takes the exponent form.
TEST(VariantConversion, TextForms) {
  struct C {
    Variant in;
    const char* want;
  } cases[] = {
      {Variant(int16_t(640)), "640"},
      {Variant(int32_t(-70000)), "-70000"},
      {Variant(uint8_t(255)), "255"},
      {Variant(0.5f), "0.5"},
      {Variant(1.0f / 3.0f), "0.3333333"},
      {Variant(1.0 / 3.0), "0.333333333333333"},
      {Variant(123456789.0f), "1.234568E+08"},
      {Variant(0.1 + 0.2), "0.3"},
      {Variant::Bool(true), "True"},
      {Variant::Bool(false), "False"},
      {Variant(), ""},
      {Variant("as is"), "as is"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.in.ToString(), c.want);
  // A missing argument has no text form, unlike Empty, which becomes "" in the table above.
  EXPECT_EQ(ErrorOf([] { (void)Variant::Missing().ToString(); }), 13);
  EXPECT_EQ(ErrorOf([] { (void)Variant::Null().ToString(); }), 94);
}

TEST(VariantConversion, MissingObjectsAndArrays) {
  Variant m = Variant::Missing();
  EXPECT_TRUE(m.IsMissing());
  EXPECT_TRUE(IsMissing(m));
  // Neither Empty nor an ordinary error value may pass for a missing argument.
  EXPECT_FALSE(Variant().IsMissing());
  EXPECT_FALSE(Variant::ErrorValue(5).IsMissing());
  // A number used as an object has its own error, 424, while a number used as an array, at the end
  // of this test, is a plain type mismatch, 13.
  EXPECT_EQ(ErrorOf([] { (void)Variant(3).ToObject(); }), 424);
  auto o = New<Object>();
  Variant v(o);
  EXPECT_TRUE(v.IsObject());
  EXPECT_EQ(v.ToObject().get(), o.get());
  // One reference is held by o and one by v. A temporary taken in the line before is already
  // released when its statement ends.
  EXPECT_EQ(o->RefCount(), 2);
  // A null object is still an object value: ToObject hands back an empty reference and does not
  // raise 424.
  EXPECT_TRUE(Variant(nullptr).ToObject().IsNothing());

  // Arrays are values: writing through a copy leaves the original alone.
  Variant a = Variant::MakeArray(1, {Variant(int16_t(1)), Variant(int16_t(2))});
  Variant b = a;
  // ToArray gives access to b's own elements. items counts from 0 whatever lbound is, so items[0]
  // is the element with index 1.
  b.ToArray().items[0] = Variant(int16_t(9));
  EXPECT_EQ(a.ToArray().items[0].ToInteger(), 1);
  EXPECT_EQ(b.ToArray().items[0].ToInteger(), 9);
  EXPECT_EQ(b.ToArray().lbound, 1);
  EXPECT_EQ(ErrorOf([] { (void)Variant(1).ToArray(); }), 13);
}

TEST(VariantConversion, IsNumeric) {
  EXPECT_TRUE(Variant().IsNumeric());
  EXPECT_TRUE(Variant(" -1.5e2 ").IsNumeric());
  EXPECT_TRUE(Variant(".5").IsNumeric());
  EXPECT_FALSE(Variant("12abc").IsNumeric());
  EXPECT_FALSE(Variant("").IsNumeric());
  EXPECT_FALSE(Variant::Null().IsNumeric());
}

struct ArithCase {
  const char* name;
  // The operators run while the table is built, so these rows may only hold operations that
  // succeed. Failing ones belong in the Errors test.
  Variant got;
  VarType type;
  double value;
};

// A result that does not fit moves to the next wider type instead of failing: 200 + 56 = 256
// leaves Byte for Integer, 30000 + 30000 = 60000 leaves Integer for Long, and 65536 * 65536 = 2^32
// leaves Long for Double. Negating a Byte gives an Integer, and two Booleans add as -1 + -1 = -2.
TEST(VariantArithmetic, KeepsOperandPrecisionAndWidens) {
  // Expected values repeat the precision of the operation. Where the result is Single, the product
  // or quotient is formed in float and widened afterwards; where it is Double, the operand is
  // widened first. Mixing the two would miss by the float rounding error, and the comparison is
  // exact.
  const ArithCase cases[] = {
      // Integer with Single, Single with Single: Single.
      {"int*single", Variant(int16_t(2)) * Variant(1.5f), VarType::Single, 3},
      {"single*single", Variant(0.1f) * Variant(3.0f), VarType::Single, double(0.1f * 3.0f)},
      {"single+empty", Variant(1.5f) + Variant(), VarType::Single, 1.5},
      // Long, Double or numeric text with Single: Double.
      {"long*single", Variant(int32_t(2)) * Variant(1.5f), VarType::Double, 3},
      {"double*single", Variant(2.0) * Variant(0.1f), VarType::Double, 2.0 * double(0.1f)},
      {"text*single", Variant("2") * Variant(0.1f), VarType::Double, 2.0 * double(0.1f)},
      {"text*int", Variant("2") * Variant(int16_t(3)), VarType::Double, 6},
      {"text+int", Variant("2") + Variant(int16_t(3)), VarType::Double, 5},
      // Integer results widen to Long, then Double.
      {"int+int", Variant(int16_t(30000)) + Variant(int16_t(2767)), VarType::Integer, 32767},
      {"int+int overflow", Variant(int16_t(30000)) + Variant(int16_t(30000)), VarType::Long, 60000},
      {"int-int overflow", Variant(int16_t(-32768)) - Variant(int16_t(1)), VarType::Long, -32769},
      {"int*long", Variant(int16_t(3)) * Variant(int32_t(5)), VarType::Long, 15},
      {"long*long overflow", Variant(int32_t(65536)) * Variant(int32_t(65536)), VarType::Double, 4294967296.0},
      {"byte+byte", Variant(uint8_t(200)) + Variant(uint8_t(55)), VarType::Byte, 255},
      {"byte+byte overflow", Variant(uint8_t(200)) + Variant(uint8_t(56)), VarType::Integer, 256},
      {"bool+bool", Variant(true) + Variant(true), VarType::Integer, -2},
      {"-(-32768)", -Variant(int16_t(-32768)), VarType::Long, 32768},
      {"-byte", -Variant(uint8_t(5)), VarType::Integer, -5},
      // Empty counts 0.
      {"empty+empty", Variant() + Variant(), VarType::Integer, 0},
      {"empty-long", Variant() - Variant(int32_t(7)), VarType::Long, -7},
      // '/' on Integer or Single: Single, widening to Double on overflow.
      {"int/int", Variant(int16_t(1)) / Variant(int16_t(3)), VarType::Single, double(1.0f / 3.0f)},
      {"single/int", Variant(1.0f) / Variant(int16_t(4)), VarType::Single, 0.25},
      {"single/single overflow", Variant(3.0e38f) / Variant(0.5f), VarType::Double, double(3.0e38f) * 2.0},
      {"int/long", Variant(int16_t(1)) / Variant(int32_t(4)), VarType::Double, 0.25},
      {"double/int", Variant(1.0) / Variant(int16_t(3)), VarType::Double, 1.0 / 3.0},
      {"single*single overflow", Variant(3.0e38f) * Variant(10.0f), VarType::Double, double(3.0e38f) * 10.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.Type(), c.type) << c.name;
    EXPECT_EQ(c.got.ToDouble(), c.value) << c.name;
  }
  // Two texts are joined, and Empty beside a text counts as "". A text beside a number is added,
  // as in the "text+int" row, where "2" + 3 is 5.
  EXPECT_EQ((Variant("ab") + Variant("cd")).ToString(), "abcd");
  EXPECT_EQ((Variant("ab") + Variant()).ToString(), "ab");
}

TEST(VariantArithmetic, Errors) {
  EXPECT_EQ(ErrorOf([] { (void)(Variant(1) / Variant(0)); }), 11);
  // Empty counts as 0, so it is a zero divisor like any other.
  EXPECT_EQ(ErrorOf([] { (void)(Variant(2.5f) / Variant()); }), 11);
  EXPECT_EQ(ErrorOf([] { (void)(Variant(0) / Variant()); }), 6);  // 0 / 0
  // 1e309 is past the largest Double and there is no wider type to move to, so this overflow is an
  // error.
  EXPECT_EQ(ErrorOf([] { (void)(Variant(1e308) * Variant(10.0)); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)(Variant("a") * Variant(1)); }), 13);
  // With a number on one side, + is an addition and does not join, so text that is not numeric is
  // a mismatch.
  EXPECT_EQ(ErrorOf([] { (void)(Variant("a") + Variant(1)); }), 13);
  EXPECT_EQ(ErrorOf([] { (void)(Variant::Missing() + Variant(1)); }), 13);
  EXPECT_EQ(ErrorOf([] { (void)(Variant(nullptr) - Variant(1)); }), 13);
}

TEST(VariantComparison, NullComparesFalseEverywhere) {
  // Compare returns the order as -1, 0 or 1 and reports through isNull whether a Null took part.
  // The loop below looks only at isNull, because with a Null there is no order to rely on.
  bool isNull = false;
  EXPECT_EQ(Compare(Variant(int16_t(1)), Variant(2.5), isNull), -1);
  EXPECT_FALSE(isNull);
  EXPECT_EQ(Compare(Variant("b"), Variant("a"), isNull), 1);
  EXPECT_EQ(Compare(Variant(), Variant(0.0), isNull), 0);
  // Empty takes the kind of the other side: it equals 0 beside a number and "" beside a text.
  EXPECT_EQ(Compare(Variant(), Variant(""), isNull), 0);
  // As text, "10" would sort before "9" and give -1; as numbers, 10 is above 9.
  EXPECT_EQ(Compare(Variant("10"), Variant(9.0), isNull), 1);  // numeric text against a number
  // Null is tried on both sides and against itself, so two Nulls do not count as equal either.
  for (const Variant& other : {Variant(0), Variant(), Variant::Null(), Variant("x")}) {
    Compare(Variant::Null(), other, isNull);
    EXPECT_TRUE(isNull);
    Compare(other, Variant::Null(), isNull);
    EXPECT_TRUE(isNull);
  }
  // Arithmetic with Null gives Null.
  EXPECT_TRUE((Variant::Null() + Variant(1)).IsNull());
  EXPECT_TRUE((Variant(1.5f) * Variant::Null()).IsNull());
  EXPECT_TRUE((-Variant::Null()).IsNull());
}

TEST(VariantConversion, DecimalPointWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the string behind the pointer may be overwritten by the next setlocale call.
  std::string saved = old ? old : "C";
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = name;
      break;
    }
  // A failed setlocale leaves the locale unchanged, so there is nothing to restore before
  // skipping.
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string one_half = SingleText(1.5f);
  const double parsed = Variant("0.5").ToDouble();
  const std::string fmt = Format00_00(2.5);
  // Restored before the checks, since the setting holds for the whole process and would otherwise
  // reach later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(one_half, "1.5");
  EXPECT_EQ(parsed, 0.5);
  EXPECT_EQ(fmt, "02.50");
}

TEST(CheckedStore, FloatStoreRule) {
  EXPECT_EQ(StoreSingle(1.5), 1.5f);
  // The limit itself is still allowed; only values beyond the float range overflow.
  EXPECT_EQ(StoreSingle(static_cast<double>(FLT_MAX)), FLT_MAX);
  EXPECT_EQ(ErrorOf([] { (void)StoreSingle(1e39); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)StoreSingle(-1e39); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)StoreSingle(std::nan("")); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Div(1, 0); }), 11);
  EXPECT_EQ(ErrorOf([] { (void)Div(-1, 0); }), 11);
  EXPECT_EQ(ErrorOf([] { (void)Div(0, 0); }), 6);
  // The quotient would be 1e600, past the Double range. It is an overflow and not a division by
  // zero, as the divisor is small but not 0.
  EXPECT_EQ(ErrorOf([] { (void)Div(1e300, 1e-300); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Sqr(-1); }), 5);
  EXPECT_EQ(Sqr(0), 0.0);
  EXPECT_EQ(ErrorOf([] { (void)Log(0); }), 5);
  EXPECT_EQ(ErrorOf([] { (void)Log(-2); }), 5);
  EXPECT_EQ(ErrorOf([] { (void)Exp(1000); }), 6);
  // 1.0 / 3.0 is a fractional exponent, and a negative base has no real power for it. The call
  // does not answer with the cube root -2.
  EXPECT_EQ(ErrorOf([] { (void)Pow(-8, 1.0 / 3.0); }), 5);
}

// Int rounds down and Fix cuts toward zero, so they differ only for negative fractions: -1.5 gives
// -2 and -1. Mod rounds its operands as '\' does, so 7.5 Mod 3 is 8 Mod 3 = 2. The lowest Long Mod
// -1 must give 0, although the C++ % operator is undefined for that pair of 32-bit values.
TEST(IntegerFunctions, IntFixDivisionModAndRgb) {
  struct C {
    double got, want;
  } cases[] = {
      {Int(-1.5), -2},       {Int(1.5), 1},         {Int(-2), -2},
      {Fix(-1.5), -1},       {Fix(1.5), 1},         {Fix(-0.5), 0},
      // '\' rounds its operands half-even, then truncates toward zero.
      {double(IntDiv(7.5, 2)), 4},   // 8 \ 2
      {double(IntDiv(6.5, 2)), 3},   // 6 \ 2
      {double(IntDiv(-7, 2)), -3},
      {double(IntDiv(7, 2.5)), 3},   // 7 \ 2
      {double(IntDiv(7, -2)), -3},
      // Mod keeps the dividend's sign.
      {double(Mod(-7, 3)), -1},      {double(Mod(7, -3)), 1},   {double(Mod(7.5, 3)), 2},
      {double(Mod(5.5, 3)), 0},      // 6 Mod 3
      {double(Mod(-2147483648.0, -1)), 0},
      {double(CInt(2.5)), 2},        {double(CLng(-3.5)), -4},  {double(CByte(0.5)), 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  EXPECT_EQ(ErrorOf([] { (void)IntDiv(1, 0.4); }), 11);  // the divisor rounds to 0
  EXPECT_EQ(ErrorOf([] { (void)Mod(1, 0); }), 11);
  // The quotient 2147483648 is one more than a Long can hold.
  EXPECT_EQ(ErrorOf([] { (void)IntDiv(-2147483648.0, -1); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)IntDiv(3e9, 1); }), 6);
  // Red sits in the lowest byte and blue in the third: 1 + 2 * 256 + 3 * 65536.
  EXPECT_EQ(RGB(1, 2, 3), 0x030201);
  // Channels are clamped and do not wrap: 300 becomes 255, -4 becomes 0, and 16 stays 0x10 in the
  // blue byte.
  EXPECT_EQ(RGB(300, -4, 16), 0x1000FF);
}

TEST(TickDifference, WrapSafeAndSigned) {
  EXPECT_EQ(TickDiff(100, 40), 60);
  EXPECT_EQ(TickDiff(5, -5), 10);
  EXPECT_EQ(TickDiff(INT32_MIN, INT32_MAX), 1);  // across the wrap of the counter
  // The plain difference is -4294967200; adding 2^32 gives 96. It does not fit 32 bits, so a
  // signed 32-bit subtraction would overflow here.
  EXPECT_EQ(TickDiff(-2147483600, 2147483600), 96);
  EXPECT_EQ(TickDiff(40, 100), -60);  // a clock read out of order
}

}  // namespace
