// The sky sphere: the strip of each quality, its first vertices and texture coordinates, the
// base scales, the device calls of Render, the states a failing Render gives back, and the
// sky seen from inside at each quality.
#include <cmath>
#include <string>
#include <vector>

#include "landscape_support.hpp"
#include "scenery/cKorva_Sphere.hpp"

namespace {

using namespace scenerytest;
using korva::cKorva_Sphere;
using korva::Korva_SPHERE_QUALITY;

class Sphere : public SceneryFixture {
 protected:
  void SetUp() override {
    SceneryFixture::SetUp();
    sky = rt::New<cKorva_Sphere>();
  }
  rt::Ref<cKorva_Sphere> sky;
};

TEST_F(Sphere, StripOfEachQuality) {
  struct Case {
    Korva_SPHERE_QUALITY q;
    int rings, vertices;
  };
  const std::vector<Case> cases = {{korva::LOW_QUALITY, 10, 220},
                                   {korva::NORMAL_QUALITY, 15, 480},
                                   {korva::HIGH_QUALITY, 20, 840},
                                   {korva::SMOOTH_QUALITY, 28, 1624}};
  for (const auto& c : cases) {
    ASSERT_EQ(sky->InitSPhere(engine, "", c.q), rt::True) << c.q;
    EXPECT_EQ(sky->StripVertexCount(), c.vertices);
    EXPECT_EQ(sky->StripVertices().UBound(), c.vertices - 1);
    const auto& v = sky->StripVertices();
    const float dt = static_cast<float>(3.14159265 / c.rings), S = static_cast<float>(c.rings);
    // Ring 0 on the top pole, then ring 1: (0, cos dt, sin dt); the third vertex is (r 0, s 1).
    EXPECT_EQ(v(0).x, 0.0f);
    EXPECT_EQ(v(0).y, 1.0f);
    EXPECT_EQ(v(0).z, 0.0f);
    EXPECT_EQ(v(0).tu, 0.0f);
    EXPECT_EQ(v(0).tv, 0.0f);
    EXPECT_FLOAT_EQ(v(1).y, std::cos(dt));
    EXPECT_FLOAT_EQ(v(1).z, std::sin(dt));
    EXPECT_FLOAT_EQ(v(1).tv, 1 / S);
    EXPECT_FLOAT_EQ(v(2).tu, -1 / S);
    // Every vertex lies on the unit sphere, its normal its position; the last one on the bottom pole.
    for (int i = 0; i < c.vertices; ++i) {
      ASSERT_NEAR(std::sqrt(v(i).x * v(i).x + v(i).y * v(i).y + v(i).z * v(i).z), 1.0, 1e-5);
      ASSERT_NEAR(v(i).nx, v(i).x, 1e-6);
      ASSERT_NEAR(v(i).nz, v(i).z, 1e-6);
    }
    EXPECT_NEAR(v(c.vertices - 1).y, -1.0, 1e-6);
    EXPECT_FLOAT_EQ(v(c.vertices - 1).tu, -1.0f);
    EXPECT_FLOAT_EQ(v(c.vertices - 1).tv, 1.0f);
  }
}

TEST_F(Sphere, BaseScalesSwapYAndZ) {
  sky->InitSPhere(engine, "", korva::NORMAL_QUALITY, 3, 2, 4);
  float top = -1e9f, bottom = 1e9f, zmax = -1e9f, xmax = -1e9f;
  const auto& v = sky->StripVertices();
  for (int i = 0; i < sky->StripVertexCount(); ++i) {
    top = std::max(top, v(i).y), bottom = std::min(bottom, v(i).y);
    zmax = std::max(zmax, v(i).z), xmax = std::max(xmax, v(i).x);
  }
  EXPECT_NEAR(top - bottom, 8.0f, 1e-5);  // BaseZscale 4 stretches the vertical
  EXPECT_NEAR(zmax, 2.0f, 0.05);          // BaseYscale 2 stretches z
  EXPECT_NEAR(xmax, 3.0f, 0.05);
  EXPECT_EQ(v(0).ny, 1.0f);  // normals stay those of the unit sphere
}

TEST_F(Sphere, InvalidQualityRaisesDivisionByZeroAfterPlacement) {
  sky->Set_Scale(5, 5, 5);
  sky->Set_Position(1, 2, 3);
  for (int q : {0, 239, 244}) {
    EXPECT_EQ(ErrorOf([&] { sky->InitSPhere(engine, "", static_cast<Korva_SPHERE_QUALITY>(q)); }), 11) << q;
    EXPECT_EQ(sky->Scale().x, 1.0f);
    EXPECT_EQ(sky->Position().z, 0.0f);
    EXPECT_EQ(sky->StripVertexCount(), 0);
  }
  EXPECT_EQ(ErrorOf([&] { sky->InitSPhere(engine); }), 11);
}

TEST_F(Sphere, TextureKeptAcrossRebuildsWithoutAFile) {
  const std::string tex = WriteBmp("sky.bmp", 8, 8, [](int, int) { return 0x3366CCu; });
  sky->InitSPhere(engine, tex, korva::LOW_QUALITY);
  const auto t = sky->Texture();
  ASSERT_TRUE(t);
  sky->Set_Scale(9, 9, 9);
  sky->InitSPhere(engine, "", korva::HIGH_QUALITY);
  EXPECT_EQ(sky->Texture().get(), t.get());
  EXPECT_EQ(sky->Scale().y, 1.0f);
  dx::Platform::ClearTrace();
  dev->BeginScene();
  sky->Render(engine);
  dev->EndScene();
  EXPECT_EQ(Calls({"SetTexture"}), (std::vector<std::string>{"SetTexture(0, " + std::to_string(t->Serial()) + ")"}));
  EXPECT_EQ(ErrorOf([&] { sky->InitSPhere(engine, Scratch::Get().File("nosky.jpg"), korva::LOW_QUALITY); }), 53);
}

TEST_F(Sphere, RenderDrawsOneStripWithCullingOff) {
  sky->InitSPhere(engine, "", korva::LOW_QUALITY);
  sky->Set_Scale(2, 3, 4);
  sky->Set_Position(5, 6, 7);
  sky->Set_Rotation(45, 45, 45);  // nothing applies it
  dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 2);
  dx::Platform::ClearTrace();
  dev->BeginScene();
  sky->Render(engine);
  dev->EndScene();
  const std::string id = "SetTransform(1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)";
  EXPECT_EQ(Calls({"SetRenderState", "SetTransform", "DrawPrimitive"}),
            (std::vector<std::string>{RS(22, 1), id, "SetTransform(1, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1)",
                                      "DrawPrimitive(5, 274, 220, 0)", id, RS(22, 2)}));
  EXPECT_EQ(sky->RotationValue().x, 45.0f);

  dx::Platform::ClearTrace();
  dev->BeginScene();
  sky->Render(engine, rt::False);
  dev->EndScene();
  EXPECT_TRUE(Calls({"SetRenderState"}).empty());
  EXPECT_EQ(dev->GetRenderState(dx::D3DRENDERSTATE_CULLMODE), 2);
}

// A Render that fails gives back the cull mode it changed and the identity world.
TEST_F(Sphere, FailedRenderRestoresCullModeAndWorld) {
  dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 3);
  sky->Set_Scale(2, 2, 2);
  dev->BeginScene();
  EXPECT_EQ(ErrorOf([&] { sky->Render(engine); }), 9);  // no strip yet
  dev->EndScene();
  EXPECT_EQ(dev->GetRenderState(dx::D3DRENDERSTATE_CULLMODE), 3);
  dx::D3DMATRIX world;
  dev->GetTransform(dx::D3DTRANSFORMSTATE_WORLD, world);
  EXPECT_EQ(world.m11, 1.0f);
  EXPECT_EQ(world.m22, 1.0f);

  // After a failed InitSPhere the strip is empty again.
  sky->InitSPhere(engine, "", korva::LOW_QUALITY);
  ErrorOf([&] { sky->InitSPhere(engine); });
  dev->BeginScene();
  EXPECT_EQ(ErrorOf([&] { sky->Render(engine); }), 9);
  dev->EndScene();
  EXPECT_EQ(dev->GetRenderState(dx::D3DRENDERSTATE_CULLMODE), 3);

  auto bare = rt::New<korva::korva_DX7>();
  EXPECT_EQ(ErrorOf([&] { sky->Render(bare); }), 91);
}

TEST_F(Sphere, SkyFromInsideAtEachQuality) {
  const std::string dome = Scratch::Get().Installed(std::string(kIrrMedia) + "skydome.jpg");
  if (dome.empty()) GTEST_SKIP() << "picture not installed (Debian documentation packages)";
  Open(320, 240);
  for (auto q : {korva::LOW_QUALITY, korva::NORMAL_QUALITY, korva::HIGH_QUALITY, korva::SMOOTH_QUALITY}) {
    auto s = rt::New<cKorva_Sphere>();
    ASSERT_EQ(s->InitSPhere(engine, dome, q), rt::True);
    s->Set_Scale(500, 500, 500);
    // Toward the horizon, a little up, and toward the top pole where the rings meet.
    for (double up : {0.35, 2.5}) {
      Camera(V(0, 0, 0), 0.6, -up);
      Clear(0xFFFF00FF);
      dev->BeginScene();
      s->Render(engine);
      dev->EndScene();
      // The sphere surrounds the camera: no pixel keeps the clear colour.
      const dx::Picture f = Frame();
      int background = 0;
      for (uint32_t c : f.argb) background += (c & 0xFFFFFF) == 0xFF00FF;
      EXPECT_EQ(background, 0) << q << " " << up;
      Keep("sky_quality_" + std::to_string(q) + (up > 1 ? "_zenith" : ""));
    }
  }
}

}  // namespace
