#pragma once
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// A retained-mode material: specular and emissive colours and the specular power.
class Direct3DRMMaterial2 : public rt::Object {
 public:
  Direct3DRMMaterial2() = default;
  /// A material of those colours and specular power.
  Direct3DRMMaterial2(const D3DCOLORVALUE& specular, const D3DCOLORVALUE& emissive, float power)
      : specular_(specular), emissive_(emissive), power_(power) {}

  /// The specular colour.
  void GetSpecular(float& r, float& g, float& b) const {
    r = specular_.r;
    g = specular_.g;
    b = specular_.b;
  }
  /// The emissive colour.
  void GetEmissive(float& r, float& g, float& b) const {
    r = emissive_.r;
    g = emissive_.g;
    b = emissive_.b;
  }
  /// The specular power.
  float GetPower() const { return power_; }

 private:
  D3DCOLORVALUE specular_;
  D3DCOLORVALUE emissive_;
  float power_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
