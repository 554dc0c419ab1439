// cKorva_3DSfile: loading through the engine, the device calls of Render, placement and the
// vector helpers.
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render_support.hpp"
#include "platform/dx/DXErrors.hpp"
#include "models/cKorva_3DSfile.hpp"
#include "models/tds_support.hpp"

namespace {

using namespace tds;
using korva::cKorva_3DSfile;
using korva::korva_DX7;
using rendertest::Calls;
using rendertest::StateCalls;

// Two meshes: a square with a red two-sided Gouraud material, then a triangle without
// material groups.
Bytes TwoMeshes() {
  return File(Cat({Material(Cat({MaterialName("red"), ColourBytes(0xA010, 0, 0, 0), ColourBytes(0xA020, 255, 0, 0),
                                 Chunk(0xA081, {}), Chunk(0xA100, U16(1))})),
                   SquareMesh("sq", MaterialGroup("red", {0, 1})),
                   NamedObject("tri", TriMesh(Cat({PointArray({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}),
                                                  FaceArray({{0, 1, 2, 7}})})))}));
}

struct TdsObjectTest : rendertest::EngineFixture {
  TempDir dir;
  rt::Ref<cKorva_3DSfile> model = rt::New<cKorva_3DSfile>();

  std::string Write(const std::string& name, const Bytes& b) { return WriteFile(dir, name, b); }
  void Open(const Bytes& b, const std::string& texture = "") { model->Open_3ds(engine, Write("m.3ds", b), texture); }
  void RenderInScene(rt::Boolean own = rt::False) {
    dev->BeginScene();
    model->Render(engine, own);
    dev->EndScene();
  }
  std::vector<dx::DeviceCall> Draws() { return dx::Platform::TraceOf({"DrawIndexedPrimitive"}); }
};

// The whole device-call log of one Render under the object's own placement.
TEST_F(TdsObjectTest, RenderSetsLightMaterialsAndStatesAndDrawsEachGroup) {
  Open(TwoMeshes());
  model->Set_Scale(1, 2, 3);
  model->Set_Position(10, 20, 30);
  dx::Platform::ClearTrace();
  RenderInScene(rt::True);
  std::vector<std::string> log;
  for (const auto& c : dx::Platform::Trace()) log.push_back(c.ToString());
  const std::vector<std::string> golden = {
      "BeginScene()",
      // the world transform cleared, then scale (1, 2, 3) and position (10, 20, 30)
      "SetTransform(1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)",
      "SetTransform(1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1)",
      "SetRenderState(137, -1)",         // lighting on
      "SetRenderState(139, 419561986)",  // ambient 0x19020202
      "SetRenderState(29, 1)",
      "SetRenderState(26, -1)",
      // light 0: directional, white, pointing down
      "SetLight(0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0)",
      "LightEnable(0, -1)",
      // the square's group: red diffuse, the all-zero ambient made white, two-sided, Gouraud
      "SetMaterial(1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
      "SetRenderState(22, 1)",
      "SetRenderState(9, 2)",
      "DrawIndexedPrimitive(4, 274, 4, 6, 0)",
      // the triangle's default group: slot 0, cull mode 0, shade mode 0
      "SetMaterial(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
      "SetRenderState(22, 0)",
      "SetRenderState(9, 0)",
      "DrawIndexedPrimitive(4, 274, 3, 3, 0)",
      "SetTransform(1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)",
      // the engine's default material and render states
      "SetMaterial(1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)",
      "SetRenderState(139, -1)",
      "SetTextureStageState(0, 2, 2)",
      "SetTextureStageState(0, 3, 0)",
      "SetTextureStageState(0, 1, 4)",
      "SetTextureStageState(0, 4, 2)",
      "SetTextureStageState(0, 5, 2)",
      "SetTextureStageState(0, 17, 2)",
      "SetTextureStageState(0, 16, 2)",
      "SetRenderState(26, -1)",
      "SetRenderState(15, 0)",
      "SetRenderState(27, 0)",
      "SetRenderState(29, 0)",
      "SetRenderState(14, -1)",
      "EndScene()",
  };
  EXPECT_EQ(log, golden);
}

TEST_F(TdsObjectTest, RenderWithoutOwnPlacementKeepsTheHostsWorldAndBindsTheTexture) {
  Open(TwoMeshes(), "skin.png");  // a name no picture reader takes: a blank texture
  ASSERT_TRUE(model->texture());
  dx::Platform::ClearTrace();
  RenderInScene();
  EXPECT_TRUE(Calls({"SetTransform"}).empty());
  const auto tex = Calls({"SetTexture"});
  ASSERT_EQ(tex.size(), 1u);
  EXPECT_EQ(tex[0], rendertest::TEX(0, model->texture()));
  // Only -1 counts as True.
  dx::Platform::ClearTrace();
  RenderInScene(1);
  EXPECT_TRUE(Calls({"SetTransform"}).empty());
}

TEST_F(TdsObjectTest, RenderBeforeAnyLoadSetsNothing) {
  RenderInScene(rt::True);
  EXPECT_EQ(Calls({"BeginScene", "EndScene"}).size(), dx::Platform::Trace().size());
  // Nothing is needed of the engine either.
  EXPECT_EQ(ErrorOf([&] { model->Render(nullptr, rt::True); }), 0);
}

TEST_F(TdsObjectTest, OwnPlacementBeforeSetScaleCollapsesTheModel) {
  Open(TwoMeshes());
  dx::Platform::ClearTrace();
  RenderInScene(rt::True);
  const auto world = dx::Platform::TraceOf({"SetTransform"});
  ASSERT_EQ(world.size(), 3u);
  for (int i : {1, 6, 11}) EXPECT_EQ(world[1].args[size_t(i)], 0) << i;  // m11, m22, m33
}

TEST_F(TdsObjectTest, OpenReadsTheCapabilityAndSetsUpTheLight) {
  auto caps = dx::Platform::DefaultDeviceCaps();
  caps.dpcTriCaps.lAlphaCmpCaps &= ~dx::D3DPCMPCAPS_GREATEREQUAL;
  dx::Platform::SetDeviceCaps(caps);
  model->CAPA_alphaTESTING(rt::True);
  Open(TwoMeshes());
  EXPECT_EQ(model->CAPA_alphaTESTING(), rt::False);
  caps.dpcTriCaps.lAlphaCmpCaps |= dx::D3DPCMPCAPS_GREATEREQUAL;
  dx::Platform::SetDeviceCaps(caps);
  Open(TwoMeshes());
  EXPECT_EQ(model->CAPA_alphaTESTING(), rt::True);

  // Set_Light moves the light only: type, colours and direction stay.
  model->Set_Light({5, 6, 7});
  dx::Platform::ClearTrace();
  RenderInScene();
  const auto light = dx::Platform::TraceOf({"SetLight"});
  ASSERT_EQ(light.size(), 1u);
  EXPECT_EQ(light[0].ToString(),
            "SetLight(0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 6, 7, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0)");
}

TEST_F(TdsObjectTest, OpenWithoutDeviceOrWithABadTextureReadsNothingAndReportsNothing) {
  const std::string file = Write("m.3ds", TwoMeshes());
  auto bare = rt::New<korva_DX7>();  // no device yet
  model->CAPA_alphaTESTING(rt::True);
  EXPECT_EQ(ErrorOf([&] { model->Open_3ds(bare, file); }), 0);
  EXPECT_EQ(ErrorOf([&] { model->Open_3ds(nullptr, file, "skin.png"); }), 0);
  EXPECT_EQ(model->CAPA_alphaTESTING(), rt::True);
  EXPECT_FALSE(model->texture());
  RenderInScene();
  EXPECT_TRUE(Draws().empty());

  // A texture picture that cannot be read: the capability is set, the texture is not, and
  // nothing is read.
  EXPECT_EQ(ErrorOf([&] { model->Open_3ds(engine, file, dir.File("missing.bmp")); }), 0);
  EXPECT_EQ(model->CAPA_alphaTESTING(), rt::True);
  EXPECT_FALSE(model->texture());
  RenderInScene();
  EXPECT_TRUE(Draws().empty());
}

TEST_F(TdsObjectTest, OpenMakesA64By64TextureOnlyWhenAFileIsGiven) {
  Open(TwoMeshes(), "skin.png");
  const auto first = model->texture();
  ASSERT_TRUE(first);
  dx::DDSURFACEDESC2 d;
  first->GetSurfaceDesc(d);
  EXPECT_EQ(d.lWidth, 64);
  EXPECT_EQ(d.lHeight, 64);
  Open(TwoMeshes());
  EXPECT_EQ(model->texture().get(), first.get());
}

TEST_F(TdsObjectTest, ReadErrorsReachTheHost) {
  EXPECT_EQ(ErrorOf([&] { model->Open_3ds(engine, dir.File("none.3ds")); }), 53);
  EXPECT_EQ(ErrorOf([&] { model->Open_3ds(engine, ""); }), 52);
  EXPECT_EQ(ErrorOf([&] { model->Open_3ds(engine, dir.path()); }), 75);  // a folder
  EXPECT_EQ(ErrorOf([&] { Open(ChunkWithLength(0x4D4D, 2, {})); }), 321);
}

TEST_F(TdsObjectTest, TheFileIsClosedOnEveryPath) {
  auto openFiles = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const std::string good = Write("good.3ds", TwoMeshes());
  const std::string bad = Write("bad.3ds", Cat({TwoMeshes(), ChunkWithLength(0x4000, 3, {})}));
  const size_t before = openFiles();
  for (int i = 0; i < 20; ++i) {
    model->Open_3ds(engine, good);
    EXPECT_EQ(ErrorOf([&] { model->Open_3ds(engine, bad); }), 321);
  }
  EXPECT_EQ(openFiles(), before);
}

TEST_F(TdsObjectTest, AModelLeftInconsistentByAFailedLoadMakesRenderFail) {
  Bytes b;
  for (int i = 0; i < 101; ++i) Append(b, SquareMesh("m"));
  // On a new object the light is never set up: the device refuses the all-zero light.
  EXPECT_EQ(ErrorOf([&] { Open(b); }), 9);
  dev->BeginScene();
  EXPECT_EQ(ErrorOf([&] { model->Render(engine); }), dx::DDERR_INVALIDPARAMS);
  // After a good load the 101 meshes of a failed one are drawn up to the table's end.
  Open(TwoMeshes());
  EXPECT_EQ(ErrorOf([&] { Open(b); }), 9);
  dx::Platform::ClearTrace();
  EXPECT_EQ(ErrorOf([&] { model->Render(engine); }), 9);
  dev->EndScene();
  EXPECT_EQ(Draws().size(), 100u);
}

TEST_F(TdsObjectTest, ASecondOpenKeepsWhatTheNewFileDoesNotOverwrite) {
  Open(TwoMeshes());
  // One mesh naming "red" again without colours: the slot keeps the first file's red.
  Open(File(Cat({Material(MaterialName("red")), SquareMesh("sq", MaterialGroup("red", {0}))})));
  dx::Platform::ClearTrace();
  RenderInScene();
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].ToString(), "DrawIndexedPrimitive(4, 274, 4, 3, 0)");
  const auto mats = Calls({"SetMaterial"});
  ASSERT_FALSE(mats.empty());
  EXPECT_EQ(mats[0], "SetMaterial(1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
  // The new file's slot is named again, so its cull and shade modes restart (CCW, flat).
  EXPECT_EQ(Calls({"SetRenderState"})[4], rendertest::RS(22, 3));
}

TEST_F(TdsObjectTest, RenderFailsWithoutEngineOrDevice) {
  Open(TwoMeshes());
  EXPECT_EQ(ErrorOf([&] { model->Render(nullptr); }), 91);
  EXPECT_EQ(ErrorOf([&] { model->Render(rt::New<korva_DX7>()); }), 91);
}

TEST_F(TdsObjectTest, PlacementAndVectorMembers) {
  model->Set_Position(1, 2.5, "3");
  model->Set_Rotation(0, 90, 180);
  model->Set_Scale(2, 2, 2);
  EXPECT_EQ(model->vPosition().z, 3);
  EXPECT_EQ(model->Vrotation().z, 180);
  EXPECT_EQ(model->Vscal().y, 2);
  // A value that does not convert fails after the ones before it are stored.
  EXPECT_EQ(ErrorOf([&] { model->Set_Position(7, "abc", 9); }), 13);
  EXPECT_EQ(model->vPosition().x, 7);
  EXPECT_EQ(model->vPosition().y, 2.5f);
  EXPECT_EQ(model->vPosition().z, 3);
  EXPECT_EQ(ErrorOf([&] { model->Set_Scale(1e300, 0, 0); }), 6);
  model->Vscal({4, 5, 6});
  EXPECT_EQ(model->Vscal().z, 6);

  const dx::D3DVECTOR v = model->Vector(1, "2", 3.5);
  EXPECT_EQ(v.y, 2);
  dx::D3DVECTOR d;
  model->VectorAdd(d, v, {1, 1, 1});
  EXPECT_EQ(d.z, 4.5f);
  model->VectorSubtract(d, d, {2, 3, 4});  // the destination may be an argument
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0);
  EXPECT_EQ(d.z, 0.5f);
  EXPECT_EQ(ErrorOf([&] { model->VectorAdd(d, {FLT_MAX, 0, 0}, {FLT_MAX, 0, 0}); }), 6);
}

}  // namespace
