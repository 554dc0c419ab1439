#pragma once
// The real machine through SDL2: each virtual window is a real window showing what is
// presented into it, full-screen modes take the whole screen (scaled when the display cannot
// switch), real keys, mouse motion, buttons and wheel reach the virtual DirectInput devices
// while a window of ours has the focus, the cursor follows and is warped by SetCursorPos, the
// clock is the real one and message boxes are real ones.
#include <memory>
#include <string>

#include "platform/win/Backend.hpp"

namespace korva::win {

// A new SDL backend, or null with `why` filled when no display can be opened.
std::unique_ptr<Backend> MakeSdlBackend(std::string& why);

// The SDL window id of a virtual window of the calling thread's SDL backend (0 when there is
// no such backend or window).
uint32_t SdlWindowId(HWND handle);

// The DirectInput key code of an SDL scan code (0 when the key has none).
int32_t DikFromSdlScancode(int32_t scancode);

}  // namespace korva::win
