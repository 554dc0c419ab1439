// Pictures of the real height maps of the Debian documentation packages: the terrain from above
// and from walking height with water and billboards, the water swaying over three frames.
// Skipped cleanly when the pictures are not installed; frames are written on failure or when
// KORVA_TEST_OUTPUT names a folder.
#include <cmath>
#include <string>
#include <vector>

#include "landscape_support.hpp"
#include "scenery/cKorva_landScape.hpp"

namespace {

using namespace scenerytest;
using korva::cKorva_landScape;

int Red(uint32_t c) { return (c >> 16) & 0xFF; }
int Blue(uint32_t c) { return c & 0xFF; }

class LandscapePicture : public SceneryFixture {
 protected:
  static constexpr uint32_t kSky = 0xFF203050;

  void SetUp() override {
    Open(320, 240);
    land = rt::New<cKorva_landScape>();
    land->INITIALIZE(engine);
  }

  // The terrain at spacing 2 with its texture, water at height 12 and a ring of billboards.
  bool LoadScene() {
    const std::string map = Scratch::Get().Installed(std::string(kIrrMedia) + "terrain-heightmap.bmp.gz");
    const std::string tex = Scratch::Get().Installed(std::string(kIrrMedia) + "terrain-texture.jpg");
    water = Scratch::Get().Installed(std::string(kIrrMedia) + "water.jpg");
    sprite = Scratch::Get().Installed(std::string(kIrrMedia) + "particlewhite.bmp.gz");
    if (map.empty() || tex.empty() || water.empty() || sprite.empty()) return false;
    land->LoadTerrain(map, 2, 0.25, 1, 1, tex);
    land->SetWaterEnable(rt::True);
    land->Load_Watertexture(water);
    land->SetWaterAltitude(12);
    land->SetWaterEffect(rt::True, 0.6f, rt::True);
    land->SetWaterTextureScale(4);
    spriteTex = engine->CreateTexture_ALPHA(sprite, korva::D3DTEXTR_TRANSPARENTBLACK, 64, 64);
    return true;
  }

  void DrawFrame(const std::vector<D3DVECTOR>& billboards) {
    Clear(kSky);
    dev->BeginScene();
    land->RenderAll();
    land->Water_Render();
    dev->SetTexture(0, spriteTex);
    for (const auto& b : billboards) land->Render_BilBoard(b, 9, 12);
    dev->EndScene();
  }

  // Billboards standing on the surface around (cx, cz).
  std::vector<D3DVECTOR> Ring(float cx, float cz, float r, int n) {
    std::vector<D3DVECTOR> out;
    for (int i = 0; i < n; ++i) {
      const float x = cx + r * std::cos(i * 6.2831853f / n), z = cz + r * std::sin(i * 6.2831853f / n);
      out.push_back(V(x, land->Get_Altitude_EX(V(x, 0, z)), z));
    }
    return out;
  }

  rt::Ref<cKorva_landScape> land;
  rt::Ref<dx::DirectDrawSurface7> spriteTex;
  std::string water, sprite;
};

TEST_F(LandscapePicture, PrecisionOneIsTooManyPoints) {
  REQUIRE_PICTURE(map, Scratch::Get().Installed(std::string(kIrrMedia) + "terrain-heightmap.bmp.gz"));
  EXPECT_EQ(ErrorOf([&] { land->LoadTerrain(map, 1, 1, 1, 1); }), 6);
  land->LoadTerrain(map, 1.5, 1, 1, 1);
  EXPECT_EQ(land->GridPointsX(), 170);
  // The map is a picture of grey levels: the red channel holds the whole height.
  float lo = 1e9f, hi = -1e9f;
  for (int k = 1; k <= land->GridVertices().UBound(); ++k) {
    lo = std::min(lo, land->GridVertices()(k).y);
    hi = std::max(hi, land->GridVertices()(k).y);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 255.0f);
  EXPECT_GT(hi - lo, 100.0f);
}

TEST_F(LandscapePicture, TerrainFromAbove) {
  if (!LoadScene()) GTEST_SKIP() << "pictures not installed (Debian documentation packages)";
  Camera(V(128, 260, -40), 1.5707963, 1.1);
  DrawFrame(Ring(128, 128, 60, 12));
  const dx::Picture f = Frame();
  // The terrain fills the lower two thirds of the view; the sky shows at the top.
  int sky = 0, ground = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) ((f.At(x, y) & 0xFFFFFF) == (kSky & 0xFFFFFF) ? sky : ground)++;
  EXPECT_GT(ground, f.width * f.height / 2);
  EXPECT_GT(sky, 0);
  EXPECT_EQ((f.At(160, 200) & 0xFFFFFF) == (kSky & 0xFFFFFF), false);
  Keep("terrain_above");
}

TEST_F(LandscapePicture, TerrainFromWalkingHeightWithWaterAndBillboards) {
  if (!LoadScene()) GTEST_SKIP() << "pictures not installed (Debian documentation packages)";
  // Down a valley that runs north along x = 100, with billboards on both of its sides.
  const float x = 100, z = 150;
  const float ground = land->Get_Altitude_EX(V(x, 0, z));
  Camera(V(x, std::max(ground, 12.0f) + 10, z), 1.5707963, 0.15);
  std::vector<D3DVECTOR> boards;
  for (int i = 0; i < 10; ++i) {
    const float bx = x + (i % 2 ? 14.0f : -14.0f), bz = z + 18 + 9 * i;
    boards.push_back(V(bx, land->Get_Altitude_EX(V(bx, 0, bz)), bz));
  }
  DrawFrame(boards);
  Keep("terrain_walking");
  // Water is added over the ground with its alpha: somewhere the frame turns bluish.
  const dx::Picture f = Frame();
  int bluish = 0;
  for (int yy = 0; yy < f.height; ++yy)
    for (int xx = 0; xx < f.width; ++xx) {
      const uint32_t c = f.At(xx, yy);
      if (Blue(c) > Red(c) + 30 && (c & 0xFFFFFF) != (kSky & 0xFFFFFF)) ++bluish;
    }
  EXPECT_GT(bluish, 100);
}

TEST_F(LandscapePicture, WaterSwaysOverThreeFrames) {
  if (!LoadScene()) GTEST_SKIP() << "pictures not installed (Debian documentation packages)";
  Camera(V(128, 60, 40), 1.5707963, 0.5);
  engine->NBFrame(rt::Variant(int32_t{700}));
  std::vector<dx::Picture> frames;
  for (int i = 0; i < 3; ++i) {
    DrawFrame({});
    frames.push_back(Frame());
    Keep("water_" + std::to_string(i));
  }
  auto differ = [](const dx::Picture& a, const dx::Picture& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
  };
  EXPECT_GT(differ(frames[0], frames[1]), 500);
  EXPECT_GT(differ(frames[1], frames[2]), 500);
}

TEST_F(LandscapePicture, OtherPicturesAsHeightMaps) {
  const std::vector<std::string> maps = {
      Scratch::Get().Installed(std::string(kIrrMedia) + "rockwall_height.bmp.gz"),
      Scratch::Get().Installed("/usr/share/tcltk/tk8.6/images/earth.gif"),
      Scratch::Get().Installed("/usr/share/doc/allegro5-doc/examples/data/mysha.pcx"),
      Scratch::Get().Installed("/usr/share/doc/allegro5-doc/examples/data/obp.jpg"),
  };
  const std::string tex = Scratch::Get().Installed(std::string(kIrrMedia) + "terrain-texture.jpg");
  int loaded = 0;
  for (const auto& m : maps) {
    if (m.empty() || m.find(".pcx") != std::string::npos) continue;  // the picture loader reads BMP, GIF, JPG
    land->LoadTerrain(m, 4, 0.2, 1, 1, tex);
    ++loaded;
    EXPECT_GE(land->GridPointsX(), 2) << m;
    Camera(V(-20, 120, -20), 0.7853981, 0.6);
    DrawFrame({});
    const std::string name = fs::path(m).stem().string();
    Keep("heightmap_" + name);
  }
  if (loaded == 0) GTEST_SKIP() << "no picture installed";
}

}  // namespace
