#include <gtest/gtest.h>

#include "math/ztimer.hpp"
#include "platform/runtime/Environment.hpp"
#include "math/MathTestSupport.hpp"

using namespace korva;
using korva::test::ErrorOf;
using rt::Variant;

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::Env().Reset(); }
  void TearDown() override { rt::Env().Reset(); }

  // Start and stop on the given clock readings.
  void Run(float start, float stop) {
    rt::Env().ScriptTimer({start, stop});
    t->Start_Timer();
    t->Stop_Timer();
  }

  rt::Ref<ztimer> t = rt::New<ztimer>();
};

TEST_F(TimerTest, MarksAreWholeSecondsRoundedHalfToEven) {
  EXPECT_EQ(t->Timer_Duration(), 0);
  EXPECT_EQ(t->DURATION(), "0:00");

  Run(100.4f, 165.3f);
  EXPECT_EQ(t->Timer_Duration(), 65);
  EXPECT_EQ(t->DURATION(), "1:05");

  Run(100.5f, 200.0f);  // start mark 100
  EXPECT_EQ(t->Timer_Duration(), 100);
  Run(101.5f, 200.0f);  // start mark 102
  EXPECT_EQ(t->Timer_Duration(), 98);
  Run(10.0f, 20.5f);  // stop mark 20
  EXPECT_EQ(t->Timer_Duration(), 10);
}

TEST_F(TimerTest, StopTakesOneReadingWithoutAdjustment) {
  // One reading per mark: the value after the stop stays unread and adds nothing.
  rt::Env().ScriptTimer({10.0f, 20.4f, 45296.85f});
  t->Start_Timer();
  t->Stop_Timer();
  EXPECT_EQ(t->Timer_Duration(), 10);
  EXPECT_EQ(rt::Timer(), 45296.85f);  // still unread

  Run(45000.0f, 45296.85f);
  EXPECT_EQ(t->Timer_Duration(), 297);
  Run(45000.0f, 45296.0f);
  EXPECT_EQ(t->Timer_Duration(), 296);
}

TEST_F(TimerTest, MarksStayUntilTheNextStartOrStop) {
  Run(0.0f, 30.0f);
  rt::Env().ScriptTimer({10.0f});
  t->Start_Timer();
  EXPECT_EQ(t->Timer_Duration(), 20);
  EXPECT_EQ(t->DURATION(), "0:20");
}

TEST_F(TimerTest, DurationText) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {
      {0, "0:00"},       {9, "0:09"},         {59, "0:59"},        {60, "1:00"},
      {600, "10:00"},    {3599, "59:59"},     {5999, "99:59"},     {6000, "100:00"},
      {6005, "100:05"},  {86399, "1439:59"},
  };
  for (const auto& c : cases) {
    Run(0.0f, c.seconds);
    EXPECT_EQ(t->DURATION(), c.text) << c.seconds;
    EXPECT_EQ(t->Timer_Duration(), static_cast<int32_t>(c.seconds));
  }
}

TEST_F(TimerTest, IntervalAcrossMidnightCountsForward) {
  Run(86390.0f, 20.0f);
  EXPECT_EQ(t->Timer_Duration(), 30);
  EXPECT_EQ(t->DURATION(), "0:30");

  // The same on the environment's running clock, which wraps at midnight.
  rt::Env().SetTimer(86395.0f);
  t->Start_Timer();
  rt::Env().Advance(70000);
  EXPECT_NEAR(rt::Env().Timer(), 65.0f, 0.01f);
  t->Stop_Timer();
  EXPECT_EQ(t->Timer_Duration(), 70);
  EXPECT_EQ(t->DURATION(), "1:10");

  // A start late in the day that rounds to 86400 and a stop just after midnight.
  Run(86399.6f, 0.2f);
  EXPECT_EQ(t->Timer_Duration(), 0);
}

TEST_F(TimerTest, PutstringBuildsTextFromSingleDigits) {
  struct Case {
    Variant minutes, seconds;
    const char* text;
  } cases[] = {
      {int16_t(1), int16_t(5), "1:05"},
      {int16_t(12), int16_t(34), "12:34"},
      {int16_t(0), int16_t(0), "0:00"},
      {int16_t(1), int16_t(65), "1:65"},
      {int16_t(2), int16_t(125), "25"},     // tens above 9 write nothing
      {int16_t(12), int16_t(125), "1215"},  // the minutes' tens text is reused
      {int16_t(123), int16_t(5), "3:05"},
      {2.5, int16_t(5), ":05"},              // a fraction below 10 gives no text
      {int16_t(-1), int16_t(30), ":30"},
      {12.5, 30.0, "12:30"},                 // units round half to even
      {19.6, int32_t(10), "10:10"},
      {Variant(), Variant(), "0:00"},
      {Variant::Null(), int16_t(5), ":05"},  // Null compares neither way
      {int16_t(7), Variant::Null(), "7"},
      {int32_t(327679), int16_t(0), "9:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t->putstring(c.minutes, c.seconds), c.text) << c.minutes.ToDouble() << " " << c.text;

  EXPECT_EQ(ErrorOf([&] { (void)t->putstring(int32_t(327680), int16_t(0)); }), 6);
  EXPECT_EQ(ErrorOf([&] { (void)t->putstring(int16_t(0), int32_t(327680)); }), 6);
  EXPECT_EQ(ErrorOf([&] { (void)t->putstring("abc", int16_t(0)); }), 13);
}

TEST_F(TimerTest, SetSystemDateGoesToTheClockServiceAndReturnsFalse) {
  EXPECT_EQ(t->SETsytemDate(1, 2, 2002), rt::False);
  rt::Env().SetSystemTimeResult(1);  // a platform that accepts the request
  EXPECT_EQ(t->SETsytemDate(31, 12, 1999), rt::False);

  const auto& asked = rt::Env().SystemTimeRequests();
  ASSERT_EQ(asked.size(), 2u);
  const rt::SystemTime& first = asked[0];
  EXPECT_EQ(first.wYear, 2002);
  EXPECT_EQ(first.wMonth, 2);
  EXPECT_EQ(first.wDay, 1);
  EXPECT_EQ(first.wDayOfWeek, 0);
  EXPECT_EQ(first.wHour, 0);
  EXPECT_EQ(first.wMinute, 0);
  EXPECT_EQ(first.wSecond, 0);
  EXPECT_EQ(first.wMilliseconds, 0);
  EXPECT_EQ(asked[1].wYear, 1999);
  EXPECT_EQ(asked[1].wMonth, 12);
  EXPECT_EQ(asked[1].wDay, 31);
  EXPECT_EQ(asked[1].wHour, 0);
}

}  // namespace
