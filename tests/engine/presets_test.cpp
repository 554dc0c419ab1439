// Render-state defaults, blend presets and multitexture presets: exact state sequences on the
// device, their net effect on the device state, and what a few of them do to drawn pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render_support.hpp"

namespace {

using namespace rendertest;
using Seq = std::vector<std::string>;

// Render states, texture-stage states and values as the device numbers them.
enum : int {
  ZWRITE = 14, ALPHATEST = 15, SRCBLEND = 19, DESTBLEND = 20, ALPHAREF = 24, ALPHAFUNC = 25, DITHER = 26,
  ABLEND = 27, SPECULAR = 29, LIGHTING = 137, AMBIENT = 139,
};
enum : int { COLOROP = 1, ARG1 = 2, ARG2 = 3, AOP = 4, AARG1 = 5, AARG2 = 6, MAG = 16, MIN = 17 };
enum : int { DISABLE = 1, SELECT1 = 2, SELECT2 = 3, MODULATE = 4, MODULATE2X = 5, MODULATE4X = 6, ADD = 7,
             ADDSIGNED = 8 };
enum : int { DIFFUSE = 0, CURRENT = 1, TEXTURE = 2 };

Seq operator+(Seq a, const Seq& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Seq StageDefaults(int s) {
  return {TSS(s, ARG1, TEXTURE), TSS(s, ARG2, DIFFUSE), TSS(s, COLOROP, MODULATE), TSS(s, AOP, SELECT1),
          TSS(s, AARG1, TEXTURE), TSS(s, MIN, 2),        TSS(s, MAG, 2)};
}
Seq DRS() {
  return StageDefaults(0) + Seq{RS(DITHER, -1), RS(ALPHATEST, 0), RS(ABLEND, 0), RS(SPECULAR, 0), RS(ZWRITE, -1)};
}
Seq DM(int s) {
  return {TSS(s, ARG1, CURRENT), TSS(s, COLOROP, DISABLE), TSS(s, ARG2, CURRENT), TSS(s, AARG1, CURRENT),
          TSS(s, AOP, DISABLE)};
}
Seq StageOff(int s) { return {TSS(s, ARG1, CURRENT), TSS(s, ARG2, CURRENT), TSS(s, COLOROP, DISABLE)}; }

struct PresetCase {
  const char* name;
  std::function<void(korva::korva_DX7&)> run;
  std::function<Seq()> expected;  // built after the fixture's textures exist
};

class RenderPresetTest : public EngineFixture {
 protected:
  void Check(const std::vector<PresetCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      dx::Platform::ClearTrace();
      c.run(*engine);
      EXPECT_EQ(StateCalls(), c.expected());
    }
  }
};

TEST_F(RenderPresetTest, RenderStateDefaultsAndBlendPresetsWriteTheirListsInOrder) {
  const std::vector<PresetCase> cases = {
      {"Set_Light(True)", [](auto& e) { e.Set_Light(rt::True); }, [] { return Seq{RS(LIGHTING, -1)}; }},
      {"Set_Light(False)", [](auto& e) { e.Set_Light(rt::False); }, [] { return Seq{RS(LIGHTING, 0)}; }},
      {"alphaBLEND_1()", [](auto& e) { e.alphaBLEND_1(); }, [] { return Seq{RS(ABLEND, 0)}; }},
      {"alphaBLEND_1(True)", [](auto& e) { e.alphaBLEND_1(rt::True); },
       [] {
         return Seq{RS(SPECULAR, 0), RS(LIGHTING, 0), RS(ABLEND, 1), RS(SRCBLEND, 3), RS(DESTBLEND, 4),
                    TSS(0, ARG1, TEXTURE), TSS(0, ARG2, DIFFUSE), TSS(0, COLOROP, MODULATE)};
       }},
      {"FX_alphaBlend_FrameTransparency()", [](auto& e) { e.FX_alphaBlend_FrameTransparency(); },
       [] { return Seq{RS(ABLEND, -1), RS(SRCBLEND, 3), RS(DESTBLEND, 4)}; }},
      {"FX_alphaBlend_FrameTransparency(False)", [](auto& e) { e.FX_alphaBlend_FrameTransparency(rt::False); },
       [] { return Seq{RS(ABLEND, 0)}; }},
      {"USE_default_Blendstage0", [](auto& e) { e.USE_default_Blendstage0(); },
       [] { return StageDefaults(0) + Seq{RS(DITHER, -1)}; }},
      {"Enable_Blendstage(3)", [](auto& e) { e.Enable_Blendstage(3); }, [] { return StageDefaults(3); }},
      {"Disable_MULTITEXTURING(0)", [](auto& e) { e.Disable_MULTITEXTURING(0); }, [] { return DM(0); }},
      {"USE_default_RENDERSTATE", [](auto& e) { e.USE_default_RENDERSTATE(); }, [] { return DRS(); }},
      {"USE_NULLTEXTURE", [](auto& e) { e.USE_NULLTEXTURE(); }, [] { return Seq{"SetTexture(0, 0)"}; }},
      {"TransAlpha_Disable", [](auto& e) { e.TransAlpha_Disable(); },
       [] { return Seq{RS(ALPHATEST, 0), RS(ABLEND, 0)}; }},
      {"USE_defaultMaterial", [](auto& e) { e.USE_defaultMaterial(); },
       [] {
         return Seq{"SetMaterial(1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)", RS(AMBIENT, -1)};
       }},
  };
  Check(cases);
}

TEST_F(RenderPresetTest, TransAlphaEnableTestsAlphaOnlyWhereTheDeviceCanCompare) {
  // The software device compares alpha with GREATEREQUAL: the test goes on.
  engine->TransAlpha_Enable();
  EXPECT_EQ(StateCalls(), (Seq{RS(ABLEND, -1), RS(SRCBLEND, 5), RS(DESTBLEND, 6), RS(ALPHATEST, -1),
                               RS(ALPHAREF, 8), RS(ALPHAFUNC, 7)}));

  // A device without it: the test stays off, reference and function are still written.
  auto caps = dx::Platform::DefaultDeviceCaps();
  caps.dpcTriCaps.lAlphaCmpCaps &= ~dx::D3DPCMPCAPS_GREATEREQUAL;
  dx::Platform::SetDeviceCaps(caps);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  dx::Platform::ClearTrace();
  engine->TransAlpha_Enable();
  EXPECT_EQ(StateCalls(), (Seq{RS(ABLEND, -1), RS(SRCBLEND, 5), RS(DESTBLEND, 6), RS(ALPHATEST, 0),
                               RS(ALPHAREF, 8), RS(ALPHAFUNC, 7)}));
}

TEST_F(RenderPresetTest, DefaultProjectionIsTheSetUpProjection) {
  dx::D3DMATRIX atSetUp;
  dev->GetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, atSetUp);
  dx::D3DMATRIX other = dx::Identity();
  dev->SetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, other);

  engine->USE_defaultPROJECTION();
  dx::D3DMATRIX m;
  dev->GetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, m);
  dx::D3DMATRIX expected;
  engine->DX_7()->ProjectionMatrix(expected, 1, 10000, static_cast<float>(3.1456978454 / 4));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(m.at(r, c), expected.at(r, c)) << r << "," << c;
      EXPECT_FLOAT_EQ(m.at(r, c), atSetUp.at(r, c)) << r << "," << c;
    }
}

TEST_F(RenderPresetTest, AlphaBlendOffLeavesLightingAndSpecularOff) {
  EXPECT_TRUE(engine->Set_Light(rt::True).IsEmpty());
  engine->alphaBLEND_1(rt::True);
  engine->alphaBLEND_1(rt::False);
  EXPECT_EQ(dev->GetRenderState(LIGHTING), 0);
  EXPECT_EQ(dev->GetRenderState(SPECULAR), 0);
  EXPECT_EQ(dev->GetRenderState(ABLEND), 0);
}

TEST_F(RenderPresetTest, PresetsBeforeSetUpFailWithObjectNotSet) {
  auto fresh = rt::New<korva::korva_DX7>();
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"Set_Light", [&] { fresh->Set_Light(rt::True); }},
      {"USE_default_RENDERSTATE", [&] { fresh->USE_default_RENDERSTATE(); }},
      {"USE_defaultMaterial", [&] { fresh->USE_defaultMaterial(); }},
      {"TransAlpha_Enable", [&] { fresh->TransAlpha_Enable(); }},
      {"MULTITEXTURE_FX_Dark_Mapping", [&] { fresh->MULTITEXTURE_FX_Dark_Mapping(); }},
      {"FX_blend_COLOR_darking", [&] { fresh->FX_blend_COLOR_darking(); }},
      {"MAke_BumpmapinG", [&] { fresh->MAke_BumpmapinG(0); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(ErrorOf(call), rt::errObjectNotSet) << name;
  // The projection is built first: planes 0 and 0 are refused before the device is reached.
  EXPECT_EQ(ErrorOf([&] { fresh->USE_defaultPROJECTION(); }), rt::errInvalidCall);
}

class MultitexturePresetTest : public RenderPresetTest {
 protected:
  void SetUp() override {
    RenderPresetTest::SetUp();
    tex0 = FilledTexture(4, 4, [](int, int) { return 0xFFFFFFFFu; });
    tex1 = FilledTexture(4, 4, [](int, int) { return 0xFF808080u; });
    dx::Platform::ClearTrace();
  }
  Surface tex0, tex1;
};

TEST_F(MultitexturePresetTest, MultitexturePresetsWriteTheirListsInOrder) {
  const Surface none;
  const std::vector<PresetCase> cases = {
      {"Make_Multitexturing", [](auto& e) { e.Make_Multitexturing(); },
       [] {
         return Seq{RS(ABLEND, 1),          RS(SRCBLEND, 6),       RS(DESTBLEND, 5),          TSS(0, ARG1, TEXTURE),
                    TSS(0, AARG1, TEXTURE), TSS(0, COLOROP, SELECT1), TSS(0, AOP, SELECT1)};
       }},
      {"Set_TextureSTATE(1, COLOROP, DISABLE)", [](auto& e) { e.Set_TextureSTATE(1, COLOROP, DISABLE); },
       [] { return Seq{TSS(1, COLOROP, DISABLE)}; }},
      {"MULTITEXTURE_FX_Dark_Mapping(True)", [&](auto& e) { e.MULTITEXTURE_FX_Dark_Mapping(rt::True, tex1); },
       [&] {
         return StageDefaults(1) + Seq{TSS(0, ARG1, TEXTURE), TSS(0, COLOROP, SELECT1), TEX(1, tex1),
                                       TSS(1, ARG1, TEXTURE), TSS(1, ARG2, CURRENT)};
       }},
      {"MULTITEXTURE_FX_Dark_Mapping(False)", [](auto& e) { e.MULTITEXTURE_FX_Dark_Mapping(rt::False); },
       [] { return Seq{TSS(1, ARG1, CURRENT)} + DRS() + DM(1); }},
      {"MULTITEXTURE_FX_smooth_satur(True)", [&](auto& e) { e.MULTITEXTURE_FX_smooth_satur(rt::True, tex1); },
       [&] {
         return StageDefaults(1) + Seq{TSS(0, ARG1, TEXTURE), TSS(0, COLOROP, MODULATE), TSS(0, ARG2, DIFFUSE),
                                       TSS(0, AOP, SELECT2),  TSS(0, AARG2, DIFFUSE),    TEX(1, tex1),
                                       TSS(1, ARG1, TEXTURE), TSS(1, COLOROP, ADD),      TSS(1, ARG2, CURRENT),
                                       TSS(1, AARG1, TEXTURE), TSS(1, AOP, SELECT1)};
       }},
      {"MULTITEXTURE_FX_smooth_satur(False)", [](auto& e) { e.MULTITEXTURE_FX_smooth_satur(rt::False); },
       [] { return DRS() + DM(1); }},
      {"MULTITEXTURE_FX_DetailMODULATE(True)",
       [&](auto& e) { e.MULTITEXTURE_FX_DetailMODULATE(rt::True, tex1); },
       [&] {
         return StageDefaults(1) + Seq{TSS(0, ARG1, TEXTURE), TSS(0, COLOROP, MODULATE), TSS(0, ARG2, DIFFUSE),
                                       TSS(0, AOP, SELECT2),  TSS(0, AARG2, DIFFUSE),    TEX(1, tex1),
                                       TSS(1, ARG1, TEXTURE), TSS(1, COLOROP, MODULATE2X), TSS(1, ARG2, CURRENT),
                                       TSS(1, AARG1, TEXTURE), TSS(1, AOP, SELECT1)};
       }},
      {"MULTITEXTURE_FX_DetailMODULATE(False)", [](auto& e) { e.MULTITEXTURE_FX_DetailMODULATE(rt::False); },
       [] { return DRS() + DM(1); }},
      {"MULTITEXTURE_Normal", [&](auto& e) { e.MULTITEXTURE_Normal(tex1); },
       [&] {
         return Seq{TSS(0, ARG1, TEXTURE), TSS(0, ARG2, DIFFUSE), TSS(0, COLOROP, ADDSIGNED), TSS(0, ARG2, DIFFUSE),
                    TEX(1, tex1),          TSS(1, ARG1, TEXTURE), TSS(1, ARG2, DIFFUSE)};
       }},
      {"MULTITEXTURE_Dark_Diffu_color_ligh(True) without texture",
       [](auto& e) { e.MULTITEXTURE_Dark_Diffu_color_ligh(); },
       [&] {
         return StageDefaults(1) + Seq{TSS(0, ARG1, TEXTURE), TSS(0, ARG2, DIFFUSE), TSS(0, COLOROP, ADDSIGNED),
                                       TEX(1, none),          TSS(1, ARG1, TEXTURE), TSS(1, ARG2, CURRENT),
                                       TSS(1, COLOROP, MODULATE)};
       }},
      {"MULTITEXTURE_Dark_Diffu_color_ligh(False)",
       [](auto& e) { e.MULTITEXTURE_Dark_Diffu_color_ligh(rt::False); },
       [] { return StageOff(0) + DRS() + DM(1); }},
      {"MULTITEXTURE_Specular_mapping", [&](auto& e) { e.MULTITEXTURE_Specular_mapping(tex0, tex1); },
       [&] {
         return Seq{TEX(0, tex0),          TSS(0, ARG1, TEXTURE), TSS(0, ARG2, DIFFUSE), TSS(0, COLOROP, MODULATE),
                    TEX(1, tex1),          TSS(1, ARG1, TEXTURE), TSS(1, ARG2, CURRENT), TSS(1, COLOROP, ADD)};
       }},
      {"MULTITEXTURING_OFF", [](auto& e) { e.MULTITEXTURING_OFF(); }, [] { return DM(1) + DRS(); }},
      {"Disable_MULTITEXTURE", [](auto& e) { e.Disable_MULTITEXTURE(); }, [] { return DM(1) + DRS(); }},
      {"FX_blend_COLOR_lighting(True, 1)", [](auto& e) { e.FX_blend_COLOR_lighting(rt::True, 1); },
       [] { return Seq{TSS(1, ARG1, TEXTURE), TSS(1, ARG2, DIFFUSE), TSS(1, COLOROP, ADD)}; }},
      {"FX_blend_COLOR_lighting(False, 0)", [](auto& e) { e.FX_blend_COLOR_lighting(rt::False, 0); },
       [] { return StageOff(0) + DM(1) + DRS(); }},
      {"FX_blend_COLOR_darking(False, 2)", [](auto& e) { e.FX_blend_COLOR_darking(rt::False, 2); },
       [] { return StageOff(2) + DM(1) + DRS(); }},
      {"Disable_FX_blend(1)", [](auto& e) { e.Disable_FX_blend(1); },
       [] {
         return Seq{TSS(1, COLOROP, DISABLE), TSS(1, AOP, DISABLE), TSS(1, ARG2, CURRENT), TSS(1, AARG1, CURRENT)} +
                DRS();
       }},
  };
  Check(cases);
}

TEST_F(MultitexturePresetTest, SwitchingOffRestoresTheDefaultStages) {
  // Lighting blend on stage 0, switched off: stage 0 back to its defaults, stage 1 disabled.
  engine->FX_blend_COLOR_lighting(rt::True, 0);
  engine->FX_blend_COLOR_lighting(rt::False, 0);
  EXPECT_EQ(dev->GetTextureStageState(0, COLOROP), MODULATE);
  EXPECT_EQ(dev->GetTextureStageState(0, ARG1), TEXTURE);
  EXPECT_EQ(dev->GetTextureStageState(0, ARG2), DIFFUSE);
  EXPECT_EQ(dev->GetTextureStageState(1, COLOROP), DISABLE);
  EXPECT_EQ(dev->GetTextureStageState(1, AOP), DISABLE);

  // MULTITEXTURE_Normal keeps stage 1's operation, and the render-state defaults do too.
  engine->MULTITEXTURE_FX_DetailMODULATE(rt::True, tex1);
  engine->MULTITEXTURE_Normal(tex1);
  EXPECT_EQ(dev->GetTextureStageState(1, COLOROP), MODULATE2X);
  engine->USE_default_RENDERSTATE();
  EXPECT_EQ(dev->GetTextureStageState(1, COLOROP), MODULATE2X);
  EXPECT_EQ(dev->GetTexture(1), tex1);
}

TEST_F(MultitexturePresetTest, DarkingPhasesFollowTheFrameCounter) {
  // ANIKY 100: 400 calls plain, 400 doubled, 400 quadrupled, 401 without a write, then again.
  std::vector<int> written;
  for (int call = 1; call <= 1701; ++call) {
    dx::Platform::ClearTrace();
    engine->FX_blend_COLOR_darking(rt::True, 0, 100);
    auto calls = StateCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], TSS(0, ARG1, TEXTURE));
    EXPECT_EQ(calls[1], TSS(0, ARG2, DIFFUSE));
    written.push_back(calls.size() == 3 ? static_cast<int>(dev->GetTextureStageState(1, COLOROP)) : 0);
    if (calls.size() == 3) {
      EXPECT_EQ(calls[2].rfind("SetTextureStageState(1, 1, ", 0), 0u) << call;
    }
  }
  auto phase = [&](int call) { return written[call - 1]; };
  EXPECT_EQ(phase(1), MODULATE);
  EXPECT_EQ(phase(400), MODULATE);
  EXPECT_EQ(phase(401), MODULATE2X);
  EXPECT_EQ(phase(800), MODULATE2X);
  EXPECT_EQ(phase(801), MODULATE4X);
  EXPECT_EQ(phase(1200), MODULATE4X);
  for (int call = 1201; call <= 1601; ++call) ASSERT_EQ(phase(call), 0) << call;
  EXPECT_EQ(phase(1602), MODULATE);
  EXPECT_EQ(phase(1701), MODULATE);

  // Switching off leaves the counter where it was: the next call goes on with call 1702.
  engine->FX_blend_COLOR_darking(rt::False);
  dx::Platform::ClearTrace();
  engine->FX_blend_COLOR_darking(rt::True, 1, 25);  // counter 101 ≥ 4 * 25: doubled
  EXPECT_EQ(StateCalls().back(), TSS(1, COLOROP, MODULATE2X));
}

TEST_F(MultitexturePresetTest, DarkingWithOverflowingPhaseLimitsFailsBeforeAnyColourOperation) {
  engine->FX_blend_COLOR_darking(rt::True, 0, 100);  // counter 1
  dx::Platform::ClearTrace();
  EXPECT_EQ(ErrorOf([&] { engine->FX_blend_COLOR_darking(rt::True, 0, 200000000); }), rt::errOverflow);
  for (const auto& c : StateCalls()) EXPECT_NE(c.rfind("SetTextureStageState(1, 1,", 0), 0u) << c;
  // The counter did not move: the next call is the second one.
  dx::Platform::ClearTrace();
  engine->FX_blend_COLOR_darking(rt::True, 0, 1);  // counter 1 < 4
  EXPECT_EQ(StateCalls().back(), TSS(1, COLOROP, MODULATE));
  for (int i = 0; i < 3; ++i) engine->FX_blend_COLOR_darking(rt::True, 0, 1);
  dx::Platform::ClearTrace();
  engine->FX_blend_COLOR_darking(rt::True, 0, 1);  // counter 5 ≥ 4: doubled
  EXPECT_EQ(StateCalls().back(), TSS(1, COLOROP, MODULATE2X));
}

TEST_F(MultitexturePresetTest, BumpMatrixIsTheRoundedRotation) {
  struct Case {
    double angle;
    int m00, m01, m10, m11;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 1},
      {M_PI / 2, 0, 1, -1, 0},
      {M_PI, -1, 0, 0, -1},
      {M_PI / 4, 1, 1, -1, 1},          // 0.7071 rounds to 1
      {2 * M_PI / 3, 0, 1, -1, 0},      // cos -0.5 and sin 0.87
      {-M_PI / 2, 0, -1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    dx::Platform::ClearTrace();
    EXPECT_TRUE(engine->MAke_BumpmapinG(c.angle).IsEmpty());
    EXPECT_EQ(StateCalls(), (Seq{TSS(0, 7, c.m00), TSS(0, 8, c.m01), TSS(0, 9, c.m10), TSS(0, 10, c.m11)}));
  }
}

// --- pixels ---------------------------------------------------------------------------------

class PresetPixelTest : public EngineFixture {};

TEST_F(PresetPixelTest, BlendPresetsMixTheTextureWithTheFrame) {
  // Left half opaque red, right half fully transparent black (1-bit alpha).
  Surface keyed = engine->CreateTexture_ALPHA("", static_cast<korva::TEXTUREFLAGS>(3), 8, 8);
  ASSERT_EQ(keyed->Format(), korva::win::PixelFormat::ARGB1555);
  Fill(keyed, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0x00000000u; });
  Surface grey = FilledTexture(8, 8, [](int, int) { return 0xFF808080u; });
  const uint32_t blue = 0xFF0000FFu;

  struct Case {
    const char* name;
    std::function<void()> preset;
    Surface texture;
    uint32_t left, right;  // expected colours at the quad's left and right quarter
  };
  const std::vector<Case> cases = {
      // Alpha test and alpha blend: red where opaque, the frame where transparent.
      {"TransAlpha_Enable", [&] { engine->TransAlpha_Enable(); }, keyed, 0xFFFF0000u, blue},
      // Inverted factors: the frame shows through the opaque texels, the rest is drawn.
      {"Make_Multitexturing", [&] { engine->Make_Multitexturing(); }, keyed, blue, 0xFF000000u},
      // src·src + dst·(1 − src): a half grey over blue gives a quarter grey plus half blue.
      {"alphaBLEND_1(True)", [&] { engine->alphaBLEND_1(rt::True); }, grey, 0xFF4040C0u, 0xFF4040C0u},
      {"FX_alphaBlend_FrameTransparency", [&] { engine->FX_alphaBlend_FrameTransparency(); }, grey, 0xFF4040C0u,
       0xFF4040C0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine->USE_default_RENDERSTATE();
    engine->TransAlpha_Disable();
    Clear(blue);
    dev->SetTexture(0, c.texture);
    c.preset();
    DrawScreenQuad(20, 20, 140, 100);
    Save(std::string("preset_blend_") + c.name);
    auto f = Frame();
    EXPECT_LE(ColourDistance(f.At(40, 60), c.left), 6) << std::hex << f.At(40, 60);
    EXPECT_LE(ColourDistance(f.At(120, 60), c.right), 6) << std::hex << f.At(120, 60);
    EXPECT_EQ(f.At(5, 5), blue);  // outside the quad the frame is untouched
  }
}

TEST_F(PresetPixelTest, DarkMappingModulatesTheTwoStages) {
  // Stage 0: left half yellow, right half cyan; stage 1: a uniform (1/2, 1, 1/4) detail.
  Surface base = FilledTexture(8, 8, [](int x, int) { return x < 4 ? 0xFFFFFF00u : 0xFF00FFFFu; });
  Surface detail = FilledTexture(8, 8, [](int, int) { return 0xFF80FF40u; });
  Clear(0xFF000000u);
  dev->SetTexture(0, base);
  engine->MULTITEXTURE_FX_Dark_Mapping(rt::True, detail);
  DrawScreenQuad(0, 0, kW, kH, 0xFF202020u);  // the diffuse colour is not used by stage 0
  Save("preset_dark_mapping");
  auto f = Frame();
  EXPECT_LE(ColourDistance(f.At(30, 60), 0xFF80FF00u), 6) << std::hex << f.At(30, 60);   // yellow × detail
  EXPECT_LE(ColourDistance(f.At(130, 60), 0xFF00FF40u), 6) << std::hex << f.At(130, 60); // cyan × detail

  // Switched off: one stage again, the base modulated by the diffuse colour.
  engine->MULTITEXTURE_FX_Dark_Mapping(rt::False);
  Clear(0xFF000000u);
  DrawScreenQuad(0, 0, kW, kH, 0xFF808080u);
  auto g = Frame();
  EXPECT_LE(ColourDistance(g.At(30, 60), 0xFF808000u), 6) << std::hex << g.At(30, 60);
  EXPECT_LE(ColourDistance(g.At(130, 60), 0xFF008080u), 6) << std::hex << g.At(130, 60);
}

TEST_F(PresetPixelTest, DetailModulateWithAHalfGreyDetailKeepsTheBase) {
  Surface base = FilledTexture(8, 8, [](int x, int) { return x < 4 ? 0xFFC04000u : 0xFF2080A0u; });
  Surface detail = FilledTexture(8, 8, [](int, int) { return 0xFF808080u; });
  // Doubled detail times base, from the texels as the 16-bit textures hold them.
  auto texel = [](const Surface& t, int x) {
    dx::DDSURFACEDESC2 d;
    t->Lock(dx::RECT{}, d, dx::DDLOCK_WAIT);
    uint32_t c = korva::win::ToARGB(t->Format(), static_cast<uint32_t>(t->GetLockedPixel(x, 0)));
    t->Unlock(dx::RECT{});
    return c;
  };
  auto expected = [&](int x) {
    uint32_t b = texel(base, x), d = texel(detail, x), out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
      int v = std::min(255, static_cast<int>(std::lround(2.0 * ((b >> shift) & 0xFF) * ((d >> shift) & 0xFF) / 255)));
      out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
  };
  Clear(0xFF000000u);
  dev->SetTexture(0, base);
  engine->MULTITEXTURE_FX_DetailMODULATE(rt::True, detail);
  DrawScreenQuad(0, 0, kW, kH);
  Save("preset_detail_modulate");
  auto f = Frame();
  EXPECT_LE(ColourDistance(f.At(30, 60), expected(0)), 4) << std::hex << f.At(30, 60);
  EXPECT_LE(ColourDistance(f.At(130, 60), expected(7)), 4) << std::hex << f.At(130, 60);
  // Within a few steps of the base itself.
  EXPECT_LE(ColourDistance(f.At(30, 60), 0xFFC04000u), 16);
}

}  // namespace
