/*
 * Runs the device selection dialog under scripted user actions and checks what it lists, which
 * display the engine ends up with and what is left once it closes. A test queues callbacks in the
 * presenter's script, calls INIT_ShowDialog, which plays them against the form in order, then
 * reads the engine, the simulated Platform and the dialog. The dialog instance belongs to the
 * thread and outlives a showing, so its fields can still be read after closing, and old choices
 * persist until ReleaseInstance. Display modes, faults and bit depth are shared Platform state and
 * have to be set before the step that depends on them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/DeviceDIALOGUE.hpp"
#include "engine/korva_DX7.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/Direct3D7.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/win/forms/Forms.hpp"

using namespace korva;
using dx::Platform;
namespace forms = korva::win::forms;

namespace {

// Turns a thrown rt::Error into its number, with 0 meaning that f finished. Other exception types
// pass through and fail the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

std::vector<std::string> Items(const forms::ComboBox& c) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < c.ListCount(); ++i) out.push_back(c.List(i));
  return out;
}

// The cast is unchecked: it holds because the forms shown in these tests are DeviceDIALOGUE
// objects. A script step for another form must not use it.
DeviceDIALOGUE& Dialog(forms::Form& f) { return static_cast<DeviceDIALOGUE&>(f); }

// The log grows until it is cleared, so comparing the whole vector checks the order of the
// messages and also that no further box appeared.
std::vector<std::string> MessageTexts() {
  std::vector<std::string> out;
  for (const auto& m : Platform::MessageBoxes()) out.push_back(m.text);
  return out;
}

constexpr const char* kDepthMessage = "This application does not support screen display modes lower than 16-bit.";
constexpr const char* kNoDeviceMessage = "No 3D device could be opened with these settings.";

class DeviceDialog : public ::testing::Test {
 protected:
  // Platform::Reset comes before CreateWindow so that the window belongs to the fresh desktop.
  // Releasing the dialog drops the choices an earlier test left in the thread's instance.
  void SetUp() override {
    Platform::Reset();
    rt::Env().printMessages = false;
    forms::SetPresenter(nullptr);
    DeviceDIALOGUE::ReleaseInstance();
    hwnd = Platform::CreateWindow(10, 20, 320, 240);
    engine = rt::New<korva_DX7>();
  }
  // FreeDX is called just for an engine that opened a display; tests that cancel the dialog leave
  // it at NOt_init.
  void TearDown() override {
    if (engine && engine->wType() != NOt_init) engine->FreeDX(hwnd);
    DeviceDIALOGUE::ReleaseInstance();
    forms::SetPresenter(nullptr);
  }
  forms::HeadlessPresenter& Presenter() { return *forms::Headless(); }
  // What a script sees of the dialog, taken at the start of the showing.
  void Inspect(std::function<void(DeviceDIALOGUE&)> look) {
    // Inserting at the front makes the look run before steps already queued; two calls would
    // therefore run in reverse order. The look itself is copied, but whatever it captures by
    // reference must live until the showing ends.
    Presenter().script.insert(Presenter().script.begin(), [look](forms::Form& f) { look(Dialog(f)); });
  }
  // Displays are opened on this window. A test that resets the Platform has to create it again,
  // since the old handle belongs to the discarded desktop.
  win::HWND hwnd = 0;
  // TearDown frees the display of this engine alone; a test that opens one on an engine of its own
  // has to free it itself.
  rt::Ref<korva_DX7> engine;
};

// The form is loaded but not shown, so no enumeration has run: the lists are empty and the combo
// boxes still display their stored captions as text.
TEST_F(DeviceDialog, ControlsAsStoredWithTheForm) {
  auto dlg = DeviceDIALOGUE::Instance();
  EXPECT_EQ(dlg.get(), DeviceDIALOGUE::Instance().get());  // one instance per thread
  dlg->Load();
  EXPECT_EQ(dlg->Caption(), "Select DRIVERS");
  // Reads the title from the desktop's window record as well, which shows that the caption reached
  // the window and not just the form object.
  EXPECT_EQ(Platform::Desktop().FindWindow(dlg->hWnd())->title, "Select DRIVERS");
  const std::pair<const char*, const char*> captions[] = {
      {"Frame1", "Choose your GFX card"},
      {"Combo1", "DirectDraw Device Available"},
      {"Frame3", "Choose your D3D device"},
      {"Combo2", "D3d Device Available"},
      {"Frame2", "Choose your displaymode"},
      {"Combo3", "DisplayModes Available"},
      {"Check1", "Use Windows Desktop displaymode"},
      {"Command1", "OK"},
      {"Command2", "Cancel"},
  };
  for (auto [name, caption] : captions) {
    auto* c = dlg->FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->Caption(), caption) << name;
    // The table mixes frames, buttons and combo boxes; the cast picks out the combo boxes for the
    // checks that apply to them.
    if (auto* combo = dynamic_cast<forms::ComboBox*>(c)) {
      EXPECT_EQ(combo->Text(), caption) << name;
      EXPECT_EQ(combo->ListCount(), 0) << name;
      EXPECT_TRUE(combo->Enabled()) << name;
    }
  }
  EXPECT_EQ(dlg->Check1.Value(), 0);
  EXPECT_EQ(dlg->DefaultButton(), &dlg->Command1);
  // Image1: a picture of ours at the stored size, not a blank.
  ASSERT_EQ(dlg->Image1.PictureWidth, 475);
  ASSERT_EQ(dlg->Image1.PictureHeight, 228);
  ASSERT_EQ(dlg->Image1.Pixels.size(), 475u * 228u);
  std::set<uint32_t> colours(dlg->Image1.Pixels.begin(), dlg->Image1.Pixels.end());
  // A blank or single-colour fill of the right size would pass the size checks above; more than 50
  // distinct colours rules it out.
  EXPECT_GT(colours.size(), 50u);
  dlg->Unload();
}

// The script is empty here, and the showing then ends as if OK had been pressed on the preselected
// entries.
TEST_F(DeviceDialog, UnattendedShowingAcceptsThePreselectedFullScreenMode) {
  EXPECT_TRUE(engine->INIT_ShowDialog(hwnd).IsEmpty());
  auto dlg = DeviceDIALOGUE::Instance();
  EXPECT_EQ(dlg->ModeWidth(), 640);
  EXPECT_EQ(dlg->ModeHeight(), 480);
  EXPECT_EQ(dlg->ModeBits(), 16);
  EXPECT_EQ(dlg->Hand(), hwnd);
  EXPECT_EQ(engine->wType(), FullScreeen);
  ASSERT_FALSE(engine->D3D_DEV().IsNothing());
  EXPECT_EQ(engine->D3D_DEV()->GetDeviceGuid(), "IID_IDirect3DRGBDevice");
  auto mode = Platform::CurrentMode();
  EXPECT_EQ(mode.width, 640);
  EXPECT_EQ(mode.height, 480);
  EXPECT_EQ(mode.bpp, 16);
  EXPECT_FALSE(dlg->Loaded());
  EXPECT_TRUE(Platform::MessageBoxes().empty());
  // The form lets the engine go once closed.
  EXPECT_TRUE(dlg->KVX().IsNothing());
  // One reference is the fixture's own; a higher count would mean the closed form still keeps the
  // engine alive.
  EXPECT_EQ(engine->RefCount(), 1);
}

TEST_F(DeviceDialog, ListsTextsAndPreselections) {
  // The device list is the software device, then the hardware one when there is one: the
  // next-to-last is preselected, a single device is selected as such.
  for (bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "with hardware device" : "software device only");
    Platform::Reset();
    rt::Env().printMessages = false;
    // The reset in this loop also discards the window made by SetUp, so each pass needs a new one.
    hwnd = Platform::CreateWindow(10, 20, 320, 240);
    Platform::EnableHardwareDevice(hardware);
    Platform::SetDisplayModes({{640, 480, 8}, {640, 480, 16}, {640, 480, 32}, {800, 600, 16}, {1280, 1024, 32}});
    // Enumerates a second time, independently of the dialog, to get the expected texts and GUIDs.
    // These enumerators count from 1 while the combo boxes count from 0, so GetDescription(1)
    // belongs to list entry 0.
    auto root = rt::New<dx::DirectX7>();
    auto drivers = root->GetDDEnum();
    auto devices = root->DirectDrawCreate("")->GetDirect3D()->GetDevicesEnum();
    ASSERT_EQ(devices->GetCount(), hardware ? 2 : 1);
    // The expectations sit inside a callback and would be skipped silently if it never ran; this
    // flag proves that it did.
    bool inspected = false;
    Presenter().script = {[&](forms::Form& f) {
                            auto& d = Dialog(f);
                            EXPECT_EQ(Items(d.Combo1), std::vector<std::string>{drivers->GetDescription(1)});
                            EXPECT_EQ(d.Combo1.ListIndex(), 0);
                            EXPECT_EQ(d.Combo1.Text(), drivers->GetDescription(1));
                            EXPECT_EQ(d.DriverGuid(), drivers->GetGuid(1));

                            std::vector<std::string> deviceTexts;
                            for (int32_t i = 1; i <= devices->GetCount(); ++i)
                              deviceTexts.push_back(devices->GetDescription(i));
                            EXPECT_EQ(Items(d.Combo2), deviceTexts);
                            // Index 0 is right in both passes: with two devices it is the
                            // next-to-last (2 - 2 = 0), with one it is the sole entry.
                            EXPECT_EQ(d.Combo2.ListIndex(), 0);
                            EXPECT_EQ(d.DeviceGuid(), devices->GetGuid(1));

                            EXPECT_EQ(Items(d.Combo3),
                                      (std::vector<std::string>{"640x480 8bpp", "640x480 16bpp", "640x480 32bpp",
                                                                "800x600 16bpp", "1280x1024 32bpp"}));
                            // The usual mode is the second of the five supplied, hence index 1
                            // rather than the first entry.
                            EXPECT_EQ(d.Combo3.ListIndex(), 1);
                            EXPECT_EQ(d.Combo3.Text(), "640x480 16bpp");
                            EXPECT_TRUE(d.Combo3.Enabled());
                            // Before the user acts, the fields hold the preselected mode.
                            EXPECT_EQ(d.ModeWidth(), 640);
                            EXPECT_EQ(d.ModeHeight(), 480);
                            EXPECT_EQ(d.ModeBits(), 16);
                            EXPECT_EQ(d.Check1.Value(), 0);
                            EXPECT_EQ(d.WindowedChoice(), rt::False);
                            EXPECT_EQ(d.KVX().get(), engine.get());
                            // The dialog's own objects did the listing.
                            EXPECT_TRUE(engine->ddraw().IsNothing());
                            EXPECT_TRUE(engine->d3d().IsNothing());
                            inspected = true;
                          },
                          forms::PressCloseBox()};
    engine->INIT_ShowDialog(hwnd);
    EXPECT_TRUE(inspected);
    EXPECT_EQ(engine->wType(), NOt_init);
  }
}

TEST_F(DeviceDialog, ModePreselection) {
  struct Case {
    const char* name;
    std::vector<win::DisplayMode> modes;
    // The expected list index, with -1 for no selection.
    int32_t index;
    int16_t width, height;
    uint8_t bits;
  } cases[] = {
      // Without the usual mode, the first one.
      {"no 640x480 16bpp", {{800, 600, 32}, {1024, 768, 32}}, 0, 800, 600, 32},
      // The first text that contains the usual mode's text.
      {"contained text", {{800, 600, 16}, {1640, 480, 16}, {640, 480, 16}}, 1, 1640, 480, 16},
      {"no modes", {}, -1, 0, 0, 0},
  };
  // In the second case "1640x480 16bpp" contains "640x480 16bpp", so the search stops at index 1
  // and never reaches the exact text at index 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::SetDisplayModes(c.modes);
    // A new instance per case keeps the zeros expected without modes from being confused with
    // 1640, 480 and 16 left by the case before.
    DeviceDIALOGUE::ReleaseInstance();
    Inspect([&](DeviceDIALOGUE& d) {
      EXPECT_EQ(d.Combo3.ListCount(), static_cast<int32_t>(c.modes.size()));
      EXPECT_EQ(d.Combo3.ListIndex(), c.index);
    });
    // Goes behind the look that Inspect put in front. Steps leave the script as they run, so the
    // next case starts with an empty one.
    Presenter().script.push_back(forms::PressCloseBox());
    engine->INIT_ShowDialog(hwnd);
    auto dlg = DeviceDIALOGUE::Instance();
    EXPECT_EQ(dlg->ModeWidth(), c.width);
    EXPECT_EQ(dlg->ModeHeight(), c.height);
    EXPECT_EQ(dlg->ModeBits(), c.bits);
  }
}

TEST_F(DeviceDialog, OkPassesTheChosenDeviceAndMode) {
  Platform::EnableHardwareDevice(true);
  Platform::SetDisplayModes({{640, 480, 16}, {800, 600, 32}});
  // Both picks differ from the preselected entries: device 1 is the hardware one and mode 1 is
  // 800x600 at 32 bits. Ignoring either choice would therefore show up in the checks below.
  Presenter().script = {forms::SelectItem("Combo2", 1), forms::SelectItem("Combo3", 1),
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  auto dlg = DeviceDIALOGUE::Instance();
  EXPECT_EQ(dlg->DeviceGuid(), dx::kHALDeviceGuid);
  EXPECT_EQ(engine->wType(), FullScreeen);
  auto mode = Platform::CurrentMode();
  EXPECT_EQ(mode.width, 800);
  EXPECT_EQ(mode.height, 600);
  EXPECT_EQ(mode.bpp, 32);
  dx::DDSURFACEDESC2 back;
  // The back buffer is checked besides the desktop mode, because the chosen size has to reach
  // both.
  engine->BAK()->GetSurfaceDesc(back);
  EXPECT_EQ(back.lWidth, 800);
  EXPECT_EQ(back.lHeight, 600);
  ASSERT_FALSE(engine->D3D_DEV().IsNothing());
  EXPECT_EQ(engine->D3D_DEV()->GetDeviceGuid(), "IID_IDirect3DHALDevice");
  // The set-up got the device's GUID string, which names neither device literally.
  EXPECT_EQ(engine->MEMORY(), 0x4000);
  EXPECT_FALSE(dlg->Loaded());
}

TEST_F(DeviceDialog, WindowedChoiceOpensTheWindowedDisplay) {
  Presenter().script = {forms::ClickCheck("Check1"),
                        [](forms::Form& f) {
                          EXPECT_EQ(Dialog(f).WindowedChoice(), rt::True);
                          EXPECT_FALSE(Dialog(f).Combo3.Enabled());
                        },
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->wType(), Windowed);
  // A windowed display takes its size from the window, created as 320 by 240, and not from the
  // mode still selected in the disabled list.
  EXPECT_EQ(engine->lWidth(), 320);
  EXPECT_EQ(engine->lheight(), 240);
  EXPECT_FALSE(engine->D3D_DEV().IsNothing());
  EXPECT_EQ(Platform::CurrentMode().bpp, 32);  // the desktop's own mode stays
}

TEST_F(DeviceDialog, CheckBoxTwiceReturnsToFullScreen) {
  Presenter().script = {forms::ClickCheck("Check1"), forms::ClickCheck("Check1"),
                        [](forms::Form& f) {
                          auto& d = Dialog(f);
                          EXPECT_TRUE(d.Combo3.Enabled());
                          EXPECT_EQ(d.WindowedChoice(), rt::False);
                        },
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->wType(), FullScreeen);
}

// The handler toggles a stored flag and ignores the box. Traced from box 0 and choice False: the
// direct call gives 0 and True, then the user click sets the box to 1 and toggles the choice back
// to False. Box and choice can thus disagree.
TEST_F(DeviceDialog, Check1FlipsTheChoiceWithoutReadingTheBox) {
  Presenter().script = {[](forms::Form& f) {
                          auto& d = Dialog(f);
                          d.Check1_Click();  // the box stays unchecked
                          EXPECT_EQ(d.Check1.Value(), 0);
                          EXPECT_EQ(d.WindowedChoice(), rt::True);
                          EXPECT_FALSE(d.Combo3.Enabled());
                          d.Check1.UserClick();  // checked, yet the choice flips back
                          EXPECT_EQ(d.Check1.Value(), 1);
                          EXPECT_EQ(d.WindowedChoice(), rt::False);
                          EXPECT_TRUE(d.Combo3.Enabled());
                        },
                        forms::PressCloseBox()};
  engine->INIT_ShowDialog(hwnd);
}

TEST_F(DeviceDialog, CancelAndCloseBoxOpenNoDisplayAndKeepAnOpenOne) {
  for (auto action : {forms::PressButton("Command2"), forms::PressCloseBox()}) {
    // A separate engine for each way of closing, so the second pass cannot inherit anything from
    // the first.
    auto fresh = rt::New<korva_DX7>();
    Presenter().script = {action};
    fresh->INIT_ShowDialog(hwnd);
    EXPECT_EQ(fresh->wType(), NOt_init);
    EXPECT_TRUE(fresh->ddraw().IsNothing());
    EXPECT_TRUE(fresh->d3d().IsNothing());
    EXPECT_FALSE(DeviceDIALOGUE::Instance()->Loaded());
    EXPECT_EQ(fresh->RefCount(), 1);
  }
  // An engine with an open display keeps it when the dialog is cancelled.
  ASSERT_TRUE(engine->Initialize_Windowed(hwnd));
  // Holding these references lets the test compare identity afterwards: the same objects must
  // still be in place, not equal ones created anew. It also keeps their addresses from being
  // reused.
  auto ddraw = engine->ddraw();
  auto device = engine->D3D_DEV();
  Presenter().script = {forms::PressButton("Command2")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->ddraw().get(), ddraw.get());
  EXPECT_EQ(engine->D3D_DEV().get(), device.get());
  EXPECT_EQ(engine->wType(), Windowed);
  EXPECT_TRUE(Platform::MessageBoxes().empty());
}

TEST_F(DeviceDialog, FailingSetUpShowsTheErrorAndKeepsTheDialogOpen) {
  struct Case {
    const char* name;
    // A pointer to member, so that the table can name which fault to arm and the loop can set and
    // clear it without a branch.
    int32_t dx::FaultPlan::*fault;
    int32_t code;
  } cases[] = {
      {"display mode refused", &dx::FaultPlan::setDisplayMode, dx::DDERR_INVALIDMODE},
      {"no input", &dx::FaultPlan::directInputCreate, dx::DDERR_GENERIC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::ClearMessageBoxes();
    Platform::Faults().*c.fault = c.code;
    auto fresh = rt::New<korva_DX7>();
    // The expected text is built by raising the same platform error and appending its description.
    // If nothing were thrown, just the prefix would remain and the comparison below would fail.
    std::string expected = "Unable to set up the display: ";
    try {
      rt::RaisePlatform(c.code);
    } catch (const rt::Error& e) {
      expected += e.Description();
    }
    // The first OK fails and leaves the form open, the middle step checks that and removes the
    // fault, and the second OK succeeds within the same showing.
    Presenter().script = {forms::PressButton("Command1"),
                          [&](forms::Form& f) {
                            EXPECT_TRUE(f.Visible());
                            EXPECT_TRUE(f.Loaded());
                            EXPECT_EQ(MessageTexts(), std::vector<std::string>{expected});
                            // The user tries again once the fault is gone.
                            Platform::Faults().*c.fault = 0;
                          },
                          forms::PressButton("Command1")};
    fresh->INIT_ShowDialog(hwnd);
    EXPECT_EQ(fresh->wType(), FullScreeen);
    EXPECT_FALSE(fresh->D3D_DEV().IsNothing());
    EXPECT_FALSE(DeviceDIALOGUE::Instance()->Loaded());
    // Still one box: the successful second attempt added no message.
    EXPECT_EQ(Platform::MessageBoxes().size(), 1u);
    // TearDown does not know this engine, and the next case opens a display on the same window.
    fresh->FreeDX(hwnd);
  }
}

// With no script step to retry or cancel, the failed OK must not leave the showing waiting: one
// message is reported and the form is unloaded.
TEST_F(DeviceDialog, UnattendedFailingSetUpEndsClosed) {
  Platform::Faults().setDisplayMode = dx::DDERR_INVALIDMODE;
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_FALSE(DeviceDIALOGUE::Instance()->Loaded());
  EXPECT_TRUE(engine->D3D_DEV().IsNothing());
}

TEST_F(DeviceDialog, SetUpWithoutA3DDeviceKeepsTheDialogOpen) {
  // A desktop of 256 colours: the windowed set-up reports it and opens no device; the user
  // then picks the full-screen mode.
  Platform::SetBitDepth(8);
  // Ticking the box selects the windowed display, which fails at 8 bits. Unticking it returns to
  // the preselected 640x480 mode at 16 bits, which does not depend on the desktop's depth.
  Presenter().script = {forms::ClickCheck("Check1"), forms::PressButton("Command1"),
                        [](forms::Form& f) {
                          EXPECT_TRUE(f.Visible());
                          // The order matters: the set-up reports the depth first, then the dialog
                          // reports that no device came out of it.
                          EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kDepthMessage, kNoDeviceMessage}));
                        },
                        forms::ClickCheck("Check1"), forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->wType(), FullScreeen);
  EXPECT_FALSE(engine->D3D_DEV().IsNothing());
  EXPECT_EQ(Platform::MessageBoxes().size(), 2u);
  // The display is released here because the second half opens another engine on the same window.
  engine->FreeDX(hwnd);

  // Neither device opens: closing the dialog then leaves the display the set-up opened.
  Platform::ClearMessageBoxes();
  Platform::SetBitDepth(32);
  auto fresh = rt::New<korva_DX7>();
  // Both kinds of device are refused, so the set-up ends without one whichever it tries.
  Platform::Faults().createDeviceHAL = dx::DDERR_GENERIC;
  Platform::Faults().createDeviceRGB = dx::DDERR_GENERIC;
  Presenter().script = {forms::ClickCheck("Check1"), forms::PressButton("Command1"),
                        [](forms::Form& f) {
                          EXPECT_TRUE(f.Visible());
                          EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoDeviceMessage});
                        },
                        forms::PressCloseBox()};
  fresh->INIT_ShowDialog(hwnd);
  // The type says Windowed although there is no 3D device, so wType alone does not tell whether
  // drawing is possible; D3D_DEV has to be checked too.
  EXPECT_EQ(fresh->wType(), Windowed);
  EXPECT_TRUE(fresh->D3D_DEV().IsNothing());
  EXPECT_FALSE(DeviceDIALOGUE::Instance()->Loaded());
  fresh->FreeDX(hwnd);
}

TEST_F(DeviceDialog, FailingEnumerationLeavesNoFormBehind) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int32_t error;
  } cases[] = {
      {"DirectDraw refused", [] { Platform::Faults().directDrawCreate = dx::DDERR_GENERIC; }, dx::DDERR_GENERIC},
      // The preselected mode's values must fit the fields.
      {"width beyond 16 bits", [] { Platform::SetDisplayModes({{40000, 480, 16}}); }, 6},
      {"height beyond 16 bits", [] { Platform::SetDisplayModes({{640, 40000, 16}}); }, 6},
      {"depth beyond a byte", [] { Platform::SetDisplayModes({{640, 480, 300}}); }, 6},
  };
  // Saved before the cases replace the list, so that each one can be followed by a showing with
  // the normal modes.
  const auto defaultModes = Platform::DisplayModes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    Presenter().script = {forms::PressButton("Command1")};
    // Unlike a failing set-up, which ends in a message box, a failing enumeration reaches the
    // caller as an error. The width and height of 40000 exceed the 16-bit limit of 32767, and the
    // depth of 300 exceeds the byte limit of 255; both give error 6.
    EXPECT_EQ(ErrorOf([&] { engine->INIT_ShowDialog(hwnd); }), c.error);
    auto dlg = DeviceDIALOGUE::Instance();
    EXPECT_FALSE(dlg->Loaded());
    EXPECT_EQ(engine->RefCount(), 1);
    EXPECT_EQ(engine->wType(), NOt_init);
    EXPECT_EQ(Presenter().script.size(), 1u);  // never shown

    // The next showing lists afresh.
    Platform::Faults() = dx::FaultPlan();
    Platform::SetDisplayModes(defaultModes);
    // The OK step of the failed showing is still queued and would otherwise run after the look and
    // open a display.
    Presenter().script.clear();
    Inspect([&](DeviceDIALOGUE& d) {
      // The instance was not released in between, so single entries here show that the lists are
      // emptied before they are filled again.
      EXPECT_EQ(d.Combo1.ListCount(), 1);
      EXPECT_EQ(d.Combo2.ListCount(), 1);
      EXPECT_EQ(d.Combo3.ListCount(), static_cast<int32_t>(defaultModes.size()));
    });
    Presenter().script.push_back(forms::PressCloseBox());
    engine->INIT_ShowDialog(hwnd);
  }
}

TEST_F(DeviceDialog, RefusesAMissingEngineAndAShowingInsideItself) {
  EXPECT_EQ(ErrorOf([] { DeviceDIALOGUE::Instance()->INIT_enum(nullptr, 0); }), 91);
  int inner = 0;
  // The error has to be caught inside the step; otherwise it would travel out through the showing
  // that is under way.
  Presenter().script = {[&](forms::Form&) { inner = ErrorOf([&] { engine->INIT_ShowDialog(hwnd); }); },
                        [&](forms::Form& f) {
                          // The showing under way is intact.
                          EXPECT_TRUE(f.Visible());
                          EXPECT_EQ(Dialog(f).KVX().get(), engine.get());
                          // The full default list, once: the refused inner call neither cleared
                          // nor extended it.
                          EXPECT_EQ(Dialog(f).Combo3.ListCount(), 12);
                        },
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(inner, 5);
  EXPECT_EQ(engine->wType(), FullScreeen);
}

// The first showing sets the choice to True and is cancelled, yet the instance keeps it. The
// second starts with the box at 0 and the choice still True, so a plain OK opens a window. Code
// that needs a full-screen start has to release the instance first.
TEST_F(DeviceDialog, WindowedChoiceSurvivesWhileTheBoxStartsUnchecked) {
  Presenter().script = {forms::ClickCheck("Check1"), forms::PressButton("Command2")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(DeviceDIALOGUE::Instance()->WindowedChoice(), rt::True);
  Presenter().script = {[](forms::Form& f) {
                          auto& d = Dialog(f);
                          EXPECT_EQ(d.Check1.Value(), 0);
                          EXPECT_EQ(d.WindowedChoice(), rt::True);
                          EXPECT_TRUE(d.Combo3.Enabled());
                        },
                        forms::PressButton("Command1")};
  engine->INIT_ShowDialog(hwnd);
  EXPECT_EQ(engine->wType(), Windowed);
}

TEST(DeviceDialogThread, FormLeftLoadedGoesSafelyAtThreadExit) {
  // The thread's instance is made before the thread's desktop, so it goes after it; the
  // sanitizer build reports any use of the desktop then.
  bool loaded = false;
  std::thread([&] {
    auto dlg = DeviceDIALOGUE::Instance();
    // Deliberately not followed by Unload, so that the form's window still exists when the thread
    // ends.
    dlg->Load();
    // The result is carried out in a variable and checked after join, which makes the read free of
    // races. Without it the test could pass with no window ever created.
    loaded = win::TheDesktop().IsWindow(dlg->hWnd());
  }).join();
  EXPECT_TRUE(loaded);
}

}  // namespace
