#pragma once
// Shared by the particle tests: a windowed engine with the device trace on, an emitter made
// against it, read access to the emitter's fields, and the generator's replay.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render_support.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"
#include "scenery/cKorva_Particle.hpp"

namespace korva {

// Read and write access to the emitter's private fields, for the tests only.
struct ParticleInspect {
  cKorva_Particle& p;
  rt::Array<Particle_Point>& Points() { return p.PointParticles; }
  rt::Array<Particle_Burst>& Bursts() { return p.BurstParticles; }
  rt::Array<Particle_Flake>& Snow() { return p.SnowFlakes; }
  rt::Array<Particle_Flake>& Smoke() { return p.SmokePuffs; }
  rt::Array<Particle_Flake>& Drops() { return p.FountainDrops; }
  rt::Array<Particle_Flake>& Drift() { return p.DriftFlakes; }
  rt::Array<dx::D3DLVERTEX>& Quad() { return p.QuadVertices; }
  const dx::D3DLIGHT7& Light() const { return p.EmitterLight; }
  int32_t LightIndex() const { return p.LightIndex; }
  float WeatherWidth() const { return p.WeatherWidth; }
  float WeatherDepth() const { return p.WeatherDepth; }
  float FountainSize() const { return p.FountainSize; }
  float FountainPower() const { return p.FountainPower; }
  rt::Variant TransformCoord(dx::D3DVECTOR& out, const dx::D3DVECTOR& v, const dx::D3DMATRIX& m) {
    return p.Transform_Coord(out, v, m);
  }
};

}  // namespace korva

namespace particletest {

namespace rt = korva::rt;
namespace dx = korva::dx;
using korva::cKorva_Particle;
using korva::ParticleInspect;
using Seq = std::vector<std::string>;

// Render states as the device numbers them.
enum : int {
  ZWRITE = 14,
  ALPHATEST = 15,
  SRCBLEND = 19,
  DESTBLEND = 20,
  DITHER = 26,
  ABLEND = 27,
  SPECULAR = 29,
  LIGHTING = 137,
  AMBIENT = 139,
};
enum : int { ONE = 2, INVSRCCOLOR = 4 };

inline Seq operator+(Seq a, const Seq& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The generator as the run time reseeds it from the (virtual) clock: the tests replay the
// documented draws with the same state to know what each field must hold.
struct Generator {
  static void Start(uint32_t state, float timer) {
    rt::Env().rndState = state;
    rt::Env().SetTimer(timer);
  }
  static float R() { return rt::Rnd(); }
  static float Rand() {
    rt::Randomize();
    const double a = rt::Rnd(), b = rt::Rnd();
    return static_cast<float>(b - a);
  }
  static float Rand_S() {
    rt::Randomize();
    const double n = rt::RoundHalfEven(double(rt::Rnd()) * 100.0);
    return static_cast<float>(n / 1000.0);
  }
  // What INIT draws before the set-up: a reseed, then the engine's random colour.
  static void InitPrelude() {
    rt::Randomize();
    rt::Randomize();
    for (int i = 0; i < 4; ++i) rt::Rnd();
  }
};

class ParticleFixture : public rendertest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Generator::Start(0x123456, 3600.25f);
    // Render runs inside the scene the host opened.
    dev->BeginScene();
    dx::Platform::ClearTrace();
  }
  void TearDown() override {
    if (dev) rt::Try([&] { dev->EndScene(); });
    EngineFixture::TearDown();
  }

  rt::Ref<cKorva_Particle> Emitter(korva::Korva_PARTICLE_STYLE style, int16_t num, dx::D3DVECTOR pos = {0, 0, 20},
                                   float size = 1.0f, const std::string& texture = "none", int16_t ground = 0,
                                   int16_t width = 200, int16_t depth = 200, int16_t power = 1) {
    auto p = rt::New<cKorva_Particle>();
    p->INIT(engine, pos, texture, num, size, style, korva::Korva_STATIC_LOCATION, ground, width, depth, 100, power);
    return p;
  }

  // The view the engine's camera gives: the pass must hand it back.
  dx::D3DMATRIX View() {
    dx::D3DMATRIX m;
    dev->GetTransform(dx::D3DTRANSFORMSTATE_VIEW, m);
    return m;
  }
};

inline bool SameMatrix(const dx::D3DMATRIX& a, const dx::D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace particletest
