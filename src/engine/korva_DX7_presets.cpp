// Render-state defaults, blend presets and multitexture presets of the engine object.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/korva_DX7.hpp"
#include "engine/korva_DX7_states.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DMATERIAL7;
using dx::D3DMATRIX;

using namespace engine_states;

namespace {

using Device = rt::Ref<dx::Direct3DDevice7>;
using Surface = rt::Ref<dx::DirectDrawSurface7>;
using StateList = std::initializer_list<StateValue>;

// Writes the listed states in order; the first failing write fails the preset there.
void SetStage(const Device& dev, int32_t stage, StateList states) {
  for (const StateValue& s : states) dev->SetTextureStageState(stage, s.state, s.value);
}
void SetRender(const Device& dev, StateList states) {
  for (const StateValue& s : states) dev->SetRenderState(s.state, s.value);
}

// The table has no ALPHAARG2 entry, so a value set by a preset outlives the defaults; it goes
// unread while ALPHAOP selects argument 1.
void StageDefaults(const Device& dev, int32_t stage) {
  for (const StateValue& s : kStageDefaults) dev->SetTextureStageState(stage, s.state, s.value);
}

// Stage `stage` back to CURRENT in / DISABLE out (texturing off from that stage on).
void StageOff(const Device& dev, int32_t stage) {
  SetStage(dev, stage, {{dx::D3DTSS_COLORARG1, TA_CURRENT}, {dx::D3DTSS_COLORARG2, TA_CURRENT},
                        {dx::D3DTSS_COLOROP, TOP_DISABLE}});
}

// Stage 0 modulates the texture by the diffuse colour with the diffuse alpha; stage 1 combines
// its own texture with the result by `stage1Op`. Switched off, the defaults come back and stage
// 1 is disabled.
void SaturatedPair(korva_DX7& engine, rt::Boolean activate, const Surface& tex1, int32_t stage1Op) {
  // Switching off also clears alpha blending, alpha testing and specular through the defaults. The
  // texture stays bound to stage 1; only the stage's operations are disabled.
  if (!activate) {
    engine.USE_default_RENDERSTATE();
    engine.Disable_MULTITEXTURING(1);
    return;
  }
  // Must precede the stage 1 writes below: it lays down the defaults, including the linear
  // filters, which those writes then partly override. Run later, it would put COLORARG2 back to
  // diffuse and cut off the result of stage 0.
  engine.Enable_Blendstage(1);
  const Device dev = engine.D3D_DEV();
  SetStage(dev, 0, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLOROP, TOP_MODULATE},
                    {dx::D3DTSS_COLORARG2, TA_DIFFUSE}, {dx::D3DTSS_ALPHAOP, TOP_SELECTARG2},
                    {dx::D3DTSS_ALPHAARG2, TA_DIFFUSE}});
  dev->SetTexture(1, tex1);
  // Alpha is selected from this stage's texture, so the diffuse alpha chosen in stage 0 does not
  // reach the final output.
  SetStage(dev, 1, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLOROP, stage1Op},
                    {dx::D3DTSS_COLORARG2, TA_CURRENT}, {dx::D3DTSS_ALPHAARG1, TA_TEXTURE},
                    {dx::D3DTSS_ALPHAOP, TOP_SELECTARG1}});
}

}  // namespace

// --- render-state defaults and blend presets ------------------------------------------------

rt::Variant korva_DX7::Set_Light(rt::Boolean OnN) {
  SetRender(D3D_DEV(), {{dx::D3DRENDERSTATE_LIGHTING, OnN}});
  return {};
}

// Each channel blends as src·src + dst·(1 - src): a source of 0.25 over 0.8 gives 0.0625 + 0.6 =
// 0.6625, and black leaves the background untouched. Switching off clears only the blend flag;
// lighting, specular and stage 0 keep what the on branch wrote.
void korva_DX7::alphaBLEND_1(rt::Boolean Is_on) {
  const Device dev = D3D_DEV();
  if (!Is_on) {
    SetRender(dev, {{dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0}});
    return;
  }
  SetRender(dev, {{dx::D3DRENDERSTATE_SPECULARENABLE, 0}, {dx::D3DRENDERSTATE_LIGHTING, 0},
                  {dx::D3DRENDERSTATE_ALPHABLENDENABLE, 1}, {dx::D3DRENDERSTATE_SRCBLEND, BLEND_SRCCOLOR},
                  {dx::D3DRENDERSTATE_DESTBLEND, BLEND_INVSRCCOLOR}});
  SetStage(dev, 0, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE},
                    {dx::D3DTSS_COLOROP, TOP_MODULATE}});
}

// Uses the same blend factors as alphaBLEND_1 but leaves lighting, specular and the texture stages
// alone.
void korva_DX7::FX_alphaBlend_FrameTransparency(rt::Boolean Activate) {
  if (!Activate) {
    SetRender(D3D_DEV(), {{dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0}});
    return;
  }
  SetRender(D3D_DEV(), {{dx::D3DRENDERSTATE_ALPHABLENDENABLE, rt::True}, {dx::D3DRENDERSTATE_SRCBLEND, BLEND_SRCCOLOR},
                        {dx::D3DRENDERSTATE_DESTBLEND, BLEND_INVSRCCOLOR}});
}

// Unlike USE_default_RENDERSTATE, this leaves alpha blending, alpha testing, specular and depth
// writing as they are.
void korva_DX7::USE_default_Blendstage0() {
  const Device dev = D3D_DEV();
  StageDefaults(dev, 0);
  SetRender(dev, {{dx::D3DRENDERSTATE_DITHERENABLE, rt::True}});
}

// The defaults contain a modulate operation, so this also turns a disabled stage on. Its second
// argument is then diffuse; presets that chain stages have to set COLORARG2 to current afterwards.
void korva_DX7::Enable_Blendstage(int32_t Stage) { StageDefaults(D3D_DEV(), Stage); }

// Direct3D stops at the first stage whose colour operation is disabled, so later stages drop out
// as well.
void korva_DX7::Disable_MULTITEXTURING(int32_t Stage) {
  SetStage(D3D_DEV(), Stage, {{dx::D3DTSS_COLORARG1, TA_CURRENT}, {dx::D3DTSS_COLOROP, TOP_DISABLE},
                              {dx::D3DTSS_COLORARG2, TA_CURRENT}, {dx::D3DTSS_ALPHAARG1, TA_CURRENT},
                              {dx::D3DTSS_ALPHAOP, TOP_DISABLE}});
}

// White ambient light on a white ambient material gives 1·1 = 1 per channel, so lit geometry is at
// full brightness before any light adds to it.
void korva_DX7::USE_defaultMaterial() {
  D3DMATERIAL7 m;
  m.diffuse = {1, 1, 1, 0};
  m.ambient = {1, 1, 1, 0};
  m.power = 1;
  D3D_DEV()->SetMaterial(m);
  const int32_t white = DX_7()->CreateColorRGBA(1, 1, 1, 1);
  SetRender(D3D_DEV(), {{dx::D3DRENDERSTATE_AMBIENT, white}});
}

// The common way back for the presets' off branches. Lighting and the source and destination blend
// factors are not reset, so code that enables blending again has to set its own factors.
void korva_DX7::USE_default_RENDERSTATE() {
  const Device dev = D3D_DEV();
  StageDefaults(dev, 0);
  SetRender(dev, {{dx::D3DRENDERSTATE_DITHERENABLE, rt::True}, {dx::D3DRENDERSTATE_ALPHATESTENABLE, 0},
                  {dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0}, {dx::D3DRENDERSTATE_SPECULARENABLE, 0},
                  {dx::D3DRENDERSTATE_ZWRITEENABLE, rt::True}});
}

// Rebuilds the projection from the plane and angle members, which Initialize_Direct3D fills in;
// call it after that, or after changing one of them.
void korva_DX7::USE_defaultPROJECTION() {
  D3DMATRIX m;
  auto root = DX_7();
  root->IdentityMatrix(m);
  root->ProjectionMatrix(m, NearPlane, FarPlane, rt::StoreSingle(FieldOfView));
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, m);
}

void korva_DX7::USE_NULLTEXTURE() { D3D_DEV()->SetTexture(0, nullptr); }

// Blends as src·a + dst·(1 - a). The alpha test is switched on only where Initialize_Direct3D
// found the comparison supported; it then drops nearly transparent pixels: alpha 7 is rejected,
// alpha 8 is drawn.
void korva_DX7::TransAlpha_Enable() {
  SetRender(D3D_DEV(), {{dx::D3DRENDERSTATE_ALPHABLENDENABLE, rt::True}, {dx::D3DRENDERSTATE_SRCBLEND, BLEND_SRCALPHA},
                        {dx::D3DRENDERSTATE_DESTBLEND, BLEND_INVSRCALPHA},
                        {dx::D3DRENDERSTATE_ALPHATESTENABLE, AlphaCmpSupported}, {dx::D3DRENDERSTATE_ALPHAREF, 8},
                        {dx::D3DRENDERSTATE_ALPHAFUNC, CMP_GREATEREQUAL}});
}

void korva_DX7::TransAlpha_Disable() {
  SetRender(D3D_DEV(), {{dx::D3DRENDERSTATE_ALPHATESTENABLE, 0}, {dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0}});
}

// --- multitexture presets -------------------------------------------------------------------

void korva_DX7::Make_Multitexturing() {
  // The factors are the reverse of TransAlpha_Enable: src·(1 - a) + dst·a. A texel with alpha 0.25
  // contributes 0.75 of its colour, and one with alpha 1 leaves the background showing. Stage 0
  // passes the texture alone, without the vertex colour.
  const Device dev = D3D_DEV();
  SetRender(dev, {{dx::D3DRENDERSTATE_ALPHABLENDENABLE, 1}, {dx::D3DRENDERSTATE_SRCBLEND, BLEND_INVSRCALPHA},
                  {dx::D3DRENDERSTATE_DESTBLEND, BLEND_SRCALPHA}});
  SetStage(dev, 0, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_ALPHAARG1, TA_TEXTURE},
                    {dx::D3DTSS_COLOROP, TOP_SELECTARG1}, {dx::D3DTSS_ALPHAOP, TOP_SELECTARG1}});
}

// STATE is the stage index, levelSTATE the stage state to write and Blend_effect its value; all
// three go to the device unchanged.
void korva_DX7::Set_TextureSTATE(int32_t STATE, int32_t levelSTATE, int32_t Blend_effect) {
  SetStage(D3D_DEV(), STATE, {{levelSTATE, Blend_effect}});
}

void korva_DX7::MULTITEXTURE_FX_Dark_Mapping(rt::Boolean Activate, const Surface& TEX1) {
  if (!Activate) {
    SetStage(D3D_DEV(), 1, {{dx::D3DTSS_COLORARG1, TA_CURRENT}});
    USE_default_RENDERSTATE();
    Disable_MULTITEXTURING(1);
    return;
  }
  // Supplies stage 1's modulate operation, since the writes below set only its arguments. The two
  // textures are multiplied: 0.5 and 0.8 give 0.4.
  Enable_Blendstage(1);
  const Device dev = D3D_DEV();
  SetStage(dev, 0, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLOROP, TOP_SELECTARG1}});
  dev->SetTexture(1, TEX1);
  SetStage(dev, 1, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_CURRENT}});
}

// Adds the second texture to the lit first one, so bright areas saturate at 1: 0.6 + 0.7 shows as
// 1.
void korva_DX7::MULTITEXTURE_FX_smooth_satur(rt::Boolean Activate, const Surface& TEX1) {
  SaturatedPair(*this, Activate, TEX1, TOP_ADD);
}

// The doubled product makes mid grey neutral: a detail texel of 0.5 over 0.6 gives 0.5·0.6·2 =
// 0.6, while lighter texels brighten and darker ones darken.
void korva_DX7::MULTITEXTURE_FX_DetailMODULATE(rt::Boolean Activate, const Surface& TEX1_stage1) {
  SaturatedPair(*this, Activate, TEX1_stage1, TOP_MODULATE2X);
}

// Stage 1 gets a texture and arguments but no operation, so its effect depends on the COLOROP
// already set there, for instance by Enable_Blendstage(1).
void korva_DX7::MULTITEXTURE_Normal(const Surface& Text_LEV_1) {
  const Device dev = D3D_DEV();
  SetStage(dev, 0, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE},
                    {dx::D3DTSS_COLOROP, TOP_ADDSIGNED}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE}});
  dev->SetTexture(1, Text_LEV_1);
  SetStage(dev, 1, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE}});
}

void korva_DX7::MULTITEXTURE_Dark_Diffu_color_ligh(rt::Boolean Activate, const Surface& TEX1) {
  if (!Activate) {
    // Has to come before the defaults: it disables stage 0, and USE_default_RENDERSTATE then
    // restores the modulate operation there. In the other order stage 0 would stay off.
    StageOff(D3D_DEV(), 0);
    USE_default_RENDERSTATE();
    Disable_MULTITEXTURING(1);
    return;
  }
  Enable_Blendstage(1);
  const Device dev = D3D_DEV();
  // The signed add computes texture + diffuse - 0.5, so a diffuse of 0.5 is neutral: 0.7 + 0.4 -
  // 0.5 = 0.6. Stage 1 then multiplies that by its own texture.
  SetStage(dev, 0, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE},
                    {dx::D3DTSS_COLOROP, TOP_ADDSIGNED}});
  dev->SetTexture(1, TEX1);
  SetStage(dev, 1, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_CURRENT},
                    {dx::D3DTSS_COLOROP, TOP_MODULATE}});
}

// Computes TEX0·diffuse + TEX1. Filters and alpha operations stay as earlier calls left them;
// MULTITEXTURING_OFF switches stage 1 off again.
void korva_DX7::MULTITEXTURE_Specular_mapping(const Surface& TEX0, const Surface& TEX1) {
  const Device dev = D3D_DEV();
  dev->SetTexture(0, TEX0);
  SetStage(dev, 0, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE},
                    {dx::D3DTSS_COLOROP, TOP_MODULATE}});
  dev->SetTexture(1, TEX1);
  SetStage(dev, 1, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_CURRENT},
                    {dx::D3DTSS_COLOROP, TOP_ADD}});
}

void korva_DX7::MULTITEXTURING_OFF() {
  Disable_MULTITEXTURING(1);
  USE_default_RENDERSTATE();
}

// The off branch always disables stage 1 as well, whatever STAGE_ is. If STAGE_ is 0, the closing
// defaults turn that stage on again.
void korva_DX7::FX_blend_COLOR_lighting(rt::Boolean Activate, int32_t STAGE_) {
  if (!Activate) {
    StageOff(D3D_DEV(), STAGE_);
    Disable_MULTITEXTURING(1);
    USE_default_RENDERSTATE();
    return;
  }
  SetStage(D3D_DEV(), STAGE_, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE},
                               {dx::D3DTSS_COLOROP, TOP_ADD}});
}

// Each active call advances DarkingCounter by one, and ANIKY sets the phase length. With ANIKY =
// 10, counts 0-39 modulate, 40-79 use 2X and 80-119 use 4X; from 120 on nothing is written and
// stage 1 keeps 4X until the wrap at 160. The wrap tests for equality, so ANIKY must stay the same
// throughout a cycle. Switching off does not reset the counter, so the effect resumes where it
// stopped.
void korva_DX7::FX_blend_COLOR_darking(rt::Boolean Activate, int32_t STAGE_, int32_t ANIKY) {
  if (!Activate) {
    StageOff(D3D_DEV(), STAGE_);
    Disable_MULTITEXTURING(1);
    USE_default_RENDERSTATE();
    return;
  }
  const Device dev = D3D_DEV();
  SetStage(dev, STAGE_, {{dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE}});
  // The four phase limits are 32-bit products: an overflow fails before the colour operation.
  int32_t a4 = rt::CLng(4.0 * ANIKY), a8 = rt::CLng(8.0 * ANIKY), a12 = rt::CLng(12.0 * ANIKY),
          a16 = rt::CLng(16.0 * ANIKY);
  int32_t c = DarkingCounter;
  // The colour operation always goes to stage 1, whatever stage took the arguments.
  if (c < a4) {
    SetStage(dev, 1, {{dx::D3DTSS_COLOROP, TOP_MODULATE}});
  } else if (c < a8) {
    SetStage(dev, 1, {{dx::D3DTSS_COLOROP, TOP_MODULATE2X}});
  } else if (c < a12) {
    SetStage(dev, 1, {{dx::D3DTSS_COLOROP, TOP_MODULATE4X}});
  } else if (c == a16) {
    // The increment below still runs, so the counter leaves this call as 1 and later cycles start
    // from there.
    DarkingCounter = 0;
  }
  // Signed overflow is undefined in C++, so the limit is tested before the addition and reported
  // as a runtime error.
  if (DarkingCounter == INT32_MAX) rt::Raise(rt::errOverflow);
  DarkingCounter = DarkingCounter + 1;
}

void korva_DX7::Disable_MULTITEXTURE() { MULTITEXTURING_OFF(); }

// For stage 0 the closing defaults overwrite the disabled operations, so only stages above 0
// remain off.
void korva_DX7::Disable_FX_blend(int32_t Stage) {
  SetStage(D3D_DEV(), Stage, {{dx::D3DTSS_COLOROP, TOP_DISABLE}, {dx::D3DTSS_ALPHAOP, TOP_DISABLE},
                              {dx::D3DTSS_COLORARG2, TA_CURRENT}, {dx::D3DTSS_ALPHAARG1, TA_CURRENT}});
  USE_default_RENDERSTATE();
}

rt::Variant korva_DX7::MAke_BumpmapinG(double anlge) {
  const Device dev = D3D_DEV();
  const double c = std::cos(anlge), s = std::sin(anlge);
  dev->SetTextureStageState(0, dx::D3DTSS_BUMPENVMAT00, rt::CLng(c));
  dev->SetTextureStageState(0, dx::D3DTSS_BUMPENVMAT01, rt::CLng(s));
  dev->SetTextureStageState(0, dx::D3DTSS_BUMPENVMAT10, rt::CLng(-s));
  dev->SetTextureStageState(0, dx::D3DTSS_BUMPENVMAT11, rt::CLng(c));
  return {};
}

}  // namespace korva
