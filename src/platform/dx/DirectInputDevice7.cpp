/*
 * Delivers keyboard or mouse state from win::TheInput once the set-up calls have been made in
 * order: data format, then Acquire, then reads. Mouse motion is the difference between the input's
 * running totals and a baseline that Acquire starts and every successful mouse read moves forward.
 * Faults set in ThePlatformState can make acquiring or reading fail.
 */
#include "platform/dx/DirectInputDevice7.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/Input.hpp"
#include "platform/win/Backend.hpp"

namespace korva::dx {

void DirectInputDevice7::SetCommonDataFormat(int32_t format) {
  if (format != static_cast<int32_t>(kind_)) rt::RaisePlatform(DIERR_INVALIDPARAM);
  format_ = format;
}

void DirectInputDevice7::SetCooperativeLevel(win::HWND hwnd, int32_t flags) {
  // Exactly one of exclusive / non-exclusive and one of foreground / background.
  bool excl = flags & DISCL_EXCLUSIVE, nonExcl = flags & DISCL_NONEXCLUSIVE;
  bool fg = flags & DISCL_FOREGROUND, bg = flags & DISCL_BACKGROUND;
  // Equality rejects both bad cases of a pair at once: neither flag given, or both.
  if (excl == nonExcl || fg == bg) rt::RaisePlatform(DIERR_INVALIDPARAM);
  level_ = flags;
  levelWindow_ = hwnd;
}

void DirectInputDevice7::Acquire() {
  if (int32_t f = ThePlatformState().faults.inputAcquire) rt::RaisePlatform(f);
  if (!format_) rt::RaisePlatform(DIERR_INVALIDPARAM);
  // A repeated Acquire keeps the old baseline, so motion not yet read is not lost.
  if (acquired_) return;
  acquired_ = true;
  const auto& in = win::TheInput();
  lastX_ = in.MotionX();
  lastY_ = in.MotionY();
  lastZ_ = in.MotionZ();
}

void DirectInputDevice7::Unacquire() { acquired_ = false; }

void DirectInputDevice7::CheckReadable(Kind wanted) const {
  // The order decides which error wins: wrong device or format, then lost input, then not
  // acquired.
  if (kind_ != wanted || format_ != static_cast<int32_t>(wanted)) rt::RaisePlatform(DIERR_INVALIDPARAM);
  const auto& faults = ThePlatformState().faults;
  if (faults.inputLost) rt::RaisePlatform(DIERR_INPUTLOST);
  if (faults.inputNotAcquired || !acquired_) rt::RaisePlatform(DIERR_NOTACQUIRED);
}

void DirectInputDevice7::GetDeviceStateKeyboard(DIKEYBOARDSTATE& state) {
  CheckReadable(Keyboard);
  win::BackendPump();
  win::TheInput().KeyBytes(state.key);
}

namespace {
// Clamps instead of wrapping: a difference of 3000000000 becomes 2147483647.
int32_t Narrow(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

void DirectInputDevice7::GetDeviceStateMouse(DIMOUSESTATE& state) {
  CheckReadable(Mouse);
  win::BackendPump();
  const auto& in = win::TheInput();
  auto& script = ThePlatformState().mouseScript;
  if (!script.empty()) {
    state = script.front();
    script.pop_front();
  } else {
    state.x = Narrow(in.MotionX() - lastX_);
    state.y = Narrow(in.MotionY() - lastY_);
    state.z = Narrow(in.MotionZ() - lastZ_);
    for (int b = 0; b < 4; ++b) state.buttons[b] = in.ButtonDown(b) ? 0x80 : 0;
  }
  // Done after scripted reads too, so real motion made meanwhile does not surface when the script
  // runs out.
  lastX_ = in.MotionX();
  lastY_ = in.MotionY();
  lastZ_ = in.MotionZ();
}

}  // namespace korva::dx
