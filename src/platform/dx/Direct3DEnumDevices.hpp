#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// Enumeration of the 3D devices (GetDevicesEnum of Direct3D), 1-based: the software device
/// always, then the hardware device when the environment enables it.
class Direct3DEnumDevices : public rt::Object {
 public:
  /// One device as listed.
  struct Device {
    /// Its description, name and GUID (brace form).
    ///@{
    std::string description;
    std::string name;
    std::string guid;  // brace form
    ///@}
  };
  /// Made by Direct3D7::GetDevicesEnum.
  explicit Direct3DEnumDevices(std::vector<Device> devices) : devices_(std::move(devices)) {}

  /// The number of devices.
  int32_t GetCount() const { return static_cast<int32_t>(devices_.size()); }
  /// Device index's description, name and GUID; an index outside 1 .. GetCount raises DDERR_INVALIDPARAMS.
  ///@{
  std::string GetDescription(int32_t index) const;
  std::string GetName(int32_t index) const;
  std::string GetGuid(int32_t index) const;
  ///@}
  /// The device's capabilities (the same for the hardware and the emulation record).
  void GetDesc(int32_t index, D3DDEVICEDESC7& hwDesc, D3DDEVICEDESC7& helDesc) const;

 private:
  const Device& At(int32_t index) const;
  std::vector<Device> devices_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
