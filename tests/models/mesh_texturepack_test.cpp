/*
 * Builds small texture packs in memory, writes them to a temporary folder and loads them through
 * LoadTexturePack. A load appends textures to the global MeshTextureList and stores the mesh's run
 * in its record, as a first index and an end. The list grows from load to load, so the fixture
 * empties it around each test and the expected indexes count from 1. Surfaces, traced draws and a
 * rectangle helper are checked as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render_support.hpp"
#include "mesh_support.hpp"

using namespace korva;
using namespace korva::meshtest;

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// A pack of n images of w x h; image k has palette index (k + x + y) % 4 at (x, y), and the
// palette's first four entries are red, green, blue and white.
Bytes PackFile(int32_t w, int32_t h, int32_t n, int32_t images = -1) {
  // A negative images means n images; any other value writes that many while the header still
  // claims n, which makes an inconsistent file.
  Bytes f;
  // The header takes 42 bytes and the palette 768, so image data starts at 810. PackFile(4, 4, 4)
  // is 810 + 4 * (20 + 16) = 954 bytes.
  f.Text("TXPK").Zeros(16).I32(w).I32(h).I32(n).Zeros(8).I16(0);
  const Rgb pal[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int i = 0; i < 256; ++i) {
    const Rgb c = i < 4 ? pal[i] : Rgb{0, 0, 0};
    f.U8(c.r).U8(c.g).U8(c.b);
  }
  for (int32_t k = 0; k < (images < 0 ? n : images); ++k) {
    f.Zeros(20);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) f.U8(static_cast<uint8_t>((k + x + y) % 4));
  }
  return f;
}

class MeshTexturePack : public rendertest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    MDLmod::MeshTextureList = MeshTextureSet{};
  }
  void TearDown() override {
    MDLmod::MeshTextureList = MeshTextureSet{};
    EngineFixture::TearDown();
  }
  std::string Pack(const std::string& name, const Bytes& b) { return WriteFixture(name, b.b); }
};

TEST_F(MeshTexturePack, PacksTakeConsecutiveRuns) {
  const MeshTextureSet& list = MDLmod::MeshTextureList;
  auto a = rt::New<Mesh>();
  const std::string first = Pack("four.pak", PackFile(4, 4, 4));
  a->LoadTexturePack(first, engine);
  const MeshState& s = RecordOf(*a).State;
  EXPECT_EQ(s.HasTexturePack, rt::True);
  EXPECT_EQ(s.FirstTexture, 1);
  EXPECT_EQ(s.CurrentTexture, 1);
  EXPECT_EQ(s.TextureEnd, 5);
  EXPECT_EQ(s.FileName, first);
  EXPECT_EQ(list.TextureCount, 4);
  ASSERT_EQ(list.Textures.UBound(), 4);
  EXPECT_FALSE(list.Textures(0));
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_TRUE(list.Textures(i)) << i;
    EXPECT_EQ(list.TextureNames(i), first);
  }
  auto b = rt::New<Mesh>();
  b->LoadTexturePack(Pack("two.pak", PackFile(4, 4, 2)), engine);
  // The second run begins where the first one ended, at 5, and its two images end it at 7.
  EXPECT_EQ(RecordOf(*b).State.FirstTexture, 5);
  EXPECT_EQ(RecordOf(*b).State.TextureEnd, 7);
  EXPECT_EQ(list.TextureCount, 6);
  // Image k of the first pack: index (k + x + y) % 4 through the palette.
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int32_t k = 0; k < 4; ++k) {
    // Pixel (2, 3) of image 1 has index (1 + 2 + 3) % 4 = 2, which is blue.
    const dx::Picture p = dx::Platform::SurfacePicture(*list.Textures(1 + k));
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(p.At(x, y) & 0xFFFFFF, colours[(k + x + y) % 4]) << k << ": " << x << "," << y;
  }
}

TEST_F(MeshTexturePack, ImagesAreStretchedToPowersOfTwo) {
  auto m = rt::New<Mesh>();
  m->LoadTexturePack(Pack("wide.pak", PackFile(100, 60, 1)), engine);
  const auto& t = MDLmod::MeshTextureList.Textures(1);
  ASSERT_TRUE(t);
  dx::DDSURFACEDESC2 d;
  t->GetSurfaceDesc(d);
  // Each side grows to the next power of two on its own: 100 to 128 and 60 to 64.
  EXPECT_EQ(d.lWidth, 128);
  EXPECT_EQ(d.lHeight, 64);
  // The top-left source pixel (index 0, red) covers the stretched corner.
  EXPECT_EQ(dx::Platform::SurfacePicture(*t).At(0, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(MeshTexturePack, EmptyMissingOrInconsistentPacksAreEmpty) {
  // Some cases would pass a careless length check. 0x10000 * 0x10000 is 2^32, which wraps to 0 in
  // 32 bits; a width of 0 needs no pixels, and 20000 zeros cover the 1000 image headers of 20
  // bytes. With 2 of 3 images present the pack counts as empty, not as 2.
  struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"no images", PackFile(4, 4, 0)},
      {"no images, huge sizes", PackFile(0x10000, 0x10000, 0)},
      {"negative width", PackFile(-4, 4, 1, 0).Zeros(100)},
      {"negative height", PackFile(4, -4, 1, 0).Zeros(100)},
      {"negative count", PackFile(4, 4, -2, 0).Zeros(100)},
      {"images past the end", PackFile(4, 4, 3, 2)},
      {"huge count", PackFile(1, 1, 0x7FFFFFFF, 3)},
      {"huge size", PackFile(0x10000, 0x10000, 1, 0).Zeros(1000)},
      {"zero width with images", PackFile(0, 4, 1000, 0).Zeros(20000)},
      {"cut in the palette", Bytes().Text("TXPK").Zeros(16).I32(1).I32(1).I32(0).Zeros(8)},
      {"empty file", Bytes()},
  };
  for (auto& c : cases) {
    MDLmod::MeshTextureList = MeshTextureSet{};
    // A count of 3 puts the next run at 4, so an empty run reads first 4, end 4 and leaves the
    // count alone.
    MDLmod::MeshTextureList.TextureCount = 3;
    auto m = rt::New<Mesh>();
    EXPECT_EQ(ErrorOf([&] { m->LoadTexturePack(Pack("bad.pak", c.file), engine); }), 0) << c.name;
    const MeshState& s = RecordOf(*m).State;
    EXPECT_EQ(MDLmod::MeshTextureList.TextureCount, 3) << c.name;
    EXPECT_EQ(s.HasTexturePack, rt::True) << c.name;
    EXPECT_EQ(s.FirstTexture, 4) << c.name;
    EXPECT_EQ(s.TextureEnd, 4) << c.name;
    EXPECT_EQ(MDLmod::MeshTextureList.Textures.UBound(), 3) << c.name;
  }
  MDLmod::MeshTextureList = MeshTextureSet{};
  auto m = rt::New<Mesh>();
  EXPECT_EQ(ErrorOf([&] { m->LoadTexturePack(::testing::TempDir() + "/none.pak", engine); }), 0);
  EXPECT_EQ(RecordOf(*m).State.FirstTexture, 1);
  EXPECT_EQ(RecordOf(*m).State.TextureEnd, 1);
  EXPECT_EQ(MDLmod::MeshTextureList.TextureCount, 0);
  // Without a device no surface can be made: the fields are set all the same.
  auto n = rt::New<Mesh>();
  const std::string one = Pack("one.pak", PackFile(2, 2, 1));
  EXPECT_EQ(ErrorOf([&] { n->LoadTexturePack(one, rt::New<korva_DX7>()); }), 0);
  EXPECT_EQ(RecordOf(*n).State.TextureEnd, 2);
  // The image keeps its place in the run and its name, but has no texture.
  EXPECT_FALSE(MDLmod::MeshTextureList.Textures(1));
  EXPECT_EQ(MDLmod::MeshTextureList.TextureNames(1), one);
}

TEST_F(MeshTexturePack, SharingSearchUpToPackMeshCount) {
  const std::string path = Pack("shared.pak", PackFile(2, 2, 3));
  auto a = rt::New<Mesh>();
  a->LoadTexturePack(path, engine);
  auto b = rt::New<Mesh>();
  b->LoadTexturePack(path, engine);  // PackMeshCount 0: no sharing
  EXPECT_EQ(RecordOf(*b).State.FirstTexture, 4);
  EXPECT_EQ(MDLmod::MeshTextureList.TextureCount, 6);
  // The search covers mesh slots up to this count: 1 takes in a's record, and c reuses its run of
  // 1 to 3 without loading.
  MDLmod::MeshTextureList.PackMeshCount = 1;
  auto c = rt::New<Mesh>();
  // Moved off the start to show that c begins at the first image, not at a's current one.
  RecordOf(*a).State.CurrentTexture = 3;
  c->LoadTexturePack(path, engine);
  EXPECT_EQ(RecordOf(*c).State.FirstTexture, 1);
  EXPECT_EQ(RecordOf(*c).State.CurrentTexture, 1);
  EXPECT_EQ(RecordOf(*c).State.TextureEnd, 4);
  EXPECT_EQ(RecordOf(*c).State.FileName, "");
  EXPECT_EQ(MDLmod::MeshTextureList.TextureCount, 6);
  // The name is compared exactly.
  auto d = rt::New<Mesh>();
  d->LoadTexturePack(path + "x", engine);
  EXPECT_EQ(RecordOf(*d).State.FirstTexture, 7);
}

TEST_F(MeshTexturePack, LoadedPackCyclesOnDraws) {
  auto m = rt::New<Mesh>();
  m->AddTriangle(-1, -1, 5, 0, 1, 5, 1, -1, 5, 1, 1);
  m->LoadTexturePack(Pack("cycle.pak", PackFile(2, 2, 2)), engine);
  std::vector<std::string> bound;
  for (int i = 0; i < 3; ++i) {
    // Cleared per draw, so element 0 below is this draw's texture; the third draw wraps to image
    // 1.
    dx::Platform::ClearTrace();
    dev->BeginScene();
    m->RenderMesh(engine);
    dev->EndScene();
    bound.push_back(rendertest::Calls({"SetTexture"}).at(0));
  }
  const auto& t = MDLmod::MeshTextureList.Textures;
  EXPECT_EQ(bound, (std::vector<std::string>{rendertest::TEX(0, t(1)), rendertest::TEX(0, t(2)),
                                             rendertest::TEX(0, t(1))}));
}

TEST(MeshRect, RoundsHalvesToEven) {
  auto m = rt::New<Mesh>();
  // A half goes to the even neighbour: 1.5 and 2.5 both give 2.
  const win::RECT r = MeshTestAccess::MakeRect(*m, 1.5, 2.5, 3, "4");
  EXPECT_EQ(r.Left, 2);
  EXPECT_EQ(r.Top, 2);
  EXPECT_EQ(r.Right, 3);
  EXPECT_EQ(r.Bottom, 4);
  // 3e9 exceeds the 32-bit maximum of 2147483647.
  EXPECT_EQ(ErrorOf([&] { MeshTestAccess::MakeRect(*m, 3e9, 0, 0, 0); }), rt::errOverflow);
}

}  // namespace
