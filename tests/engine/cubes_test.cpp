#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "engine/geometry_support.hpp"

using namespace korva;
using namespace geotest;
using dx::Platform;

namespace {

// A 4 x 4 24-bit BMP of one colour, written for the test.
std::string WriteBmp(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
  const std::string path = ::testing::TempDir() + name;
  std::vector<uint8_t> f(54 + 4 * 4 * 3, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 4);
  f[26] = 1;
  f[28] = 24;
  for (size_t p = 54; p < f.size(); p += 3) f[p] = b, f[p + 1] = g, f[p + 2] = r;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  return path;
}

class CubeTable : public DisplayFixture {
 protected:
  std::vector<dx::DeviceCall> Traced(const std::function<void()>& f, const std::vector<std::string>& names,
                                     int* err = nullptr) {
    Platform::ClearTrace();
    Platform::EnableTrace(true);
    const int e = ErrorOf(f);
    Platform::EnableTrace(false);
    if (err) *err = e;
    else EXPECT_EQ(e, 0);
    return Platform::TraceOf(names);
  }
};

TEST_F(CubeTable, BoxesAreNumberedAndDrawnAtTheirCentre) {
  EXPECT_EQ(engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(10, 4, 6), 255, 0, 0), 0);
  EXPECT_EQ(engine->ADD_cubeEXTERN_face(V(20, 0, 0), V(2, 2, 2), 0, 0, 0), 1);
  dev->BeginScene();
  const auto calls = Traced([&] { engine->Render_EXTERNcube(rt::Variant(static_cast<int16_t>(0))); },
                            {"SetTransform", "DrawPrimitive", "SetTexture"});
  ASSERT_EQ(calls.size(), 8u);
  // World transform: a translation to the centre (5, 2, 3), then six faces, then identity.
  EXPECT_EQ(calls[0].name, "SetTransform");
  ASSERT_EQ(calls[0].args.size(), 17u);
  EXPECT_EQ(calls[0].args[0], dx::D3DTRANSFORMSTATE_WORLD);
  EXPECT_EQ(std::vector<double>(calls[0].args.begin() + 13, calls[0].args.begin() + 16),
            (std::vector<double>{5, 2, 3}));
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(calls[i].name, "DrawPrimitive");
    EXPECT_EQ(calls[i].args, (std::vector<double>{5, 0x112, 4, 0}));
  }
  EXPECT_EQ(calls[7].name, "SetTransform");
  EXPECT_EQ(std::vector<double>(calls[7].args.begin() + 1, calls[7].args.end()),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

  // The box's vertices are centred on the origin: drawn through that transform it covers
  // the screen point of its centre.
  Look(V(5, 2, -20), V(5, 2, 3));
  Clear();
  engine->Render_EXTERNcube(0.0);
  dev->EndScene();
  Save("cubes_table_box");
  auto [x, y] = Project(V(5, 2, 3));
  EXPECT_NE(Frame().At(x, y) & 0xFFFFFF, 0u);
  EXPECT_EQ(Frame().At(2, 2) & 0xFFFFFF, 0u);
}

TEST_F(CubeTable, IndexOutsideTheTableFails) {
  dev->BeginScene();
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(0.0); }), 9);  // nothing added yet
  engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(1, 1, 1), 0, 0, 0);
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(2.0); }), 9);
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(-1.0); }), 9);
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(rt::Variant("first")); }), 13);
  // The spare record past the last one exists but holds no vertices.
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(1.0, rt::False, Light_vertex_TYPE); }), 0);
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(1.0); }), 9);
  dev->EndScene();
}

TEST_F(CubeTable, CameraIsSentBackWhenItReachesTheBox) {
  engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(10, 4, 6), 0, 0, 0);
  // Give the camera a previous eye: the elevator step saves the eye before moving it.
  engine->SET_cameraEYE(V(30, 7, 40));
  engine->Camera_Elevator_UP(rt::Variant(1.0));
  ASSERT_TRUE(Same(engine->GET_LastEYE(), V(30, 7, 40)));

  dev->BeginScene();
  // x = 16 lies beyond the bounds widened by 5: nothing happens.
  engine->SET_cameraEYE(V(16, 1, 3));
  engine->Render_EXTERNcube(0.0, rt::True);
  EXPECT_TRUE(Same(engine->GET_CameraEYE(), V(16, 1, 3)));
  EXPECT_EQ(engine->Colision_CUBE(), rt::False);
  // Without the camera test the eye may stand inside.
  engine->SET_cameraEYE(V(12, 1, 3));
  engine->Render_EXTERNcube(0.0);
  EXPECT_TRUE(Same(engine->GET_CameraEYE(), V(12, 1, 3)));
  // x = 12 lies inside the widened bounds; the test runs even when nothing is drawn.
  int err = 0;
  const auto draws =
      Traced([&] { engine->Render_EXTERNcube(0.0, rt::True, Light_vertex_TYPE); }, {"DrawPrimitive"}, &err);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(draws.empty());
  EXPECT_TRUE(Same(engine->GET_CameraEYE(), V(30, 7, 40)));
  EXPECT_EQ(engine->Colision_CUBE(), rt::True);
  dev->EndScene();
}

TEST_F(CubeTable, TextureIsLoadedAtSixtyFourAndBoundBeforeDrawing) {
  const std::string file = WriteBmp("cubes_green.bmp", 0, 255, 0);
  const int16_t textured = engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(2, 2, 2), 0, 0, 0, file);
  const int16_t plain = engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(2, 2, 2), 0, 0, 0);
  std::remove(file.c_str());

  dev->BeginScene();
  const auto calls = Traced([&] { engine->Render_EXTERNcube(rt::Variant(textured)); },
                            {"SetTexture", "DrawPrimitive"});
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].name, "SetTexture");
  EXPECT_EQ(calls[0].args[0], 0);
  const auto bound = dev->GetTexture(0);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->Width(), 64);
  EXPECT_EQ(bound->Height(), 64);

  // An untextured box leaves whatever stage 0 holds.
  const auto plainCalls = Traced([&] { engine->Render_EXTERNcube(rt::Variant(plain)); }, {"SetTexture"});
  EXPECT_TRUE(plainCalls.empty());
  EXPECT_EQ(dev->GetTexture(0).get(), bound.get());

  // The lit-vertex kind binds the texture and draws nothing.
  dev->SetTexture(0, nullptr);
  const auto lightCalls = Traced([&] { engine->Render_EXTERNcube(rt::Variant(textured), rt::False,
                                                                  Light_vertex_TYPE); },
                                 {"SetTexture", "DrawPrimitive"});
  ASSERT_EQ(lightCalls.size(), 1u);
  EXPECT_EQ(lightCalls[0].name, "SetTexture");

  // The green picture shows on the box, whose front face (centre (1, 1, 1)) lies at z = 0.
  Look(V(1, 1, -6), V(1, 1, 0));
  Clear();
  engine->Render_EXTERNcube(rt::Variant(textured));
  dev->EndScene();
  Save("cubes_table_textured");
  auto [x, y] = Project(V(1, 1, 0));
  const uint32_t c = Frame().At(x, y);
  EXPECT_LT(Red(c), 16);
  EXPECT_GT(Green(c), 200);
  EXPECT_LT(Blue(c), 16);
}

TEST_F(CubeTable, FreeDXErasesTheRecordsButKeepsTheCount) {
  engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(1, 1, 1), 0, 0, 0);
  engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(1, 1, 1), 0, 0, 0);
  engine->FreeDX(hwnd);
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(0.0, rt::False, Light_vertex_TYPE); }), 9);

  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  dev = engine->D3D_DEV();
  EXPECT_EQ(engine->ADD_cubeEXTERN_face(V(0, 0, 0), V(1, 1, 1), 0, 0, 0), 2);
  dev->BeginScene();
  // The earlier records come back empty.
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(0.0, rt::False, Light_vertex_TYPE); }), 0);
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(0.0); }), 9);
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(2.0); }), 0);
  dev->EndScene();
}

}  // namespace
