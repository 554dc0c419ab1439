#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/runtime/Array.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Random.hpp"
#include "platform/runtime/Text.hpp"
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

TEST(DynamicArray, BoundsReDimPreserveErase) {
  Array<int32_t> a;
  EXPECT_FALSE(a.IsDimensioned());
  EXPECT_EQ(ErrorOf([&] { (void)a.UBound(); }), 9);
  EXPECT_EQ(ErrorOf([&] { (void)a.LBound(); }), 9);
  EXPECT_EQ(ErrorOf([&] { (void)a(0); }), 9);
  a.ReDim(2, 5);
  EXPECT_EQ(a.LBound(), 2);
  EXPECT_EQ(a.UBound(), 5);
  EXPECT_EQ(a(2), 0);
  a(5) = 7;
  EXPECT_EQ(ErrorOf([&] { a(6) = 1; }), 9);
  EXPECT_EQ(ErrorOf([&] { a(1) = 1; }), 9);
  a.ReDimPreserve(2, 8);
  EXPECT_EQ(a(5), 7);
  EXPECT_EQ(a(8), 0);
  a.ReDimPreserve(2, 4);
  EXPECT_EQ(ErrorOf([&] { (void)a(5); }), 9);
  a.ReDimPreserve(2, 5);  // shrunk then grown: the dropped element comes back as 0
  EXPECT_EQ(a(5), 0);
  EXPECT_EQ(ErrorOf([&] { a.ReDimPreserve(0, 4); }), 9);  // only the upper bound may change
  a(3) = 5;
  a.ReDim(0, 3);  // without Preserve everything starts at 0 again
  EXPECT_EQ(a(3), 0);
  a.ReDim(-5, -1);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(a.LBound(), -5);
  a.Erase();
  EXPECT_FALSE(a.IsDimensioned());
  EXPECT_EQ(ErrorOf([&] { (void)a(0); }), 9);
  a.ReDimPreserve(3);  // Preserve of an erased array just dimensions it
  EXPECT_EQ(a.LBound(), 0);
  EXPECT_EQ(a.UBound(), 3);
}

TEST(DynamicArray, EmptyRangesAndSizeLimits) {
  Array<int32_t> a(0, 3);
  a(1) = 4;
  struct C {
    const char* name;
    std::function<void()> f;
    int err;
  } cases[] = {
      {"0 To -1", [&] { a.ReDim(0, -1); }, 9},
      {"ubound -1", [&] { a.ReDim(-1); }, 9},
      {"ubound -2", [&] { a.ReDim(-2); }, 9},
      {"5 To 4", [&] { a.ReDim(5, 4); }, 9},
      {"preserve 0 To -1", [&] { a.ReDimPreserve(0, -1); }, 9},
      {"huge", [&] { a.ReDim(0, 0x7FFFFFFF); }, 7},
      {"whole Long range", [&] { a.ReDim(INT32_MIN, INT32_MAX); }, 7},
      {"preserve huge", [&] { a.ReDimPreserve(0, 0x7FFFFFFF); }, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.f), c.err) << c.name;
    // A failed ReDim leaves the array as it was.
    EXPECT_EQ(a.UBound(), 3) << c.name;
    EXPECT_EQ(a(1), 4) << c.name;
  }
  Array<uint8_t> edge(INT32_MAX, INT32_MAX);
  EXPECT_EQ(edge.UBound(), INT32_MAX);
  EXPECT_EQ(edge.Count(), 1);
  EXPECT_EQ(ErrorOf([&] { (void)edge(INT32_MIN); }), 9);
}

TEST(DynamicArray, ElementsOfAnyTypeStartEmpty) {
  Array<std::string> names(0, 2);
  EXPECT_EQ(names(2), "");
  names(1) = std::string("ab\0c", 4);
  names.ReDimPreserve(0, 5);
  EXPECT_EQ(names(1).size(), 4u);  // NULs kept
  Array<Variant> vars(1, 2);
  EXPECT_TRUE(vars(1).IsEmpty());
}

TEST(DynamicArray, CheckRangeBeforeWholeRangeReads) {
  Array<int16_t> a(1, 4);
  EXPECT_EQ(ErrorOf([&] { a.CheckRange(1, 4); }), 0);
  EXPECT_EQ(ErrorOf([&] { a.CheckRange(0, 2); }), 9);
  EXPECT_EQ(ErrorOf([&] { a.CheckRange(3, 5); }), 9);
  EXPECT_EQ(ErrorOf([&] { a.CheckRange(3, 2); }), 9);
  EXPECT_EQ(ErrorOf([] { Array<int16_t>().CheckRange(0, 0); }), 9);
}

TEST(DynamicArray, TwoDimensions) {
  Array2<uint8_t> b(0, 2, 1, 3);
  EXPECT_EQ(b(2, 3), 0);
  b(2, 3) = 9;
  EXPECT_EQ(b(2, 3), 9);
  EXPECT_EQ(b.data()[2 + 2 * 3], 9);  // the first index varies fastest
  EXPECT_EQ(b.LBound(1), 0);
  EXPECT_EQ(b.UBound(1), 2);
  EXPECT_EQ(b.LBound(2), 1);
  EXPECT_EQ(b.UBound(2), 3);
  EXPECT_EQ(ErrorOf([&] { (void)b.UBound(3); }), 9);
  EXPECT_EQ(ErrorOf([&] { (void)b(3, 1); }), 9);
  EXPECT_EQ(ErrorOf([&] { (void)b(0, 0); }), 9);
  EXPECT_EQ(ErrorOf([&] { b.ReDim(0, -1, 0, 3); }), 9);
  EXPECT_EQ(ErrorOf([&] { b.ReDim(0, 3, 2, 1); }), 9);
  // Extents whose product does not fit: out of memory, never a wrapped size.
  EXPECT_EQ(ErrorOf([&] { b.ReDim(INT32_MIN, INT32_MAX - 1, INT32_MIN, INT32_MAX - 1); }), 7);
  EXPECT_EQ(ErrorOf([&] { b.ReDim(0, 65535, 0, 65536); }), 7);
  EXPECT_EQ(b(2, 3), 9);  // left as it was
  b.ReDim(0, 1, 0, 1);
  EXPECT_EQ(b(1, 1), 0);
  b.Erase();
  EXPECT_EQ(ErrorOf([&] { (void)b(0, 0); }), 9);
  EXPECT_EQ(ErrorOf([&] { (void)b.LBound(1); }), 9);
}

TEST(NumberText, Forms) {
  struct C {
    std::string got, want;
  } cases[] = {
      // Plain decimal.
      {LongText(640), "640"},
      {LongText(-3), "-3"},
      // Str: a leading space for non-negative numbers, no 0 before the point.
      {Str(640), " 640"},
      {Str(-3), "-3"},
      {Str(0), " 0"},
      {Str(0.5), " .5"},
      {Str(-0.25), "-.25"},
      {Str(0.1f), " .1"},  // a Single keeps its 7-digit text
      {Str(2.5f), " 2.5"},
      {"Viewport DE " + Str(640) + " x " + Str(480), "Viewport DE  640 x  480"},
      {"Number Texture steges=" + Str(int32_t(8)), "Number Texture steges= 8"},
      // Hex: upper case, no leading zeros, negative Longs as eight digits.
      {Hex(255), "FF"},
      {Hex(0), "0"},
      {Hex(-1), "FFFFFFFF"},
      {Hex(static_cast<int32_t>(0x887601C2u)), "887601C2"},
      {Hex(0x0ABC), "ABC"},
      {Hex16(-1), "FFFF"},
      // Single: at most 7 significant digits, no trailing zeros, '.' separator.
      {SingleText(1.5f), "1.5"},
      {SingleText(100.0f), "100"},
      {SingleText(0.1f), "0.1"},
      {SingleText(-0.0f), "0"},
      {SingleText(45296.85f), "45296.85"},
      {SingleText(45296.5f), "45296.5"},
      {SingleText(45296.0f), "45296"},
      {SingleText(3600.125f), "3600.125"},
      {SingleText(1234567.0f), "1234567"},
      {SingleText(9999999.5f), "1E+07"},
      {SingleText(12345678.0f), "1.234568E+07"},
      {SingleText(0.0001f), "0.0001"},
      {SingleText(0.00001f), "1E-05"},
      {SingleText(-2.5e-7f), "-2.5E-07"},
      {SingleText(3.4e38f), "3.4E+38"},
      // Double: at most 15 significant digits.
      {DoubleText(0.1), "0.1"},
      {DoubleText(static_cast<double>(0.1f)), "0.100000001490116"},
      {DoubleText(123456789012345.0), "123456789012345"},
      {DoubleText(1e15), "1E+15"},
      {DoubleText(-1e-100), "-1E-100"},
      // Booleans.
      {BooleanText(True), "True"},
      {BooleanText(False), "False"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(NumberText, FormatTwoDecimalsHalvesAwayFromZero) {
  struct C {
    double in;
    const char* want;
  } cases[] = {
      {3.14159, "03.14"}, {2.125, "02.13"}, {2.135, "02.14"}, {-2.125, "-02.13"},
      {2.675, "02.68"},  // as written, not as the binary value just below
      {1.005, "01.01"},   {62.5, "62.50"},  {0, "00.00"},     {0.004, "00.00"},
      {0.005, "00.01"},   {99.995, "100.00"}, {123.456, "123.46"}, {-0.001, "00.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format00_00(c.in), c.want) << c.in;
  // The text reads back as the number to two decimals.
  EXPECT_EQ(Variant(Format00_00(62.5)).ToDouble(), 62.5);
}

TEST(NumberText, TextReadsBackAsNumbers) {
  // The last two characters of a timer text, as a stopwatch reads them.
  EXPECT_EQ(Variant(Right(SingleText(45296.85f), 2)).ToDouble(), 85.0);
  EXPECT_EQ(Variant(Right(SingleText(45296.5f), 2)).ToDouble(), 0.5);
  EXPECT_EQ(Variant(Right(SingleText(3600.125f), 2)).ToDouble(), 25.0);
}

TEST(Strings, Functions) {
  EXPECT_EQ(UCase("abc.Tga"), "ABC.TGA");
  EXPECT_EQ(UCase(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(LCase("ABC"), "abc");
  EXPECT_EQ(InStr("texture.bmp", "bmp"), 9);
  EXPECT_EQ(InStr("texture.bmp", "BMP"), 0);  // case-sensitive
  EXPECT_EQ(InStr("abcabc", "bc", 3), 5);
  EXPECT_EQ(InStr("abc", "c", 9), 0);
  EXPECT_EQ(ErrorOf([] { (void)InStr("abc", "a", 0); }), 5);
  EXPECT_EQ(Mid("hello", 2, 3), "ell");
  EXPECT_EQ(Mid("hello", 4), "lo");
  EXPECT_EQ(Mid("hello", 9), "");
  EXPECT_EQ(ErrorOf([] { (void)Mid("hello", 0); }), 5);
  EXPECT_EQ(Right("hello", 2), "lo");
  EXPECT_EQ(Right("hello", 9), "hello");
  EXPECT_EQ(Left("hello", 9), "hello");
  EXPECT_EQ(ErrorOf([] { (void)Left("hello", -1); }), 5);
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Len("abc"), 3);
  EXPECT_EQ(Chr(10), "\n");
  EXPECT_EQ(Chr(13), "\r");
  EXPECT_EQ(Chr(0).size(), 1u);
  EXPECT_EQ(ErrorOf([] { (void)Chr(256); }), 5);
}

// x = (x * 1140671485 + 12820163) mod 2^24 from the start state 327680.
uint32_t Step(uint32_t x) { return static_cast<uint32_t>((x * 1140671485ull + 12820163ull) & 0xFFFFFF); }

TEST(RandomGenerator, SequenceFromTheStartState) {
  Env().Reset();
  EXPECT_EQ(Rnd(0.0f), 327680.0f / 16777216.0f);  // the start state, before any draw
  // The first values, worked out by hand from the formula.
  EXPECT_EQ(Rnd(), static_cast<float>(0xB49EC3) / 16777216.0f);  // 0.7055475
  EXPECT_EQ(Rnd(), static_cast<float>(0x888E7A) / 16777216.0f);
  EXPECT_EQ(Rnd(), static_cast<float>(0x945B55) / 16777216.0f);
  uint32_t x = 0x945B55;
  for (int i = 0; i < 1000; ++i) {
    x = Step(x);
    const float r = Rnd();
    ASSERT_EQ(r, static_cast<float>(x) / 16777216.0f) << i;
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
  EXPECT_EQ(Rnd(0.0f), static_cast<float>(x) / 16777216.0f);  // the last value again
  EXPECT_EQ(Rnd(0.0f), static_cast<float>(x) / 16777216.0f);
  // A negative argument restarts from that number.
  EXPECT_EQ(Rnd(-1.0f), static_cast<float>(0x395886) / 16777216.0f);  // 0.224007
  (void)Rnd();
  EXPECT_EQ(Rnd(-1.0f), static_cast<float>(0x395886) / 16777216.0f);
}

TEST(RandomGenerator, ReseedMixesTheSeedIntoTheState) {
  // Randomize(s): h = high 32 bits of s as a double (1234.5: 0x40934A00);
  // x = (x AND 0xFF) OR (((h XOR (h >> 16)) AND 0xFFFF) << 8).
  Env().Reset();
  Randomize(1234.5);
  EXPECT_EQ(Env().rndState, 0x0A9300u);
  EXPECT_EQ(Rnd(), static_cast<float>(0xAFE5C3) / 16777216.0f);
  // After a draw the low byte differs, so the same seed gives a different state.
  Env().Reset();
  (void)Rnd();  // state 0xB49EC3
  Randomize(1234.5);
  EXPECT_EQ(Env().rndState, 0x0A93C3u);
  EXPECT_EQ(Rnd(), static_cast<float>(0x9AAF7A) / 16777216.0f);
  // Reseeding twice with one timer value in a tight loop still gives different numbers.
  Env().Reset();
  Env().SetTimer(45296.85f);
  Randomize();
  const float a = Rnd();
  Randomize();
  const float b = Rnd();
  EXPECT_NE(a, b);
}

TEST(RandomGenerator, RandomizeWithoutArgumentUsesTheTimer) {
  Env().Reset();
  Env().ScriptTimer({45296.85f});
  Randomize();  // the Single 45296.8515625, high word 0x40E61E1B
  EXPECT_EQ(Env().rndState, 0x5EFD00u);
  Env().Reset();
  Randomize(static_cast<double>(45296.85f));
  EXPECT_EQ(Env().rndState, 0x5EFD00u);
}

TEST(RandomGenerator, OneStatePerThread) {
  Env().Reset();
  for (int i = 0; i < 5; ++i) (void)Rnd();
  const uint32_t mine = Env().rndState;
  float first = 0;
  uint32_t start = 0;
  std::thread t([&] {
    start = Env().rndState;
    first = Rnd();
  });
  t.join();
  EXPECT_EQ(start, 0x50000u);
  EXPECT_EQ(first, static_cast<float>(0xB49EC3) / 16777216.0f);
  EXPECT_EQ(Env().rndState, mine);
}

}  // namespace
