#pragma once
#include <string>

#include "platform/dx/DirectInputDevice7.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// DirectInput: devices by GUID string ("GUID_SysKeyboard", "GUID_SysMouse").
class DirectInput7 : public rt::Object {
 public:
  /// Any other string raises DIERR_DEVICENOTREG.
  rt::Ref<DirectInputDevice7> CreateDevice(const std::string& guid);
};

}  // namespace korva::dx
#pragma GCC visibility pop
