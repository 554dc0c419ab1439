#pragma once
#include <cstdint>

#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::win {

/// Virtual keys used by the stand-in itself (mouse buttons and the generic modifiers).
///@{
inline constexpr int32_t VK_LBUTTON = 0x01;
inline constexpr int32_t VK_RBUTTON = 0x02;
inline constexpr int32_t VK_MBUTTON = 0x04;
inline constexpr int32_t VK_XBUTTON1 = 0x05;
inline constexpr int32_t VK_SHIFT = 0x10;
inline constexpr int32_t VK_CONTROL = 0x11;
inline constexpr int32_t VK_MENU = 0x12;
inline constexpr int32_t VK_ESCAPE = 0x1B;
inline constexpr int32_t VK_SPACE = 0x20;
inline constexpr int32_t VK_LEFT = 0x25;
inline constexpr int32_t VK_UP = 0x26;
inline constexpr int32_t VK_RIGHT = 0x27;
inline constexpr int32_t VK_DOWN = 0x28;
inline constexpr int32_t VK_LSHIFT = 0xA0;
inline constexpr int32_t VK_RSHIFT = 0xA1;
inline constexpr int32_t VK_LCONTROL = 0xA2;
inline constexpr int32_t VK_RCONTROL = 0xA3;
inline constexpr int32_t VK_LMENU = 0xA4;
inline constexpr int32_t VK_RMENU = 0xA5;
///@}

/// The keyboard, mouse and cursor of the calling thread's virtual machine. Input arrives only
/// through the Press/Release/Move calls (from the platform environment); nothing here reads the
/// real devices. One key press updates both views: the DirectInput key bytes and the
/// virtual-key state, through a fixed table between the two code sets.
class Input {
 public:
  // --- injection ---
  /// Presses or releases a key by its DirectInput code or its virtual-key code.
  ///@{
  void PressDIK(int32_t dik);
  void ReleaseDIK(int32_t dik);
  void PressVK(int32_t vk);
  void ReleaseVK(int32_t vk);
  ///@}
  /// Relative mouse motion (moves the cursor as well, kept on the screen).
  void MoveMouse(int32_t dx, int32_t dy, int32_t dz = 0);
  /// Buttons 0..3 (left, right, middle, fourth).
  void SetButton(int32_t button, bool down);

  // --- reads ---
  /// Whether a key is down, by DirectInput code or virtual-key code (false outside 0 .. 255).
  ///@{
  bool DIKDown(int32_t dik) const;
  bool VKDown(int32_t vk) const;
  ///@}
  /// 0x80 / 0 per DirectInput key code.
  void KeyBytes(uint8_t out[256]) const;
  /// Whether mouse button button (0 .. 3) is down.
  bool ButtonDown(int32_t button) const;
  /// Running totals of the motion since the environment started; devices take differences.
  ///@{
  int64_t MotionX() const { return totalX_; }
  int64_t MotionY() const { return totalY_; }
  int64_t MotionZ() const { return totalZ_; }
  ///@}

  /// Key state as GetAsyncKeyState answers it: 0x8000 while down, 0x0001 when pressed since
  /// the previous query of that key (cleared by the query); 0 outside 0..255.
  int16_t AsyncKeyState(int32_t vk);

  /// Virtual cursor in screen pixels.
  POINTAPI Cursor() const { return cursor_; }
  /// Moves the cursor (kept on the screen).
  void SetCursor(int32_t x, int32_t y);

  /// Releases every key and button, clears the motion totals and puts the cursor at (0, 0).
  void Reset();

  /// Code tables (0 when a code has no counterpart).
  ///@{
  static int32_t VKFromDIK(int32_t dik);
  static int32_t DIKFromVK(int32_t vk);
  ///@}

 private:
  void SetVK(int32_t vk, bool down);
  void SetDIK(int32_t dik, bool down);
  void UpdateGenericModifiers();

  bool dik_[256] = {};
  bool vk_[256] = {};
  bool vkPressed_[256] = {};
  bool buttons_[4] = {};
  int64_t totalX_ = 0, totalY_ = 0, totalZ_ = 0;
  POINTAPI cursor_{};
};

/// The calling thread's input.
Input& TheInput();

/// user32 services over the virtual input.
int16_t GetAsyncKeyState(int32_t vk);
/// Nonzero on success (always).
int32_t GetCursorPos(POINTAPI& p);
/// Moves only the virtual cursor (clamped to the screen); creates no mouse motion.
int32_t SetCursorPos(int32_t x, int32_t y);

}  // namespace korva::win
#pragma GCC visibility pop
