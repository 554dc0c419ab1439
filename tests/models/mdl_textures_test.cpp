// MDL textures: palettised pictures painted and stretched onto power-of-two surfaces in the
// object's texture slots.
#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

using TexturesTest = ModelFixture;

// Every texel is index 1 and the palette is zero except for entry 1, at bytes 3 to 5, since entry
// i starts at byte 3 * i. Any other index a test writes stays black until its three palette bytes
// are set too. A side of 0 leaves the pixel list empty.
MdlBuilder::Texture Solid(const std::string& name, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  MdlBuilder::Texture t{name, w, h};
  t.pixels.assign(static_cast<size_t>(w) * h, 1);
  t.palette.assign(768, 0);
  t.palette[3] = r, t.palette[4] = g, t.palette[5] = b;
  return t;
}

// The top byte is forced to FF, so the tests compare red, green and blue alone and can write the
// expected colour as 0xFFRRGGBB.
uint32_t Texel(const rt::Ref<dx::DirectDrawSurface7>& s, int32_t x, int32_t y) {
  return dx::Platform::SurfacePicture(*s).At(x, y) | 0xFF000000u;
}

TEST(RoundTextureSize, RoundsEachSideUpToAPowerOfTwoUpTo256) {
  const int32_t cases[][2] = {{1, 1},     {2, 2},     {3, 4},     {4, 4},     {5, 8},     {9, 16},
                              {17, 32},   {33, 64},   {100, 128}, {128, 128}, {129, 256}, {1000, 256},
                              {0, 0},     {-5, -5}};
  // Both sides are rounded in place: 3 goes up to 4 and 4 stays, 1000 is cut to 256, and zero or
  // negative sides come back unchanged.
  for (const auto& c : cases) {
    int32_t w = c[0], h = c[0];
    cKorva_MDLfile::RoundTextureSize(w, h);
    EXPECT_EQ(w, c[1]) << c[0];
    EXPECT_EQ(h, c[1]) << c[0];
  }
  int32_t w = 100, h = 20;
  cKorva_MDLfile::RoundTextureSize(w, h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 32);
}

TEST_F(TexturesTest, TexelsAreStretchedOverThePowerOfTwoSurfaceInPaletteColours) {
  OpenEngine();
  MdlBuilder desc;
  // 100 x 20: the left half palette entry 1 (pure red), the right half entry 2 (pure blue).
  MdlBuilder::Texture t = Solid("halves", 100, 20, 255, 0, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 50; x < 100; ++x) t.pixels[static_cast<size_t>(y) * 100 + x] = 2;
  t.palette[6] = 0, t.palette[7] = 0, t.palette[8] = 255;
  desc.textures = {t};
  desc.Write(Path("halves.mdl"));
  model->Load_MDL(Path("halves.mdl"), engine);

  const MDL_ModelData& m = model->Model();
  ASSERT_EQ(m.TextureSlot(0), 1);
  // The recorded size is the picture's own 100 x 20, not the 128 x 32 of the surface it is
  // stretched onto.
  EXPECT_EQ(m.TextureSize(0).x, 100.0f);
  EXPECT_EQ(m.TextureSize(0).y, 20.0f);
  EXPECT_EQ(m.TextureSize(0).z, 0.0f);
  EXPECT_EQ(m.TextureSize(1).x, 0.0f);  // the spare
  // The length 7 keeps the closing NUL in the expected string; built from the literal alone it
  // would end after six characters.
  EXPECT_EQ(model->TextureName(1).substr(0, 7), std::string("halves\0", 7));
  const auto s = model->TextureSurface(1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Width(), 128);
  EXPECT_EQ(s->Height(), 32);
  // The colour edge at texel 50 falls on column 50 * 128 / 100 = 64. Columns 60 and 68 map back to
  // texels 46 and 53, clear of the edge on either side, and columns 0 and 127 show that the
  // stretch reaches both borders.
  for (int32_t y : {0, 15, 31}) {
    EXPECT_EQ(Texel(s, 0, y), 0xFFFF0000u) << y;
    EXPECT_EQ(Texel(s, 60, y), 0xFFFF0000u) << y;
    EXPECT_EQ(Texel(s, 68, y), 0xFF0000FFu) << y;
    EXPECT_EQ(Texel(s, 127, y), 0xFF0000FFu) << y;
  }
}

TEST_F(TexturesTest, ATextureWiderThan256EndsTheLoadingAfterABlankSurface) {
  OpenEngine();
  MdlBuilder desc;
  desc.textures = {Solid("one", 8, 8, 0, 255, 0), Solid("wide", 512, 4, 255, 255, 255), Solid("three", 8, 8, 1, 2, 3)};
  desc.Write(Path("wide.mdl"));
  model->Load_MDL(Path("wide.mdl"), engine);
  const MDL_ModelData& m = model->Model();
  EXPECT_EQ(m.TextureSlot(0), 1);
  EXPECT_EQ(Texel(model->TextureSurface(1), 3, 3), 0xFF00FF00u);
  // The wide one holds a slot, its name and a blank surface.
  EXPECT_EQ(m.TextureSlot(1), 2);
  ASSERT_TRUE(model->TextureSurface(2));
  // 512 is cut to 256. The picture is all white, so the black texel below shows that nothing was
  // painted.
  EXPECT_EQ(model->TextureSurface(2)->Width(), 256);
  EXPECT_EQ(Texel(model->TextureSurface(2), 10, 1), 0xFF000000u);
  // The third gets nothing.
  EXPECT_EQ(m.TextureSlot(2), 0);
  EXPECT_EQ(m.TextureSize(2).x, 0.0f);
  EXPECT_TRUE(model->TextureName(3).empty());
}

TEST_F(TexturesTest, PixelDataOutsideTheFileEndsTheLoadingThere) {
  OpenEngine();
  MdlBuilder desc;
  desc.textures = {Solid("one", 4, 4, 9, 9, 9), Solid("huge", 4, 4, 0, 0, 0), Solid("three", 4, 4, 0, 0, 0)};
  Bytes b = desc.Build();
  // The header holds the table's position at byte 184. An entry takes 80 bytes, so table + 80 is
  // the second texture, with its width at 68, its height at 72 and its data offset at 76.
  const int32_t table = FileView(b.data).I32(184);
  // 65536 x 65536 texels: 2^32, which a 32-bit product would wrap to 0.
  b.I32(table + 80 + 68, 65536);
  b.I32(table + 80 + 72, 65536);
  b.Write(Path("huge.mdl"));
  model->Load_MDL(Path("huge.mdl"), engine);
  const MDL_ModelData& m = model->Model();
  EXPECT_EQ(m.TextureSlot(0), 1);
  EXPECT_EQ(m.TextureSlot(1), 0);
  EXPECT_EQ(m.TextureSlot(2), 0);
  EXPECT_TRUE(model->TextureName(2).empty());
  // A palette offset past the end is refused the same way.
  b.I32(table + 80 + 68, 4), b.I32(table + 80 + 72, 4);
  // With the size back at 4 x 4 the offset is the only bad value: 20 bytes before the end the 16
  // texels still fit, but just 4 bytes are left for the 768 of the palette.
  b.I32(table + 80 + 76, b.Size() - 20);
  b.Write(Path("huge.mdl"));
  auto other = rt::New<cKorva_MDLfile>();
  other->Load_MDL(Path("huge.mdl"), engine);
  EXPECT_EQ(other->Model().TextureSlot(1), 0);
}

TEST_F(TexturesTest, AnEmptyTextureGetsNoSurfaceAndTheNextOneLoads) {
  OpenEngine();
  MdlBuilder desc;
  desc.textures = {Solid("none", 0, 8, 0, 0, 0), Solid("next", 4, 4, 0, 0, 255)};
  desc.Write(Path("zero.mdl"));
  model->Load_MDL(Path("zero.mdl"), engine);
  // A width of 0 uses up no slot, so the next texture gets slot 1; unlike a refused picture, it
  // does not end the loading.
  EXPECT_EQ(model->Model().TextureSlot(0), 0);
  EXPECT_EQ(model->Model().TextureSlot(1), 1);
  EXPECT_EQ(Texel(model->TextureSurface(1), 1, 1), 0xFF0000FFu);
}

TEST_F(TexturesTest, ASecondLoadTakesSlotsAfterTheFirstAndReleasesItsSurfaces) {
  OpenEngine();
  MdlBuilder desc;
  desc.textures = {Solid("a", 4, 4, 255, 0, 0), Solid("b", 4, 4, 0, 255, 0)};
  desc.Write(Path("two.mdl"));
  model->Load_MDL(Path("two.mdl"), engine);
  EXPECT_EQ(model->Model().TextureSlot(0), 1);
  EXPECT_EQ(model->Model().TextureSlot(1), 2);
  // LoadTextures False still loads them.
  model->Load_MDL(Path("two.mdl"), engine, rt::False);
  // Slots 1 and 2 have lost their surfaces by now but still have names, so the second load starts
  // at 3.
  EXPECT_EQ(model->Model().TextureSlot(0), 3);
  EXPECT_EQ(model->Model().TextureSlot(1), 4);
  EXPECT_FALSE(model->TextureSurface(1));
  EXPECT_FALSE(model->TextureSurface(2));
  EXPECT_FALSE(model->TextureName(1).empty());  // names stay: numbering keeps rising
  EXPECT_TRUE(model->TextureSurface(3));
}

TEST_F(TexturesTest, ALongLivedObjectReusesReleasedSlotsPastTheLimit) {
  OpenEngine();
  MdlBuilder desc;
  for (int i = 0; i < 8; ++i) desc.textures.push_back(Solid("t" + std::to_string(i), 2, 2, 0, 0, 200));
  desc.Write(Path("eight.mdl"));
  for (int load = 0; load < 130; ++load) model->Load_MDL(Path("eight.mdl"), engine);  // 1040 textures
  const MDL_ModelData& m = model->Model();
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t slot = m.TextureSlot(i);
    ASSERT_GE(slot, 1) << i;
    ASSERT_LE(slot, 1024) << i;
    EXPECT_TRUE(model->TextureSurface(slot)) << i;
  }
  // The 128th load took the last unnamed slots 1017 .. 1024; from the 129th on the released ones
  // are taken from the lowest.
  EXPECT_EQ(m.TextureSlot(0), 1);
  // The 130th load gets 1 to 8 again because it releases the 129th's surfaces before it looks for
  // slots; otherwise it would have gone on to 9.
  EXPECT_EQ(m.TextureSlot(7), 8);
  EXPECT_FALSE(model->TextureSurface(1017));  // the 128th load's, released by the 129th

}

}  // namespace
}  // namespace korva::mdltest
