// The waypoint agent: its trajectory against values worked out by hand in 32-bit floats, the
// node capture distance, the route order, the angle wrap on huge and non-finite headings,
// distances beyond the 16-bit range, and its path drawn as a line of small cubes.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "landscape_support.hpp"
#include "platform/runtime/Numeric.hpp"
#include "scenery/cKorva_AI.hpp"

namespace {

using namespace scenerytest;
using korva::cKorva_AI;

struct StepState {
  int step;
  float x, z, heading, speed;
  int target;
  float cx, cz, radius;
};

// From (0, 0) toward (0, -100), then (0, 0), then (60, -40), with the default parameters:
// every value computed step by step with each store rounded to a 32-bit float.
const std::vector<StepState> kTrajectory = {
    {1, -0.0899625048f, -1.79775047f, -0.0500000007f, 1.79999995f, 0, -30.276907f, 1.51506793f, 30.3147907f},
    {2, -0.0899625048f, -3.89775038f, 0, 2.0999999f, 0, 36.2877846f, -1.79779875f, 36.3777466f},
    {3, 0.0299874954f, -6.29475069f, 0.0500000007f, 2.39999986f, 0, 42.2977066f, -1.77665544f, 42.4407043f},
    {4, 0.0299874954f, -8.99475098f, 0, 2.69999981f, 0, -48.4736748f, -6.29481506f, 48.5036621f},
    {10, -0.14993751f, -31.4812527f, 0, 4.5f, 0, 84.7314682f, -26.9813652f, 84.8814087f},
    {25, -5.60406113f, -131.11586f, -0.25f, 7.68000126f, 1, -154.67807f, -85.1248093f, 155.818024f},
    {50, -138.099167f, -238.651337f, -1.49999964f, 6.92999601f, 1, -141.136703f, -97.8527985f, 140.660706f},
    {100, -241.268677f, 43.8302345f, 2.28318262f, 8, 1, -141.642776f, -83.7581635f, 161.679062f},
    {200, 225.651718f, 167.040329f, -2.3999989f, 6.67998695f, 2, 130.167267f, 70.5163269f, 135.608047f},
    {300, 87.5705338f, -203.524918f, -0.600000203f, 5.32996798f, 0, 1.17614579f, -137.961533f, 108.324234f},
};

TEST(Agent, TrajectoryComputedInSingles) {
  auto ai = rt::New<cKorva_AI>();
  ai->INIT_Ai(V(0, 7, 0), V(0, 0, -100));
  ai->AI_Add_Target(V(60, 9, -40));
  size_t next = 0;
  for (int step = 1; step <= 300 && next < kTrajectory.size(); ++step) {
    ai->Update_AI();
    const StepState& w = kTrajectory[next];
    if (step != w.step) continue;
    ++next;
    // Bit-exact in the first steps; later, last-place differences of sin and cos may add up.
    const float tol = step <= 10 ? 1e-6f : 2e-3f;
    EXPECT_NEAR(ai->PositionX(), w.x, tol * std::max(1.0f, std::fabs(w.x))) << step;
    EXPECT_NEAR(ai->PositionZ(), w.z, tol * std::max(1.0f, std::fabs(w.z))) << step;
    EXPECT_NEAR(ai->HeadingValue(), w.heading, tol) << step;
    EXPECT_NEAR(ai->SpeedValue(), w.speed, tol * 8) << step;
    EXPECT_EQ(ai->Target(), w.target) << step;
    EXPECT_NEAR(ai->CircleXValue(), w.cx, tol * std::max(1.0f, std::fabs(w.cx))) << step;
    EXPECT_NEAR(ai->CircleZValue(), w.cz, tol * std::max(1.0f, std::fabs(w.cz))) << step;
    EXPECT_NEAR(ai->CircleRadiusValue(), w.radius, tol * w.radius) << step;
  }
  EXPECT_EQ(next, kTrajectory.size());
}

// The run time's Round(x, n) that GetAngle_DEG uses: halves go to the even neighbour.
TEST(Agent, RoundToDecimals) {
  struct Case {
    double x;
    int n;
    double want;
  };
  const std::vector<Case> cases = {{2.5, 0, 2},       {3.5, 0, 4},          {-2.5, 0, -2},
                                   {0.125, 2, 0.12},  {0.375, 2, 0.38},     {-2.86478925, 4, -2.8648},
                                   {1e300, 4, 1e300}, {123.456, 1, 123.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(rt::Round(c.x, c.n), c.want) << c.x << " " << c.n;
  EXPECT_EQ(ErrorOf([] { rt::Round(1, -1); }), 5);
}

TEST(Agent, LocationAngleAndNodes) {
  auto ai = rt::New<cKorva_AI>();
  ai->INIT_Ai(V(0, 0, 0), V(0, 0, -100));
  ai->Update_AI();
  EXPECT_FLOAT_EQ(ai->GetAngle_DEG(), -2.8648f);  // -0.05 * 180 / 3.14159 to 4 decimals
  // Turn_Radius away with the cosine on x and the sine on z.
  const auto loc = ai->Get_location();
  EXPECT_FLOAT_EQ(loc.x, static_cast<float>(ai->PositionX() + 5 * std::cos(-0.05)));
  EXPECT_EQ(loc.y, 0.0f);
  EXPECT_FLOAT_EQ(loc.z, static_cast<float>(ai->PositionZ() - 5 * std::sin(-0.05)));
  const auto n0 = ai->GetNodePOS(0), n1 = ai->GetNodePOS(1.4);
  EXPECT_EQ(n0.x, 0.0f);
  EXPECT_EQ(n0.y, -100.0f);  // a node keeps its z in the vector's y
  EXPECT_EQ(n0.z, 0.0f);
  EXPECT_EQ(n1.x + n1.y + n1.z, 0.0f);
  EXPECT_EQ(ErrorOf([&] { ai->GetNodePOS(2); }), 9);
  ai->AI_Add_Target(V(3, 4, 5));
  EXPECT_EQ(ai->GetNodePOS(2).y, 5.0f);
  EXPECT_EQ(ai->GetNodePOS(0).y, -100.0f);
}

TEST(Agent, BeforeInitialisation) {
  auto ai = rt::New<cKorva_AI>();
  EXPECT_EQ(ErrorOf([&] { ai->Update_AI(); }), 9);
  EXPECT_EQ(ErrorOf([&] { ai->AI_Add_Target(V(1, 0, 1)); }), 9);
  EXPECT_EQ(ErrorOf([&] { ai->GetNodePOS(0); }), 9);
  EXPECT_EQ(ErrorOf([&] { ai->INIT_Ai(V(0, 0, 0), V(1, 0, 1), 0.3f, 1.5f, 8, -4, 0.03f, 40000.0f); }), 6);
}

// A node is taken when its distance, rounded half to even, is below Turn_Radius + 1.
TEST(Agent, NodeCaptureDistance) {
  struct Case {
    float radius, distance;
    bool taken;
  };
  const std::vector<Case> cases = {{5, 5.4f, true}, {5, 5.5f, false}, {4, 4.5f, true}, {4, 5.5f, false}, {0, 0.5f, true}};
  for (const auto& c : cases) {
    auto ai = rt::New<cKorva_AI>();
    ai->INIT_Ai(V(0, 0, 0), V(0, 0, -c.distance), 0.3f, 0, 8, -4, 0.03f, c.radius);
    ai->Update_AI();
    EXPECT_EQ(ai->Target(), c.taken ? 1 : 0) << c.radius << " " << c.distance;
  }
}

TEST(Agent, RouteAndSteering) {
  // After the first node the agent heads for (0, 0) before any node added later.
  auto ai = rt::New<cKorva_AI>();
  ai->INIT_Ai(V(0, 0, 0), V(0, 0, 3));  // taken at once
  ai->AI_Add_Target(V(50, 0, 50));
  ai->Update_AI();
  EXPECT_EQ(ai->Target(), 1);
  // A node level with the agent in z aims at heading 0 whatever its x: diff 0 turns negative.
  auto level = rt::New<cKorva_AI>();
  level->INIT_Ai(V(0, 0, 0), V(100, 0, 0));
  level->Update_AI();
  EXPECT_FLOAT_EQ(level->HeadingValue(), -0.05f);
  // A node behind slows the agent by BrakeSpeed a step, down to Min_Speed: it ends reversing.
  auto back = rt::New<cKorva_AI>();
  back->INIT_Ai(V(0, 0, 0), V(0, 0, 100), 0.3f, 0.5f, 8, -0.2f, 0.2f);
  back->Update_AI();
  EXPECT_FLOAT_EQ(back->SpeedValue(), 0.3f);
  for (int i = 0; i < 5; ++i) back->Update_AI();
  EXPECT_FLOAT_EQ(back->SpeedValue(), -0.2f);
  // Speed 0: the turning circle has radius 0 and never brakes.
  auto still = rt::New<cKorva_AI>();
  still->INIT_Ai(V(0, 0, 0), V(0, 0, -100), 0.3f, 0);
  still->Update_AI();
  EXPECT_EQ(still->CircleRadiusValue(), 0.0f);
  EXPECT_FLOAT_EQ(still->SpeedValue(), 0.3f);
}

// Distances far beyond 32767 (worlds as wide as the far plane) steer as any other.
TEST(Agent, WideWorldsDoNotOverflow) {
  auto ai = rt::New<cKorva_AI>();
  ai->INIT_Ai(V(0, 0, 0), V(0, 0, -29000));
  ai->AI_Add_Target(V(40000, 0, 0));
  for (int i = 0; i < 20; ++i) ai->Update_AI();
  EXPECT_EQ(ai->Target(), 0);
  EXPECT_FLOAT_EQ(ai->SpeedValue(), 7.5f);  // 1.5 + 20 * 0.3
  auto far = rt::New<cKorva_AI>();
  far->INIT_Ai(V(50000, 0, 50000), V(-50000, 0, -50000));
  EXPECT_EQ(ErrorOf([&] { far->Update_AI(); }), 0);
}

// The angle wrap ends on any heading: a huge one is reduced once, a non-finite one raises 6,
// and a few turns off range wrap exactly as one turn at a time.
TEST(Agent, AngleWrapAlwaysEnds) {
  auto run = [](float turnRatio, int steps) {
    auto ai = rt::New<cKorva_AI>();
    ai->INIT_Ai(V(0, 0, 0), V(0, 0, -100), 0.3f, 0, 8, -4, 0.03f, 5, turnRatio);
    for (int i = 0; i < steps; ++i) ai->Update_AI();
    return ai;
  };
  // One step of TurnRatio 20 leaves Heading -20; the next wraps it by three turns of 6.28318.
  auto a = run(20, 2);
  const float wrapped = static_cast<float>(static_cast<float>(static_cast<float>(-20 + 6.28318) + 6.28318) + 6.28318);
  EXPECT_FLOAT_EQ(a->HeadingValue(), static_cast<float>(wrapped + (a->HeadingValue() > wrapped ? 20 : -20)));
  auto huge = run(1e30f, 2);
  EXPECT_TRUE(std::isfinite(huge->HeadingValue()));
  // A turn that leaves the float range, or one that is not a number, fails the step with 6.
  for (float ratio : {3e38f, std::numeric_limits<float>::quiet_NaN()}) {
    auto bad = rt::New<cKorva_AI>();
    bad->INIT_Ai(V(0, 0, 0), V(0, 0, -100), 0.3f, 0, 8, -4, 0.03f, 5, ratio);
    EXPECT_EQ(ErrorOf([&] { bad->Update_AI(); }), 6) << ratio;
    EXPECT_EQ(ErrorOf([&] { bad->Update_AI(); }), 6) << ratio;
  }
}

class AgentPicture : public SceneryFixture {};

TEST_F(AgentPicture, PathAsALineOfCubes) {
  Open(320, 240);
  auto ai = rt::New<cKorva_AI>();
  ai->INIT_Ai(V(0, 0, 0), V(0, 0, -100));
  ai->AI_Add_Target(V(80, 0, -60));
  ai->AI_Add_Target(V(-60, 0, 40));
  rt::Array<dx::D3DVERTEX> cube;
  engine->CreateCubeEX(cube, V(6, 6, 6));
  LookAt(V(0, 900, 1), V(0, 0, 0));  // from above
  Clear(0xFF102030);
  dev->BeginScene();
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 300; ++i) {
    ai->Update_AI();
    lo = std::min({lo, ai->PositionX(), ai->PositionZ()});
    hi = std::max({hi, ai->PositionX(), ai->PositionZ()});
    engine->OBJECT_Scale_MOV(1, 1, 1, ai->PositionX(), 0, ai->PositionZ());
    dev->DrawPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_VERTEX, cube, 24, 0);
  }
  for (int n = 0; n <= 3; ++n) {  // the nodes, larger
    const auto p = ai->GetNodePOS(n);
    engine->OBJECT_Scale_MOV(4, 4, 4, p.x, 0, p.y);
    dev->DrawPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_VERTEX, cube, 24, 0);
  }
  dev->EndScene();
  Keep("agent_path");
  // The agent stays near its loop of nodes.
  EXPECT_GT(lo, -400.0f);
  EXPECT_LT(hi, 400.0f);
  int lit = 0;
  for (uint32_t c : Frame().argb) lit += (c & 0xFFFFFF) != 0x102030;
  EXPECT_GT(lit, 200);
}

}  // namespace
