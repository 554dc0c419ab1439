#pragma once
#include <cstdint>

#include "platform/dx/DITypes.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// The system keyboard or the system mouse of the virtual input (win::Input). A device
/// delivers state only while acquired; mouse motion accumulates from one read to the next.
class DirectInputDevice7 : public rt::Object {
 public:
  /// The system keyboard or the system mouse.
  enum Kind : int32_t { Keyboard = 1, Mouse = 2 };
  /// Made by DirectInput7::CreateDevice.
  explicit DirectInputDevice7(Kind kind) : kind_(kind) {}

  /// 1 keyboard, 2 mouse; must match the device (else DIERR_INVALIDPARAM).
  void SetCommonDataFormat(int32_t format);
  /// Records the level and its window; DIERR_INVALIDPARAM unless the flags name exactly one of
  /// exclusive and non-exclusive and one of foreground and background.
  void SetCooperativeLevel(win::HWND hwnd, int32_t flags);
  /// Needs the data format set first.
  void Acquire();
  /// Stops the device delivering state.
  void Unacquire();
  /// Not acquired → DIERR_NOTACQUIRED; input lost (injected) → DIERR_INPUTLOST.
  void GetDeviceStateKeyboard(DIKEYBOARDSTATE& state);
  /// x, y, z: motion since the previous read of this device (reset by the read); 0x80 per
  /// button held. While the environment has scripted mouse reads, each read takes the next
  /// of them instead (and still resets the motion).
  void GetDeviceStateMouse(DIMOUSESTATE& state);

  // --- platform side ---
  /// The device's kind and whether it is acquired.
  ///@{
  Kind DeviceKind() const { return kind_; }
  bool Acquired() const { return acquired_; }
  ///@}
  /// What set-up gave: the data format (0 before SetCommonDataFormat), the cooperative level
  /// and its window (0 before SetCooperativeLevel).
  ///@{
  int32_t DataFormat() const { return format_; }
  int32_t CooperativeLevel() const { return level_; }
  win::HWND CooperativeWindow() const { return levelWindow_; }
  ///@}

 private:
  void CheckReadable(Kind wanted) const;

  Kind kind_;
  int32_t format_ = 0;
  int32_t level_ = 0;
  win::HWND levelWindow_ = 0;
  bool acquired_ = false;
  int64_t lastX_ = 0, lastY_ = 0, lastZ_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
