#pragma once
#include <cstdint>
#include <vector>

#include "platform/dx/DDTypes.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// A 1-based list of pixel formats: the z-buffer formats of a device or its texture formats.
class Direct3DEnumPixelFormats : public rt::Object {
 public:
  /// Made by the Direct3D object and the device.
  explicit Direct3DEnumPixelFormats(std::vector<DDPIXELFORMAT> formats) : formats_(std::move(formats)) {}

  /// The number of formats.
  int32_t GetCount() const { return static_cast<int32_t>(formats_.size()); }
  /// Index outside 1..GetCount raises DDERR_INVALIDPARAMS.
  void GetItem(int32_t index, DDPIXELFORMAT& pf) const;

 private:
  std::vector<DDPIXELFORMAT> formats_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
