#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::win {

/// Handles of the Windows stand-in are 32-bit values, as the automation layer passes them.
///@{
using HWND = int32_t;
using HDC = int32_t;
using HGDIOBJ = int32_t;
using HBITMAP = int32_t;
using HPALETTE = int32_t;
///@}

/// A rectangle in pixels; Right and Bottom lie just outside it.
struct RECT {
  /// The four edges.
  ///@{
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  ///@}
};
static_assert(sizeof(RECT) == 16);

/// A point in pixels.
struct POINTAPI {
  /// The coordinates.
  ///@{
  int32_t x = 0, y = 0;
  ///@}
};

}  // namespace korva::win
#pragma GCC visibility pop
