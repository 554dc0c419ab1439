#include <gtest/gtest.h>

#include "engine/DeviceDIALOGUE.hpp"
#include "engine/korva_DX7.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/win/forms/Forms.hpp"

using namespace korva;
using dx::Platform;
namespace forms = korva::win::forms;

namespace {

class DeviceDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Reset();
    rt::Env().printMessages = false;
    forms::SetPresenter(nullptr);
    DeviceDIALOGUE::ReleaseInstance();
    hwnd = Platform::CreateWindow(10, 20, 320, 240);
    engine = rt::New<korva_DX7>();
  }
  void TearDown() override {
    DeviceDIALOGUE::ReleaseInstance();
    forms::SetPresenter(nullptr);
  }
  forms::HeadlessPresenter& Presenter() { return *forms::Headless(); }
  win::HWND hwnd = 0;
  rt::Ref<korva_DX7> engine;
};

TEST_F(DeviceDialog, UnattendedShowingAcceptsThePreselectedFullScreenMode) {
  engine->INIT_ShowDialog(hwnd);
  auto dlg = DeviceDIALOGUE::Instance();
  EXPECT_EQ(dlg->Caption(), "Select DRIVERS");
  EXPECT_EQ(dlg->ModeWidth(), 640);
  EXPECT_EQ(dlg->ModeHeight(), 480);
  EXPECT_EQ(dlg->ModeBits(), 16);
  EXPECT_EQ(engine->wType(), FullScreeen);
  EXPECT_FALSE(engine->D3D_DEV().IsNothing());
  auto mode = Platform::CurrentMode();
  EXPECT_EQ(mode.width, 640);
  EXPECT_EQ(mode.bpp, 16);
  EXPECT_FALSE(dlg->Loaded());
  engine->FreeDX(hwnd);
}

TEST_F(DeviceDialog, ListsTextsAndPreselections) {
  Platform::EnableHardwareDevice(true);
  Platform::SetDisplayModes({{640, 480, 8}, {640, 480, 16}, {640, 480, 32}, {800, 600, 16}});
  bool inspected = false;
  Presenter().script = {[&](forms::Form& f) {
                          auto& d = static_cast<DeviceDIALOGUE&>(f);
                          ASSERT_EQ(d.Combo3.ListCount(), 4);
                          EXPECT_EQ(d.Combo3.List(0), "640x480 8bpp");
                          EXPECT_EQ(d.Combo3.List(3), "800x600 16bpp");
                          EXPECT_EQ(d.Combo3.ListIndex(), 1);
                          ASSERT_EQ(d.Combo2.ListCount(), 2);
                          EXPECT_EQ(d.Combo2.ListIndex(), 0);  // the next-to-last device
                          EXPECT_GE(d.Combo1.ListCount(), 1);
                          EXPECT_EQ(d.Combo1.ListIndex(), 0);
                          EXPECT_FALSE(d.DeviceGuid().empty());
                          EXPECT_EQ(d.Check1.Value(), 0);
                          EXPECT_EQ(d.Image1.PictureWidth, 475);
                          EXPECT_EQ(d.Image1.PictureHeight, 228);
                          // The dialog's own objects did the listing.
                          EXPECT_TRUE(engine->ddraw().IsNothing());
                          inspected = true;
                        },
                        forms::PressCloseBox()};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_TRUE(inspected);
  EXPECT_EQ(engine->wType(), NOt_init);
}

TEST_F(DeviceDialog, WithoutTheUsualModeTheFirstIsPreselected) {
  Platform::SetDisplayModes({{800, 600, 32}, {1024, 768, 32}});
  Presenter().script = {forms::PressCloseBox()};
  engine->INIT_ShowDialog(hwnd);
  auto dlg = DeviceDIALOGUE::Instance();
  EXPECT_EQ(dlg->ModeWidth(), 800);
  EXPECT_EQ(dlg->ModeBits(), 32);
}

TEST_F(DeviceDialog, WindowedChoiceOpensTheWindowedDisplay) {
  Presenter().script = {forms::ClickCheck("Check1"), [](forms::Form& f) {
                          EXPECT_FALSE(static_cast<DeviceDIALOGUE&>(f).Combo3.Enabled());
                        },
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->wType(), Windowed);
  EXPECT_EQ(engine->lWidth(), 320);
  EXPECT_EQ(engine->lheight(), 240);
  engine->FreeDX(hwnd);
}

TEST_F(DeviceDialog, CheckBoxTwiceReturnsToFullScreen) {
  Presenter().script = {forms::ClickCheck("Check1"), forms::ClickCheck("Check1"), [](forms::Form& f) {
                          auto& d = static_cast<DeviceDIALOGUE&>(f);
                          EXPECT_TRUE(d.Combo3.Enabled());
                          EXPECT_EQ(d.WindowedChoice(), rt::False);
                        },
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->wType(), FullScreeen);
  engine->FreeDX(hwnd);
}

TEST_F(DeviceDialog, CancelAndCloseBoxOpenNoDisplayAndKeepAnOpenOne) {
  for (auto action : {forms::PressButton("Command2"), forms::PressCloseBox()}) {
    auto fresh = rt::New<korva_DX7>();
    Presenter().script = {action};
    fresh->INIT_ShowDialog(hwnd);
    EXPECT_EQ(fresh->wType(), NOt_init);
    EXPECT_TRUE(fresh->ddraw().IsNothing());
    EXPECT_TRUE(fresh->d3d().IsNothing());
    EXPECT_FALSE(DeviceDIALOGUE::Instance()->Loaded());
  }
  // An engine with an open display keeps it when the dialog is cancelled.
  ASSERT_TRUE(engine->Initialize_Windowed(hwnd));
  auto ddraw = engine->ddraw();
  Presenter().script = {forms::PressButton("Command2")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->ddraw().get(), ddraw.get());
  EXPECT_FALSE(engine->D3D_DEV().IsNothing());
  engine->FreeDX(hwnd);
}

TEST_F(DeviceDialog, FailingSetUpShowsTheErrorAndKeepsTheDialogOpen) {
  Platform::Faults().setDisplayMode = dx::DDERR_INVALIDMODE;
  bool stayedOpen = false;
  Presenter().script = {forms::PressButton("Command1"), [&](forms::Form& f) {
                          stayedOpen = f.Visible() && f.Loaded();
                          EXPECT_EQ(Platform::MessageBoxes().size(), 1u);
                        },
                        forms::PressCloseBox()};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(DeviceDIALOGUE::Instance()->Loaded());
}

TEST_F(DeviceDialog, WindowedChoiceSurvivesWhileTheBoxStartsUnchecked) {
  Presenter().script = {forms::ClickCheck("Check1"), forms::PressButton("Command2")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(DeviceDIALOGUE::Instance()->WindowedChoice(), rt::True);
  Presenter().script = {[](forms::Form& f) {
                          auto& d = static_cast<DeviceDIALOGUE&>(f);
                          EXPECT_EQ(d.Check1.Value(), 0);
                          EXPECT_EQ(d.WindowedChoice(), rt::True);
                        },
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->wType(), Windowed);
  engine->FreeDX(hwnd);
}

}  // namespace
