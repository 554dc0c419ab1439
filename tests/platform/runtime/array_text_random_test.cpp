#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/runtime/Array.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Random.hpp"
#include "platform/runtime/Text.hpp"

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
  EXPECT_EQ(ErrorOf([&] { a.ReDimPreserve(0, 4); }), 9);
  a.ReDim(0, 3);
  EXPECT_EQ(a(3), 0);
  EXPECT_EQ(ErrorOf([&] { a.ReDim(0, -1); }), 9);
  EXPECT_EQ(a.UBound(), 3);  // a failed ReDim leaves the array as it was
  a.ReDim(-5, -1);
  EXPECT_EQ(a.Count(), 5);
  a.Erase();
  EXPECT_FALSE(a.IsDimensioned());
  EXPECT_EQ(ErrorOf([&] { a.ReDim(0, 0x7FFFFFFF); }), 7);
}

TEST(DynamicArray, TwoDimensions) {
  Array2<uint8_t> b(0, 2, 1, 3);
  b(2, 3) = 9;
  EXPECT_EQ(b(2, 3), 9);
  EXPECT_EQ(b.UBound(2), 3);
  EXPECT_EQ(ErrorOf([&] { (void)b(3, 1); }), 9);
  EXPECT_EQ(ErrorOf([&] { (void)b(0, 0); }), 9);
}

TEST(NumberText, Forms) {
  struct C {
    std::string got, want;
  } cases[] = {
      {Str(640), " 640"},          {Str(-3), "-3"},
      {Str(0.5), " .5"},           {Str(-0.25), "-.25"},
      {Hex(255), "FF"},            {Hex(-1), "FFFFFFFF"},
      {Hex(static_cast<int32_t>(0x887601C2u)), "887601C2"}, {Hex16(-1), "FFFF"},
      {SingleText(1.5f), "1.5"},   {SingleText(100.0f), "100"},
      {SingleText(0.1f), "0.1"},   {SingleText(1234567.0f), "1234567"},
      {SingleText(12345678.0f), "1.234568E+07"}, {SingleText(-2.5e-7f), "-2.5E-07"},
      {DoubleText(0.1), "0.1"},    {DoubleText(1e15), "1E+15"},
      {LongText(640), "640"},      {Format00_00(3.14159), "03.14"},
      {Format00_00(2.125), "02.13"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Strings, Functions) {
  EXPECT_EQ(UCase("abc.Tga"), "ABC.TGA");
  EXPECT_EQ(InStr("texture.bmp", "bmp"), 9);
  EXPECT_EQ(InStr("texture.bmp", "BMP"), 0);
  EXPECT_EQ(Mid("hello", 2, 3), "ell");
  EXPECT_EQ(Right("hello", 2), "lo");
  EXPECT_EQ(Left("hello", 9), "hello");
}

TEST(RandomGenerator, SequenceFromStartAndReseedMixes) {
  Env().Reset();
  // x = (x * 1140671485 + 12820163) mod 2^24 from 327680.
  uint64_t x = 327680;
  for (int i = 0; i < 5; ++i) {
    x = (x * 1140671485ull + 12820163ull) & 0xFFFFFF;
    EXPECT_EQ(Rnd(), static_cast<float>(x) / 16777216.0f) << i;
  }
  float last = Rnd();
  EXPECT_EQ(Rnd(0.0f), last);
  // A reseed keeps the low byte of the state: the same seed twice gives different numbers
  // when draws happened in between.
  Randomize(1234.5);
  float a = Rnd();
  Randomize(1234.5);
  float b = Rnd();
  EXPECT_NE(a, b);
  // The state after a reseed depends on the state before it.
  Env().Reset();
  Randomize(1234.5);
  float c = Rnd();
  Env().Reset();
  (void)Rnd();
  Randomize(1234.5);
  EXPECT_NE(Rnd(), c);
}

TEST(Clock, ScriptedAndAdvancedReadings) {
  Env().Reset();
  Env().ScriptTicks({10, 20});
  EXPECT_EQ(TickCount(), 10);
  EXPECT_EQ(TickCount(), 20);
  EXPECT_EQ(TickCount(), 20);
  Env().SetTimer(86399.5f);
  Env().Advance(1000);
  EXPECT_NEAR(Timer(), 0.5f, 0.01f);
  EXPECT_EQ(TickCount(), 1020);
}

TEST(MessageBoxes, RecordedNotBlocking) {
  Env().Reset();
  Env().printMessages = false;
  EXPECT_EQ(MsgBox("Sorry, can't load that pcx file!"), 1);
  ASSERT_EQ(Env().Messages().size(), 1u);
  EXPECT_EQ(Env().Messages()[0].text, "Sorry, can't load that pcx file!");
  int pumps = 0;
  Env().doEventsHook = [&] { ++pumps; };
  DoEvents();
  EXPECT_EQ(pumps, 1);
}

TEST(BinaryRead, ZerosPastEndReadOnlyAndMissing) {
  std::string path = ::testing::TempDir() + "/korva_bin.dat";
  {
    std::ofstream f(path, std::ios::binary);
    const char bytes[] = {0x01, 0x02, 0x03};
    f.write(bytes, 3);
  }
  BinaryFile f(path);
  EXPECT_EQ(f.LOF(), 3);
  EXPECT_EQ(f.ReadAt<int16_t>(1), 0x0201);
  EXPECT_EQ(f.ReadAt<int32_t>(2), 0x0302);  // bytes past the end read as 0
  EXPECT_EQ(f.ReadAt<uint8_t>(100), 0);
  f.Close();
  std::string missing = ::testing::TempDir() + "/korva_missing.dat";
  EXPECT_EQ(ErrorOf([&] { BinaryFile g(missing); }), 53);
  EXPECT_FALSE(FileExists(missing));  // a read never creates the file
  EXPECT_EQ(ErrorOf([&] { BinaryFile g(""); }), 52);
  std::remove(path.c_str());
}

}  // namespace
