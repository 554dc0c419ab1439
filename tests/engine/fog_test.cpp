// Fog states, the flash and fade quads, rain, random numbers and packed colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/Random.hpp"
#include "render_support.hpp"
#include "support/FailurePictures.hpp"

namespace {

using namespace rendertest;
using Seq = std::vector<std::string>;

enum : int { FOGENABLE = 28, FOGCOLOR = 34, FOGSTART = 36, FOGEND = 37, FOGDENSITY = 38, FOGVERTEXMODE = 140 };

// The float render-state call as the trace prints it.
std::string RSF(int state, float v) {
  // The value arrives as a float and is then widened, so the text shows the rounded float. Going
  // through ToString keeps the format equal to that of the trace.
  dx::DeviceCall c{"SetRenderStateSingle", {static_cast<double>(state), static_cast<double>(v)}};
  return c.ToString();
}

class FogStateTest : public EngineFixture {};

TEST_F(FogStateTest, FogMembersWriteTheirStatesInOrder) {
  struct Case {
    const char* name;
    std::function<void()> run;
    Seq expected;
    double densityAfter;  // FOGdensity of the engine afterwards (it starts at 0.25 here)
  };
  // Keeps the bit pattern of the colour in the signed type the engine takes; as a number it is
  // negative.
  const int32_t grey = static_cast<int32_t>(0xFF808080u);
  // The order of the calls is part of each row: SetFog writes its enable state last, SetFog_EX
  // writes it first.
  const std::vector<Case> cases = {
      // No usable density: the device's density and FOGdensity stay; black exponential fog.
      {"SetFog(True)", [&] { engine->SetFog(rt::True); },
       {RS(FOGCOLOR, 0), RS(FOGVERTEXMODE, 1), RS(FOGENABLE, -1)}, 0.25},
      {"SetFog(True, 0)", [&] { engine->SetFog(rt::True, 0); },
       {RS(FOGCOLOR, 0), RS(FOGVERTEXMODE, 1), RS(FOGENABLE, -1)}, 0.25},
      {"SetFog(True, -1)", [&] { engine->SetFog(rt::True, -1); },
       {RS(FOGCOLOR, 0), RS(FOGVERTEXMODE, 1), RS(FOGENABLE, -1)}, 0.25},
      // Switching off still stores and writes the density, the colour and the mode.
      {"SetFog(False, 0.01, grey)", [&] { engine->SetFog(rt::False, 0.01, grey); },
       {RSF(FOGDENSITY, 0.01f), RS(FOGCOLOR, grey), RS(FOGVERTEXMODE, 1), RS(FOGENABLE, 0)}, 0.01},
      {"SetFog(True, 0.5, grey, EXP2)", [&] { engine->SetFog(rt::True, 0.5, grey, 2); },
       {RSF(FOGDENSITY, 0.5f), RS(FOGCOLOR, grey), RS(FOGVERTEXMODE, 2), RS(FOGENABLE, -1)}, 0.5},
      // Linear fog: FOGdensity is not changed.
      {"SetFog_EX(100, 500)", [&] { engine->SetFog_EX(100, 500); },
       {RS(FOGENABLE, -1), RS(FOGCOLOR, 0), RSF(FOGDENSITY, 0.001f), RS(FOGVERTEXMODE, 3), RSF(FOGSTART, 100),
        RSF(FOGEND, 500)},
       0.25},
      {"SetFog_EX(\"10.5\", 20, 0.2, grey)", [&] { engine->SetFog_EX("10.5", 20, 0.2, grey); },
       {RS(FOGENABLE, -1), RS(FOGCOLOR, grey), RSF(FOGDENSITY, 0.2f), RS(FOGVERTEXMODE, 3), RSF(FOGSTART, 10.5f),
        RSF(FOGEND, 20)},
       0.25},
      {"Kill_Fog", [&] { engine->Kill_Fog(); }, {RS(FOGENABLE, 0)}, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the density back before each row, since a row that stores 0.5 would otherwise change
    // what the next one starts from. The trace is emptied after that, so it holds the calls of
    // this row alone.
    engine->FOGdensity(0.25);
    dx::Platform::ClearTrace();
    c.run();
    EXPECT_EQ(StateCalls(), c.expected);
    EXPECT_DOUBLE_EQ(engine->FOGdensity(), c.densityAfter);
  }
}

TEST_F(FogStateTest, BadFogEndLeavesLinearFogOn) {
  // The end distance is converted only after the enable state, the mode and the start were
  // written, so the error leaves these on the device.
  EXPECT_EQ(ErrorOf([&] { engine->SetFog_EX(100, "far"); }), rt::errTypeMismatch);
  EXPECT_EQ(dev->GetRenderState(FOGENABLE), -1);
  EXPECT_EQ(dev->GetRenderState(FOGVERTEXMODE), 3);
  EXPECT_FLOAT_EQ(dev->GetRenderStateSingle(FOGSTART), 100);
  // 1e300 is a valid double but exceeds the largest float, about 3.4e38.
  EXPECT_EQ(ErrorOf([&] { engine->SetFog_EX(rt::Variant(1e300), 500); }), rt::errOverflow);
}

TEST_F(FogStateTest, RainOnAFreshEngineDrawsNothingAndLeavesTheDefaultMaterial) {
  EXPECT_TRUE(engine->RENDER_RAIN().IsEmpty());
  // StateCalls lists draw calls too, as the flash test shows, so a list of two materials and two
  // states means that nothing was drawn.
  EXPECT_EQ(StateCalls(), (Seq{"SetMaterial(0, 0.400000006, 0.5, 1, 0, 0.400000006, 0.5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                               RS(137, -1),
                               "SetMaterial(1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)", RS(139, -1)}));
  EXPECT_TRUE(engine->Ciel_TEXTURE().IsNothing());
}

TEST_F(FogStateTest, EffectsBeforeSetUpFailWithObjectNotSet) {
  auto fresh = rt::New<korva::korva_DX7>();
  EXPECT_EQ(ErrorOf([&] { fresh->SetFog(rt::True, 0.1); }), rt::errObjectNotSet);
  EXPECT_DOUBLE_EQ(fresh->FOGdensity(), 0.1);  // stored before the device is reached
  EXPECT_EQ(ErrorOf([&] { fresh->Kill_Fog(); }), rt::errObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { fresh->Flashing(0); }), rt::errObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { fresh->RENDER_RAIN(); }), rt::errObjectNotSet);
}

// Holds an engine that is not set up: packing colours and drawing random numbers need no display.
class RandomColourTest : public ::testing::Test {
 protected:
  void SetUp() override { dx::Platform::Reset(); }
  void TearDown() override { dx::Platform::Reset(); }
  rt::Ref<korva::korva_DX7> engine = rt::New<korva::korva_DX7>();
};

TEST_F(RandomColourTest, PackedColoursClampAndTruncateEachChannel) {
  struct Case {
    rt::Variant r, g, b, a;
    uint32_t packed;
  };
  // A channel is clamped to 0..1, multiplied by 255 and cut, with alpha in the top byte. 0.5 gives
  // 127.5, cut to 0x7F; 0.25 gives 63.75, cut to 0x3F; 2 becomes 0xFF and -1 becomes 0. Text that
  // reads as a number is accepted.
  const Case cases[] = {
      {1, 1, 1, 1, 0xFFFFFFFFu},
      {0, 0, 0, 0, 0x00000000u},
      {1, 0, 0, 0.5, 0x7FFF0000u},
      {"0.5", 0.25, 2, -1, 0x007F3FFFu},
      {0.01, 0.01, 0.01, 0.1, 0x19020202u},
      {rt::Variant(), rt::Variant::Bool(true), 0, 1, 0xFF000000u},  // Empty is 0, True is -1
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<uint32_t>(engine->RGBA(c.r, c.g, c.b, c.a)), c.packed);
  EXPECT_EQ(ErrorOf([&] { engine->RGBA("red", 0, 0, 0); }), rt::errTypeMismatch);
}

TEST_F(RandomColourTest, RandomMembersReseedFromTheTimerAtEveryCall) {
  for (float timer : {0.0f, 500.25f, 43200.0f}) {
    SCOPED_TRACE(timer);
    rt::Env().SetTimer(timer);
    // The generator's state is saved so that the expected draws and the engine's own start from
    // the same point; without putting it back, the engine would continue from the state the test's
    // draws left.
    const uint32_t state = rt::Env().rndState;
    rt::Randomize(timer);
    // Separate initialisers fix the order red, green, blue, alpha. Calls to Rnd written as
    // function arguments would have no fixed order.
    const float r = rt::Rnd(), g = rt::Rnd(), b = rt::Rnd(), a = rt::Rnd();
    rt::Env().rndState = state;
    EXPECT_EQ(engine->random_RGBA(), engine->DX_7()->CreateColorRGBA(r, g, b, a));

    rt::Env().rndState = state;
    rt::Randomize(timer);
    const float one = rt::Rnd();
    // Rewinds the generator so that Rand repeats the draw just predicted.
    rt::Env().rndState = state;
    rt::Variant v = engine->Rand();
    EXPECT_EQ(v.Type(), rt::VarType::Single);
    EXPECT_EQ(v.ToSingle(), one);
  }
}

// --- fog pixels -------------------------------------------------------------------------------

class FogPixelTest : public EngineFixture {
 protected:
  static constexpr float kDepths[4] = {100, 300, 500, 700};

  // With view and world at identity, a vertex's z is its distance along the view axis, the depth
  // the expected fog is worked out from. No texture and no light leave the strips in their plain
  // vertex colour.
  void SetUp() override {
    EngineFixture::SetUp();
    dx::D3DMATRIX id = dx::Identity();
    dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, id);
    dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, id);
    engine->USE_NULLTEXTURE();
    engine->Set_Light(rt::False);
  }
  // Four white vertical strips side by side, at the depths above, each filling its quarter.
  void DrawStrips() {
    // Half the projection angle gives the scale: at depth z the view reaches z / cot to each side.
    // A strip multiplied by that value covers the same quarter of the picture at any depth, for
    // instance k = 1 runs from -0.5 to 0 of the half width.
    const float cot = 1.0f / std::tan(static_cast<float>(3.1456978454 / 8));
    dev->BeginScene();
    for (int k = 0; k < 4; ++k) {
      const float z = kDepths[k], x0 = (-1 + 0.5f * k) * z / cot, x1 = (-1 + 0.5f * (k + 1)) * z / cot,
                  y = z / cot;
      rt::Array<dx::D3DLVERTEX> q(0, 3);
      auto root = engine->DX_7();
      // The colour -1 has all 32 bits set, which is opaque white.
      root->CreateD3DLVertex(x0, -y, z, -1, 0, 0, 0, q(0));
      root->CreateD3DLVertex(x0, y, z, -1, 0, 0, 0, q(1));
      root->CreateD3DLVertex(x1, -y, z, -1, 0, 0, 0, q(2));
      root->CreateD3DLVertex(x1, y, z, -1, 0, 0, 0, q(3));
      // Four corners in the order lower left, upper left, lower right, upper right make a strip of
      // two triangles.
      dev->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_LVERTEX, q, 4, 0);
    }
    dev->EndScene();
  }
};

TEST_F(FogPixelTest, FogBlendsTowardsItsColourWithDepth) {
  const uint32_t red = 0xFFFF0000u;
  struct Case {
    const char* name;
    std::function<void()> fog;
    std::function<double(double)> factor;  // the share of the object's own colour at depth z
  };
  // For the linear row the shares at depths 100, 300, 500 and 700 are 1, 0.5, 0 and 0, the last
  // one clamped from -0.5.
  const std::vector<Case> cases = {
      {"linear 100-500", [&] { engine->SetFog_EX(100, 500, 0.001, static_cast<int32_t>(red)); },
       [](double z) { return std::clamp((500 - z) / 400, 0.0, 1.0); }},
      {"exp 0.005", [&] { engine->SetFog(rt::True, 0.005, static_cast<int32_t>(red)); },
       [](double z) { return std::exp(-0.005 * z); }},
      {"exp2 0.004", [&] { engine->SetFog(rt::True, 0.004, static_cast<int32_t>(red), 2); },
       [](double z) { return std::exp(-(0.004 * z) * (0.004 * z)); }},
      {"killed", [&] { engine->SetFog(rt::True, 0.005, static_cast<int32_t>(red)); engine->Kill_Fog(); },
       [](double) { return 1.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(0xFF000000u);
    c.fog();
    DrawStrips();
    Save(std::string("fog_") + c.name);
    auto f = Frame();
    for (int k = 0; k < 4; ++k) {
      const double share = c.factor(kDepths[k]);
      // White fading into red keeps red at 255, so only green and blue carry the share. At 0.5
      // they are 127.5, rounded to 128, and the pixel is 0xFFFF8080.
      const int gb = static_cast<int>(std::lround(255 * share));
      const uint32_t expected = 0xFFFF0000u | (static_cast<uint32_t>(gb) << 8) | static_cast<uint32_t>(gb);
      // Samples the middle of strip k, away from its edges.
      const uint32_t got = f.At(kW / 8 + k * kW / 4, kH / 2);
      EXPECT_LE(ColourDistance(got, expected), 4) << "depth " << kDepths[k] << std::hex << " got " << got;
    }
  }
}

// --- flash and fade over frames ----------------------------------------------------------------

class ScreenEffectTest : public EngineFixture {
 protected:
  // The window shows a frame only after the flip, so the picture is read after it.
  dx::Picture Present() {
    engine->FLIPP(hwnd);
    return dx::Platform::WindowPicture(hwnd);
  }
};

TEST_F(ScreenEffectTest, FlashAddsItsColourToTheWholeFrameAndFadesOverFrames) {
  // The flash weakens from frame to frame and ends at black, which must leave the grey unchanged.
  const uint32_t flashes[] = {0x00C00000u, 0x00802000u, 0x00400010u, 0x00000000u};
  const uint32_t grey = 0xFF404040u;
  int frame = 0;
  for (uint32_t flash : flashes) {
    SCOPED_TRACE(frame);
    Clear(grey);
    dx::Platform::ClearTrace();
    dev->BeginScene();
    engine->Flashing(static_cast<int32_t>(flash));
    dev->EndScene();
    // Blending goes on, both factors are set to 2, the texture is taken off and the quad is drawn.
    // The switch-off appears twice here, while the fade test expects it once.
    EXPECT_EQ(StateCalls(), (Seq{RS(27, -1), RS(19, 2), RS(20, 2), "SetTexture(0, 0)", "DrawPrimitive(5, 452, 4, 0)",
                                 RS(27, 0), RS(27, 0)}));
    auto pic = Present();
    korva::testsupport::KeepPictureIfFailed("flash_frame" + std::to_string(frame), pic);
    uint32_t expected = 0xFF000000u;
    for (int shift : {16, 8, 0})
      expected |= static_cast<uint32_t>(std::min(255u, ((grey >> shift) & 0xFF) + ((flash >> shift) & 0xFF))) << shift;
    // The centre and four points at the corners show that the quad covers the whole frame.
    for (auto [x, y] : {std::pair{kW / 2, kH / 2}, {0, 0}, {kW - 2, 0}, {0, kH - 2}, {kW - 2, kH - 2}})
      EXPECT_LE(ColourDistance(pic.At(x, y), expected), 2) << x << "," << y << std::hex << " " << pic.At(x, y);
    ++frame;
  }
  // The blend factors stay ONE / ONE and stage 0 stays without a texture.
  EXPECT_EQ(dev->GetRenderState(19), 2);
  EXPECT_EQ(dev->GetRenderState(20), 2);
  EXPECT_TRUE(dev->GetTexture(0).IsNothing());
}

TEST_F(ScreenEffectTest, FadeLeavesTheFrameButLeavesAdditiveBlendingBehind) {
  const uint32_t scene = 0xFF305070u;
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const float timer = 100.0f * frame;
    rt::Env().SetTimer(timer);
    // FaDE_IN reseeds from the timer and draws one value: the next one follows from there.
    const uint32_t state = rt::Env().rndState;
    // Predicts the draws before the engine runs, then rewinds the state so that FaDE_IN starts
    // where the prediction did.
    rt::Randomize(timer);
    rt::Rnd();
    const float next = rt::Rnd();
    rt::Env().rndState = state;
    Clear(scene);
    dx::Platform::ClearTrace();
    dev->BeginScene();
    engine->FaDE_IN();
    dev->EndScene();
    // Equality means FaDE_IN drew exactly one number after reseeding. This draw must come before
    // anything else uses the generator.
    EXPECT_EQ(rt::Rnd(), next);
    auto calls = StateCalls();
    // A fatal check, because back() on an empty vector is undefined.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.back(), RS(27, 0));  // no alphaBLEND_1 after it
    auto pic = Present();
    korva::testsupport::KeepPictureIfFailed("fade_frame" + std::to_string(frame), pic);
    // No tolerance here: the fade must leave the pixels exactly as they were.
    EXPECT_EQ(pic.At(kW / 2, kH / 2), scene);
    EXPECT_EQ(pic.At(3, 3), scene);
  }
  // Whatever switches blending on next without setting the factors adds its colour.
  Clear(scene);
  // Turns on blending alone, so the factors left by the fade decide the result: 0x30 + 0x20 = 0x50
  // in red, with green and blue unchanged.
  dev->SetRenderState(27, 1);
  DrawScreenQuad(0, 0, kW, kH, 0xFF200000u);
  Save("fade_then_blend");
  EXPECT_LE(ColourDistance(Frame().At(kW / 2, kH / 2), 0xFF505070u), 2);
}

}  // namespace
