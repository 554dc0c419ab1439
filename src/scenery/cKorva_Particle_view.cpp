// The view-space styles of the emitter: snow, smoke, fountain and drift. Each particle position
// is taken into view space on the processor and drawn as a screen-aligned square with VIEW and
// WORLD identity. The pass restores the host's VIEW, z-writes and blends also when a step fails
// part-way, so the rest of the host's frame is never drawn with an identity view.
#include <cmath>

#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"
#include "scenery/cKorva_Particle.hpp"
#include "scenery/cKorva_ParticlePass.hpp"

namespace korva {

using dx::D3DCOLORVALUE;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
using rt::Rnd;
using rt::StoreSingle;
using namespace particle;

namespace {
// Alpha E0 (224 of 255) over full white. SnowStep gives it to all flakes, and with a source blend
// of ONE the alpha does not scale what is added.
constexpr int32_t kSnowColour = static_cast<int32_t>(0xE0FFFFFFu);
constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);

// The sums are formed in double and rounded once to single; z passes through, so the square stays
// parallel to the screen.
D3DVECTOR Offset(const D3DVECTOR& p, double dx_, double dy_) {
  return {StoreSingle(p.x + dx_), StoreSingle(p.y + dy_), StoreSingle(p.z + 0.0)};
}
}  // namespace

// s is half a side: a particle of Size 1 comes out 2 wide. The corners run top left, top right,
// bottom left, bottom right, with texture coordinates to match. QuadVertices is shared by all
// particles, so each one must be drawn before the next is built.
void cKorva_Particle::BuildViewQuad(const D3DVECTOR& p, double s, int32_t colour, int32_t specular) {
  QuadVertices(0) = Make_LVertex(Offset(p, -s, s), colour, specular, 0, 0);
  QuadVertices(1) = Make_LVertex(Offset(p, s, s), colour, specular, 1, 0);
  QuadVertices(2) = Make_LVertex(Offset(p, -s, -s), colour, specular, 0, 1);
  QuadVertices(3) = Make_LVertex(Offset(p, s, -s), colour, specular, 1, 1);
}

void cKorva_Particle::ViewPass(korva_DX7& KVX, rt::Array<Particle_Flake>& flakes, int32_t destBlend,
                               int32_t drawsPerParticle, FlakeStep step) {
  // Read before RunPass: if one of these calls raises, nothing has been changed yet and no closing
  // is needed.
  const int32_t zwrite = KVX.D3D_DEV()->GetRenderState(RS_ZWRITEENABLE);
  const int32_t src = KVX.D3D_DEV()->GetRenderState(RS_SRCBLEND);
  const int32_t dest = KVX.D3D_DEV()->GetRenderState(RS_DESTBLEND);
  D3DMATRIX savedView{};
  // Tells the closing whether savedView holds a real matrix. Without it, an error before
  // GetTransform would put an all-zero VIEW on the device.
  bool viewSaved = false;
  RunPass(
      [&] {
        KVX.D3D_DEV()->SetRenderState(RS_ALPHABLENDENABLE, kTrue);
        KVX.D3D_DEV()->SetRenderState(RS_SRCBLEND, BLEND_ONE);
        KVX.D3D_DEV()->SetRenderState(RS_DESTBLEND, destBlend);
        KVX.D3D_DEV()->SetRenderState(RS_LIGHTING, 0);
        // Particles still test against the depth buffer as the host set it, but leave no depth
        // behind, so overlapping squares do not cut holes in one another.
        KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, 0);
        // Must come before VIEW is replaced: this matrix both carries the particles into view
        // space below and is handed back at the end.
        KVX.D3D_DEV()->GetTransform(dx::D3DTRANSFORMSTATE_VIEW, savedView);
        viewSaved = true;
        // INIT fills ViewIdentity just for snow, smoke, fountain and style 0, so it has to run for
        // one of these before this pass is used.
        KVX.D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, ViewIdentity);
        KVX.D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, ViewIdentity);
        KVX.D3D_DEV()->SetTexture(0, pTexture_);
        D3DVECTOR p{};  // keeps the last point when a transform has no w
        // The count is read afresh at every pass while the records were sized at set-up. A lower
        // Num_PARTICLE draws fewer particles; a higher one would index past the records. A count
        // of 0 gives -1 and the loop does not run.
        const int16_t last = LastIndex(Num_PARTICLE_);
        for (int32_t i = 0; i <= last; ++i) {
          Particle_Flake& f = flakes(i);
          int32_t colour = 0, specular = 0;
          (this->*step)(KVX, f, colour, specular);
          // Runs after the step, which may have moved or restarted the particle and, for smoke and
          // fountain, set the Size used next.
          Transform_Coord(p, f.Position, savedView);
          BuildViewQuad(p, f.Size, colour, specular);
          for (int32_t d = 0; d < drawsPerParticle; ++d) DrawQuad(KVX);
        }
      },
      [&](bool failing) {
        // Each call has its own CloseStep, so on the failure path one that raises does not stop
        // those after it. On the normal path the first error leaves the closing and reaches the
        // caller.
        if (viewSaved) CloseStep(failing, [&] { KVX.D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, savedView); });
        // Blending and lighting end at fixed values, off and on; only z-writes and the two blend
        // factors go back to what was read at the start.
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ALPHABLENDENABLE, 0); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_LIGHTING, kTrue); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, zwrite); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_SRCBLEND, src); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_DESTBLEND, dest); });
        // A failed pass hands the host back its own z-writes: the engine defaults would turn
        // them on again.
        if (failing) return;
        KVX.Disable_MULTITEXTURING(0);
        KVX.USE_default_RENDERSTATE();
      });
}

// --- snow ------------------------------------------------------------------------------------

// A point of the weather square, 100 above the emitter, and a slow start downwards.
void cKorva_Particle::PlaceFlake(Particle_Flake& f) {
  // Rand lies between -1 and 1, so a flake lands within half the width either side of the emitter.
  // The default width argument of 200 is stored as 2000, which gives up to 1000 each way.
  const double r1 = Rand(), r2 = Rand();
  f.Position = {StoreSingle(EmitterPosition.x + WeatherWidth / 2.0 * r1),
                StoreSingle(double(EmitterPosition.y) + WeatherAltitude),
                StoreSingle(EmitterPosition.z + WeatherDepth / 2.0 * r2)};
  // Rand_S yields 0 to 0.1, so the ranges are narrow: x and z speeds run from -0.0005 to -0.0004,
  // and the fall from -0.0049 to -0.00539 per step.
  const double s1 = Rand_S(), s2 = Rand_S(), s3 = Rand_S();
  f.Velocity = {StoreSingle(s1 * 0.001 - 0.0005), StoreSingle(-(s2 * 0.0049 + 0.0049)),
                StoreSingle(s3 * 0.001 - 0.0005)};
}

void cKorva_Particle::Setup_SNOW(const D3DVECTOR& Position) {
  // An earlier point set-up may have left the list from 1: it is re-based keeping its records.
  ResizeKeeping(PointParticles, 0, Num_PARTICLE_);
  // Has to precede the loop, as PlaceFlake measures from EmitterPosition. It also reads the
  // weather sizes, which INIT stores before calling here.
  EmitterPosition = Position;
  SnowFlakes.ReDim(0, LastIndex(Num_PARTICLE_));
  for (int32_t i = 0; i <= SnowFlakes.UBound(); ++i) {
    Particle_Flake& f = SnowFlakes(i);
    PlaceFlake(f);
    // Gives a pull between 0 and 0.1 per step squared. A draw of 0 leaves the flake falling at its
    // starting speed.
    const double s4 = Rand_S();
    f.Acceleration = {0, StoreSingle(-std::fabs(s4)), 0};
    f.Size = 1;
  }
}

void cKorva_Particle::SnowStep(korva_DX7&, Particle_Flake& f, int32_t& colour, int32_t& specular) {
  f.Position = V_Add(f.Position, f.Velocity);
  f.Velocity = V_Add(f.Velocity, f.Acceleration);
  // Tested after the move and before drawing, so a flake that has sunk below the ground is
  // replaced within the same step. If the ground lies above the birth height, flakes are replaced
  // at every step.
  if (f.Position.y < GroundLevel) {
    PlaceFlake(f);
    const double r = Rand();
    // With the altitude of 100 set by INIT, a draw of 0.5 gives -(0.5 * 10) / 100 = -0.05, the
    // same range as the first generation.
    f.Acceleration = {0, StoreSingle(rt::Div(-(std::fabs(r) * 10.0), WeatherAltitude)), 0};
    f.Size = 1;
  }
  colour = kSnowColour;
  specular = kWhite;
}

void cKorva_Particle::Update_SNOW(korva_DX7& KVX) {
  ViewPass(KVX, SnowFlakes, BLEND_ONE, 1, &cKorva_Particle::SnowStep);
}

// --- smoke -----------------------------------------------------------------------------------

void cKorva_Particle::Setup_SMOKE(const D3DVECTOR& Position) {
  EmitterPosition = Position;
  SmokePuffs.ReDim(0, LastIndex(Num_PARTICLE_));
  // Both the height at which a puff restarts and a divisor in SmokeStep, so it must not be 0.
  SmokeHeight = 50;
  for (int32_t i = 0; i <= SmokePuffs.UBound(); ++i) {
    Particle_Flake& f = SmokePuffs(i);
    f.Position = EmitterPosition;
    const double r1 = Rand(), r2 = Rand(), r3 = Rand();
    // With draws between -1 and 1 the rise is 0 to 0.4 per step, and the sideways speed -0.075 to
    // 0.025.
    f.Velocity = {StoreSingle(r1 * 0.05 - 0.025), StoreSingle(r2 * 0.2 + 0.2), StoreSingle(r3 * 0.05 - 0.025)};
    f.Size = 1;
  }
}

// A puff grows and darkens with its height above the emitter, measured at every step; a
// restarted puff moves twice as fast as one of the first generation.
void cKorva_Particle::SmokeStep(korva_DX7& KVX, Particle_Flake& f, int32_t& colour, int32_t& specular) {
  f.Position = V_Add(f.Position, f.Velocity);
  if (StoreSingle(double(EmitterPosition.y) + SmokeHeight) < f.Position.y) {
    f.Position = EmitterPosition;
    const double k = 1.0 / 5.0;
    const double r1 = Rand(), r2 = Rand(), r3 = Rand();
    // The rise works out as 0.4 * r2 + 0.4, against 0.2 * r2 + 0.2 in the set-up.
    f.Velocity = {StoreSingle((r1 * 0.5 - 0.25) * k), StoreSingle((2.0 * r2 + 2.0) * k),
                  StoreSingle((r3 * 0.5 - 0.25) * k)};
  }
  // Uses the emitter's present position, so SetPosition also changes the size and shade of puffs
  // already in flight.
  const double dy = double(f.Position.y) - EmitterPosition.y;
  // Together with the next line: 1.5 * 5 = 7.5 at the emitter and (3.5 + 1.5) * 5 = 25 at height
  // 50, both as half sides.
  f.Size = StoreSingle(dy * rt::Div(3.5, SmokeHeight) + 1.5);
  f.Size = StoreSingle(f.Size * 5.0);
  // Grey falls from 1/6 at the emitter to 0 at full height. Under ONE / INVSRCCOLOR black leaves
  // the background as it is, so a puff has faded out by the time it restarts.
  const double g0 = 255.0 - dy * rt::Div(255.0, SmokeHeight);
  const float g = StoreSingle(g0 / 255.0 / 6.0);
  colour = specular = KVX.DX_7()->CreateColorRGBA(g, g, g, 1.0f);
}

// Each puff is drawn twice: the second draw adds onto the first.
void cKorva_Particle::Update_SMOKE(korva_DX7& KVX) {
  // Called before ViewPass, so the states that pass saves and puts back are the ones in force
  // after these defaults.
  KVX.USE_default_RENDERSTATE();
  KVX.USE_defaultMaterial();
  ViewPass(KVX, SmokePuffs, BLEND_INVSRCCOLOR, 2, &cKorva_Particle::SmokeStep);
}

// --- fountain --------------------------------------------------------------------------------

namespace {
// Upward speed is 1 to 3 per step, sideways speed -0.45 to 0.15. The draws arrive as arguments
// already taken, which keeps their order fixed.
D3DVECTOR FountainLaunch(float r1, float r2, float r3) {
  return {StoreSingle(r1 * 0.3 - 0.15), StoreSingle(double(r2) + 2.0), StoreSingle(r3 * 0.3 - 0.15)};
}
}  // namespace

void cKorva_Particle::Setup_FOUNTAIN(const D3DVECTOR& Position) {
  EmitterPosition = Position;
  FountainDrops.ReDim(0, LastIndex(Num_PARTICLE_));
  for (int32_t i = 0; i <= FountainDrops.UBound(); ++i) {
    Particle_Flake& f = FountainDrops(i);
    f.Position = EmitterPosition;
    const float r1 = Rand(), r2 = Rand(), r3 = Rand();
    f.Velocity = FountainLaunch(r1, r2, r3);
    f.Acceleration = {0, -0.2f, 0};
    f.Age = 0;
  }
}

// First-generation drops fall with 0.2 per step squared, restarted ones with 0.08 / power
// (a power of 0 fails the first restart with a division by zero).
void cKorva_Particle::FountainStep(korva_DX7& KVX, Particle_Flake& f, int32_t& colour, int32_t& specular) {
  f.Position = V_Add(f.Position, f.Velocity);
  f.Velocity = V_Add(f.Velocity, f.Acceleration);
  // The floor is world height 0, not the emitter's height: a drop born 3 or more below it restarts
  // at every step.
  if (f.Position.y < 0 || f.Age > 2000) {
    f.Position = EmitterPosition;
    const float r1 = Rand(), r2 = Rand(), r3 = Rand();
    f.Velocity = FountainLaunch(r1, r2, r3);
    // Greater power means a weaker pull and a higher jet. From a launch speed of 2, power 1 peaks
    // 26 above the emitter and power 2 at 51, where a first-generation drop reaches 11. A negative
    // power pulls upwards.
    f.Acceleration = {0, StoreSingle(rt::Div(1.0, FountainPower) * -0.08), 0};
    f.Age = 0;
  }
  f.Age = StoreSingle(double(f.Age) + 1.0);
  // Grows from about 1.5 times FountainSize at birth to 3 times at age 2000. FountainSize is
  // copied by INIT, so a later change of PARTICLE_SIZE does not reach it.
  f.Size = StoreSingle((f.Age / 2000.0 + 1.0) * FountainSize * 1.5);
  // Alpha on a scale of 0 to 255 while the colour is in fractions: under ONE / ONE it changes
  // nothing drawn.
  float a = StoreSingle(255.0 - f.Age * (255.0 / 500.0));
  // The fade reaches 0 at age 500, while a drop may live to 2000.
  if (a < 0) a = 0;
  colour = KVX.DX_7()->CreateColorRGBA(FountainColour.r, FountainColour.g, FountainColour.b, a);
  specular = kWhite;
}

void cKorva_Particle::Update_FOUNTAIN(korva_DX7& KVX) {
  KVX.USE_default_RENDERSTATE();
  ViewPass(KVX, FountainDrops, BLEND_ONE, 1, &cKorva_Particle::FountainStep);
}

// --- drift -----------------------------------------------------------------------------------

namespace {
D3DVECTOR DriftRate() {
  const double u1 = Rnd(), u2 = Rnd(), u3 = Rnd();
  return {StoreSingle(u1 * 4.0 / 3.0), StoreSingle(u2 * 4.0 / 3.0), StoreSingle(u3 * 4.0 / 3.0)};
}
}  // namespace

void cKorva_Particle::Setup_Style0(const D3DVECTOR& Position, const rt::Variant& Size, const rt::Ref<korva_DX7>& KVX) {
  EmitterPosition = Position;
  // One entry per whole degree, with both 0 and 360 present, so the tables hold 361 values.
  for (int32_t i = 0; i <= 360; ++i) {
    CosTable.ReDimPreserve(0, i);
    SinTable.ReDimPreserve(0, i);
    const float angle = StoreSingle(i * (3.14159 / 180.0));
    CosTable(i) = StoreSingle(std::cos(double(angle)));
    SinTable(i) = StoreSingle(std::sin(double(angle)));
  }
  ResizeKeeping(DriftFlakes, 0, LastIndex(Num_PARTICLE_));
  DriftMaxAge = 500;
  for (int32_t i = 0; i <= DriftFlakes.UBound(); ++i) {
    Particle_Flake& f = DriftFlakes(i);
    f.Position = EmitterPosition;
    f.Size = Size.ToSingle();
    // Starting ages are spread over the whole lifetime so that the particles do not all restart
    // together; DriftMaxAge must already be set.
    f.Age = StoreSingle(double(Rnd()) * DriftMaxAge);
    f.Velocity = DriftRate();
  }
  const double h = Size.ToDouble() / 2.0;
  const float fh = StoreSingle(h);
  auto root = KVX->DX_7();
  root->CreateD3DLVertex(-fh, fh, -fh, 0, 0, 0, 0, QuadVertices(0));
  root->CreateD3DLVertex(fh, fh, -fh, 0, 0, 1, 0, QuadVertices(1));
  root->CreateD3DLVertex(-fh, -fh, -fh, 0, 0, 0, 1, QuadVertices(2));
  root->CreateD3DLVertex(fh, -fh, -fh, 0, 0, 1, 1, QuadVertices(3));
  // Set last: a set-up that raises earlier leaves the flag as it was.
  is_ACTIVE_ = rt::True;
}

// Lit, additive, with a material per particle. Blends are not saved: they stay ONE / ONE.
void cKorva_Particle::Update_Style0(korva_DX7& KVX) {
  D3DMATRIX savedView{};
  bool viewSaved = false;
  RunPass(
      [&] {
        KVX.D3D_DEV()->SetTexture(0, pTexture_);
        Enable_AdditiveBlend(KVX);
        KVX.D3D_DEV()->SetRenderState(RS_LIGHTING, 1);
        KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, 0);
        KVX.D3D_DEV()->SetRenderState(RS_SRCBLEND, BLEND_ONE);
        KVX.D3D_DEV()->SetRenderState(RS_DESTBLEND, BLEND_ONE);
        KVX.D3D_DEV()->GetTransform(dx::D3DTRANSFORMSTATE_VIEW, savedView);
        viewSaved = true;
        KVX.D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, ViewIdentity);
        KVX.D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, ViewIdentity);
        KVX.D3D_DEV()->SetTexture(0, pTexture_);
        // Raised before use and held at 12: the first particle takes entry 2, the eleventh and all
        // later ones entry 12. It starts over at each pass, so a particle keeps its colour from
        // frame to frame.
        int32_t k = 1;
        D3DVECTOR p{};
        const int16_t last = LastIndex(Num_PARTICLE_);
        for (int32_t i = 0; i <= last; ++i) {
          Particle_Flake& f = DriftFlakes(i);
          // A whole degree from 0 to 359, within the tables. It is drawn anew at each step, so a
          // particle wanders instead of keeping a heading.
          const int32_t A = static_cast<int32_t>(rt::Int(double(Rnd()) * 360.0));
          if (f.Age <= DriftMaxAge) {
            // y and z both take the sine: they always change by the same amount.
            const float t = StoreSingle(2.0 * Rnd());
            f.Position = {StoreSingle(f.Position.x + double(t) * CosTable(A)),
                          StoreSingle(f.Position.y + double(t) * SinTable(A)),
                          StoreSingle(f.Position.z + double(t) * SinTable(A))};
            // Here Velocity.z is a rate of ageing, not a movement: from 0 to 4/3 per step. At a
            // rate of 1, a particle of age 0 lasts about 500 steps.
            f.Age = StoreSingle(double(f.Age) + f.Velocity.z);
          } else {
            f.Position = EmitterPosition;
            f.Size = 1;
            // A restart begins at an age of up to 50, which keeps lifetimes staggered.
            f.Age = StoreSingle(double(Rnd()) * 50.0);
            f.Velocity = DriftRate();
          }
          k = std::clamp(k + 1, 1, 12);
          const RGB& o = Orange(k);
          f.R = o.r;
          f.G = o.g;
          f.B = o.b;
          const float a = StoreSingle(DriftMaxAge - rt::Div(f.Age, DriftMaxAge));
          const int32_t c = KVX.DX_7()->CreateColorRGBA(f.R, f.G, f.B, a);
          const D3DCOLORVALUE cv{f.R, f.G, f.B, a};
          KVX.D3D_DEV()->SetMaterial(KVX.Create_Material2(cv, cv));
          Transform_Coord(p, f.Position, savedView);
          BuildViewQuad(p, f.Size, c, c);
          DrawQuad(KVX);
        }
      },
      [&](bool failing) {
        // Unlike ViewPass, this closing has no early return: the engine's default material and
        // render states are applied after an error too.
        if (viewSaved) CloseStep(failing, [&] { KVX.D3D_DEV()->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, savedView); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, 1); });
        CloseStep(failing, [&] { KVX.CLearMATRIX(); });
        CloseStep(failing, [&] { KVX.USE_defaultMaterial(); });
        CloseStep(failing, [&] { KVX.USE_default_RENDERSTATE(); });
      });
}

}  // namespace korva
