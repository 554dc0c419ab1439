// Colours, materials and the engine's light table: builders, device calls, the light-slot
// protocol shared with other classes, and a lit surface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime/Random.hpp"
#include "render_support.hpp"

namespace {

using namespace rendertest;
using dx::D3DCOLORVALUE;
using dx::D3DLIGHT7;
using dx::D3DVECTOR;

// Short names for the device's light types. The tests below show their numbers through dltType:
// point is 1, spot is 2 and directional is 3.
constexpr auto POINT = dx::D3DLIGHT_POINT;
constexpr auto SPOT = dx::D3DLIGHT_SPOT;
constexpr auto DIRECTIONAL = dx::D3DLIGHT_DIRECTIONAL;

// The float comparison allows a few units in the last place, so a channel that was widened to
// double and narrowed again still matches its literal. The checks do not stop at the first
// mismatch, so one failure reports each wrong channel.
void ExpectColour(const D3DCOLORVALUE& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
  EXPECT_FLOAT_EQ(c.a, a);
}
void ExpectVector(const D3DVECTOR& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// Fixture for builders that work without a device: the engine is created but not initialized. The
// engine member is constructed with the fixture object, before SetUp resets the platform. The
// reset in TearDown keeps the timer and other platform state from reaching the next test.
class ColourBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { dx::Platform::Reset(); }
  void TearDown() override { dx::Platform::Reset(); }
  rt::Ref<korva::korva_DX7> engine = rt::New<korva::korva_DX7>();
};

TEST_F(ColourBuilderTest, MaterialAndColourBuildersNeedNoDevice) {
  // One colour fills both diffuse and ambient, and the alpha of both stays 0.
  auto m = engine->Create_Material(1, 0.5, 0, 0.3);
  ExpectColour(m.diffuse, 1, 0.5f, 0, 0);  // the 0.3 is ignored
  ExpectColour(m.ambient, 1, 0.5f, 0, 0);
  ExpectColour(m.specular, 0, 0, 0, 0);
  ExpectColour(m.emissive, 0, 0, 0, 0);
  EXPECT_EQ(m.power, 0);

  // Channels arrive as variants: a number, numeric text and an Empty value, which counts as 0.
  // Here, unlike in Create_Material, the fourth argument is used as alpha.
  ExpectColour(engine->D3Dcolor(0.25, "0.5", rt::Variant(), 0.75), 0.25f, 0.5f, 0, 0.75f);

  const D3DCOLORVALUE d{0.1f, 0.2f, 0.3f, 0.4f}, a{0.5f, 0.6f, 0.7f, 0.8f};
  auto m2 = engine->Create_Material2(d, a);
  ExpectColour(m2.diffuse, 0.1f, 0.2f, 0.3f, 0.4f);
  ExpectColour(m2.ambient, 0.5f, 0.6f, 0.7f, 0.8f);
  ExpectColour(m2.specular, 0, 0, 0, 0);
  ExpectColour(m2.emissive, 0, 0, 0, 0);
  EXPECT_EQ(m2.power, 0);
}

TEST_F(ColourBuilderTest, ArgumentsFollowTheAutomationConversions) {
  EXPECT_EQ(ErrorOf([&] { engine->Create_Material("red", 0, 0, 0); }), rt::errTypeMismatch);
  // Text that is not a number passes here because the fourth argument is not converted at all. The
  // same kind of text as the fourth argument of D3Dcolor is a type mismatch.
  EXPECT_EQ(ErrorOf([&] { engine->Create_Material(0, 0, 0, "not read"); }), 0);
  EXPECT_EQ(ErrorOf([&] { engine->D3Dcolor(0, 0, 0, "opaque"); }), rt::errTypeMismatch);
  // 1e300 is a valid double but lies beyond the 32-bit float range, so narrowing it overflows.
  EXPECT_EQ(ErrorOf([&] { engine->D3Dcolor(1e300, 0, 0, 0); }), rt::errOverflow);
}

// The expected colour is produced by replaying the generator: save its state, reseed and draw four
// numbers, restore the state, then let the engine do the same. Without the restore the engine
// would reseed from a generator that had already moved on.
TEST_F(ColourBuilderTest, RandomColourReseedsFromTheTimerAndDrawsRedGreenBlueAlpha) {
  for (float timer : {0.0f, 1234.5f, 86399.0f}) {
    SCOPED_TRACE(timer);
    rt::Env().SetTimer(timer);
    const uint32_t state = rt::Env().rndState;
    rt::Randomize(timer);
    // The declarators are evaluated left to right, so these four draws have a fixed order, which
    // the engine has to share.
    const float r = rt::Rnd(), g = rt::Rnd(), b = rt::Rnd(), a = rt::Rnd();
    rt::Env().rndState = state;
    const D3DCOLORVALUE c = engine->Create_RND_D3Dcolor();
    ExpectColour(c, r, g, b, a);
    for (float v : {c.r, c.g, c.b, c.a}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 1.0f);
    }
  }
}

TEST_F(ColourBuilderTest, GetlightBuildsPointAndDirectionalRecordsOnly) {
  const D3DVECTOR pos{1, 2, 3}, dir{0, -1, 0};
  const D3DCOLORVALUE amb{0.1f, 0.1f, 0.1f, 1}, dif{1, 0.5f, 0.25f, 1};

  // A point record takes position and range and drops the direction that was passed. Attenuation
  // 1, 1, 0 means brightness falls as 1 / (1 + d).
  D3DLIGHT7 p = engine->Getlight(POINT, pos, amb, dif, 40, dir);
  EXPECT_EQ(p.dltType, 1);
  ExpectColour(p.diffuse, 1, 0.5f, 0.25f, 1);
  ExpectColour(p.ambient, 0.1f, 0.1f, 0.1f, 1);
  ExpectColour(p.specular, 0, 0, 0, 0);
  ExpectVector(p.position, 1, 2, 3);
  ExpectVector(p.direction, 0, 0, 0);
  EXPECT_EQ(p.range, 40);
  EXPECT_EQ(p.attenuation0, 1);
  EXPECT_EQ(p.attenuation1, 1);
  EXPECT_EQ(p.attenuation2, 0);

  D3DLIGHT7 d = engine->Getlight(DIRECTIONAL, pos, amb, dif, 40, dir);
  EXPECT_EQ(d.dltType, 3);
  ExpectVector(d.position, 0, 0, 0);  // no position, no range
  ExpectVector(d.direction, 0, -1, 0);
  EXPECT_EQ(d.range, 0);
  EXPECT_EQ(d.attenuation0, 1);

  // Any other type gives an all-zero record rather than an error. That includes 2, the spot type,
  // although ADD_light does build spot lights.
  for (int type : {0, 2, 4}) {
    D3DLIGHT7 z = engine->Getlight(static_cast<dx::CONST_D3DLIGHTTYPE>(type), pos, amb, dif, 40, dir);
    EXPECT_EQ(z.dltType, 0) << type;
    EXPECT_EQ(z.range, 0) << type;
    ExpectColour(z.diffuse, 0, 0, 0, 0);
  }
}

class LightTableTest : public EngineFixture {
 protected:
  // Adds a light with fixed grey ambient and white diffuse. The result is the engine's table
  // index, which can differ from the device light index that LitIndices reads from the trace.
  int16_t Add(dx::CONST_D3DLIGHTTYPE type, D3DVECTOR pos = {1, 2, 3}, D3DVECTOR dir = {0, 0, 1}, float range = 50) {
    return engine->ADD_light(type, pos, D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1}, D3DCOLORVALUE{1, 1, 1, 1}, range, dir);
  }
  // Device light indices of the recorded SetLight calls.
  static std::vector<int> LitIndices() {
    std::vector<int> out;
    for (const auto& c : dx::Platform::TraceOf({"SetLight"})) out.push_back(static_cast<int>(c.args[0]));
    return out;
  }
};

TEST_F(LightTableTest, SetMaterialSetsTheMaterialAndTurnsLightingOn) {
  // Lighting is switched off first so that the recorded switch-on can only come from SetMaterial.
  // The trace is cleared afterwards to drop this setup call.
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  dx::Platform::ClearTrace();
  engine->SetMaterial(D3DCOLORVALUE{1, 0.5f, 0.25f, 1}, D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0});
  EXPECT_EQ(StateCalls(), (std::vector<std::string>{
                              "SetMaterial(1, 0.5, 0.25, 1, 0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                              RS(137, -1)}));
}

TEST_F(LightTableTest, FirstLightAfterSetUpUsesTableIndexAndDeviceLightZero) {
  EXPECT_EQ(Add(POINT), 0);
  EXPECT_EQ(Calls({"SetLight", "LightEnable"}).back(), "LightEnable(0, -1)");
  EXPECT_EQ(LitIndices(), std::vector<int>{0});
  // After an add, the free index names the device light just used, not the next one.
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToInteger(), 0);
  EXPECT_EQ(dev->GetLightEnable(0), rt::True);
}

TEST_F(LightTableTest, LightSlotsAreSharedWithOtherObjects) {
  // Straight after set-up the free index reads 0 (it was -1).
  rt::Variant free = engine->LIGHT_GETFreeINDEX();
  EXPECT_EQ(free.Type(), rt::VarType::Integer);
  EXPECT_EQ(free.ToInteger(), 0);

  // Another object takes slot 0 and hands on 1; the engine's next light goes to 2.
  EXPECT_TRUE(engine->LIGHT_SetFreeINDEX(free.ToInteger() + 1).IsEmpty());
  // Two counters run side by side. The table index starts at 0 whatever the others took, while the
  // device index is the shared value plus one: 1 + 1 = 2.
  EXPECT_EQ(Add(POINT), 0);
  EXPECT_EQ(LitIndices(), std::vector<int>{2});
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToInteger(), 2);

  // The same protocol once more, after an engine light.
  engine->LIGHT_SetFreeINDEX(engine->LIGHT_GETFreeINDEX().ToInteger() + 1);
  // The shared value was 2, the other object moved it to 3, and the engine adds one and lands on
  // device light 4. The table index only moves from 0 to 1.
  EXPECT_EQ(Add(DIRECTIONAL), 1);
  EXPECT_EQ(LitIndices(), (std::vector<int>{2, 4}));

  // The new index is converted to a 16-bit integer, halves to even.
  engine->LIGHT_SetFreeINDEX(2.5);
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToInteger(), 2);
  engine->LIGHT_SetFreeINDEX("3.5");
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToInteger(), 4);
  // 40000 exceeds the 16-bit maximum of 32767. This failure and the next one leave the stored
  // index at 4.
  EXPECT_EQ(ErrorOf([&] { engine->LIGHT_SetFreeINDEX(40000); }), rt::errOverflow);
  EXPECT_EQ(ErrorOf([&] { engine->LIGHT_SetFreeINDEX("next"); }), rt::errTypeMismatch);
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToInteger(), 4);
}

TEST_F(LightTableTest, AddedLightsReachTheDeviceWithTheirTypeFields) {
  Add(POINT, {1, 2, 3}, {0, 0, 1}, 75);
  Add(DIRECTIONAL, {4, 5, 6}, {0, -1, 0});
  Add(SPOT, {7, 8, 9}, {1, 0, 0});

  D3DLIGHT7 p, d, s;
  dev->GetLight(0, p);
  dev->GetLight(1, d);
  dev->GetLight(2, s);

  EXPECT_EQ(p.dltType, 1);
  ExpectVector(p.position, 1, 2, 3);
  EXPECT_EQ(p.range, 75);

  // A directional light from the table carries the given position (Getlight's has none).
  EXPECT_EQ(d.dltType, 3);
  ExpectVector(d.position, 4, 5, 6);
  ExpectVector(d.direction, 0, -1, 0);
  EXPECT_EQ(d.range, 0);

  EXPECT_EQ(s.dltType, 2);
  ExpectVector(s.position, 7, 8, 9);
  ExpectVector(s.direction, 1, 0, 0);
  // The spot was added with the helper's default range of 50, yet the device gets 0, as with the
  // directional light. Of these three, only the point light passes its range on.
  EXPECT_EQ(s.range, 0);
  EXPECT_EQ(s.falloff, 1);
  // The inner cone is 30 degrees and the outer cone 60, both stored in radians.
  EXPECT_FLOAT_EQ(s.theta, static_cast<float>(M_PI / 6));
  EXPECT_FLOAT_EQ(s.phi, static_cast<float>(M_PI / 3));

  for (const D3DLIGHT7* l : {&p, &d, &s}) {
    ExpectColour(l->ambient, 0.2f, 0.2f, 0.2f, 1);
    ExpectColour(l->diffuse, 1, 1, 1, 1);
    ExpectColour(l->specular, 0, 0, 0, 0);
    EXPECT_EQ(l->attenuation0, 1);
    EXPECT_EQ(l->attenuation1, 1);
    EXPECT_EQ(l->attenuation2, 0);
  }
  // The cone fields are filled for the spot only; the other types leave them at zero.
  EXPECT_EQ(p.falloff, 0);
  EXPECT_EQ(p.theta, 0);
  EXPECT_EQ(d.phi, 0);
}

TEST_F(LightTableTest, UnknownLightTypeFailsAtTheDeviceButKeepsItsSlots) {
  int n = ErrorOf([&] { Add(static_cast<dx::CONST_D3DLIGHTTYPE>(4)); });
  EXPECT_NE(n, 0);
  EXPECT_EQ(Calls({"LightEnable"}), std::vector<std::string>{});  // failed before enabling
  // Table index 0 and device light 0 are used up by the all-zero record.
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToInteger(), 0);
  EXPECT_EQ(Add(POINT), 1);
  // The leading 0 is the refused call, which the trace records even though it failed. The point
  // light that follows uses device light 1.
  EXPECT_EQ(LitIndices(), (std::vector<int>{0, 1}));
}

// The shared index is 16 bits wide, so 32767 + 1 overflows before any device call is made. The
// index keeps its old value, but the table entry has already been written.
TEST_F(LightTableTest, DeviceIndexOverflowFailsAfterTheTableTookTheLight) {
  engine->LIGHT_SetFreeINDEX(32767);
  dx::Platform::ClearTrace();
  EXPECT_EQ(ErrorOf([&] { Add(POINT, {1, 2, 3}, {0, 0, 1}, 60); }), rt::errOverflow);
  EXPECT_EQ(Calls({"SetLight", "LightEnable"}), std::vector<std::string>{});
  EXPECT_EQ(engine->LIGHT_GETFreeINDEX().ToInteger(), 32767);

  // Table index 0 holds the point light: it can be placed, and the next light is index 1.
  engine->LIGHT_Position(0, D3DVECTOR{4, 5, 6});
  D3DLIGHT7 l;
  dev->GetLight(0, l);
  EXPECT_EQ(l.dltType, 1);
  EXPECT_EQ(l.range, 60);
  ExpectVector(l.position, 4, 5, 6);
  engine->LIGHT_SetFreeINDEX(-1);
  EXPECT_EQ(Add(POINT), 1);
  // The first 0 comes from LIGHT_Position sending table light 0 to the device. The second is the
  // new light: the index was set to -1, and -1 + 1 = 0.
  EXPECT_EQ(LitIndices(), (std::vector<int>{0, 0}));
}

TEST_F(LightTableTest, EnableSwitchesOneLightAndAlwaysTurnsLightingOn) {
  Add(POINT);
  Add(POINT);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  dx::Platform::ClearTrace();
  EXPECT_TRUE(engine->LIGHT_enable(1, rt::False).IsEmpty());
  // Disabling a light still ends with lighting switched on, in this order. The value -1 is the
  // runtime's True.
  EXPECT_EQ(Calls({"LightEnable", "SetRenderState"}),
            (std::vector<std::string>{"LightEnable(1, 0)", RS(137, -1)}));
  EXPECT_EQ(dev->GetLightEnable(1), rt::False);
  EXPECT_EQ(dev->GetLightEnable(0), rt::True);
  engine->LIGHT_enable("1", rt::True);
  EXPECT_EQ(dev->GetLightEnable(1), rt::True);
  EXPECT_EQ(ErrorOf([&] { engine->LIGHT_enable("first", rt::True); }), rt::errTypeMismatch);
}

TEST_F(LightTableTest, PositionMovesATableLightOrFailsBeforeChangingAnything) {
  Add(POINT, {1, 2, 3});
  Add(DIRECTIONAL, {0, 0, 0}, {0, 0, 1});
  dx::Platform::ClearTrace();

  // The table holds lights 0 and 1 and one spare record (2); 3 is outside it.
  EXPECT_EQ(ErrorOf([&] { engine->LIGHT_Position(3, D3DVECTOR{9, 9, 9}); }), rt::errSubscript);
  EXPECT_EQ(ErrorOf([&] { engine->LIGHT_Position(-1, D3DVECTOR{9, 9, 9}); }), rt::errSubscript);
  // The index is checked before the device is touched, so neither failed call leaves a trace.
  EXPECT_EQ(StateCalls(), std::vector<std::string>{});

  engine->LIGHT_Position(0, D3DVECTOR{-4, 5, 6});
  D3DLIGHT7 l;
  dev->GetLight(0, l);
  ExpectVector(l.position, -4, 5, 6);
  EXPECT_EQ(l.range, 50);  // the rest of the record is kept
  // Moving a light sends the whole record again and then enables that light.
  EXPECT_EQ(Calls({"LightEnable"}).back(), "LightEnable(0, -1)");

  // The spare record is all zero: the device refuses it after the table took the position.
  EXPECT_NE(ErrorOf([&] { engine->LIGHT_Position(2, D3DVECTOR{1, 1, 1}); }), 0);
}

// --- a lit surface ----------------------------------------------------------------------------

class LitSurfaceTest : public EngineFixture {
 protected:
  // A 41 x 41 grid over x, y in [-5, 5] at z = 10, facing the camera at the origin.
  void DrawWall() {
    // The wall is finely divided because lighting is computed at the vertices and blended between
    // them; one large quad would miss a bright spot in its middle. The step is 10 / 40 = 0.25
    // units, and each of the 40 strips has 2 * 41 = 82 vertices.
    constexpr int N = 40;
    dev->BeginScene();
    for (int row = 0; row < N; ++row) {
      rt::Array<dx::D3DVERTEX> strip(0, 2 * (N + 1) - 1);
      for (int i = 0; i <= N; ++i) {
        float x = -5 + 10.0f * i / N;
        for (int k = 0; k < 2; ++k) {
          float y = -5 + 10.0f * (row + k) / N;
          // Index 2 * i + k interleaves the lower and upper edge of the row, the order a triangle
          // strip needs. The normal points to -z, toward the camera and the lights at z = 9.
          engine->DX_7()->CreateD3DVertex(x, y, 10, 0, 0, -1, 0, 0, strip(2 * i + k));
        }
      }
      dev->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_VERTEX, strip, 2 * (N + 1), 0);
    }
    dev->EndScene();
  }
  // Removes every other source of brightness: no texture, no culling, a white diffuse material
  // without ambient, and no scene ambient. What remains on the wall comes from the light under
  // test. The base set-up has to run first because it provides the device.
  void SetUp() override {
    EngineFixture::SetUp();
    dx::D3DMATRIX id = dx::Identity();
    dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, id);
    dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, id);
    dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 1);
    engine->USE_NULLTEXTURE();
    engine->SetMaterial(D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0, 0, 0, 0});
    dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, 0);
  }
};

TEST_F(LitSurfaceTest, PointLightBrightensTheWallNearItAndFollowsItsPosition) {
  const int16_t i = engine->ADD_light(POINT, D3DVECTOR{0, 0, 9}, D3DCOLORVALUE{0, 0, 0, 0},
                                      D3DCOLORVALUE{1, 1, 1, 1}, 100, D3DVECTOR{});
  Clear(0xFF000000u);
  DrawWall();
  Save("light_point_centre");
  auto f = Frame();
  // One unit in front of the wall: attenuation 1 / (1 + d) gives half the diffuse colour.
  EXPECT_NEAR(Green(f.At(kW / 2, kH / 2)), 128, 10);
  // Away from the centre the light is both farther off and more slanted. Five units to the side
  // the distance is about 5.1, so the level is about 255 * 0.16 * 0.2, or 8.
  EXPECT_LT(Green(f.At(10, kH / 2)), 40);
  EXPECT_LT(Green(f.At(kW - 10, kH / 2)), 40);

  // Moved to the right, the bright spot follows.
  engine->LIGHT_Position(i, D3DVECTOR{3, 0, 9});
  Clear(0xFF000000u);
  DrawWall();
  Save("light_point_moved");
  auto g = Frame();
  // Finds the brightest pixel of the middle row. Starting at -1 lets even a black row set a peak,
  // and the strict comparison keeps the leftmost of equal pixels.
  int peakX = 0, peak = -1;
  for (int x = 0; x < kW; ++x)
    if (Green(g.At(x, kH / 2)) > peak) peak = Green(g.At(x, kH / 2)), peakX = x;
  EXPECT_GT(peakX, kW / 2 + 40);
  // The light moved sideways only and is still one unit from the wall, so the peak keeps its level
  // of about half.
  EXPECT_NEAR(peak, 128, 12);

  // Switched off, the wall is dark (no ambient light), and lighting is still on.
  engine->LIGHT_enable(static_cast<int32_t>(i), rt::False);
  Clear(0xFF000000u);
  DrawWall();
  auto h = Frame();
  // Checks the pixel that was brightest a moment ago, so the darkness comes from the light being
  // off and not from looking beside the spot.
  EXPECT_EQ(Green(h.At(peakX, kH / 2)), 0);
  EXPECT_EQ(dev->GetRenderState(dx::D3DRENDERSTATE_LIGHTING), -1);
}

}  // namespace
