#pragma once
#include <cstdint>

#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// Clipper: limits blits to the primary surface to a window's rectangle.
class DirectDrawClipper : public rt::Object {
 public:
  /// The window whose rectangle clips (0: none).
  ///@{
  void SetHWnd(win::HWND hwnd) { hwnd_ = hwnd; }
  win::HWND GetHWnd() const { return hwnd_; }
  ///@}

 private:
  win::HWND hwnd_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
