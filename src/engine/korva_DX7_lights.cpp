// Colours, materials and the engine's light table.
#include <cstdint>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"

namespace korva {

using dx::D3DCOLORVALUE;
using dx::D3DLIGHT7;
using dx::D3DMATERIAL7;
using dx::D3DVECTOR;

namespace {

// Spot lights get a cone of pi/2: theta a third of it, phi two thirds.
constexpr double kSpotCone = 3.14159265358979323846 / 2.0;

// Sets two colours only; the remaining fields keep what the default construction of D3DMATERIAL7
// gives them.
D3DMATERIAL7 DiffuseAmbientMaterial(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient) {
  D3DMATERIAL7 m;
  m.diffuse = diffuse;
  m.ambient = ambient;
  return m;
}

int16_t Increment16(int16_t v) {
  // Raises at 32767 instead of wrapping to a negative light index.
  if (v == INT16_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int16_t>(v + 1);
}

}  // namespace

D3DMATERIAL7 korva_DX7::Create_Material(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B,
                                        const rt::Variant& /*A*/) {
  D3DCOLORVALUE c;
  c.r = R.ToSingle();
  c.g = G.ToSingle();
  c.b = B.ToSingle();
  // The alpha argument is ignored and stored as 0, while D3Dcolor keeps it.
  c.a = 0;
  return DiffuseAmbientMaterial(c, c);
}

D3DCOLORVALUE korva_DX7::D3Dcolor(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B,
                                  const rt::Variant& A) {
  D3DCOLORVALUE c;
  c.a = A.ToSingle();
  c.r = R.ToSingle();
  c.g = G.ToSingle();
  c.b = B.ToSingle();
  return c;
}

void korva_DX7::SetMaterial(const D3DCOLORVALUE& Difu, const D3DCOLORVALUE& AMB) {
  D3D_DEV()->SetMaterial(DiffuseAmbientMaterial(Difu, AMB));
  // A material has an effect only while lighting is on, so the lighting call follows.
  Set_Light(rt::True);
}

D3DMATERIAL7 korva_DX7::Create_Material2(const D3DCOLORVALUE& Difu, const D3DCOLORVALUE& AMB) {
  return DiffuseAmbientMaterial(Difu, AMB);
}

D3DCOLORVALUE korva_DX7::Create_RND_D3Dcolor() {
  // Reseeds the generator on each call, which also affects later users of rt::Rnd such as the
  // terrain.
  rt::Randomize();
  D3DCOLORVALUE c;
  c.r = rt::Rnd();
  c.g = rt::Rnd();
  c.b = rt::Rnd();
  c.a = rt::Rnd();
  return c;
}

// Builds a light without touching the device or the table. Spot and other types fall through both
// branches and return the default record.
D3DLIGHT7 korva_DX7::Getlight(dx::CONST_D3DLIGHTTYPE TYP, const D3DVECTOR& Position, const D3DCOLORVALUE& AMB,
                              const D3DCOLORVALUE& DIFFU, float Rayon, const D3DVECTOR& Directio) {
  D3DLIGHT7 l;
  if (TYP == dx::D3DLIGHT_POINT) {
    l.dltType = dx::D3DLIGHT_POINT;
    l.diffuse = DIFFU;
    l.ambient = AMB;
    l.position = Position;
    l.range = Rayon;
    l.attenuation0 = 1;
    // With factors 1, 1, 0 brightness falls as 1 / (1 + d): a fifth remains at distance 4.
    l.attenuation1 = 1;
    l.attenuation2 = 0;
  } else if (TYP == dx::D3DLIGHT_DIRECTIONAL) {
    l.dltType = dx::D3DLIGHT_DIRECTIONAL;
    l.diffuse = DIFFU;
    l.ambient = AMB;
    l.direction = Directio;
    l.attenuation0 = 1;
    l.attenuation1 = 1;
    l.attenuation2 = 0;
  }
  return l;
}

int16_t korva_DX7::ADD_light(dx::CONST_D3DLIGHTTYPE TYP, const D3DVECTOR& Position, const D3DCOLORVALUE& AMB,
                             const D3DCOLORVALUE& DIFFU, float Rayon, const D3DVECTOR& Directio) {
  // The count grows first, so the new light sits at LightCount - 1 and the table keeps one spare
  // element at the end.
  LightCount = Increment16(LightCount);
  LightTable.ReDimPreserve(0, LightCount);
  D3DLIGHT7& l = LightTable(LightCount - 1);
  switch (TYP) {
    case dx::D3DLIGHT_POINT:
      l.dltType = dx::D3DLIGHT_POINT;
      l.ambient = AMB;
      l.diffuse = DIFFU;
      l.range = Rayon;
      l.attenuation0 = 1;
      l.attenuation1 = 1;
      l.attenuation2 = 0;
      l.position = Position;
      break;
    case dx::D3DLIGHT_DIRECTIONAL:
      l.dltType = dx::D3DLIGHT_DIRECTIONAL;
      l.ambient = AMB;
      l.diffuse = DIFFU;
      l.attenuation0 = 1;
      l.attenuation1 = 1;
      l.attenuation2 = 0;
      l.direction = Directio;
      l.position = Position;
      break;
    case dx::D3DLIGHT_SPOT:
      l.dltType = dx::D3DLIGHT_SPOT;
      l.ambient = AMB;
      l.diffuse = DIFFU;
      l.attenuation0 = 1;
      l.attenuation1 = 1;
      l.attenuation2 = 0;
      l.direction = Directio;
      l.position = Position;
      l.falloff = 1;
      // Works out to pi/6 for the inner cone and, on the next line, pi/3 for the outer one; theta
      // must not exceed phi.
      l.theta = rt::StoreSingle(kSpotCone / 3.0);
      l.phi = rt::StoreSingle(kSpotCone * 2.0 / 3.0);
      break;
    default:
      break;  // stays all zero; the device refuses it below
  }
  // The device slot has its own counter, raised before use. Starting from LightCount 0 and
  // NextLightIndex -1, the first light gets 0 in both.
  NextLightIndex = Increment16(NextLightIndex);
  D3D_DEV()->SetLight(NextLightIndex, LightTable(LightCount - 1));
  D3D_DEV()->LightEnable(NextLightIndex, rt::True);
  // Returns the table slot, not the device slot. LIGHT_Position uses one number for both, so the
  // two counters have to run in step for it.
  return static_cast<int16_t>(LightCount - 1);
}

rt::Variant korva_DX7::LIGHT_enable(const rt::Variant& Pindex, rt::Boolean isON) {
  int32_t i = Pindex.ToLong();
  D3D_DEV()->LightEnable(i, isON);
  // Lighting is switched on even when isON turns this single light off.
  D3D_DEV()->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, rt::True);
  return {};
}

void korva_DX7::LIGHT_Position(const rt::Variant& Pindex, const D3DVECTOR& Position) {
  int32_t i = Pindex.ToLong();
  LightTable(i).position = Position;
  // The device is handed the whole record again after the table entry changes; the light is then
  // enabled, even if it was off before.
  D3D_DEV()->SetLight(i, LightTable(i));
  D3D_DEV()->LightEnable(i, rt::True);
}

rt::Variant korva_DX7::LIGHT_GETFreeINDEX() {
  // Lifts a negative counter to 0 for good, so the next ADD_light, which increments first, uses
  // device slot 1.
  if (NextLightIndex < 0) NextLightIndex = 0;
  return rt::Variant(NextLightIndex);
}

rt::Variant korva_DX7::LIGHT_SetFreeINDEX(const rt::Variant& LIGHT_GETFreeINDEX_) {
  // Takes the last slot used, not the next one: after setting 4, ADD_light uses 5.
  NextLightIndex = LIGHT_GETFreeINDEX_.ToInteger();
  return {};
}

}  // namespace korva
