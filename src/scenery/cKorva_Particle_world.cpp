// The world-space styles of the emitter: point sparks, explosion and fire. Each particle is the
// default quad of INIT, scaled, turned about y towards the camera and placed by a world
// transform, drawn additively in one colour. A step moves and draws every particle in one loop;
// its closing also runs when the loop fails, so a failing Render leaves no additive state.
#include <cmath>

#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"
#include "scenery/cKorva_Particle.hpp"
#include "scenery/cKorva_ParticlePass.hpp"

namespace korva {

using dx::D3DCOLORVALUE;
using dx::D3DMATERIAL7;
using dx::D3DVECTOR;
using rt::Rnd;
using rt::StoreSingle;
using namespace particle;

namespace {
// Sparks start one unit along +x from the emitter, both in Setup_POINT and at each rebirth in
// Update_POINT.
constexpr D3DVECTOR kPointBirthOffset{1, 0, 0};
}  // namespace

void cKorva_Particle::DrawQuad(korva_DX7& KVX) {
  KVX.D3D_DEV()->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_LVERTEX, QuadVertices, 4, 0);
}

// Sets the world transform first, then paints the shared quad, applies the material when one is
// given, and draws. The quad keeps its colour after the call, so the next particle has to repaint
// it. The callers put the particle's remaining life in the colour's alpha.
void cKorva_Particle::DrawWorldBillboard(korva_DX7& KVX, bool clearFirst, double sx, double sy, double sz, float x,
                                         float y, float z, const D3DCOLORVALUE& colour, const D3DMATERIAL7* material) {
  const rt::Variant yaw = KVX.CAM_angleBilBOARD();
  if (clearFirst) KVX.CLearMATRIX();
  // Only the yaw is non-zero, so a quad stays upright and turns about y alone, however the camera
  // is pitched.
  const rt::Variant zero(0.0);
  KVX.OBJECT_Scale_Rotate_MOV(rt::Variant(sx), rt::Variant(sy), rt::Variant(sz), zero, yaw, zero, rt::Variant(x),
                              rt::Variant(y), rt::Variant(z));
  const int32_t c = KVX.DX_7()->CreateColorRGBA(colour.r, colour.g, colour.b, colour.a);
  for (int32_t v = 0; v < 4; ++v) {
    QuadVertices(v).color = c;
    QuadVertices(v).specular = c;
  }
  if (material) KVX.D3D_DEV()->SetMaterial(*material);
  DrawQuad(KVX);
}

// Texture, additive blending, no lighting and no z-writes: the opening of the three steps.
void cKorva_Particle::OpenAdditivePass(korva_DX7& KVX) {
  KVX.D3D_DEV()->SetTexture(0, pTexture_);
  Enable_AdditiveBlend(KVX);
  KVX.D3D_DEV()->SetRenderState(RS_LIGHTING, 0);
  // The quads are drawn in index order, not sorted by depth; with z-writes on, a near quad could
  // hide parts of those drawn after it.
  KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, 0);
}

// Called at setup and at rebirth only, so moving the emitter leaves living particles on their path
// until their next birth.
void cKorva_Particle::PlaceAtEmitter(Particle_Burst& p) const {
  p.X = EmitterPosition.x;
  p.Y = EmitterPosition.y;
  p.Z = EmitterPosition.z;
}

void cKorva_Particle::TakeColour(Particle_Burst& p, int32_t k) const {
  const RGB& o = Orange(k);
  p.R = o.r;
  p.G = o.g;
  p.B = o.b;
}

// --- point emitter ---------------------------------------------------------------------------

void cKorva_Particle::Setup_POINT() {
  // The spark array counts from 1 and grows by one element per round, keeping those already
  // filled. Update_POINT walks the same range, so a raised particle count needs this setup again
  // before the next step.
  for (int32_t i = 1; i <= Num_PARTICLE_; ++i) {
    ResizeKeeping(PointParticles, 1, i);
    Particle_Point& p = PointParticles(i);
    p.Decay = Rnd();
    p.Velocity.x = StoreSingle(2.0 * Rnd());
    p.Velocity.y = Rnd();
    p.Velocity.z = StoreSingle(1.5 * Rnd());
    // Life and Decay are drawn independently: Life 0.5 with Decay 0.2 goes 0.3, 0.1, -0.1, so that
    // spark is reborn in its third step.
    p.Life = Rnd();
    p.Position = V_Add(EmitterPosition, kPointBirthOffset);
  }
}

// A spark is drawn after it moved: a reborn one shows its birth point in the step of its birth.
void cKorva_Particle::Update_POINT(korva_DX7& KVX) {
  RunPass(
      [&] {
        OpenAdditivePass(KVX);
        int32_t c = 0;
        const int16_t n = Num_PARTICLE_;
        for (int32_t i = 1; i <= n; ++i) {
          // c follows the particle index up to 359 and then restarts at 0, so particle 360 has c 0
          // and 361 has 1. It only feeds the y velocity at rebirth: particle 1 gets sin(1), about
          // 0.84, whenever it is reborn.
          if (++c > 359) c = 0;
          Particle_Point& p = PointParticles(i);
          p.Position = V_Add(p.Position, p.Velocity);
          p.Life = StoreSingle(double(p.Life) - p.Decay);
          if (p.Life < 0) {
            p.Position = V_Add(EmitterPosition, kPointBirthOffset);
            p.Decay = StoreSingle(std::fabs(10.0 * Rnd()) / 10.0);
            // One draw feeds both x and z, so the two stay tied to each other. A draw of 0.5 gives
            // v 3.5, x velocity cos(0.875), about 0.64, and z velocity sin(1.75), about 0.98.
            const double v = 9.0 * Rnd() - 1.0;
            p.Velocity = {StoreSingle(std::cos(v / 4.0)), StoreSingle(std::sin(double(c))),
                          StoreSingle(std::sin(v / 2.0))};
            p.Life = StoreSingle(Rnd() * 0.5);
          }
          const RGB& o = Orange(1);
          p.Colour = {o.r, o.g, o.b, p.Life};
          const D3DMATERIAL7 m = KVX.Create_Material2(p.Colour, p.Colour);
          const double s = PARTICLE_SIZE_;
          DrawWorldBillboard(KVX, true, s, s, s, p.Position.x, p.Position.y, p.Position.z, p.Colour, &m);
        }
      },
      [&](bool failing) {
        CloseStep(failing, [&] { KVX.CLearMATRIX(); });
        CloseStep(failing, [&] { KVX.USE_defaultMaterial(); });
        CloseStep(failing, [&] { KVX.USE_default_RENDERSTATE(); });
        // Comes after the default render states, so z-writes end up on whatever those defaults
        // set.
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, kTrue); });
      });
}

// --- explosion -------------------------------------------------------------------------------

namespace {
float ExplosionFade() { return StoreSingle(double(Rnd()) * 100.0 / 1000.0 + 0.003); }
float FireFade() { return StoreSingle(double(Rnd()) * 100.0 / 7500.0 + 0.0075); }
}  // namespace

void cKorva_Particle::Setup_EXPLOSION() {
  // Explosion and fire share this zero-based array, so changing between them needs the matching
  // setup first.
  BurstParticles.ReDim(0, LastIndex(Num_PARTICLE_));
  for (int32_t i = 0; i <= BurstParticles.UBound(); ++i) {
    Particle_Burst& p = BurstParticles(i);
    p.Life = 1;
    p.Fade = ExplosionFade();
    p.VX = StoreSingle((50.0 * Rnd() - 26.0) * 10.0);
    p.VY = StoreSingle((50.0 * Rnd() - 26.0) * 10.0);
    p.VZ = StoreSingle((50.0 * Rnd() - 26.0) * 10.0);
    p.GX = 0;
    p.GY = 0.1f;
    p.GZ = 0;
    PlaceAtEmitter(p);
    BurstSpeedDivisor = 0.4f;
  }
}

// A particle is drawn before it moves; its colour cycles with its index, the same at every call.
void cKorva_Particle::Update_EXPLOSION(korva_DX7& KVX) {
  // Read before the pass opens, because OpenAdditivePass enables its own blending; the closing
  // writes these two values back.
  const int32_t src = KVX.D3D_DEV()->GetRenderState(RS_SRCBLEND);
  const int32_t dest = KVX.D3D_DEV()->GetRenderState(RS_DESTBLEND);
  RunPass(
      [&] {
        int32_t k = 1;
        OpenAdditivePass(KVX);
        const int16_t last = LastIndex(Num_PARTICLE_);
        for (int32_t i = 0; i <= last; ++i) {
          Particle_Burst& p = BurstParticles(i);
          // The increment comes before the use, so particle 0 takes colour 2, particle 10 takes 12
          // and particle 11 wraps to 1.
          if (++k > 12) k = 1;
          TakeColour(p, k);
          const double s = PARTICLE_SIZE_;
          DrawWorldBillboard(KVX, false, s, s, s, p.X, p.Y, p.Z, {p.R, p.G, p.B, p.Life}, nullptr);
          // With BurstSpeedDivisor 0.4 this is about 400, so a velocity of -260 moves a particle
          // by -0.65 in a step. A larger divisor slows the burst, and 0 makes rt::Div raise.
          const double d = 1000.0 * BurstSpeedDivisor;
          p.X = StoreSingle(p.X + rt::Div(p.VX, d));
          p.Y = StoreSingle(p.Y + rt::Div(p.VY, d));
          p.Z = StoreSingle(p.Z + rt::Div(p.VZ, d));
          p.VX = StoreSingle(double(p.VX) + p.GX);
          p.VY = StoreSingle(double(p.VY) + p.GY);
          p.VZ = StoreSingle(double(p.VZ) + p.GZ);
          p.Life = StoreSingle(double(p.Life) - p.Fade);
          if (p.Life < 0) {
            p.Life = 1;
            p.Fade = ExplosionFade();
            PlaceAtEmitter(p);
            p.VX = StoreSingle(60.0 * Rnd() - 32.0);
            p.VY = StoreSingle(60.0 * Rnd() - 32.0);
            p.VZ = StoreSingle(60.0 * Rnd() - 32.0);
          }
        }
      },
      [&](bool failing) {
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, kTrue); });
        CloseStep(failing, [&] { KVX.CLearMATRIX(); });
        CloseStep(failing, [&] { KVX.USE_defaultMaterial(); });
        // These states are set one by one to fixed values; only the blend factors return to what
        // they were before the step.
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ALPHABLENDENABLE, 0); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_LIGHTING, kTrue); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, kTrue); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_DITHERENABLE, kTrue); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_SRCBLEND, src); });
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_DESTBLEND, dest); });
      });
}

// --- fire ------------------------------------------------------------------------------------

void cKorva_Particle::Setup_FIRE() {
  BurstParticles.ReDim(0, LastIndex(Num_PARTICLE_));
  for (int32_t i = 0; i <= BurstParticles.UBound(); ++i) {
    Particle_Burst& p = BurstParticles(i);
    p.Life = 1;
    p.Fade = FireFade();
    const double speed = 25.0 * Rnd();
    const double angle = 360.0 * Rnd();
    p.GX = 0;
    p.GY = StoreSingle(-(3.0 * Rnd() + 2.0));
    p.GZ = 0;
    // speed is the length of the velocity in the x-y plane; the z part reaches at most half of it
    // either way.
    p.VX = StoreSingle(std::sin(angle) * speed);
    p.VY = StoreSingle(std::cos(angle) * speed);
    p.VZ = StoreSingle(speed * (10.0 * Rnd() - 5.0) / 10.0);
    PlaceAtEmitter(p);
    BurstSpeedDivisor = 0.4f;
  }
}

// Large quads, twice as wide as high, moved by a tenth of their velocity (no acceleration).
// Each particle picks the colour of the next one; particle 0 always takes entry 1.
void cKorva_Particle::Update_FIRE(korva_DX7& KVX) {
  RunPass(
      [&] {
        int32_t k = 1;
        OpenAdditivePass(KVX);
        // These follow OpenAdditivePass so that they win over the factors of its blend setup. With
        // ONE and ONE the blend adds the quad without weighing it by alpha.
        KVX.D3D_DEV()->SetRenderState(RS_SRCBLEND, BLEND_ONE);
        KVX.D3D_DEV()->SetRenderState(RS_DESTBLEND, BLEND_ONE);
        const int16_t last = LastIndex(Num_PARTICLE_);
        for (int32_t i = 0; i <= last; ++i) {
          Particle_Burst& p = BurstParticles(i);
          k = std::clamp(k, 1, 12);
          TakeColour(p, k);
          const double s = PARTICLE_SIZE_;
          DrawWorldBillboard(KVX, true, 8.0 * s, 4.0 * s, 8.0 * s, p.X, p.Y, p.Z, {p.R, p.G, p.B, p.Life}, nullptr);
          p.X = StoreSingle(p.X + p.VX / 10.0);
          p.Y = StoreSingle(p.Y + p.VY / 10.0);
          p.Z = StoreSingle(p.Z + p.VZ / 10.0);
          p.Life = StoreSingle(double(p.Life) - p.Fade);
          if (p.Life < 0) {
            p.Life = 1;
            p.Fade = FireFade();
            PlaceAtEmitter(p);
            // Reseeds before the new velocity is drawn; the new fade just above still comes from
            // the earlier sequence.
            rt::Randomize();
            const double speed = 5.0 * Rnd() + 1.0;
            const double angle = 360.0 * Rnd();
            p.VX = StoreSingle(std::sin(angle) * speed);
            p.VY = StoreSingle(std::cos(angle) * speed);
            p.VZ = StoreSingle((10.0 * Rnd() - 5.0) / 5.0);
          }
          // Drawn anew for each particle in each step, so a flame's colour flickers. A draw of 0.5
          // gives 7.
          k = static_cast<int32_t>(rt::Int(12.0 * Rnd())) + 1;
        }
      },
      [&](bool failing) {
        CloseStep(failing, [&] { KVX.D3D_DEV()->SetRenderState(RS_ZWRITEENABLE, kTrue); });
        CloseStep(failing, [&] { KVX.CLearMATRIX(); });
        CloseStep(failing, [&] { KVX.USE_defaultMaterial(); });
        CloseStep(failing, [&] { KVX.USE_default_RENDERSTATE(); });
      });
}

}  // namespace korva
