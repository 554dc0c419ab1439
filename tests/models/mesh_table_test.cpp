/*
 * Checks the table behind Mesh objects: a mesh claims a slot when it is created, its setters write
 * to the record there, and releasing it frees the slot. The tests act through Mesh and read the
 * record back through RecordOf. Several expect slot 1, so no mesh may outlive its test; the
 * references going out of scope see to that. No engine or device is involved.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "mesh_support.hpp"

using namespace korva;
using namespace korva::meshtest;

namespace {

TEST(MeshSlots, ClaimLowestFreeSlotAndGiveItBack) {
  auto a = rt::New<Mesh>();
  auto b = rt::New<Mesh>();
  EXPECT_EQ(a->GetMeshIndex(), 1);
  EXPECT_EQ(b->GetMeshIndex(), 2);
  // Dropping the only reference destroys the mesh and frees its slot at once, so the next claim
  // gets 1 and not 3.
  a = nullptr;
  EXPECT_FALSE(MDLmod::MeshTable(1).Claimed);
  EXPECT_EQ(MDLmod::MeshTable(1).InUse, rt::False);
  auto c = rt::New<Mesh>();
  EXPECT_EQ(c->GetMeshIndex(), 1);
}

TEST(MeshSlots, DisabledMeshKeepsItsSlot) {
  auto a = rt::New<Mesh>();
  // Disabling clears InUse but not the claim. If a claim looked at InUse, b would take over a's
  // record.
  a->SetMeshEnabled(rt::False);
  EXPECT_EQ(RecordOf(*a).InUse, rt::False);
  auto b = rt::New<Mesh>();
  EXPECT_NE(b->GetMeshIndex(), a->GetMeshIndex());
  a->SetMeshEnabled(rt::True);
  EXPECT_EQ(RecordOf(*a).InUse, rt::True);
}

TEST(MeshSlots, FullTableRaisesOutOfMemoryAndSharesNothing) {
  std::vector<rt::Ref<Mesh>> all;
  for (int i = 0; i < MDLmod::MeshSlotLast; ++i) all.push_back(rt::New<Mesh>());
  EXPECT_EQ(all.back()->GetMeshIndex(), MDLmod::MeshSlotLast);
  // Record 1001 lies beyond the claimable slots; the mark shows that a failed claim writes nothing
  // there.
  MDLmod::MeshTable(1001).State.Name = "untouched";
  EXPECT_EQ(ErrorOf([] { (void)rt::New<Mesh>(); }), rt::errOutOfMemory);
  EXPECT_EQ(MDLmod::MeshTable(1001).State.Name, "untouched");
  EXPECT_FALSE(MDLmod::MeshTable(1001).Claimed);
  all[499] = nullptr;
  EXPECT_EQ(rt::New<Mesh>()->GetMeshIndex(), 500);
  // No mesh owns this record, so no release will clear the mark.
  MDLmod::MeshTable(1001) = MeshRecord{};
}

TEST(MeshSlots, ClaimStartsFromAFreshRecord) {
  {
    // The inner block ends this mesh, so the next one claims the same slot and would inherit any
    // change that wasn't wiped.
    auto old = rt::New<Mesh>();
    old->SetMeshName("old");
    old->ScaleMesh(2, 3, 4);
    old->SetPosition(1, 2, 3);
    old->SetAlphaBlending(rt::True, 5, 6);
    old->SetMeshFlags(1);
    old->EnableShadowing(rt::True);
    MeshRecord& r = RecordOf(*old);
    r.State.HasTexturePack = rt::True;
    r.State.FileName = "pack";
    r.State.World.m11 = 7;
    r.Verts.ReDim(0, 5);
  }
  auto m = rt::New<Mesh>();
  ASSERT_EQ(m->GetMeshIndex(), 1);
  const MeshRecord& r = RecordOf(*m);
  EXPECT_EQ(r.State.Name, "");
  EXPECT_EQ(r.State.Scale.x, 0);
  EXPECT_EQ(r.State.Position.z, 0);
  EXPECT_EQ(r.State.AlphaBlend, rt::False);
  EXPECT_EQ(r.State.SrcBlend, 0);
  EXPECT_EQ(r.State.Flag1, rt::False);
  EXPECT_EQ(r.State.Shadowing, rt::False);
  EXPECT_EQ(r.State.HasTexturePack, rt::False);
  EXPECT_EQ(r.State.FileName, "");
  EXPECT_EQ(r.State.World.m11, 0);
  // The claim's own defaults.
  EXPECT_EQ(r.InUse, rt::True);
  EXPECT_EQ(r.Visible, rt::True);
  EXPECT_EQ(m->GetCurrentAnimationKey(), 1.0f);
  EXPECT_EQ(r.State.Dirty, rt::True);
  EXPECT_EQ(r.State.PrimitiveType, 4);
  EXPECT_EQ(r.State.VertexType, 1);
  EXPECT_EQ(r.GroupCount, 0);
  // An upper bound of 0 leaves just the spare element 0, which the vertex count leaves out.
  for (int32_t ub : {r.Verts.UBound(), r.LVerts.UBound(), r.TLVerts.UBound(), r.Groups.UBound()}) EXPECT_EQ(ub, 0);
  EXPECT_EQ(m->GetVertexCount(), 0);
  EXPECT_TRUE(m->GetMotionObject());
}

TEST(MeshSlots, EachThreadHasItsOwnTable) {
  auto here = rt::New<Mesh>();
  here->SetMeshName("main");
  int16_t there = 0;
  std::string thereName = "?";
  std::thread t([&] {
    auto m = rt::New<Mesh>();
    there = m->GetMeshIndex();
    // Read inside the thread: outside it the same index would give the main thread's record.
    thereName = MDLmod::MeshTable(1).State.Name;
  });
  t.join();
  EXPECT_EQ(here->GetMeshIndex(), 1);
  EXPECT_EQ(there, 1);
  EXPECT_EQ(thereName, "");
  EXPECT_EQ(here->GetMeshName(), "main");
}

TEST(MeshAccessors, ClearMeshEmptiesListsOnly) {
  auto m = rt::New<Mesh>();
  m->SetMeshName("crate");
  m->SetPosition(1, 2, 3);
  m->SetGroupPointer(2);
  for (int i = 0; i < 3; ++i) m->AddVertex(i, 0, 0, 0, 0, 0, 0, 0, 0, rt::False);
  m->AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, rt::True);
  // The vertex added with True went to another list and isn't counted.
  ASSERT_EQ(m->GetVertexCount(), 3);
  m->ClearMesh();
  const MeshRecord& r = RecordOf(*m);
  EXPECT_EQ(m->GetVertexCount(), 0);
  EXPECT_EQ(r.GroupCount, 0);
  EXPECT_EQ(r.LVerts.UBound(), 0);
  EXPECT_EQ(r.TLVerts.UBound(), 0);
  EXPECT_EQ(r.Groups.UBound(), 0);
  EXPECT_EQ(m->GetMeshName(), "crate");
  EXPECT_EQ(m->GetPosition().y, 2);
}

TEST(MeshAccessors, PlacementSettersMarkDirty) {
  struct Case {
    const char* name;
    std::function<void(Mesh&)> set;
    std::function<D3DVECTOR(const MeshState&)> field;
  } cases[] = {
      {"ScaleMesh", [](Mesh& m) { m.ScaleMesh(1.5f, 2, -3); }, [](const MeshState& s) { return s.Scale; }},
      {"SetPosition", [](Mesh& m) { m.SetPosition("1.5", 2, -3.0); }, [](const MeshState& s) { return s.Position; }},
      {"SetRotation", [](Mesh& m) { m.SetRotation(1.5f, 2, -3); }, [](const MeshState& s) { return s.Rotation; }},
  };
  for (auto& c : cases) {
    auto m = rt::New<Mesh>();
    // A new record is already dirty, so the flag has to be cleared for the setter's effect to
    // show.
    RecordOf(*m).State.Dirty = rt::False;
    c.set(*m);
    const MeshState& s = RecordOf(*m).State;
    EXPECT_EQ(s.Dirty, rt::True) << c.name;
    D3DVECTOR v = c.field(s);
    EXPECT_EQ(v.x, 1.5f) << c.name;
    EXPECT_EQ(v.y, 2.0f) << c.name;
    EXPECT_EQ(v.z, -3.0f) << c.name;
  }
  auto m = rt::New<Mesh>();
  // Text that reads as a number converts, as "1.5" does above; other text raises error 13.
  EXPECT_EQ(ErrorOf([&] { m->SetPosition("north", 0, 0); }), 13);
  m->SetRotation(10, 20, 30);
  EXPECT_EQ(m->GetRotation().y, 20);
}

TEST(MeshAccessors, AlphaBlendingStoresZeroFactorsAsOne) {
  // Each factor is treated on its own and just 0 is replaced; -1 passes through.
  struct {
    int32_t src, dest, wantSrc, wantDest;
  } cases[] = {{0, 0, 2, 2}, {5, 6, 5, 6}, {0, 6, 2, 6}, {-1, 0, -1, 2}};
  auto m = rt::New<Mesh>();
  for (auto c : cases) {
    m->SetAlphaBlending(rt::True, c.src, c.dest);
    EXPECT_EQ(RecordOf(*m).State.SrcBlend, c.wantSrc) << c.src;
    EXPECT_EQ(RecordOf(*m).State.DestBlend, c.wantDest) << c.dest;
    EXPECT_EQ(RecordOf(*m).State.AlphaBlend, rt::True);
  }
  m->SetAlphaBlending(rt::False, 0, 0);
  EXPECT_EQ(RecordOf(*m).State.AlphaBlend, rt::False);
}

TEST(MeshAccessors, FlagBitsInOrder) {
  // Bits 1 and 2 set or clear Flag1 and blending. Bit 8 also turns blending on and picks type 3
  // with primitive 5; bit 16 picks type 2 with primitive 4 and wins over 8, so 24 gives blending
  // with type 2. Bits 4 and 32 change none of these fields.
  struct {
    uint8_t flags;
    rt::Boolean blend, flag1;
    int16_t vertexType;
    int32_t primitive;
  } cases[] = {
      {0, rt::False, rt::False, 7, 9},  {1, rt::False, rt::True, 7, 9},  {2, rt::True, rt::False, 7, 9},
      {3, rt::True, rt::True, 7, 9},    {4, rt::False, rt::False, 7, 9}, {8, rt::True, rt::False, 3, 5},
      {16, rt::False, rt::False, 2, 4}, {24, rt::True, rt::False, 2, 4}, {32, rt::False, rt::False, 7, 9},
      {0xFF, rt::True, rt::True, 2, 4},
  };
  auto m = rt::New<Mesh>();
  for (auto c : cases) {
    MeshState& s = RecordOf(*m).State;
    // The old values are chosen to expose changes: True must be cleared by flags 0, while 7 and 9
    // must survive unless bit 8 or 16 is set.
    s.AlphaBlend = rt::True;
    s.Flag1 = rt::True;
    s.VertexType = 7;
    s.PrimitiveType = 9;
    m->SetMeshFlags(c.flags);
    EXPECT_EQ(s.AlphaBlend, c.blend) << int(c.flags);
    EXPECT_EQ(s.Flag1, c.flag1) << int(c.flags);
    EXPECT_EQ(s.VertexType, c.vertexType) << int(c.flags);
    EXPECT_EQ(s.PrimitiveType, c.primitive) << int(c.flags);
  }
}

TEST(MeshAccessors, VertexTypeOverflowLeavesTypeUnchanged) {
  auto m = rt::New<Mesh>();
  m->SetVertexType(-32768);
  EXPECT_EQ(RecordOf(*m).State.VertexType, -32768);
  m->SetVertexType(2);
  // The type is a 16-bit value: 32768 is one too many, and the error comes before the store.
  EXPECT_EQ(ErrorOf([&] { m->SetVertexType(32768); }), rt::errOverflow);
  EXPECT_EQ(RecordOf(*m).State.VertexType, 2);
  m->SetPrimitiveType(5);
  EXPECT_EQ(RecordOf(*m).State.PrimitiveType, 5);
}

TEST(MeshAccessors, VertexListsAreCopiedWhole) {
  auto m = rt::New<Mesh>();
  rt::Array<D3DVERTEX> v(0, 3);
  v(0).x = 9;  // the caller's spare is copied too
  v(3).y = 4;
  m->SetVertexesArray(v);
  // Changing the caller's array after the call proves that the mesh holds a copy.
  v(3).y = 5;
  EXPECT_EQ(m->GetVertexCount(), 3);
  EXPECT_EQ(RecordOf(*m).Verts(0).x, 9);
  EXPECT_EQ(RecordOf(*m).Verts(3).y, 4);
  rt::Array<D3DLVERTEX> lv(0, 1);
  lv(1).color = 0x123;
  m->SetLVertexesArray(lv);
  EXPECT_EQ(RecordOf(*m).LVerts(1).color, 0x123);
  EXPECT_EQ(m->GetVertexCount(), 3);  // counts the unlit list only
}

TEST(MeshAccessors, NameShadowingAndMotion) {
  auto m = rt::New<Mesh>();
  m->SetMeshName("KorvaMDLActor");
  EXPECT_EQ(m->GetMeshName(), "KorvaMDLActor");
  m->EnableShadowing(rt::True);
  EXPECT_EQ(RecordOf(*m).State.Shadowing, rt::True);
  auto mo = m->GetMotionObject();
  // Both calls return the same object, so settings made through mo stay with the mesh.
  EXPECT_EQ(mo, m->GetMotionObject());
  mo->EnableMotion(rt::True);
  mo->SetGravity("9.5");
  mo->SetVelocity(1, 2.5, "3");
  EXPECT_EQ(MeshTestAccess::Enabled(*mo), rt::True);
  EXPECT_EQ(MeshTestAccess::Gravity(*mo), 9.5f);
  EXPECT_EQ(MeshTestAccess::Velocity(*mo).y, 2.5f);
  EXPECT_EQ(ErrorOf([&] { mo->SetGravity(1e300); }), rt::errOverflow);
}

}  // namespace
