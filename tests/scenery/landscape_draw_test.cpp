// Terrain drawing, water and billboards: the device calls each member makes, the water's
// texture sway, its settings and its collision box, and pictures of the real height map.
#include <cmath>
#include <string>
#include <vector>

#include "landscape_support.hpp"
#include "scenery/cKorva_landScape.hpp"

namespace {

using namespace scenerytest;
using korva::cKorva_landScape;

// Gives the tests a terrain object that already has its engine but no map. Tests that need a map
// call Load or LoadTerrain themselves, which lets BeforeLoading examine the empty state.
class LandscapeDraw : public SceneryFixture {
 protected:
  // The base set-up has to run first because INITIALIZE takes the engine. The camera then looks
  // from z -60 towards positive z, down onto the area where the maps lie; terrain out of view is
  // culled and would leave no draw calls to compare.
  void SetUp() override {
    SceneryFixture::SetUp();
    land = rt::New<cKorva_landScape>();
    land->INITIALIZE(engine);
    LookAt(V(30, 80, -60), V(30, 0, 30));
  }
  // The mask keeps heights within 0 to 63 and makes the ground uneven: column 10, row 2 gives 76,
  // which wraps to 12. A second call in the same test replaces the terrain and the water vertices.
  void Load(int w, int h, double precision) {
    land->LoadTerrain(HeightMap("d.bmp", w, h, [](int c, int r) { return (c * 7 + r * 3) & 0x3F; }), precision, 0.2,
                      1, 1);
  }
  // Both kinds of draw are collected, so an unexpected extra draw of either kind breaks the
  // comparison.
  std::vector<std::string> Draws() { return Calls({"DrawPrimitive", "DrawIndexedPrimitive"}); }
  rt::Ref<cKorva_landScape> land;
};

// Precision 4 turns 64 x 64 pixels into 16 x 16 = 256 points. Their 15 x 15 cells need 225 * 6 =
// 1350 indices, and leaving out the last triangle gives 1347. The flag selects the vertex format:
// 482 by default, 274 for rt::False.
TEST_F(LandscapeDraw, RenderAllDrawsAllButTheLastTriangle) {
  struct Case {
    int w, h;
    double precision;
    int vertices, indices;
  };
  // 2 x 2 points: one cell, six indices; 3 indices drawn, so only the first triangle.
  const std::vector<Case> cases = {{2, 2, 1, 4, 3}, {64, 64, 4, 256, 1347}};
  for (const auto& c : cases) {
    Load(c.w, c.h, c.precision);
    // Cleared after loading, so the exact comparisons below see drawing calls only.
    dx::Platform::ClearTrace();
    dev->BeginScene();
    land->RenderAll();
    land->RenderAll(rt::False);
    dev->EndScene();
    const std::string counts = std::to_string(c.vertices) + ", " + std::to_string(c.indices);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawIndexedPrimitive(4, 482, " + counts + ", 0)",
                                                  "DrawIndexedPrimitive(4, 274, " + counts + ", 0)"}));
    EXPECT_EQ(Calls({"SetRenderState"}), (std::vector<std::string>{RS(137, 0), RS(137, -1)}));
  }
}

// The first argument 1 selects the world matrix, followed by its entries row by row: scale 2, 1, 3
// on the diagonal and position 5, 6, 7 in the last row. RenderAll sets identity before it and
// again after the draw, so later drawing does not inherit the terrain's placement.
TEST_F(LandscapeDraw, RenderAllTransformsAndTexture) {
  const std::string tex = WriteBmp("green.bmp", 8, 8, [](int, int) { return 0x00FF00u; });
  land->LoadTerrain(HeightMap("t.bmp", 16, 16, [](int, int) { return 1; }), 4, 1, 1, 1, tex);
  land->Set_Scale(2, 1, 3);
  land->Set_Position(5, 6, 7);
  dx::Platform::ClearTrace();
  dev->BeginScene();
  land->RenderAll();
  dev->EndScene();
  const auto calls = Calls({"SetTransform", "SetTexture", "DrawIndexedPrimitive"});
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "SetTransform(1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)");
  EXPECT_EQ(calls[1], "SetTransform(1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 5, 6, 7, 1)");
  EXPECT_EQ(calls[2], "SetTexture(0, " + std::to_string(land->TerrainTextureSurface()->Serial()) + ")");
  EXPECT_EQ(calls[4], calls[0]);
}

// The flag is compared with rt::True and rt::False, not tested for being non-zero, so 1 matches
// neither.
TEST_F(LandscapeDraw, LigthFlagOtherThanTrueOrFalseDrawsNothing) {
  Load(16, 16, 4);
  dx::Platform::ClearTrace();
  dev->BeginScene();
  land->RenderAll(1);
  dev->EndScene();
  EXPECT_TRUE(Draws().empty());
}

// Only two transforms are recorded, the last holding -5000: the reset to identity belongs to the
// drawn case. Whatever is drawn after culled terrain must therefore set its own world transform.
TEST_F(LandscapeDraw, CulledTerrainKeepsItsWorldTransform) {
  Load(16, 16, 4);
  land->Set_Position(0, 0, -5000);  // behind the camera
  dx::Platform::ClearTrace();
  dev->BeginScene();
  land->RenderAll();
  dev->EndScene();
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(land->Visible(), 0);
  const auto t = Calls({"SetTransform"});
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NE(t.back().find("-5000"), std::string::npos);
}

TEST_F(LandscapeDraw, BeforeLoading) {
  dev->BeginScene();
  // The empty sphere at the origin is in view here, so the draw reaches the empty arrays.
  EXPECT_EQ(ErrorOf([&] { land->RenderAll(); }), 9);
  dev->EndScene();
  // Without INITIALIZE there is no engine, so the error is 91 here, against 9 for an object with
  // an engine but no map.
  auto bare = rt::New<cKorva_landScape>();
  EXPECT_EQ(ErrorOf([&] { bare->RenderAll(); }), 91);
  EXPECT_EQ(ErrorOf([&] { bare->Render_BilBoard(V(0, 0, 0), 1, 1); }), 91);
}

// The source and destination blend factors, states 19 and 20, are set but not put back; only
// lighting and blending are restored after the draw. Code drawing blended shapes later must set
// its own factors.
TEST_F(LandscapeDraw, WaterStatesAndSway) {
  Load(64, 64, 4);
  land->SetWaterEnable(rt::False);  // the argument is not consulted
  land->SetWaterEffect(rt::True, 0.4f, rt::True);
  engine->NBFrame(rt::Variant(int32_t{1001}));  // one second: the phase advances by 1.001
  dx::Platform::ClearTrace();
  dev->BeginScene();
  land->Water_Render();
  dev->EndScene();
  EXPECT_EQ(Calls({"SetRenderState", "DrawPrimitive"}),
            (std::vector<std::string>{RS(137, 0), RS(27, -1), RS(19, 5), RS(20, 2), "DrawPrimitive(5, 482, 4, 0)",
                                      RS(137, -1), RS(27, 0)}));
  const float phase = 0.05f + 1.001f;
  EXPECT_FLOAT_EQ(land->WaterPhaseValue(), phase);
  // The four water vertices sit at indices 1 to 4. At phase 1.051 the cosine is about 0.497, so tu
  // shifts by about 0.00497 while tv stays put.
  const auto& w = land->WaterVertices();
  const double d = std::cos(double(land->WaterPhaseValue())) / 100;
  EXPECT_FLOAT_EQ(w[1].tu, static_cast<float>(1 + d));
  EXPECT_FLOAT_EQ(w[1].tv, 1.0f);
  EXPECT_FLOAT_EQ(w[2].tu, static_cast<float>(d));
  EXPECT_FLOAT_EQ(w[3].tv, 0.0f);
  EXPECT_FLOAT_EQ(w[4].tu, static_cast<float>(d));
  // The alpha factor becomes the top byte: 0.4 * 255 = 102 = 0x66.
  EXPECT_EQ(w[1].color, 0x66FFFFFF);
  EXPECT_EQ(w[1].specular, -1);
}

TEST_F(LandscapeDraw, WaterPhaseWrapsAfterUse) {
  Load(16, 16, 4);
  land->SetWaterEnable(rt::True);
  land->SetWaterEffect(rt::False, 1, rt::True);
  // 0.05 + 1079 frames of 1 s (1.001 each) = 1080.129: that frame uses it, then -720.
  engine->NBFrame(rt::Variant(int32_t{1000}));
  dev->BeginScene();
  while (land->WaterPhaseValue() < 1079) land->Water_Render();
  // Steps of 1.0 from 0.05 end the loop near 1079.05, so the next frame reaches about 1080.05,
  // just past the limit.
  const float before = land->WaterPhaseValue();
  land->Water_Render();
  dev->EndScene();
  const float used = static_cast<float>(before + 1.0);
  ASSERT_GT(used, 1080.0f);
  // An exact match is possible because the phase is set to -720; subtracting 1800 from 1080.05
  // would leave -719.95. The texture offset still comes from the value before the wrap.
  EXPECT_EQ(land->WaterPhaseValue(), -720.0f);
  EXPECT_FLOAT_EQ(land->WaterVertices()[2].tu, static_cast<float>(std::cos(double(used)) / 100));
}

TEST_F(LandscapeDraw, WaterTextureScale) {
  Load(16, 16, 4);
  land->SetWaterTextureScale(3);
  // A reference, so the checks below see later setter calls and even the reload without fetching
  // the vertices again.
  const auto& w = land->WaterVertices();
  const float want[5][2] = {{}, {3, 3}, {0, 3}, {3, 0}, {0, 0}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(w[i].tu, want[i][0]) << i;
    EXPECT_EQ(w[i].tv, want[i][1]) << i;
  }
  // After this call a new texture scale is stored but no longer written to the vertices: tu stays
  // 3 while the stored value becomes 5.
  land->SetWaterEffect(rt::False, 0.4f, rt::True);
  land->SetWaterTextureScale(5);
  EXPECT_EQ(w[1].tu, 3.0f);
  EXPECT_EQ(land->WaterTextureScaleValue(), 5.0f);
  land->SetWaterAltitude(10);
  EXPECT_EQ(w[3].y, 10.0f);
  // A reload rebuilds the water vertices.
  Load(16, 16, 4);
  EXPECT_EQ(w[3].y, 0.0f);
  EXPECT_EQ(w[1].tu, 1.0f);
}

// The box spans 16 * 4 = 64 units in x and z, edges included. Its top lies 5 above the water
// position and is excluded, so 4.9 is inside and 5 is not; there is no floor, as y -100 shows.
TEST_F(LandscapeDraw, WaterCollisionBox) {
  land->LoadTerrain(HeightMap("c.bmp", 64, 64, [](int, int) { return 0; }), 4, 1, 1, 1);  // 16 x 16, spacing 4
  struct Case {
    D3DVECTOR p;
    bool in;
  };
  const std::vector<Case> cases = {{V(64, 4.9f, 0), true},  {V(64.1f, 0, 0), false}, {V(10, 5, 10), false},
                                   {V(0, -100, 64), true},  {V(-0.1f, 0, 5), false}, {V(5, 0, 64.5f), false}};
  // The second round repeats the cases at altitude 10 and expects the same answers.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) EXPECT_EQ(land->Water_Collision(c.p), c.in ? rt::True : rt::False) << c.p.x;
    land->SetWaterAltitude(10);  // not part of the test
  }
  // Scale 2 widens x to 128, and position 3 lifts the top to 3 + 5 = 8. Passing 7 as the second
  // argument raises it further, so y 9 counts as inside.
  land->Water_scal(V(2, 1, 1));
  land->Water_Position(V(0, 3, 0));
  EXPECT_EQ(land->Water_Collision(V(128, 7.9f, 1)), rt::True);
  EXPECT_EQ(land->Water_Collision(V(128, 8, 1)), rt::False);
  EXPECT_EQ(land->Water_Collision(V(128, 9, 1), 7), rt::True);
}

// A failed texture load raises nothing and leaves the water drawable without a SetTexture call. A
// later successful load on the same object takes effect at the next draw.
TEST_F(LandscapeDraw, MissingWaterTextureDrawsUntextured) {
  Load(16, 16, 4);
  land->SetWaterEnable(rt::True);
  land->Load_Watertexture(Scratch::Get().File("nowater.jpg"));
  dx::Platform::ClearTrace();
  dev->BeginScene();
  land->Water_Render();
  dev->EndScene();
  EXPECT_TRUE(Calls({"SetTexture"}).empty());
  EXPECT_EQ(Draws().size(), 1u);

  const std::string tex = WriteBmp("blue.bmp", 8, 8, [](int, int) { return 0x0000FFu; });
  land->Load_Watertexture(tex);
  dx::Platform::ClearTrace();
  dev->BeginScene();
  land->Water_Render();
  dev->EndScene();
  EXPECT_EQ(Calls({"SetTexture"}).size(), 1u);
}

TEST_F(LandscapeDraw, BillboardStandsOnItsPositionFacingTheCamera) {
  Load(16, 16, 4);
  engine->CAM_angle(rt::Variant(0.7));
  dx::Platform::ClearTrace();
  dev->BeginScene();
  land->Render_BilBoard(V(10, 20, 30), 6, 3);
  dev->EndScene();
  const auto calls = dx::Platform::TraceOf({"SetTransform", "DrawPrimitive"});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].ToString(), "DrawPrimitive(5, 274, 4, 0)");
  const auto& m = calls[0].args;  // state, then the 16 entries row by row
  ASSERT_EQ(m.size(), 17u);
  // Multiplies a row vector by the recorded matrix, so the translation is in entries 13 to 15;
  // entry 0 is the transform state.
  auto transform = [&](const dx::D3DVERTEX& v) {
    return V(static_cast<float>(v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13]),
             static_cast<float>(v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]),
             static_cast<float>(v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15]));
  };
  const auto& q = land->BillboardVertices();
  const D3DVECTOR top = transform(q[0]), bottom = transform(q[2]), right = transform(q[1]);
  EXPECT_NEAR(bottom.y, 20.0f, 1e-4);  // lower edge at the position
  EXPECT_NEAR(top.y - bottom.y, 2.0f, 1e-4);
  // The yaw spreads the width over x and z, hence the hypotenuse. Size 6 by 3 comes out 4 wide and
  // 2 high, two thirds of the arguments.
  const double width = std::hypot(right.x - top.x, right.z - top.z);
  EXPECT_NEAR(width, 4.0, 1e-4);
  // The square's normal (0, 0, -1) turned by the billboard yaw points back along the view.
  const double yawDeg = engine->CAM_angleBilBOARD().ToDouble();
  // The divisor differs slightly from pi / 180: 0.7 gives about -49.871 degrees instead of
  // -49.893, and the tolerance of 1e-9 tells them apart.
  EXPECT_NEAR(yawDeg, 0.7 / 0.017443758030437666 - 90, 1e-9);
  EXPECT_EQ(Calls({"SetRenderState"}),
            (std::vector<std::string>{RS(27, -1), RS(19, 5), RS(20, 6), RS(15, -1), RS(24, 8), RS(25, 7), RS(15, 0),
                                      RS(27, 0)}));
  EXPECT_EQ(calls[2].ToString(), "SetTransform(1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)");
}

}  // namespace
