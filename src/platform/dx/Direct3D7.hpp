#pragma once
#include <cstdint>
#include <string>

#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/dx/Direct3DEnumDevices.hpp"
#include "platform/dx/Direct3DEnumPixelFormats.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

class DirectDraw7;

/// Device names: the literal interface names, and the brace-form GUID strings the device
/// enumeration gives (both name the same device).
///@{
inline constexpr const char* kRGBDeviceName = "IID_IDirect3DRGBDevice";
inline constexpr const char* kHALDeviceName = "IID_IDirect3DHALDevice";
inline constexpr const char* kRGBDeviceGuid = "{4B4F5256-0D3D-4001-8000-524742444556}";
inline constexpr const char* kHALDeviceGuid = "{4B4F5256-0D3D-4002-8000-48414C444556}";
///@}

/// The Direct3D object of a DirectDraw object.
class Direct3D7 : public rt::Object {
 public:
  Direct3D7() = default;

  /// The 3D devices: the software one, then the hardware one when enabled.
  rt::Ref<Direct3DEnumDevices> GetDevicesEnum();
  /// Z16, Z32 (DDPF_ZBUFFER), Z24S8 (DDPF_ZBUFFER | DDPF_STENCILBUFFER). Answers for both
  /// device names and both GUIDs whether or not the hardware device is enabled; any other
  /// string raises DDERR_INVALIDPARAMS.
  rt::Ref<Direct3DEnumPixelFormats> GetEnumZBufferFormats(const std::string& guid);
  /// The device named by guid (a name or an enumerated GUID) drawing on `surface` and its
  /// attached z-buffer. Raises when the device does not exist (the hardware device unless
  /// enabled), when creation is made to fail, or when the surface cannot be drawn on.
  rt::Ref<Direct3DDevice7> CreateDevice(const std::string& guid, const rt::Ref<DirectDrawSurface7>& surface);

  /// 0 software, 1 hardware, -1 unknown (names and GUIDs).
  static int32_t DeviceKind(const std::string& guid);
};

}  // namespace korva::dx
#pragma GCC visibility pop
