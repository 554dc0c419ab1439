/*
 * Turns 1-based indices into copies of a device's strings through one shared range check, and
 * answers capability queries from the platform state instead of the list.
 */
#include "platform/dx/Direct3DEnumDevices.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

const Direct3DEnumDevices::Device& Direct3DEnumDevices::At(int32_t index) const {
  // Index 1 is element 0; an empty list refuses every index.
  if (index < 1 || index > GetCount()) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  return devices_[static_cast<size_t>(index - 1)];
}

std::string Direct3DEnumDevices::GetDescription(int32_t index) const { return At(index).description; }
std::string Direct3DEnumDevices::GetName(int32_t index) const { return At(index).name; }
std::string Direct3DEnumDevices::GetGuid(int32_t index) const { return At(index).guid; }

void Direct3DEnumDevices::GetDesc(int32_t index, D3DDEVICEDESC7& hwDesc, D3DDEVICEDESC7& helDesc) const {
  // Called only for its range check: the capabilities don't depend on which device is asked.
  At(index);
  const auto& st = ThePlatformState();
  hwDesc = st.deviceCaps ? *st.deviceCaps : Platform::DefaultDeviceCaps();
  helDesc = hwDesc;
}

}  // namespace korva::dx
