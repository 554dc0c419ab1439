// The retained-mode objects the model class drives: builder load or frame fallback, frame
// transforms, crease-angle normals, groups per material with unique vertices, boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dx/DirectX7.hpp"
#include "platform/dx/retained/Direct3DRM3.hpp"
#include "platform/dx/retained/RMErrors.hpp"
#include "platform/dx/retained/XFileEncode.hpp"
#include "platform/runtime/Error.hpp"

namespace {

using namespace korva;
using dx::D3DRMVERTEX;
using dx::D3DVECTOR;

int32_t HResultOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.HResult();
  }
  return 0;
}

// 8 shared corners, 6 clockwise quads seen from outside.
std::string CubeMesh(const std::string& extra = "") {
  return "Mesh cube { 8; -1;-1;-1;, 1;-1;-1;, 1;1;-1;, -1;1;-1;, -1;-1;1;, 1;-1;1;, 1;1;1;, -1;1;1;;\n"
         " 6; 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;;\n" +
         extra + "}\n";
}

struct Loaded {
  rt::Ref<dx::Direct3DRMMeshBuilder3> builder;
  rt::Ref<dx::Direct3DRMMesh> mesh;
};

class MeshBuilder : public ::testing::Test {
 protected:
  rt::Ref<dx::Direct3DRMMeshBuilder3> Direct(const std::string& body) {
    auto b = rm->CreateMeshBuilder();
    b->Load(folder.Write("m.x", "xof 0303txt 0032\n" + body), std::string(), dx::D3DRMLOAD_FIRST);
    return b;
  }
  rt::Ref<dx::Direct3DRMMeshBuilder3> ThroughFrame(const std::string& path) {
    auto f = rm->CreateFrame(nullptr);
    f->Load(path, std::string(), dx::D3DRMLOAD_FIRST);
    auto b = rm->CreateMeshBuilder();
    b->AddFrame(f);
    return b;
  }
  static std::vector<D3DRMVERTEX> Vertices(const dx::Direct3DRMMesh& m, int32_t g) {
    int32_t vc, fc, vpf, dl;
    m.GetGroupSizes(g, vc, fc, vpf, dl);
    std::vector<D3DRMVERTEX> v(static_cast<size_t>(vc));
    for (int32_t j = 0; j < vc; ++j) m.GetVertex(g, j, v[size_t(j)]);
    return v;
  }
  static std::vector<int32_t> Data(const dx::Direct3DRMMesh& m, int32_t g) {
    int32_t vc, fc, vpf, dl;
    m.GetGroupSizes(g, vc, fc, vpf, dl);
    EXPECT_EQ(vpf, 0);
    rt::Array<int32_t> d(0, dl);
    m.GetGroupData(g, d);
    return std::vector<int32_t>(d.vector().begin(), d.vector().end() - 1);
  }

  dx::DirectX7 root;
  rt::Ref<dx::Direct3DRM3> rm = root.Direct3DRMCreate();
  xtest::TempFolder folder{"builder"};
};

TEST_F(MeshBuilder, LoadsDirectlyOnlyWhenTheFirstObjectIsAMesh) {
  EXPECT_EQ(HResultOf([&] { Direct(CubeMesh()); }), 0);
  EXPECT_EQ(HResultOf([&] { Direct("Header { 1; 0; 1; }\n" + CubeMesh()); }), 0);
  EXPECT_EQ(HResultOf([&] { Direct("Frame f { " + CubeMesh() + " }"); }), dx::D3DRMERR_NOTFOUND);
  EXPECT_EQ(HResultOf([&] { Direct("Material m { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n" + CubeMesh()); }),
            dx::D3DRMERR_NOTFOUND);
  auto b = rm->CreateMeshBuilder();
  EXPECT_EQ(HResultOf([&] { b->Load(folder.Path("none.x")); }), dx::D3DRMERR_FILENOTFOUND);
  EXPECT_EQ(HResultOf([&] { b->Load(folder.Write("bad.x", "not a model")); }), dx::D3DRMERR_BADFILE);
  auto f = rm->CreateFrame(nullptr);
  EXPECT_EQ(HResultOf([&] {
              f->Load(folder.Write("mat.x", "xof 0303txt 0032 Material m { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }"));
            }),
            dx::D3DRMERR_NOTFOUND);
}

TEST_F(MeshBuilder, FramesPlaceTheirMeshesChildTransformFirst) {
  // A triangle at x = 1 in a child frame moved by 5 in x, under a root frame that scales by 2:
  // the child's move applies first, then the parent's scale, so it lands at x = 12.
  const std::string text =
      "xof 0303txt 0032\n"
      "Frame root { FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
      "  Frame child { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }\n"
      "    Mesh { 3; 1;0;0;, 1;1;0;, 1;0;1;; 1; 3; 0,1,2;; } } }\n"
      "Frame second { Mesh { 3; 100;0;0;, 100;1;0;, 100;0;1;; 1; 3; 0,1,2;; } }\n";
  auto b = ThroughFrame(folder.Write("frames.x", text));
  dx::D3DRMBOX box;
  b->GetBox(box);
  EXPECT_FLOAT_EQ(box.min.x, 12.0f);  // only the first top-level object is taken
  EXPECT_FLOAT_EQ(box.max.x, 12.0f);
  EXPECT_FLOAT_EQ(box.max.y, 2.0f);
  EXPECT_FLOAT_EQ(box.max.z, 2.0f);
}

TEST_F(MeshBuilder, CreaseAngleSplitsTheCubeAndLargerAnglesSmoothIt) {
  auto b = Direct(CubeMesh());
  b->GenerateNormals(0.785f, dx::D3DRMGENERATENORMALS_USECREASEANGLE);
  auto split = b->CreateMesh();
  auto v = Vertices(*split, 0);
  ASSERT_EQ(v.size(), 24u);  // every corner keeps its own face's normal
  std::set<std::tuple<float, float, float>> normals;
  for (const auto& x : v) {
    normals.insert({x.normal.x, x.normal.y, x.normal.z});
    EXPECT_FLOAT_EQ(std::fabs(x.normal.x) + std::fabs(x.normal.y) + std::fabs(x.normal.z), 1.0f);
  }
  EXPECT_EQ(normals.size(), 6u);
  // The first face (0, 3, 2, 1) lies at z = -1 and faces out of the cube.
  EXPECT_FLOAT_EQ(v[0].normal.z, -1.0f);

  b->GenerateNormals(3.0f, dx::D3DRMGENERATENORMALS_USECREASEANGLE);
  auto smooth = b->CreateMesh();
  v = Vertices(*smooth, 0);
  ASSERT_EQ(v.size(), 8u);  // one normal per corner point
  for (const auto& x : v) {
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(x.normal.x, x.position.x * k, 1e-6);
    EXPECT_NEAR(x.normal.y, x.position.y * k, 1e-6);
    EXPECT_NEAR(x.normal.z, x.position.z * k, 1e-6);
  }
  b->GenerateNormals(0.1f, 0);  // without the flag every face at a point counts
  EXPECT_EQ(Vertices(*b->CreateMesh(), 0).size(), 8u);
}

TEST_F(MeshBuilder, SplitPositionsOfEqualValueSmoothTogether) {
  // Two triangles of one plane that share an edge by value only, and a third folded by 30
  // degrees: within the crease the fold is averaged in, beyond it the fold stays apart.
  const std::string text =
      "Mesh { 9; 0;0;0;, 0;1;0;, 1;0;0;,  0;1;0;, 1;1;0;, 1;0;0;,  1;0;0;, 1;1;0;, 1.866;0;0.5;;"
      " 3; 3;0,1,2;, 3;3,4,5;, 3;6,7,8;; }";
  auto b = Direct(text);
  b->GenerateNormals(0.785f, dx::D3DRMGENERATENORMALS_USECREASEANGLE);
  auto v = Vertices(*b->CreateMesh(), 0);
  // Vertex (0, 1, 0) belongs to the two flat faces only: its normal is theirs, (0, 0, -1).
  bool seen = false;
  for (const auto& x : v)
    if (x.position.x == 0 && x.position.y == 1) {
      EXPECT_NEAR(x.normal.z, -1.0f, 1e-6);
      seen = true;
    }
  EXPECT_TRUE(seen);
  // At (1, 0, 0) the flat faces average in the folded one (30 degrees < 45): not flat.
  for (const auto& x : v)
    if (x.position.x == 1 && x.position.y == 0 && x.position.z == 0) {
      EXPECT_GT(std::fabs(x.normal.x), 0.01f);
    }
}

TEST_F(MeshBuilder, OneGroupPerMaterialInListOrder) {
  const std::string list =
      "MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }\n"
      "MeshMaterialList { 3; 6; 2,2,0,0,0,0;;\n"
      " Material { 1.0;0.0;0.0;0.5;; 8.0; 0.25;0.5;0.75;; 0.125;0.0;1.0;; }\n"
      " Material { 0.0;1.0;0.0;1.0;; 1.0; 0;0;0;; 0;0;0;; }\n"
      " Material { 0.0;0.0;1.0;1.0;; 2.0; 0;0;0;; 0;0;0;; } }\n";
  auto b = Direct(CubeMesh(list));
  b->GenerateNormals(0.785f, dx::D3DRMGENERATENORMALS_USECREASEANGLE);
  auto m = b->CreateMesh();
  ASSERT_EQ(m->GetGroupCount(), 3);
  EXPECT_EQ(static_cast<uint32_t>(m->GetGroupColor(0)), 0x7FFF0000u);
  EXPECT_EQ(static_cast<uint32_t>(m->GetGroupColor(1)), 0xFF00FF00u);
  EXPECT_EQ(static_cast<uint32_t>(m->GetGroupColor(2)), 0xFF0000FFu);
  float r, g, bl;
  m->GetGroupMaterial(0)->GetSpecular(r, g, bl);
  EXPECT_EQ((std::vector<float>{r, g, bl}), (std::vector<float>{0.25f, 0.5f, 0.75f}));
  m->GetGroupMaterial(0)->GetEmissive(r, g, bl);
  EXPECT_EQ((std::vector<float>{r, g, bl}), (std::vector<float>{0.125f, 0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(m->GetGroupMaterial(0)->GetPower(), 8.0f);

  int32_t vc, fc, vpf, dl;
  m->GetGroupSizes(1, vc, fc, vpf, dl);  // a material that no face uses
  EXPECT_EQ((std::vector<int32_t>{vc, fc, dl}), (std::vector<int32_t>{0, 0, 0}));
  m->GetGroupSizes(0, vc, fc, vpf, dl);
  EXPECT_EQ((std::vector<int32_t>{vc, fc, vpf, dl}), (std::vector<int32_t>{16, 4, 0, 20}));
  // Faces 2..5 in file order; vertices numbered in the order the faces first use them.
  EXPECT_EQ(Data(*m, 0), (std::vector<int32_t>{4, 0, 1, 2, 3, 4, 4, 5, 6, 7, 4, 8, 9, 10, 11, 4, 12, 13, 14, 15}));
  const auto v = Vertices(*m, 0);
  EXPECT_FLOAT_EQ(v[0].position.x, -1.0f);  // position 0 of face 2
  EXPECT_FLOAT_EQ(v[1].position.x, 1.0f);   // position 1
  EXPECT_FLOAT_EQ(v[1].tu, 1.0f);
  EXPECT_FLOAT_EQ(v[1].normal.y, -1.0f);
  EXPECT_EQ(Data(*m, 2), (std::vector<int32_t>{4, 0, 1, 2, 3, 4, 4, 5, 6, 7}));
}

TEST_F(MeshBuilder, MeshWithoutListIsOneWhiteGroupAndFramesAddTheirMaterials) {
  const std::string text = "xof 0303txt 0032\nFrame f {\n" + CubeMesh() +
                           "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n"
                           " MeshMaterialList { 1; 1; 0;; Material { 0.5;0.5;0.5;1;; 0; 0;0;0;; 0;0;0;; } } } }";
  auto b = ThroughFrame(folder.Write("two.x", text));
  auto m = b->CreateMesh();
  ASSERT_EQ(m->GetGroupCount(), 2);
  EXPECT_EQ(static_cast<uint32_t>(m->GetGroupColor(0)), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(m->GetGroupColor(1)), 0xFF7F7F7Fu);
  int32_t vc, fc, vpf, dl;
  m->GetGroupSizes(1, vc, fc, vpf, dl);
  EXPECT_EQ(vc, 3);
  EXPECT_EQ(Data(*m, 1), (std::vector<int32_t>{3, 0, 1, 2}));
}

TEST_F(MeshBuilder, MeshCallsOutsideTheMeshRaise) {
  auto m = Direct(CubeMesh())->CreateMesh();
  int32_t a, b, c, d;
  D3DRMVERTEX v;
  rt::Array<int32_t> small(0, 3);
  EXPECT_EQ(HResultOf([&] { m->GetGroupSizes(1, a, b, c, d); }), dx::D3DRMERR_BADVALUE);
  EXPECT_EQ(HResultOf([&] { m->GetGroupSizes(-1, a, b, c, d); }), dx::D3DRMERR_BADVALUE);
  EXPECT_EQ(HResultOf([&] { m->GetVertex(0, 8, v); }), dx::D3DRMERR_BADVALUE);
  EXPECT_EQ(HResultOf([&] { m->GetVertex(0, 7, v); }), 0);
  EXPECT_EQ(HResultOf([&] { m->GetGroupData(0, small); }), dx::D3DRMERR_BADVALUE);
  EXPECT_EQ(HResultOf([&] { m->GetGroupColor(3); }), dx::D3DRMERR_BADVALUE);
  auto b2 = rm->CreateMeshBuilder();
  EXPECT_EQ(HResultOf([&] { b2->AddFrame(nullptr); }), dx::D3DRMERR_BADOBJECT);
}

TEST_F(MeshBuilder, EmptyBuilderHasNoGroupsAndAZeroBox) {
  auto b = ThroughFrame(folder.Write("empty.x", "xof 0303txt 0032 Frame nothing { }"));
  b->GenerateNormals(0.785f, 2);
  EXPECT_EQ(b->CreateMesh()->GetGroupCount(), 0);
  dx::D3DRMBOX box;
  box.min.x = 7;
  b->GetBox(box);
  EXPECT_EQ(box.min.x, 0.0f);
  EXPECT_EQ(box.max.z, 0.0f);
}

// Every installed .x file loads through the builder or the frame, or fails with a platform
// error of the retained mode: none crashes or hangs.
TEST_F(MeshBuilder, InstalledFilesLoadOrFailCleanly) {
  const std::string dir = xtest::AssimpModels();
  if (dir.empty()) GTEST_SKIP() << "assimp-testmodels not installed";
  int loaded = 0;
  for (const char* sub : {"/X", "/invalid"})
    for (const auto& e : std::filesystem::directory_iterator(dir + sub)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".x" && ext != ".X") continue;
      SCOPED_TRACE(e.path().string());
      rt::Ref<dx::Direct3DRMMeshBuilder3> b;
      const int32_t r = HResultOf([&] {
        b = rm->CreateMeshBuilder();
        if (HResultOf([&] { b->Load(e.path().string()); }) != 0) b = ThroughFrame(e.path().string());
        b->GenerateNormals(0.785f, 2);
        b->CreateMesh();
      });
      if (r == 0)
        ++loaded;
      else
        EXPECT_TRUE(r == dx::D3DRMERR_BADFILE || r == dx::D3DRMERR_NOTFOUND) << std::hex << r;
      if (e.path().filename() == "empty.x") {
        EXPECT_EQ(r, dx::D3DRMERR_BADFILE);
      }
    }
  EXPECT_GE(loaded, 9);
}

}  // namespace
