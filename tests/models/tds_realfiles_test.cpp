// The .3ds files that Debian's packages install: each loads as its chunks say, and room.3ds
// renders as a room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render_support.hpp"
#include "models/cKorva_3DSfile.hpp"
#include "models/tds_support.hpp"

namespace {

using namespace tds;
using korva::cKorva_3DSfile;
using korva::Model3DS;

struct MeshShape {
  int vertices;
  std::vector<int> groupIndexCounts;
};
struct RealFile {
  std::string path;
  int materialSlots;
  std::vector<MeshShape> meshes;
};

// Counted from the files' chunk trees.
std::vector<RealFile> RealFiles() {
  const std::string a = kAssimp3DS;
  const std::vector<MeshShape> box = {{26, {36}}};
  return {
      {a + "CameraRollAnim.3ds", 0, box},  // the camera after the box rewrites its groups
      {a + "CameraRollAnimWithChildObject.3ds", 0, {{26, {36}}, {26, {36}}}},
      {a + "RotatingCube.3DS", 0, box},
      {a + "TargetCameraAnim.3ds", 0, box},
      {a + "cube_with_diffuse_texture.3DS", 2, {{32, {36}}}},
      {a + "cube_with_specular_texture.3DS", 2, {{32, {36}}}},
      {a + "cubes_with_alpha.3DS", 6, std::vector<MeshShape>(5, {26, {36}})},
      {a + "fels.3ds", 1, {{386, {2304}}}},
      {a + "test1.3ds", 6, std::vector<MeshShape>(9, {32, {36}})},
      {a + "testFormatDetection", 4, {{762, {240, 780, 2856, 228}}}},
      {kAssimpInvalid + "empty.3ds", 0, {}},
  };
}

TEST(RealFiles, EachInstalledFileLoadsWithTheMeshesItsChunksHold) {
  TempDir dir;
  std::vector<RealFile> files = RealFiles();
  const std::string room = korva::testref::Materialise(korva::testref::IrrlichtMedia(), "room.3ds", dir);
  if (!room.empty()) files.push_back({room, 1, {{14, {60}}, {14, {60}}, {14, {60}}, {74, {288}}}});
  int seen = 0;
  auto model = std::make_unique<Model3DS>();
  for (const auto& f : files) {
    if (!korva::testref::FileThere(f.path)) continue;
    ++seen;
    SCOPED_TRACE(f.path);
    Model3DS& m = *model;
    ASSERT_EQ(ErrorOf([&] { ReadInto(m, ReadBytes(f.path)); }), 0);
    EXPECT_EQ(m.MaterialCount, f.materialSlots);
    ASSERT_EQ(m.ObjectCount, int(f.meshes.size()));
    for (size_t k = 0; k < f.meshes.size(); ++k) {
      const auto& mesh = m.Objects[k];
      EXPECT_EQ(mesh.VertexCount, f.meshes[k].vertices);
      ASSERT_EQ(mesh.GroupCount, int(f.meshes[k].groupIndexCounts.size()));
      for (int g = 0; g < mesh.GroupCount; ++g) {
        EXPECT_EQ(mesh.Groups[g].IndexCount, f.meshes[k].groupIndexCounts[g]);
        for (uint16_t i : mesh.Groups[g].Indices) ASSERT_LT(i, mesh.VertexCount);
      }
      for (const auto& v : mesh.Vertices) {
        const float len = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        EXPECT_TRUE(std::abs(len - 1) < 1e-5f || len == 0) << len;
      }
    }
  }
  if (seen == 0) GTEST_SKIP() << "no .3ds files installed (assimp-testmodels, libirrlicht-doc)";
}

TEST(RealFiles, RoomMaterialAndGroups) {
  TempDir dir;
  const std::string room = korva::testref::Materialise(korva::testref::IrrlichtMedia(), "room.3ds", dir);
  if (room.empty()) GTEST_SKIP() << "room.3ds (libirrlicht-doc) not installed";
  auto model = std::make_unique<Model3DS>();
  ReadInto(*model, ReadBytes(room));
  EXPECT_EQ(model->MaterialName[1], " -- default --");
  const auto& mat = model->Materials[1];
  EXPECT_FLOAT_EQ(mat.ambient.r, 224 / 255.0f);
  EXPECT_FLOAT_EQ(mat.diffuse.g, 224 / 255.0f);
  EXPECT_EQ(mat.specular.b, 1);
  EXPECT_EQ(mat.power, 150);
  EXPECT_EQ(mat.diffuse.a, 1);  // transparency 0
  for (int k = 0; k < 4; ++k) {
    const auto& g = model->Objects[k].Groups[0];
    EXPECT_EQ(g.Material, 1);
    EXPECT_EQ(g.CullMode, 3);
    EXPECT_EQ(g.ShadeMode, 1);
  }
}

struct RoomPicture : rendertest::EngineFixture {};

// The room's faces carry edge flags 7, which keep their order as read: after the y-z swap the
// device culls the sides that face into the room, so the room is drawn as its outer shell.
// Seen from outside it is a closed block, its roof lit by the model's light from above and
// its walls in the material's grey; from inside only the three steps on the floor show.
TEST_F(RoomPicture, RoomRendersAsItsShellFromOutsideAndItsStepsFromInside) {
  TempDir dir;
  const std::string room = korva::testref::Materialise(korva::testref::IrrlichtMedia(), "room.3ds", dir);
  if (room.empty()) GTEST_SKIP() << "room.3ds (libirrlicht-doc) not installed";
  auto model = rt::New<cKorva_3DSfile>();
  model->Open_3ds(engine, room);
  auto root = engine->DX_7();
  dx::D3DMATRIX proj;
  root->ProjectionMatrix(proj, 1, 3000, 1.2f);
  dev->SetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, proj);
  const uint32_t background = 0xFF102040u;
  auto draw = [&](const dx::D3DVECTOR& eye, const dx::D3DVECTOR& at, const std::string& name) {
    dx::D3DMATRIX view;
    root->ViewMatrix(view, eye, at, {0, 1, 0}, 0);
    dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, view);
    engine->CLearMATRIX();
    Clear(background);
    dev->BeginScene();
    model->Render(engine);
    dev->EndScene();
    if (std::getenv("KORVA_KEEP_PICTURES")) Save(name);
    return Frame();
  };
  auto covered = [&](const dx::Picture& p, int x0, int y0, int x1, int y1) {
    int64_t n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += rendertest::ColourDistance(p.At(x, y), background) > 8;
    return n * 100 / (int64_t(x1 - x0) * (y1 - y0));
  };

  const dx::Picture outside = draw({700, 900, -900}, {0, 150, 0}, "room_3ds_outside");
  EXPECT_EQ(covered(outside, 60, 45, 100, 75), 100);  // the block in the middle
  EXPECT_EQ(covered(outside, 0, 0, 20, 20), 0);        // background round it
  EXPECT_EQ(covered(outside, 140, 100, 160, 120), 0);
  const int roof = rendertest::Green(outside.At(80, 40)), wall = rendertest::Green(outside.At(80, 78));
  EXPECT_GT(roof, wall);
  EXPECT_GE(wall, 200);  // ambient 224 of the material under the light's white ambient
  if (HasFailure()) Save("room_3ds_outside");

  const dx::Picture inside = draw({0, 200, 0}, {-300, 100, 200}, "room_3ds_inside");
  EXPECT_EQ(covered(inside, 0, 0, 160, 70), 0);     // no walls or ceiling
  EXPECT_GT(covered(inside, 40, 100, 120, 120), 50);  // the steps below
  if (HasFailure()) Save("room_3ds_inside");
}

}  // namespace
