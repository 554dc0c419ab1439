/*
 * Builds meshes through their methods and then reads the MeshRecord behind them to pin down vertex
 * lists, groups, builders, colours, materials, rotation, bounds and text splitting. A vertex goes
 * either to the lit and unlit lists together or to the screen list; a lit one also leaves its
 * zero-based index in the group that SetGroupPointer chose beforehand. The vertex lists are used
 * from element 1, so their upper bound doubles as the count. Each test makes its own mesh, but
 * GLOB::Materials is shared and has to be reset. Failures are read as error numbers through
 * ErrorOf, often along with what was stored before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/GLOB.hpp"
#include "mesh_support.hpp"

using namespace korva;
using namespace korva::meshtest;

namespace {

// An empty value for the normal arguments, which AddVertex takes but does not use.
const rt::Variant none;

// Fixes the texture coordinates at (0.25, 0.75) so that tests can tell whether an edit left them
// alone. The result is the vertex's number, from 1, in the list it went to, or 0 once that number
// no longer fits 16 bits.
int16_t Add(Mesh& m, float x, float y, float z, int32_t color = 0, rt::Boolean tl = rt::False) {
  return m.AddVertex(x, y, z, color, 0.25f, 0.75f, 1, 1, 1, tl);
}

TEST(MeshAddVertex, AppendsToLitAndUnlitListsInStep) {
  auto m = rt::New<Mesh>();
  // The text "2" is converted like a number, as the y of 2 below shows.
  EXPECT_EQ(m->AddVertex(1, "2", 3.5, 0x10203040, 0.25f, 0.75f, 1, 1, 1, rt::False), 1);
  EXPECT_EQ(m->GetVertexCount(), 1);
  const MeshRecord& r = RecordOf(*m);
  const D3DLVERTEX& lv = r.LVerts(1);
  EXPECT_EQ(lv.x, 1);
  EXPECT_EQ(lv.y, 2);
  EXPECT_EQ(lv.z, 3.5f);
  EXPECT_EQ(lv.color, 0x10203040);
  // The one colour argument fills both the diffuse and the specular field.
  EXPECT_EQ(lv.specular, 0x10203040);
  EXPECT_EQ(lv.tu, 0.25f);
  EXPECT_EQ(lv.tv, 0.75f);
  const D3DVERTEX& v = r.Verts(1);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.z, 3.5f);
  // The normal arguments are not used.
  EXPECT_EQ(v.nx, 0);
  EXPECT_EQ(v.ny, 0);
  EXPECT_EQ(v.nz, 0);
  EXPECT_EQ(v.tv, 0.75f);
  EXPECT_EQ(r.TLVerts.UBound(), 0);
}

TEST(MeshAddVertex, ScreenVerticesCountOnlyTheirOwnList) {
  auto m = rt::New<Mesh>();
  Add(*m, 0, 0, 0);
  Add(*m, 0, 0, 0);
  // The answer is 1, not 3: the screen list numbers its vertices apart from the two lit ones
  // already there.
  EXPECT_EQ(Add(*m, 10, 20, 0.5f, 0x00FF00, rt::True), 1);
  const MeshRecord& r = RecordOf(*m);
  EXPECT_EQ(m->GetVertexCount(), 2);
  EXPECT_EQ(r.LVerts.UBound(), 2);
  const D3DTLVERTEX& t = r.TLVerts(1);
  EXPECT_EQ(t.sx, 10);
  EXPECT_EQ(t.sz, 0.5f);
  EXPECT_EQ(t.rhw, 0.5f);
  EXPECT_EQ(t.color, 0x00FF00);
  EXPECT_EQ(t.specular, 0x00FF00);
  // Only -1 is True: any other value appends a lit vertex.
  EXPECT_EQ(Add(*m, 0, 0, 0, 0, 1), 3);
}

TEST(MeshAddVertex, GroupIndicesKeepASpare) {
  auto m = rt::New<Mesh>();
  m->SetGroupPointer(1);
  for (int i = 0; i < 3; ++i) Add(*m, float(i), 0, 0);
  const MeshGroup& g = RecordOf(*m).Groups(1);
  EXPECT_EQ(g.IndexCount, 3);
  // Three indices, 0 to 2, and an upper bound of 3: the last element is the spare and is still 0.
  ASSERT_EQ(g.Indices.UBound(), 3);
  EXPECT_EQ(g.Indices(0), 0);
  EXPECT_EQ(g.Indices(1), 1);
  EXPECT_EQ(g.Indices(2), 2);
  EXPECT_EQ(g.Indices(3), 0);
  // Group 0 collects nothing; a number not above GroupCount keeps the list.
  m->SetGroupPointer(0);
  Add(*m, 0, 0, 0);
  EXPECT_EQ(RecordOf(*m).Groups(1).IndexCount, 3);
  m->SetGroupPointer(1);
  EXPECT_EQ(RecordOf(*m).Groups.UBound(), 1);
  Add(*m, 0, 0, 0);
  // Vertex 4 was added under group 0 and left no index, so the fifth vertex's index 4 follows 2
  // directly, in the element that was the spare.
  EXPECT_EQ(RecordOf(*m).Groups(1).Indices(3), 4);
  m->SetGroupPointer(3);
  EXPECT_EQ(RecordOf(*m).GroupCount, 3);
  // Going from group 1 straight to 3 creates group 2 as well, empty.
  EXPECT_EQ(RecordOf(*m).Groups(2).IndexCount, 0);
  EXPECT_EQ(RecordOf(*m).Groups(1).IndexCount, 4);
}

TEST(MeshAddVertex, FailingStepsAreSkipped) {
  auto m = rt::New<Mesh>();
  m->SetGroupPointer(2);
  RecordOf(*m).Groups.ReDimPreserve(1);  // the current group is now beyond the list
  // The index cannot be stored, yet the vertex is appended and numbered as usual.
  EXPECT_EQ(Add(*m, 1, 2, 3), 1);
  EXPECT_EQ(m->GetVertexCount(), 1);
  // A colour that is no number: the lit vertex is not stored, the unlit one is.
  EXPECT_EQ(m->AddVertex(4, 5, 6, "red", 0, 0, none, none, none, rt::False), 2);
  // The lit list has still grown to keep step with the unlit one; its new element just holds
  // zeros.
  EXPECT_EQ(RecordOf(*m).LVerts(2).x, 0);
  EXPECT_EQ(RecordOf(*m).Verts(2).x, 4);
}

TEST(MeshAddVertex, PastSixteenBitsAppendsWithoutIndexAndReturnsZero) {
  auto m = rt::New<Mesh>();
  MeshRecord& r = RecordOf(*m);
  // Stretching the lists by hand puts the next vertex at 32767, the largest 16-bit number, without
  // 32766 calls.
  r.Verts.ReDim(0, 32766);
  r.LVerts.ReDim(0, 32766);
  m->SetGroupPointer(1);
  EXPECT_EQ(Add(*m, 0, 0, 0), 32767);
  EXPECT_EQ(r.Groups(1).Indices(0), 32766);
  // The vertex number 32768 no longer fits the 16-bit result, but its index is one less, 32767,
  // and is still stored. The next vertex loses its index too.
  EXPECT_EQ(Add(*m, 0, 0, 0), 0);  // upper bound 32768
  EXPECT_EQ(r.Groups(1).IndexCount, 2);
  EXPECT_EQ(r.Groups(1).Indices(1), 32767);
  EXPECT_EQ(Add(*m, 7, 0, 0), 0);  // index 32768 does not fit
  EXPECT_EQ(m->GetVertexCount(), 32769);
  EXPECT_EQ(r.Verts(32769).x, 7);
  EXPECT_EQ(r.Groups(1).IndexCount, 2);
  // Still two indices and the spare: the group list was not enlarged for the index that did not
  // fit.
  EXPECT_EQ(r.Groups(1).Indices.UBound(), 2);
}

// The positions and texture coordinates the quad and triangle builders lay down.
struct Corner {
  float x, y, z, tu, tv;
};

// Checks the lit list in full and tu of the unlit one against the expected corners, in order. The
// count is asserted first, so the loop cannot run past the list; a mismatch there leaves this
// helper only, and the calling test goes on.
void ExpectCorners(const Mesh& m, std::initializer_list<Corner> want, const char* name) {
  const MeshRecord& r = RecordOf(m);
  ASSERT_EQ(r.LVerts.UBound(), static_cast<int32_t>(want.size())) << name;
  // The builders are expected to colour their vertices opaque white, whatever packed value
  // CreateColorRGBA gives for it.
  const int32_t white = dx::DirectX7().CreateColorRGBA(1, 1, 1, 1);
  int32_t i = 1;
  for (const Corner& c : want) {
    const D3DLVERTEX& v = r.LVerts(i);
    EXPECT_EQ(v.x, c.x) << name << " vertex " << i;
    EXPECT_EQ(v.y, c.y) << name << " vertex " << i;
    EXPECT_EQ(v.z, c.z) << name << " vertex " << i;
    EXPECT_EQ(v.tu, c.tu) << name << " vertex " << i;
    EXPECT_EQ(v.tv, c.tv) << name << " vertex " << i;
    EXPECT_EQ(v.color, white) << name;
    EXPECT_EQ(r.Verts(i).tu, c.tu) << name;
    ++i;
  }
}

TEST(MeshBuilders, CornersAndTextureCoordinates) {
  // With a tile factor of 1 the texture coordinates stay 0.02 inside the texture's edges.
  const float n = 0.02f, f = 0.98f;
  {
    auto m = rt::New<Mesh>();
    m->AddWall(0, 0, 10, 5, 3, 1, 1, 1);
    // The wall stands on 1 and is 3 high, so its top is 1 + 3 = 4. The corners alternate bottom
    // and top, the order a triangle strip (type 5) needs to close the quad.
    ExpectCorners(*m, {{0, 1, 0, n, n}, {0, 4, 0, n, f}, {10, 1, 5, f, n}, {10, 4, 5, f, f}}, "AddWall");
    EXPECT_EQ(RecordOf(*m).State.PrimitiveType, 5);
  }
  {
    auto m = rt::New<Mesh>();
    m->AddFloor(0, 0, 10, 5, 2, 1, 1);
    ExpectCorners(*m, {{0, 2, 0, n, n}, {0, 2, 5, n, f}, {10, 2, 0, f, n}, {10, 2, 5, f, f}}, "AddFloor");
    EXPECT_EQ(RecordOf(*m).State.PrimitiveType, 5);
  }
  {
    auto m = rt::New<Mesh>();
    m->AddWall2(0, 0, 10, 5, 3, 6, 1, 2, 1, 1);
    // Each end has its own height and base: 1 + 3 = 4 at the first, 2 + 6 = 8 at the second. The
    // type reads 4, not the 5 that AddWall leaves.
    ExpectCorners(*m, {{0, 1, 0, n, n}, {0, 4, 0, n, f}, {10, 2, 5, f, n}, {10, 8, 5, f, f}}, "AddWall2");
    EXPECT_EQ(RecordOf(*m).State.PrimitiveType, 4);
  }
  {
    auto m = rt::New<Mesh>();
    // A type set beforehand shows that AddTriangle does not change it.
    m->SetPrimitiveType(6);
    m->AddTriangle(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1);
    ExpectCorners(*m, {{1, 2, 3, n, n}, {4, 5, 6, n, f}, {7, 8, 9, f, n}}, "AddTriangle");
    EXPECT_EQ(RecordOf(*m).State.PrimitiveType, 6);
  }
  {
    // tu follows TileH and tv TileW.
    auto m = rt::New<Mesh>();
    m->AddTriangle(0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 10);
    const MeshRecord& r = RecordOf(*m);
    // The product is formed in double and narrowed once, because EXPECT_EQ compares exactly and
    // float factors could round differently.
    EXPECT_EQ(r.LVerts(1).tu, static_cast<float>(0.02 * 10));
    EXPECT_EQ(r.LVerts(1).tv, static_cast<float>(0.02 * 2));
    EXPECT_EQ(r.LVerts(2).tv, static_cast<float>(0.98 * 2));
    EXPECT_EQ(r.LVerts(3).tu, static_cast<float>(0.98 * 10));
  }
}

TEST(MeshBuilders, TileProductOutOfRangeStopsTheBuilder) {
  const float inf = std::numeric_limits<float>::infinity();
  auto m = rt::New<Mesh>();
  // The infinite tile factor fails before the first vertex is stored, hence the count of 0.
  EXPECT_EQ(ErrorOf([&] { m->AddWall(0, 0, 1, 1, 1, 0, inf, 1); }), rt::errOverflow);
  EXPECT_EQ(m->GetVertexCount(), 0);
  EXPECT_EQ(RecordOf(*m).State.PrimitiveType, 4);  // the wall sets it only after its vertices
  // The wall's top is a float sum: one beyond the float range stops after the first vertex.
  EXPECT_EQ(ErrorOf([&] { m->AddWall(0, 0, 1, 1, 3e38f, 3e38f, 1, 1); }), rt::errOverflow);
  EXPECT_EQ(m->GetVertexCount(), 1);
  EXPECT_EQ(ErrorOf([&] { m->AddFloor(0, 0, 1, 1, 0, 1, inf); }), rt::errOverflow);
  // The type is 5 although the floor failed, so AddFloor, unlike AddWall, sets it before its
  // vertices.
  EXPECT_EQ(RecordOf(*m).State.PrimitiveType, 5);
}

TEST(MeshBuilders, BoxIsTwelveTrianglesOfTheUnlitList) {
  auto m = rt::New<Mesh>();
  m->SetMeshFlags(3);
  m->AddBox(-1, -2, -3, 1, "2", 3);
  const MeshRecord& r = RecordOf(*m);
  // Six faces of two triangles with three vertices each; corners are repeated, not shared.
  ASSERT_EQ(m->GetVertexCount(), 36);
  EXPECT_EQ(r.State.PrimitiveType, 4);
  EXPECT_EQ(r.State.VertexType, 2);
  EXPECT_EQ(r.State.AlphaBlend, rt::False);
  EXPECT_EQ(r.State.Flag1, rt::False);
  // (b - a) x (c - a) points outwards, clockwise seen from outside in the device's left-handed
  // space (its default front face), on every face but the last: the y = Min.y face of the
  // corner table winds the other way and faces into the box.
  for (int32_t t = 0; t < 12; ++t) {
    const D3DVERTEX &a = r.Verts(3 * t + 1), &b = r.Verts(3 * t + 2), &c = r.Verts(3 * t + 3);
    EXPECT_EQ(a.nx, 0);
    EXPECT_EQ(b.ny, 0);
    const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
    const double mid[3] = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    // The box is centred on the origin, so a triangle's midpoint doubles as the outward direction
    // of its face. The first triangle has edges 4 along y and 2 along x, the normal (0, 0, -8) and
    // a midpoint z of -3, which gives +24. A box placed elsewhere would need its centre subtracted
    // first.
    const double out = nrm[0] * mid[0] + nrm[1] * mid[1] + nrm[2] * mid[2];
    if (t < 10) EXPECT_GT(out, 0) << "triangle " << t;
    else EXPECT_LT(out, 0) << "triangle " << t;
  }
  // First face z = Min.z: corners 1, 3, 7 with (0, 1), (0, 0), (1, 0).
  EXPECT_EQ(r.Verts(1).x, -1);
  EXPECT_EQ(r.Verts(1).y, -2);
  EXPECT_EQ(r.Verts(1).z, -3);
  EXPECT_EQ(r.Verts(1).tv, 1);
  EXPECT_EQ(r.Verts(2).y, 2);
  EXPECT_EQ(r.Verts(2).tv, 0);
  EXPECT_EQ(r.Verts(3).x, 1);
  EXPECT_EQ(r.Verts(3).tu, 1);
  EXPECT_EQ(r.Verts(6).tu, 1);  // corner 5 (d) closes the second triangle
  EXPECT_EQ(r.Verts(6).tv, 1);
  EXPECT_EQ(r.Verts(6).y, -2);
}

TEST(MeshGroups, FaceIndexArrayIsCopiedWithItsSpare) {
  auto m = rt::New<Mesh>();
  rt::Array<int16_t> idx(0, 3);
  idx(0) = 2, idx(1) = 1, idx(2) = 0, idx(3) = 99;
  m->SetFaceIndexArray(int16_t{2}, idx);
  const MeshRecord& r = RecordOf(*m);
  EXPECT_EQ(r.GroupCount, 2);
  // The array's upper bound of 3 becomes the count, so the 99 is carried over as the spare without
  // being counted.
  EXPECT_EQ(r.Groups(2).IndexCount, 3);
  EXPECT_EQ(r.Groups(2).Indices(3), 99);
  EXPECT_EQ(r.Groups(1).IndexCount, 0);
  // Filling group 2 does not select it: later vertices are still collected by no group.
  EXPECT_EQ(MeshTestAccess::CurrentGroup(*m), 0);
  m->SetFaceIndexArray("1", idx);
  // The text "1" names an existing group, so the list is filled in place and the count stays 2.
  EXPECT_EQ(r.GroupCount, 2);
  EXPECT_EQ(r.Groups(1).IndexCount, 3);
  EXPECT_EQ(ErrorOf([&] { m->SetFaceIndexArray(-1, idx); }), rt::errSubscript);
  EXPECT_EQ(ErrorOf([&] { m->SetFaceIndexArray(1, rt::Array<int16_t>()); }), rt::errSubscript);
}

TEST(MeshEdits, MoveVertexByVertexType) {
  auto m = rt::New<Mesh>();
  Add(*m, 1, 1, 1);
  Add(*m, 1, 1, 1, 0, rt::True);
  m->MoveVertex(1, D3DVECTOR{5, 6, 7});
  const MeshRecord& r = RecordOf(*m);
  EXPECT_EQ(r.LVerts(1).y, 6);
  EXPECT_EQ(r.Verts(1).z, 7);
  // Only the position moves; the texture coordinates stay, and so does the screen vertex while the
  // type is not 3.
  EXPECT_EQ(r.LVerts(1).tu, 0.25f);
  EXPECT_EQ(r.TLVerts(1).sx, 1);
  m->MoveVertex(2, D3DVECTOR{9, 9, 9});  // beyond the lit list: quietly nothing
  EXPECT_EQ(r.LVerts.UBound(), 1);
  EXPECT_EQ(ErrorOf([&] { m->MoveVertex(-1, D3DVECTOR{}); }), rt::errSubscript);
  m->SetVertexType(3);
  m->MoveVertex(1, D3DVECTOR{8, 8, 8});
  EXPECT_EQ(r.TLVerts(1).sy, 8);
  EXPECT_EQ(r.LVerts(1).y, 6);
  // With type 3 a number beyond the list is an error, where the lit case above passes over it.
  EXPECT_EQ(ErrorOf([&] { m->MoveVertex(2, D3DVECTOR{}); }), rt::errSubscript);
}

TEST(MeshEdits, SetColorByVertexType) {
  const int32_t red = dx::DirectX7().CreateColorRGBA(1, 0, 0, 1);
  struct {
    int16_t type;
    bool lit, screen;
  } cases[] = {{1, true, false}, {2, false, false}, {3, false, true}, {0, false, false}};
  // The state's colour changes for each type, but the vertices change only for types 1 and 3. The
  // starting colour 7 shows which fields were left alone, the specular one among them.
  for (auto c : cases) {
    auto m = rt::New<Mesh>();
    Add(*m, 0, 0, 0, 7);
    Add(*m, 0, 0, 0, 7, rt::True);
    m->SetVertexType(c.type);
    m->SetColor(1, 0, "0", 1.0);
    const MeshRecord& r = RecordOf(*m);
    EXPECT_EQ(r.State.Color, red) << c.type;
    EXPECT_EQ(r.LVerts(1).color, c.lit ? red : 7) << c.type;
    EXPECT_EQ(r.LVerts(1).specular, 7) << c.type;
    EXPECT_EQ(r.LVerts(0).color, 0) << c.type;
    EXPECT_EQ(r.TLVerts(1).color, c.screen ? red : 7) << c.type;
    EXPECT_EQ(r.TLVerts(0).color, c.screen ? red : 0) << c.type;  // element 0 included
  }
}

TEST(MeshEdits, QuickSetMaterialWritesSlotZero) {
  for (int16_t group : {int16_t{-1}, int16_t{1}}) {
    // The material table is global, so it is cleared for each round; otherwise the second could
    // pass on what the first wrote.
    GLOB::Materials[0] = MaterialSlot{};
    auto m = rt::New<Mesh>();
    m->SetGroupPointer(2);
    // Group -1 means the mesh itself and 1 its first group. Neither has been given another
    // material index, so both write to slot 0.
    m->QuickSetMaterial(1, 0, 0, 1, group);
    const D3DMATERIAL7& mat = GLOB::Materials[0].Material;
    EXPECT_EQ(mat.diffuse.r, 1) << group;
    EXPECT_EQ(mat.diffuse.g, 0) << group;
    EXPECT_EQ(mat.ambient.r, 1) << group;
    EXPECT_EQ(mat.ambient.a, 1) << group;
    EXPECT_EQ(mat.specular.r, 0) << group;
    EXPECT_EQ(ErrorOf([&] { m->QuickSetMaterial(1, 0, 0, 1, 3); }), rt::errSubscript);
    // 101 lies beyond the material table, so the call fails on the slot even though the group
    // exists.
    RecordOf(*m).Groups(1).MaterialIndex = 101;
    EXPECT_EQ(ErrorOf([&] { m->QuickSetMaterial(1, 0, 0, 1, 1); }), rt::errSubscript);
  }
  auto m = rt::New<Mesh>();
  m->QuickSetMaterial(0, 0.5f, 0, 1, 7);  // no groups: the mesh's own slot
  EXPECT_EQ(GLOB::Materials[0].Material.diffuse.g, 0.5f);
  GLOB::Materials[0] = MaterialSlot{};
}

TEST(MeshEdits, RotateMeshWrapsOnce) {
  struct {
    float from, by, want;
  } cases[] = {{350, 20, 10}, {0, -10, 350}, {340, 20, 360}, {700, 30, 370}, {-400, 10, -30}, {0, 0, 0}};
  for (auto c : cases) {
    auto m = rt::New<Mesh>();
    m->SetRotation(c.from, c.from, c.from);
    // Cleared here so that the True below can only come from RotateMesh.
    RecordOf(*m).State.Dirty = rt::False;
    m->RotateMesh(c.by, c.by, c.by);
    D3DVECTOR r = m->GetRotation();
    EXPECT_EQ(r.x, c.want) << c.from << " + " << c.by;
    EXPECT_EQ(r.y, c.want) << c.from << " + " << c.by;
    EXPECT_EQ(r.z, c.want) << c.from << " + " << c.by;
    EXPECT_EQ(RecordOf(*m).State.Dirty, rt::True);
  }
}

TEST(MeshEdits, LookAtPointTurnsAboutY) {
  struct {
    D3DVECTOR point;
    double want;
  } cases[] = {
      {{1, 2, 6}, 0},     {{1, 9, -4}, 180}, {{6, 2, 1}, 0},
      {{2, 0, 2}, 45},    {{0, 0, 0}, 180 + 45},
  };
  for (auto c : cases) {
    auto m = rt::New<Mesh>();
    // Seen from (1, 2, 1), the point (2, 0, 2) is one ahead in x and z, giving 45 degrees, and (0,
    // 0, 0) is one behind in both, giving 225. The height plays no part, and x and z rotation keep
    // their values.
    m->SetPosition(1, 2, 1);
    m->SetRotation(5, 6, 7);
    m->LookAtPoint(c.point);
    EXPECT_NEAR(m->GetRotation().y, c.want, 1e-3) << c.point.x << "," << c.point.z;
    EXPECT_EQ(m->GetRotation().x, 5);
    EXPECT_EQ(m->GetRotation().z, 7);
  }
}

TEST(MeshBounds, SphereAndBoxOfTheLitList) {
  auto m = rt::New<Mesh>();
  m->SetGroupPointer(1);
  Add(*m, -1, 0, 2);
  Add(*m, 3, 4, 2);
  Add(*m, 1, -2, 6);
  m->SetGroupPointer(2);
  Add(*m, 10, 10, 10);
  Add(*m, 12, 10, 10);
  m->ComputeSphere(rt::True);
  const MeshState& s = RecordOf(*m).State;
  EXPECT_EQ(s.BoxMin.x, -1);
  EXPECT_EQ(s.BoxMin.y, -2);
  EXPECT_EQ(s.BoxMax.z, 10);
  EXPECT_EQ(s.SphereCentre.x, 5.5f);
  EXPECT_EQ(s.SphereCentre.y, 4);
  // The radius is the largest half side of the box times the square root of 2. The box is 13 x 12
  // x 8, so that half side is 6.5; group 1, at 4 x 6 x 4, gives 3.
  EXPECT_EQ(s.Radius, static_cast<float>(6.5 * std::sqrt(2.0)));
  EXPECT_EQ(s.BoundsValid, rt::True);
  EXPECT_EQ(s.GroupBoundsValid, rt::True);
  const MeshGroup& g1 = RecordOf(*m).Groups(1);
  EXPECT_EQ(g1.Centre.x, 1);
  EXPECT_EQ(g1.Centre.y, 1);
  EXPECT_EQ(g1.Centre.z, 4);
  EXPECT_EQ(g1.Radius, static_cast<float>(3 * std::sqrt(2.0)));
  const MeshGroup& g2 = RecordOf(*m).Groups(2);
  EXPECT_EQ(g2.Centre.x, 11);
  EXPECT_EQ(g2.Radius, static_cast<float>(std::sqrt(2.0)));
  // The mesh box is not changed by the group pass.
  EXPECT_EQ(s.BoxMax.x, 12);
}

TEST(MeshBounds, GroupsOnlyWhenExactlyTrue) {
  auto m = rt::New<Mesh>();
  m->SetGroupPointer(1);
  Add(*m, 1, 1, 1);
  // 1 is not rt::True, which is -1, so only the mesh's own sphere is computed; with a single
  // vertex its radius is 0.
  m->ComputeSphere(1);
  EXPECT_EQ(RecordOf(*m).State.GroupBoundsValid, rt::False);
  EXPECT_EQ(RecordOf(*m).Groups(1).Radius, 0);
  EXPECT_EQ(RecordOf(*m).State.Radius, 0);
  EXPECT_EQ(RecordOf(*m).State.SphereCentre.x, 1);
}

TEST(MeshBounds, EmptyMeshKeepsTheSentinels) {
  auto m = rt::New<Mesh>();
  m->ComputeSphere(rt::False);
  const MeshState& s = RecordOf(*m).State;
  // The smallest x starts one digit shorter than the other limits, so the centre is (99999999 -
  // 999999999) / 2 = -450000000 in x but 0 in y.
  EXPECT_EQ(s.BoxMin.x, 99999999.0f);
  EXPECT_EQ(s.BoxMin.y, 999999999.0f);
  EXPECT_EQ(s.BoxMin.z, 999999999.0f);
  EXPECT_EQ(s.BoxMax.x, -999999999.0f);
  EXPECT_EQ(s.BoxMax.z, -999999999.0f);
  EXPECT_EQ(s.SphereCentre.x, -450000000.0f);
  EXPECT_EQ(s.SphereCentre.y, 0);
  // Floats near 1.4e9 are 128 apart, so an exact comparison with a rounded constant would fail.
  EXPECT_NEAR(s.Radius, 1.41421356e9, 1e3);
  EXPECT_EQ(s.BoundsValid, rt::True);
}

TEST(MeshText, SplitLeadingNumber) {
  struct {
    const char* text;
    double value;
    const char* rest;
  } cases[] = {
      {"12.5 apples", 12.5, "apples"}, {"7", 0, "7"},     {"", 0, ""},         {" lead", 0, "lead"},
      {"-3e2 x y", -300, "x y"},       {"4x2 b", 4, "b"}, {"abc def", 0, "def"}, {"1e 2", 1, "2"},
  };
  auto m = rt::New<Mesh>();
  for (auto c : cases) {
    rt::Variant rest;
    // The text is cut at its first space: the word before it gives the number as far as it can be
    // read, and what follows goes to rest. Without a space there is no number, so "7" yields 0 and
    // stays whole in rest.
    rt::Variant v = MeshTestAccess::SplitLeadingNumber(*m, c.text, rest);
    EXPECT_EQ(v.ToDouble(), c.value) << c.text;
    EXPECT_EQ(rest.ToString(), c.rest) << c.text;
  }
}

}  // namespace
