#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Variant.hpp"

using namespace korva::rt;

namespace {

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

struct IntCase {
  Variant in;
  int expect;  // conversion result, or error number when err
  bool err;
};

TEST(VariantConversion, ToIntegerRoundsHalvesToEvenAndChecksRange) {
  std::vector<IntCase> cases = {
      {Variant(), 0, false},          {Variant(2.5), 2, false},         {Variant(3.5), 4, false},
      {Variant(-2.5), -2, false},     {Variant(7.5f), 8, false},        {Variant("12"), 12, false},
      {Variant(" 1.5 "), 2, false},   {Variant("&HFF"), 255, false},    {Variant(32767.4), 32767, false},
      {Variant(32767.5), 6, true},    {Variant(-32768.6), 6, true},     {Variant("abc"), 13, true},
      {Variant(""), 13, true},        {Variant(NAN), 6, true},          {Variant::Null(), 94, true},
      {Variant::Bool(true), -1, false}, {Variant(uint8_t(200)), 200, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    if (c.err) {
      EXPECT_EQ(ErrorOf([&] { (void)c.in.ToInteger(); }), c.expect) << "case " << i;
    } else {
      EXPECT_EQ(c.in.ToInteger(), c.expect) << "case " << i;
    }
  }
}

TEST(VariantConversion, LongSingleDoubleByteRules) {
  EXPECT_EQ(Variant(2147483647.0).ToLong(), 2147483647);
  EXPECT_EQ(ErrorOf([] { (void)Variant(2147483647.5).ToLong(); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Variant(4294967295.0).ToLong(); }), 6);
  EXPECT_EQ(Variant(-2147483648.0).ToLong(), INT32_MIN);
  EXPECT_EQ(Variant(254.5).ToLong(), 254);
  EXPECT_EQ(Variant(255.5).ToLong(), 256);
  EXPECT_FLOAT_EQ(Variant("1e3").ToSingle(), 1000.0f);
  EXPECT_EQ(Variant().ToSingle(), 0.0f);
  EXPECT_EQ(ErrorOf([] { (void)Variant(1e39).ToSingle(); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Variant("x1").ToSingle(); }), 13);
  EXPECT_DOUBLE_EQ(Variant(0.1f).ToDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(Variant(255.4).ToByte(), 255);
  EXPECT_EQ(ErrorOf([] { (void)Variant(-1).ToByte(); }), 6);
  EXPECT_EQ(Variant("True").ToBoolean(), True);
  EXPECT_EQ(Variant(0.0).ToBoolean(), False);
  EXPECT_EQ(Variant(0.25).ToBoolean(), True);
  EXPECT_EQ(ErrorOf([] { (void)Variant("maybe").ToBoolean(); }), 13);
}

TEST(VariantConversion, TextForms) {
  EXPECT_EQ(Variant(int16_t(640)).ToString(), "640");
  EXPECT_EQ(Variant(0.5f).ToString(), "0.5");
  EXPECT_EQ(Variant(1.0f / 3.0f).ToString(), "0.3333333");
  EXPECT_EQ(Variant(1.0 / 3.0).ToString(), "0.333333333333333");
  EXPECT_EQ(Variant(123456789.0f).ToString(), "1.234568E+08");
  EXPECT_EQ(Variant::Bool(true).ToString(), "True");
  EXPECT_EQ(Variant().ToString(), "");
  EXPECT_EQ(ErrorOf([] { (void)Variant::Missing().ToString(); }), 13);
}

TEST(VariantConversion, MissingAndObjects) {
  Variant m = Variant::Missing();
  EXPECT_TRUE(m.IsMissing());
  EXPECT_FALSE(Variant().IsMissing());
  EXPECT_EQ(ErrorOf([] { (void)Variant(3).ToObject(); }), 424);
  auto o = New<Object>();
  Variant v(o);
  EXPECT_TRUE(v.IsObject());
  EXPECT_EQ(v.ToObject().get(), o.get());
}

TEST(VariantArithmetic, KeepsOperandPrecisionAndWidens) {
  Variant a = Variant(int16_t(30000)) + Variant(int16_t(30000));
  EXPECT_EQ(a.Type(), VarType::Long);
  EXPECT_EQ(a.ToLong(), 60000);
  Variant b = Variant(int16_t(2)) * Variant(1.5f);
  EXPECT_EQ(b.Type(), VarType::Single);
  Variant c = Variant(int32_t(2)) * Variant(1.5f);
  EXPECT_EQ(c.Type(), VarType::Double);
  Variant d = Variant(int16_t(1)) / Variant(int16_t(3));
  EXPECT_EQ(d.Type(), VarType::Single);
  EXPECT_FLOAT_EQ(d.ToSingle(), 1.0f / 3.0f);
  Variant e = Variant(3.0e38f) * Variant(10.0f);
  EXPECT_EQ(e.Type(), VarType::Double);
  EXPECT_EQ(ErrorOf([] { (void)(Variant(1) / Variant(0)); }), 11);
  EXPECT_EQ(ErrorOf([] { (void)(Variant(0) / Variant()); }), 6);
  EXPECT_TRUE((Variant::Null() + Variant(1)).IsNull());
  EXPECT_EQ((Variant("ab") + Variant("cd")).ToString(), "abcd");
  EXPECT_EQ((Variant("2") * Variant(int16_t(3))).ToDouble(), 6.0);
}

TEST(CheckedStore, FloatStoreRule) {
  EXPECT_EQ(StoreSingle(1.5), 1.5f);
  EXPECT_EQ(ErrorOf([] { (void)StoreSingle(1e39); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)StoreSingle(-1e39); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Div(1, 0); }), 11);
  EXPECT_EQ(ErrorOf([] { (void)Div(0, 0); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Sqr(-1); }), 5);
  EXPECT_EQ(ErrorOf([] { (void)Log(0); }), 5);
  EXPECT_EQ(Int(-1.5), -2.0);
  EXPECT_EQ(Fix(-1.5), -1.0);
  EXPECT_EQ(IntDiv(7.5, 2), 4);  // 8 \ 2
  EXPECT_EQ(Mod(-7, 3), -1);
  EXPECT_EQ(RGB(300, -4, 16), 0x1000FF);
}

TEST(TickDifference, WrapSafe) {
  EXPECT_EQ(TickDiff(5, -5), 10);
  EXPECT_EQ(TickDiff(INT32_MIN, INT32_MAX), 1);
  EXPECT_EQ(TickDiff(100, 40), 60);
}

}  // namespace
