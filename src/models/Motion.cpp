/*
 * Converts the callers' variants to single-precision gravity and velocity and stores them, without
 * applying either.
 */
#include "models/Motion.hpp"

#include "math/GLOB.hpp"

namespace korva {

void Motion::SetGravity(const rt::Variant& Gravity) { Gravity_ = Gravity.ToSingle(); }

void Motion::SetVelocity(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  Velocity_ = GLOB::MakeVec3V(X, Y, z);
}

}  // namespace korva
