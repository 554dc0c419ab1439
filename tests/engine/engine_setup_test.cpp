/*
 * Runs the engine's three set-up calls against a simulated platform and checks what they leave
 * behind: surfaces, device, display mode, log text on the picture and the exact list of device
 * calls. Tracing is switched on before the engine is used, and a test that resets the platform
 * must switch it on again before it compares traces. Failures come in two forms, which the tests
 * keep apart: an unsuitable colour depth or a device that cannot be made returns False, while
 * earlier steps that fail raise an error.
 */
#include <cmath>

#include "EngineTestSupport.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/DXErrors.hpp"

namespace korva::enginetest {
namespace {

using dx::DeviceCall;

class EngineSetUp : public DX7Fixture {
 protected:
  void SetUp() override {
    DX7Fixture::SetUp();
    Platform::EnableTrace(true);
  }
  // Needs an engine whose z-buffer exists, since the surface is used without a check.
  int32_t ZCaps() const { return engine->ZBuffer()->Desc().ddsCaps.lCaps; }
  // Builds the expected projection through the engine's own root object, with the near plane at 1.
  // The angle literal feeds the matrix that the trace is compared with, so changing it here alone
  // breaks the set-up tests.
  dx::D3DMATRIX Projection(float farPlane) const {
    dx::D3DMATRIX m;
    engine->DX_7()->ProjectionMatrix(m, 1.0f, farPlane, static_cast<float>(3.1456978454 / 4));
    return m;
  }
};

// Lists the 16 elements row by row, the order in which SetTransform's arguments are expected in
// the trace.
std::vector<double> Flatten(const dx::D3DMATRIX& m) {
  std::vector<double> v;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) v.push_back(m.at(r, c));
  return v;
}

// Everything the Direct3D step leaves on the device, call by call.
std::vector<DeviceCall> ExpectedDeviceSetUp(int32_t w, int32_t h, const dx::D3DMATRIX& projection) {
  // Gives 17 numbers: four groups of 1, 1, 1, 0 and a closing 0.
  std::vector<double> material;
  for (int k = 0; k < 4; ++k) material.insert(material.end(), {1, 1, 1, 0});
  material.push_back(0);
  // The transform's number comes first, then the 16 matrix elements, so this call also carries 17
  // arguments.
  std::vector<double> transform{3};
  for (double v : Flatten(projection)) transform.push_back(v);
  // Tests compare the whole vector with the trace, so an added, missing or reordered device call
  // fails them. Of the inputs, the size reaches only the viewport and the projection only the
  // transform.
  return {
      {"SetViewport", {0, 0, double(w), double(h), 0, 1}},
      {"SetMaterial", material},
      {"SetRenderState", {139, -1}},
      {"SetTransform", transform},
      {"SetTextureStageState", {0, 2, 2}},
      {"SetTextureStageState", {0, 3, 0}},
      {"SetTextureStageState", {0, 1, 4}},
      {"SetTextureStageState", {0, 4, 2}},
      {"SetTextureStageState", {0, 5, 2}},
      {"SetTextureStageState", {0, 17, 2}},
      {"SetTextureStageState", {0, 16, 2}},
      {"SetRenderState", {26, -1}},
      {"GetCaps", {}},
  };
}

TEST_F(EngineSetUp, WindowedSetUpOpensTheWindowSizedDevice) {
  // The window sits away from the origin so that a size taken from its right and bottom edges, 810
  // by 620, would not pass for 800 by 600.
  auto hwnd = Window(10, 20, 800, 600);
  EXPECT_EQ(engine->Initialize_Windowed(hwnd), rt::True);

  EXPECT_EQ(engine->wType(), Windowed);
  ASSERT_TRUE(engine->BAK());
  EXPECT_EQ(engine->BAK()->Width(), 800);
  EXPECT_EQ(engine->BAK()->Height(), 600);
  EXPECT_TRUE(engine->Prim()->IsPrimary());
  EXPECT_EQ(engine->Prim()->GetClipper()->GetHWnd(), hwnd);
  EXPECT_EQ(engine->ddraw()->CooperativeLevel(), dx::DDSCL_NORMAL);
  ASSERT_TRUE(engine->ZBuffer());
  EXPECT_TRUE(engine->BAK()->AttachedZBuffer() == engine->ZBuffer());
  EXPECT_EQ(ZCaps(), dx::DDSCAPS_ZBUFFER | dx::DDSCAPS_VIDEOMEMORY);
  EXPECT_EQ(engine->ZBuffer()->Format(), win::PixelFormat::Z16);  // first pure z format
  EXPECT_EQ(engine->lWidth(), 800);
  EXPECT_EQ(engine->lheight(), 600);
  // No hardware device on this machine: the software device, textures in system memory.
  ASSERT_TRUE(engine->D3D_DEV());
  EXPECT_EQ(engine->D3D_DEV()->Kind(), 0);
  EXPECT_EQ(engine->MEMORY(), dx::DDSCAPS_SYSTEMMEMORY);
  EXPECT_EQ(engine->Check_Mouse_cam(), rt::True);
  EXPECT_EQ(engine->Dinput_isINIT(), rt::True);
  EXPECT_TRUE(engine->Dinput_DEV()->Acquired());
  EXPECT_TRUE(Platform::MessageBoxes().empty());

  EXPECT_EQ(Platform::Trace(), ExpectedDeviceSetUp(800, 600, Projection(10000)));

  // The clear rectangle covers the back buffer.
  Platform::ClearTrace();
  engine->Clear_3D();
  ASSERT_EQ(Platform::Trace().size(), 1u);
  // The last four arguments are the rectangle; the trace was emptied just before, so this is the
  // single call Clear_3D makes.
  EXPECT_EQ(Platform::Trace()[0], (DeviceCall{"Clear", {1, 3, 0, 1, 0, 0, 0, 800, 600}}));
}

TEST_F(EngineSetUp, WindowedSetUpPaintsItsProgressLog) {
  auto hwnd = Window(10, 20, 800, 600);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  // The first size is that of the picture, the last two numbers are the W and H the log positions
  // its lines with.
  auto expected = ReferenceLog(*engine, 800, 600, WindowedSetUpLog(800, 600), 800, 600);
  EXPECT_EQ(PixelsDiffering(Platform::SurfacePicture(*engine->BAK()), expected), 0);
  // Every log line presents; the window shows the last one's frame.
  auto window = Platform::WindowPicture(hwnd);
  EXPECT_EQ(PixelsDiffering(window, expected), 0);
  EXPECT_GT(WhitePixelsInRows(window, 15 * 9 + 10, 15 * 9 + 23), 0);
  EXPECT_EQ(WhitePixelsInRows(window, 15 * 10 + 10, 600), 0);
}

TEST_F(EngineSetUp, FullScreenDefaultsTo640x480At16BitsWithAFlipChain) {
  // The window differs from the 640 by 480 mode on purpose, so the checks can tell a size taken
  // from the window from one taken from the display.
  auto hwnd = Window(0, 0, 300, 200);
  EXPECT_EQ(engine->Initialize_fullscreen(hwnd), rt::True);
  auto mode = Platform::CurrentMode();
  EXPECT_EQ(mode.width, 640);
  EXPECT_EQ(mode.height, 480);
  EXPECT_EQ(mode.bpp, 16);
  EXPECT_EQ(engine->wType(), FullScreeen);
  EXPECT_EQ(engine->ddraw()->CooperativeLevel(), 0x13);
  // The mask lets the surface carry further capability bits but requires all those in 0x2218.
  EXPECT_EQ(engine->Prim()->Desc().ddsCaps.lCaps & 0x2218, 0x2218);
  EXPECT_EQ(engine->BAK()->Width(), 640);
  EXPECT_EQ(engine->BAK()->Format(), win::PixelFormat::RGB565);
  EXPECT_EQ(engine->D3D_DEV()->Kind(), 0);
  EXPECT_EQ(engine->MEMORY(), dx::DDSCAPS_SYSTEMMEMORY);
  // The log lines' frames measure the host window, whatever the display.
  EXPECT_EQ(engine->lWidth(), 300);
  EXPECT_EQ(engine->lheight(), 200);
  EXPECT_EQ(Platform::Trace(), ExpectedDeviceSetUp(640, 480, Projection(10000)));

  // Without a windowed back buffer the log has W = H = 0: line 1 at (10, 25), the rest at x 0.
  auto all = WindowedSetUpLog(640, 480);
  // This road paints neither of the first two log lines, so the reference starts at the third.
  std::vector<std::string> lines(all.begin() + 2, all.end());
  auto expected = ReferenceLog(*engine, 640, 480, lines, 0, 0);
  EXPECT_EQ(PixelsDiffering(Platform::ScreenPicture(), expected), 0);
}

// One row of the Initialize_EngineEX table. The hardware field says what the machine offers, not
// what is asked for; device is the request, and the last three fields are the expected outcome.
struct EngineExCase {
  const char* name;
  bool windowed;
  bool hardware;
  std::string device;
  int32_t zMemory;
  int32_t memory;
  int32_t deviceKind;
};

TEST_F(EngineSetUp, EngineExFollowsTheChosenDevice) {
  // The z-buffer's memory follows the text of the request, the device kind follows what could be
  // made. In the "hardware missing" row the z-buffer is still in video memory, although the
  // software device (kind 0) is the result.
  const EngineExCase cases[] = {
      {"software by name", true, false, "IID_IDirect3DRGBDevice", dx::DDSCAPS_SYSTEMMEMORY, 0x800, 0},
      {"hardware by name", true, true, "IID_IDirect3DHALDevice", dx::DDSCAPS_VIDEOMEMORY, 0x4000, 1},
      {"hardware missing", true, false, "IID_IDirect3DHALDevice", dx::DDSCAPS_VIDEOMEMORY, 0x800, 0},
      {"software by GUID", true, false, dx::kRGBDeviceGuid, dx::DDSCAPS_SYSTEMMEMORY, 0x4000, 0},
      {"hardware by GUID", false, true, dx::kHALDeviceGuid, dx::DDSCAPS_SYSTEMMEMORY, 0x4000, 1},
      {"full screen", false, false, "IID_IDirect3DRGBDevice", dx::DDSCAPS_SYSTEMMEMORY, 0x800, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a reset platform and a new engine, so that no mode, trace or device of
    // the previous row counts. The hardware switch must be set before the set-up call looks for a
    // device.
    Platform::Reset();
    rt::Env().printMessages = false;
    Platform::EnableTrace(true);
    Platform::EnableHardwareDevice(c.hardware);
    engine = rt::New<korva_DX7>();
    auto hwnd = Window(0, 0, 320, 240);
    EXPECT_EQ(engine->Initialize_EngineEX(hwnd, "", c.device, rt::ToBoolean(c.windowed), 800, 600, 32), rt::True);
    EXPECT_EQ(engine->wType(), c.windowed ? Windowed : FullScreeen);
    EXPECT_EQ(ZCaps(), dx::DDSCAPS_ZBUFFER | c.zMemory);
    EXPECT_EQ(engine->MEMORY(), c.memory);
    ASSERT_TRUE(engine->D3D_DEV());
    EXPECT_EQ(engine->D3D_DEV()->Kind(), c.deviceKind);
    // A windowed set-up takes the window's 320 by 240 and ignores the 800 by 600 it was passed;
    // full screen does the opposite.
    int32_t w = c.windowed ? 320 : 800, h = c.windowed ? 240 : 600;
    EXPECT_EQ(engine->BAK()->Width(), w);
    // This set-up uses a far plane of 30000, against 10000 for the two others.
    EXPECT_EQ(Platform::Trace(), ExpectedDeviceSetUp(w, h, Projection(30000)));
    if (!c.windowed) {
      EXPECT_EQ(Platform::CurrentMode().width, 800);
      EXPECT_EQ(Platform::CurrentMode().bpp, 32);
    }
  }
}

TEST_F(EngineSetUp, EngineExLogsItsDirectDrawStepFirst) {
  auto hwnd = Window(0, 0, 640, 480);
  ASSERT_EQ(engine->Initialize_EngineEX(hwnd, dx::kDisplayDriverGuid, "IID_IDirect3DRGBDevice"), rt::True);
  auto expected = ReferenceLog(*engine, 640, 480, WindowedSetUpLog(640, 480), 640, 480);
  EXPECT_EQ(PixelsDiffering(Platform::WindowPicture(hwnd), expected), 0);

  Platform::Reset();
  rt::Env().printMessages = false;
  engine = rt::New<korva_DX7>();
  hwnd = Window(0, 0, 100, 100);
  ASSERT_EQ(engine->Initialize_EngineEX(hwnd, "", "IID_IDirect3DRGBDevice", rt::False), rt::True);
  auto lines = WindowedSetUpLog(640, 480);
  lines[0] = "Direct draw fullscreen est initialisé....";
  EXPECT_EQ(PixelsDiffering(Platform::ScreenPicture(), ReferenceLog(*engine, 640, 480, lines, 0, 0)), 0);
}

TEST_F(EngineSetUp, HardwareDeviceIsPreferredWhenPresent) {
  // Must come before the set-up; the other tests of the simple calls run without it and get kind
  // 0.
  Platform::EnableHardwareDevice(true);
  ASSERT_EQ(engine->Initialize_Windowed(Window(0, 0, 64, 48)), rt::True);
  EXPECT_EQ(engine->D3D_DEV()->Kind(), 1);
  EXPECT_EQ(engine->MEMORY(), dx::DDSCAPS_VIDEOMEMORY);
}

TEST_F(EngineSetUp, DesktopOf256ColoursStopsBeforeTheDeviceAndReturnsFalse) {
  Platform::SetBitDepth(8);
  auto hwnd = Window(0, 0, 64, 48);
  EXPECT_EQ(engine->Initialize_Windowed(hwnd), rt::False);
  ASSERT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(Platform::MessageBoxes()[0].text,
            "This application does not support screen display modes lower than 16-bit.");
  EXPECT_EQ(Platform::MessageBoxes()[0].style, 0);
  // The stop falls after the Direct3D object and the display kind are in place but before the
  // z-buffer and the device, so a False result still leaves a partly opened engine.
  EXPECT_TRUE(engine->d3d());
  EXPECT_FALSE(engine->ZBuffer());
  EXPECT_FALSE(engine->D3D_DEV());
  EXPECT_EQ(engine->wType(), Windowed);
  EXPECT_TRUE(Platform::Trace().empty());

  // The full-screen road checks the mode it set: an 8-bit mode stops it the same way.
  Platform::ClearMessageBoxes();
  // The 8-bit mode has to be on offer, otherwise the call would raise an invalid-mode error and
  // not return False.
  Platform::SetDisplayModes({{640, 480, 8}});
  auto other = rt::New<korva_DX7>();
  EXPECT_EQ(other->Initialize_fullscreen(hwnd, 640, 480, 8), rt::False);
  EXPECT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_FALSE(other->D3D_DEV());

  // Initialize_EngineEX stops the same way, after its own DirectDraw and input steps.
  Platform::ClearMessageBoxes();
  auto third = rt::New<korva_DX7>();
  EXPECT_EQ(third->Initialize_EngineEX(hwnd, "", "IID_IDirect3DRGBDevice", rt::False, 640, 480, 8), rt::False);
  ASSERT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(Platform::MessageBoxes()[0].text,
            "This application does not support screen display modes lower than 16-bit.");
  EXPECT_EQ(third->wType(), FullScreeen);
  EXPECT_EQ(third->Dinput_isINIT(), rt::True);
  EXPECT_FALSE(third->ZBuffer());
  EXPECT_FALSE(third->D3D_DEV());
  EXPECT_EQ(third->MEMORY(), dx::DDSCAPS_SYSTEMMEMORY);  // set before the display was opened
}

TEST_F(EngineSetUp, NoDeviceMeansFalseAndNoStaleDevice) {
  auto hwnd = Window(0, 0, 160, 120);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  // This extra reference keeps the first device alive, so the empty D3D_DEV below shows that the
  // engine let go of it and not that the object died.
  auto first = engine->D3D_DEV();
  ASSERT_TRUE(first);

  // A second set-up whose device cannot be made must not keep the first one.
  Platform::Faults().createDeviceRGB = dx::D3DERR_INITFAILED;
  // Emptied so that the check below can show that no device call was made during the second
  // set-up.
  Platform::ClearTrace();
  EXPECT_EQ(engine->Initialize_Windowed(hwnd), rt::False);
  EXPECT_FALSE(engine->D3D_DEV());
  EXPECT_TRUE(Platform::Trace().empty());
  EXPECT_EQ(engine->MEMORY(), dx::DDSCAPS_SYSTEMMEMORY);
  // The remaining steps and their log lines still ran: 9 lines of the first set-up, 9 more.
  EXPECT_EQ(engine->lWidth(), 160);
  auto window = Platform::WindowPicture(hwnd);
  EXPECT_GT(WhitePixelsInRows(window, 0, 120), 0);
}

TEST_F(EngineSetUp, FailuresBeforeTheDeviceFailTheCall) {
  auto hwnd = Window(0, 0, 64, 48);
  // A mode the display does not offer: DirectDraw and the exclusive level stay.
  try {
    engine->Initialize_fullscreen(hwnd, 700, 500, 16);
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.HResult(), dx::DDERR_INVALIDMODE);
  }
  EXPECT_TRUE(engine->ddraw());
  EXPECT_EQ(engine->ddraw()->CooperativeLevel(), 0x13);
  EXPECT_FALSE(engine->Prim());
  // The display kind is set only once the surfaces are reached, so a refused mode leaves it
  // untouched.
  EXPECT_EQ(engine->wType(), NOt_init);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<rt::Boolean(korva_DX7&)> call;
    int32_t hresult;
  };
  // The first two rows inject a platform fault, the last two fail through their own bad argument
  // and need nothing arranged.
  const Case cases[] = {
      {"input device", [] { Platform::Faults().inputAcquire = dx::DIERR_NOTACQUIRED; },
       [&](korva_DX7& e) { return e.Initialize_Windowed(hwnd); }, dx::DIERR_NOTACQUIRED},
      {"surface", [] { Platform::Faults().createSurface = dx::DDERR_OUTOFMEMORY; },
       [&](korva_DX7& e) { return e.Initialize_Windowed(hwnd); }, dx::DDERR_OUTOFMEMORY},
      {"driver", [] {}, [&](korva_DX7& e) { return e.Initialize_EngineEX(hwnd, "{bad}", "IID_IDirect3DRGBDevice"); },
       dx::DDERR_INVALIDDIRECTDRAWGUID},
      {"device name", [] {}, [&](korva_DX7& e) { return e.Initialize_EngineEX(hwnd, "", "no such device"); },
       dx::DDERR_INVALIDPARAMS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the fault of the row before, which would otherwise fail the next row for the wrong
    // reason.
    Platform::Faults() = dx::FaultPlan();
    c.arrange();
    auto e = rt::New<korva_DX7>();
    // Stays 0 if nothing is thrown, which then differs from the expected code and fails the row.
    int32_t hr = 0;
    try {
      c.call(*e);
    } catch (const rt::Error& err) {
      hr = err.HResult();
    }
    EXPECT_EQ(hr, c.hresult);
    EXPECT_FALSE(e->D3D_DEV());
  }
}

TEST_F(EngineSetUp, WindowTooWideForThirtyTwoBitsOverflows) {
  auto hwnd = Window(0, 0, 10, 10);
  // The width is 2147483647 - (-2147483648) = 4294967295, too large for 32 signed bits. The lowest
  // value is written as a subtraction because 2147483648 does not fit an int literal.
  Platform::Desktop().FindWindow(hwnd)->outer = win::RECT{-2147483647 - 1, 0, 2147483647, 10};
  EXPECT_EQ(ErrorOf([&] { engine->Initialize_Windowed(hwnd); }), rt::errOverflow);
}

}  // namespace
}  // namespace korva::enginetest
