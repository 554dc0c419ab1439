#pragma once
// The particle records of the emitter styles. Plain records: the steps give each field its
// meaning per style.
#include "platform/dx/D3DTypes.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// One spark of the point emitter.
struct Particle_Point {
  /// Where the spark is.
  dx::D3DVECTOR Position;
  dx::D3DCOLORVALUE Colour;  ///< rewritten before each draw; also the draw's material colour
  float Decay = 0;           ///< life lost per step
  /// Distance moved per step.
  dx::D3DVECTOR Velocity;
  float Life = 0;  ///< below 0 the spark is reborn
};
static_assert(sizeof(Particle_Point) == 48);

/// One explosion or fire particle.
struct Particle_Burst {
  /// Life left and life lost per step.
  ///@{
  float Life = 0, Fade = 0;
  ///@}
  /// Colour.
  ///@{
  float R = 0, G = 0, B = 0;
  ///@}
  /// Position.
  ///@{
  float X = 0, Y = 0, Z = 0;
  ///@}
  /// Distance moved per step.
  ///@{
  float VX = 0, VY = 0, VZ = 0;
  ///@}
  /// Added to the velocity by the explosion step only.
  ///@{
  float GX = 0, GY = 0, GZ = 0;
  ///@}
};
static_assert(sizeof(Particle_Burst) == 56);

/// One snow flake, smoke puff, fountain drop or drift particle.
struct Particle_Flake {
  /// Where the particle is.
  dx::D3DVECTOR Position;
  /// Distance moved per step.
  dx::D3DVECTOR Velocity;
  /// Added to the velocity per step.
  dx::D3DVECTOR Acceleration;
  /// Steps since birth.
  float Age = 0;
  float Size = 0;  ///< half the side of the drawn square
  /// Colour.
  ///@{
  float R = 0, G = 0, B = 0;
  ///@}
};
static_assert(sizeof(Particle_Flake) == 56);

}  // namespace korva
#pragma GCC visibility pop
