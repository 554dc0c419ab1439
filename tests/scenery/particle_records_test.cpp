// The particle records after set-up and a few steps. The generator is seeded
// through the virtual clock; each test replays the documented draws, in their
// documented order, to know what every field must hold. Edge cases of the steps
// are set up on the records directly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "particle_support.hpp"

namespace {

using namespace particletest;
using korva::Korva_PARTICLE_STYLE;
using korva::Particle_Burst;
using korva::Particle_Flake;
using korva::Particle_Point;
using G = Generator;
using rendertest::ErrorOf;

// Checks the particle records against a model that draws the same random numbers. Replay puts the
// generator back to where INIT began, and the test then repeats the set-up's draws to get the
// expected fields. Step does the same for one Render, and the model's records carry over from step
// to step. All of this runs on the one generator state in rt::Env(), so a draw added, dropped or
// moved in a model shifts the values that follow it. The edge cases instead write to the emitter's
// records through references, then Render once and look at the outcome.
const Korva_PARTICLE_STYLE kDrift = static_cast<Korva_PARTICLE_STYLE>(0);
// Replay starts from this pair, which has to be the state INIT itself started from, or the
// expected fields no longer match.
constexpr uint32_t kSeed = 0x123456;
constexpr float kTimer = 3600.25f;

// The colour table: entries 1 to 6, 9, 10 have green 0.5; 7, 8 0.65; 11, 12
// 0.55.
float OrangeGreen(int k) { return k == 7 || k == 8 ? 0.65f : (k >= 11 ? 0.55f : 0.5f); }

// The expected values are worked out in double and narrowed here, as the records hold floats; the
// comparison allows 4 units in the last place.
void ExpectVector(const dx::D3DVECTOR &a, double x, double y, double z) {
  EXPECT_FLOAT_EQ(a.x, float(x));
  EXPECT_FLOAT_EQ(a.y, float(y));
  EXPECT_FLOAT_EQ(a.z, float(z));
}

// Holds the two ways to rewind the generator: back to INIT for the set-up, and back by one Render
// for a step.
class ParticleRecordsTest : public ParticleFixture {
 protected:
  // Starts the generator again as INIT found it and draws what INIT draws
  // before the set-up.
  static void Replay() {
    G::Start(kSeed, kTimer);
    // INIT's own draws must be used up first, otherwise the model's first field would get a number
    // that INIT spent elsewhere.
    G::InitPrelude();
  }
  // One Render, then the model of that step from the generator state the Render
  // started with; both must have made the same draws.
  void Step(cKorva_Particle &p, const std::function<void()> &model) {
    const uint32_t before = rt::Env().rndState;
    p.Render(engine);
    const uint32_t after = rt::Env().rndState;
    // Rewinds so that the model meets the same numbers as Render. It then ends in the same state,
    // and the next Step goes on from there without a new start.
    rt::Env().rndState = before;
    model();
    EXPECT_EQ(rt::Env().rndState, after);
  }
};

TEST_F(ParticleRecordsTest, PointSparksMoveThenAreRebornBesideTheEmitter) {
  const dx::D3DVECTOR at{2, 3, 4};
  auto p = Emitter(korva::Korva_POINT_emitting, 4, at);
  ParticleInspect in{*p};
  Replay();
  // Element 0 is unused, because the emitter's spark list runs from 1 to 4. Sparks start one unit
  // along x from the emitter, at 3 for an emitter at 2.
  std::vector<Particle_Point> m(5);
  for (int i = 1; i <= 4; ++i) {
    m[i].Decay = G::R();
    m[i].Velocity.x = float(2.0 * G::R());
    m[i].Velocity.y = G::R();
    m[i].Velocity.z = float(1.5 * G::R());
    m[i].Life = G::R();
    m[i].Position = {3, 3, 4};
  }
  ASSERT_EQ(in.Points().LBound(), 1);
  ASSERT_EQ(in.Points().UBound(), 4);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(in.Points()(i).Decay, m[i].Decay);
    ExpectVector(in.Points()(i).Velocity, m[i].Velocity.x, m[i].Velocity.y, m[i].Velocity.z);
    ExpectVector(in.Points()(i).Position, 3, 3, 4);
    EXPECT_FLOAT_EQ(in.Points()(i).Life, m[i].Life);
  }
  int reborn = 0;
  for (int step = 0; step < 6; ++step) {
    Step(*p, [&] {
      for (int i = 1; i <= 4; ++i) {
        Particle_Point &q = m[i];
        q.Position = {float(double(q.Position.x) + q.Velocity.x), float(double(q.Position.y) + q.Velocity.y),
                      float(double(q.Position.z) + q.Velocity.z)};
        q.Life = float(double(q.Life) - q.Decay);
        // The move and the ageing come before this test, and a life of exactly 0 goes on for
        // another step.
        if (q.Life < 0) {
          ++reborn;
          q.Position = {3, 3, 4};
          q.Decay = float(std::fabs(10.0 * G::R()) / 10.0);
          // One draw serves both x and z. The y speed comes from the spark's index in radians and
          // not from the generator: sin(1) is about 0.84 for spark 1, sin(4) about -0.76 for spark
          // 4.
          const double v = 9.0 * G::R() - 1.0;
          q.Velocity = {float(std::cos(v / 4)), float(std::sin(double(i))), float(std::sin(v / 2))};
          q.Life = float(G::R() * 0.5);
        }
      }
    });
    for (int i = 1; i <= 4; ++i) {
      const Particle_Point &q = m[i];
      SCOPED_TRACE(testing::Message() << "step " << step << " spark " << i);
      const Particle_Point &r = in.Points()(i);
      ExpectVector(r.Position, q.Position.x, q.Position.y, q.Position.z);
      ExpectVector(r.Velocity, q.Velocity.x, q.Velocity.y, q.Velocity.z);
      EXPECT_FLOAT_EQ(r.Life, q.Life);
      EXPECT_FLOAT_EQ(r.Decay, q.Decay);
      // Drawn in the table's first entry with its life as alpha.
      EXPECT_EQ(r.Colour.g, 0.5f);
      EXPECT_EQ(r.Colour.a, r.Life);
    }
  }
  // Shows that the rebirth branch really ran; without a rebirth the comparisons above would cover
  // the plain motion alone.
  EXPECT_GT(reborn, 0);
}

TEST_F(ParticleRecordsTest, ExplosionFliesOutAcceleratesUpAndCyclesItsColoursByIndex) {
  const dx::D3DVECTOR at{1, 2, 3};
  // Thirteen particles are one more than the colour table has entries, so the cycle wraps:
  // particle 0 takes entry 2, particle 11 entry 1 and particle 12 entry 2 again.
  auto p = Emitter(korva::Korva_EXPLOSION, 13, at, 0.5f);
  ParticleInspect in{*p};
  Replay();
  std::vector<Particle_Burst> m(13);
  for (auto &b : m) {
    b.Life = 1;
    b.Fade = float(double(G::R()) * 100 / 1000 + 0.003);
    b.VX = float((50.0 * G::R() - 26) * 10);
    b.VY = float((50.0 * G::R() - 26) * 10);
    b.VZ = float((50.0 * G::R() - 26) * 10);
    b.GY = 0.1f;
    b.X = 1, b.Y = 2, b.Z = 3;
  }
  int reborn = 0;
  for (int step = 0; step < 40; ++step) {
    Step(*p, [&] {
      for (int i = 0; i < 13; ++i) {
        Particle_Burst &b = m[i];
        // The 0.4f has to stay a float widened to double, as its rounding is part of the divisor
        // of about 400.
        const double d = 1000.0 * 0.4f;
        b.X = float(b.X + b.VX / d), b.Y = float(b.Y + b.VY / d), b.Z = float(b.Z + b.VZ / d);
        // Added after the move, so a change of speed shows in the position one step later.
        b.VY = float(double(b.VY) + b.GY);
        b.Life = float(double(b.Life) - b.Fade);
        if (b.Life < 0) {
          ++reborn;
          b.Life = 1;
          b.Fade = float(double(G::R()) * 100 / 1000 + 0.003);
          b.X = 1, b.Y = 2, b.Z = 3;
          // Rebirth uses a narrower formula than the set-up, 60 * draw - 32 without the factor 10,
          // so later generations fly out far more slowly. GY is not set again and keeps its 0.1.
          b.VX = float(60.0 * G::R() - 32), b.VY = float(60.0 * G::R() - 32), b.VZ = float(60.0 * G::R() - 32);
        }
      }
    });
  }
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    const Particle_Burst &r = in.Bursts()(i);
    EXPECT_FLOAT_EQ(r.X, m[i].X);
    EXPECT_FLOAT_EQ(r.Y, m[i].Y);
    EXPECT_FLOAT_EQ(r.VY, m[i].VY);
    EXPECT_FLOAT_EQ(r.VX, m[i].VX);
    EXPECT_FLOAT_EQ(r.Life, m[i].Life);
    // Particle i takes entry ((i + 1) mod 12) + 1 at every call.
    EXPECT_EQ(r.G, OrangeGreen((i + 1) % 12 + 1));
  }
  EXPECT_GT(reborn, 0);
}

TEST_F(ParticleRecordsTest, FireMovesByATenthOfItsVelocityAndReseedsOnRebirth) {
  const dx::D3DVECTOR at{0, -5, 30};
  auto p = Emitter(korva::Korva_FIRE, 6, at);
  ParticleInspect in{*p};
  Replay();
  std::vector<Particle_Burst> m(6);
  for (auto &b : m) {
    b.Life = 1;
    b.Fade = float(double(G::R()) * 100 / 7500 + 0.0075);
    // The angle goes into sin and cos as radians, and the model has to follow that to get the same
    // direction.
    const double speed = 25.0 * G::R(), angle = 360.0 * G::R();
    // The fire step does not use this value, but its draw lies between the angle and VZ and must
    // be made at this place.
    b.GY = float(-(3.0 * G::R() + 2));
    b.VX = float(std::sin(angle) * speed), b.VY = float(std::cos(angle) * speed);
    b.VZ = float(speed * (10.0 * G::R() - 5) / 10);
    b.X = 0, b.Y = -5, b.Z = 30;
  }
  int reborn = 0;
  std::vector<int> entry(6, 0);
  // A fade draw of 0 gives 0.0075, which takes a life of 1 below 0 at step 134, so 150 steps leave
  // room for rebirths even then.
  for (int step = 0; step < 150; ++step) {
    Step(*p, [&] {
      // The first particle takes entry 1 at each Render; the others take the entry drawn after the
      // particle before them.
      int k = 1;
      for (int i = 0; i < 6; ++i) {
        Particle_Burst &b = m[i];
        entry[i] = k;
        b.X = float(b.X + b.VX / 10.0), b.Y = float(b.Y + b.VY / 10.0), b.Z = float(b.Z + b.VZ / 10.0);
        b.Life = float(double(b.Life) - b.Fade);
        if (b.Life < 0) {
          ++reborn;
          b.Life = 1;
          b.Fade = float(double(G::R()) * 100 / 7500 + 0.0075);
          b.X = 0, b.Y = -5, b.Z = 30;
          // The fade is drawn before this reseed and the velocity after it. Step does not move the
          // clock, so the model reseeds from the same time as Render did.
          rt::Randomize();
          const double speed = 5.0 * G::R() + 1, angle = 360.0 * G::R();
          b.VX = float(std::sin(angle) * speed), b.VY = float(std::cos(angle) * speed);
          // Unlike in the set-up, the depth speed of a reborn particle does not depend on its
          // speed in the plane.
          b.VZ = float((10.0 * G::R() - 5) / 5);
        }
        // Also drawn after the last particle, where no one uses the entry; leaving it out would
        // make the generator states differ. A draw of 0.5 gives entry 7.
        k = int(std::floor(12.0 * G::R())) + 1;
      }
    });
  }
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Particle_Burst &r = in.Bursts()(i);
    EXPECT_FLOAT_EQ(r.X, m[i].X);
    EXPECT_FLOAT_EQ(r.Y, m[i].Y);
    EXPECT_FLOAT_EQ(r.Z, m[i].Z);
    EXPECT_FLOAT_EQ(r.VY, m[i].VY);  // the acceleration is never applied
    EXPECT_FLOAT_EQ(r.Life, m[i].Life);
    EXPECT_EQ(r.G, OrangeGreen(entry[i]));
  }
  EXPECT_EQ(entry[0], 1);
  EXPECT_GT(reborn, 6);
}

TEST_F(ParticleRecordsTest, ExplosionAndFireStepsRunOnEachOthersRecords) {
  auto p = Emitter(korva::Korva_EXPLOSION, 2);
  ParticleInspect in{*p};
  // A copy, since Render changes the record that the inspector refers to.
  const Particle_Burst before = in.Bursts()(0);
  // Changing the style swaps the step and leaves the records as the explosion set them up. The
  // fire step then moves by a tenth of the velocity and leaves VY alone.
  p->PARTICLE_FX(korva::Korva_FIRE);
  p->Render(engine);
  EXPECT_FLOAT_EQ(in.Bursts()(0).X, float(before.X + before.VX / 10.0));
  EXPECT_EQ(in.Bursts()(0).VY, before.VY);

  auto q = Emitter(korva::Korva_FIRE, 2);
  ParticleInspect iq{*q};
  const Particle_Burst fire = iq.Bursts()(1);
  q->PARTICLE_FX(korva::Korva_EXPLOSION);
  q->Render(engine);
  EXPECT_FLOAT_EQ(iq.Bursts()(1).VY,
                  float(double(fire.VY) + fire.GY));  // the fire's pull is downwards
  // Set-up stores -(3 * draw + 2), which is -2 for a draw of 0; the limit leaves a little room for
  // rounding.
  EXPECT_LT(fire.GY, -1.9f);
}

TEST_F(ParticleRecordsTest, SnowFlakesStartInTheWeatherSquareAndRestartBelowTheGround) {
  const dx::D3DVECTOR at{10, 0, -4};
  auto p = Emitter(korva::Korva_SNOW, 5, at, 1.0f, "none", -50, 30, 20);
  ParticleInspect in{*p};
  // Ten times the width and depth given to INIT, 30 and 20. Flakes spread half of that to either
  // side of the emitter, so x = 10 + 150 * r1, and they start at height 100.
  EXPECT_EQ(in.WeatherWidth(), 300.0f);
  EXPECT_EQ(in.WeatherDepth(), 200.0f);
  Replay();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The draws go into variables one after the other, because C++ does not fix the order in which
    // function arguments are evaluated.
    const double r1 = G::Rand(), r2 = G::Rand();
    const double s1 = G::Rand_S(), s2 = G::Rand_S(), s3 = G::Rand_S(), s4 = G::Rand_S();
    const Particle_Flake &f = in.Snow()(i);
    ExpectVector(f.Position, 10 + 150 * r1, 100, -4 + 100 * r2);
    ExpectVector(f.Velocity, s1 * 0.001 - 0.0005, -(s2 * 0.0049 + 0.0049), s3 * 0.001 - 0.0005);
    ExpectVector(f.Acceleration, 0, -std::fabs(s4), 0);
    EXPECT_EQ(f.Size, 1.0f);
  }
  // The set-up also sizes the sparks 0 to Num, all zero.
  EXPECT_EQ(in.Points().LBound(), 0);
  EXPECT_EQ(in.Points().UBound(), 5);

  // A flake that lands exactly on the ground falls on; one below it starts
  // again at the top, taking its fall from Rand.
  Particle_Flake &on = in.Snow()(0);
  // With no speed and no pull the flake stays at -50, which is the ground given to INIT; the
  // restart needs a height below it.
  on.Position.y = -50;
  on.Velocity = on.Acceleration = {0, 0, 0};
  Particle_Flake &below = in.Snow()(1);
  below.Position.y = -49.5f;
  // -49.5 - 1 = -50.5 lies below the ground, so this flake restarts. The other flakes are still
  // near the top and use no draws, which lets the replay below begin with this one.
  below.Velocity = {0, -1, 0};
  G::Start(0x777, 12.5f);
  p->Render(engine);
  EXPECT_EQ(on.Position.y, -50.0f);
  EXPECT_EQ(below.Position.y, 100.0f);
  EXPECT_LE(below.Acceleration.y, 0.0f);
  EXPECT_GE(below.Acceleration.y, -0.1f);
  // No prelude here: the start before Render was made after INIT, so the first numbers belong to
  // the restart.
  G::Start(0x777, 12.5f);
  const double r1 = G::Rand(), r2 = G::Rand();
  // The three velocity draws are not checked, but they must be made to reach the one for the fall.
  G::Rand_S(), G::Rand_S(), G::Rand_S();
  const double r = G::Rand();
  ExpectVector(below.Position, 10 + 150 * r1, 100, -4 + 100 * r2);
  EXPECT_FLOAT_EQ(below.Acceleration.y, float(-(std::fabs(r) * 10) / 100));
}

TEST_F(ParticleRecordsTest, SnowOverAnEarlierPointListReBasesItKeepingTheSparks) {
  auto p = Emitter(korva::Korva_POINT_emitting, 3);
  ParticleInspect in{*p};
  const Particle_Point second = in.Points()(2);
  // The list goes from 1 to 3 over to 0 to 4. Spark 2 keeps its index and values, while 0 and 4
  // are new and zero.
  p->INIT(engine, {0, 0, 0}, "none", 4, 1.0f, korva::Korva_SNOW);
  ASSERT_EQ(in.Points().LBound(), 0);
  ASSERT_EQ(in.Points().UBound(), 4);
  EXPECT_EQ(in.Points()(2).Velocity.x, second.Velocity.x);
  EXPECT_EQ(in.Points()(0).Life, 0.0f);
  EXPECT_EQ(in.Points()(4).Life, 0.0f);
  // And back: the point set-up takes the list from 1 again.
  EXPECT_EQ(ErrorOf([&] { p->INIT(engine, {0, 0, 0}, "none", 2); }), 0);
  EXPECT_EQ(in.Points().LBound(), 1);
  p->Render(engine);
}

TEST_F(ParticleRecordsTest, SmokePuffsGrowAndDarkenAndRestartTwiceAsFast) {
  const dx::D3DVECTOR at{0, 10, 40};
  auto p = Emitter(korva::Korva_SMOKE, 3, at);
  ParticleInspect in{*p};
  Replay();
  for (int i = 0; i < 3; ++i) {
    const double r1 = G::Rand(), r2 = G::Rand(), r3 = G::Rand();
    ExpectVector(in.Smoke()(i).Velocity, r1 * 0.05 - 0.025, r2 * 0.2 + 0.2, r3 * 0.05 - 0.025);
    ExpectVector(in.Smoke()(i).Position, 0, 10, 40);
  }
  // Puff 0 reaches exactly 50 above the emitter and rises on; puff 2 passes it
  // and restarts.
  Particle_Flake &top = in.Smoke()(0);
  // 59 + 1 = 60 is exactly 50 above the emitter at 10. Puff 2 starts at 60 and gets to 60.01, just
  // past the limit.
  top.Position = {0, 59, 40};
  top.Velocity = {0, 1, 0};
  Particle_Flake &over = in.Smoke()(2);
  over.Position = {0, 60, 40};
  over.Velocity = {0, 0.01f, 0};
  G::Start(0x999, 7.75f);
  p->Render(engine);
  EXPECT_EQ(top.Position.y, 60.0f);
  EXPECT_FLOAT_EQ(top.Size, 25.0f);
  ExpectVector(over.Position, 0, 10, 40);
  EXPECT_FLOAT_EQ(over.Size, 7.5f);
  G::Start(0x999, 7.75f);
  const double r1 = G::Rand(), r2 = G::Rand(), r3 = G::Rand();
  // Twice the set-up's speeds: (0.5 * r - 0.25) / 5 is 0.1 * r - 0.05 against 0.05 * r - 0.025,
  // and the rise is 0.4 * r + 0.4 against 0.2 * r + 0.2.
  ExpectVector(over.Velocity, (r1 * 0.5 - 0.25) / 5, (2 * r2 + 2) / 5, (r3 * 0.5 - 0.25) / 5);
  // The last puff drawn is the restarted one: grey 1/6 of full.
  const int32_t c = in.Quad()(0).color;
  // The puffs share one quad, which keeps the last colour written. A sixth of 255 is 42.5, here
  // 0x2A = 42 in each channel under a full alpha.
  EXPECT_EQ(static_cast<uint32_t>(c), 0xFF2A2A2Au);
  EXPECT_EQ(in.Quad()(3).specular, c);
}

TEST_F(ParticleRecordsTest, FountainDropsArcAndRestartAtTheEmitter) {
  const dx::D3DVECTOR at{0, 1, 30};
  auto p = Emitter(korva::Korva_FONTAIN, 4, at, 2.0f, "none", 0, 200, 200, 4);
  ParticleInspect in{*p};
  p->PARTICLE_SIZE(9.0f);  // the drops keep INIT's size
  EXPECT_EQ(in.FountainSize(), 2.0f);
  Replay();
  for (int i = 0; i < 4; ++i) {
    const double r1 = G::Rand(), r2 = G::Rand(), r3 = G::Rand();
    ExpectVector(in.Drops()(i).Velocity, r1 * 0.3 - 0.15, r2 + 2, r3 * 0.3 - 0.15);
    ExpectVector(in.Drops()(i).Acceleration, 0, -0.2, 0);
  }
  Particle_Flake &aged = in.Drops()(0);
  aged.Age = 2000;  // exactly 2000 goes on
  Particle_Flake &old = in.Drops()(1);
  old.Age = 2001;
  Particle_Flake &low = in.Drops()(2);
  low.Position.y = -0.5f;
  // Without upward speed the drop can't climb back over 0 in this step, so its height makes it
  // restart while its age is still low.
  low.Velocity.y = 0;
  p->Render(engine);
  EXPECT_EQ(aged.Age, 2001.0f);
  EXPECT_NE(aged.Position.y, 1.0f);
  for (Particle_Flake *f : {&old, &low}) {
    ExpectVector(f->Position, 0, 1, 30);
    // The Render that restarts a drop leaves it at the emitter and already counts the step in its
    // age.
    EXPECT_EQ(f->Age, 1.0f);
    // The pull after a restart is divided by the power, -0.08 / 4 = -0.02, while the first
    // generation falls with a fixed -0.2.
    EXPECT_FLOAT_EQ(f->Acceleration.y, float(-0.08 / 4));
    // At age 1 this is (0.0005 + 1) * 2 * 1.5 = 3.0015, based on INIT's size 2 and not on the 9
    // set later.
    EXPECT_FLOAT_EQ(f->Size, float((1.0 / 2000 + 1) * 2.0 * 1.5));
  }
  // The last drop drawn is new-born here (alpha 254.49 packs as 255), the
  // colour in fractions.
  EXPECT_EQ(static_cast<uint32_t>(in.Quad()(0).color), 0xFF40FFC0u);
  EXPECT_EQ(in.Quad()(0).specular, -1);

  // A negative power turns the pull of restarted drops upwards.
  auto up = Emitter(korva::Korva_FONTAIN, 1, {0, 0, 30}, 1.0f, "none", 0, 200, 200, -2);
  ParticleInspect iu{*up};
  // Past the limit of 2000, so the next Render restarts the drop and works out its pull: -0.08 /
  // -2 = 0.04.
  iu.Drops()(0).Age = 5000;
  up->Render(engine);
  EXPECT_FLOAT_EQ(iu.Drops()(0).Acceleration.y, 0.04f);
}

TEST_F(ParticleRecordsTest, DriftColoursFollowTheIndexAndOldParticlesRestartSmall) {
  auto p = Emitter(kDrift, 15, {0, 0, 30}, 4.0f);
  ParticleInspect in{*p};
  Replay();
  for (int i = 0; i < 15; ++i) {
    const double age = double(G::R()) * 500;
    const double u1 = G::R(), u2 = G::R(), u3 = G::R();
    EXPECT_FLOAT_EQ(in.Drift()(i).Age, float(age));
    ExpectVector(in.Drift()(i).Velocity, u1 * 4 / 3, u2 * 4 / 3, u3 * 4 / 3);
  }
  Particle_Flake &old = in.Drift()(3);
  // Above the 500 that scales the ages at set-up, so this particle restarts at the emitter with
  // size 1 instead of INIT's 4.
  old.Age = 501;
  Particle_Flake &still = in.Drift()(4);
  // Without speed along z the particle doesn't age, as the unchanged age below shows.
  still.Velocity.z = 0;
  const float stillAge = still.Age;
  const dx::D3DVECTOR before = in.Drift()(5).Position;
  p->Render(engine);
  // The table index stops at its last entry instead of wrapping: particle 0 takes entry 2, and
  // particles 10 to 14 all take entry 12.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(in.Drift()(i).G, OrangeGreen(std::min(i + 2, 12))) << i;
  ExpectVector(old.Position, 0, 0, 30);
  EXPECT_EQ(old.Size, 1.0f);
  EXPECT_LT(old.Age, 50.0f);
  EXPECT_EQ(still.Age, stillAge);
  EXPECT_EQ(in.Drift()(5).Size, 4.0f);
  // y and z jump by the same amount.
  const dx::D3DVECTOR &now = in.Drift()(5).Position;
  EXPECT_NEAR(now.y - before.y, now.z - before.z, 1e-5);
}

// The power is first used as a divisor when a drop restarts. Set-up and the first Render therefore
// succeed, and the drop placed below 0 brings the division by zero, error 11.
TEST_F(ParticleRecordsTest, AFountainOfPowerZeroFliesUntilItsFirstRestart) {
  auto p = Emitter(korva::Korva_FONTAIN, 3, {0, 50, 30}, 1.0f, "none", 0, 200, 200, 0);
  ParticleInspect in{*p};
  p->Render(engine);  // the first generation flies
  in.Drops()(1).Position.y = -3;
  EXPECT_EQ(ErrorOf([&] { p->Render(engine); }), 11);
}

}  // namespace
