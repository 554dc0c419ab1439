/*
 * Keeps a virtual keyboard, mouse and cursor whose state changes only through injected events.
 * Each event goes through SetDIK and SetVK, with the code tables translating between the two key
 * views, and key events then recompute the generic shift, control and menu keys from their left
 * and right ones. Mouse buttons live both in buttons_ and as virtual keys, so the paths that
 * change one also change the other. The free functions at the end serve the calling thread's
 * Input, and the two that read pump the backend first.
 */
#include "platform/win/Input.hpp"

#include <algorithm>

#include "platform/win/Desktop.hpp"
#include "platform/win/Backend.hpp"

namespace korva::win {

namespace {

// DirectInput key code → virtual key. Keys of one code set without a counterpart in the
// other (OEM-specific and Japanese keys) update one view only.
struct KeyPair {
  uint8_t dik;
  uint8_t vk;
};
// List each DirectInput code once: on a repeat, vkOf would take the last pair while dikOf keeps
// the first.
constexpr KeyPair kKeyTable[] = {
    {1, 0x1B},    // escape
    {2, '1'}, {3, '2'}, {4, '3'}, {5, '4'}, {6, '5'}, {7, '6'}, {8, '7'}, {9, '8'}, {10, '9'}, {11, '0'},
    {12, 0xBD},   // minus
    {13, 0xBB},   // equals
    {14, 0x08},   // back space
    {15, 0x09},   // tab
    {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'}, {23, 'I'}, {24, 'O'}, {25, 'P'},
    {26, 0xDB},   // [
    {27, 0xDD},   // ]
    {28, 0x0D},   // return
    {29, 0xA2},   // left control
    {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'}, {38, 'L'},
    {39, 0xBA},   // ;
    {40, 0xDE},   // '
    {41, 0xC0},   // `
    {42, 0xA0},   // left shift
    {43, 0xDC},   // backslash
    {44, 'Z'}, {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'},
    {51, 0xBC},   // ,
    {52, 0xBE},   // .
    {53, 0xBF},   // /
    {54, 0xA1},   // right shift
    {55, 0x6A},   // numpad *
    {56, 0xA4},   // left menu
    {57, 0x20},   // space
    {58, 0x14},   // caps lock
    {59, 0x70}, {60, 0x71}, {61, 0x72}, {62, 0x73}, {63, 0x74}, {64, 0x75}, {65, 0x76}, {66, 0x77}, {67, 0x78},
    {68, 0x79},   // F1..F10
    {69, 0x90},   // num lock
    {70, 0x91},   // scroll lock
    {71, 0x67}, {72, 0x68}, {73, 0x69},  // numpad 7 8 9
    {74, 0x6D},   // numpad -
    {75, 0x64}, {76, 0x65}, {77, 0x66},  // numpad 4 5 6
    {78, 0x6B},   // numpad +
    {79, 0x61}, {80, 0x62}, {81, 0x63},  // numpad 1 2 3
    {82, 0x60},   // numpad 0
    {83, 0x6E},   // numpad .
    {86, 0xE2},   // OEM 102
    {87, 0x7A}, {88, 0x7B},  // F11, F12
    {100, 0x7C}, {101, 0x7D}, {102, 0x7E},  // F13..F15
    {112, 0x15},  // kana
    {121, 0x1C},  // convert
    {123, 0x1D},  // no convert
    {148, 0x19},  // kanji
    {181, 0x6F},  // numpad /
    {183, 0x2C},  // sys rq / print screen
    {157, 0xA3},  // right control
    {184, 0xA5},  // right menu
    {197, 0x13},  // pause
    {199, 0x24},  // home
    {200, 0x26},  // up
    {201, 0x21},  // page up
    {203, 0x25},  // left
    {205, 0x27},  // right
    {207, 0x23},  // end
    {208, 0x28},  // down
    {209, 0x22},  // page down
    {210, 0x2D},  // insert
    {211, 0x2E},  // delete
    {219, 0x5B},  // left windows
    {220, 0x5C},  // right windows
    {221, 0x5D},  // apps
};

struct Tables {
  uint8_t vkOf[256] = {};
  uint8_t dikOf[256] = {};
  Tables() {
    for (const auto& k : kKeyTable) {
      vkOf[k.dik] = k.vk;
      if (!dikOf[k.vk]) dikOf[k.vk] = k.dik;
    }
    // The generic modifiers stand for their left keys.
    dikOf[VK_SHIFT] = 42;
    // The pairs above hold only the left and right modifiers, so without these lines the generic
    // codes would translate to 0.
    dikOf[VK_CONTROL] = 29;
    dikOf[VK_MENU] = 56;
  }
};
const Tables& KeyTables() {
  // Built on first use and constant afterwards, so all threads can share it.
  static const Tables t;
  return t;
}

bool InByte(int32_t v) { return v >= 0 && v <= 255; }

// Indexed like buttons_, which lets SetButton, PressVK and ReleaseVK keep both records of a button
// in step.
constexpr int32_t kButtonVK[4] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1};

}  // namespace

int32_t Input::VKFromDIK(int32_t dik) { return InByte(dik) ? KeyTables().vkOf[dik] : 0; }
int32_t Input::DIKFromVK(int32_t vk) { return InByte(vk) ? KeyTables().dikOf[vk] : 0; }

void Input::SetVK(int32_t vk, bool down) {
  // Code 0 means "no counterpart" in the tables, so a key known to one view only ends here without
  // marking entry 0.
  if (!InByte(vk) || vk == 0) return;
  // Latches only on the change from up to down; repeated presses of a held key do not count as new
  // ones.
  if (down && !vk_[vk]) vkPressed_[vk] = true;
  vk_[vk] = down;
}

void Input::SetDIK(int32_t dik, bool down) {
  if (InByte(dik) && dik != 0) dik_[dik] = down;
}

// A generic modifier is down while either side is, so letting go of left shift with right shift
// still held leaves VK_SHIFT down. Call it after any change to the sided keys.
void Input::UpdateGenericModifiers() {
  SetVK(VK_SHIFT, vk_[VK_LSHIFT] || vk_[VK_RSHIFT]);
  SetVK(VK_CONTROL, vk_[VK_LCONTROL] || vk_[VK_RCONTROL]);
  SetVK(VK_MENU, vk_[VK_LMENU] || vk_[VK_RMENU]);
}

void Input::PressDIK(int32_t dik) {
  if (!InByte(dik)) return;
  SetDIK(dik, true);
  SetVK(VKFromDIK(dik), true);
  UpdateGenericModifiers();
}

void Input::ReleaseDIK(int32_t dik) {
  if (!InByte(dik)) return;
  SetDIK(dik, false);
  SetVK(VKFromDIK(dik), false);
  UpdateGenericModifiers();
}

void Input::PressVK(int32_t vk) {
  if (!InByte(vk)) return;
  // A generic modifier presses its left key.
  int32_t specific = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : vk == VK_MENU ? VK_LMENU : vk;
  SetVK(specific, true);
  SetVK(vk, true);
  // Uses the sided key, so VK_SHIFT sets DirectInput code 42; a mouse button translates to 0 and
  // SetDIK ignores it.
  SetDIK(DIKFromVK(specific), true);
  for (int b = 0; b < 4; ++b)
    if (kButtonVK[b] == vk) buttons_[b] = true;
  UpdateGenericModifiers();
}

void Input::ReleaseVK(int32_t vk) {
  if (!InByte(vk)) return;
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
    int32_t l = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    // The right key's code follows the left one's (0xA0, 0xA1 for shift). Both are released, since
    // one still held would make UpdateGenericModifiers press the generic key again.
    for (int32_t s : {l, l + 1}) {
      SetVK(s, false);
      SetDIK(DIKFromVK(s), false);
    }
  } else {
    SetVK(vk, false);
    SetDIK(DIKFromVK(vk), false);
  }
  for (int b = 0; b < 4; ++b)
    if (kButtonVK[b] == vk) buttons_[b] = false;
  UpdateGenericModifiers();
}

void Input::MoveMouse(int32_t dx, int32_t dy, int32_t dz) {
  // The totals take the full motion even when the cursor stops at an edge: dx -50 from x 10 lowers
  // totalX_ by 50 and leaves the cursor at 0.
  totalX_ += dx;
  totalY_ += dy;
  totalZ_ += dz;
  // Adding in 64 bits and clamping before the cast keeps a huge dx from overflowing the sum.
  SetCursor(static_cast<int32_t>(std::clamp<int64_t>(int64_t(cursor_.x) + dx, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(int64_t(cursor_.y) + dy, INT32_MIN, INT32_MAX)));
}

void Input::SetButton(int32_t button, bool down) {
  if (button < 0 || button > 3) return;
  buttons_[button] = down;
  SetVK(kButtonVK[button], down);
}

bool Input::DIKDown(int32_t dik) const { return InByte(dik) && dik_[dik]; }
bool Input::VKDown(int32_t vk) const { return InByte(vk) && vk_[vk]; }
void Input::KeyBytes(uint8_t out[256]) const {
  for (int i = 0; i < 256; ++i) out[i] = dik_[i] ? 0x80 : 0;
}
bool Input::ButtonDown(int32_t button) const { return button >= 0 && button < 4 && buttons_[button]; }

// Pressing and releasing a key between queries gives 0x0001 once, then 0; a key still held gives
// 0x8001, then 0x8000.
int16_t Input::AsyncKeyState(int32_t vk) {
  if (!InByte(vk)) return 0;
  uint16_t r = static_cast<uint16_t>((vk_[vk] ? 0x8000 : 0) | (vkPressed_[vk] ? 0x0001 : 0));
  vkPressed_[vk] = false;
  return static_cast<int16_t>(r);
}

void Input::SetCursor(int32_t x, int32_t y) {
  const Desktop& d = TheDesktop();
  // At least 1, because std::clamp needs its upper bound not below the lower; an empty desktop
  // pins the cursor to 0.
  int32_t w = std::max(d.Width(), 1), h = std::max(d.Height(), 1);
  cursor_.x = std::clamp(x, 0, w - 1);
  cursor_.y = std::clamp(y, 0, h - 1);
}

// Assigning a fresh object also drops the pending pressed-since-last-query flags.
void Input::Reset() { *this = Input(); }

int16_t GetAsyncKeyState(int32_t vk) {
  // Pumped before the read so that input waiting in the backend can count in the answer.
  BackendPump();
  return TheInput().AsyncKeyState(vk);
}

int32_t GetCursorPos(POINTAPI& p) {
  BackendPump();
  p = TheInput().Cursor();
  return 1;
}

int32_t SetCursorPos(int32_t x, int32_t y) {
  TheInput().SetCursor(x, y);
  // Reads the cursor back so the backend gets the clamped position, not the requested one; having
  // no backend is fine.
  if (Backend* b = TheBackend()) b->CursorPlaced(TheInput().Cursor().x, TheInput().Cursor().y);
  return 1;
}

}  // namespace korva::win
