// The .x reader: one fixture read in every encoding gives one mesh; skipped and referenced
// objects; every kind of damage ends in D3DRMERR_BADFILE, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dx/retained/RMErrors.hpp"
#include "platform/dx/retained/XFileEncode.hpp"
#include "platform/dx/retained/XFileReader.hpp"
#include "platform/dx/retained/XScene.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"

namespace {

using namespace korva;
using dx::xfile::Document;
using dx::xfile::Kind;
using dx::xfile::XMesh;

// A unit cube of 8 shared corners and 6 clockwise quads; two materials used, a third unused.
const char* kCubeBody = R"(
template Vector { <3d82ab5e-62da-11cf-ab39-0020af71e433> FLOAT x; FLOAT y; FLOAT z; }
Header { 1; 0; 1; }
// a comment { with a brace
# another
Mesh cube {
  8;
  -1.0; -1.0; -1.0;, 1.0; -1.0; -1.0;, 1.0; 1.0; -1.0;, -1.0; 1.0; -1.0;,
  -1.0; -1.0; 1.0;, 1.0; -1.0; 1.0;, 1.0; 1.0; 1.0;, -1.0; 1.0; 1.0;;
  6;
  4; 0, 3, 2, 1;, 4; 4, 5, 6, 7;, 4; 0, 1, 5, 4;, 4; 3, 7, 6, 2;, 4; 0, 4, 7, 3;, 4; 1, 2, 6, 5;;
  MeshTextureCoords { 8; 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;, 0.0; 1.0;, 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;, 0.0; 1.0;; }
  MeshVertexColors { 1; 2; 1.0; 0.0; 0.0; 1.0;; }
  Unknown thing { "a } brace in a string"; { nested } 1.0; }
  MeshMaterialList {
    3; 6; 0, 0, 1, 1, 1, 1;;
    Material red { 1.0; 0.0; 0.0; 0.5;; 8.0; 0.25; 0.25; 0.25;; 0.125; 0.0; 0.0;; TextureFilename { "red.bmp"; } }
    { blue }
    Material unused { 0.0; 1.0; 0.0; 1.0;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
  }
}
Material blue { 0.0; 0.0; 1.0; 1.0;; 2.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
)";

// The header is exactly 16 characters and the raw string starts with a line break, so the two join
// without a separator of their own.
std::string CubeText() { return std::string("xof 0303txt 0032") + kCubeBody; }

// Parses the bytes and builds the mesh from whatever FirstObject picks. In the cube fixture a
// template and a Header stand before the mesh, so both have to be passed over. A wrong kind is
// only recorded, because an ASSERT cannot be used in a function that returns a value; MeshOf still
// runs afterwards.
XMesh FirstMesh(const std::vector<uint8_t>& bytes) {
  const Document doc = dx::xfile::Parse(bytes);
  Kind kind;
  const int32_t node = dx::xfile::FirstObject(doc, kind);
  EXPECT_EQ(kind, Kind::Mesh);
  return dx::xfile::MeshOf(doc, node);
}

// Returns the HRESULT that reading raises, or 0 when nothing is raised. Parsing alone is not
// enough: an index past its list sits in well-formed text, so each top-level mesh and frame is
// built as well. Only rt::Error is caught, which means that another kind of exception fails the
// test instead of passing for a bad file.
int32_t BadFile(const std::vector<uint8_t>& bytes) {
  try {
    const Document doc = dx::xfile::Parse(bytes);
    // Negative entries are no index into nodes and must be passed over before the lookup; the cast
    // to size_t would turn them into huge positions.
    for (int32_t n : doc.top)
      if (n >= 0 && doc.nodes[size_t(n)].kind == Kind::Mesh)
        dx::xfile::MeshOf(doc, n);
      else if (n >= 0 && doc.nodes[size_t(n)].kind == Kind::Frame)
        dx::xfile::FrameOf(doc, n);
  } catch (const rt::Error& e) {
    return e.HResult();
  }
  return 0;
}

// Checks the values that the cube fixture must give, whatever encoding it came through. The ASSERT
// lines guard the indexing that follows them; a failing one leaves only this function, so the
// caller goes on to the next encoding, and the trace text tells which one failed.
void ExpectCube(const XMesh& m, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(m.positions.size(), 8u);
  EXPECT_FLOAT_EQ(m.positions[6].x, 1.0f);
  EXPECT_FLOAT_EQ(m.positions[6].z, 1.0f);
  EXPECT_FLOAT_EQ(m.positions[0].y, -1.0f);
  ASSERT_EQ(m.FaceCount(), 6u);
  // One entry more than there are faces: face i owns the corners from faceStart[i] up to, but not
  // including, faceStart[i + 1]. Six quads therefore end at 24, and the last face needs no special
  // case.
  EXPECT_EQ(m.faceStart, (std::vector<uint32_t>{0, 4, 8, 12, 16, 20, 24}));
  EXPECT_EQ(std::vector<uint32_t>(m.corners.begin(), m.corners.begin() + 4), (std::vector<uint32_t>{0, 3, 2, 1}));
  // Coordinates lie flat as u, v pairs, so vertex 2 is found at 2 * 2 = 4 and 5, and 8 vertices
  // make 16 floats.
  ASSERT_EQ(m.uvs.size(), 16u);
  EXPECT_FLOAT_EQ(m.uvs[4], 1.0f);
  EXPECT_FLOAT_EQ(m.uvs[5], 1.0f);
  ASSERT_EQ(m.colours.size(), 8u);
  // The fixture colours one vertex only: index 2 with red 1, green 0, blue 0, alpha 1, packed as
  // ARGB. The list is still filled to one entry per vertex, and those the file leaves out, such as
  // vertex 3, are opaque white.
  EXPECT_EQ(m.colours[2], 0xFFFF0000u);
  EXPECT_EQ(m.colours[3], 0xFFFFFFFFu);
  ASSERT_EQ(m.materials.size(), 3u);
  EXPECT_FLOAT_EQ(m.materials[0].face.a, 0.5f);
  EXPECT_FLOAT_EQ(m.materials[0].power, 8.0f);
  EXPECT_FLOAT_EQ(m.materials[0].emissive.r, 0.125f);
  EXPECT_EQ(m.materials[0].texture, "red.bmp");
  EXPECT_FLOAT_EQ(m.materials[1].face.b, 1.0f);  // the referenced material, in list order
  EXPECT_FLOAT_EQ(m.materials[2].face.g, 1.0f);
  EXPECT_EQ(m.faceMaterial, (std::vector<uint32_t>{0, 0, 1, 1, 1, 1}));
}

// The text reading comes first, so a failure there points at the fixture or the parser and not at
// an encoding.
TEST(XFileReader, OneFixtureReadsAlikeInEveryEncoding) {
  const auto text = xtest::Bytes(CubeText());
  ExpectCube(FirstMesh(text), "text");
  // The two float widths of the binary form. The fixture's numbers, such as 0.125 and 0.5, are
  // exact in both, so no width may change a value.
  for (int bits : {32, 64}) {
    const auto bin = xtest::TextToBinary(CubeText(), bits);
    ExpectCube(FirstMesh(bin), "binary " + std::to_string(bits));
    // Small blocks make later blocks refer back into earlier ones.
    ExpectCube(FirstMesh(xtest::Compress(bin, 97)), "bzip " + std::to_string(bits));
  }
  ExpectCube(FirstMesh(xtest::Compress(text, 64)), "tzip small blocks");
  // The block size is larger than the whole text, so a single block holds it and nothing refers
  // back to an earlier block.
  ExpectCube(FirstMesh(xtest::Compress(text, 32768)), "tzip one block");
}

// Separators and number forms may vary freely: a plus sign, an exponent in either case and
// integers in place of floats all have to read as the same kind of value.
TEST(XFileReader, TextSpellingsOfOneMesh) {
  // Commas only, no separators at the end, names that begin with digits, GUIDs and a reference
  // to a frame below.
  const std::string text =
      "xof 0302txt 0064\n"
      "Frame 1st_frame { Mesh 2nd <01234567-89ab-cdef-0123-456789abcdef> {"
      "3, 0.5,0,0, 0,1e0,0, +0,0,-2.5E-1, 1, 3, 0,1,2 } }\n";
  // The header announces 64-bit floats, which must not disturb a text file, where the numbers are
  // spelled out.
  const Document doc = dx::xfile::Parse(xtest::Bytes(text));
  ASSERT_EQ(doc.top.size(), 1u);
  const auto frame = dx::xfile::FrameOf(doc, doc.top[0]);
  EXPECT_EQ(frame.name, "1st_frame");
  ASSERT_EQ(frame.meshes.size(), 1u);
  const XMesh& m = frame.meshes[0];
  ASSERT_EQ(m.positions.size(), 3u);
  EXPECT_FLOAT_EQ(m.positions[0].x, 0.5f);
  EXPECT_FLOAT_EQ(m.positions[1].y, 1.0f);
  EXPECT_FLOAT_EQ(m.positions[2].z, -0.25f);
  EXPECT_EQ(m.corners, (std::vector<uint32_t>{0, 1, 2}));
  // A mesh without a material list gets no default material here; users of XMesh must cope with an
  // empty list.
  EXPECT_TRUE(m.materials.empty());
}

// The mesh is named twice, once by the root and once by the child, so a second reference to the
// same object has to be accepted and must not be taken for a cycle.
TEST(XFileReader, FramesTakeTransformsChildrenAndReferencedMeshes) {
  const std::string text =
      "xof 0303txt 0032\n"
      "Mesh shared { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }\n"
      "Frame root { FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
      "  Frame child { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; } { shared } }\n"
      "  { shared } }\n";
  const Document doc = dx::xfile::Parse(xtest::Bytes(text));
  // topKinds runs parallel to top: entry i gives the kind of the object at top[i].
  ASSERT_EQ(doc.topKinds, (std::vector<Kind>{Kind::Mesh, Kind::Frame}));
  const auto root = dx::xfile::FrameOf(doc, doc.top[1]);
  EXPECT_FLOAT_EQ(root.transform.m11, 2.0f);
  // One mesh, not two: the child's mesh stays in the child's own list and is not gathered into the
  // parent.
  ASSERT_EQ(root.meshes.size(), 1u);
  ASSERT_EQ(root.frames.size(), 1u);
  // Each frame keeps its own matrix. The move by 5 is not multiplied by the root's scale of 2, so
  // combining the transforms is left to whoever walks the tree.
  EXPECT_FLOAT_EQ(root.frames[0].transform.m41, 5.0f);
  EXPECT_EQ(root.frames[0].meshes.size(), 1u);
}

TEST(XFileReader, DamagedFilesAreBadFiles) {
  // A sound triangle. The cases that append to it are wrong only in what follows, so the error
  // cannot come from the mesh itself.
  const std::string ok = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;";
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The binary cases pass an explicit length because their bytes include zeros, at which a string
  // built from a bare literal would end.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"short header", "xof 0303"},
      {"not xof", "xyz 0303txt 0032 Mesh { }"},
      {"unknown format", "xof 0303abc 0032 Mesh { }"},
      {"unknown float size", "xof 0303txt 0016 Mesh { }"},
      {"unclosed object", "xof 0303txt 0032 Mesh m { " + ok},
      {"unclosed string", "xof 0303txt 0032 Mesh m { " + ok + " Unknown { \"abc } }"},
      {"unclosed guid", "xof 0303txt 0032 Mesh m < { }"},
      {"stray closing brace", "xof 0303txt 0032 }"},
      {"number at top level", "xof 0303txt 0032 1.0"},
      {"vertex count past the data", "xof 0303txt 0032 Mesh m { 4; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }"},
      {"face index past the vertices", "xof 0303txt 0032 Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }"},
      {"corner count past the data", "xof 0303txt 0032 Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 9; 0,1,2;; }"},
      {"negative count", "xof 0303txt 0032 Mesh m { -3; 0;0;0;, 1;0;0;, 0;1;0;; 0; }"},
      {"fractional count", "xof 0303txt 0032 Mesh m { 2.5; 0;0;0;, 1;0;0;, 0;1;0;; 0; }"},
      {"float beyond range", "xof 0303txt 0032 Mesh m { 3; 1e39;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }"},
      {"texture coordinates short", "xof 0303txt 0032 Mesh m { " + ok + " MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
      {"normal faces differ",
       "xof 0303txt 0032 Mesh m { " + ok + " MeshNormals { 1; 0;0;1;; 2; 3; 0,0,0;, 3; 0,0,0;; } }"},
      {"normal index past the normals",
       "xof 0303txt 0032 Mesh m { " + ok + " MeshNormals { 1; 0;0;1;; 1; 3; 0,0,1;; } }"},
      {"vertex colour past the vertices",
       "xof 0303txt 0032 Mesh m { " + ok + " MeshVertexColors { 1; 3; 1;1;1;1;; } }"},
      {"material index past the list",
       "xof 0303txt 0032 Mesh m { " + ok +
           " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
      {"fewer materials than declared",
       "xof 0303txt 0032 Mesh m { " + ok +
           " MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
      {"material short",
       "xof 0303txt 0032 Mesh m { " + ok + " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; } } }"},
      {"reference to nothing", "xof 0303txt 0032 Frame f { { nowhere } }"},
      {"frames referring to each other", "xof 0303txt 0032 Frame a { { b } } Frame b { { a } }"},
      {"transform short", "xof 0303txt 0032 Frame f { FrameTransformMatrix { 1,0,0,0; } }"},
      {"nesting beyond any model", "xof 0303txt 0032 " +
                                       [] {
                                         std::string s;
                                         // As many braces close as open, so the depth of 100 is
                                         // the only thing wrong with this text.
                                         for (int i = 0; i < 100; ++i) s += "Frame { ";
                                         for (int i = 0; i < 100; ++i) s += "} ";
                                         return s;
                                       }()},
      {"binary name past the end", std::string("xof 0303bin 0032") + std::string("\x01\x00\xff\xff\x00\x00", 6)},
      {"binary list past the end",
       std::string("xof 0303bin 0032") + std::string("\x06\x00\x10\x00\x00\x00\x01\x00", 8)},
      {"binary unknown token", std::string("xof 0303bin 0032") + std::string("\x63\x00", 2)},
      {"compressed without blocks", std::string("xof 0303tzip0032") + std::string("\x20\x00\x00\x00", 4)},
      {"compressed block without CK",
       std::string("xof 0303tzip0032") + std::string("\x20\x00\x00\x00\x10\x00\x04\x00XYab", 12)},
  };
  // The cases are independent, so the loop continues after a failure and prints the name of the
  // one that failed.
  for (const auto& c : cases) EXPECT_EQ(BadFile(xtest::Bytes(c.bytes)), dx::D3DRMERR_BADFILE) << c.what;
}

TEST(XFileReader, CompressedBlockThatInflatesWrongIsBad) {
  auto good = xtest::Compress(xtest::Bytes(CubeText()), 200);
  auto wrongSize = good;
  // Flipping the lowest bit makes the declared size wrong by one while the compressed data stays
  // intact, so only a check of the size against the real output can notice it.
  wrongSize[20] ^= 0x01;  // first block's inflated size
  EXPECT_EQ(BadFile(wrongSize), dx::D3DRMERR_BADFILE);
  auto flipped = good;
  flipped[40] ^= 0xFF;
  const int32_t r = BadFile(flipped);
  // Both results are allowed, since a changed byte inside the compressed data may break the
  // inflating or may merely yield other text that still parses.
  EXPECT_TRUE(r == dx::D3DRMERR_BADFILE || r == 0);
}

// Every prefix of a file either parses or raises the platform error: the reader never reads
// past what it was given (the sanitiser build checks the "never").
TEST(XFileReader, EveryTruncationFailsCleanly) {
  // The plain encodings come first because the compressed file is made from entry 1, the 32-bit
  // binary.
  std::vector<std::vector<uint8_t>> files = {xtest::Bytes(CubeText()), xtest::TextToBinary(CubeText(), 32),
                                             xtest::TextToBinary(CubeText(), 64)};
  files.push_back(xtest::Compress(files[1], 128));
  for (const auto& f : files)
    for (size_t n = 0; n < f.size(); ++n) {
      // Each prefix is copied into a vector of its own length. A read past the end then leaves the
      // allocation, where a sanitiser can see it; a view into the whole file would hide it.
      const std::vector<uint8_t> cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
      const int32_t r = BadFile(cut);
      // Zero is a fair result too: a cut that drops only the text's final line break still leaves
      // the whole model.
      EXPECT_TRUE(r == 0 || r == dx::D3DRMERR_BADFILE) << n;
    }
}

TEST(XFileReader, InstalledCubesInThreeEncodingsAgree) {
  const std::string dir = xtest::AssimpModels();
  if (dir.empty()) GTEST_SKIP() << "assimp-testmodels not installed";
  // Searches all nodes, not just the top level, so a mesh inside a frame is found as well.
  auto meshOf = [&](const std::string& name) {
    const Document doc = dx::xfile::LoadFile(dir + "/X/" + name);
    for (size_t i = 0; i < doc.nodes.size(); ++i)
      if (doc.nodes[i].kind == Kind::Mesh) return dx::xfile::MeshOf(doc, int32_t(i));
    // ADD_FAILURE records the failure and carries on, which a lambda with a return value needs;
    // the empty mesh then fails the comparisons.
    ADD_FAILURE() << name << " holds no mesh";
    return XMesh{};
  };
  const XMesh text = meshOf("test_cube_text.x");
  for (const char* other : {"test_cube_binary.x", "test_cube_compressed.x"}) {
    const XMesh m = meshOf(other);
    SCOPED_TRACE(other);
    // Equal sizes are required before the loop, which indexes both lists with one counter.
    ASSERT_EQ(m.positions.size(), text.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
      EXPECT_NEAR(m.positions[i].x, text.positions[i].x, 1e-5);
      EXPECT_NEAR(m.positions[i].y, text.positions[i].y, 1e-5);
      EXPECT_NEAR(m.positions[i].z, text.positions[i].z, 1e-5);
    }
    // Indices are whole numbers and must match exactly, unlike the positions, which may differ by
    // 1e-5.
    EXPECT_EQ(m.corners, text.corners);
    EXPECT_EQ(m.faceMaterial, text.faceMaterial);
    EXPECT_EQ(m.uvs.size(), text.uvs.size());
  }
}

// A file that cannot be found has its own code, apart from the one for damaged contents.
TEST(XFileReader, MissingFileIsFileNotFound) {
  try {
    dx::xfile::LoadFile("/nonexistent/model.x");
    // Reached only if LoadFile returns without raising; otherwise the test would pass with nothing
    // checked.
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.HResult(), dx::D3DRMERR_FILENOTFOUND);
  }
}

}  // namespace
