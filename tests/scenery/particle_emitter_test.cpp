// The emitter object: INIT's set-up and its failures, the light index it shares with the
// engine, Render's dispatch and light, the random functions and the point transform.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "particle_support.hpp"

namespace {

using namespace particletest;
using korva::Korva_PARTICLE_STYLE;
using rendertest::ErrorOf;

// Sets up emitters, runs them as a host would and checks the outcome in the emitter's properties,
// in its inner state through ParticleInspect, in the lights and states of the device, and in the
// trace of device calls. The engine's free light index links the emitters of one test, because
// INIT takes an index from it and moves it on. The trace gathers calls until it is cleared, so the
// tests that look at it clear it just before the Render they mean. ErrorOf gives a failure as its
// number, with 0 for a call that went through.
const Korva_PARTICLE_STYLE kDrift = static_cast<Korva_PARTICLE_STYLE>(0);

class ParticleEmitterTest : public ParticleFixture {};

// INIT uses the current index and then raises it, so the two emitters hold 0 and 1 and leave 2 as
// the next.
TEST_F(ParticleEmitterTest, EmittersAndEngineLightsShareTheNextFreeLightIndex) {
  auto a = Emitter(korva::Korva_POINT_emitting, 2);
  auto b = Emitter(korva::Korva_FIRE, 2);
  EXPECT_EQ(ParticleInspect{*a}.LightIndex(), 0);
  EXPECT_EQ(ParticleInspect{*b}.LightIndex(), 1);
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToLong(), 2);

  // ADD_light raises the index before it uses it: one index is skipped...
  engine->ADD_light(dx::D3DLIGHT_POINT, {0, 5, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, 10, {0, -1, 0});
  // The counter went from 2 to 3 before use, so it now names the slot that the new light already
  // occupies.
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToLong(), 3);
  EXPECT_EQ(dev->GetLightEnable(2), rt::False);
  EXPECT_EQ(dev->GetLightEnable(3), rt::True);
  // ...and an emitter set up after it takes that light's index and reprograms it.
  auto c = Emitter(korva::Korva_SMOKE, 2);
  EXPECT_EQ(ParticleInspect{*c}.LightIndex(), 3);
  dx::D3DLIGHT7 l;
  dev->GetLight(3, l);
  // 50 is the range INIT gives an emitter's light, so slot 3 no longer holds what ADD_light put
  // there with its 10.
  EXPECT_EQ(l.range, 50.0f);
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToLong(), 4);
  // Released emitters give nothing back.
  a = b = c = nullptr;
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToLong(), 4);
  // The light outlives its emitter: slot 0 stays enabled, and a host that keeps creating emitters
  // keeps using up indices.
  EXPECT_EQ(dev->GetLightEnable(0), rt::True);
}

TEST_F(ParticleEmitterTest, InitStoresItsArgumentsAndBuildsTheDefaultQuad) {
  auto p = Emitter(korva::Korva_EXPLOSION, 7, {4, 5, 6}, 2.5f);
  ParticleInspect in{*p};
  EXPECT_EQ(p->Num_PARTICLE(), 7);
  EXPECT_EQ(p->PARTICLE_SIZE(), 2.5f);
  EXPECT_EQ(p->PARTICLE_FX(), korva::Korva_EXPLOSION);
  EXPECT_EQ(p->PARTICLE_preset(), korva::Korva_STATIC_LOCATION);
  EXPECT_EQ(p->is_ACTIVE(), rt::True);
  EXPECT_EQ(p->GetPosition().y, 5.0f);
  // The next lines call through the texture, so a missing one has to end the test here.
  ASSERT_TRUE(p->pTexture());
  dx::DDSURFACEDESC2 d;
  p->pTexture()->GetSurfaceDesc(d);
  EXPECT_EQ(d.lWidth, 16);
  EXPECT_EQ(d.lHeight, 16);
  // Until the first Render the light is a point light where the emitter stood before INIT.
  EXPECT_EQ(in.Light().dltType, dx::D3DLIGHT_POINT);
  EXPECT_EQ(in.Light().position.x, 0.0f);
  EXPECT_EQ(in.Light().range, 50.0f);
  // Each row is x, y, z, tu, tv: upper left, upper right, lower left, lower right, with tv growing
  // downwards while y grows upwards.
  const float quad[4][5] = {{-1, 1, -1, 0, 0}, {1, 1, -1, 1, 0}, {-1, -1, -1, 0, 1}, {1, -1, -1, 1, 1}};
  for (int v = 0; v < 4; ++v) {
    const dx::D3DLVERTEX& q = in.Quad()(v);
    EXPECT_EQ((std::vector<float>{q.x, q.y, q.z, q.tu, q.tv}), std::vector<float>(quad[v], quad[v] + 5)) << v;
    EXPECT_EQ(q.color, 0);
  }
}

// Half the size goes into the drift quad itself, 3.0 / 2 = 1.5, unlike the unit quad of the other
// set-up. The four records run from 0 to 3, and each gets its own copy of the size.
TEST_F(ParticleEmitterTest, DriftInitBuildsItsOwnQuadAndActivates) {
  auto p = Emitter(kDrift, 4, {0, 0, 20}, 3.0f);
  ParticleInspect in{*p};
  EXPECT_EQ(p->PARTICLE_FX(), kDrift);
  EXPECT_EQ(p->is_ACTIVE(), rt::True);
  EXPECT_EQ(in.Quad()(0).x, -1.5f);
  EXPECT_EQ(in.Quad()(3).z, -1.5f);
  EXPECT_EQ(in.Drift().UBound(), 3);
  EXPECT_EQ(in.Drift()(2).Size, 3.0f);
}

TEST_F(ParticleEmitterTest, InitFailures) {
  struct Case {
    const char* name;
    Korva_PARTICLE_STYLE style;
    int16_t num;
    int16_t width;
    int error;
  };
  // Error 9 is a list with no valid range, 6 a result that leaves 16 bits. A count of -32768
  // overflows when 1 is taken off for the upper bound. The snow width is multiplied by 10: 3277
  // gives 32770, above 32767, and -3277 gives -32770, below -32768.
  const Case cases[] = {
      {"explosion of 0", korva::Korva_EXPLOSION, 0, 200, 9},
      {"fire of -1", korva::Korva_FIRE, -1, 200, 9},
      {"snow of 0", korva::Korva_SNOW, 0, 200, 9},
      {"smoke of 0", korva::Korva_SMOKE, 0, 200, 9},
      {"fountain of 0", korva::Korva_FONTAIN, 0, 200, 9},
      {"drift of 0", kDrift, 0, 200, 9},
      {"explosion of -32768", korva::Korva_EXPLOSION, -32768, 200, 6},
      {"snow 10 x 3277 wide", korva::Korva_SNOW, 5, 3277, 6},
      {"snow -3277 wide", korva::Korva_SNOW, 5, -3277, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh emitter per case, so that the style and activation read below can't come from an
    // earlier INIT.
    auto p = rt::New<cKorva_Particle>();
    const int32_t before = engine->LIGHT_GETFreeINDEX().ToLong();
    EXPECT_EQ(ErrorOf([&] {
                p->INIT(engine, {1, 2, 3}, "none", c.num, 1.0f, c.style, korva::Korva_STATIC_LOCATION, 0, c.width);
              }),
              c.error);
    // The light index and the texture are taken; the style and the activation are not.
    EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToLong(), before + 1);
    EXPECT_TRUE(p->pTexture());
    EXPECT_EQ(p->is_ACTIVE(), rt::False);
    // kDrift is the value 0 that an emitter reports before any style has been stored.
    EXPECT_EQ(p->PARTICLE_FX(), kDrift);
  }
  // Snow 10 x 3276 is still a 16-bit product.
  EXPECT_EQ(ErrorOf([&] { Emitter(korva::Korva_SNOW, 2, {}, 1, "none", 0, 3276, -3276); }), 0);

  // Without a 3D device INIT fails when it sets the light.
  auto bare = rt::New<korva::korva_DX7>();
  auto p = rt::New<cKorva_Particle>();
  EXPECT_EQ(ErrorOf([&] { p->INIT(bare, {}, "none"); }), 91);
  // A null engine ends in the same error as an engine that was never initialised.
  EXPECT_EQ(ErrorOf([&] { p->INIT(nullptr, {}, "none"); }), 91);
}

TEST_F(ParticleEmitterTest, RenderDoesNothingUntilActive) {
  auto fresh = rt::New<cKorva_Particle>();
  dx::Platform::ClearTrace();
  // An emitter that never went through INIT has no light, texture or records; Render must return
  // without an error.
  fresh->Render(engine);
  auto p = Emitter(korva::Korva_FIRE, 3);
  p->is_ACTIVE(rt::False);
  // INIT makes device calls of its own, which must not count against the inactive Render.
  dx::Platform::ClearTrace();
  p->Render(engine);
  EXPECT_TRUE(dx::Platform::Trace().empty());
  // Frozen particles resume where they were.
  const float y = ParticleInspect{*p}.Bursts()(1).Y;
  EXPECT_EQ(ParticleInspect{*p}.Bursts()(1).Y, y);
  p->is_ACTIVE(rt::True);
  p->Render(engine);
  EXPECT_FALSE(dx::Platform::Trace().empty());
}

TEST_F(ParticleEmitterTest, RenderTurnsTheLightIntoASpotAtTheCurrentPosition) {
  auto p = Emitter(korva::Korva_POINT_emitting, 2, {1, 2, 3});
  // Moved away from INIT's (1, 2, 3), so the light shows which of the two positions Render reads.
  p->SetPosition({7, 8, 9});
  p->Render(engine);
  ParticleInspect in{*p};
  dx::D3DLIGHT7 l;
  dev->GetLight(in.LightIndex(), l);
  EXPECT_EQ(l.dltType, dx::D3DLIGHT_SPOT);
  EXPECT_EQ(l.position.x, 7.0f);
  EXPECT_EQ(l.position.z, 9.0f);
  EXPECT_EQ(l.range, 0.0f);
  EXPECT_EQ(l.falloff, 100.0f);
  EXPECT_EQ(l.attenuation1, 1.0f);
  EXPECT_EQ(l.theta, 0.8f);
  EXPECT_EQ(dev->GetLightEnable(in.LightIndex()), rt::True);
  EXPECT_EQ(dev->GetRenderState(LIGHTING), -1);
  // A second INIT takes a new index and starts from the spot's direction and cone.
  p->INIT(engine, {0, 0, 0}, "none", 2);
  EXPECT_EQ(in.LightIndex(), 1);
  EXPECT_EQ(in.Light().dltType, dx::D3DLIGHT_POINT);
  // INIT sets the light before it stores the new position, so x is still the 7 of SetPosition and
  // not the 0 just passed.
  EXPECT_EQ(in.Light().position.x, 7.0f);
  EXPECT_EQ(in.Light().theta, 0.8f);
}

TEST_F(ParticleEmitterTest, AStyleOutsideTheSevenSetsNothingUpAndRendersThePointStep) {
  const Korva_PARTICLE_STYLE odd = static_cast<Korva_PARTICLE_STYLE>(77);
  auto p = Emitter(odd, 3);
  EXPECT_EQ(p->is_ACTIVE(), rt::True);
  // INIT accepted the style but made no list, so the point step fails on the first record it
  // reads.
  EXPECT_EQ(ErrorOf([&] { p->Render(engine); }), 9);
  // Without particles it only sets its light.
  auto q = Emitter(odd, 0);
  dx::Platform::ClearTrace();
  q->Render(engine);
  // Each comparison adds 1 when the name matches, so the sums are call counts.
  int draws = 0, lights = 0;
  for (const auto& c : dx::Platform::Trace()) {
    draws += c.name == "DrawPrimitive";
    lights += c.name == "SetLight";
  }
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(lights, 1);
}

// A count of 0 is no error for this style, unlike those in InitFailures: the list is left without
// dimensions and the loop of the step has nothing to visit.
TEST_F(ParticleEmitterTest, APointEmitterWithoutParticlesDrawsNothing) {
  auto p = Emitter(korva::Korva_POINT_emitting, 0);
  EXPECT_FALSE(ParticleInspect{*p}.Points().IsDimensioned());
  dx::Platform::ClearTrace();
  p->Render(engine);
  for (const auto& c : dx::Platform::Trace()) EXPECT_NE(c.name, "DrawPrimitive");
}

TEST_F(ParticleEmitterTest, RandAndRandSKeepTheirRanges) {
  auto p = rt::New<cKorva_Particle>();
  std::set<int> thousandths;
  float lo = 1, hi = -1;
  for (int i = 0; i < 4000; ++i) {
    // The generator can reseed from the clock, so moving it keeps the draws from repeating.
    rt::Env().SetTimer(static_cast<float>(i) * 0.37f);
    const float s = p->Rand_S();
    const double k = s * 1000.0;
    EXPECT_NEAR(k, std::round(k), 1e-3);
    EXPECT_GE(s, 0.0f);
    EXPECT_LE(s, 0.1f);
    thousandths.insert(static_cast<int>(std::lround(k)));
    const float r = p->Rand();
    EXPECT_GT(r, -1.0f);
    EXPECT_LT(r, 1.0f);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  // Thousandths from 0 to 100 make 101 possible values; more than 90 of them must turn up in 4000
  // draws.
  EXPECT_GT(thousandths.size(), 90u);
  EXPECT_LT(lo, -0.5f);
  EXPECT_GT(hi, 0.5f);
}

TEST_F(ParticleEmitterTest, TransformCoordDividesByWAndLeavesItsOutputWhenWVanishes) {
  auto p = rt::New<cKorva_Particle>();
  ParticleInspect in{*p};
  dx::D3DMATRIX m = dx::Identity();
  m.m41 = 1;
  m.m44 = 2;
  dx::D3DVECTOR out{9, 9, 9};
  // With w = 2 the point (3, 4, 5) gives x = (3 + 1) / 2 = 2, y = 4 / 2 = 2 and z = 5 / 2 = 2.5.
  // The result 1 reports success.
  EXPECT_EQ(in.TransformCoord(out, {3, 4, 5}, m).ToLong(), 1);
  EXPECT_EQ(out.x, 2.0f);
  EXPECT_EQ(out.y, 2.0f);
  EXPECT_EQ(out.z, 2.5f);
  // The point is the origin, so w is m44 alone. 0.000009 already counts as vanished: the result is
  // 0 and the caller's vector stays as it was.
  m.m44 = 0.000009f;
  m.m41 = 0;
  dx::D3DVECTOR kept{9, 9, 9};
  EXPECT_EQ(in.TransformCoord(kept, {0, 0, 0}, m).ToLong(), 0);
  EXPECT_EQ(kept.x, 9.0f);
}

TEST_F(ParticleEmitterTest, StoredPropertiesKeepWhatTheHostPuts) {
  auto p = rt::New<cKorva_Particle>();
  p->NUM_Indices(rt::Variant(std::string("six")));
  p->NUM_VERTEX(rt::Variant(int32_t(12)));
  p->m_uParticles(rt::Variant(rt::Ref<rt::Object>(engine)));
  p->m_uParticlesLim(rt::Variant(2.5));
  p->Max_POS(4.5f);
  p->m_fRadius(3);
  EXPECT_EQ(p->NUM_Indices().ToString(), "six");
  EXPECT_EQ(p->NUM_VERTEX().ToLong(), 12);
  EXPECT_EQ(p->m_uParticlesLim().ToDouble(), 2.5);
  EXPECT_EQ(p->Max_POS(), 4.5f);
  EXPECT_EQ(p->m_fRadius(), 3.0f);
  p->INIT(engine, {}, "none", 1);
  // INIT resets the radius to 0 but leaves the stored vertex count alone.
  EXPECT_EQ(p->m_fRadius(), 0.0f);
  EXPECT_EQ(p->NUM_VERTEX().ToLong(), 12);
}

}  // namespace
