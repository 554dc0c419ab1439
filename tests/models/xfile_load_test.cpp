// cKorva_Xfile.Load: groups from the retained mode, faces into fans, spare elements, colours,
// the texture-name scan, the error modes and the failure path.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "models/XfileFixture.hpp"

namespace xfiletest {
namespace {

using dx::D3DVERTEX;

// A face of n corners gives n - 2 triangles, all starting at its first corner. The quad gives two,
// the pentagon three and the two-corner face none: five triangles, or 15 indices.
TEST_F(XfileTest, FacesBecomeFansAroundTheirFirstCorner) {
  // One plane, one orientation: a quad, a pentagon and a two-corner face.
  LoadText(
      "Mesh { 9; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;, 2;1;0;, 3;1.5;0;, 4;1;0;, 4;0;0;;\n"
      " 3; 4; 0,1,2,3;, 5; 4,5,6,7,8;, 2; 0,1;; }",
      rt::False);
  ASSERT_EQ(model->Loaded(), rt::True);
  ASSERT_EQ(model->GroupCount(), 1);
  // The sixteenth element is the spare zero at the end of the list, which INDEX_count leaves out.
  EXPECT_EQ(Indices(0), (std::vector<int16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 7, 8, 0}));
  EXPECT_EQ(model->INDEX_count(), 15);
}

// Two separate quads have 8 vertices and 4 triangles, hence 12 indices. The lists handed out are
// one element longer than the counts, so code that sizes a draw from the array length has to allow
// for it.
TEST_F(XfileTest, ListsEndInASpareZeroElement) {
  LoadText(TwoQuads(), rt::False);
  ASSERT_EQ(model->Loaded(), rt::True);
  EXPECT_EQ(model->Vertext_count(), 8);
  rt::Array<D3DVERTEX> v;
  model->GETvertext(v);
  ASSERT_EQ(v.Count(), 9);
  // Element 8 lies just past the last real vertex and is all zero in the fields checked.
  EXPECT_EQ(v(8).x, 0.0f);
  EXPECT_EQ(v(8).nz, 0.0f);
  EXPECT_FLOAT_EQ(v(2).x, 1.0f);
  EXPECT_FLOAT_EQ(v(2).nz, -1.0f);  // the generated normal faces -z
  rt::Array<int16_t> idx;
  model->GETindex(idx);
  EXPECT_EQ(idx.Count(), 13);
  EXPECT_EQ(idx(12), 0);
  rt::Array<D3DVERTEX> v2;
  rt::Array<int16_t> i2;
  // The combined getter gives the same lists as the two single ones, spare elements included.
  model->GET_ObjectVERTICES(v2, i2);
  EXPECT_EQ(v2.Count(), 9);
  EXPECT_EQ(i2.vector(), idx.vector());
}

// With no group to read, the list and count getters end in error 9, subscript out of range. The
// mode properties and Loaded need no group and answer with their defaults.
TEST_F(XfileTest, GroupListsBeforeAnyLoadAreOutOfRange) {
  rt::Array<D3DVERTEX> v;
  rt::Array<int16_t> i;
  EXPECT_EQ(rendertest::ErrorOf([&] { model->GETvertext(v); }), 9);
  EXPECT_EQ(rendertest::ErrorOf([&] { model->GETindex(i); }), 9);
  EXPECT_EQ(rendertest::ErrorOf([&] { model->GET_ObjectVERTICES(v, i); }), 9);
  EXPECT_EQ(rendertest::ErrorOf([&] { model->Vertext_count(); }), 9);
  EXPECT_EQ(rendertest::ErrorOf([&] { model->INDEX_count(); }), 9);
  EXPECT_EQ(model->FillMode(), korva::Solid);
  EXPECT_EQ(model->ShadeMode(), korva::Gouraud);
  EXPECT_EQ(model->Loaded(), rt::False);
}

// The triangle lies near (10, 10, 10), yet its group's box starts at zero because the origin is
// counted in. The bounding extents measure the mesh alone: 11 - 10 = 1 in x and y, and 0 in z,
// where all the corners share the value 10.
TEST_F(XfileTest, GroupBoxHoldsTheOriginAndTheExtentsComeFromTheBuilder) {
  LoadText("Mesh { 3; 10;10;10;, 10;11;10;, 11;10;10;; 1; 3; 0,1,2;; }", rt::False);
  const auto& box = model->Groups()(0).Box;
  EXPECT_EQ((std::vector<float>{box.min.x, box.min.y, box.min.z}), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ((std::vector<float>{box.max.x, box.max.y, box.max.z}), (std::vector<float>{11, 11, 10}));
  EXPECT_FLOAT_EQ(model->Bounding_BOX_Width(), 1.0f);
  EXPECT_FLOAT_EQ(model->Bounding_BOX_Height(), 1.0f);
  EXPECT_FLOAT_EQ(model->Bounding_BOX_DEPH(), 0.0f);
  const auto size = model->BOX_size();
  EXPECT_FLOAT_EQ(size.y, 1.0f);
  // The box vertices after Load are centred on the origin.
  const auto b = cKorva_Xfile::Get_VerticesBox(model->BoxVertices());
  // A height of 1 centred on the origin runs from -0.5 to 0.5, although the mesh itself runs from
  // 10 to 11.
  EXPECT_FLOAT_EQ(b.min.y, -0.5f);
  EXPECT_FLOAT_EQ(b.max.x, 0.5f);
}

TEST_F(XfileTest, MaterialTakesTheGroupColourWithOpaqueSpecularAndEmissive) {
  LoadText(TwoQuads("MeshMaterialList { 1; 2; 0,0;; " + MaterialText("1.0;0.0;0.0;0.502") + "}"), rt::False);
  const auto& m = model->Groups()(0).Material;
  // The group colour has eight bits per channel: 0.502 * 255 is about 128.01, which is held as
  // 128, so the alpha that comes back is 128 / 255 and not exactly 0.502.
  EXPECT_FLOAT_EQ(m.diffuse.a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(m.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(m.diffuse.g, 0.0f);
  EXPECT_FLOAT_EQ(m.specular.r, 0.5f);
  EXPECT_FLOAT_EQ(m.specular.b, 0.125f);
  EXPECT_FLOAT_EQ(m.specular.a, 1.0f);
  EXPECT_FLOAT_EQ(m.emissive.g, 0.2f);
  EXPECT_FLOAT_EQ(m.emissive.a, 1.0f);
  EXPECT_FLOAT_EQ(m.power, 4.0f);
  EXPECT_EQ(m.ambient.r, 0.0f);  // filled by the first draw
}

// The name is read from a fixed distance of eight characters after the keyword, not from the
// opening quote. Blank, brace, CR, LF, three blanks and the quote make exactly eight. With a bare
// LF and one tab the quote is only the fifth, so three letters of the name are skipped too and
// "wood.bmp" is read as "d.bmp".
TEST_F(XfileTest, TextureNamesComeFromTheTwentyThreeCharacterWindow) {
  struct Case {
    const char* what;
    std::string key;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"blank, brace, CR LF, three blanks", "TextureFilename {\r\n   \"wood.bmp\";", "wood.bmp"},
      {"any case", "tEXTUREfILENAME {\r\n   \"wood.bmp\";", "wood.bmp"},
      {"tab indentation moves the window", "TextureFilename {\n\t\"wood.bmp\";", "d.bmp"},
      {"blank ends the name", "TextureFilename {\r\n   \"my tex.bmp\";", "my"},
      {"backslash ends the name", "TextureFilename {\r\n   \"sub\\\\wood.bmp\";", "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages pile up across loads, so they are cleared for each case to make the check at the
    // end of the loop speak for that case alone.
    rt::Env().ClearMessages();
    LoadText(TwoQuads("MeshMaterialList { 1; 2; 0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; " + c.key + " } } }"));
    ASSERT_EQ(model->Loaded(), rt::True);
    EXPECT_EQ(model->Groups()(0).TextureFile, folder.Folder() + c.name);
    EXPECT_TRUE(Messages().empty());
  }
}

// Clean_FileName keeps the leading run of letters, digits, underscores and dots and drops
// everything from the first other character on. A name that starts with a quote is therefore
// empty, and the 23-letter one passes whole. Get_FileFolder keeps the closing separator, so a file
// name can be appended to its result directly.
TEST_F(XfileTest, CleanAndFolderProcedures) {
  EXPECT_EQ(cKorva_Xfile::Clean_FileName("wood.bmp\";"), "wood.bmp");
  EXPECT_EQ(cKorva_Xfile::Clean_FileName("A_b.9-x"), "A_b.9");
  EXPECT_EQ(cKorva_Xfile::Clean_FileName("abcdefghijklmnopqrstuvw"), "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(cKorva_Xfile::Clean_FileName(""), "");
  EXPECT_EQ(cKorva_Xfile::Clean_FileName("'quoted'"), "");
  EXPECT_EQ(cKorva_Xfile::Clean_FileName("a/b"), "a");
  EXPECT_EQ(cKorva_Xfile::Get_FileFolder("C:\\models\\ship.x"), "C:\\models\\");
  EXPECT_EQ(cKorva_Xfile::Get_FileFolder("ship.x"), "");
  EXPECT_EQ(cKorva_Xfile::Get_FileFolder("a/b.x"), "a/");  // "/" separates on this platform
  // The cut is made after the last separator; the backslash before it stays in the folder as it
  // stands.
  EXPECT_EQ(cKorva_Xfile::Get_FileFolder("/m/a\\b/c.x"), "/m/a\\b/");
}

TEST_F(XfileTest, NameBeyondTheScanLimitIsNotFound) {
  // This line is 32,104 characters long and is a comment to the mesh reader, so the mesh loads as
  // usual while the texture keyword is pushed out of the scan's reach.
  const std::string padding = "// " + std::string(32100, 'x') + "\n";
  LoadText(padding + TwoQuads(MaterialList(2, 1, {"wood.bmp"})));
  ASSERT_EQ(model->Loaded(), rt::True);
  EXPECT_EQ(model->Groups()(0).TextureFile, "");
  // The name-less texture is the engine's undrawn one.
  EXPECT_TRUE(model->Groups()(0).Texture);
}

// Switching texture loading off skips the names as well as the surfaces. The groups are still
// split by material, two here.
TEST_F(XfileTest, WithoutTextureLoadingNoGroupHasATexture) {
  LoadText(TwoQuads(MaterialList(2, 2, {"a.bmp", "b.bmp"})), rt::False);
  ASSERT_EQ(model->GroupCount(), 2);
  EXPECT_FALSE(model->Groups()(0).Texture);
  EXPECT_FALSE(model->Groups()(1).Texture);
  EXPECT_EQ(model->Groups()(0).TextureFile, "");
}

// Names are handed out in file order, one to a group. The third group gets an empty name but still
// receives a texture, so a set Texture does not prove that a name was found.
TEST_F(XfileTest, TwoNamesForThreeGroups) {
  LoadText(
      "Mesh { 9; 0;0;0;, 0;1;0;, 1;0;0;, 2;0;0;, 2;1;0;, 3;0;0;, 4;0;0;, 4;1;0;, 5;0;0;;\n"
      " 3; 3;0,1,2;, 3;3,4,5;, 3;6,7,8;;\n" +
      MaterialList(3, 3, {"one.xyz", "two.xyz"}) + "}");
  ASSERT_EQ(model->Loaded(), rt::True);
  ASSERT_EQ(model->GroupCount(), 3);
  EXPECT_EQ(model->Groups()(0).TextureFile, folder.Folder() + "one.xyz");
  EXPECT_EQ(model->Groups()(1).TextureFile, folder.Folder() + "two.xyz");
  EXPECT_EQ(model->Groups()(2).TextureFile, "");
  for (int g = 0; g < 3; ++g) EXPECT_TRUE(model->Groups()(g).Texture) << g;
}

// More names than groups: the names go to the groups there are, and the load goes on, for a
// file read directly as for one read through a frame.
TEST_F(XfileTest, MoreTextureNamesThanGroupsStillLoads) {
  // The mesh reader takes this line as a comment, but the name scan works on the raw text and
  // counts it as one more name. The blank and the seven digits fill the eight skipped characters,
  // so the name read is extra.xyz.
  const std::string names = "// TextureFilename 1234567extra.xyz\n";
  for (const std::string& body :
       {TwoQuads(MaterialList(2, 1, {"first.xyz"})) + names,
        TwoQuads(MaterialList(2, 2, {"first.xyz", "second.xyz"})) + names,
        "Frame f { " + TwoQuads(MaterialList(2, 2, {"first.xyz", "second.xyz"})) + "}\n" + names}) {
    rt::Env().ClearMessages();
    LoadText(body);
    EXPECT_EQ(model->Loaded(), rt::True);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(model->Groups()(0).TextureFile, folder.Folder() + "first.xyz");
  }
}

// A file that holds no mesh is a successful load that replaces the earlier group with none. The
// group list is then left undimensioned, so code must look at GroupCount, not at Loaded, before it
// indexes a group.
TEST_F(XfileTest, AMeshWithoutGroupsLeavesNothingToDraw) {
  LoadText(TwoQuads(), rt::False);
  ASSERT_EQ(model->GroupCount(), 1);
  LoadText("Frame empty { }");
  EXPECT_EQ(model->Loaded(), rt::True);
  EXPECT_EQ(model->GroupCount(), 0);
  EXPECT_FALSE(model->Groups().IsDimensioned());
  EXPECT_EQ(rendertest::ErrorOf([&] { model->Vertext_count(); }), 9);
  model->Vscal(dx::D3DVECTOR{1, 1, 1});
  // The trace is emptied first so that it holds only the calls of the frame that follows.
  dx::Platform::ClearTrace();
  dev->BeginScene();
  model->Render(engine);
  dev->EndScene();
  EXPECT_TRUE(dx::Platform::TraceOf({"DrawIndexedPrimitive"}).empty());
  EXPECT_TRUE(Messages().empty());
}

// A fan of 32770 corners: its triangles that reach vertex 32768 or beyond are dropped whole,
// and the next face's triangle follows the last kept one.
std::string WideFan(const std::string& wrapOpen, const std::string& wrapClose) {
  constexpr int kCorners = 32770;
  std::string s = wrapOpen + "Mesh wide { " + std::to_string(kCorners) + ";\n";
  char buf[64];
  for (int i = 0; i < kCorners; ++i) {
    // With y = x * x the corners lie on a parabola, so the outline is convex and no two corners
    // coincide. All of them have z = 0, which puts both faces in one plane.
    const double x = i * 0.001;
    std::snprintf(buf, sizeof buf, "%.4f;%.6f;0;%s", x, x * x, i + 1 < kCorners ? ",\n" : ";\n");
    s += buf;
  }
  s += "2; " + std::to_string(kCorners) + ";";
  for (int i = 0; i < kCorners; ++i) s += std::to_string(i) + (i + 1 < kCorners ? "," : ";,\n");
  // The second face reuses corners 0 to 2, whose numbers fit easily, and so shows that indices go
  // on being added after the dropped ones.
  return s + "3; 0,1,2;; }\n" + wrapClose;
}

// The fan has 32768 triangles of the form 0, i, i + 1. Those up to i = 32766 fit into a signed
// 16-bit index; the last two would need 32768 and are left out. That leaves 32766 triangles, then
// the second face's three indices and the spare zero.
TEST_F(XfileTest, VertexNumbersBeyondSixteenBitsDropTheirTriangle) {
  LoadText(WideFan("", ""), rt::False);
  ASSERT_EQ(model->Loaded(), rt::True);
  const auto idx = Indices(0);
  ASSERT_EQ(idx.size(), size_t(3 * 32766 + 3 + 1));
  EXPECT_EQ((std::vector<int16_t>(idx.end() - 7, idx.end())), (std::vector<int16_t>{0, 32766, 32767, 0, 1, 2, 0}));
  EXPECT_TRUE(Messages().empty());
}

// The same mesh inside a frame is read with errors aborting the load, so the first number that
// does not fit fails the whole file instead of costing one triangle.
TEST_F(XfileTest, VertexNumbersBeyondSixteenBitsFailAFrameLoad) {
  LoadText(WideFan("Frame f { ", "}"), rt::False);
  EXPECT_EQ(model->Loaded(), rt::False);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"error loading xfile"}));
}

TEST_F(XfileTest, FailurePathShowsOneMessageAndKeepsWhatWasBuilt) {
  model->Load(engine, folder.Path("missing.x"));
  EXPECT_EQ(model->Loaded(), rt::False);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"error loading xfile"}));
  // The root object and the folder are in place even though the file could not be read, so neither
  // tells whether a load worked.
  EXPECT_TRUE(model->RMRoot());
  EXPECT_EQ(model->FileFolder(), folder.Folder());

  // A good load, then a damaged file: the earlier groups stay, Loaded goes False.
  LoadText(TwoQuads(), rt::False);
  ASSERT_EQ(model->Loaded(), rt::True);
  rt::Env().ClearMessages();
  // The mesh announces three vertices but gives only one.
  model->Load(engine, Write("bad.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;; }"));
  EXPECT_EQ(model->Loaded(), rt::False);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"error loading xfile"}));
  // The eight vertices are those of the two quads loaded before, so after a failed reload the
  // model can still be drawn with its old contents.
  EXPECT_EQ(model->Vertext_count(), 8);
}

// The group index is checked against the groups there are, so 1 ends in error 9 when only group 0
// exists, and it may be a string that holds a number. Loading a texture this way does not record
// its name in TextureFile.
TEST_F(XfileTest, LoadTextureTakesAGroupIndexAndMakes256By128) {
  LoadText(TwoQuads(), rt::False);
  EXPECT_EQ(rendertest::ErrorOf([&] { model->Load_TEXURE(engine, 1, "plain.xyz"); }), 9);
  model->Load_TEXURE(engine, rt::Variant("0"), "plain.xyz");
  const auto& t = model->Groups()(0).Texture;
  ASSERT_TRUE(t);
  dx::DDSURFACEDESC2 d;
  t->GetSurfaceDesc(d);
  EXPECT_EQ(d.lWidth, 256);
  EXPECT_EQ(d.lHeight, 128);
  EXPECT_EQ(model->Groups()(0).TextureFile, "");
  EXPECT_TRUE(model->ReloadTextures(engine->ddraw(), dev).IsEmpty());
}

// Every .x file of the installed packages loads, or fails through the documented path.
TEST_F(XfileTest, InstalledFilesLoadOrShowTheFailureMessage) {
  const std::string dir = xtest::AssimpModels();
  if (dir.empty()) GTEST_SKIP() << "assimp-testmodels not installed";
  int loaded = 0;
  for (const char* sub : {"/X", "/invalid"})
    for (const auto& e : std::filesystem::directory_iterator(dir + sub)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".x" && ext != ".X") continue;
      SCOPED_TRACE(e.path().string());
      rt::Env().ClearMessages();
      // Each file gets a fresh object, because a failed load would otherwise keep the groups of
      // the file before it.
      auto m = rt::New<cKorva_Xfile>();
      m->Load(engine, e.path().string());
      if (m->Loaded() == rt::True) {
        ++loaded;
        EXPECT_TRUE(Messages().empty());
        EXPECT_GE(m->GroupCount(), 1);
        EXPECT_GT(m->INDEX_count(), 0);
      } else {
        // A failure has to show this message exactly once and nothing else.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"error loading xfile"}));
      }
    }
  // Without this minimum the test would pass even if every file took the failure branch.
  EXPECT_GE(loaded, 8);
}

// The mesh loads in full, 4512 triangles in one group, while the texture name stays empty. A
// caller who wants the picture on it has to load the texture by group index.
TEST_F(XfileTest, EarthLoadsUntexturedAsItsNameLiesPastTheScan) {
  const std::string earth = xtest::EarthInto(folder);
  if (earth.empty()) GTEST_SKIP() << "Irrlicht media not installed";
  model->Load(engine, earth);
  ASSERT_EQ(model->Loaded(), rt::True);
  EXPECT_EQ(model->GroupCount(), 1);
  EXPECT_EQ(model->Groups()(0).TextureFile, "");
  EXPECT_EQ(model->INDEX_count(), 3 * 4512);
  EXPECT_NEAR(model->Bounding_BOX_Width(), 2.0f, 1e-5);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace xfiletest
