#pragma once
#include <cstdint>
#include <vector>

#include "platform/dx/DDTypes.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// Enumeration of the display modes (GetDisplayModesEnum of DirectDraw), 1-based.
class DirectDrawEnumModes : public rt::Object {
 public:
  /// Made by DirectDraw7::GetDisplayModesEnum.
  explicit DirectDrawEnumModes(std::vector<DDSURFACEDESC2> modes) : modes_(std::move(modes)) {}

  /// The number of modes.
  int32_t GetCount() const { return static_cast<int32_t>(modes_.size()); }
  /// desc receives width, height, pitch, refresh rate and the RGB pixel format of mode `index`.
  void GetItem(int32_t index, DDSURFACEDESC2& desc) const;

 private:
  std::vector<DDSURFACEDESC2> modes_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
