/*
 * Reads keyboard, mouse and cursor by polling: each call fetches a fresh state into a member
 * buffer and returns one value from it. Two successive calls may thus see different moments, and
 * the DirectInput devices must be set up beforehand.
 */
#include "engine/korva_DX7.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/Input.hpp"

namespace korva {

rt::Boolean korva_DX7::GetKEY(int32_t Key) {
  Dinput_DEV_->GetDeviceStateKeyboard(KeyboardState);
  // The unsigned cast catches negative keys as well: -1 becomes 4294967295 and is refused.
  if (static_cast<uint32_t>(Key) >= 256) rt::Raise(rt::errSubscript);
  return rt::ToBoolean(KeyboardState.key[Key] != 0);
}

rt::Boolean korva_DX7::GetKEY_API(int32_t Key) { return rt::ToBoolean(win::GetAsyncKeyState(Key) != 0); }

rt::Variant korva_DX7::Mouse_X() const {
  MouseDevice->GetDeviceStateMouse(MouseState);
  return rt::Variant(MouseState.x);
}

rt::Variant korva_DX7::Mouse_Y() const {
  MouseDevice->GetDeviceStateMouse(MouseState);
  return rt::Variant(MouseState.y);
}

rt::Variant korva_DX7::Mouse_Z() const {
  MouseDevice->GetDeviceStateMouse(MouseState);
  return rt::Variant(MouseState.z);
}

rt::Variant korva_DX7::MOUSE_Cursor_API_X() const {
  win::GetCursorPos(CursorPoint);
  return rt::Variant(CursorPoint.x);
}

rt::Variant korva_DX7::MOUSE_Cursor_API_Y() const {
  win::GetCursorPos(CursorPoint);
  return rt::Variant(CursorPoint.y);
}

rt::Boolean korva_DX7::Mousse_PressedButton(int32_t BUTT) {
  MouseDevice->GetDeviceStateMouse(MouseState);
  // Buttons 0 to 3 are valid; the state has already been refreshed when a bad number raises.
  if (static_cast<uint32_t>(BUTT) >= 4) rt::Raise(rt::errSubscript);
  return rt::ToBoolean(MouseState.buttons[BUTT] != 0);
}

}  // namespace korva
