#pragma once
// The particle records of the emitter styles. Plain records: the steps give each field its
// meaning per style.
#include "platform/dx/D3DTypes.hpp"

namespace korva {

// One spark of the point emitter.
struct Particle_Point {
  dx::D3DVECTOR Position;
  dx::D3DCOLORVALUE Colour;  // rewritten before each draw; also the draw's material colour
  float Decay = 0;           // life lost per step
  dx::D3DVECTOR Velocity;
  float Life = 0;  // below 0 the spark is reborn
};
static_assert(sizeof(Particle_Point) == 48);

// One explosion or fire particle.
struct Particle_Burst {
  float Life = 0, Fade = 0;
  float R = 0, G = 0, B = 0;
  float X = 0, Y = 0, Z = 0;
  float VX = 0, VY = 0, VZ = 0;
  float GX = 0, GY = 0, GZ = 0;  // added to the velocity by the explosion step only
};
static_assert(sizeof(Particle_Burst) == 56);

// One snow flake, smoke puff, fountain drop or drift particle.
struct Particle_Flake {
  dx::D3DVECTOR Position;
  dx::D3DVECTOR Velocity;
  dx::D3DVECTOR Acceleration;
  float Age = 0;
  float Size = 0;  // half the side of the drawn square
  float R = 0, G = 0, B = 0;
};
static_assert(sizeof(Particle_Flake) == 56);

}  // namespace korva
