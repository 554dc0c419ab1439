/*
 * Checks the display side of the virtual platform: driver lookup, window rectangles, display
 * modes, cooperative levels, caps and pixel format descriptions. Tests change the platform through
 * its static settings, then ask a DirectX object what it now reports or refuses. The object dd
 * comes from the shared fixture; where it matters who set a mode, a test creates further objects
 * itself. The fixture resets the platform around every test, so modes, faults and injected caps do
 * not carry over.
 */
#include <gtest/gtest.h>

#include "DxFixture.hpp"

namespace korva::dx::testing {
namespace {

class DisplayTest : public DxTest {};

TEST_F(DisplayTest, RootCreatesDirectDrawForTheDefaultDriverAndItsEnumeratedGuidOnly) {
  auto drivers = dx7->GetDDEnum();
  ASSERT_EQ(drivers->GetCount(), 1);
  EXPECT_FALSE(drivers->GetDescription(1).empty());
  EXPECT_TRUE(dx7->DirectDrawCreate(drivers->GetGuid(1)));
  EXPECT_TRUE(dx7->DirectDrawCreate(""));
  EXPECT_EQ(FailureOf([&] { dx7->DirectDrawCreate("{00000000-0000-0000-0000-000000000000}"); }),
            DDERR_INVALIDDIRECTDRAWGUID);
  // Positions start at 1, so 0 and 2 are the nearest wrong ones on either side of the single
  // driver.
  EXPECT_EQ(FailureOf([&] { drivers->GetGuid(0); }), DDERR_INVALIDPARAMS);
  EXPECT_EQ(FailureOf([&] { drivers->GetDescription(2); }), DDERR_INVALIDPARAMS);
  // Set last, so that the injected code does not hide the results checked above.
  Platform::Faults().directDrawCreate = DDERR_GENERIC;
  EXPECT_EQ(FailureOf([&] { dx7->DirectDrawCreate(""); }), DDERR_GENERIC);
}

TEST_F(DisplayTest, WindowRectIsTheOuterRectangleAndZerosForUnknownHandles) {
  win::HWND h = Platform::CreateWindow(30, 40, 800, 600);
  RECT r;
  dx7->GetWindowRect(h, r);
  EXPECT_EQ(r.Left, 30);
  EXPECT_EQ(r.Top, 40);
  // Right and Bottom are positions, not sizes: 30 + 800 = 830 and 40 + 600 = 640.
  EXPECT_EQ(r.Right, 830);
  EXPECT_EQ(r.Bottom, 640);
  // Non-zero values go in first, so zeros afterwards prove that the call wrote them. The sides are
  // joined with |, which gives 0 only if all four are 0.
  r = RECT{1, 2, 3, 4};
  dx7->GetWindowRect(0, r);
  EXPECT_EQ(r.Left | r.Top | r.Right | r.Bottom, 0);
  r = RECT{1, 2, 3, 4};
  dx7->GetWindowRect(0x7777, r);
  EXPECT_EQ(r.Left | r.Top | r.Right | r.Bottom, 0);
}

TEST_F(DisplayTest, DisplayModesComeFromTheDesktopListAndOthersAreRefused) {
  auto modes = dd->GetDisplayModesEnum(0, DDSURFACEDESC2{});
  ASSERT_EQ(modes->GetCount(), 12);
  DDSURFACEDESC2 m;
  modes->GetItem(1, m);
  EXPECT_EQ(m.lWidth, 640);
  EXPECT_EQ(m.lHeight, 480);
  EXPECT_EQ(m.ddpfPixelFormat.lRGBBitCount, 8);
  modes->GetItem(2, m);
  EXPECT_EQ(m.ddpfPixelFormat.lRGBBitCount, 16);
  modes->GetItem(12, m);
  EXPECT_EQ(m.lWidth, 1280);
  EXPECT_EQ(m.ddpfPixelFormat.lRGBBitCount, 32);
  EXPECT_EQ(FailureOf([&] { modes->GetItem(13, m); }), DDERR_INVALIDPARAMS);

  dd->SetCooperativeLevel(0, 0x13);
  dd->SetDisplayMode(640, 480, 16, 0, 0);
  DDSURFACEDESC2 cur;
  dd->GetDisplayMode(cur);
  EXPECT_EQ(cur.lWidth, 640);
  EXPECT_EQ(cur.ddpfPixelFormat.lRGBBitCount, 16);
  EXPECT_EQ(PixelFormatOf(cur.ddpfPixelFormat), win::PixelFormat::RGB565);
  // A mode must match the list in both size and depth: 640x480 is there, but not with 24 bits.
  EXPECT_EQ(FailureOf([&] { dd->SetDisplayMode(640, 480, 24, 0, 0); }), DDERR_INVALIDMODE);
  EXPECT_EQ(FailureOf([&] { dd->SetDisplayMode(1600, 1200, 32, 0, 0); }), DDERR_INVALIDMODE);
  dd->RestoreDisplayMode();
  dd->GetDisplayMode(cur);
  EXPECT_EQ(cur.lWidth, 1024);
  EXPECT_EQ(cur.ddpfPixelFormat.lRGBBitCount, 32);

  // A configured list and an 8-bit desktop.
  Platform::SetDisplayModes({{320, 200, 8}, {640, 480, 16}});
  Platform::SetBitDepth(8);
  // dd was created before the list changed, so it has to look the list up when asked.
  EXPECT_EQ(dd->GetDisplayModesEnum(0, DDSURFACEDESC2{})->GetCount(), 2);
  dd->GetDisplayMode(cur);
  EXPECT_EQ(cur.ddpfPixelFormat.lRGBBitCount, 8);
  dd->SetDisplayMode(320, 200, 8, 0, 0);
  // 800x600 at 16 bits is accepted with the default list, as the next test shows, but it is not in
  // the configured one.
  EXPECT_EQ(FailureOf([&] { dd->SetDisplayMode(800, 600, 16, 0, 0); }), DDERR_INVALIDMODE);
}

// Restoring gives back the desktop's own mode, and only for the object that changed it.
TEST_F(DisplayTest, RestoreAndReleaseGiveBackOnlyAModeTheObjectSet) {
  // Reads the mode from the platform itself, since the objects under test are released along the
  // way.
  auto mode = [] { return Platform::CurrentMode(); };
  auto setter = dx7->DirectDrawCreate("");
  setter->SetCooperativeLevel(0, 0x13);
  setter->SetDisplayMode(800, 600, 16, 0, 0);
  EXPECT_TRUE(setter->ChangedDisplayMode());

  // An object that never set a mode restores nothing, now or at its release.
  auto bystander = dx7->DirectDrawCreate("");
  bystander->RestoreDisplayMode();
  EXPECT_EQ(mode().width, 800);
  // Dropping the last reference releases the object, the second point at which a mode could be
  // restored.
  bystander = nullptr;
  EXPECT_EQ(mode().width, 800);
  // Nor does one whose only SetDisplayMode was refused.
  auto refused = dx7->DirectDrawCreate("");
  EXPECT_EQ(FailureOf([&] { refused->SetDisplayMode(800, 600, 24, 0, 0); }), DDERR_INVALIDMODE);
  EXPECT_FALSE(refused->ChangedDisplayMode());
  refused = nullptr;
  EXPECT_EQ(mode().width, 800);

  setter->RestoreDisplayMode();
  EXPECT_EQ(mode().width, 1024);
  EXPECT_EQ(mode().bpp, 32);
  EXPECT_FALSE(setter->ChangedDisplayMode());
  // Restored once: a mode another object sets afterwards stays, through a second restore and
  // the release.
  auto other = dx7->DirectDrawCreate("");
  // The restore cleared setter's record of a change, so neither its second restore nor its release
  // may touch this mode.
  other->SetDisplayMode(640, 480, 16, 0, 0);
  setter->RestoreDisplayMode();
  setter = nullptr;
  EXPECT_EQ(mode().width, 640);

  // Releasing the object that set the mode restores it, to the desktop's mode of that moment.
  Platform::SetDesktopMode(1280, 1024, 16);
  // Width, height and depth all differ from the desktop's 1280x1024x16, so the checks below cannot
  // pass without a restore.
  other->SetDisplayMode(800, 600, 32, 0, 0);
  other = nullptr;
  EXPECT_EQ(mode().width, 1280);
  EXPECT_EQ(mode().height, 1024);
  EXPECT_EQ(mode().bpp, 16);
}

TEST_F(DisplayTest, CooperativeLevelsAcceptTheTwoTheSystemUses) {
  win::HWND h = Platform::CreateWindow(0, 0, 320, 240);
  dd->SetCooperativeLevel(h, 0x13);
  EXPECT_EQ(dd->CooperativeLevel(), 0x13);
  dd->SetCooperativeLevel(h, 0x8);
  EXPECT_EQ(dd->CooperativeWindow(), h);
  EXPECT_EQ(FailureOf([&] { dd->SetCooperativeLevel(h, DDSCL_FULLSCREEN); }), DDERR_INVALIDPARAMS);
  // 0x19 mixes the bit 0x8 of the second level with bits of 0x13, and such a mix is refused.
  EXPECT_EQ(FailureOf([&] { dd->SetCooperativeLevel(h, 0x19); }), DDERR_INVALIDPARAMS);
}

TEST_F(DisplayTest, CapsReportDepthsAndFreeMemoryAndCanBeInjected) {
  DDCAPS hw, hel;
  dd->GetCaps(hw, hel);
  EXPECT_EQ(hw.lZBufferBitDepths & (DDBD_16 | DDBD_24 | DDBD_32), DDBD_16 | DDBD_24 | DDBD_32);
  EXPECT_GE(hw.lVidMemFree, 65536);
  EXPECT_EQ(dd->GetFreeMem(DDSCAPS_VIDEOMEMORY), hw.lVidMemFree);
  EXPECT_NE(hw.ddsCaps.lCaps & DDSCAPS_3DDEVICE, 0);

  // GetCaps and GetFreeMem have to report the same figure, so both are asked after the change.
  Platform::SetFreeVideoMemory(1000);
  dd->GetCaps(hw, hel);
  EXPECT_EQ(hw.lVidMemFree, 1000);
  EXPECT_EQ(dd->GetFreeMem(0x4000), 1000);

  // Injected caps come back as given, even an arbitrary value like 0x1234, in place of the
  // built-in ones.
  DDCAPS only24;
  only24.lZBufferBitDepths = DDBD_24;
  only24.ddsCaps.lCaps = 0x1234;
  Platform::SetDDCaps(only24);
  dd->GetCaps(hw, hel);
  EXPECT_EQ(hw.lZBufferBitDepths, DDBD_24);
  EXPECT_EQ(hw.ddsCaps.lCaps, 0x1234);
  Platform::Faults().ddCaps = DDERR_GENERIC;
  EXPECT_EQ(FailureOf([&] { dd->GetCaps(hw, hel); }), DDERR_GENERIC);
}

TEST_F(DisplayTest, PixelFormatDescriptionsRoundTripAndShareTheirWords) {
  using win::PixelFormat;
  // Every description must be distinct: RGB565, ARGB1555 and ARGB4444 are all 16 bits wide, so
  // flags and masks have to tell them apart.
  for (PixelFormat f : {PixelFormat::RGB565, PixelFormat::ARGB1555, PixelFormat::ARGB4444, PixelFormat::XRGB8888,
                        PixelFormat::ARGB8888, PixelFormat::DUDV88, PixelFormat::Z16, PixelFormat::Z32,
                        PixelFormat::Z24S8})
    EXPECT_EQ(PixelFormatOf(DescribePixelFormat(f)), f) << static_cast<int>(f);
  DDPIXELFORMAT bump;
  bump.lFlags = DDPF_BUMPDUDV;
  bump.lBumpBitCount = 16;
  bump.lBumpDuBitMask = 0xFF;
  bump.lBumpDvBitMask = 0xFF00;
  // The values were written under the bump names and are read here under the RGB names, so both
  // sets must stay in the same storage.
  EXPECT_EQ(bump.lRGBBitCount, 16);
  EXPECT_EQ(bump.lRBitMask, 0xFF);
  EXPECT_EQ(bump.lGBitMask, 0xFF00);
  EXPECT_EQ(PixelFormatOf(bump), PixelFormat::DUDV88);
}

}  // namespace
}  // namespace korva::dx::testing
