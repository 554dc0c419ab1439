#pragma once
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

// A retained-mode material: specular and emissive colours and the specular power.
class Direct3DRMMaterial2 : public rt::Object {
 public:
  Direct3DRMMaterial2() = default;
  Direct3DRMMaterial2(const D3DCOLORVALUE& specular, const D3DCOLORVALUE& emissive, float power)
      : specular_(specular), emissive_(emissive), power_(power) {}

  void GetSpecular(float& r, float& g, float& b) const {
    r = specular_.r;
    g = specular_.g;
    b = specular_.b;
  }
  void GetEmissive(float& r, float& g, float& b) const {
    r = emissive_.r;
    g = emissive_.g;
    b = emissive_.b;
  }
  float GetPower() const { return power_; }

 private:
  D3DCOLORVALUE specular_;
  D3DCOLORVALUE emissive_;
  float power_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
