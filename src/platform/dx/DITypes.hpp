#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::dx {

// Records and constants of DirectInput 7.

/// Keyboard state: one byte per DirectInput key code, 0x80 while the key is down.
struct DIKEYBOARDSTATE {
  /// The key bytes, by DirectInput key code.
  uint8_t key[256] = {};
};
static_assert(sizeof(DIKEYBOARDSTATE) == 256);

/// Mouse state: relative motion since the previous read, then four button bytes (0x80 down).
struct DIMOUSESTATE {
  /// Motion in x, y and the wheel, and the four buttons.
  ///@{
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  uint8_t buttons[4] = {};
  ///@}
};
static_assert(sizeof(DIMOUSESTATE) == 16);

/// SetCommonDataFormat.
///@{
inline constexpr int32_t DIFORMAT_KEYBOARD = 1;
inline constexpr int32_t DIFORMAT_MOUSE = 2;
///@}

/// SetCooperativeLevel.
///@{
inline constexpr int32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr int32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr int32_t DISCL_FOREGROUND = 0x4;
inline constexpr int32_t DISCL_BACKGROUND = 0x8;
///@}

/// A few DirectInput key codes (the whole table lives in win::Input).
///@{
inline constexpr int32_t DIK_ESCAPE = 1;
inline constexpr int32_t DIK_RETURN = 28;
inline constexpr int32_t DIK_LCONTROL = 29;
inline constexpr int32_t DIK_A = 30;
inline constexpr int32_t DIK_LSHIFT = 42;
inline constexpr int32_t DIK_RSHIFT = 54;
inline constexpr int32_t DIK_LMENU = 56;
inline constexpr int32_t DIK_SPACE = 57;
inline constexpr int32_t DIK_F1 = 59;
inline constexpr int32_t DIK_RCONTROL = 157;
inline constexpr int32_t DIK_RMENU = 184;
inline constexpr int32_t DIK_HOME = 199;
inline constexpr int32_t DIK_UP = 200;
inline constexpr int32_t DIK_PRIOR = 201;
inline constexpr int32_t DIK_LEFT = 203;
inline constexpr int32_t DIK_RIGHT = 205;
inline constexpr int32_t DIK_END = 207;
inline constexpr int32_t DIK_DOWN = 208;
inline constexpr int32_t DIK_NEXT = 209;
///@}

}  // namespace korva::dx
#pragma GCC visibility pop
