// The emitter object: set-up and dispatch, the emitter light, the blend preset, the random
// functions and the small math of the styles. The styles live in cKorva_Particle_world.cpp
// (point, explosion, fire) and cKorva_Particle_view.cpp (snow, smoke, fountain, drift).
#include "scenery/cKorva_Particle.hpp"

#include "math/VectorProcs.hpp"
#include "math/cMATH.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"
#include "scenery/cKorva_ParticlePass.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
using namespace particle;

namespace {

// The colour table, three numbers per entry in entry order.
constexpr double kOrangeList[36] = {
    1, 0.5,  0.25, 1, 0.5,  0.25, 1, 0.5, 0.25, 1, 0.5, 0.25, 1, 0.5,  0.25, 1, 0.5,  0.25,
    1, 0.65, 0.25, 1, 0.65, 0.25, 1, 0.5, 0.25, 1, 0.5, 0.25, 1, 0.55, 0.25, 1, 0.55, 0.25,
};

// 10 x a perimeter argument, formed as a 16-bit integer.
float TenTimes(int16_t v) {
  const int32_t p = 10 * int32_t(v);
  if (p < INT16_MIN || p > INT16_MAX) rt::Raise(rt::errOverflow);
  return static_cast<float>(p);
}

}  // namespace

cKorva_Particle::cKorva_Particle() {
  for (int k = 0; k < 12; ++k) {
    OrangeTable[k].r = rt::StoreSingle(kOrangeList[3 * k]);
    OrangeTable[k].g = rt::StoreSingle(kOrangeList[3 * k + 1]);
    OrangeTable[k].b = rt::StoreSingle(kOrangeList[3 * k + 2]);
  }
}

// The device light stays set and enabled at LightIndex: the index is never given back.
cKorva_Particle::~cKorva_Particle() = default;

const cKorva_Particle::RGB& cKorva_Particle::Orange(int32_t k) const {
  if (k < 1 || k > 12) rt::Raise(rt::errSubscript);
  return OrangeTable[static_cast<size_t>(k - 1)];
}

void cKorva_Particle::INIT(const rt::Ref<korva_DX7>& KVX, const D3DVECTOR& vPOS, const std::string& TexTurefile,
                           int16_t NumPARTICLE, float PARTICLE_SIZ, Korva_PARTICLE_STYLE Jstyle,
                           Korva_PARTICLE_FX_preset FX_preset, int16_t GROUND_LEVEL, int16_t WHEATER_PERIMETER_WIDTH,
                           int16_t WHEATER_PERIMETER_DEPTH, int16_t /*WHEATER_MAX_ALTITUDE*/,
                           int16_t FOUNTAIN_GEZER_POWER) {
  korva_DX7& e = *KVX;

  // A point light where the emitter stood before this call; vPOS is stored further down.
  EmitterLight.dltType = dx::D3DLIGHT_POINT;
  EmitterLight.diffuse = EmitterLight.specular = EmitterLight.ambient = {1, 1, 1, 1};
  EmitterLight.attenuation0 = 1;
  EmitterLight.attenuation1 = 1;
  EmitterLight.attenuation2 = 0;
  EmitterLight.range = 50;
  EmitterLight.position = EmitterPosition;

  // The index is shared with the engine's own lights and never given back.
  LightIndex = e.LIGHT_GETFreeINDEX().ToLong();
  e.LIGHT_SetFreeINDEX(rt::Variant(static_cast<int32_t>(int64_t(LightIndex) + 1)));
  e.D3D_DEV()->SetLight(LightIndex, EmitterLight);
  e.D3D_DEV()->LightEnable(LightIndex, rt::True);

  m_fRadius_ = 0;
  pTexture_ = e.CreateTextureEX(TexTurefile, 16, 16);
  EmitterPosition = vPOS;
  Num_PARTICLE_ = NumPARTICLE;
  PARTICLE_SIZE_ = PARTICLE_SIZ;

  rt::Randomize();
  e.Create_RND_D3Dcolor();

  switch (static_cast<int32_t>(Jstyle)) {
    case Korva_POINT_emitting:
      Setup_POINT();
      break;
    case Korva_EXPLOSION:
      Setup_EXPLOSION();
      break;
    case Korva_FIRE:
      Setup_FIRE();
      break;
    case Korva_SNOW:
      GroundLevel = GROUND_LEVEL;
      WeatherDepth = TenTimes(WHEATER_PERIMETER_DEPTH);
      WeatherWidth = TenTimes(WHEATER_PERIMETER_WIDTH);
      WeatherAltitude = 100;
      ViewIdentity = e.ID_Matrix();
      Setup_SNOW(EmitterPosition);
      break;
    case Korva_SMOKE:
      ViewIdentity = e.ID_Matrix();
      Setup_SMOKE(EmitterPosition);
      break;
    case Korva_FONTAIN:
      ViewIdentity = e.ID_Matrix();
      FountainColour = {rt::StoreSingle(64.0 / 255.0), rt::StoreSingle(255.0 / 255.0), rt::StoreSingle(192.0 / 255.0)};
      FountainSize = PARTICLE_SIZE_;
      FountainPower = FOUNTAIN_GEZER_POWER;
      Setup_FOUNTAIN(EmitterPosition);
      break;
    case 0:
      // The drift set-up builds its own quad and activates the emitter itself.
      ViewIdentity = e.ID_Matrix();
      Setup_Style0(EmitterPosition, rt::Variant(PARTICLE_SIZ), KVX);
      PARTICLE_FX_ = Jstyle;
      PARTICLE_preset_ = FX_preset;
      return;
    default:
      break;
  }
  PARTICLE_FX_ = Jstyle;
  PARTICLE_preset_ = FX_preset;

  // The default quad: half side 1 in the plane z = -1 of its own space.
  const float h = 2.0f / 2.0f;
  auto root = e.DX_7();
  root->CreateD3DLVertex(-h, h, -h, 0, 0, 0, 0, QuadVertices(0));
  root->CreateD3DLVertex(h, h, -h, 0, 0, 1, 0, QuadVertices(1));
  root->CreateD3DLVertex(-h, -h, -h, 0, 0, 0, 1, QuadVertices(2));
  root->CreateD3DLVertex(h, -h, -h, 0, 0, 1, 1, QuadVertices(3));
  is_ACTIVE_ = rt::True;
}

void cKorva_Particle::Render(const rt::Ref<korva_DX7>& KVX) {
  if (is_ACTIVE_ == rt::False) return;
  korva_DX7& e = *KVX;
  switch (static_cast<int32_t>(PARTICLE_FX_)) {
    case Korva_EXPLOSION:
      Update_EXPLOSION(e);
      break;
    case Korva_FIRE:
      Update_FIRE(e);
      break;
    case Korva_SNOW:
      // The stated step order: the point step also runs, over the records the snow set-up
      // sized for it.
      Update_SNOW(e);
      Update_POINT(e);
      break;
    case Korva_SMOKE:
      Update_SMOKE(e);
      break;
    case Korva_FONTAIN:
      Update_FOUNTAIN(e);
      break;
    case 0:
      Update_Style0(e);
      break;
    default:
      Update_POINT(e);
      break;
  }
  SetSpotLight(e);
}

void cKorva_Particle::SetSpotLight(korva_DX7& KVX) {
  EmitterLight.dltType = dx::D3DLIGHT_SPOT;
  EmitterLight.diffuse = EmitterLight.specular = EmitterLight.ambient = {1, 1, 1, 1};
  EmitterLight.position = EmitterPosition;
  EmitterLight.direction = {-1, -1, 0};
  EmitterLight.range = 0;
  EmitterLight.falloff = 100;
  EmitterLight.attenuation0 = 1;
  EmitterLight.theta = 0.8f;
  EmitterLight.phi = 1.0f;
  KVX.D3D_DEV()->SetLight(LightIndex, EmitterLight);
  KVX.D3D_DEV()->LightEnable(LightIndex, rt::True);
  KVX.D3D_DEV()->SetRenderState(RS_LIGHTING, kTrue);
}

// --- presets ------------------------------------------------------------------------------

void cKorva_Particle::Enable_AdditiveBlend(korva_DX7& KVX) {
  KVX.D3D_DEV()->SetRenderState(RS_ALPHABLENDENABLE, kTrue);
  KVX.D3D_DEV()->SetRenderState(RS_AMBIENT, 0);
  KVX.D3D_DEV()->SetRenderState(RS_SRCBLEND, BLEND_ONE);
  KVX.D3D_DEV()->SetRenderState(RS_DESTBLEND, BLEND_ONE);
  KVX.D3D_DEV()->SetRenderState(RS_DITHERENABLE, 1);
  KVX.D3D_DEV()->SetRenderState(RS_SPECULARENABLE, 0);
}

void cKorva_Particle::Disable_AlphaBlend(korva_DX7& KVX) {
  KVX.D3D_DEV()->SetRenderState(RS_ALPHATESTENABLE, 0);
  KVX.D3D_DEV()->SetRenderState(RS_ALPHABLENDENABLE, 0);
}

// --- random functions ------------------------------------------------------------------------

float cKorva_Particle::Rand_S() {
  rt::Randomize();
  const int32_t n = rt::CLng(double(rt::Rnd()) * 100.0);
  return rt::StoreSingle((n % 1001) / 1000.0);
}

float cKorva_Particle::Rand() {
  rt::Randomize();
  const double a = rt::Rnd();
  const double b = rt::Rnd();
  return rt::StoreSingle(b - a);
}

// --- vertices and points ---------------------------------------------------------------------

rt::Variant cKorva_Particle::Transform_Coord(D3DVECTOR& p, const D3DVECTOR& v, const D3DMATRIX& m) {
  return rt::Variant(static_cast<int16_t>(VectorProcs::Transform_Coord(p, v, m, 0.00001) ? 1 : 0));
}

D3DLVERTEX cKorva_Particle::Make_LVertex(const D3DVECTOR& v, int32_t colour, int32_t specular, float tu, float tv) {
  D3DLVERTEX out;
  out.x = v.x;
  out.y = v.y;
  out.z = v.z;
  out.color = colour;
  out.specular = specular;
  out.tu = tu;
  out.tv = tv;
  return out;
}

D3DVECTOR cKorva_Particle::V_Add(const D3DVECTOR& a, const D3DVECTOR& b) { return VectorProcs::V_Add(a, b); }

// --- the derived math functions, as cMATH computes them ---------------------------------------

#define KORVA_PARTICLE_MATH(name) \
  rt::Variant cKorva_Particle::name(const rt::Variant& X) { return rt::New<cMATH>()->name(X); }
KORVA_PARTICLE_MATH(Arcsin)
KORVA_PARTICLE_MATH(Arccos)
KORVA_PARTICLE_MATH(Arcsec)
KORVA_PARTICLE_MATH(Arccosec)
KORVA_PARTICLE_MATH(Arccotan)
KORVA_PARTICLE_MATH(HSin)
KORVA_PARTICLE_MATH(HCos)
KORVA_PARTICLE_MATH(HTan)
KORVA_PARTICLE_MATH(HSec)
KORVA_PARTICLE_MATH(HCosec)
KORVA_PARTICLE_MATH(HCotan)
KORVA_PARTICLE_MATH(HArcsin)
KORVA_PARTICLE_MATH(HArccos)
KORVA_PARTICLE_MATH(HArctan)
KORVA_PARTICLE_MATH(HArcsec)
KORVA_PARTICLE_MATH(HArccosec)
KORVA_PARTICLE_MATH(HArccotan)
KORVA_PARTICLE_MATH(LogN)
KORVA_PARTICLE_MATH(Secante)
KORVA_PARTICLE_MATH(Cosecante)
KORVA_PARTICLE_MATH(Cotangente)
#undef KORVA_PARTICLE_MATH

}  // namespace korva
