// The .3ds chunk walk: meshes, faces, normals, materials and groups, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "models/tds_support.hpp"

namespace {

using namespace tds;
using korva::FaceGroup3DS;
using korva::Model3DS;

struct TdsReaderTest : ::testing::Test {
  std::unique_ptr<Model3DS> model = std::make_unique<Model3DS>();
  Model3DS& m = *model;
};

float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

TEST_F(TdsReaderTest, OneMeshWithoutMaterialGroupsGetsOneDefaultGroupOverAllFaces) {
  ReadInto(m, File(SquareMesh("sq")));
  ASSERT_EQ(m.ObjectCount, 1);
  const auto& mesh = m.Objects[0];
  EXPECT_EQ(mesh.VertexCount, 4);
  ASSERT_EQ(mesh.GroupCount, 1);
  const FaceGroup3DS& g = mesh.Groups[0];
  EXPECT_EQ(g.Material, 0);
  EXPECT_EQ(g.CullMode, 0);
  EXPECT_EQ(g.ShadeMode, 0);
  EXPECT_EQ(g.IndexCount, 6);
  EXPECT_EQ(g.Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  for (const auto& v : mesh.Vertices) {
    EXPECT_EQ(v.tu, 0);
    EXPECT_EQ(v.tv, 0);
  }
}

TEST_F(TdsReaderTest, MasterScaleAppliesAndTheFilesZBecomesTheVerticalAxis) {
  ReadInto(m, File(Cat({MasterScale(2), NamedObject("p", TriMesh(PointArray({{1, 2, 3}, {-1, 0.5f, 0}})))})));
  ASSERT_EQ(m.ObjectCount, 1);
  const auto& v = m.Objects[0].Vertices;
  EXPECT_EQ(v[0].x, 2);
  EXPECT_EQ(v[0].y, 6);
  EXPECT_EQ(v[0].z, 4);
  EXPECT_EQ(v[1].x, -2);
  EXPECT_EQ(v[1].y, 0);
  EXPECT_EQ(v[1].z, 1);
}

TEST_F(TdsReaderTest, FaceOrderFollowsTheEdgeFlags) {
  // a, b, c = 0, 1, 2 as read; the orders that each flags value gives.
  const std::vector<std::vector<uint16_t>> expected = {{0, 2, 1}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2},
                                                       {1, 2, 0}, {0, 2, 1}, {2, 1, 0}, {0, 1, 2}};
  for (uint16_t flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    // Higher bits (3D Studio's smoothing and wrap bits) do not matter.
    for (uint16_t high : {uint16_t(0), uint16_t(0x400)}) {
      ReadInto(m, File(NamedObject(
                      "t", TriMesh(Cat({PointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                        FaceArray({{0, 1, 2, uint16_t(flags | high)}})})))));
      EXPECT_EQ(m.Objects[0].Groups[0].Indices, expected[flags]);
    }
  }
}

TEST_F(TdsReaderTest, NormalsAreUnitFaceNormalsSummedOverSharedVertices) {
  // Two faces folded at the edge 0-1: one in the file's x-y plane, one in its x-z plane.
  ReadInto(m, File(NamedObject(
                  "fold", TriMesh(Cat({PointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}}),
                                       FaceArray({{0, 1, 2, 7}, {0, 3, 1, 7}})})))));
  const auto& v = m.Objects[0].Vertices;
  // In the model's axes (x, z, y): face 1 lies in y = 0, face 2 in z = 0. The normal of a
  // face is (P1 - P0) x (P2 - P1) normalised.
  auto faceNormal = [&](int i0, int i1, int i2) {
    double ax = v[i1].x - v[i0].x, ay = v[i1].y - v[i0].y, az = v[i1].z - v[i0].z;
    double bx = v[i2].x - v[i1].x, by = v[i2].y - v[i1].y, bz = v[i2].z - v[i1].z;
    double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    return std::vector<double>{nx / l, ny / l, nz / l};
  };
  auto n1 = faceNormal(0, 1, 2), n2 = faceNormal(0, 3, 1);
  EXPECT_NEAR(std::abs(n1[1]), 1.0, 1e-6);
  EXPECT_NEAR(std::abs(n2[2]), 1.0, 1e-6);
  // Vertex 2 only in face 1, vertex 3 only in face 2, vertices 0 and 1 in both.
  EXPECT_NEAR(v[2].ny, n1[1], 1e-6);
  EXPECT_NEAR(v[3].nz, n2[2], 1e-6);
  for (int i : {0, 1}) {
    double sx = n1[0] + n2[0], sy = n1[1] + n2[1], sz = n1[2] + n2[2];
    double l = std::sqrt(sx * sx + sy * sy + sz * sz);
    EXPECT_NEAR(v[i].nx, sx / l, 1e-6);
    EXPECT_NEAR(v[i].ny, sy / l, 1e-6);
    EXPECT_NEAR(v[i].nz, sz / l, 1e-6);
    EXPECT_NEAR(Length(v[i].nx, v[i].ny, v[i].nz), 1.0f, 1e-6);
  }
  // A vertex no face uses keeps a zero normal.
  EXPECT_EQ(Length(v[4].nx, v[4].ny, v[4].nz), 0.0f);
}

// The normals against the root object's own vector procedures, on a random mesh.
TEST_F(TdsReaderTest, NormalsMatchTheRootObjectsVectorArithmetic) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-50, 50);
  std::uniform_int_distribution<int> pick(0, 39);
  std::vector<P3> pts(40);
  for (auto& p : pts) p = {pos(rng), pos(rng), pos(rng)};
  std::vector<Face> faces(150);
  for (auto& f : faces) f = {uint16_t(pick(rng)), uint16_t(pick(rng)), uint16_t(pick(rng)), uint16_t(pick(rng) % 8)};
  ReadInto(m, File(NamedObject("r", TriMesh(Cat({PointArray(pts), FaceArray(faces)})))));
  const auto& v = m.Objects[0].Vertices;
  const auto& idx = m.Objects[0].Groups[0].Indices;

  const auto root = rt::New<dx::DirectX7>();
  std::vector<dx::D3DVECTOR> sums(v.size());
  for (size_t i = 0; i < idx.size(); i += 3) {
    dx::D3DVECTOR p[3];
    for (int k = 0; k < 3; ++k) p[k] = {v[idx[i + k]].x, v[idx[i + k]].y, v[idx[i + k]].z};
    dx::D3DVECTOR a, b, n;
    root->VectorSubtract(a, p[1], p[0]);
    root->VectorSubtract(b, p[2], p[1]);
    root->VectorCrossProduct(n, a, b);
    root->VectorNormalize(n);
    for (int k = 0; k < 3; ++k) root->VectorAdd(sums[idx[i + k]], sums[idx[i + k]], n);
  }
  for (size_t i = 0; i < v.size(); ++i) {
    root->VectorNormalize(sums[i]);
    EXPECT_NEAR(v[i].nx, sums[i].x, 1e-6) << i;
    EXPECT_NEAR(v[i].ny, sums[i].y, 1e-6) << i;
    EXPECT_NEAR(v[i].nz, sums[i].z, 1e-6) << i;
  }
}

TEST_F(TdsReaderTest, MaterialChunksSetTheCurrentSlot) {
  ReadInto(m, File(Cat({Material(Cat({MaterialName("plain"), ColourBytes(0xA010, 0, 0, 0), ColourBytes(0xA020, 0, 0, 0),
                                      ColourBytes(0xA030, 255, 51, 0), PercentInt(0xA040, 40),
                                      PercentInt(0xA050, 25)})),
                        Material(Cat({MaterialName("glow"), ColourBytes(0xA010, 10, 20, 30),
                                      ColourBytes(0xA020, 255, 0, 102), Chunk(0xA080, {}), Chunk(0xA081, {}),
                                      Chunk(0xA100, U16(3)), PercentFloat(0xA040, 1.5f),
                                      PercentFloat(0xA050, 40.0f)})),
                        Material(Cat({MaterialName("flat"), Chunk(0xA100, U16(0)),
                                      // Colours under other properties change nothing.
                                      ColourBytes(0xA041, 9, 9, 9)}))})));
  ASSERT_EQ(m.MaterialCount, 3);
  EXPECT_EQ(m.MaterialName[1], "plain");
  const auto& plain = m.Materials[1];
  // An all-zero ambient becomes white; a zero diffuse stays black. Transparency 25 leaves
  // alpha 0.75 on both; shininess 40 gives power 400.
  EXPECT_EQ(plain.ambient.r, 1);
  EXPECT_EQ(plain.ambient.g, 1);
  EXPECT_EQ(plain.ambient.b, 1);
  EXPECT_EQ(plain.ambient.a, 0.75f);
  EXPECT_EQ(plain.diffuse.r, 0);
  EXPECT_EQ(plain.diffuse.a, 0.75f);
  EXPECT_FLOAT_EQ(plain.specular.g, 51 / 255.0f);
  EXPECT_EQ(plain.specular.a, 1);
  EXPECT_EQ(plain.power, 400);
  EXPECT_EQ(m.CullMode[1], 3);
  EXPECT_EQ(m.ShadeMode[1], 1);

  const auto& glow = m.Materials[2];
  EXPECT_FLOAT_EQ(glow.ambient.g, 20 / 255.0f);
  EXPECT_FLOAT_EQ(glow.diffuse.b, 102 / 255.0f);
  // Self-illumination copies the diffuse colour as it stands at that chunk.
  EXPECT_FLOAT_EQ(glow.emissive.r, 1);
  EXPECT_FLOAT_EQ(glow.emissive.b, 102 / 255.0f);
  EXPECT_EQ(glow.emissive.a, 1);
  EXPECT_EQ(m.CullMode[2], 1);
  EXPECT_EQ(m.ShadeMode[2], 2);
  EXPECT_FLOAT_EQ(glow.power, 15);
  // The float transparency is a percentage as well.
  EXPECT_FLOAT_EQ(glow.ambient.a, 0.6f);
  EXPECT_FLOAT_EQ(glow.diffuse.a, 0.6f);

  EXPECT_EQ(m.ShadeMode[3], 1);
  EXPECT_EQ(m.Materials[3].ambient.r, 0);
}

TEST_F(TdsReaderTest, TextureAndBackgroundNamesOpenTheirOwnSlots) {
  ReadInto(m, File(Cat({Material(Cat({MaterialName("wood"), Chunk(0xA200, Chunk(0xA300, Str("WOOD.JPG"))),
                                      ColourBytes(0xA020, 255, 0, 0)})),
                        Chunk(0x1100, Str("sky.bmp"))})));
  ASSERT_EQ(m.MaterialCount, 3);
  EXPECT_EQ(m.MaterialName[1], "wood");
  EXPECT_EQ(m.MaterialName[2], "WOOD.JPG");
  EXPECT_EQ(m.MaterialName[3], "sky.bmp");
  // The diffuse after the map went to the map's slot.
  EXPECT_EQ(m.Materials[2].diffuse.r, 1);
  EXPECT_EQ(m.Materials[1].diffuse.r, 0);
  EXPECT_EQ(m.CullMode[2], 3);
  EXPECT_EQ(m.ShadeMode[3], 1);
}

TEST_F(TdsReaderTest, MaterialGroupsTakeTheirSlotAndTheirFaces) {
  const Bytes materials = Cat({Material(Cat({MaterialName("red"), Chunk(0xA081, {}), Chunk(0xA100, U16(2))})),
                               Material(MaterialName("blue"))});
  ReadInto(m, File(Cat({materials, SquareMesh("sq", Cat({MaterialGroup("blue", {1}), MaterialGroup("red", {0})}))})));
  const auto& mesh = m.Objects[0];
  ASSERT_EQ(mesh.GroupCount, 2);
  EXPECT_EQ(mesh.Groups[0].Material, 2);
  EXPECT_EQ(mesh.Groups[0].CullMode, 3);
  EXPECT_EQ(mesh.Groups[0].ShadeMode, 1);
  EXPECT_EQ(mesh.Groups[0].Indices, (std::vector<uint16_t>{0, 2, 3}));
  EXPECT_EQ(mesh.Groups[1].Material, 1);
  EXPECT_EQ(mesh.Groups[1].CullMode, 1);
  EXPECT_EQ(mesh.Groups[1].ShadeMode, 2);
  EXPECT_EQ(mesh.Groups[1].Indices, (std::vector<uint16_t>{0, 1, 2}));

  // Names match exactly: an unknown (or differently cased) name keeps what the group entry
  // held before, here the "blue" group of the first mesh, also across loads.
  ReadInto(m, File(Cat({materials, SquareMesh("sq", MaterialGroup("RED", {0, 1}))})));
  ASSERT_EQ(m.Objects[0].GroupCount, 1);
  EXPECT_EQ(m.Objects[0].Groups[0].Material, 2);
  EXPECT_EQ(m.Objects[0].Groups[0].CullMode, 3);
  EXPECT_EQ(m.Objects[0].Groups[0].IndexCount, 6);
}

TEST_F(TdsReaderTest, ANamedObjectWithoutMeshRewritesTheMeshBeforeIt) {
  // Kept as the system does it: the light's named object finishes the square a second time,
  // with no groups of its own, so the square's one material group becomes the default group.
  ReadInto(m, File(Cat({Material(MaterialName("red")), SquareMesh("sq", MaterialGroup("red", {1})), Light("lamp")})));
  ASSERT_EQ(m.ObjectCount, 1);
  const auto& mesh = m.Objects[0];
  ASSERT_EQ(mesh.GroupCount, 1);
  EXPECT_EQ(mesh.Groups[0].Material, 0);
  EXPECT_EQ(mesh.Groups[0].CullMode, 0);
  EXPECT_EQ(mesh.Groups[0].IndexCount, 6);
}

TEST_F(TdsReaderTest, LongNamesAreCutAndTheChunkAfterThemStillRead) {
  const std::string longName(1000, 'n');
  ReadInto(m, File(Cat({Material(MaterialName(longName)), SquareMesh(longName, MaterialGroup(longName, {0, 1}))})));
  EXPECT_EQ(m.MaterialName[1], longName.substr(0, korva::Reader3DS::kMaxNameLength));
  ASSERT_EQ(m.ObjectCount, 1);
  EXPECT_EQ(m.Objects[0].Groups[0].Material, 1);
}

TEST_F(TdsReaderTest, EmptyAndUnknownChunksLoadNothing) {
  ReadInto(m, {});
  EXPECT_EQ(m.ObjectCount, 0);
  ReadInto(m, File(Cat({Chunk(0x1234, Bytes(20, 0xEE)), Chunk(0xB000, Chunk(0x4110, Bytes(50, 0xFF)))})));
  EXPECT_EQ(m.ObjectCount, 0);
  EXPECT_EQ(m.MaterialCount, 0);
}

// Damaged files: each ends the load with its error and the walk ends.
TEST_F(TdsReaderTest, DamagedFilesEndTheLoadWithAnError) {
  const Bytes tri = PointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  auto meshes = [&](int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) Append(b, NamedObject("m", TriMesh(tri)));
    return b;
  };
  auto materials = [&](int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) Append(b, Material(MaterialName("x")));
    return b;
  };
  Bytes groups;
  for (int i = 0; i < 102; ++i) Append(groups, MaterialGroup("g", {0}));
  Bytes deep = Chunk(0xA010, {});
  for (int i = 0; i < 200; ++i) deep = Chunk(0xA010, deep);
  Bytes truncated = File(SquareMesh("sq"));
  truncated.resize(truncated.size() - 3);
  Bytes longPoints = NamedObject("p", TriMesh(tri));
  longPoints[longPoints.size() - 3 * 12 - 2] = 200;  // the count says 200 points, the chunk holds 3

  struct Case {
    const char* what;
    Bytes file;
    int error;
  };
  const std::vector<Case> cases = {
      {"chunk length 0", Cat({File({}), ChunkWithLength(0x1234, 0, Bytes(8, 0))}), 321},
      {"chunk length 5", ChunkWithLength(0x4D4D, 5, Bytes(4, 0)), 321},
      {"negative length", ChunkWithLength(0x4000, -20, Bytes(20, 0)), 321},
      {"chunk past its parent",
       Cat({NamedObject("o", ChunkWithLength(0x4100, 100, Bytes(8, 0))), Bytes(200, 0)}), 321},
      {"chunk past the end of the file", ChunkWithLength(0x4D4D, 100, Bytes(10, 0)), 62},
      {"main chunk cut short", truncated, 62},
      {"header cut short", Cat({File({}), Bytes(3, 0)}), 62},
      {"name without its zero byte", Chunk(0xA000, Bytes(30, 'a')), 62},
      {"point count beyond its chunk", longPoints, 62},
      {"vertex index outside its list",
       NamedObject("o", TriMesh(Cat({tri, FaceArray({{0, 1, 3}})}))), 9},
      {"face array before any point array", NamedObject("o", TriMesh(FaceArray({{0, 1, 2}}))), 9},
      {"face number outside its list",
       NamedObject("o", TriMesh(Cat({tri, FaceArray({{0, 1, 2}}, MaterialGroup("g", {1}))}))), 9},
      {"101 meshes", meshes(101), 9},
      {"101 material names", materials(101), 9},
      {"102 groups in one object", NamedObject("o", TriMesh(Cat({tri, FaceArray({{0, 1, 2}}, groups)}))), 9},
      // A mesh with no face array would take the square's faces, which name its 4th vertex.
      {"faces of another mesh", Cat({SquareMesh("sq"), NamedObject("p", TriMesh(tri))}), 9},
      {"shininess above 3276", Material(PercentInt(0xA040, 3277)), 6},
      {"an edge beyond the float range",
       NamedObject("o", TriMesh(Cat({PointArray({{3e38f, 0, 0}, {-3e38f, 0, 0}, {0, 1, 0}}), FaceArray({{0, 1, 2}})}))),
       6},
      {"a position beyond the float range once scaled",
       Cat({MasterScale(1e30f), NamedObject("o", TriMesh(PointArray({{1e10f, 0, 0}})))}), 6},
      {"containers nested past any real file", deep, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf([&] { ReadInto(m, c.file); }), c.error);
  }
}

TEST_F(TdsReaderTest, WhatWasReadBeforeAnErrorStays) {
  Bytes b;
  for (int i = 0; i < 101; ++i) Append(b, NamedObject("m", TriMesh(PointArray({{float(i), 0, 0}}))));
  EXPECT_EQ(ErrorOf([&] { ReadInto(m, b); }), 9);
  EXPECT_EQ(m.ObjectCount, 101);
  EXPECT_EQ(m.Objects[99].Vertices[0].x, 99);
}

}  // namespace
