#pragma once
// The clipboard of one thread's machine.
#include <cstdint>
#include <map>

#include "platform/win/Clipboard.hpp"

namespace korva::win {

struct ClipboardState {
  bool open = false;
  HWND owner = 0;
  std::map<uint32_t, int32_t> data;
  ClipboardControl control;

  // Deletes the bitmaps it holds and forgets them.
  void Clear();
};

// The calling thread's clipboard.
ClipboardState& TheClipboardState();

}  // namespace korva::win
