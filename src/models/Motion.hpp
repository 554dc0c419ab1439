#pragma once
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

namespace korva {

/// Companion of a Mesh: motion values stored for callers; no motion behaviour exists.
class Motion : public rt::Object {
 public:
  /// Stored only.
  void EnableMotion(rt::Boolean OnOff) { Enabled_ = OnOff; }
  /// Stored only; a non-numeric Gravity raises 13.
  void SetGravity(const rt::Variant& Gravity);
  /// Stored only; a non-numeric argument raises 13.
  void SetVelocity(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Internal: receives the mesh's slot number and stores nothing.
  void AttachToMesh(const rt::Variant& MeshIndex) { (void)MeshIndex; }

 private:
  friend struct MeshTestAccess;
  rt::Boolean Enabled_ = rt::False;
  float Gravity_ = 0;
  dx::D3DVECTOR Velocity_;
};

}  // namespace korva
