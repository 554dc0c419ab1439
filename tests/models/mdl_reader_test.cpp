// Reading MDL studio model files: tables, triangle commands, companion files, and bytes that
// must never steer a read outside the file.
#include <functional>

#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

using ReaderTest = ModelFixture;

// Reads a 32-bit field back from built bytes. Tests follow the offsets that Build() chose with it,
// so a case can damage a nested record without repeating the layout arithmetic.
int32_t HeaderField(const Bytes& b, int32_t at) { return FileView(b.data).I32(at); }

// Bones get a spare entry and sequences do not: three bones give an upper bound of 3 (indices 0 to
// 3), two sequences an upper bound of 1. The checks go from the tables to the state a fresh load
// starts in, and then to the actor's skeleton, which holds the same bone values.
TEST_F(ReaderTest, TablesAreReadWithTheirSpareEntriesAndTheStartState) {
  MdlBuilder desc;
  desc.bones.resize(3);
  desc.bones[1].name = "child";
  desc.bones[1].parent = 0;
  // The six values are position x, y, z and then angles x, y, z, so the third comes back as
  // RestPosition.z = 3 and the fourth as RestAngles.x = 0.5.
  desc.bones[2].value = {1, 2, 3, 0.5f, 0.25f, 0.125f};
  desc.hitboxes = 2;
  desc.parts = {SquarePart()};
  desc.sequences = {{"first"}, {"second"}};
  const Bytes bytes = desc.Build();
  bytes.Write(Path("m.mdl"));
  model->Load_MDL(Path("m.mdl"), nullptr);

  const MDL_ModelData& m = model->Model();
  EXPECT_EQ(model->FileKind(), 1);
  EXPECT_EQ(m.Path, Path("m.mdl"));
  ASSERT_EQ(m.Bones.UBound(), 3);
  // The explicit length 6 keeps the NUL in the expected string; built from the literal alone it
  // would stop after the name and leave the padding byte untested.
  EXPECT_EQ(m.Bones(1).name.substr(0, 6), std::string("child\0", 6));
  EXPECT_EQ(m.Bones(1).name.size(), 32u);  // the NUL padding is kept
  EXPECT_EQ(m.Bones(1).parent, 0);
  EXPECT_EQ(m.Bones(2).value[4], 0.25f);
  EXPECT_TRUE(m.Bones(3).name.empty());  // the spare stays empty
  EXPECT_EQ(m.HitBoxes.Count(), 2);
  EXPECT_EQ(m.Sequences.UBound(), 1);  // no spare
  EXPECT_EQ(m.Header.numbones, 3);
  EXPECT_EQ(MDLmod::Header.numseq, 2);
  // Image 0 is the file plus one zero byte.
  ASSERT_EQ(m.GroupImages(0).size(), bytes.data.size() + 1);
  EXPECT_EQ(m.GroupImages(0).back(), 0);
  EXPECT_EQ(m.Frame, 1.0f);
  EXPECT_EQ(m.CurrentSequence, 1);
  EXPECT_EQ(m.ModelLoaded, rt::True);
  // The skeleton of the actor slot: one instance per bone plus a spare.
  MeshRecord& actor = model->Actor(model->ActorSlot());
  EXPECT_EQ(actor.BoneCount, 3);
  EXPECT_EQ(actor.Bones.UBound(), 3);
  EXPECT_EQ(actor.Bones(1).Parent, 0);
  EXPECT_EQ(actor.Bones(2).RestPosition.z, 3.0f);
  EXPECT_EQ(actor.Bones(2).RestAngles.x, 0.5f);
}

// Each case compares the whole index array, spare included, so a mesh of n triangles has 3n + 1
// entries: the fan of 5 makes 3 triangles, hence 9 indices and a closing 0. A fan repeats its
// first corner (1 2 3, 1 3 4, 1 4 5); a strip moves on by one corner (1 2 3, 2 3 4, 3 4 5) and
// swaps no pair.
TEST_F(ReaderTest, TriangleCommandsBecomeTriangleLists) {
  using C = MdlBuilder::Command;
  auto corners = [](int n) {
    std::vector<MdlBuilder::Corner> c;
    // Vertices are numbered from 1, so that a 0 in the result marks an entry no corner reached.
    for (int i = 1; i <= n; ++i) c.push_back({static_cast<int16_t>(i), 0, 0});
    return c;
  };
  struct Case {
    const char* name;
    std::vector<C> commands;
    int32_t numtris;  // -1: as many as the commands make
    std::vector<int16_t> indices;
  } cases[] = {
      {"fan of 5", {{true, corners(5)}}, -1, {1, 2, 3, 1, 3, 4, 1, 4, 5, 0}},
      {"strip of 5 keeps its corner order", {{false, corners(5)}}, -1, {1, 2, 3, 2, 3, 4, 3, 4, 5, 0}},
      {"strip then fan", {{false, corners(3)}, {true, corners(4)}}, -1, {1, 2, 3, 1, 2, 3, 1, 3, 4, 0}},
      {"list starting with 0", {}, 2, {0, 0, 0, 0, 0, 0, 0}},
      {"corners beyond the list are lost (the spare takes one)", {{false, corners(5)}}, 1, {1, 2, 3, 2}},
      {"fewer corners leave zeros", {{false, corners(3)}}, 2, {1, 2, 3, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    MdlBuilder desc;
    desc.parts = {SquarePart()};
    desc.parts[0].models[0].verts.resize(6);
    desc.parts[0].models[0].meshes[0].commands = c.commands;
    // The stored count may disagree with the commands. With 1 triangle for a strip of 5 the array
    // holds 4 entries: 1 2 3 fill the triangle, the next corner, 2, lands in the spare and the
    // rest is dropped.
    desc.parts[0].models[0].meshes[0].numtris = c.numtris;
    desc.Write(Path("t.mdl"));
    model = rt::New<cKorva_MDLfile>();
    model->Load_MDL(Path("t.mdl"), nullptr);
    const MDL_MeshTris& tris = model->Model().BodyParts(0).ModelData(0).MeshTris(0);
    std::vector<int16_t> got(tris.Indices.data(), tris.Indices.data() + tris.Indices.Count());
    EXPECT_EQ(got, c.indices) << c.name;
  }
}

// A coordinate is the corner's s or t over the texture's stored width or height: 32 / 64 and 16 /
// 32 give 0.5 at corner 0, 64 / 64 gives u = 1 at corner 1 and 32 / 32 gives v = 1 at corner 2.
// The unequal sides make a swap of width and height show up.
TEST_F(ReaderTest, TextureCoordinatesDivideByTheStoredTextureSize) {
  OpenEngine();
  MdlBuilder desc;
  desc.textures = {{"skin", 64, 32}};
  desc.parts = {SquarePart()};
  desc.parts[0].models[0].meshes[0].commands = {{false, {{0, 32, 16}, {1, 64, 0}, {2, 0, 32}}}};
  // A second mesh names a texture the model does not have: its coordinates stay 0.
  MdlBuilder::Mesh stray = desc.parts[0].models[0].meshes[0];
  // With one texture, 0 is the valid reference. The mesh keeps the 7 as stored, and its
  // coordinates are 0 although corner 0 holds s = 32 and t = 16.
  stray.skinref = 7;
  desc.parts[0].models[0].meshes.push_back(stray);
  desc.Write(Path("uv.mdl"));
  model->Load_MDL(Path("uv.mdl"), engine);
  const auto& data = model->Model().BodyParts(0).ModelData(0);
  const auto& uv = data.MeshTris(0).TexCoords;
  EXPECT_EQ(uv(0).u, 0.5f);
  EXPECT_EQ(uv(0).v, 0.5f);
  EXPECT_EQ(uv(1).u, 1.0f);
  EXPECT_EQ(uv(2).v, 1.0f);
  const auto& none = data.MeshTris(1);
  EXPECT_EQ(none.Texture, 7);
  EXPECT_EQ(none.TexCoords(0).u, 0.0f);
  EXPECT_EQ(none.TexCoords(0).v, 0.0f);
}

// Controller c sits on channel c, so one loop index serves for both. Channels 0 to 2 start at 128,
// channels 3 and 4 at 0, and the adjustments are 0 straight after loading.
TEST_F(ReaderTest, ControllersStartAt128OnChannelsBelowThree) {
  MdlBuilder desc;
  for (int32_t index = 0; index <= 4; ++index) desc.controllers.push_back({0, 1, 0, 1, 0, index});
  desc.Write(Path("c.mdl"));
  model->Load_MDL(Path("c.mdl"), nullptr);
  const MDL_ModelData& m = model->Model();
  const float expected[] = {128, 128, 128, 0, 0};
  ASSERT_EQ(m.ControllerValues.UBound(), 4);
  for (int32_t c = 0; c <= 4; ++c) {
    EXPECT_EQ(m.ControllerValues(c), expected[c]) << c;
    EXPECT_EQ(m.Adjustments(c), 0.0f) << c;
  }
  EXPECT_EQ(model->MDL_GetNumPartController(), 5);
}

// A model with two bones is loaded first and has to survive. The rejected files carry five bones,
// so an upper bound that moves from 2 to 5 would show that a table was read in spite of the wrong
// magic.
TEST_F(ReaderTest, AnotherMagicLoadsNothingButThePath) {
  MdlBuilder desc;
  desc.bones.resize(2);
  desc.Write(Path("a.mdl"));
  model->Load_MDL(Path("a.mdl"), nullptr);
  for (const char* id : {"IDSQ", "MDL7", "", "IDS"}) {
    MdlBuilder other;
    other.id = id;
    other.bones.resize(5);
    other.Write(Path("b.mdl"));
    model->Load_MDL(Path("b.mdl"), nullptr);
    EXPECT_EQ(model->FileKind(), 1) << id;
    EXPECT_EQ(model->Model().Bones.UBound(), 2) << id;
    EXPECT_EQ(model->Model().Path, Path("b.mdl")) << id;
  }
  // A file that does not exist, or an empty name, changes nothing else either.
  model->Load_MDL(Path("missing.mdl"), nullptr);
  model->Load_MDL("", nullptr);
  EXPECT_EQ(model->FileKind(), 1);
  EXPECT_EQ(model->Model().Bones.UBound(), 2);
}

// A companion name keeps the folder and stem and puts a t or a two-digit group number before the
// extension. The second half puts such companions on disk and checks that loading the model finds
// them.
TEST_F(ReaderTest, CompanionFilesAreNamedFromTheModelPath) {
  EXPECT_EQ(cKorva_MDLfile::TextureFileName("dir/walk.mdl"), "dir/walkt.mdl");
  EXPECT_EQ(cKorva_MDLfile::GroupFileName("dir/walk.mdl", 1), "dir/walk01.mdl");
  EXPECT_EQ(cKorva_MDLfile::GroupFileName("dir/walk.mdl", 12), "dir/walk12.mdl");
  EXPECT_EQ(cKorva_MDLfile::GroupFileName("x.m", 1), "");

  OpenEngine();
  MdlBuilder desc;
  desc.groups.resize(3);
  desc.groups[1].data = 0;
  desc.parts = {SquarePart()};
  desc.Write(Path("walk.mdl"));
  Bytes g1, g2;
  g1.Chars(0, "group one");
  g2.Chars(0, "two");
  g1.Write(Path("walk01.mdl"));
  g2.Write(Path("WALK02.MDL"));  // matched ignoring case, as the file system of the format does
  MdlBuilder textures;
  // A new builder starts with one bone, one sequence and one group; they are cleared so that this
  // file carries a texture table alone.
  textures.bones.clear();
  textures.sequences.clear();
  textures.groups.clear();
  textures.textures = {{"skin", 8, 8}};
  // The class asks for walkt.mdl, so the capital T tests that the search ignores case.
  textures.Write(Path("walkT.mdl"));

  model->Load_MDL(Path("walk.mdl"), engine);
  const MDL_ModelData& m = model->Model();
  ASSERT_EQ(m.GroupImages.UBound(), 2);
  EXPECT_EQ(m.GroupImages(1).size(), 10u);  // the file plus a zero byte
  EXPECT_EQ(m.GroupImages(2).size(), 4u);
  ASSERT_TRUE(m.TextureSlot.IsDimensioned());
  EXPECT_EQ(m.TextureSlot(0), 1);
  EXPECT_EQ(m.TextureSize(0).x, 8.0f);
  EXPECT_TRUE(model->TextureSurface(1));
}

TEST_F(ReaderTest, MissingCompanionsLeaveEmptyImagesAndNoTextures) {
  OpenEngine();
  MdlBuilder desc;
  desc.groups.resize(2);
  desc.parts = {SquarePart()};
  desc.Write(Path("alone.mdl"));
  model->Load_MDL(Path("alone.mdl"), engine);
  const MDL_ModelData& m = model->Model();
  EXPECT_EQ(model->FileKind(), 1);
  ASSERT_EQ(m.GroupImages.UBound(), 1);
  EXPECT_TRUE(m.GroupImages(1).empty());
  EXPECT_FALSE(m.TextureSlot.IsDimensioned());
  // Corner 1 of the square has s = 4, so a 0 here comes from the missing texture and not from a
  // corner that was 0 anyway.
  EXPECT_EQ(m.BodyParts(0).ModelData(0).MeshTris(0).TexCoords(1).u, 0.0f);
}

// The square's mesh is still in the file. Without vertices the reader passes over the meshes too,
// so code that walks them must go by MeshCount: MeshTris has no dimensions to index here.
TEST_F(ReaderTest, AModelWithoutVerticesHasNoMeshes) {
  MdlBuilder desc;
  desc.parts = {SquarePart()};
  desc.parts[0].models[0].verts.clear();
  desc.Write(Path("empty.mdl"));
  model->Load_MDL(Path("empty.mdl"), nullptr);
  const MDL_SubModelData& d = model->Model().BodyParts(0).ModelData(0);
  EXPECT_FALSE(d.Vertices.IsDimensioned());
  EXPECT_EQ(d.MeshCount, 0);
  EXPECT_FALSE(d.MeshTris.IsDimensioned());
}

// Four vertices come back with an upper bound of 4, one spare, and their bone bytes with an upper
// bound of 5, two spares.
TEST_F(ReaderTest, VerticesAndBoneBytesKeepTheirSpares) {
  MdlBuilder desc;
  desc.bones.resize(2);
  desc.parts = {SquarePart(4)};
  desc.parts[0].models[0].bones = {0, 1, 1, 0};
  desc.Write(Path("v.mdl"));
  model->Load_MDL(Path("v.mdl"), nullptr);
  const MDL_SubModelData& d = model->Model().BodyParts(0).ModelData(0);
  ASSERT_EQ(d.Vertices.UBound(), 4);
  EXPECT_EQ(d.Vertices(3).x, 4.0f);
  EXPECT_EQ(d.Vertices(4).x, 0.0f);
  ASSERT_EQ(d.VertexBone.UBound(), 5);
  EXPECT_EQ(d.VertexBone(1), 1);
  EXPECT_EQ(d.MeshCount, 1);
}

// Header tables that do not fit the file are refused before anything is allocated and before a
// companion file is opened: the model stays as it was (here: nothing loaded, no texture taken
// from the companion file that stands ready beside it).
TEST_F(ReaderTest, HeaderTablesThatDoNotFitTheFileAreRefused) {
  OpenEngine();
  MdlBuilder textures;
  // The bad model lists no textures of its own, so a reader that got past the header would turn to
  // this companion; the empty texture name below shows that it did not.
  textures.textures = {{"skin", 8, 8}};
  struct Case {
    const char* name;
    int32_t at;
    int64_t value;
  } cases[] = {
      {"negative bone count", 140, -1},
      {"bone count past the end", 140, 1000000},
      {"bone table offset past the end", 144, 0x7FFFFFF0},
      {"negative bone table offset", 144, -200},
      {"negative controller count", 148, -5},
      {"controller count past the end", 148, 100000},
      {"negative sequence count", 164, -1},
      {"sequence count that wraps in 32 bits", 164, 0x2000000},
      {"negative group count", 172, -3},
      {"negative texture count", 180, -1},
      {"texture count past the end", 180, 0x40000000},
      {"body parts past the end", 204, 0x10000000},
      {"negative hit boxes", 156, -1},
  };
  for (const Case& c : cases) {
    model = rt::New<cKorva_MDLfile>();
    MdlBuilder desc;
    desc.parts = {SquarePart()};
    Bytes b = desc.Build();
    // Written over the finished file, so that one field is wrong and the others still fit. Table
    // sizes need 64 bits: 0x40000000 textures of 80 bytes are 0x1400000000, whose low 32 bits are
    // 0 and would pass for an empty table.
    b.I32(c.at, c.value);
    b.Write(Path("bad.mdl"));
    textures.Write(Path("badt.mdl"));
    model->Load_MDL(Path("bad.mdl"), engine);
    EXPECT_EQ(model->FileKind(), 0) << c.name;
    EXPECT_FALSE(model->Model().Bones.IsDimensioned()) << c.name;
    EXPECT_TRUE(model->TextureName(1).empty()) << c.name;
    EXPECT_EQ(model->Model().Path, Path("bad.mdl")) << c.name;
  }
}

// Counts and offsets inside the tables are checked where they are reached: the step that needs
// them is skipped and the rest of the model still loads.
TEST_F(ReaderTest, NestedCountsThatDoNotFitSkipTheirStep) {
  MdlBuilder desc;
  // The second square has side 3, so its last vertex has x = 3; that tells it from the first, of
  // side 10, when the rest of the file is checked.
  desc.parts = {SquarePart(), SquarePart(3)};
  desc.sequences = {{"a"}, {"b"}};
  const Bytes good = desc.Build();
  // The offsets are followed level by level: header to body parts, body part 0 to its models,
  // model 0 to its meshes, mesh 0 to its commands. As record 0 is meant at each level, no record
  // size has to be added.
  const int32_t parts = HeaderField(good, 208);
  const int32_t models0 = HeaderField(good, parts + 72);
  const int32_t meshes0 = HeaderField(good, models0 + 76);
  const int32_t cmds0 = HeaderField(good, meshes0 + 4);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> corrupt;
    std::function<void(const MDL_BodyPart&)> check;
  } cases[] = {
      {"model count past the end", [&](Bytes& b) { b.I32(parts + 64, 5000000); },
       [](const MDL_BodyPart& p) { EXPECT_FALSE(p.ModelData.IsDimensioned()); }},
      {"negative model count", [&](Bytes& b) { b.I32(parts + 64, -1); },
       [](const MDL_BodyPart& p) { EXPECT_FALSE(p.ModelData.IsDimensioned()); }},
      {"vertex count past the end", [&](Bytes& b) { b.I32(models0 + 80, 0x7FFFFFFF); },
       [](const MDL_BodyPart& p) {
         // Vertices and bone bytes share one count, so a bad count costs both. Their offsets are
         // separate, so in the next case a bad vertex offset leaves the bone bytes in place.
         EXPECT_FALSE(p.ModelData(0).Vertices.IsDimensioned());
         EXPECT_FALSE(p.ModelData(0).VertexBone.IsDimensioned());
       }},
      {"vertex offset negative", [&](Bytes& b) { b.I32(models0 + 88, -12); },
       [](const MDL_BodyPart& p) {
         EXPECT_FALSE(p.ModelData(0).Vertices.IsDimensioned());
         EXPECT_TRUE(p.ModelData(0).VertexBone.IsDimensioned());
       }},
      {"mesh count past the end", [&](Bytes& b) { b.I32(models0 + 72, 100000000); },
       [](const MDL_BodyPart& p) { EXPECT_EQ(p.ModelData(0).MeshCount, 0); }},
      {"triangle count beyond what the file could hold", [&](Bytes& b) { b.I32(meshes0, 0x20000000); },
       [](const MDL_BodyPart& p) { EXPECT_FALSE(p.ModelData(0).MeshTris(0).Indices.IsDimensioned()); }},
      {"negative triangle count", [&](Bytes& b) { b.I32(meshes0, -4); },
       [](const MDL_BodyPart& p) { EXPECT_FALSE(p.ModelData(0).MeshTris(0).Indices.IsDimensioned()); }},
      {"command running past the end", [&](Bytes& b) { b.I16(cmds0, 30000); },
       [](const MDL_BodyPart& p) { EXPECT_EQ(p.ModelData(0).MeshTris(0).Indices(0), 0); }},
      {"command list offset past the end", [&](Bytes& b) { b.I32(meshes0 + 4, 0x7FFFFFFE); },
       [](const MDL_BodyPart& p) { EXPECT_EQ(p.ModelData(0).MeshTris(0).Indices(0), 0); }},
      {"a fan of -32768 corners", [&](Bytes& b) { b.I16(cmds0, -32768); },
       [](const MDL_BodyPart& p) { EXPECT_EQ(p.ModelData(0).MeshTris(0).Indices(0), 0); }},
  };
  for (const Case& c : cases) {
    model = rt::New<cKorva_MDLfile>();
    Bytes b = good;
    c.corrupt(b);
    b.Write(Path("n.mdl"));
    model->Load_MDL(Path("n.mdl"), nullptr);
    // The check runs in a lambda that does not know its case, so the trace adds the name to a
    // failure.
    SCOPED_TRACE(c.name);
    ASSERT_EQ(model->FileKind(), 1);
    c.check(model->Model().BodyParts(0));
    // The rest of the file is read: the second body part and the sequences.
    const MDL_SubModelData& second = model->Model().BodyParts(1).ModelData(0);
    EXPECT_EQ(second.Vertices(3).x, 3.0f);
    EXPECT_EQ(model->Model().Sequences.Count(), 2);
  }
}

TEST_F(ReaderTest, FileShorterThanItsHeaderLoadsNothing) {
  Bytes b;
  // The file ends after the magic. Fields past the end read as 0, so the tables have no entries
  // and fit, unlike the refused ones above.
  b.Chars(0, "IDST");
  b.Write(Path("short.mdl"));
  model->Load_MDL(Path("short.mdl"), nullptr);
  // Every count reads as 0: an empty model with no bones but the spare.
  EXPECT_EQ(model->FileKind(), 1);
  EXPECT_EQ(model->Model().Bones.UBound(), 0);
}

// ---------------------------------------------------------------------------------------------
// Real files
// ---------------------------------------------------------------------------------------------

TEST_F(ReaderTest, YodanHasOneEmbeddedTextureAnd77Sequences) {
  const std::string file = IrrMedia("yodan.mdl");
  KORVA_REQUIRE_FILE(file);
  OpenEngine();
  model->Load_MDL(file, engine);
  const MDL_ModelData& m = model->Model();
  ASSERT_EQ(model->FileKind(), 1);
  EXPECT_EQ(m.Header.numseq, 77);
  EXPECT_EQ(m.Header.numtextures, 1);
  EXPECT_EQ(m.TextureSlot(0), 1);
  EXPECT_TRUE(model->TextureSurface(1));
  EXPECT_EQ(m.Sequences(1).label.substr(0, 5), std::string("idle\0", 5));
  const auto names = model->GetSequenceNameArray(0);
  EXPECT_EQ(names.UBound(), 76);
  for (int32_t i = 0; i <= names.UBound(); ++i) EXPECT_EQ(names(i).size(), 32u);
  EXPECT_EQ(model->GetSequenceNumframes(1).ToLong(), 41);
}

TEST_F(ReaderTest, HalfLifeModelsWithCompanionFilesLoad) {
  KORVA_REQUIRE_FILE(kAssimpHL1 + "man.mdl");
  OpenEngine();
  model->Load_MDL(kAssimpHL1 + "man.mdl", engine);
  const MDL_ModelData& m = model->Model();
  ASSERT_EQ(model->FileKind(), 1);
  EXPECT_EQ(m.Header.numtextures, 0);
  // Textures from manT.mdl (named mant.mdl by the class; the name is matched ignoring case).
  ASSERT_TRUE(m.TextureSlot.IsDimensioned());
  EXPECT_GT(m.TextureSlot.UBound(), 0);
  EXPECT_EQ(m.TextureSlot(0), 1);
  // The sequence group file man01.mdl.
  ASSERT_GE(m.GroupImages.UBound(), 1);
  EXPECT_FALSE(m.GroupImages(1).empty());

  for (const char* name : {"alpha_test.mdl", "blend_additive.mdl", "chrome_sphere.mdl", "duplicate_bodyparts.mdl",
                           "duplicate_sequences.mdl", "duplicate_submodels.mdl", "sequence_transitions.mdl",
                           "unnamed_bodyparts.mdl", "unnamed_bones.mdl", "unnamed_sequences.mdl",
                           "duplicate_sequence_groups/duplicate_sequence_groups.mdl",
                           "unnamed_sequence_groups/unnamed_sequence_groups.mdl"}) {
    // A separate object per file, because m refers into the fixture's model and is checked again
    // after the loop.
    auto other = rt::New<cKorva_MDLfile>();
    other->Load_MDL(kAssimpHL1 + name, engine);
    EXPECT_EQ(other->FileKind(), 1) << name;
    EXPECT_GT(other->Model().Sequences.Count(), 0) << name;
    // Loading leaves sequence 1 current, which a model with a single sequence does not have, so
    // the first one is chosen before drawing.
    other->SetAnimation(0);
    engine->D3D_DEV()->BeginScene();
    EXPECT_EQ(ErrorOf([&] { other->Render(); }), 0) << name;
    engine->D3D_DEV()->EndScene();
  }
  // manT.mdl holds five textures.
  ASSERT_EQ(m.TextureSlot.UBound(), 5);
  EXPECT_EQ(m.TextureSlot(4), 5);
  EXPECT_EQ(m.TextureSize(2).x, 32.0f);
  // alpha_test.mdl's one texture is 512 x 512: as documented it keeps a slot and a blank surface.
  auto wide = rt::New<cKorva_MDLfile>();
  wide->Load_MDL(kAssimpHL1 + "alpha_test.mdl", engine);
  ASSERT_EQ(wide->Model().TextureSlot(0), 1);
  ASSERT_TRUE(wide->TextureSurface(1));
  EXPECT_EQ(wide->TextureSurface(1)->Width(), 256);
  EXPECT_EQ(dx::Platform::SurfacePicture(*wide->TextureSurface(1)).At(100, 100) & 0xFFFFFFu, 0u);

  auto groups = rt::New<cKorva_MDLfile>();
  groups->Load_MDL(kAssimpHL1 + "duplicate_sequence_groups/duplicate_sequence_groups.mdl", engine);
  // Index 0 is the model file itself and 1 to 9 are the companion files, so the loop starts at 1.
  ASSERT_EQ(groups->Model().GroupImages.UBound(), 9);
  for (int32_t g = 1; g <= 9; ++g) EXPECT_FALSE(groups->Model().GroupImages(g).empty()) << g;
}

TEST_F(ReaderTest, OtherMDLGenerationsAreWrongMagic) {
  const std::string files[] = {kAssimpMDL + "MDL3 (3DGS A4)/minigun.MDL", kAssimpMDL + "MDL5 (3DGS A5)/minigun_mdl5.mdl",
                               kAssimpMDL + "MDL7 (3DGS A7)/PhosphoricAcid_MDl7.mdl"};
  KORVA_REQUIRE_FILE(files[0]);
  for (const std::string& f : files) {
    // A fresh object per file, so that kind 0 is the result of this load and not left from
    // another.
    auto m = rt::New<cKorva_MDLfile>();
    m->Load_MDL(f, nullptr);
    EXPECT_EQ(m->FileKind(), 0) << f;
    EXPECT_EQ(m->Model().Path, f);
  }
}

}  // namespace
}  // namespace korva::mdltest
