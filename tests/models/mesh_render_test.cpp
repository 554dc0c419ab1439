/*
 * Renders meshes on a traced device and compares the recorded calls, text and order, with exact
 * lists. Draw wraps one RenderMesh in a scene and returns four kinds of call; the tests steer it
 * through Mesh setters or by writing the record that RecordOf finds. The texture list and material
 * slot 0 are globals that outlive a mesh, so the fixture resets them after each test. The last
 * test reads the pixels of a finished frame instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.hpp"
#include "engine/render_support.hpp"
#include "mesh_support.hpp"

using namespace korva;
using namespace korva::meshtest;
using rendertest::Calls;
using rendertest::RS;
using rendertest::TEX;

namespace {

class MeshRender : public rendertest::EngineFixture {
 protected:
  // The globals are emptied before the base teardown, so textures created by this test's engine
  // leave the list first.
  void TearDown() override {
    MDLmod::MeshTextureList = MeshTextureSet{};
    GLOB::Materials[0] = MaterialSlot{};
    EngineFixture::TearDown();
  }
  // One lit triangle in the mesh's lists.
  static void Triangle(Mesh& m) {
    m.AddTriangle(-1, -1, 5, 0, 1, 5, 1, -1, 5, 1, 1);
  }
  // Clearing the trace first limits the result to this one draw, so indexes into it are step
  // numbers. Calls of other names are filtered out and don't shift them.
  std::vector<std::string> Draw(Mesh& m) {
    dx::Platform::ClearTrace();
    dev->BeginScene();
    m.RenderMesh(engine);
    dev->EndScene();
    return Calls({"SetRenderState", "SetTexture", "SetMaterial", "DrawPrimitive"});
  }
  static std::string DP(int type, int fvf, int count) {
    return "DrawPrimitive(" + std::to_string(type) + ", " + std::to_string(fvf) + ", " + std::to_string(count) +
           ", 0)";
  }
};

TEST_F(MeshRender, StepOrderPerVertexType) {
  const std::string zeroMaterial = "SetMaterial(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)";
  // Type 2 alone turns state 137 on and sends a material. Type 9 matches no vertex list: it skips
  // the draw call but still turns depth writes back on at the end.
  struct {
    int16_t type;
    std::vector<std::string> calls;
  } cases[] = {
      {1, {RS(27, 0), RS(137, 0), "SetTexture(0, 0)", DP(4, 0x1E2, 3), RS(14, -1)}},
      {2, {RS(27, 0), RS(137, -1), zeroMaterial, "SetTexture(0, 0)", DP(4, 0x112, 3), RS(14, -1)}},
      {3, {RS(27, 0), RS(137, 0), "SetTexture(0, 0)", DP(4, 0x1C4, 3), RS(14, -1)}},
      {9, {RS(27, 0), RS(137, 0), "SetTexture(0, 0)", RS(14, -1)}},
  };
  for (auto& c : cases) {
    auto m = rt::New<Mesh>();
    Triangle(*m);
    // These three go to a separate list that type 3 draws from; the triangle isn't in it, or the
    // count would be 6.
    for (int i = 0; i < 3; ++i) m->AddVertex(10 * i, 10, 0.5, -1, 0, 0, 0, 0, 0, rt::True);
    m->SetVertexType(c.type);
    EXPECT_EQ(Draw(*m), c.calls) << c.type;
  }
}

TEST_F(MeshRender, BlendingStoresZeroFactorsAsOne) {
  auto m = rt::New<Mesh>();
  Triangle(*m);
  m->SetMeshFlags(2);  // blending on, factors still 0
  EXPECT_EQ(Draw(*m), (std::vector<std::string>{RS(27, -1), RS(20, 2), RS(19, 2), RS(137, 0), "SetTexture(0, 0)",
                                                DP(4, 0x1E2, 3), RS(14, -1)}));
  // The draw replaces a zero factor in the record itself, not just in the device call.
  EXPECT_EQ(RecordOf(*m).State.SrcBlend, 2);
  EXPECT_EQ(RecordOf(*m).State.DestBlend, 2);
  m->SetAlphaBlending(rt::True, 5, 6);
  EXPECT_EQ(Draw(*m)[1], RS(20, 6));
  m->SetAlphaBlending(1, 5, 6);  // only -1 is True
  EXPECT_EQ(Draw(*m)[0], RS(27, 0));
}

TEST_F(MeshRender, DisabledOrHiddenRecordIssuesNoCall) {
  auto m = rt::New<Mesh>();
  Triangle(*m);
  m->SetMeshEnabled(rt::False);
  EXPECT_TRUE(Draw(*m).empty());
  m->SetMeshEnabled(rt::True);
  RecordOf(*m).Visible = rt::False;
  EXPECT_TRUE(Draw(*m).empty());
}

TEST_F(MeshRender, TexturePackShowsOneImagePerDraw) {
  MeshTextureSet& list = MDLmod::MeshTextureList;
  list.Textures.ReDim(0, 4);
  for (int32_t i = 1; i <= 4; ++i) list.Textures(i) = engine->CreateTexture("", 8, 8);
  auto m = rt::New<Mesh>();
  Triangle(*m);
  MeshState& s = RecordOf(*m).State;
  s.HasTexturePack = rt::True;
  s.FirstTexture = s.CurrentTexture = 1;
  // TextureEnd is one past the last image: after image 4 the index would reach 5 and goes back to
  // FirstTexture.
  s.TextureEnd = 5;
  for (int32_t want : {1, 2, 3, 4, 1, 2}) {
    auto calls = Draw(*m);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2], RS(14, 0));
    EXPECT_EQ(calls[3], TEX(0, list.Textures(want))) << want;
    EXPECT_EQ(calls[5], RS(14, -1));
  }
  // An image index outside the list ends the draw after depth writes went off.
  s.CurrentTexture = 9;
  EXPECT_EQ(Draw(*m), (std::vector<std::string>{RS(27, 0), RS(137, 0), RS(14, 0)}));
  EXPECT_EQ(s.CurrentTexture, 9);
}

TEST_F(MeshRender, ScaleAccumulatesOnTheStoredWorld) {
  auto m = rt::New<Mesh>();
  Triangle(*m);
  MeshState& s = RecordOf(*m).State;
  // A fresh record's World has m11 at 0, which no scaling could change.
  GLOB::Mat4Identity(s.World);
  s.World.m41 = 3;
  m->ScaleMesh(0, 2, 2);  // a zero component: no scaling
  Draw(*m);
  EXPECT_EQ(s.Dirty, rt::False);
  EXPECT_EQ(s.World.m22, 1);
  m->ScaleMesh(2, 3, 4);
  Draw(*m);
  Draw(*m);  // neither Dirty nor Flag1: unchanged
  EXPECT_EQ(s.World.m11, 2);
  EXPECT_EQ(s.World.m33, 4);
  EXPECT_EQ(s.World.m41, 6);  // M on the left: the translation row is scaled too
  // Flag1 applies the scale again on each draw: m11 goes 2, 4, 8 and m22 goes 3, 9, 27.
  m->SetMeshFlags(1);
  Draw(*m);
  Draw(*m);
  EXPECT_EQ(s.World.m11, 8);
  EXPECT_EQ(s.World.m22, 27);
  // No transform reaches the device.
  EXPECT_TRUE(Calls({"SetTransform"}).empty());
}

TEST_F(MeshRender, FailuresEndTheDrawQuietly) {
  auto m = rt::New<Mesh>();
  // Only the spare element: no draw, and depth writes are not turned back on.
  EXPECT_EQ(Draw(*m), (std::vector<std::string>{RS(27, 0), RS(137, 0), "SetTexture(0, 0)"}));
  Triangle(*m);
  m->SetVertexType(2);
  // The draw ends where SetMaterial would come, with state 137 already on.
  RecordOf(*m).State.MaterialIndex = 101;
  EXPECT_EQ(Draw(*m), (std::vector<std::string>{RS(27, 0), RS(137, -1)}));
  EXPECT_EQ(rt::Err().number, 0);
  dx::Platform::ClearTrace();
  // Bad slot numbers, a null engine and one without a device end the call before it reaches the
  // device, and raise nothing.
  EXPECT_EQ(ErrorOf([&] { m->RenderMeshM(5000, engine); }), 0);
  EXPECT_EQ(ErrorOf([&] { m->RenderMeshM(-1, engine); }), 0);
  EXPECT_EQ(ErrorOf([&] { m->RenderMesh(nullptr); }), 0);
  EXPECT_EQ(ErrorOf([&] { m->RenderMesh(rt::New<korva_DX7>()); }), 0);  // no device
  EXPECT_TRUE(dx::Platform::Trace().empty());
}

TEST_F(MeshRender, RenderMeshMDrawsAnySlot) {
  auto a = rt::New<Mesh>();
  auto b = rt::New<Mesh>();
  b->AddWall(0, 5, 1, 5, 1, 0, 1, 1);
  dx::Platform::ClearTrace();
  // The index alone picks the mesh: a has no geometry, yet the wall's strip of 4 vertices is
  // drawn.
  a->RenderMeshM(b->GetMeshIndex(), engine);
  EXPECT_EQ(Calls({"DrawPrimitive"}), (std::vector<std::string>{DP(5, 0x1E2, 4)}));
}

// A small scene of built meshes: a lit-vertex floor and wall and a device-lit box, seen from
// the origin looking along +z.
TEST_F(MeshRender, BuiltMeshesOnScreen) {
  const uint32_t bg = 0xFF000040;
  Clear(bg);
  auto floor = rt::New<Mesh>();
  floor->AddFloor(-6, 4, 6, 16, -2, 1, 1);
  floor->SetColor(0, 0.75, 0, 1);
  auto wall = rt::New<Mesh>();
  wall->AddWall(-6, 16, 6, 16, 6, -2, 1, 1);
  wall->SetColor(0.5, 0.5, 0.5, 1);
  auto box = rt::New<Mesh>();
  box->AddBox(-1, -2, 8, 1, 0, 10);
  box->QuickSetMaterial(1, 0, 0, 1, -1);
  // A mesh sends no transform of its own, so the view has to come from the engine.
  engine->CLearMATRIX();
  dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 1);  // both sides: the wall and floor strips
  dev->BeginScene();
  floor->RenderMesh(engine);
  wall->RenderMesh(engine);
  box->RenderMesh(engine);
  dev->EndScene();
  const dx::Picture p = Frame();
  // Points are fractions of the picture, so they don't depend on its size; 0.62 of 480 rows would
  // be row 297. Alpha is masked off.
  const auto at = [&](double fx, double fy) {
    return p.At(static_cast<int32_t>(fx * p.width), static_cast<int32_t>(fy * p.height)) & 0xFFFFFFu;
  };
  bool ok = true;
  auto expect = [&](double fx, double fy, uint32_t want, const char* what) {
    const uint32_t got = at(fx, fy);
    if (rendertest::ColourDistance(got, want) > 8) {
      ADD_FAILURE() << what << ": 0x" << std::hex << got << " not 0x" << want;
      ok = false;
    }
  };
  expect(0.5, 0.62, 0xFF0000, "box");           // red from the ambient-lit material
  // 0.75 * 255 is 191.25, hence BF; the tolerance of 8 absorbs rounding.
  expect(0.1, 0.9, 0x00BF00, "floor");          // lit vertices, green
  expect(0.2, 0.3, 0x808080, "wall");           // lit vertices, grey
  expect(0.5, 0.02, bg & 0xFFFFFF, "above");    // above the wall's top
  if (!ok) dx::Platform::WriteSurfacePNG(*engine->BAK(), enginetest::OutputPath("mesh_scene.png"));
}

}  // namespace
