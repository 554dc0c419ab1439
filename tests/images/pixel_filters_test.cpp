/*
 * Runs the pixel filters of cDIBSection on tiny bitmaps and checks the resulting bytes, the
 * Progress value and the error numbers. Tests create a bitmap with Make, fill it through B or
 * Pattern, call one filter and read the same memory back, often against a Snapshot taken earlier.
 * Filters yield to the host through doEventsHook in the runtime environment, which the later tests
 * use to record progress, call filters again, or free the bitmap in mid-run. That hook and the GDI
 * fault switches are global, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "images/cDIBSection.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"

using namespace korva;
using namespace korva::win;

namespace {

class PixelFilters : public ::testing::Test {
 protected:
  void SetUp() override { rt::Env().Reset(); }
  void TearDown() override {
    rt::Env().Reset();
    // Clears injected failures, so that a test which makes bitmap creation fail cannot affect the
    // next one.
    TheGdiFaults() = GdiFaults{};
  }
};

rt::Ref<cDIBSection> Make(int w, int h) {
  auto d = rt::New<cDIBSection>();
  EXPECT_EQ(d->Create(w, h), rt::True);
  return d;
}
// Points straight into the bitmap's memory. ClearUp or another Create makes an earlier result
// useless, so fetch it again after those.
uint8_t* Bytes(cDIBSection& d) { return reinterpret_cast<uint8_t*>(d.DIBSectionBitsPtr()); }
// c counts bytes, not pixels: pixel x has blue at 3 * x, green at 3 * x + 1 and red at 3 * x + 2.
// The reference is writable, which lets tests set bytes as well as read them.
uint8_t& B(cDIBSection& d, int c, int r) { return Bytes(d)[r * d.BytesPerScanLine() + c]; }
// Copies whole rows with their padding, so comparing two snapshots also notices writes past the
// last pixel of a row.
std::vector<uint8_t> Snapshot(cDIBSection& d) {
  return std::vector<uint8_t>(Bytes(d), Bytes(d) + d.BytesPerScanLine() * d.Height());
}
// Fills every byte (padding included) with f(c, r).
void Pattern(cDIBSection& d, const std::function<uint8_t(int, int)>& f) {
  for (int r = 0; r < d.Height(); ++r)
    for (int c = 0; c < d.BytesPerScanLine(); ++c) B(d, c, r) = f(c, r);
}
// Returns 0 if the call raised nothing. Other exception types pass through and fail the test.
int32_t ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST_F(PixelFilters, GrayScaleWeighsGreenRedBlueAndRoundsHalvesToEven) {
  struct Case {
    // Rounding halves to even takes both 1.5 and 2.5 to 2, where rounding halves up would turn the
    // second into 3. Equal channels must keep their value, which the white and black cases check.
    uint8_t b, g, r, want;
  } cases[] = {{10, 20, 30, 22}, {18, 0, 1, 2}, {19, 1, 2, 2}, {255, 255, 255, 255}, {0, 0, 0, 0}};
  auto d = Make(5, 1);
  for (int x = 0; x < 5; ++x) {
    B(*d, 3 * x, 0) = cases[x].b;
    B(*d, 3 * x + 1, 0) = cases[x].g;
    B(*d, 3 * x + 2, 0) = cases[x].r;
  }
  d->GrayScale();
  for (int x = 0; x < 5; ++x)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(B(*d, 3 * x + k, 0), cases[x].want) << x;
  // -1 is the idle value that Progress returns to when a filter has finished.
  EXPECT_EQ(d->Progress(), -1);
}

TEST_F(PixelFilters, AssombrirScalesBytesAndOverflowsOutsideTheByteRange) {
  auto d = Make(2, 1);
  B(*d, 0, 0) = 255, B(*d, 1, 0) = 1, B(*d, 2, 0) = 100, B(*d, 3, 0) = 0;
  auto before = Snapshot(*d);
  // The results fit byte * argument / 255, so 255 changes nothing. With 128, 100 becomes 50.2 and
  // is stored as 50, and 1 becomes 0.5 and is stored as 0.
  d->Assombrir(255);
  EXPECT_EQ(Snapshot(*d), before);
  d->Assombrir(128);
  EXPECT_EQ(B(*d, 0, 0), 128);
  EXPECT_EQ(B(*d, 1, 0), 0);
  EXPECT_EQ(B(*d, 2, 0), 50);
  // 256 leaves 0..255 at the first byte that is 255; bytes before keep their new values.
  B(*d, 0, 0) = 10, B(*d, 1, 0) = 255;
  // 255 * 256 / 255 is 256, which no longer fits a byte, while 10 gives 10.04 and stays 10. The
  // failing byte itself is left as it was.
  EXPECT_EQ(ErrorOf([&] { d->Assombrir(256); }), 6);
  EXPECT_EQ(B(*d, 0, 0), 10);
  EXPECT_EQ(B(*d, 1, 0), 255);
  EXPECT_EQ(ErrorOf([&] { d->Assombrir(-1); }), 6);
  d->Assombrir(0);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(B(*d, c, 0), 0);
}

TEST_F(PixelFilters, AddImagesMixesEachByteWithItself) {
  struct Case {
    // As the results show, a[0] and a[4] are factors for the two operands, which are both the
    // bitmap itself. a[1] is added to blue and a[3] to red for the first operand, and a[6] to
    // green for the second. Sums are clamped: in the fifth case blue is 100 - 100 = 0 and red 250
    // + 3 = 253; in the fourth, red 260 becomes 255.
    int32_t a[8];
    uint8_t b, g, r;  // results for bytes 100, 150, 250
  } cases[] = {{{1, 0, 0, 0, 0, 0, 0, 0}, 100, 150, 250},
               {{2, 0, 0, 0, 0, 0, 0, 0}, 200, 255, 255},
               {{1, 0, 0, 0, 1, 0, 0, 0}, 200, 255, 255},
               {{1, 0, 0, 10, 0, 0, 0, 0}, 100, 150, 255},
               {{1, -100, 0, 3, 0, 0, 0, 0}, 0, 150, 253},
               {{0, 0, 0, 0, 1, 0, 5, 0}, 100, 155, 250}};
  for (const Case& c : cases) {
    auto d = Make(2, 2);
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 2; ++x) B(*d, 3 * x, r) = 100, B(*d, 3 * x + 1, r) = 150, B(*d, 3 * x + 2, r) = 250;
    const int32_t* a = c.a;
    EXPECT_EQ(d->AddImages(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]), rt::False);
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(B(*d, 3 * x, r), c.b) << a[0] << a[1] << a[3];
        EXPECT_EQ(B(*d, 3 * x + 1, r), c.g);
        EXPECT_EQ(B(*d, 3 * x + 2, r), c.r);
      }
  }
  auto d = Make(1, 1);
  B(*d, 0, 0) = 2;
  // Clamping applies to the finished sum only. 2 * INT32_MAX and 2 + INT32_MAX already leave the
  // 32-bit range on the way there, so they raise error 6.
  EXPECT_EQ(ErrorOf([&] { d->AddImages(INT32_MAX, 0, 0, 0, 0, 0, 0, 0); }), 6);
  EXPECT_EQ(ErrorOf([&] { d->AddImages(1, INT32_MAX, 0, 0, 0, 0, 0, 0); }), 6);
}

TEST_F(PixelFilters, AddNoiseStaysWithinItsLevel) {
  auto d = Make(15, 16);  // rows of 45 pixel bytes and 3 padding bytes
  // Values run from 60 to 159. Adding up to 64 cannot reach 255, and clamping at 0 only makes a
  // change smaller, so the limits below hold in either direction.
  Pattern(*d, [](int c, int r) { return uint8_t(60 + (c + r) % 100); });
  auto before = Snapshot(*d);
  d->AddNoise(0);
  EXPECT_EQ(Snapshot(*d), before);  // level 0 changes nothing
  d->AddNoise(100);                   // level 128: adds [-64, 64) before rounding
  auto after = Snapshot(*d);
  int changed = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 45; ++c) {
      size_t i = size_t(r) * d->BytesPerScanLine() + c;
      int delta = int(after[i]) - int(before[i]);
      EXPECT_GE(delta, -64);
      EXPECT_LE(delta, 64);
      changed += delta != 0;
    }
  // There are 16 * 45 = 720 pixel bytes. A few may draw noise that rounds to 0, so the test does
  // not demand that the whole set change.
  EXPECT_GT(changed, 600);
  for (int r = 0; r < 16; ++r)
    for (int c = 45; c < 48; ++c) EXPECT_EQ(after[size_t(r) * 48 + c], before[size_t(r) * 48 + c]);
  // 20,000,000 * 128 is 2,560,000,000, beyond a signed 32-bit number, so computing the level
  // fails.
  EXPECT_EQ(ErrorOf([&] { d->AddNoise(20000000); }), 6);
}

TEST_F(PixelFilters, AddNoiseSelectsPixelsOnlyForTrue) {
  auto d = Make(8, 8);
  Pattern(*d, [](int, int) { return uint8_t(128); });
  auto before = Snapshot(*d);
  // True: a pixel changes only when u * 100 > lPercent, never for 100.
  float next = rt::Rnd(0);
  // Rnd(0) repeats the latest number without drawing a new one. A different answer after the call
  // therefore proves that the filter drew numbers, although no pixel changed.
  d->AddNoise(100, rt::Variant::Bool(true));
  EXPECT_EQ(Snapshot(*d), before);
  EXPECT_NE(rt::Rnd(0), next) << "numbers were drawn";
  // Any other non-zero value changes every pixel.
  d->AddNoise(100, rt::Variant(int32_t(1)));
  auto after = Snapshot(*d);
  int same = 0;
  // Rows are 8 * 3 = 24 bytes with no padding. A pixel counts as unchanged if its blue and green
  // are both still 128, and fewer than 8 of the 64 may be.
  for (int r = 0; r < 8; ++r)
    for (int x = 0; x < 8; ++x) same += after[size_t(r) * 24 + 3 * x] == 128 && after[size_t(r) * 24 + 3 * x + 1] == 128;
  EXPECT_LT(same, 8);
}

TEST_F(PixelFilters, AddNoiseDrawsItsPixelChoiceForEveryNonZeroSelector) {
  // (Not bRandom) Or (u * 100 > lPercent), with u drawn whenever bRandom is non-zero. The
  // noise bytes that follow show which numbers the choice consumed.
  struct Case {
    const char* label;
    rt::Variant selector;
    int32_t percent;
    bool draws;
  } cases[] = {{"False", rt::Variant::Bool(false), 30, false},
               {"TrueLowPercent", rt::Variant::Bool(true), 20, true},
               {"TrueHighPercent", rt::Variant::Bool(true), 90, true},
               {"Fraction", rt::Variant(0.4), 99, true},  // Not 0 is True: always changed
               {"One", rt::Variant(int16_t(1)), 99, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto d = Make(3, 1);
    Pattern(*d, [](int, int) { return uint8_t(100); });
    // A negative argument restarts the generator at a fixed point, so calling it with the same
    // value again replays the same numbers.
    rt::Rnd(-3.0f);
    d->AddNoise(c.percent, c.selector);
    // The same numbers again, spent as the filter must spend them.
    rt::Rnd(-3.0f);
    // Whole-number division: 30 percent gives 30 * 128 / 100 = 38 and a half of 19, so a byte of
    // 100 ends up between 81 and 119.
    const int32_t level = c.percent * 128 / 100, half = level / 2;
    const bool onlyByChance = c.selector.Type() == rt::VarType::Boolean;
    for (int x = 0; x < 3; ++x) {
      // False is a Boolean too, but it draws nothing and changes each pixel; testing draws as well
      // keeps it apart from True.
      bool change = !(onlyByChance && c.draws);
      // The order of draws matters: one number for the choice, then three for the channels if the
      // pixel changes. A skipped pixel uses up just the first, so a mistake here shifts the noise
      // that follows.
      if (c.draws && rt::Rnd() * 100.0f > c.percent) change = true;
      for (int k = 0; k < 3; ++k) {
        int want = 100;
        if (change) want = std::clamp(int(rt::RoundHalfEven(double(rt::Rnd()) * level + (100 - half))), 0, 255);
        EXPECT_EQ(B(*d, 3 * x + k, 0), want) << x << "," << k;
      }
    }
  }
}

TEST_F(PixelFilters, RandomiseBitsLeavesBlueZero) {
  auto d = Make(6, 5);
  Pattern(*d, [](int, int) { return uint8_t(200); });
  d->RandomiseBits();
  int distinct = 0;
  for (int r = 0; r < 5; ++r)
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(B(*d, 3 * x, r), 0);
      distinct += B(*d, 3 * x + 1, r) != B(*d, 3 * x + 2, r);
    }
  // Green and red are drawn separately, so more than half of the 30 pixels should differ between
  // them. Identical values can occur by chance, hence the margin.
  EXPECT_GT(distinct, 15);
  EXPECT_EQ(B(*d, 18, 0), 200);  // padding untouched
  EXPECT_EQ(d->Progress(), -1);
}

TEST_F(PixelFilters, BlurAveragesThreeNeighbouringBytesInPlace) {
  // Row length 8; the only position is column 1 of row 1. A curved pattern, so that a window
  // over the wrong bytes cannot give the same averages.
  const auto pattern = [](int c, int r) { return uint8_t(3 * c * c + 10 * r); };
  // For column 1 the window covers columns 0 to 2 of the three rows: 3 * (0 + 3 + 12) + 3 * (0 +
  // 10 + 20) = 135, and 135 / 9 = 15. The next two bytes of the pixel are averaged around columns
  // 2 and 3.
  const int averaged[3] = {15, 24, 39};  // floor(sum of the 3 x 3 window / 9)
  auto d = Make(2, 3);
  Pattern(*d, pattern);
  d->blur();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c) {
      int want = pattern(c, r);
      if (r == 1 && c >= 1 && c <= 3) want = averaged[c - 1];
      EXPECT_EQ(B(*d, c, r), want) << c << "," << r;
    }
  // Metalize writes only the centre byte of its window.
  auto m = Make(2, 3);
  Pattern(*m, pattern);
  m->Metalize();
  EXPECT_EQ(B(*m, 1, 1), 15);
  // 22 and 37 are the pattern's own values at columns 2 and 3 of row 1, so those bytes were not
  // written.
  EXPECT_EQ(B(*m, 2, 1), 22);
  EXPECT_EQ(B(*m, 3, 1), 37);
}

TEST_F(PixelFilters, PbStandardFilterZeroesWhatItsEmptyKernelCovers) {
  auto d = Make(4, 4);
  Pattern(*d, [](int, int) { return uint8_t(9); });
  rt::Variant r = d->pbStandardFilter();
  EXPECT_EQ(r.Type(), rt::VarType::Boolean);
  EXPECT_EQ(r.ToBoolean(), rt::True);
  // A kernel without weights sums to 0, so the three bytes it reaches in row 1 become 0 and the
  // rest keep their 9.
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 12; ++c) EXPECT_EQ(B(*d, c, row), row == 1 && c >= 4 && c <= 6 ? 0 : 9) << c << "," << row;
  // Unlike the other filters, this one leaves its last percentage behind instead of going back to
  // -1. At 3 pixels wide it has no position to work on, so Progress keeps the 5 set beforehand.
  EXPECT_EQ(d->Progress(), 66);
  auto narrow = Make(3, 6);
  narrow->Progress(5);
  narrow->pbStandardFilter();
  EXPECT_EQ(narrow->Progress(), 5);
}

TEST_F(PixelFilters, EclairecirBlackensAndConvertsItsArgumentPerPixel) {
  auto d = Make(3, 2);
  Pattern(*d, [](int, int) { return uint8_t(77); });
  // The argument is converted before the first byte is written, so the type mismatch, error 13,
  // leaves the 77 in place.
  EXPECT_EQ(ErrorOf([&] { d->Eclairecir(rt::Variant("dark")); }), 13);
  EXPECT_EQ(B(*d, 0, 0), 77);
  d->Eclairecir(rt::Variant(12.5));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_EQ(B(*d, c, r), 0);
  EXPECT_EQ(d->Progress(), -1);
}

// Progress seen by the host at each yield, and the number of yields.
struct Watch {
  std::vector<int32_t> seen;
  // The hook holds this object's address and a reference to the bitmap, so neither may go away
  // while it is installed. Declare a Watch after its bitmap: it is then destroyed first and
  // removes the hook. Do not copy it.
  explicit Watch(cDIBSection& d) {
    rt::Env().doEventsHook = [this, &d] { seen.push_back(d.Progress()); };
  }
  ~Watch() { rt::Env().doEventsHook = nullptr; }
};

TEST_F(PixelFilters, YieldPointsAndProgress) {
  struct Case {
    const char* label;
    std::function<void(cDIBSection&)> run;
    // The counts show where each filter yields. With 3 x 4 pixels, 12 means once per pixel and 3
    // once per column; Eclairecir does both, 12 + 3 = 15. blur has two positions across and two
    // inner rows, which makes 4.
    size_t yields;  // on a 3 x 4 bitmap (4 x 4 for the kernel filter)
    int32_t last;   // Progress after the call
  } cases[] = {
      {"RandomiseBits", [](cDIBSection& d) { d.RandomiseBits(); }, 0, -1},
      {"blur", [](cDIBSection& d) { d.blur(); }, 4, -1},
      {"Metalize", [](cDIBSection& d) { d.Metalize(); }, 2, -1},
      {"GrayScale", [](cDIBSection& d) { d.GrayScale(); }, 3, -1},
      {"AddNoise", [](cDIBSection& d) { d.AddNoise(10); }, 12, -1},
      {"AddImages", [](cDIBSection& d) { d.AddImages(1, 0, 0, 0, 0, 0, 0, 0); }, 12, -1},
      {"Eclairecir", [](cDIBSection& d) { d.Eclairecir(rt::Variant(int32_t(1))); }, 15, -1},
      {"Assombrir", [](cDIBSection& d) { d.Assombrir(100); }, 12, -1},
      {"pbStandardFilter", [](cDIBSection& d) { d.pbStandardFilter(); }, 27, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The kernel filter does nothing on a bitmap 3 pixels wide, so it gets 4.
    auto d = Make(std::string(c.label) == "pbStandardFilter" ? 4 : 3, 4);
    Watch w(*d);
    c.run(*d);
    EXPECT_EQ(w.seen.size(), c.yields);
    EXPECT_EQ(d->Progress(), c.last);
    EXPECT_EQ(d->Process_Value().Type(), rt::VarType::Long);
    EXPECT_EQ(d->Process_Value().ToLong(), c.last);
  }
  // Column percentages: blur of a 3-pixel-wide bitmap passes columns 1 (16) and 4 (66).
  auto d = Make(3, 3);
  Watch w(*d);
  d->blur();
  // The byte columns of the three pixels start at 0, 3 and 6, so column 1 is 100 * 1 / 6 = 16
  // percent. The first yield still shows the starting 0, because a column's percentage is
  // published after its rows are done.
  EXPECT_EQ(w.seen, (std::vector<int32_t>{0, 16}));
  // Eclairecir publishes after each column, 0, 50 and 100 of columns 0, 3, 6.
  w.seen.clear();
  d->Eclairecir(rt::Variant(int32_t(0)));
  // Each column yields once for each of its three rows with the old value, then once more after
  // publishing. The first three are -1 because nothing has been published by then.
  EXPECT_EQ(w.seen, (std::vector<int32_t>{-1, -1, -1, 0, 0, 0, 0, 50, 50, 50, 50, 100}));
}

TEST_F(PixelFilters, OnePixelWideBitmapsReachOneHundredPercent) {
  const std::vector<std::pair<const char*, std::function<void(cDIBSection&)>>> ops = {
      {"RandomiseBits", [](cDIBSection& d) { d.RandomiseBits(); }},
      {"AddNoise", [](cDIBSection& d) { d.AddNoise(50); }},
      {"AddImages", [](cDIBSection& d) { d.AddImages(1, 0, 0, 0, 0, 0, 0, 0); }},
      {"Assombrir", [](cDIBSection& d) { d.Assombrir(10); }},
      {"GrayScale", [](cDIBSection& d) { d.GrayScale(); }},
      {"blur", [](cDIBSection& d) { d.blur(); }},
      {"Metalize", [](cDIBSection& d) { d.Metalize(); }}};
  for (const auto& [label, run] : ops) {
    SCOPED_TRACE(label);
    // The first column is also the last one, at offset 0, so dividing the offset by the last
    // offset would be 0 / 0. The filters must finish regardless, and Eclairecir reports 100.
    auto d = Make(1, 3);
    Pattern(*d, [](int, int) { return uint8_t(50); });
    run(*d);
    EXPECT_EQ(d->Progress(), -1);
  }
  auto d = Make(1, 2);
  Watch w(*d);
  d->Eclairecir(rt::Variant(int32_t(3)));
  EXPECT_EQ(w.seen.back(), 100);
}

TEST_F(PixelFilters, AFilterCalledFromItsOwnYieldIsRefused) {
  auto d = Make(3, 3), other = Make(2, 2);
  std::vector<int32_t> errors;
  int otherRuns = 0;
  rt::Env().doEventsHook = [&] {
    errors.push_back(ErrorOf([&] { d->GrayScale(); }));
    errors.push_back(ErrorOf([&] { d->Assombrir(255); }));
    // This call yields too and so enters the hook again. There both bitmaps are busy, so the inner
    // call gets error 5 and the nesting ends; only the outer successes are counted.
    if (ErrorOf([&] { other->Assombrir(255); }) == 0) ++otherRuns;  // another bitmap may be worked on
  };
  d->Eclairecir(rt::Variant(int32_t(1)));
  rt::Env().doEventsHook = nullptr;
  ASSERT_FALSE(errors.empty());
  for (int32_t e : errors) EXPECT_EQ(e, 5);
  EXPECT_GT(otherRuns, 0);
  EXPECT_EQ(d->Progress(), -1);
  d->GrayScale();  // free again afterwards
}

TEST_F(PixelFilters, ABitmapFreedOrRemadeDuringAYieldStopsTheFilter) {
  // The host's code at a yield point frees the bitmap, or makes a new one in its place: the
  // filter stops with error 5 instead of writing into memory it no longer owns.
  const std::vector<std::pair<const char*, std::function<void(cDIBSection&)>>> hosts = {
      {"ClearUp", [](cDIBSection& d) { d.ClearUp(); }},
      {"CreateSmaller", [](cDIBSection& d) { d.Create(1, 1); }},
      {"CreateSameSize", [](cDIBSection& d) { d.Create(4, 4); }}};
  for (const auto& [label, hostRef] : hosts) {
    SCOPED_TRACE(label);
    const auto& host = hostRef;  // clang 14 lambdas cannot capture a structured binding
    auto d = Make(4, 4);
    Pattern(*d, [](int, int) { return uint8_t(200); });
    int calls = 0;
    rt::Env().doEventsHook = [&] {
      if (calls++ == 0) host(*d);
    };
    EXPECT_EQ(ErrorOf([&] { d->Assombrir(100); }), 5);
    rt::Env().doEventsHook = nullptr;
    // The host acts at the first yield only. A count of 1 shows that the filter stopped there and
    // did not go on to another pixel.
    EXPECT_EQ(calls, 1);
    d->Create(4, 4);
    d->GrayScale();  // the bitmap is not left busy
  }
}

TEST_F(PixelFilters, TheHostDroppingTheBitmapDuringAYieldIsSafe) {
  auto d = Make(3, 3);
  // Taken before the call because the hook clears d, the one reference the test holds. Without a
  // reference of its own the filter would go on running in a deleted object.
  cDIBSection* raw = d.get();
  rt::Env().doEventsHook = [&] { d = nullptr; };
  raw->Eclairecir(rt::Variant(int32_t(1)));  // the operation keeps its object alive to the end
  rt::Env().doEventsHook = nullptr;
  EXPECT_FALSE(d);
}

TEST_F(PixelFilters, PixelWorkNeedsPixelMemory) {
  auto empty = rt::New<cDIBSection>();
  auto failed = rt::New<cDIBSection>();
  // Makes the bitmap creation in the next Create fail. The object then has dimensions but no
  // pixels, unlike empty, which was never created at all.
  TheGdiFaults().createDIBSection = 1;
  EXPECT_EQ(failed->Create(4, 4), rt::False);  // header holds 4 x 4, no memory
  for (cDIBSection* d : {empty.get(), failed.get()}) {
    EXPECT_EQ(ErrorOf([&] { d->blur(); }), 5);
    EXPECT_EQ(ErrorOf([&] { d->RandomiseBits(); }), 5);
    EXPECT_EQ(ErrorOf([&] { d->pbStandardFilter(); }), 5);
    EXPECT_EQ(ErrorOf([&] { d->Resample(2, 2); }), 5);
    // For failed, 4 x 4 is the size already in its header. Finding the size unchanged must not let
    // the call succeed without pixel memory.
    EXPECT_EQ(ErrorOf([&] { d->Resample(4, 4); }), 5);
  }
}

}  // namespace
