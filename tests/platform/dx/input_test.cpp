/*
 * Tests of the simulated keyboard, mouse and cursor, with one test of the 3D sound listener at the
 * end. Input is injected through Platform and read back by two routes, the acquired DirectInput
 * devices and the win calls for key state and cursor. Both routes see the same press, but each
 * keeps its own rules on what a read uses up. Mouse reads take the waiting motion, and an async
 * key query takes the "pressed since" bit of that key, so the order of reads within a test
 * matters.
 */
#include <gtest/gtest.h>

#include "DxFixture.hpp"

namespace korva::dx::testing {
namespace {

// Starts each test with a keyboard and a mouse that are already acquired. The data format has to
// be set before Acquire, which otherwise fails with DIERR_INVALIDPARAM.
class InputTest : public DxTest {
 protected:
  void SetUp() override {
    DxTest::SetUp();
    di = dx7->DirectInputCreate();
    keyboard = di->CreateDevice("GUID_SysKeyboard");
    keyboard->SetCommonDataFormat(DIFORMAT_KEYBOARD);
    keyboard->SetCooperativeLevel(0, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    keyboard->Acquire();
    mouse = di->CreateDevice("GUID_SysMouse");
    mouse->SetCommonDataFormat(DIFORMAT_MOUSE);
    // 0xA is the same level as DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, written as a number.
    mouse->SetCooperativeLevel(0, 0xA);
    mouse->Acquire();
  }
  rt::Ref<DirectInput7> di;
  rt::Ref<DirectInputDevice7> keyboard, mouse;
};

TEST_F(InputTest, KeyboardBytesAre0x80WhileDownAndBothCodeSetsFollowOnePress) {
  DIKEYBOARDSTATE k;
  Platform::PressKey(DIK_ESCAPE);
  keyboard->GetDeviceStateKeyboard(k);
  EXPECT_EQ(k.key[DIK_ESCAPE], 0x80);
  EXPECT_EQ(k.key[DIK_SPACE], 0);
  EXPECT_NE(win::GetAsyncKeyState(win::VK_ESCAPE) & 0x8000, 0);
  Platform::ReleaseKey(DIK_ESCAPE);
  keyboard->GetDeviceStateKeyboard(k);
  EXPECT_EQ(k.key[DIK_ESCAPE], 0);

  // Virtual keys drive the DirectInput bytes too, through the code table.
  struct Pair {
    int32_t vk, dik;
  };
  // 0x22 and 0x21 are the virtual codes for Page Down and Page Up. The generic VK_SHIFT lands on
  // the left Shift byte. Each key is released and checked again before the next pair.
  for (Pair p : {Pair{'A', DIK_A}, Pair{win::VK_LEFT, DIK_LEFT}, Pair{win::VK_UP, DIK_UP}, Pair{0x22, DIK_NEXT},
                 Pair{0x21, DIK_PRIOR}, Pair{win::VK_SHIFT, DIK_LSHIFT}, Pair{win::VK_RCONTROL, DIK_RCONTROL}}) {
    Platform::PressVirtualKey(p.vk);
    keyboard->GetDeviceStateKeyboard(k);
    EXPECT_EQ(k.key[p.dik], 0x80) << p.vk;
    Platform::ReleaseVirtualKey(p.vk);
    keyboard->GetDeviceStateKeyboard(k);
    EXPECT_EQ(k.key[p.dik], 0) << p.vk;
  }
  // A right-hand modifier also holds the generic one.
  Platform::PressKey(DIK_RSHIFT);
  EXPECT_NE(win::GetAsyncKeyState(win::VK_SHIFT) & 0x8000, 0);
  Platform::PressKey(DIK_LSHIFT);
  Platform::ReleaseKey(DIK_RSHIFT);
  // Left Shift is still down, so releasing the right one must not clear the generic key; it clears
  // only once both are up.
  EXPECT_NE(win::GetAsyncKeyState(win::VK_SHIFT) & 0x8000, 0);
  Platform::ReleaseKey(DIK_LSHIFT);
  EXPECT_EQ(win::GetAsyncKeyState(win::VK_SHIFT) & 0x8000, 0);
}

TEST_F(InputTest, AsyncKeyStateKeepsAPressUntilTheNextQueryOfThatKey) {
  using win::GetAsyncKeyState;
  EXPECT_EQ(GetAsyncKeyState('Q'), 0);
  Platform::PressVirtualKey('Q');
  // The cast keeps the top bit from making the result negative in the comparison. 0x8001 is "down
  // now" plus "pressed since the last query"; this query uses up the low bit, so the next one
  // gives 0x8000.
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('Q')), 0x8001);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('Q')), 0x8000);
  Platform::ReleaseVirtualKey('Q');
  // The press was already reported, so nothing is left after the release.
  EXPECT_EQ(GetAsyncKeyState('Q'), 0);
  // Pressed and released between two queries: only the "pressed since" bit.
  Platform::PressKey(DIK_A);
  Platform::ReleaseKey(DIK_A);
  Platform::PressVirtualKey('W');
  EXPECT_EQ(GetAsyncKeyState('A'), 1);
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('W')), 0x8001);  // other keys keep theirs
  // Codes outside 0 to 255 answer 0 instead of failing.
  for (int32_t vk : {-1, 256, 100000}) EXPECT_EQ(GetAsyncKeyState(vk), 0);
  // Mouse buttons are keys too.
  Platform::SetMouseButton(0, true);
  EXPECT_NE(GetAsyncKeyState(win::VK_LBUTTON) & 0x8000, 0);
}

TEST_F(InputTest, MouseMotionAccumulatesUntilEachReadAndButtonsShowWhileHeld) {
  DIMOUSESTATE m;
  Platform::MoveMouse(5, -3);
  Platform::MoveMouse(2, 1, 120);
  mouse->GetDeviceStateMouse(m);
  // The sums of both moves: 5 + 2 = 7 and -3 + 1 = -2; only the second move turned the wheel.
  EXPECT_EQ(m.x, 7);
  EXPECT_EQ(m.y, -2);
  EXPECT_EQ(m.z, 120);
  // A second read right after sees nothing new: the first one took the y as well.
  mouse->GetDeviceStateMouse(m);
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);
  EXPECT_EQ(m.z, 0);
  Platform::SetMouseButton(3, true);
  Platform::SetMouseButton(1, true);
  mouse->GetDeviceStateMouse(m);
  EXPECT_EQ(m.buttons[0], 0);
  EXPECT_EQ(m.buttons[1], 0x80);
  EXPECT_EQ(m.buttons[3], 0x80);

  // Motion while a device is not acquired does not reach it.
  mouse->Unacquire();
  Platform::MoveMouse(50, 50);
  mouse->Acquire();
  Platform::MoveMouse(1, 0);
  mouse->GetDeviceStateMouse(m);
  // 1 and not 51: the move made while unacquired is lost, not saved up for the next Acquire.
  EXPECT_EQ(m.x, 1);
}

TEST_F(InputTest, DevicesReportTheFormatAndLevelTheyWereGiven) {
  win::HWND h = Platform::CreateWindow(0, 0, 64, 64);
  // A new device, not the fixture's, so that the values before any setup can be seen.
  auto k = di->CreateDevice("GUID_SysKeyboard");
  EXPECT_EQ(k->DataFormat(), 0);
  EXPECT_EQ(k->CooperativeLevel(), 0);
  k->SetCommonDataFormat(DIFORMAT_KEYBOARD);
  k->SetCooperativeLevel(h, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  EXPECT_EQ(k->DataFormat(), 1);
  EXPECT_EQ(k->CooperativeLevel(), 0xA);
  EXPECT_EQ(k->CooperativeWindow(), h);
  EXPECT_EQ(mouse->DataFormat(), 2);
  // A refused level leaves the one set before.
  EXPECT_EQ(FailureOf([&] { k->SetCooperativeLevel(h, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND); }),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(k->CooperativeLevel(), 0xA);
}

TEST_F(InputTest, ScriptedMouseReadsComeFirstThenAccumulatedMotionAgain) {
  DIMOUSESTATE m;
  Platform::MoveMouse(100, 100);  // motion already waiting is taken by the first scripted read
  DIMOUSESTATE pressed{3, -4, 0, {0x80, 0, 0, 0}};
  // Each successful read takes one whole state, buttons included; members left out of a state are
  // zero.
  Platform::ScriptMouseReads({{7, 0, 0}, pressed});

  // A read that fails takes nothing from the script.
  Platform::Faults().inputNotAcquired = true;
  EXPECT_EQ(FailureOf([&] { mouse->GetDeviceStateMouse(m); }), DIERR_NOTACQUIRED);
  Platform::Faults().inputNotAcquired = false;

  mouse->GetDeviceStateMouse(m);
  // 7 and not 107: a scripted state replaces the waiting motion and is not added to it. It is also
  // still the first state, although a read failed before it.
  EXPECT_EQ(m.x, 7);
  EXPECT_EQ(m.y, 0);
  EXPECT_EQ(m.buttons[0], 0);
  Platform::MoveMouse(50, 50);  // read over by the next scripted state
  mouse->GetDeviceStateMouse(m);
  EXPECT_EQ(m.x, 3);
  EXPECT_EQ(m.y, -4);
  EXPECT_EQ(m.buttons[0], 0x80);
  // Script used up: motion since the last read only.
  Platform::MoveMouse(2, 1);
  mouse->GetDeviceStateMouse(m);
  EXPECT_EQ(m.x, 2);
  EXPECT_EQ(m.y, 1);
  EXPECT_EQ(m.buttons[0], 0);

  // A new script replaces what is left of the old one; Reset drops it.
  Platform::ScriptMouseReads({{1, 1, 1}, {2, 2, 2}});
  Platform::ScriptMouseReads({{9, 9, 9}});
  mouse->GetDeviceStateMouse(m);
  // 9 comes from the new script; the 0 after it shows that {2, 2, 2} did not survive behind it.
  EXPECT_EQ(m.z, 9);
  mouse->GetDeviceStateMouse(m);
  EXPECT_EQ(m.z, 0);
  Platform::ScriptMouseReads({{5, 5, 5}});
  Platform::Reset();
  // Reads through a device made after the Reset. It has a data format but no cooperative level,
  // and Acquire accepts that. An x of 5 would mean the script had outlived the Reset.
  auto fresh = dx7->DirectInputCreate()->CreateDevice("GUID_SysMouse");
  fresh->SetCommonDataFormat(DIFORMAT_MOUSE);
  fresh->Acquire();
  fresh->GetDeviceStateMouse(m);
  EXPECT_EQ(m.x, 0);
}

TEST_F(InputTest, UnacquiredOrLostDevicesFailTheirReads) {
  DIKEYBOARDSTATE k;
  DIMOUSESTATE m;
  keyboard->Unacquire();
  EXPECT_EQ(FailureOf([&] { keyboard->GetDeviceStateKeyboard(k); }), DIERR_NOTACQUIRED);
  keyboard->Acquire();
  // The fault switches hit both devices and stay on until cleared by hand, so each must be
  // switched off before the next check.
  Platform::Faults().inputLost = true;
  EXPECT_EQ(FailureOf([&] { keyboard->GetDeviceStateKeyboard(k); }), DIERR_INPUTLOST);
  EXPECT_EQ(FailureOf([&] { mouse->GetDeviceStateMouse(m); }), DIERR_INPUTLOST);
  Platform::Faults().inputLost = false;
  Platform::Faults().inputNotAcquired = true;
  EXPECT_EQ(FailureOf([&] { mouse->GetDeviceStateMouse(m); }), DIERR_NOTACQUIRED);
  Platform::Faults().inputNotAcquired = false;
  // Clearing the fault is enough: the mouse reads again without a new Acquire. An error here would
  // escape and fail the test.
  mouse->GetDeviceStateMouse(m);

  // Wrong device for the call, wrong data format, unknown device.
  EXPECT_EQ(FailureOf([&] { mouse->GetDeviceStateKeyboard(k); }), DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] { keyboard->SetCommonDataFormat(DIFORMAT_MOUSE); }), DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] { di->CreateDevice("GUID_Joystick"); }), DIERR_DEVICENOTREG);
  auto fresh = di->CreateDevice("GUID_SysKeyboard");
  EXPECT_EQ(FailureOf([&] { fresh->Acquire(); }), DIERR_INVALIDPARAM);  // no data format yet
}

TEST_F(InputTest, CursorIsVirtualAndSettingItCreatesNoMouseMotion) {
  win::POINTAPI p;
  win::GetCursorPos(p);
  EXPECT_EQ(p.x, 0);
  win::SetCursorPos(320, 240);
  win::GetCursorPos(p);
  EXPECT_EQ(p.x, 320);
  EXPECT_EQ(p.y, 240);
  DIMOUSESTATE m;
  // The cursor jumped by 320 and 240, but the device reports relative motion and sees none of it.
  mouse->GetDeviceStateMouse(m);
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);
  // Motion moves the cursor, kept on the 1024x768 screen.
  Platform::MoveMouse(-1000, 10);
  win::GetCursorPos(p);
  // 320 - 1000 stops at 0, while y moves freely to 240 + 10 = 250.
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 250);
  win::SetCursorPos(5000, 5000);
  // Setting the position is clamped as well, to the last pixel: the width and height less one.
  EXPECT_EQ(Platform::CursorPos().x, 1023);
  EXPECT_EQ(Platform::CursorPos().y, 767);
}

// The listener holds two sets of values: the last ones set, which the getters return, and the
// committed ones. An immediate call reaches the committed set at once, a deferred one only at
// CommitDeferredSettings.
TEST(ListenerTest, DeferredSettingsWaitForTheCommitWhileGettersAnswerTheLastValue) {
  auto l = rt::New<DirectSound3DListener>();
  l->SetPosition(1, 2, 3, DS3D_IMMEDIATE);
  EXPECT_EQ(l->CommittedPosition().y, 2);
  l->SetPosition(4, 5, 6, DS3D_DEFERRED);
  // The first three numbers are the front vector (1, 0, 1), the next three the top vector (0, 1,
  // 0).
  l->SetOrientation(1, 0, 1, 0, 1, 0, DS3D_DEFERRED);
  D3DVECTOR p, front, top;
  l->GetPosition(p);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(l->CommittedPosition().x, 1);
  EXPECT_EQ(l->CommittedFront().x, 0);
  EXPECT_TRUE(l->HasPendingSettings());
  l->CommitDeferredSettings();
  EXPECT_EQ(l->CommittedPosition().z, 6);
  EXPECT_EQ(l->CommittedFront().x, 1);
  l->GetOrientation(front, top);
  EXPECT_EQ(front.z, 1);
  EXPECT_EQ(top.y, 1);
  EXPECT_FALSE(l->HasPendingSettings());
  // 2 is neither DS3D_IMMEDIATE (0) nor DS3D_DEFERRED (1).
  EXPECT_EQ(FailureOf([&] { l->SetPosition(0, 0, 0, 2); }), DSERR_INVALIDPARAM);
}

}  // namespace
}  // namespace korva::dx::testing
