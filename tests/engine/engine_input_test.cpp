/*
 * Drives a simulated keyboard, mouse and cursor and checks what the engine's input calls return.
 * Two roads are covered: the DirectInput calls, which need the devices made by a set-up, and the
 * Windows calls, which work on a new engine. Reads can use up what they report, so the order of
 * the calls in the mouse and virtual-key tests is part of what they check.
 */
#include "EngineTestSupport.hpp"
#include "platform/dx/DITypes.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/win/Input.hpp"

namespace korva::enginetest {
namespace {

class EngineInputBare : public DX7Fixture {};

class EngineInput : public DX7Fixture {
 protected:
  void SetUp() override {
    DX7Fixture::SetUp();
    ASSERT_EQ(engine->Initialize_Windowed(Window(0, 0, 64, 48)), rt::True);
  }
};

TEST_F(EngineInput, KeysReadTheKeyboardStateByScanCode) {
  EXPECT_EQ(engine->GetKEY(Korva_KEY_ESCAPE), rt::False);
  Platform::PressKey(dx::DIK_ESCAPE);
  EXPECT_EQ(engine->GetKEY(Korva_KEY_ESCAPE), rt::True);
  EXPECT_EQ(engine->GetKEY(Korva_KEY_A), rt::False);
  // The engine's key constant goes straight to the platform, so it must equal the scan code.
  Platform::PressKey(Korva_KEY_NEXT);
  EXPECT_EQ(engine->GetKEY(Korva_KEY_NEXT), rt::True);
  Platform::ReleaseKey(dx::DIK_ESCAPE);
  EXPECT_EQ(engine->GetKEY(Korva_KEY_ESCAPE), rt::False);

  // The key table has 256 entries: 0 and 255 are its ends, and indices outside them raise runtime
  // error 9.
  const std::pair<int32_t, int32_t> indices[] = {{0, 0}, {255, 0}, {256, 9}, {-1, 9}, {1 << 30, 9}};
  // The init-capture copies key because C++17 lambdas cannot capture a structured binding
  // directly.
  for (auto [key, err] : indices) EXPECT_EQ(ErrorOf([&, key = key] { engine->GetKEY(key); }), err) << key;
}

TEST_F(EngineInput, MouseAxesComeFromOneFreshReadEach) {
  Platform::MoveMouse(5, -3, 120);
  EXPECT_EQ(engine->Mouse_X().ToLong(), 5);
  EXPECT_EQ(engine->Mouse_X().Type(), rt::VarType::Long);
  // The first read took the motion: the next axis reads what came since.
  EXPECT_EQ(engine->Mouse_Y().ToLong(), 0);
  Platform::MoveMouse(0, 7, -40);
  EXPECT_EQ(engine->Mouse_Y().ToLong(), 7);
  // The Mouse_Y read above already consumed the earlier -40, so Mouse_Z finds -40 here and not
  // -80.
  Platform::MoveMouse(0, 0, -40);
  EXPECT_EQ(engine->Mouse_Z().ToLong(), -40);
}

TEST_F(EngineInput, ButtonsZeroToThreeAreReadable) {
  Platform::SetMouseButton(Right_Button, true);
  Platform::SetMouseButton(3, true);
  EXPECT_EQ(engine->Mousse_PressedButton(Left_Button), rt::False);
  EXPECT_EQ(engine->Mousse_PressedButton(Right_Button), rt::True);
  EXPECT_EQ(engine->Mousse_PressedButton(Middle), rt::False);
  EXPECT_EQ(engine->Mousse_PressedButton(3), rt::True);
  EXPECT_EQ(ErrorOf([&] { engine->Mousse_PressedButton(4); }), rt::errSubscript);
  EXPECT_EQ(ErrorOf([&] { engine->Mousse_PressedButton(-1); }), rt::errSubscript);
}

TEST_F(EngineInput, DeviceFailuresReachTheCaller) {
  // The fault stays set for the whole loop, so each of the three reads meets it.
  Platform::Faults().inputLost = true;
  for (auto read : std::vector<std::function<void()>>{[&] { engine->GetKEY(1); }, [&] { (void)engine->Mouse_X(); },
                                                      [&] { engine->Mousse_PressedButton(0); }}) {
    try {
      read();
      ADD_FAILURE() << "no error";
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.HResult(), dx::DIERR_INPUTLOST);
    }
  }
}

TEST_F(EngineInputBare, WindowsQueriesNeedNoSetUp) {
  Platform::SetCursorPos(123, 456);
  EXPECT_EQ(engine->MOUSE_Cursor_API_X().ToLong(), 123);
  EXPECT_EQ(engine->MOUSE_Cursor_API_Y().ToLong(), 456);

  EXPECT_EQ(engine->GetKEY_API(win::VK_SPACE), rt::False);
  Platform::PressVirtualKey(win::VK_SPACE);
  EXPECT_EQ(engine->GetKEY_API(win::VK_SPACE), rt::True);
  Platform::ReleaseVirtualKey(win::VK_SPACE);
  EXPECT_EQ(engine->GetKEY_API(win::VK_SPACE), rt::False);
  // A press and release between two queries still shows once.
  Platform::PressVirtualKey(win::VK_UP);
  Platform::ReleaseVirtualKey(win::VK_UP);
  EXPECT_EQ(engine->GetKEY_API(win::VK_UP), rt::True);
  // The query before this one consumed the remembered press.
  EXPECT_EQ(engine->GetKEY_API(win::VK_UP), rt::False);

  // The DirectInput road needs the devices of a set-up.
  EXPECT_EQ(ErrorOf([&] { engine->GetKEY(1); }), rt::errObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { (void)engine->Mouse_Y(); }), rt::errObjectNotSet);
}

}  // namespace
}  // namespace korva::enginetest
