// Drawing MDL models: the device calls of a draw and of the shadow pass, the frame clock, the
// bounding sphere, indices from the file that name nothing, and the model helpers.
#include <cmath>

#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

class DrawingTest : public ModelFixture {
 protected:
  // The recorded state and draw calls; a transform is shown as "SetTransform(state)".
  static std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& c : dx::Platform::TraceOf(
             {"SetRenderState", "SetTexture", "SetTransform", "DrawPrimitive", "ComputeSphereVisibility"})) {
      if (c.name == "SetTransform")
        out.push_back("SetTransform(" + std::to_string(static_cast<int>(c.args[0])) + ")");
      else
        out.push_back(c.ToString());
    }
    return out;
  }
  static std::vector<dx::DeviceCall> Transforms() { return dx::Platform::TraceOf({"SetTransform"}); }
  void Draw() {
    engine->D3D_DEV()->BeginScene();
    model->Render();
    engine->D3D_DEV()->EndScene();
  }
  // Two meshes of two triangles each, on textures 0 and 1.
  void LoadTwoMeshes() {
    MdlBuilder desc;
    desc.textures = {{"a", 4, 4}, {"b", 4, 4}};
    desc.parts = {SquarePart()};
    MdlBuilder::Mesh second = desc.parts[0].models[0].meshes[0];
    second.skinref = 1;
    desc.parts[0].models[0].meshes.push_back(second);
    desc.sequences = {{"s", 10, 20}};
    desc.Write(Path("two.mdl"));
    model->Load_MDL(Path("two.mdl"), engine);
    model->SetScale(1, 1, 1);
    model->SetAnimation(0);
  }
  std::string Tex(int32_t slot) const {
    return "SetTexture(0, " + std::to_string(model->TextureSurface(slot)->Serial()) + ")";
  }
};

TEST_F(DrawingTest, EachMeshIsOneTexturedTriangleList) {
  OpenEngine();
  LoadTwoMeshes();
  dx::Platform::ClearTrace();
  Draw();
  const std::vector<std::string> expected = {
      "SetTransform(1)",         "SetRenderState(22, 1)",   "SetRenderState(137, 0)", "SetRenderState(27, 0)",
      "SetRenderState(137, 0)",  Tex(1),                    "DrawPrimitive(4, 482, 6, 0)",
      "SetTexture(0, 0)",        "SetRenderState(137, 0)",  Tex(2),
      "DrawPrimitive(4, 482, 6, 0)", "SetTexture(0, 0)"};
  EXPECT_EQ(Calls(), expected);
}

TEST_F(DrawingTest, EveryMeshGetsItsShadowRightAfterIt) {
  OpenEngine();
  LoadTwoMeshes();
  model->SetPosition(1, 2, 3);
  model->SetScale(4, 4, 4);
  model->EnableShadowing(rt::True);
  dx::Platform::ClearTrace();
  Draw();
  const std::vector<std::string> shadow = {"SetRenderState(137, -1)", "SetTransform(1)",
                                           "DrawPrimitive(4, 482, 6, 0)", "SetTransform(1)"};
  std::vector<std::string> expected = {"SetTransform(1)",        "SetRenderState(22, 1)", "SetRenderState(137, 0)",
                                       "SetRenderState(27, 0)",  "SetRenderState(137, 0)", Tex(1),
                                       "DrawPrimitive(4, 482, 6, 0)", "SetTexture(0, 0)"};
  expected.insert(expected.end(), shadow.begin(), shadow.end());
  for (const char* s : {"SetRenderState(137, 0)"}) expected.push_back(s);
  expected.push_back(Tex(2));
  expected.push_back("DrawPrimitive(4, 482, 6, 0)");
  expected.push_back("SetTexture(0, 0)");
  expected.insert(expected.end(), shadow.begin(), shadow.end());
  EXPECT_EQ(Calls(), expected);

  // The shadow matrix flattens z, ignores the scale, and is raised by 2; the model's transform
  // comes back after each shadow.
  const auto t = Transforms();
  ASSERT_EQ(t.size(), 5u);
  const auto& world = t[0].args;
  const auto& flat = t[1].args;
  EXPECT_EQ(flat[1 + 0], 1.0);   // m11
  EXPECT_EQ(flat[1 + 10], 0.0);  // m33
  EXPECT_EQ(flat[1 + 12], 1.0);  // m41
  EXPECT_EQ(flat[1 + 13], 4.0);  // m42
  EXPECT_EQ(flat[1 + 14], 3.0);  // m43
  EXPECT_EQ(world[1 + 0], 4.0);
  EXPECT_EQ(t[2].args, world);
  EXPECT_EQ(t[4].args, world);

  // Any value other than -1 counts as off.
  model->EnableShadowing(1);
  dx::Platform::ClearTrace();
  Draw();
  EXPECT_EQ(Transforms().size(), 1u);
}

TEST_F(DrawingTest, TheFrameAdvancesByAtMost100MillisecondsADraw) {
  OpenEngine();
  LoadTwoMeshes();
  model->SetSpeed(1);  // 10 frames a second
  dx::Platform::AdvanceTime(50);
  Draw();
  EXPECT_FLOAT_EQ(model->Model().Frame, 1.5f);
  dx::Platform::AdvanceTime(5000);  // a long pause counts as 100 ms
  Draw();
  EXPECT_FLOAT_EQ(model->Model().Frame, 2.5f);
  // A clock that goes back gives a negative step; it is not clamped.
  dx::Platform::SetTick(engine->DX_7()->TickCount() - 200);
  Draw();
  EXPECT_FLOAT_EQ(model->Model().Frame, 0.5f);
}

TEST_F(DrawingTest, TheFirstDrawMeasuresTheSphereLaterDrawsAreCulledByIt) {
  OpenEngine();
  LoadTwoMeshes();
  Draw();
  const MeshState& st = model->Model().State;
  ASSERT_EQ(st.BoundsValid, rt::True);
  EXPECT_EQ(st.BoxMin.x, 0.0f);
  EXPECT_EQ(st.BoxMax.x, 10.0f);
  EXPECT_EQ(st.BoxMax.y, 10.0f);
  EXPECT_EQ(st.BoxMax.z, 0.0f);
  EXPECT_EQ(st.SphereCentre.x, 5.0f);
  EXPECT_FLOAT_EQ(st.Radius, static_cast<float>(std::sqrt(200.0) / 2 * std::sqrt(2.0)));
  // The actor slot keeps a copy.
  EXPECT_EQ(model->Actor(model->ActorSlot()).State.Radius, st.Radius);

  // Far beyond the far plane: tested, culled, nothing drawn, yet the clock still runs.
  model->SetPosition(0, 0, 50000);
  model->SetSpeed(1);
  dx::Platform::ClearTrace();
  dx::Platform::AdvanceTime(100);
  const float before = model->Model().Frame;
  Draw();
  EXPECT_EQ(dx::Platform::TraceOf({"ComputeSphereVisibility"}).size(), 1u);
  EXPECT_TRUE(dx::Platform::TraceOf({"DrawPrimitive"}).empty());
  EXPECT_FLOAT_EQ(model->Model().Frame, before + 1);
}

TEST_F(DrawingTest, AModelReadAnewIsMeasuredAnew) {
  OpenEngine();
  LoadTwoMeshes();
  Draw();
  ASSERT_EQ(model->Model().State.BoundsValid, rt::True);
  // A second model lies far from the first one's sphere: it is drawn and measured, not culled.
  MdlBuilder desc;
  desc.parts = {SquarePart()};
  for (auto& v : desc.parts[0].models[0].verts) v.z = 3000;
  desc.Write(Path("far.mdl"));
  model->Load_MDL(Path("far.mdl"), engine);
  EXPECT_EQ(model->Model().State.BoundsValid, rt::False);
  dx::Platform::ClearTrace();
  model->SetPosition(0, 0, -2950);
  Draw();
  EXPECT_TRUE(dx::Platform::TraceOf({"ComputeSphereVisibility"}).empty());
  EXPECT_EQ(dx::Platform::TraceOf({"DrawPrimitive"}).size(), 1u);
  EXPECT_EQ(model->Model().State.BoxMax.z, 3000.0f);
}

TEST_F(DrawingTest, IndicesThatNameNothingSkipTheirStep) {
  OpenEngine();
  MdlBuilder desc;
  desc.textures = {{"a", 4, 4}};
  desc.parts = {SquarePart()};
  auto& m = desc.parts[0].models[0];
  for (auto& v : m.verts) v = {v.x + 100, v.y + 100, 50};
  m.verts.push_back({150, 150, 50});
  m.bones = {0, 0, 0, 0, 9};  // the last vertex names a bone the skeleton lacks
  MdlBuilder::Mesh far = m.meshes[0];
  far.commands = {{false, {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}}};
  MdlBuilder::Mesh stray = m.meshes[0];
  stray.skinref = 5;                                             // no such texture
  stray.commands = {{false, {{0, 0, 0}, {1, 0, 0}, {700, 0, 0}}}};  // no such vertex
  m.meshes = {far, stray};
  desc.Write(Path("stray.mdl"));
  model->Load_MDL(Path("stray.mdl"), engine);
  model->SetScale(1, 1, 1);
  model->SetAnimation(0);
  dx::Platform::ClearTrace();
  Draw();
  // The vertex with the missing bone stays at (0, 0, 0); so does the lit vertex of index 700.
  EXPECT_EQ(model->Model().State.BoxMin.x, 0.0f);
  EXPECT_EQ(model->Model().State.BoxMax.x, 110.0f);
  // The stray mesh keeps the texture stage as it was (none after the first mesh) and draws.
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawPrimitive(4, 482, 3, 0)"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Tex(1)), 1);
}

TEST_F(DrawingTest, VerticesBeyondTheSeedsKeepTheSeedValues) {
  OpenEngine();
  MdlBuilder desc;
  desc.parts = {SquarePart()};
  for (auto& v : desc.parts[0].models[0].verts) v = {v.x + 20000, v.y - 20000, v.z};
  desc.Write(Path("big.mdl"));
  model->Load_MDL(Path("big.mdl"), engine);
  model->SetScale(1, 1, 1);
  model->SetAnimation(0);
  Draw();
  const MeshState& st = model->Model().State;
  EXPECT_EQ(st.BoxMin.x, 9999.0f);  // never lowered: every x lies above it
  EXPECT_EQ(st.BoxMax.x, 20010.0f);
  EXPECT_EQ(st.BoxMin.y, -20000.0f);
  EXPECT_EQ(st.BoxMax.y, -9999.0f);
}

TEST_F(DrawingTest, WithoutADeviceTheDrawFailsInTheEngine) {
  BareEngine();
  LoadTwoMeshes();
  EXPECT_EQ(ErrorOf([&] { model->Render(); }), 91);
}

TEST_F(DrawingTest, PlacementSettersConvertTheirValues) {
  model->SetPosition("12.5", 3, int16_t{-2});
  EXPECT_EQ(model->Model().State.Position.x, 12.5f);
  EXPECT_EQ(model->Model().State.Position.z, -2.0f);
  model->SetRotation(90, 0.5, 1);
  EXPECT_EQ(model->Model().State.Rotation.y, 0.5f);
  EXPECT_EQ(ErrorOf([&] { model->SetScale("abc", 1, 1); }), 13);
  EXPECT_EQ(ErrorOf([&] { model->SetScale(1e300, 1, 1); }), 6);
}

// ---------------------------------------------------------------------------------------------
// Matrix and vector helpers
// ---------------------------------------------------------------------------------------------

TEST_F(DrawingTest, MatrixHelpers) {
  D3DMATRIX id;
  cKorva_MDLfile::M_Identity(id);
  const D3DMATRIX t = cKorva_MDLfile::MTranslateXYZ(id, 5, 6, 7);
  const D3DMATRIX s = cKorva_MDLfile::MScaleXYZ(id, 2, 3, 4);
  // MConcat(A, B) is B x A: with A a translation and B a scaling, scaled first, then moved.
  const D3DVECTOR p = cKorva_MDLfile::VTransformPoint(model->MConcat(t, s), {1, 1, 1});
  EXPECT_EQ(p.x, 7.0f);
  EXPECT_EQ(p.y, 9.0f);
  EXPECT_EQ(p.z, 11.0f);
  // The rotation factor is never set: MRotateXYZ changes nothing.
  const D3DMATRIX r = model->MRotateXYZ(t, 90, 45, 10);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r.at(i, j), t.at(i, j));
  // A matrix whose fourth column is zero (a bone never posed) sends every point to the origin.
  D3DMATRIX zero;
  zero.m11 = zero.m41 = 3;
  const D3DVECTOR o = cKorva_MDLfile::VTransformPoint(zero, {1, 2, 3});
  EXPECT_EQ(o.x, 0.0f);
  // A fourth column other than (0, 0, 0, 1) divides by w.
  D3DMATRIX w = id;
  w.m44 = 2;
  EXPECT_EQ(cKorva_MDLfile::VTransformPoint(w, {4, 6, 8}).y, 3.0f);
}

TEST_F(DrawingTest, VectorHelpers) {
  D3DVECTOR v{1, 2, 3};
  cKorva_MDLfile::VSetComponent(4, v, 9);
  EXPECT_EQ(v.y, 9.0f);
  cKorva_MDLfile::VSetComponent(0, v, "5");
  EXPECT_EQ(v.x, 5.0f);
  for (int bad : {6, -1}) {
    cKorva_MDLfile::VSetComponent(bad, v, 100);
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.y, 9.0f);
    EXPECT_EQ(v.z, 3.0f);
  }
  struct Case {
    D3DVECTOR a, b;
    float d;
    int16_t expected;
  } compare[] = {
      {{1, 1, 1}, {1, 1, 1}, 0, 0},   {{1, 1, 1}, {1, 1, 1}, 0.1f, 1}, {{1, 1, 1}, {1.5f, 1, 1}, 0.5f, 0},
      {{1, 1, 1}, {1.4f, 0.7f, 1.2f}, 0.5f, 1}, {{0, 0, 0}, {0, 0, -2}, 1, 0},
  };
  for (const Case& c : compare) EXPECT_EQ(model->VCompare3(c.a, c.b, c.d), c.expected);
  EXPECT_EQ(cKorva_MDLfile::VEqual3({0, 0, 0}, {-0.0f, 0, 0}), 1);
  EXPECT_EQ(cKorva_MDLfile::VEqual3({0, 0, 0}, {0, 0, 1e-30f}), 0);
  EXPECT_EQ(cKorva_MDLfile::VEqualInt3({1.2f, -0.5f, 3}, {1.9f, -0.1f, 3.99f}), 1);
  EXPECT_EQ(cKorva_MDLfile::VEqualInt3({1.2f, 0.5f, 3}, {1.9f, -0.1f, 3.99f}), 0);
  const D3DVECTOR m = cKorva_MDLfile::VMul3({1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(m.z, 18.0f);
  EXPECT_EQ(cKorva_MDLfile::VSub3({1, 2, 3}, {4, 5, 6}).x, -3.0f);
  EXPECT_EQ(cKorva_MDLfile::VAdd3({1, 2, 3}, {4, 5, 6}).y, 7.0f);
  EXPECT_EQ(cKorva_MDLfile::VScale3({1, 2, 3}, 2).z, 6.0f);
  EXPECT_EQ(ErrorOf([&] { cKorva_MDLfile::VScale3({3e38f, 0, 0}, 10); }), 6);
  EXPECT_FLOAT_EQ(model->VLength3({3, 4, 12}), 13.0f);
  // VRotateXYZ keeps the length, turns about x, then y, then z, and normalises its argument.
  D3DVECTOR r{0, 5, 0};
  const D3DVECTOR turned = model->VRotateXYZ(r, static_cast<float>(3.14159265358979 / 2), 0, 0);
  EXPECT_NEAR(std::fabs(turned.z), 5, 1e-5);
  EXPECT_NEAR(turned.y, 0, 1e-5);
  EXPECT_FLOAT_EQ(r.y, 1.0f);
}

}  // namespace
}  // namespace korva::mdltest
