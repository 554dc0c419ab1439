// The animated model object: its actor mesh, animation choice by index and by name, sequence
// queries, the lookups, and what an object that has loaded nothing does.
#include "models/MeshTable.hpp"
#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

using ObjectTest = ModelFixture;

MdlBuilder NamedSequences(std::vector<std::string> labels) {
  MdlBuilder desc;
  desc.sequences.clear();
  int32_t frames = 3;
  for (const auto& l : labels) desc.sequences.push_back({l, 10, frames++});
  return desc;
}

TEST_F(ObjectTest, ANewObjectHoldsActorSlotOneAndAnUnfilledMesh) {
  EXPECT_EQ(model->ActorSlot(), 1);
  EXPECT_EQ(model->FileKind(), 0);
  EXPECT_EQ(model->Model().Speed, 0.0f);
  EXPECT_EQ(model->MD2TextureLoaded(), rt::False);
  EXPECT_FALSE(model->KVX());
  rt::Ref<Mesh> mesh = model->ActorMesh();
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->GetMeshName(), "KorvaMDLActor");
  const int16_t slot = mesh->GetMeshIndex();
  const MeshRecord& r = MDLmod::MeshTable(slot);
  EXPECT_EQ(r.State.VertexType, 1);
  EXPECT_EQ(r.State.PrimitiveType, 4);
  EXPECT_EQ(r.State.AlphaBlend, rt::False);  // flags 32 clear blending and the scale flag
  EXPECT_EQ(r.State.Flag1, rt::False);
  EXPECT_EQ(mesh->GetVertexCount(), 0);
  // Destroying the object releases its mesh and the mesh's table slot.
  mesh = nullptr;
  model = nullptr;
  EXPECT_EQ(MDLmod::MeshTable(slot).Claimed, rt::False);
  auto next = rt::New<cKorva_MDLfile>();
  EXPECT_EQ(next->ActorMesh()->GetMeshIndex(), slot);
  EXPECT_EQ(next->ActorSlot(), 1);  // every object has its own actor table
}

TEST_F(ObjectTest, SetAnimationNameSelectsTheFirstSequenceContainingTheName) {
  NamedSequences({"idle", "walk", "run", "Run_fast", "crouch_run"}).Write(Path("n.mdl"));
  model->Load_MDL(Path("n.mdl"), nullptr);
  MDL_ModelData& m = model->Model();
  struct Case {
    const char* name;
    int16_t expected;
  } cases[] = {{"RUN", 2}, {"fast", 3}, {"", 0}, {"crouch_run", 4}, {"ALK", 1}, {"IDLE", 0}};
  for (const Case& c : cases) {
    m.CurrentSequence = 99;
    m.Frame = 7;
    model->SetAnimationName(c.name);
    EXPECT_EQ(m.CurrentSequence, c.expected) << c.name;
    EXPECT_EQ(m.Frame, 1.0f) << c.name;
  }
  // No match: nothing changes. The NULs of the padding are part of the stored label.
  m.Frame = 7;
  model->SetAnimationName("jump");
  model->SetAnimationName(std::string("idle\0\0x", 7));
  EXPECT_EQ(m.CurrentSequence, 0);
  EXPECT_EQ(m.Frame, 7.0f);
  model->SetAnimationName(std::string("idle\0\0", 6));
  EXPECT_EQ(m.Frame, 1.0f);
}

TEST_F(ObjectTest, SetAnimationOnAnMDLModelRestartsAtFrameOne) {
  NamedSequences({"a", "b"}).Write(Path("a.mdl"));
  model->Load_MDL(Path("a.mdl"), nullptr);
  model->Model().Frame = 5;
  model->SetAnimation(1);
  EXPECT_EQ(model->Model().Frame, 1.0f);
  EXPECT_EQ(model->Model().CurrentSequence, 1);
  model->SetAnimation(40);  // not compared with the table here
  EXPECT_EQ(model->Model().CurrentSequence, 40);
  EXPECT_EQ(model->GetCurrentFrame(), 1.0f);
  model->SetSpeed(2.5f);
  EXPECT_EQ(model->Model().Speed, 2.5f);
}

TEST_F(ObjectTest, SequenceQueries) {
  NamedSequences({"first", "second", "third"}).Write(Path("q.mdl"));
  model->Load_MDL(Path("q.mdl"), nullptr);
  const rt::Array<std::string> names = model->GetSequenceNameArray(rt::Variant());
  ASSERT_EQ(names.LBound(), 0);
  ASSERT_EQ(names.UBound(), 2);
  EXPECT_EQ(names(1), std::string("second") + std::string(26, '\0'));
  EXPECT_EQ(model->GetSequenceNumframes(rt::Variant("2")).ToLong(), 5);
  EXPECT_EQ(model->GetSequenceNumframes(int16_t{0}).ToLong(), 3);
  EXPECT_EQ(ErrorOf([&] { model->GetSequenceNumframes(3); }), 9);
  EXPECT_EQ(ErrorOf([&] { model->GetSequenceNumframes("x"); }), 13);
}

TEST_F(ObjectTest, AnObjectThatLoadedNothingFailsWhereTheModelIsNeeded) {
  EXPECT_EQ(ErrorOf([&] { model->GetSequenceNumframes(0); }), 9);
  EXPECT_EQ(ErrorOf([&] { model->GetSequenceNameArray(0); }), 9);
  EXPECT_EQ(ErrorOf([&] { model->SetAnimationName("x"); }), 9);
  EXPECT_EQ(ErrorOf([&] { model->SetAnimation(2); }), 9);
  EXPECT_EQ(ErrorOf([&] { model->SetAnimation(-1); }), 0);
  EXPECT_EQ(model->MD2EndFrame(), -1.0f);
  // The first use of the engine creates one of the object's own, which has no device.
  EXPECT_EQ(ErrorOf([&] { model->Render(); }), 91);
  EXPECT_TRUE(model->KVX());
  // Load_MDL takes the host's engine in its place.
  BareEngine();
  model->Load_MDL(Path("nothing.mdl"), engine);
  EXPECT_EQ(model->KVX(), engine);
  EXPECT_EQ(model->Model().ModelLoaded, rt::True);  // set by every load
}

TEST_F(ObjectTest, LookupsAndSummary) {
  MdlBuilder desc = NamedSequences({" walk ", "run"});
  desc.sequences[0].fps = 24;
  desc.parts = {SquarePart(), SquarePart()};
  desc.parts[0].name = "Body";
  desc.parts[1].name = "head";
  desc.parts[1].models.push_back(desc.parts[1].models[0]);
  desc.parts[1].models[1].name = "helmet";
  desc.controllers = {{0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 5}};
  desc.Write(Path("l.mdl"));
  model->Load_MDL(Path("l.mdl"), nullptr);
  // Names are compared whole, NUL padding included, ignoring case.
  EXPECT_EQ(model->FindBodyPartIndex(std::string("HEAD") + std::string(60, '\0')), 1);
  EXPECT_EQ(model->FindBodyPartIndex("head"), -1);
  EXPECT_EQ(model->FindModelIndex(1, std::string("Helmet") + std::string(58, '\0')), 1);
  EXPECT_EQ(model->FindModelIndex(1, "x"), -1);
  model->SetBodyPartModel(1, 1);
  EXPECT_EQ(model->Model().BodyParts(1).SelectedModel, 1);
  model->SetBodyPartModel(5, 1);  // above the last body part: nothing

  const MDL_ModelSummary s = model->BuildNameLists();
  EXPECT_EQ(s.Kind, 1);
  EXPECT_EQ(s.SequenceCount, 2);
  EXPECT_EQ(s.Sequences.UBound(), 2);  // a spare entry
  EXPECT_EQ(s.Sequences(0).FrameCount, 3);
  EXPECT_EQ(s.Sequences(0).FramesPerSecond, 24.0f);
  EXPECT_EQ(s.Sequences(0).Name.substr(0, 5), std::string("walk ", 5));  // spaces trimmed, NULs kept
  EXPECT_EQ(s.BodyPartCount, 2);
  EXPECT_EQ(s.BodyParts(1).ModelCount, 2);
  EXPECT_EQ(s.BodyParts(1).Models(1).Name.substr(0, 6), "helmet");
  EXPECT_EQ(s.ControllerCount, 2);
  EXPECT_EQ(s.HasMouth, rt::True);
}

}  // namespace
}  // namespace korva::mdltest
