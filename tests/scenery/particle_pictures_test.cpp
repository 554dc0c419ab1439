// What each style draws after 60 steps, with the particle textures of the Irrlicht media, as a
// host draws it: clear, open the scene, Render, close the scene. The frames are written as PNG
// when a check fails (or always, into $KORVA_TEST_OUTPUT when it is set).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "particle_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace particletest;
using korva::Korva_PARTICLE_STYLE;

const char* kMedia = "/usr/share/doc/libirrlicht-dev/media/";
constexpr uint32_t kBackground = 0xFF101830u;

// The installed picture (unpacked from its .gz into a scratch folder), or "" when absent.
class Media {
 public:
  static Media& Get() {
    static Media m;
    return m;
  }
  std::string File(const std::string& name) {
    const std::string plain = std::string(kMedia) + name, packed = plain + ".gz";
    if (fs::exists(plain)) return plain;
    if (!fs::exists(packed)) return {};
    const std::string out = dir_ + "/" + name;
    if (!fs::exists(out)) {
      const std::string cmd = "gzip -dc '" + packed + "' > '" + out + "' 2>/dev/null";
      if (std::system(cmd.c_str()) != 0 || fs::file_size(out) == 0) return {};
    }
    return out;
  }
  ~Media() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  Media() : dir_((fs::temp_directory_path() / ("korva_particles_" + std::to_string(getpid()))).string()) {
    fs::create_directories(dir_);
  }
  std::string dir_;
};

// Where the drawn pixels lie: their count and bounding box.
struct Coverage {
  int64_t pixels = 0;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};
Coverage Cover(const dx::Picture& p) {
  Coverage c;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (rendertest::ColourDistance(p.At(x, y), kBackground) < 24) continue;
      ++c.pixels;
      c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x);
      c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
    }
  return c;
}

struct StyleCase {
  const char* name;
  Korva_PARTICLE_STYLE style;
  const char* texture;
  int16_t num;
  float size;
  dx::D3DVECTOR emitter;
  dx::D3DVECTOR eye;  // the camera looks along +z from here
  int16_t ground, width, depth;
};

class ParticlePicturesTest : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 320, kH = 240;
  void SetUp() override {
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    hwnd = dx::Platform::CreateWindow(0, 0, kW, kH);
    engine = rt::New<korva::korva_DX7>();
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
    engine->device_CLEAR_COLOR(static_cast<int32_t>(kBackground));
  }
  void TearDown() override {
    engine->FreeDX(hwnd);
    engine = nullptr;
    dx::Platform::Reset();
  }

  // 60 host frames of one emitter; the last one is returned.
  dx::Picture Run(const StyleCase& c, const std::string& texture) {
    engine->CAM_angleDEGRE(rt::Variant(90.0));
    engine->Camera_set_EYE(c.eye);
    auto p = rt::New<cKorva_Particle>();
    p->INIT(engine, c.emitter, texture, c.num, c.size, c.style, korva::Korva_STATIC_LOCATION, c.ground, c.width,
            c.depth);
    auto dev = engine->D3D_DEV();
    for (int frame = 0; frame < 60; ++frame) {
      rt::Env().Advance(16);  // the generator reseeds from the clock
      engine->Clear_3D();
      dev->BeginScene();
      p->Render(engine);
      dev->EndScene();
    }
    return dx::Platform::SurfacePicture(*engine->BAK());
  }
  void Save(const std::string& name) {
    const char* dir = std::getenv("KORVA_TEST_OUTPUT");
    const std::string out = (dir && *dir ? std::string(dir) : ::testing::TempDir()) + "/particles_" + name + ".png";
    dx::Platform::WriteSurfacePNG(*engine->BAK(), out);
    std::printf("frame written to %s\n", out.c_str());
  }

  korva::win::HWND hwnd = 0;
  rt::Ref<korva::korva_DX7> engine;
};

TEST_F(ParticlePicturesTest, EachStyleDrawsItsEffectAfterSixtySteps) {
  const StyleCase cases[] = {
      {"point", korva::Korva_POINT_emitting, "particle.bmp", 200, 0.6f, {0, 0, 0}, {0, 2, -25}, 0, 200, 200},
      {"explosion", korva::Korva_EXPLOSION, "particlered.bmp", 300, 1.0f, {0, 0, 0}, {0, 0, -70}, 0, 200, 200},
      {"fire", korva::Korva_FIRE, "fire.bmp", 80, 0.5f, {0, -10, 0}, {0, 0, -90}, 0, 200, 200},
      {"snow", korva::Korva_SNOW, "particlewhite.bmp", 300, 1.0f, {0, -60, 10}, {0, 0, -60}, -60, 4, 4},
      {"smoke", korva::Korva_SMOKE, "smoke.bmp", 15, 1.0f, {0, -25, 0}, {0, 0, -70}, 0, 200, 200},
      {"fountain", korva::Korva_FONTAIN, "particlegreen.jpg", 200, 0.7f, {0, 0, 0}, {0, 15, -70}, 0, 200, 200},
      {"drift", static_cast<Korva_PARTICLE_STYLE>(0), "portal1.bmp", 120, 1.0f, {0, 0, 0}, {0, 0, -40}, 0, 200, 200},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string texture = Media::Get().File(c.texture);
    if (texture.empty()) {
      std::printf("%s: %s%s not installed, style skipped\n", c.name, kMedia, c.texture);
      continue;
    }
    const dx::Picture frame = Run(c, texture);
    const Coverage cov = Cover(frame);
    const std::string style = c.name;
    if (style == "drift") {
      // Drawn lit from vertices without normals, under the black ambient light of the additive
      // preset and with an emissive-free material: every particle comes out black, and adding
      // black changes nothing.
      EXPECT_EQ(cov.pixels, 0);
      if (cov.pixels != 0 || std::getenv("KORVA_TEST_OUTPUT")) Save(c.name);
      continue;
    }
    bool ok = cov.pixels > 200;
    EXPECT_GT(cov.pixels, 200);
    // The camera looks along +z: the emitter's x and y relative to the eye give its side of the
    // centre of the frame.
    const int cx = kW / 2, cy = kH / 2;
    if (style == "snow") {
      // Flakes fill the height of the square, from the top of the frame towards the ground.
      ok &= cov.Height() > kH / 2 && cov.y0 < cy / 2;
      EXPECT_GT(cov.Height(), kH / 2);
      EXPECT_LT(cov.y0, cy / 2);
    } else if (style == "fountain") {
      // The drops arc up from the emitter below the centre and spread to both sides.
      ok &= cov.y0 < cy - 20 && cov.x0 < cx - 10 && cov.x1 > cx + 10;
      EXPECT_LT(cov.y0, cy - 20);
      EXPECT_LT(cov.x0, cx - 10);
      EXPECT_GT(cov.x1, cx + 10);
    } else if (style == "smoke") {
      // Puffs rise from the emitter below the centre to above it.
      ok &= cov.y0 < cy - 20 && cov.y1 > cy + 20;
      EXPECT_LT(cov.y0, cy - 20);
      EXPECT_GT(cov.y1, cy + 20);
    } else {
      // The effect surrounds the emitter.
      ok &= cov.x0 < cx && cov.x1 > cx;
      EXPECT_LT(cov.x0, cx);
      EXPECT_GT(cov.x1, cx);
    }
    if (!ok || std::getenv("KORVA_TEST_OUTPUT")) Save(c.name);
  }
}

}  // namespace
