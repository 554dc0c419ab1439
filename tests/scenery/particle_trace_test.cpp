// The exact device-call sequence of one Render per style, and what a Render that fails part-way
// hands back to the host's frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "particle_support.hpp"

namespace {

using namespace particletest;
using korva::Particle_Burst;
using korva::Particle_Flake;
using korva::Particle_Point;
using rendertest::ErrorOf;
using rendertest::RS;
using rendertest::Surface;
using rendertest::TEX;
using rendertest::TSS;

// Expected calls go through the same ToString as the recorded ones, so a comparison of texts
// checks the name, the order and the value of every argument at once.
std::string Call(const std::string& name, std::vector<double> args) { return dx::DeviceCall{name, args}.ToString(); }

void Push(std::vector<double>& a, const dx::D3DCOLORVALUE& c) { a.insert(a.end(), {c.r, c.g, c.b, c.a}); }

// Flattens a material in the order the trace lists it: diffuse, ambient, specular and emissive as
// r, g, b, a, then power, 17 numbers in all. Swapping two pushes would break every expected
// SetMaterial text.
std::string Mat(const dx::D3DMATERIAL7& m) {
  std::vector<double> a;
  Push(a, m.diffuse);
  Push(a, m.ambient);
  Push(a, m.specular);
  Push(a, m.emissive);
  a.push_back(m.power);
  return Call("SetMaterial", a);
}
// Sets diffuse and ambient alone; specular, emissive and power keep the defaults of a fresh
// D3DMATERIAL7.
std::string ColourMaterial(float r, float g, float b, float alpha) {
  dx::D3DMATERIAL7 m;
  m.diffuse = m.ambient = {r, g, b, alpha};
  return Mat(m);
}

std::string Light(int index, const dx::D3DLIGHT7& l) {
  std::vector<double> a{double(index), double(l.dltType)};
  Push(a, l.diffuse);
  Push(a, l.specular);
  Push(a, l.ambient);
  a.insert(a.end(), {l.position.x, l.position.y, l.position.z, l.direction.x, l.direction.y, l.direction.z, l.range,
                     l.falloff, l.attenuation0, l.attenuation1, l.attenuation2, l.theta, l.phi});
  return Call("SetLight", a);
}

// Reads the matrix as 16 floats in a row starting at m11, so it relies on D3DMATRIX being stored
// row by row without gaps. The state takes args[0], which puts element i at args[i + 1].
std::string Transform(int state, const dx::D3DMATRIX& m) {
  const float* f = &m.m11;
  std::vector<double> a{double(state)};
  for (int i = 0; i < 16; ++i) a.push_back(f[i]);
  return Call("SetTransform", a);
}
const dx::D3DMATRIX kIdentity = dx::Identity();
// Built from kIdentity, which must stay defined above it: constants at namespace scope are
// initialised in the order they appear in a file.
const std::string kClearWorld = Transform(1, kIdentity);
const std::string kDraw = Call("DrawPrimitive", {5, 0x1E2, 4, 0});

// A particle's world transform is written as where it places the quad: its translation row.
std::string Placed(float x, float y, float z) {
  // Five significant digits hide float noise: 19.99996 prints as 20. Scale and turn are left out
  // here, so a wrong billboard size would pass any test that compares only placements.
  char buf[96];
  std::snprintf(buf, sizeof buf, "World(%.5g, %.5g, %.5g)", x, y, z);
  return buf;
}

// The whole trace as texts, with each non-identity world transform shown by its placement.
Seq Trace() {
  Seq out;
  for (const auto& c : dx::Platform::Trace()) {
    // Only a full match with the identity text counts as a cleared world. A turned quad at the
    // origin therefore still shows as World(0, 0, 0), which the snow test depends on.
    if (c.name == "SetTransform" && c.args[0] == 1 && c.ToString() != kClearWorld) {
      // m41, m42 and m43 are elements 12, 13 and 14 of the matrix; with the state in args[0] they
      // land at 13, 14 and 15.
      out.push_back(Placed(float(c.args[13]), float(c.args[14]), float(c.args[15])));
    } else {
      out.push_back(c.ToString());
    }
  }
  return out;
}

// With both factors ONE the quad's colour is added to what is already in the frame. The passes
// that use this change the blend factors, so each must either hand them back or be known to leave
// ONE / ONE.
Seq Additive() {
  return {RS(ABLEND, -1), RS(AMBIENT, 0), RS(SRCBLEND, ONE), RS(DESTBLEND, ONE), RS(DITHER, 1), RS(SPECULAR, 0)};
}
// Touches neither LIGHTING nor the two blend factors. That is why a pass that ends with these
// defaults can still leave ONE / ONE behind, and why lighting stays off until something else turns
// it on.
Seq DefaultRenderState() {
  return {TSS(0, 2, 2),  TSS(0, 3, 0),   TSS(0, 1, 4),     TSS(0, 4, 2),  TSS(0, 5, 2),    TSS(0, 17, 2),
          TSS(0, 16, 2), RS(DITHER, -1), RS(ALPHATEST, 0), RS(ABLEND, 0), RS(SPECULAR, 0), RS(ZWRITE, -1)};
}
Seq DefaultMaterial() {
  dx::D3DMATERIAL7 m;
  m.diffuse = m.ambient = {1, 1, 1, 0};
  m.power = 1;
  return {Mat(m), RS(AMBIENT, -1)};
}
// The default states that follow this in the expected traces write the same five stage states
// again, so stage 0 does not stay disabled after the pass.
Seq DisableStage0() { return {TSS(0, 2, 1), TSS(0, 1, 1), TSS(0, 3, 1), TSS(0, 5, 1), TSS(0, 4, 1)}; }

// The last step of a Render that succeeds. It also turns lighting back on, which the point and
// fire steps leave off. Position and light index come from the emitter itself, so the emitter must
// already be set up.
Seq SpotLight(ParticleInspect in) {
  dx::D3DLIGHT7 l;
  l.dltType = 2;
  l.diffuse = l.specular = l.ambient = {1, 1, 1, 1};
  l.position = in.p.GetPosition();
  l.direction = {-1, -1, 0};
  l.range = 0;
  l.falloff = 100;
  l.attenuation0 = 1;
  l.attenuation1 = 1;
  l.attenuation2 = 0;
  l.theta = 0.8f;
  l.phi = 1.0f;
  return {Light(in.LightIndex(), l), Call("LightEnable", {double(in.LightIndex()), -1}), RS(LIGHTING, -1)};
}

// The point step over records 1 to n, read after the step (a spark is drawn where it moved to).
Seq PointStep(const Surface& tex, rt::Array<Particle_Point>& pts, int n) {
  Seq s = Seq{TEX(0, tex)} + Additive() + Seq{RS(LIGHTING, 0), RS(ZWRITE, 0)};
  // Sparks count from 1, unlike the bursts and flakes, which these tests read from 0. An emitter
  // of 3 uses records 1, 2 and 3, and its array must reach index 3.
  for (int i = 1; i <= n; ++i) {
    const Particle_Point& p = pts(i);
    s = s + Seq{kClearWorld, Placed(p.Position.x, p.Position.y, p.Position.z), ColourMaterial(1, 0.5f, 0.25f, p.Life),
                kDraw};
  }
  return s + Seq{kClearWorld} + DefaultMaterial() + DefaultRenderState() + Seq{RS(ZWRITE, -1)};
}

// The three states are read before any is changed, since the closing writes these values back. The
// view is saved and then replaced by the identity, as is the world, so the quads' corners are
// taken as view-space positions and need no transform per particle. Only the destination factor
// differs between styles.
Seq ViewPassOpen(const Surface& tex, int dest) {
  return {Call("GetRenderState", {ZWRITE}),
          Call("GetRenderState", {SRCBLEND}),
          Call("GetRenderState", {DESTBLEND}),
          RS(ABLEND, -1),
          RS(SRCBLEND, ONE),
          RS(DESTBLEND, dest),
          RS(LIGHTING, 0),
          RS(ZWRITE, 0),
          Call("GetTransform", {2}),
          Transform(2, kIdentity),
          Transform(1, kIdentity),
          TEX(0, tex)};
}
// The view comes back first, then the states. Blending off and lighting on are fixed values, not
// saved ones; only z-writes and the two blend factors return to what the opening read.
Seq ViewPassClose(const dx::D3DMATRIX& view, int32_t z, int32_t s, int32_t d) {
  return Seq{Transform(2, view), RS(ABLEND, 0), RS(LIGHTING, -1), RS(ZWRITE, z), RS(SRCBLEND, s), RS(DESTBLEND, d)};
}

class ParticleTraceTest : public ParticleFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because it provides the device used below and opens the
    // scene.
    ParticleFixture::SetUp();
    // A host view that is not the identity, and host states the passes must hand back.
    host = dx::Identity();
    host.m41 = 3;
    host.m42 = -2;
    host.m43 = 40;
    dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, host);
  }
  // A Render with an empty trace before it.
  void RenderTraced(cKorva_Particle& p) {
    dx::Platform::ClearTrace();
    p.Render(engine);
  }
  dx::D3DMATRIX host;
};

TEST_F(ParticleTraceTest, PointEmitterSetsItsStatesOnceAndAMaterialPerSpark) {
  auto p = Emitter(korva::Korva_POINT_emitting, 3);
  ParticleInspect in{*p};
  RenderTraced(*p);
  // The expected sequence is built after the Render because sparks are drawn where they have moved
  // to; positions read earlier would not match.
  EXPECT_EQ(Trace(), PointStep(p->pTexture(), in.Points(), 3) + SpotLight(in));
}

TEST_F(ParticleTraceTest, ExplosionDrawsBeforeItMovesAndGivesBackTheHostBlends) {
  auto p = Emitter(korva::Korva_EXPLOSION, 3);
  ParticleInspect in{*p};
  dev->SetRenderState(SRCBLEND, 5);
  dev->SetRenderState(DESTBLEND, 6);
  Seq draws;
  // Positions are taken before the Render, since a burst is drawn first and moved afterwards. No
  // world clear is expected between bursts, unlike in the fire step.
  for (int i = 0; i < 3; ++i) draws = draws + Seq{Placed(in.Bursts()(i).X, in.Bursts()(i).Y, in.Bursts()(i).Z), kDraw};
  RenderTraced(*p);
  Seq expected =
      Seq{Call("GetRenderState", {SRCBLEND}), Call("GetRenderState", {DESTBLEND}), TEX(0, p->pTexture())} + Additive() +
      Seq{RS(LIGHTING, 0), RS(ZWRITE, 0)} + draws + Seq{RS(ZWRITE, -1), kClearWorld} + DefaultMaterial() +
      Seq{RS(ABLEND, 0), RS(LIGHTING, -1), RS(ZWRITE, -1), RS(DITHER, -1), RS(SRCBLEND, 5), RS(DESTBLEND, 6)} +
      SpotLight(in);
  EXPECT_EQ(Trace(), expected);
}

TEST_F(ParticleTraceTest, FireClearsTheWorldPerParticleAndLeavesOneOne) {
  auto p = Emitter(korva::Korva_FIRE, 3);
  ParticleInspect in{*p};
  Seq draws;
  for (int i = 0; i < 3; ++i)
    draws = draws + Seq{kClearWorld, Placed(in.Bursts()(i).X, in.Bursts()(i).Y, in.Bursts()(i).Z), kDraw};
  RenderTraced(*p);
  // The blend factors are written twice, once with the additive states and once more by the fire
  // step. Nothing reads the old ones beforehand, so there is nothing to give back and ONE / ONE
  // outlasts the frame.
  Seq expected = Seq{TEX(0, p->pTexture())} + Additive() +
                 Seq{RS(LIGHTING, 0), RS(ZWRITE, 0), RS(SRCBLEND, ONE), RS(DESTBLEND, ONE)} + draws +
                 Seq{RS(ZWRITE, -1), kClearWorld} + DefaultMaterial() + DefaultRenderState() + SpotLight(in);
  EXPECT_EQ(Trace(), expected);
  EXPECT_EQ(dev->GetRenderState(SRCBLEND), ONE);
  EXPECT_EQ(dev->GetRenderState(DESTBLEND), ONE);
}

// Snow runs the view-space pass, then the point step over the zeroed sparks its set-up sized:
// they never move from the world origin and draw, orange with alpha 0, the square the last
// flake left in the shared quad (view-space corners taken as the spark's own space).
TEST_F(ParticleTraceTest, SnowRunsTheViewPassThenThePointStepOverItsZeroedSparks) {
  auto p = Emitter(korva::Korva_SNOW, 2);
  ParticleInspect in{*p};
  dev->SetRenderState(ZWRITE, 0);
  dev->SetRenderState(SRCBLEND, 5);
  RenderTraced(*p);
  const Surface tex = p->pTexture();
  // The view pass hands back z-writes 0, source 5 and the untouched destination 1. These hold only
  // briefly: the defaults turn z-writes on again and the point step sets both blends to ONE.
  Seq expected = ViewPassOpen(tex, ONE) + Seq{kDraw, kDraw} + ViewPassClose(host, 0, 5, 1) + DisableStage0() +
                 DefaultRenderState() + PointStep(tex, in.Points(), 2) + SpotLight(in);
  EXPECT_EQ(Trace(), expected);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(in.Points()(i).Position.x, 0.0f);
    EXPECT_EQ(in.Points()(i).Life, 0.0f);
  }
}

TEST_F(ParticleTraceTest, SmokeSetsTheEngineDefaultsFirstAndDrawsEachPuffTwice) {
  auto p = Emitter(korva::Korva_SMOKE, 2);
  ParticleInspect in{*p};
  RenderTraced(*p);
  // The defaults run before the pass saves its states, so the z-write value saved and handed back
  // is -1 whatever the host had. Two puffs drawn twice give the four draws.
  Seq expected = DefaultRenderState() + DefaultMaterial() + ViewPassOpen(p->pTexture(), INVSRCCOLOR) +
                 Seq{kDraw, kDraw, kDraw, kDraw} + ViewPassClose(host, -1, ONE, 1) + DisableStage0() +
                 DefaultRenderState() + SpotLight(in);
  EXPECT_EQ(Trace(), expected);
}

TEST_F(ParticleTraceTest, FountainRunsTheViewPassWithOneOne) {
  auto p = Emitter(korva::Korva_FONTAIN, 2);
  ParticleInspect in{*p};
  RenderTraced(*p);
  Seq expected = DefaultRenderState() + ViewPassOpen(p->pTexture(), ONE) + Seq{kDraw, kDraw} +
                 ViewPassClose(host, -1, ONE, 1) + DisableStage0() + DefaultRenderState() + SpotLight(in);
  EXPECT_EQ(Trace(), expected);
}

TEST_F(ParticleTraceTest, DriftIsLitWithAMaterialPerParticleAndKeepsOneOne) {
  auto p = Emitter(static_cast<korva::Korva_PARTICLE_STYLE>(0), 2);
  ParticleInspect in{*p};
  RenderTraced(*p);
  const Surface tex = p->pTexture();
  Seq draws;
  for (int i = 0; i < 2; ++i) {
    const Particle_Flake& f = in.Drift()(i);
    // Worked out in double and narrowed once, so that the text agrees digit for digit. An Age of
    // 250 gives 500 - 0.5 = 499.5.
    draws = draws + Seq{ColourMaterial(f.R, f.G, f.B, static_cast<float>(500.0 - f.Age / 500.0)), kDraw};
  }
  // Lighting and z-writes are switched on with 1 here, where other steps use -1. Both mean true,
  // but the texts differ, so the values cannot be interchanged. Only the view is saved and
  // restored; the blends are not.
  Seq expected = Seq{TEX(0, tex)} + Additive() +
                 Seq{RS(LIGHTING, 1),           RS(ZWRITE, 0),           RS(SRCBLEND, ONE),       RS(DESTBLEND, ONE),
                     Call("GetTransform", {2}), Transform(2, kIdentity), Transform(1, kIdentity), TEX(0, tex)} +
                 draws + Seq{Transform(2, host), RS(ZWRITE, 1), kClearWorld} + DefaultMaterial() +
                 DefaultRenderState() + SpotLight(in);
  EXPECT_EQ(Trace(), expected);
  EXPECT_EQ(dev->GetRenderState(SRCBLEND), ONE);
}

// The world transform of a billboard is the engine's scale, turn and move: the quad turned by
// the camera yaw in degrees minus 90, scaled by the style (fire 8, 4, 8 times the size).
TEST_F(ParticleTraceTest, WorldBillboardsTurnTowardsTheCameraAndScaleByStyle) {
  engine->CAM_angleDEGRE(rt::Variant(30.0));
  struct Case {
    korva::Korva_PARTICLE_STYLE style;
    double sx, sy;
  };
  // At size 1.5 the explosion keeps 1.5 on each axis, while fire becomes 8 * 1.5 = 12 wide and 4 *
  // 1.5 = 6 high.
  for (const Case& c : {Case{korva::Korva_EXPLOSION, 1.5, 1.5}, Case{korva::Korva_FIRE, 12, 6}}) {
    SCOPED_TRACE(c.style);
    auto p = Emitter(c.style, 1, {0, 0, 20}, 1.5f);
    // A copy, not a reference: the Render moves the burst after drawing it, and the check needs
    // the position it was drawn at.
    const Particle_Burst b = ParticleInspect{*p}.Bursts()(0);
    RenderTraced(*p);
    std::vector<dx::DeviceCall> worlds;
    for (const auto& call : dx::Platform::Trace())
      if (call.name == "SetTransform" && call.args[0] == 1 && call.ToString() != kClearWorld) worlds.push_back(call);
    ASSERT_EQ(worlds.size(), 1u);
    // The engine builds the expected matrix itself, with a turn of 30 - 90 = -60 degrees, and it
    // is read back from the device. All 16 numbers are then compared, not just the placement.
    engine->OBJECT_Scale_Rotate_MOV(c.sx, c.sy, c.sx, 0.0, 30.0 - 90.0, 0.0, b.X, b.Y, b.Z);
    dx::D3DMATRIX expected;
    dev->GetTransform(dx::D3DTRANSFORMSTATE_WORLD, expected);
    EXPECT_EQ(worlds[0].ToString(), Transform(1, expected));
  }
}

// --- a Render that fails part-way ------------------------------------------------------------

class FailingRenderTest : public ParticleTraceTest {
 public:
  // Public because the case lambdas call it through a FailingRenderTest reference, from where the
  // fixture's protected Emitter is out of reach.
  rt::Ref<cKorva_Particle> Make(korva::Korva_PARTICLE_STYLE s, int16_t n, dx::D3DVECTOR pos = {0, 0, 20},
                                int16_t power = 1) {
    return Emitter(s, n, pos, 1.0f, "none", 0, 200, 200, power);
  }
};

struct FailingCase {
  const char* name;
  std::function<rt::Ref<cKorva_Particle>(FailingRenderTest&)> make;
  // Run-time error numbers: 9 is subscript out of range, 11 is division by zero.
  int error;
  int zwrite;           // snow hands back the host's 0; smoke and fountain save the engine
                        // default their pre-steps set; the other closings turn z-writes on
  bool blendsRestored;  // point, fire and drift leave ONE / ONE as after a frame
};

TEST_F(FailingRenderTest, HandsBackViewZWritesAndBlendsBeforeTheErrorReachesTheHost) {
  using korva::Korva_PARTICLE_STYLE;
  // Raises the count without a new INIT, so the arrays keep their old size. A count of 3 becomes
  // 5, and the loop draws the particles that exist before it runs off the end with error 9.
  const auto raised = [](rt::Ref<cKorva_Particle> p) {
    p->Num_PARTICLE(static_cast<int16_t>(p->Num_PARTICLE() + 2));
    return p;
  };
  const std::vector<FailingCase> cases = {
      {"unknown style", [](auto& t) { return t.Make(static_cast<Korva_PARTICLE_STYLE>(1234), 3); }, 9, -1, false},
      {"point count raised", [&](auto& t) { return raised(t.Make(korva::Korva_POINT_emitting, 3)); }, 9, -1, false},
      {"explosion count raised", [&](auto& t) { return raised(t.Make(korva::Korva_EXPLOSION, 3)); }, 9, -1, true},
      {"fire count raised", [&](auto& t) { return raised(t.Make(korva::Korva_FIRE, 3)); }, 9, -1, false},
      {"snow count raised", [&](auto& t) { return raised(t.Make(korva::Korva_SNOW, 3)); }, 9, 0, true},
      {"smoke count raised", [&](auto& t) { return raised(t.Make(korva::Korva_SMOKE, 3)); }, 9, -1, true},
      {"fountain count raised", [&](auto& t) { return raised(t.Make(korva::Korva_FONTAIN, 3)); }, 9, -1, true},
      {"drift count raised", [&](auto& t) { return raised(t.Make(static_cast<Korva_PARTICLE_STYLE>(0), 3)); }, 9, -1,
       false},
      {"point emitter switched to smoke",
       [](auto& t) {
         auto p = t.Make(korva::Korva_POINT_emitting, 3);
         // INIT prepared the records of a point emitter only, so the smoke step finds no puffs to
         // work on and raises error 9.
         p->PARTICLE_FX(korva::Korva_SMOKE);
         return p;
       },
       9, -1, true},
      {"fountain of power 0 restarting below the ground",
       [](auto& t) {
         // A height of -10 is under the ground at 0, so a drop has to restart within this first
         // Render, and the power of 0 then ends in a division by zero.
         return t.Make(korva::Korva_FONTAIN, 3, {0, -10, 20}, 0);
       },
       11, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = c.make(*this);
    // Set again for every case and after the emitter is made, because the case before may have
    // left ONE / ONE and z-writes on.
    dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, host);
    dev->SetRenderState(ZWRITE, 0);
    dev->SetRenderState(SRCBLEND, 5);
    dev->SetRenderState(DESTBLEND, 6);
    dx::Platform::ClearTrace();
    EXPECT_EQ(ErrorOf([&] { p->Render(engine); }), c.error);
    EXPECT_TRUE(SameMatrix(View(), host));
    EXPECT_EQ(dev->GetRenderState(ZWRITE), c.zwrite);
    EXPECT_EQ(dev->GetRenderState(ABLEND), 0);
    EXPECT_EQ(dev->GetRenderState(SRCBLEND), c.blendsRestored ? 5 : ONE);
    EXPECT_EQ(dev->GetRenderState(DESTBLEND), c.blendsRestored ? 6 : ONE);
    // The spot light is not set in a failed call.
    for (const auto& call : dx::Platform::Trace()) EXPECT_NE(call.name, "SetLight");
  }
}

// The restore is the pass's own closing, in its order, right after the last particle drawn.
TEST_F(FailingRenderTest, TheViewPassClosesRightAfterTheLastParticleItDrew) {
  auto p = Make(korva::Korva_SNOW, 2);
  // Two flakes exist, at 0 and 1, so the third turn of the loop fails after exactly two draws.
  p->Num_PARTICLE(3);
  dev->SetRenderState(ZWRITE, 0);
  dx::Platform::ClearTrace();
  EXPECT_EQ(ErrorOf([&] { p->Render(engine); }), 9);
  Seq t = Trace();
  // Guards the iterator arithmetic below. The eight calls are the two draws plus the six of the
  // closing; as they end the trace, neither the default states, the point step nor the light may
  // follow a failure.
  ASSERT_GE(t.size(), 8u);
  Seq tail(t.end() - 8, t.end());
  EXPECT_EQ(tail, (Seq{kDraw, kDraw} + ViewPassClose(host, 0, ONE, 1)));
}

}  // namespace
