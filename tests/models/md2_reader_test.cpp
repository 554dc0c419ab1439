// Reading MD2 models: texture coordinates, corner lists, decoded frames, the animation table from
// the frame names, and counts that must never steer a read outside the file.
#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

using MD2ReaderTest = ModelFixture;

// Flattens the table to one "name start-end" string per entry so whole tables can be compared at
// once. The loop runs through UBound, so the spare entry is listed too and prints as " 0-0"
// because its name is empty.
std::vector<std::string> AnimNames(const cKorva_MDLfile& m) {
  std::vector<std::string> out;
  for (int32_t i = 0; i <= m.MD2Anims().UBound(); ++i) {
    const MD2_Anim& a = m.MD2Anims()(i);
    out.push_back(a.Name + " " + std::to_string(a.StartFrame) + "-" + std::to_string(a.EndFrame));
  }
  return out;
}

// An entry is closed when a later frame brings a different key, or at the last frame if that frame
// continues the current key. With a01, b01, b02, c01, d01, d02, frame 1 closes a as 0-0, frame 3
// closes b as 1-2, frame 4 closes c as 3-3, and the last frame closes d as 4-5. A key that first
// appears on the last frame meets neither condition, which is why pose01 alone leaves just the
// spare.
TEST_F(MD2ReaderTest, TheAnimationTableGroupsFramesByNameWithoutItsLastTwoCharacters) {
  struct Case {
    const char* name;
    std::vector<std::string> frames;
    std::vector<std::string> anims;  // with the spare last entry " 0-0"
  } cases[] = {
      {"two groups", {"stand01", "stand02", "stand03", "run01", "run02"}, {"stand 0-2", "run 3-4", " 0-0"}},
      {"one-digit numbers cut into the name", {"walk1", "walk2"}, {"wal 0-1", " 0-0"}},
      {"a single frame has no entry", {"pose01"}, {" 0-0"}},
      {"a last frame that starts a new key gets none", {"stand01", "stand02", "run01"}, {"stand 0-1", " 0-0"}},
      {"single frames between groups", {"a01", "b01", "b02", "c01", "d01", "d02"}, {"a 0-0", "b 1-2", "c 3-3", "d 4-5", " 0-0"}},
      {"a 16-character name without NUL uses all 16", {"abcdefghijklmn01", "abcdefghijklmn02"}, {"abcdefghijklmn 0-1", " 0-0"}},
  };
  for (const Case& c : cases) {
    Md2Builder::Named(c.frames).Write(Path("a.md2"));
    // A new object for each case, since a load can leave fields of the previous model in place.
    model = rt::New<cKorva_MDLfile>();
    // Reading needs no engine, so the tests here pass null.
    model->Load_MDL(Path("a.md2"), nullptr);
    EXPECT_EQ(model->FileKind(), 2) << c.name;
    EXPECT_EQ(AnimNames(*model), c.anims) << c.name;
    EXPECT_EQ(model->MD2StartFrame(), 0.0f) << c.name;
    // The initial range covers the whole file, not the first entry: five frames in two groups give
    // 0 to 4.
    EXPECT_EQ(model->MD2EndFrame(), static_cast<float>(c.frames.size() - 1)) << c.name;
  }
  // The model still holds the last case, whose names fill all 16 bytes of the field with no
  // terminator.
  EXPECT_EQ(model->MD2Frames()(0).Name, "abcdefghijklmn01");
}

TEST_F(MD2ReaderTest, FramesDecodeScaleAndTranslateAsStored) {
  Md2Builder desc = Md2Builder::Named({"a01", "a02"});
  // Each stored coordinate is multiplied by the frame's own scale and then moved by its translate:
  // 10 * 0.5 + 1 = 6, 20 * 0.5 + 2 = 12, 30 * 0.5 + 3 = 18.
  desc.frames[1].scale = {0.5f, 0.5f, 0.5f};
  desc.frames[1].translate = {1, 2, 3};
  desc.frames[1].verts[2] = {10, 20, 30};
  desc.Write(Path("f.md2"));
  model->Load_MDL(Path("f.md2"), nullptr);
  const MD2_Frame& f = model->MD2Frames()(1);
  EXPECT_EQ(f.Name, "a02");
  ASSERT_EQ(f.Verts.UBound(), 3);  // num_xyz plus a spare
  const D3DVECTOR p = f.Verts(2).Position;
  EXPECT_EQ(p.x, 6.0f);  // no exchange of y and z
  EXPECT_EQ(p.y, 12.0f);
  EXPECT_EQ(p.z, 18.0f);
  EXPECT_EQ(f.Verts(2).Unused.x, 0.0f);
  EXPECT_EQ(f.Verts(3).Position.x, 0.0f);
  EXPECT_EQ(model->MD2Frames().UBound(), 2);  // frames plus a spare
  EXPECT_TRUE(model->MD2Frames()(2).Name.empty());
}

TEST_F(MD2ReaderTest, CoordinatesAndCornerListsAndTheStartState) {
  Md2Builder desc = Md2Builder::Named({"a01", "a02", "a03"});
  // Each triangle lists three vertex indices, then three texture coordinate indices. The reader
  // splits them into two parallel lists, so corner k of the model uses entry k of both.
  desc.tris = {{0, 1, 2, 2, 1, 0}, {2, 0, 1, 1, 1, 1}};
  desc.Write(Path("c.md2"));
  // Set before the load to show that the reader resets the range but leaves the current frame
  // alone.
  model->MD2Frame(1.5f);
  model->Load_MDL(Path("c.md2"), nullptr);
  const auto& uv = model->MD2UV();
  ASSERT_EQ(uv.UBound(), 3);
  EXPECT_EQ(uv(1).u, 0.5f);  // 128 / 256
  EXPECT_EQ(uv(1).v, 0.5f);  // 64 / 128
  EXPECT_EQ(uv(2).u, 1.0f);
  EXPECT_EQ(uv(3).u, 0.0f);  // spare
  // The stored texel coordinates stay available beside the scaled ones.
  EXPECT_EQ(model->MD2TexCoords()(1).s, 128);
  // Seven entries are two triangles of three corners plus the zero spare.
  const std::vector<int16_t> vi(model->MD2VertexIndex().data(), model->MD2VertexIndex().data() + 7);
  const std::vector<int16_t> ti(model->MD2TexCoordIndex().data(), model->MD2TexCoordIndex().data() + 7);
  EXPECT_EQ(vi, (std::vector<int16_t>{0, 1, 2, 2, 0, 1, 0}));
  EXPECT_EQ(ti, (std::vector<int16_t>{2, 1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(model->MD2Triangles().UBound(), 2);
  EXPECT_EQ(model->Model().Speed, 1.0f);
  EXPECT_EQ(model->MD2StartFrame(), 0.0f);
  EXPECT_EQ(model->MD2EndFrame(), 2.0f);
  EXPECT_EQ(model->MD2Frame(), 1.5f);  // not changed by the reader
  EXPECT_EQ(model->MD2Header().num_frames, 3);
}

TEST_F(MD2ReaderTest, AnMDLModelKeepsItsFieldsWhenAnMD2ReadsOverIt) {
  MdlBuilder mdl;
  mdl.bones.resize(4);
  mdl.Write(Path("m.mdl"));
  model->Load_MDL(Path("m.mdl"), nullptr);
  Md2Builder::Named({"a01", "a02"}).Write(Path("m.md2"));
  model->Load_MDL(Path("m.md2"), nullptr);
  EXPECT_EQ(model->FileKind(), 2);
  // Four bones plus a spare, left over from the first load. Code that uses MDL fields must
  // therefore check FileKind first, because their presence does not show which format was read
  // last.
  EXPECT_EQ(model->Model().Bones.UBound(), 4);
  EXPECT_EQ(model->Model().Path, Path("m.md2"));
}

TEST_F(MD2ReaderTest, SilentLoadFailures) {
  // A zero skin width with texture coordinates: the coordinates stop there and nothing after
  // them is read; the kind stays as it was.
  Md2Builder desc = Md2Builder::Named({"a01", "a02"});
  desc.skinwidth = 0;
  desc.Write(Path("z.md2"));
  model->Load_MDL(Path("z.md2"), nullptr);
  // The kind is set late in the read, after the frames. A kind of 0 here means the tables may be
  // partly filled, as the next checks show.
  EXPECT_EQ(model->FileKind(), 0);
  EXPECT_EQ(model->MD2UV().UBound(), 3);
  EXPECT_EQ(model->MD2UV()(1).u, 0.0f);
  EXPECT_FALSE(model->MD2Frames().IsDimensioned());
  EXPECT_EQ(model->Model().Speed, 1.0f);

  // A frame name shorter than two characters: the kind is 2, the table keeps what it had, the
  // range is not set.
  auto other = rt::New<cKorva_MDLfile>();
  // bb01 closes aa as 0-1. Cutting two characters from "c" then fails before bb can be closed, so
  // bb gets no entry.
  Md2Builder::Named({"aa01", "aa02", "bb01", "c"}).Write(Path("s.md2"));
  other->Load_MDL(Path("s.md2"), nullptr);
  EXPECT_EQ(other->FileKind(), 2);
  EXPECT_EQ(AnimNames(*other), (std::vector<std::string>{"aa 0-1", " 0-0"}));
  // The range is set after the table is complete, so the end stays 0 instead of becoming 3.
  EXPECT_EQ(other->MD2EndFrame(), 0.0f);

  // A file without frames: also the short-name failure (frame 0 is the empty spare).
  auto none = rt::New<cKorva_MDLfile>();
  Md2Builder::Named({}).Write(Path("n.md2"));
  none->Load_MDL(Path("n.md2"), nullptr);
  EXPECT_EQ(none->FileKind(), 2);
  // Just the spare entry.
  EXPECT_EQ(none->MD2Anims().UBound(), 0);
}

TEST_F(MD2ReaderTest, CountsAndOffsetsThatDoNotFitTheFileStopTheRead) {
  // Built once; each case copies it and damages a single header field, so a failure points to that
  // field alone.
  const Bytes good = Md2Builder::Named({"a01", "a02"}).Build();
  struct Case {
    const char* name;
    // Byte position of a 32-bit field in the header.
    int32_t at;
    int64_t value;
  } cases[] = {
      {"skins past the end", 20, 100000},
      {"skin offset negative", 44, -64},
      {"texture coordinates past the end", 28, 0x40000000},
      {"negative texture coordinate count", 28, -1},
      {"texture coordinate offset past the end", 48, 0x7FFFFFF0},
      {"triangles past the end", 32, 0x20000000},
      {"negative triangle count", 32, -2},
      {"frames past the end", 40, 1000},
      {"negative frame count", 40, -1},
      {"frame offset past the end", 56, 0x7FFFFF00},
      {"frame size below its vertices", 16, 40},
      {"frame size huge", 16, 0x7FFFFFFF},
      {"negative frame size", 16, -52},
      {"vertex count beyond the frame", 24, 1000},
      {"negative vertex count", 24, -1},
  };
  // Sizes need more than 32 bits to be checked: 0x40000000 texture coordinates of 4 bytes take
  // 0x100000000 bytes, which would wrap to 0 and seem to fit. A good frame here is 40 + 4 * 3 = 52
  // bytes, so a frame size of 40 leaves no room for vertices.
  for (const Case& c : cases) {
    Bytes b = good;
    b.I32(c.at, c.value);
    b.Write(Path("bad.md2"));
    model = rt::New<cKorva_MDLfile>();
    model->Load_MDL(Path("bad.md2"), nullptr);
    EXPECT_EQ(model->FileKind(), 0) << c.name;
    // Holds for bad frame fields too: no corner list may exist until every count has been
    // accepted.
    EXPECT_FALSE(model->MD2VertexIndex().IsDimensioned()) << c.name;
  }
}

TEST_F(MD2ReaderTest, MoreThan2049VerticesLoadWhenTheirFramesFit) {
  Md2Builder desc = Md2Builder::Named({"big01", "big02"});
  // The vertex count is bounded by the frame size and the file, not by a fixed table.
  desc.numXyz = 3000;
  desc.frames[1].verts.assign(3000, {1, 2, 3});
  desc.frames[1].verts[2999] = {7, 8, 9};
  desc.Write(Path("big.md2"));
  model->Load_MDL(Path("big.md2"), nullptr);
  ASSERT_EQ(model->FileKind(), 2);
  // 40 bytes of scale, translate and name, then 4 bytes per vertex, 12040 in all.
  EXPECT_EQ(model->MD2Header().framesize, 40 + 4 * 3000);
  EXPECT_EQ(model->MD2Frames()(1).Verts(2999).Position.z, 9.0f);
  EXPECT_EQ(AnimNames(*model), (std::vector<std::string>{"big 0-1", " 0-0"}));
}

TEST_F(MD2ReaderTest, FileShorterThanItsHeader) {
  Bytes b;
  // Four bytes are enough for the file to be taken as MD2.
  b.Chars(0, "IDP2");
  b.Write(Path("short.md2"));
  model->Load_MDL(Path("short.md2"), nullptr);
  // Every count reads as 0: no frames, so the table fails on frame 0's empty name.
  EXPECT_EQ(model->FileKind(), 2);
  // A count of zero still leaves the spare at index 0.
  EXPECT_EQ(model->MD2Frames().UBound(), 0);
  EXPECT_EQ(model->MD2VertexIndex().UBound(), 0);
}

// ---------------------------------------------------------------------------------------------
// Real files
// ---------------------------------------------------------------------------------------------

TEST_F(MD2ReaderTest, RealModelsLoadWithTheirAnimations) {
  struct Case {
    std::string file;
    const char* firstAnim;
  } cases[] = {// sydney numbers its frames stand1 .. stand40: the one-digit ones key as "stan"
               {IrrMedia("sydney.md2"), "stan"}, {IrrMedia("faerie.md2"), "stand"}, {IrrMedia("gun.md2"), "active"},
               {kAssimpMD2 + "sydney.md2", "stan"}, {kAssimpMD2 + "faerie.md2", "stand"}};
  KORVA_REQUIRE_FILE(cases[0].file);
  for (const Case& c : cases) {
    // Files after the first are optional and are passed over when absent.
    if (c.file.empty() || !fs::exists(c.file)) continue;
    auto m = rt::New<cKorva_MDLfile>();
    m->Load_MDL(c.file, nullptr);
    ASSERT_EQ(m->FileKind(), 2) << c.file;
    const MD2_Header& h = m->MD2Header();
    EXPECT_GT(h.num_frames, 1) << c.file;
    EXPECT_EQ(m->MD2Frames().UBound(), h.num_frames) << c.file;
    EXPECT_EQ(m->MD2VertexIndex().UBound(), 3 * h.num_tris) << c.file;
    EXPECT_EQ(m->MD2EndFrame(), static_cast<float>(h.num_frames - 1)) << c.file;
    // At least two named entries before the spare.
    ASSERT_GT(m->MD2Anims().UBound(), 1) << c.file;
    EXPECT_EQ(m->MD2Anims()(0).Name, c.firstAnim) << c.file;
    EXPECT_EQ(m->MD2Anims()(0).StartFrame, 0) << c.file;
    // Every corner names a decoded vertex and a texture coordinate.
    for (int32_t k = 0; k < 3 * h.num_tris; ++k) {
      // Drawing fails with error 9 on an index outside these tables, so real models must stay
      // within them.
      ASSERT_LT(m->MD2VertexIndex()(k), h.num_xyz) << c.file;
      ASSERT_LT(m->MD2TexCoordIndex()(k), h.num_st) << c.file;
    }
  }
  auto s = rt::New<cKorva_MDLfile>();
  s->Load_MDL(cases[0].file, nullptr);
  // The match ignores case and accepts a key that is longer than the name asked for, here "run0".
  s->SetAnimationName("RUN");
  // sydney's run001 .. run006 key as "run0".
  const MD2_Anim& run = s->MD2Anims()(2);
  // stand1 to stand9 key as "stan" (0-8) and stand10 to stand40 as "stand" (9-39), so the run is
  // the third entry and its six frames are 40 to 45.
  ASSERT_EQ(run.Name, "run0");
  EXPECT_EQ(run.StartFrame, 40);
  EXPECT_EQ(run.EndFrame, 45);
  EXPECT_EQ(s->MD2StartFrame(), static_cast<float>(run.StartFrame));
  EXPECT_EQ(s->MD2EndFrame(), static_cast<float>(run.EndFrame));
}

}  // namespace
}  // namespace korva::mdltest
