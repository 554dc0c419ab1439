// Render-state defaults, blend presets and multitexture presets of the engine object.
#include <cstdint>

#include "engine/korva_DX7.hpp"
#include "engine/korva_DX7_states.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DMATERIAL7;
using dx::D3DMATRIX;

using namespace engine_states;

namespace {

using Device = rt::Ref<dx::Direct3DDevice7>;

void Tss(const Device& dev, int32_t stage, int32_t type, int32_t value) { dev->SetTextureStageState(stage, type, value); }
void Rs(const Device& dev, int32_t state, int32_t value) { dev->SetRenderState(state, value); }

// The seven stage defaults: texture modulated by the diffuse colour, alpha from the texture,
// linear filters.
void StageDefaults(const Device& dev, int32_t stage) {
  Tss(dev, stage, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, stage, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
  Tss(dev, stage, dx::D3DTSS_COLOROP, TOP_MODULATE);
  Tss(dev, stage, dx::D3DTSS_ALPHAOP, TOP_SELECTARG1);
  Tss(dev, stage, dx::D3DTSS_ALPHAARG1, TA_TEXTURE);
  Tss(dev, stage, dx::D3DTSS_MINFILTER, TFN_LINEAR);
  Tss(dev, stage, dx::D3DTSS_MAGFILTER, TFG_LINEAR);
}

// Stage `stage` back to CURRENT in / DISABLE out (texturing off from that stage on).
void StageOff(const Device& dev, int32_t stage) {
  Tss(dev, stage, dx::D3DTSS_COLORARG1, TA_CURRENT);
  Tss(dev, stage, dx::D3DTSS_COLORARG2, TA_CURRENT);
  Tss(dev, stage, dx::D3DTSS_COLOROP, TOP_DISABLE);
}

}  // namespace

// --- render-state defaults and blend presets ------------------------------------------------

rt::Variant korva_DX7::Set_Light(rt::Boolean OnN) {
  Rs(D3D_DEV(), dx::D3DRENDERSTATE_LIGHTING, OnN);
  return {};
}

void korva_DX7::alphaBLEND_1(rt::Boolean Is_on) {
  Device dev = D3D_DEV();
  if (Is_on) {
    Rs(dev, dx::D3DRENDERSTATE_SPECULARENABLE, 0);
    Rs(dev, dx::D3DRENDERSTATE_LIGHTING, 0);
    Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    Rs(dev, dx::D3DRENDERSTATE_SRCBLEND, BLEND_SRCCOLOR);
    Rs(dev, dx::D3DRENDERSTATE_DESTBLEND, BLEND_INVSRCCOLOR);
    Tss(dev, 0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
    Tss(dev, 0, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
    Tss(dev, 0, dx::D3DTSS_COLOROP, TOP_MODULATE);
  } else {
    Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  }
}

void korva_DX7::FX_alphaBlend_FrameTransparency(rt::Boolean Activate) {
  Device dev = D3D_DEV();
  if (Activate) {
    Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, rt::True);
    Rs(dev, dx::D3DRENDERSTATE_SRCBLEND, BLEND_SRCCOLOR);
    Rs(dev, dx::D3DRENDERSTATE_DESTBLEND, BLEND_INVSRCCOLOR);
  } else {
    Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  }
}

void korva_DX7::USE_default_Blendstage0() {
  Device dev = D3D_DEV();
  StageDefaults(dev, 0);
  Rs(dev, dx::D3DRENDERSTATE_DITHERENABLE, rt::True);
}

void korva_DX7::Enable_Blendstage(int32_t Stage) { StageDefaults(D3D_DEV(), Stage); }

void korva_DX7::Disable_MULTITEXTURING(int32_t Stage) {
  Device dev = D3D_DEV();
  Tss(dev, Stage, dx::D3DTSS_COLORARG1, TA_CURRENT);
  Tss(dev, Stage, dx::D3DTSS_COLOROP, TOP_DISABLE);
  Tss(dev, Stage, dx::D3DTSS_COLORARG2, TA_CURRENT);
  Tss(dev, Stage, dx::D3DTSS_ALPHAARG1, TA_CURRENT);
  Tss(dev, Stage, dx::D3DTSS_ALPHAOP, TOP_DISABLE);
}

void korva_DX7::USE_defaultMaterial() {
  D3DMATERIAL7 m;
  m.diffuse = {1, 1, 1, 0};
  m.ambient = {1, 1, 1, 0};
  m.power = 1;
  D3D_DEV()->SetMaterial(m);
  int32_t white = DX_7()->CreateColorRGBA(1, 1, 1, 1);
  Rs(D3D_DEV(), dx::D3DRENDERSTATE_AMBIENT, white);
}

void korva_DX7::USE_default_RENDERSTATE() {
  Device dev = D3D_DEV();
  StageDefaults(dev, 0);
  Rs(dev, dx::D3DRENDERSTATE_DITHERENABLE, rt::True);
  Rs(dev, dx::D3DRENDERSTATE_ALPHATESTENABLE, 0);
  Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  Rs(dev, dx::D3DRENDERSTATE_SPECULARENABLE, 0);
  Rs(dev, dx::D3DRENDERSTATE_ZWRITEENABLE, rt::True);
}

void korva_DX7::USE_defaultPROJECTION() {
  D3DMATRIX m;
  auto root = DX_7();
  root->IdentityMatrix(m);
  root->ProjectionMatrix(m, NearPlane, FarPlane, rt::StoreSingle(FieldOfView));
  D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, m);
}

void korva_DX7::USE_NULLTEXTURE() { D3D_DEV()->SetTexture(0, nullptr); }

void korva_DX7::TransAlpha_Enable() {
  Device dev = D3D_DEV();
  Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, rt::True);
  Rs(dev, dx::D3DRENDERSTATE_SRCBLEND, BLEND_SRCALPHA);
  Rs(dev, dx::D3DRENDERSTATE_DESTBLEND, BLEND_INVSRCALPHA);
  Rs(dev, dx::D3DRENDERSTATE_ALPHATESTENABLE, AlphaCmpSupported);
  Rs(dev, dx::D3DRENDERSTATE_ALPHAREF, 8);
  Rs(dev, dx::D3DRENDERSTATE_ALPHAFUNC, CMP_GREATEREQUAL);
}

void korva_DX7::TransAlpha_Disable() {
  Device dev = D3D_DEV();
  Rs(dev, dx::D3DRENDERSTATE_ALPHATESTENABLE, 0);
  Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
}

// --- multitexture presets -------------------------------------------------------------------

void korva_DX7::Make_Multitexturing() {
  Device dev = D3D_DEV();
  Rs(dev, dx::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  Rs(dev, dx::D3DRENDERSTATE_SRCBLEND, BLEND_INVSRCALPHA);
  Rs(dev, dx::D3DRENDERSTATE_DESTBLEND, BLEND_SRCALPHA);
  Tss(dev, 0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, 0, dx::D3DTSS_ALPHAARG1, TA_TEXTURE);
  Tss(dev, 0, dx::D3DTSS_COLOROP, TOP_SELECTARG1);
  Tss(dev, 0, dx::D3DTSS_ALPHAOP, TOP_SELECTARG1);
}

void korva_DX7::Set_TextureSTATE(int32_t STATE, int32_t levelSTATE, int32_t Blend_effect) {
  Tss(D3D_DEV(), STATE, levelSTATE, Blend_effect);
}

void korva_DX7::MULTITEXTURE_FX_Dark_Mapping(rt::Boolean Activate, const rt::Ref<dx::DirectDrawSurface7>& TEX1) {
  if (Activate) {
    Enable_Blendstage(1);
    Device dev = D3D_DEV();
    Tss(dev, 0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
    Tss(dev, 0, dx::D3DTSS_COLOROP, TOP_SELECTARG1);
    dev->SetTexture(1, TEX1);
    Tss(dev, 1, dx::D3DTSS_COLORARG1, TA_TEXTURE);
    Tss(dev, 1, dx::D3DTSS_COLORARG2, TA_CURRENT);
  } else {
    Tss(D3D_DEV(), 1, dx::D3DTSS_COLORARG1, TA_CURRENT);
    USE_default_RENDERSTATE();
    Disable_MULTITEXTURING(1);
  }
}

namespace {
// Stage 0 modulates the texture by the diffuse colour with the diffuse alpha; stage 1 combines
// its own texture with the result by `stage1Op`.
void SaturatedPair(const Device& dev, const rt::Ref<dx::DirectDrawSurface7>& tex1, int32_t stage1Op) {
  Tss(dev, 0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, 0, dx::D3DTSS_COLOROP, TOP_MODULATE);
  Tss(dev, 0, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
  Tss(dev, 0, dx::D3DTSS_ALPHAOP, TOP_SELECTARG2);
  Tss(dev, 0, dx::D3DTSS_ALPHAARG2, TA_DIFFUSE);
  dev->SetTexture(1, tex1);
  Tss(dev, 1, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, 1, dx::D3DTSS_COLOROP, stage1Op);
  Tss(dev, 1, dx::D3DTSS_COLORARG2, TA_CURRENT);
  Tss(dev, 1, dx::D3DTSS_ALPHAARG1, TA_TEXTURE);
  Tss(dev, 1, dx::D3DTSS_ALPHAOP, TOP_SELECTARG1);
}
}  // namespace

void korva_DX7::MULTITEXTURE_FX_smooth_satur(rt::Boolean Activate, const rt::Ref<dx::DirectDrawSurface7>& TEX1) {
  if (Activate) {
    Enable_Blendstage(1);
    SaturatedPair(D3D_DEV(), TEX1, TOP_ADD);
  } else {
    USE_default_RENDERSTATE();
    Disable_MULTITEXTURING(1);
  }
}

void korva_DX7::MULTITEXTURE_FX_DetailMODULATE(rt::Boolean Activate,
                                               const rt::Ref<dx::DirectDrawSurface7>& TEX1_stage1) {
  if (Activate) {
    Enable_Blendstage(1);
    SaturatedPair(D3D_DEV(), TEX1_stage1, TOP_MODULATE2X);
  } else {
    USE_default_RENDERSTATE();
    Disable_MULTITEXTURING(1);
  }
}

void korva_DX7::MULTITEXTURE_Normal(const rt::Ref<dx::DirectDrawSurface7>& Text_LEV_1) {
  Device dev = D3D_DEV();
  Tss(dev, 0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, 0, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
  Tss(dev, 0, dx::D3DTSS_COLOROP, TOP_ADDSIGNED);
  Tss(dev, 0, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
  dev->SetTexture(1, Text_LEV_1);
  Tss(dev, 1, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, 1, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
}

void korva_DX7::MULTITEXTURE_Dark_Diffu_color_ligh(rt::Boolean Activate, const rt::Ref<dx::DirectDrawSurface7>& TEX1) {
  if (Activate) {
    Enable_Blendstage(1);
    Device dev = D3D_DEV();
    Tss(dev, 0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
    Tss(dev, 0, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
    Tss(dev, 0, dx::D3DTSS_COLOROP, TOP_ADDSIGNED);
    dev->SetTexture(1, TEX1);
    Tss(dev, 1, dx::D3DTSS_COLORARG1, TA_TEXTURE);
    Tss(dev, 1, dx::D3DTSS_COLORARG2, TA_CURRENT);
    Tss(dev, 1, dx::D3DTSS_COLOROP, TOP_MODULATE);
  } else {
    StageOff(D3D_DEV(), 0);
    USE_default_RENDERSTATE();
    Disable_MULTITEXTURING(1);
  }
}

void korva_DX7::MULTITEXTURE_Specular_mapping(const rt::Ref<dx::DirectDrawSurface7>& TEX0,
                                              const rt::Ref<dx::DirectDrawSurface7>& TEX1) {
  Device dev = D3D_DEV();
  dev->SetTexture(0, TEX0);
  Tss(dev, 0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, 0, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
  Tss(dev, 0, dx::D3DTSS_COLOROP, TOP_MODULATE);
  dev->SetTexture(1, TEX1);
  Tss(dev, 1, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, 1, dx::D3DTSS_COLORARG2, TA_CURRENT);
  Tss(dev, 1, dx::D3DTSS_COLOROP, TOP_ADD);
}

void korva_DX7::MULTITEXTURING_OFF() {
  Device dev = D3D_DEV();
  Tss(dev, 1, dx::D3DTSS_COLORARG1, TA_CURRENT);
  Tss(dev, 1, dx::D3DTSS_COLOROP, TOP_DISABLE);
  Tss(dev, 1, dx::D3DTSS_COLORARG2, TA_CURRENT);
  Tss(dev, 1, dx::D3DTSS_ALPHAARG1, TA_CURRENT);
  Tss(dev, 1, dx::D3DTSS_ALPHAOP, TOP_DISABLE);
  USE_default_RENDERSTATE();
}

void korva_DX7::FX_blend_COLOR_lighting(rt::Boolean Activate, int32_t STAGE_) {
  if (Activate) {
    Device dev = D3D_DEV();
    Tss(dev, STAGE_, dx::D3DTSS_COLORARG1, TA_TEXTURE);
    Tss(dev, STAGE_, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
    Tss(dev, STAGE_, dx::D3DTSS_COLOROP, TOP_ADD);
  } else {
    StageOff(D3D_DEV(), STAGE_);
    Disable_MULTITEXTURING(1);
    USE_default_RENDERSTATE();
  }
}

void korva_DX7::FX_blend_COLOR_darking(rt::Boolean Activate, int32_t STAGE_, int32_t ANIKY) {
  if (!Activate) {
    StageOff(D3D_DEV(), STAGE_);
    Disable_MULTITEXTURING(1);
    USE_default_RENDERSTATE();
    return;
  }
  Device dev = D3D_DEV();
  Tss(dev, STAGE_, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  Tss(dev, STAGE_, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
  // The four phase limits are 32-bit products: an overflow fails before any write.
  int32_t a4 = rt::CLng(4.0 * ANIKY), a8 = rt::CLng(8.0 * ANIKY), a12 = rt::CLng(12.0 * ANIKY),
          a16 = rt::CLng(16.0 * ANIKY);
  int32_t c = DarkingCounter;
  // The colour operation always goes to stage 1, whatever stage took the arguments.
  if (c < a4) {
    Tss(dev, 1, dx::D3DTSS_COLOROP, TOP_MODULATE);
  } else if (c < a8) {
    Tss(dev, 1, dx::D3DTSS_COLOROP, TOP_MODULATE2X);
  } else if (c < a12) {
    Tss(dev, 1, dx::D3DTSS_COLOROP, TOP_MODULATE4X);
  } else if (c == a16) {
    DarkingCounter = 0;
  }
  if (DarkingCounter == INT32_MAX) rt::Raise(rt::errOverflow);
  DarkingCounter = DarkingCounter + 1;
}

void korva_DX7::Disable_MULTITEXTURE() { MULTITEXTURING_OFF(); }

void korva_DX7::Disable_FX_blend(int32_t Stage) {
  Device dev = D3D_DEV();
  Tss(dev, Stage, dx::D3DTSS_COLOROP, TOP_DISABLE);
  Tss(dev, Stage, dx::D3DTSS_ALPHAOP, TOP_DISABLE);
  Tss(dev, Stage, dx::D3DTSS_COLORARG2, TA_CURRENT);
  Tss(dev, Stage, dx::D3DTSS_ALPHAARG1, TA_CURRENT);
  USE_default_RENDERSTATE();
}

rt::Variant korva_DX7::MAke_BumpmapinG(double anlge) {
  Device dev = D3D_DEV();
  double c = std::cos(anlge), s = std::sin(anlge);
  Tss(dev, 0, dx::D3DTSS_BUMPENVMAT00, rt::CLng(c));
  Tss(dev, 0, dx::D3DTSS_BUMPENVMAT01, rt::CLng(s));
  Tss(dev, 0, dx::D3DTSS_BUMPENVMAT10, rt::CLng(-s));
  Tss(dev, 0, dx::D3DTSS_BUMPENVMAT11, rt::CLng(c));
  return {};
}

}  // namespace korva
