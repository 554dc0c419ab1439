/*
 * Lists the 3D devices and depth formats and creates a device on a surface. DeviceKind turns the
 * caller's string into a number that the format query and CreateDevice both check first. The
 * shared platform state decides whether the hardware device is listed and can be created, and can
 * also force creation to fail.
 */
#include "platform/dx/Direct3D7.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

int32_t Direct3D7::DeviceKind(const std::string& guid) {
  // The match is exact and case-sensitive, so a GUID in lower case gives -1.
  if (guid == kRGBDeviceName || guid == kRGBDeviceGuid) return 0;
  if (guid == kHALDeviceName || guid == kHALDeviceGuid) return 1;
  return -1;
}

rt::Ref<Direct3DEnumDevices> Direct3D7::GetDevicesEnum() {
  std::vector<Direct3DEnumDevices::Device> list{{"Korva software rasterizer", "RGB Emulation", kRGBDeviceGuid}};
  if (ThePlatformState().hardwareDevice) list.push_back({"Korva hardware device", "Direct3D HAL", kHALDeviceGuid});
  return rt::New<Direct3DEnumDevices>(std::move(list));
}

rt::Ref<Direct3DEnumPixelFormats> Direct3D7::GetEnumZBufferFormats(const std::string& guid) {
  if (DeviceKind(guid) < 0) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  return rt::New<Direct3DEnumPixelFormats>(std::vector<DDPIXELFORMAT>{
      DescribePixelFormat(win::PixelFormat::Z16), DescribePixelFormat(win::PixelFormat::Z32),
      DescribePixelFormat(win::PixelFormat::Z24S8)});
}

rt::Ref<Direct3DDevice7> Direct3D7::CreateDevice(const std::string& guid, const rt::Ref<DirectDrawSurface7>& surface) {
  int32_t kind = DeviceKind(guid);
  const auto& st = ThePlatformState();
  if (kind < 0 || (kind == 1 && !st.hardwareDevice)) rt::RaisePlatform(D3DERR_INVALID_DEVICE);
  // A nonzero code set for this kind of device is raised as is, ahead of any surface check.
  if (int32_t f = kind == 1 ? st.faults.createDeviceHAL : st.faults.createDeviceRGB) rt::RaisePlatform(f);
  if (!surface) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  switch (surface->Format()) {
    case win::PixelFormat::RGB565:
    case win::PixelFormat::ARGB1555:
    case win::PixelFormat::ARGB4444:
    case win::PixelFormat::XRGB8888:
    case win::PixelFormat::ARGB8888: break;
    default: rt::RaisePlatform(DDERR_INVALIDPIXELFORMAT);
  }
  // Checked after the format, so a lost surface of an unsupported format reports
  // DDERR_INVALIDPIXELFORMAT.
  if (surface->Lost()) rt::RaisePlatform(DDERR_SURFACELOST);
  return rt::New<Direct3DDevice7>(kind, surface);
}

}  // namespace korva::dx
