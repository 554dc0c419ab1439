/*
 * Creates input devices by exact, case-sensitive GUID name; an injected fault code is raised
 * before the name is even looked at.
 */
#include "platform/dx/DirectInput7.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

rt::Ref<DirectInputDevice7> DirectInput7::CreateDevice(const std::string& guid) {
  if (int32_t f = ThePlatformState().faults.inputCreateDevice) rt::RaisePlatform(f);
  if (guid == "GUID_SysKeyboard") return rt::New<DirectInputDevice7>(DirectInputDevice7::Keyboard);
  if (guid == "GUID_SysMouse") return rt::New<DirectInputDevice7>(DirectInputDevice7::Mouse);
  // This raise must not return, since no Ref is produced on this path.
  rt::RaisePlatform(DIERR_DEVICENOTREG);
}

}  // namespace korva::dx
