// Fog states, the flash and fade quads, rain, random numbers and packed colours.
#include <cstdint>

#include "engine/korva_DX7.hpp"
#include "engine/korva_DX7_states.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"

namespace korva {

using namespace engine_states;

namespace {

// How far a rain drop may fall in one frame.
constexpr double kRainStep = 50.0;

}  // namespace

rt::Ref<dx::DirectDrawSurface7> korva_DX7::Ciel_TEXTURE() const { return SkyTexture; }

// Each drop is a strip of eight vertices and the array is used from index 1. RainVertexCount
// should be a multiple of 8, because the inner loop and the draw touch all eight vertices of a
// strip once it is begun.
rt::Variant korva_DX7::RENDER_RAIN() {
  dx::D3DCOLORVALUE c = D3Dcolor(0, 0.4, 0.5, 1);
  dx::D3DCOLORVALUE c2 = D3Dcolor(0, 0.4, 0.5, 1);
  SetMaterial(c, c2);
  for (int64_t i = 1; i <= RainVertexCount; i += 8) {
    for (int64_t j = 0; j <= 7; ++j) {
      // Checked in 64 bits before the narrowing cast, which could otherwise wrap to a wrong index.
      if (i + j > INT32_MAX) rt::Raise(rt::errSubscript);
      dx::D3DVERTEX& v = RainVertices(static_cast<int32_t>(i + j));
      double r = rt::Rnd();
      // Each vertex falls by its own random whole number: r = 0.5 takes 25 off y. A vertex at or
      // below the floor restarts at the top.
      v.y = rt::StoreSingle(v.y - rt::Int(r * kRainStep));
      if (v.y <= RainFloorY) v.y = RainTopY;
    }
    D3D_DEV()->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_VERTEX, RainVertices, 8, 0,
                             static_cast<int32_t>(i));
  }
  // The rain material would otherwise stay set for whatever is drawn next.
  USE_defaultMaterial();
  return {};
}

rt::Variant korva_DX7::Rand() {
  rt::Randomize();
  return rt::Variant(rt::Rnd());
}

// The full-screen quad in `color`, added to the frame with stage 0 unbound.
void korva_DX7::DrawEffectQuad(int32_t color) {
  auto root = DX_7();
  float right = rt::StoreSingle(static_cast<double>(lWidth_) - 1.0);
  float bottom = rt::StoreSingle(static_cast<double>(lheight_) - 1.0);
  // The corners run bottom left, top left, bottom right, top right, the order a four-vertex strip
  // needs to cover the screen with two triangles. A width of 640 puts the right edge at 639.
  root->CreateD3DTLVertex(0, bottom, 0, 0.5f, color, 0, 0, 0, EffectQuad(1));
  root->CreateD3DTLVertex(0, 0, 0, 0.5f, color, 0, 0, 0, EffectQuad(2));
  root->CreateD3DTLVertex(right, bottom, 0, 0.5f, color, 0, 0, 0, EffectQuad(3));
  root->CreateD3DTLVertex(right, 0, 0, 0.5f, color, 0, 0, 0, EffectQuad(4));
  auto dev = D3D_DEV();
  // Blending stays on when this method returns; Flashing and FaDE_IN each switch it off
  // afterwards.
  dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, rt::True);
  dev->SetRenderState(dx::D3DRENDERSTATE_SRCBLEND, BLEND_ONE);
  dev->SetRenderState(dx::D3DRENDERSTATE_DESTBLEND, BLEND_ONE);
  // The previous texture is not put back, so later textured drawing has to bind its own.
  dev->SetTexture(0, nullptr);
  dev->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_TLVERTEX, EffectQuad, 4, 0);
}

void korva_DX7::Flashing(int32_t color) {
  DrawEffectQuad(color);
  D3D_DEV()->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  alphaBLEND_1(rt::False);
}

void korva_DX7::FaDE_IN(rt::Boolean /*Activate*/) {
  rt::Randomize();
  float r = rt::Rnd();
  int32_t color = RGBA(0, 0, 0, rt::StoreSingle(1.0 - r));
  DrawEffectQuad(color);
  D3D_DEV()->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
}

// All four values are converted before the colour is built, so one that cannot be converted fails
// the call first.
int32_t korva_DX7::RGBA(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B, const rt::Variant& A) {
  float r = R.ToSingle(), g = G.ToSingle(), b = B.ToSingle(), a = A.ToSingle();
  return DX_7()->CreateColorRGBA(r, g, b, a);
}

int32_t korva_DX7::random_RGBA() {
  rt::Randomize();
  // Drawn into named variables because C++ does not fix the order in which call arguments are
  // evaluated; this keeps the sequence red, green, blue, alpha.
  float r = rt::Rnd();
  float g = rt::Rnd();
  float b = rt::Rnd();
  float a = rt::Rnd();
  return DX_7()->CreateColorRGBA(r, g, b, a);
}

// A density of 0 or less leaves both FOGdensity_ and the device's density as they were. Fog is
// switched last, after its colour and mode are in place.
void korva_DX7::SetFog(rt::Boolean ON_it, double Density, int32_t color, int32_t FogMode) {
  auto dev = D3D_DEV();
  if (Density > 0) {
    FOGdensity_ = Density;
    dev->SetRenderStateSingle(dx::D3DRENDERSTATE_FOGDENSITY, rt::StoreSingle(Density));
  }
  dev->SetRenderState(dx::D3DRENDERSTATE_FOGCOLOR, color);
  dev->SetRenderState(dx::D3DRENDERSTATE_FOGVERTEXMODE, FogMode);
  dev->SetRenderState(dx::D3DRENDERSTATE_FOGENABLE, ON_it);
}

// Turns on linear fog, which works from start and end distances: with 10 and 100, a point at 55 is
// half fogged. FOGdensity_ is not updated here, although the device's density is.
void korva_DX7::SetFog_EX(const rt::Variant& FogStart, const rt::Variant& FogEnd, double Density, int32_t color) {
  auto dev = D3D_DEV();
  dev->SetRenderState(dx::D3DRENDERSTATE_FOGENABLE, rt::True);
  dev->SetRenderState(dx::D3DRENDERSTATE_FOGCOLOR, color);
  dev->SetRenderStateSingle(dx::D3DRENDERSTATE_FOGDENSITY, rt::StoreSingle(Density));
  dev->SetRenderState(dx::D3DRENDERSTATE_FOGVERTEXMODE, FOG_LINEAR);
  // Start and end are converted only now: a bad value leaves linear fog switched on.
  dev->SetRenderStateSingle(dx::D3DRENDERSTATE_FOGSTART, FogStart.ToSingle());
  dev->SetRenderStateSingle(dx::D3DRENDERSTATE_FOGEND, FogEnd.ToSingle());
}

// Clears just the enable state. Colour, mode and density remain on the device, so a later SetFog
// with density 0 picks up the old density.
void korva_DX7::Kill_Fog() { D3D_DEV()->SetRenderState(dx::D3DRENDERSTATE_FOGENABLE, 0); }

}  // namespace korva
