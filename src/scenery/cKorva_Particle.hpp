#pragma once
// One particle emitter: a position, a texture, a count of particles, one of seven effect styles
// and one device light. Every Render advances each particle by one fixed step (never scaled by
// frame time) and draws it as a textured quad of four lit vertices facing the camera. The
// object keeps no engine reference: each call reaches the device through the engine it is given.
#include <array>
#include <cstdint>
#include <string>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"
#include "scenery/ParticleRecords.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// Effect styles. 0, which has no constant, selects the drift style; any other value sets
/// nothing up and renders the point step.
enum Korva_PARTICLE_STYLE : int32_t {
  Korva_POINT_emitting = 8519,
  Korva_EXPLOSION = 8520,
  Korva_SNOW = 8528,
  Korva_SMOKE = 8529,
  Korva_FONTAIN = 8531,
  Korva_FIRE = 8532,
};

/// Stored by INIT and read by nothing: the presets behave alike.
enum Korva_PARTICLE_FX_preset : int32_t {
  Korva_STATIC_LOCATION = 241,
  Korva_DYNAMIC_TORNADO = 242,
  Korva_DYNAMIC_ATOMIC = 243,
};

struct ParticleInspect;  ///< read access for the tests

class cKorva_Particle : public rt::Object {
 public:
  cKorva_Particle();
  ~cKorva_Particle() override;

  // --- public variables (type-library order) ---
  /// Index count of the emitter's quads.
  ///@{
  rt::Variant NUM_Indices() const { return NUM_Indices_; }
  void NUM_Indices(const rt::Variant& v) { NUM_Indices_ = v; }
  ///@}
  /// Vertex count of the emitter's quads.
  ///@{
  rt::Variant NUM_VERTEX() const { return NUM_VERTEX_; }
  void NUM_VERTEX(const rt::Variant& v) { NUM_VERTEX_ = v; }
  ///@}
  /// Size of one particle.
  ///@{
  float PARTICLE_SIZE() const { return PARTICLE_SIZE_; }
  void PARTICLE_SIZE(float v) { PARTICLE_SIZE_ = v; }
  ///@}
  /// Radius of the emitter.
  ///@{
  float m_fRadius() const { return m_fRadius_; }
  void m_fRadius(float v) { m_fRadius_ = v; }
  ///@}
  /// Farthest distance a particle travels.
  ///@{
  float Max_POS() const { return Max_POS_; }
  void Max_POS(float v) { Max_POS_ = v; }
  ///@}
  /// The style Render steps and draws.
  ///@{
  Korva_PARTICLE_STYLE PARTICLE_FX() const { return PARTICLE_FX_; }
  void PARTICLE_FX(Korva_PARTICLE_STYLE v) { PARTICLE_FX_ = v; }
  ///@}
  /// The preset stored by INIT.
  ///@{
  Korva_PARTICLE_FX_preset PARTICLE_preset() const { return PARTICLE_preset_; }
  void PARTICLE_preset(Korva_PARTICLE_FX_preset v) { PARTICLE_preset_ = v; }
  ///@}
  /// Number of live particles.
  ///@{
  rt::Variant m_uParticles() const { return m_uParticles_; }
  void m_uParticles(const rt::Variant& v) { m_uParticles_ = v; }
  ///@}
  /// Most particles alive at once.
  ///@{
  rt::Variant m_uParticlesLim() const { return m_uParticlesLim_; }
  void m_uParticlesLim(const rt::Variant& v) { m_uParticlesLim_ = v; }
  ///@}
  /// The particle texture.
  ///@{
  rt::Ref<dx::DirectDrawSurface7> pTexture() const { return pTexture_; }
  void pTexture(rt::Ref<dx::DirectDrawSurface7> v) { pTexture_ = std::move(v); }
  ///@}
  /// Render does nothing until this is True.
  ///@{
  rt::Boolean is_ACTIVE() const { return is_ACTIVE_; }
  void is_ACTIVE(rt::Boolean v) { is_ACTIVE_ = v; }
  ///@}
  /// Number of particles.
  ///@{
  int16_t Num_PARTICLE() const { return Num_PARTICLE_; }
  void Num_PARTICLE(int16_t v) { Num_PARTICLE_ = v; }
  ///@}

  // --- methods ---
  /// Takes a device light index from the engine (never given back), creates the 16 x 16 texture,
  /// stores the parameters and sets up the style. WHEATER_MAX_ALTITUDE is not read.
  void INIT(const rt::Ref<korva_DX7>& KVX, const dx::D3DVECTOR& vPOS, const std::string& TexTurefile,
            int16_t NumPARTICLE = 15, float PARTICLE_SIZ = 1.0f, Korva_PARTICLE_STYLE Jstyle = Korva_POINT_emitting,
            Korva_PARTICLE_FX_preset FX_preset = Korva_STATIC_LOCATION, int16_t GROUND_LEVEL = 0,
            int16_t WHEATER_PERIMETER_WIDTH = 200, int16_t WHEATER_PERIMETER_DEPTH = 200,
            int16_t WHEATER_MAX_ALTITUDE = 100, int16_t FOUNTAIN_GEZER_POWER = 1);
  /// Reseeds from the clock: one of 0, 0.001, ..., 0.1.
  float Rand_S();
  /// Reseeds from the clock: the difference of two draws, between -1 and 1.
  float Rand();
  /// Moves the birth point of the particles born afterwards (and, at the next Render, the light).
  void SetPosition(const dx::D3DVECTOR& VecPos) { EmitterPosition = VecPos; }
  /// The birth point.
  dx::D3DVECTOR GetPosition() const { return EmitterPosition; }
  /// One step and draw of the style in PARTICLE_FX, then the emitter's spot light.
  void Render(const rt::Ref<korva_DX7>& KVX);

 private:
  friend struct ParticleInspect;
  using Device = rt::Ref<dx::Direct3DDevice7>;

  struct RGB {
    float r = 0, g = 0, b = 0;
  };

  // --- set-ups and steps of the styles ---
  void Setup_POINT();
  void Setup_EXPLOSION();
  void Setup_FIRE();
  void Setup_SNOW(const dx::D3DVECTOR& Position);
  void Setup_SMOKE(const dx::D3DVECTOR& Position);
  void Setup_FOUNTAIN(const dx::D3DVECTOR& Position);
  void Setup_Style0(const dx::D3DVECTOR& Position, const rt::Variant& Size, const rt::Ref<korva_DX7>& KVX);
  void Update_POINT(korva_DX7& KVX);
  void Update_EXPLOSION(korva_DX7& KVX);
  void Update_FIRE(korva_DX7& KVX);
  void Update_SNOW(korva_DX7& KVX);
  void Update_SMOKE(korva_DX7& KVX);
  void Update_FOUNTAIN(korva_DX7& KVX);
  void Update_Style0(korva_DX7& KVX);
  void SetSpotLight(korva_DX7& KVX);

  /// One particle of the world-space styles: the default quad scaled, turned towards the camera
  /// and placed, in one colour.
  void DrawWorldBillboard(korva_DX7& KVX, bool clearFirst, double sx, double sy, double sz, float x, float y, float z,
                          const dx::D3DCOLORVALUE& colour, const dx::D3DMATERIAL7* material);
  /// The four vertices of QuadVertices around the view-space point p, half side s.
  void BuildViewQuad(const dx::D3DVECTOR& p, double s, int32_t colour, int32_t specular);
  void DrawQuad(korva_DX7& KVX);
  void OpenAdditivePass(korva_DX7& KVX);
  void PlaceAtEmitter(Particle_Burst& p) const;
  /// Entry k of the colour table into the particle's colour.
  void TakeColour(Particle_Burst& p, int32_t k) const;
  /// The particle steps of the view-space styles: move one particle and give its vertex colours.
  using FlakeStep = void (cKorva_Particle::*)(korva_DX7& KVX, Particle_Flake& f, int32_t& colour, int32_t& specular);
  void SnowStep(korva_DX7& KVX, Particle_Flake& f, int32_t& colour, int32_t& specular);
  void SmokeStep(korva_DX7& KVX, Particle_Flake& f, int32_t& colour, int32_t& specular);
  void FountainStep(korva_DX7& KVX, Particle_Flake& f, int32_t& colour, int32_t& specular);
  /// Saves z-writes and both blends, draws every particle as a square built in view space with
  /// VIEW and WORLD identity, and restores what it changed (also when a step fails).
  void ViewPass(korva_DX7& KVX, rt::Array<Particle_Flake>& flakes, int32_t destBlend, int32_t drawsPerParticle,
                FlakeStep step);
  /// The new position, speed and fall of a flake in the weather square.
  void PlaceFlake(Particle_Flake& f);

  // --- presets and helpers ---
  void Enable_AdditiveBlend(korva_DX7& KVX);
  void Disable_AlphaBlend(korva_DX7& KVX);
  rt::Variant Transform_Coord(dx::D3DVECTOR& p, const dx::D3DVECTOR& v, const dx::D3DMATRIX& m);
  dx::D3DLVERTEX Make_LVertex(const dx::D3DVECTOR& v, int32_t colour, int32_t specular, float tu, float tv);
  dx::D3DVECTOR V_Add(const dx::D3DVECTOR& a, const dx::D3DVECTOR& b);

  // --- private copies of the derived math functions; nothing calls them ---
  rt::Variant Arcsin(const rt::Variant& X);
  rt::Variant Arccos(const rt::Variant& X);
  rt::Variant Arcsec(const rt::Variant& X);
  rt::Variant Arccosec(const rt::Variant& X);
  rt::Variant Arccotan(const rt::Variant& X);
  rt::Variant HSin(const rt::Variant& X);
  rt::Variant HCos(const rt::Variant& X);
  rt::Variant HTan(const rt::Variant& X);
  rt::Variant HSec(const rt::Variant& X);
  rt::Variant HCosec(const rt::Variant& X);
  rt::Variant HCotan(const rt::Variant& X);
  rt::Variant HArcsin(const rt::Variant& X);
  rt::Variant HArccos(const rt::Variant& X);
  rt::Variant HArctan(const rt::Variant& X);
  rt::Variant HArcsec(const rt::Variant& X);
  rt::Variant HArccosec(const rt::Variant& X);
  rt::Variant HArccotan(const rt::Variant& X);
  rt::Variant LogN(const rt::Variant& X);
  rt::Variant Secante(const rt::Variant& X);
  rt::Variant Cosecante(const rt::Variant& X);
  rt::Variant Cotangente(const rt::Variant& X);

  /// Entry k (1 to 12) of the colour table; any other k raises 9.
  const RGB& Orange(int32_t k) const;

  // --- public variables ---
  rt::Variant NUM_Indices_, NUM_VERTEX_, m_uParticles_, m_uParticlesLim_;
  float PARTICLE_SIZE_ = 0, m_fRadius_ = 0, Max_POS_ = 0;
  Korva_PARTICLE_STYLE PARTICLE_FX_ = static_cast<Korva_PARTICLE_STYLE>(0);
  Korva_PARTICLE_FX_preset PARTICLE_preset_ = static_cast<Korva_PARTICLE_FX_preset>(0);
  rt::Ref<dx::DirectDrawSurface7> pTexture_;
  rt::Boolean is_ACTIVE_ = rt::False;
  int16_t Num_PARTICLE_ = 0;

  // --- private fields ---
  rt::Array<dx::D3DLVERTEX> QuadVertices{0, 3};
  dx::D3DVECTOR EmitterPosition;
  rt::Array<Particle_Point> PointParticles;
  std::array<RGB, 12> OrangeTable{};  ///< entries 1 to 12
  float BurstSpeedDivisor = 0;
  rt::Array<Particle_Burst> BurstParticles;
  float WeatherWidth = 0, WeatherDepth = 0, GroundLevel = 0, WeatherAltitude = 0;
  rt::Array<Particle_Flake> SnowFlakes;
  dx::D3DMATRIX ViewIdentity{};
  float SmokeHeight = 0;
  rt::Array<Particle_Flake> SmokePuffs;
  rt::Array<Particle_Flake> FountainDrops;
  RGB FountainColour;
  float FountainPower = 0;
  float FountainSize = 0;
  rt::Array<float> CosTable, SinTable;
  rt::Array<Particle_Flake> DriftFlakes;
  float DriftMaxAge = 0;
  dx::D3DLIGHT7 EmitterLight;
  int32_t LightIndex = 0;
};

}  // namespace korva
#pragma GCC visibility pop
