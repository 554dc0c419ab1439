#include "EngineTestSupport.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"

namespace korva::enginetest {
namespace {

class EngineLifetime : public DX7Fixture {};

TEST_F(EngineLifetime, NewEngineStartsEmpty) {
  EXPECT_EQ(engine->wType(), NOt_init);
  EXPECT_EQ(engine->PIFactor(), static_cast<float>(3.141592653 / 180));
  EXPECT_FLOAT_EQ(engine->PIFactor(), 0.017453292f);
  EXPECT_EQ(engine->lWidth(), 0);
  EXPECT_EQ(engine->lheight(), 0);
  EXPECT_EQ(engine->MEMORY(), 0);
  EXPECT_TRUE(engine->NBFrame().IsEmpty());
  EXPECT_EQ(engine->ElapseFrame(), 0.0f);
  EXPECT_EQ(engine->Engine_Version(), 1.03f);
  EXPECT_FALSE(engine->ddraw());
  EXPECT_FALSE(engine->D3D_DEV());
  EXPECT_FALSE(engine->Dinput_DEV());
  EXPECT_EQ(engine->Dinput_isINIT(), rt::False);
}

TEST_F(EngineLifetime, RootObjectIsMadeOnFirstReadAndAfterBeingEmptied) {
  auto first = engine->DX_7();
  ASSERT_TRUE(first);
  EXPECT_TRUE(engine->DX_7() == first);
  engine->DX_7(nullptr);
  auto second = engine->DX_7();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second == first);
  // A root the host hands over is used as it is.
  auto own = rt::New<dx::DirectX7>();
  engine->DX_7(own);
  EXPECT_TRUE(engine->DX_7() == own);
}

TEST_F(EngineLifetime, HostOnlyVariablesKeepWhatTheHostStores) {
  engine->PAUSE_is_on(rt::True);
  engine->Pause_DC(-77);
  engine->LOG_console_is_ON(1);
  engine->IS_DSound3D(rt::True);
  engine->PrecisionCollide(-2.5f);
  engine->CHECK_terrain_Colision(rt::True);
  engine->HORIZON_z(1e30f);
  engine->CLOUD_is_Active(rt::True);
  engine->RAIN_ison(7);
  engine->Colision_CUBE(rt::True);
  Platform::EnableTrace(true);
  auto hwnd = Window(0, 0, 64, 48);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  auto setUpTrace = Platform::Trace();
  engine->Clear_3D();
  engine->FLIPP(hwnd);
  engine->FreeDX(hwnd);

  EXPECT_EQ(engine->PAUSE_is_on(), rt::True);
  EXPECT_EQ(engine->Pause_DC(), -77);
  EXPECT_EQ(engine->LOG_console_is_ON(), 1);
  EXPECT_EQ(engine->IS_DSound3D(), rt::True);
  EXPECT_EQ(engine->PrecisionCollide(), -2.5f);
  EXPECT_EQ(engine->CHECK_terrain_Colision(), rt::True);
  EXPECT_EQ(engine->HORIZON_z(), 1e30f);
  EXPECT_EQ(engine->CLOUD_is_Active(), rt::True);
  EXPECT_EQ(engine->RAIN_ison(), 7);
  EXPECT_EQ(engine->Colision_CUBE(), rt::True);

  // The same set-up on an engine that never saw those values talks to its device the same way.
  Platform::Reset();
  rt::Env().printMessages = false;
  Platform::EnableTrace(true);
  auto plain = rt::New<korva_DX7>();
  ASSERT_EQ(plain->Initialize_Windowed(Window(0, 0, 64, 48)), rt::True);
  EXPECT_EQ(Platform::Trace(), setUpTrace);
}

class EngineShutDown : public DX7Fixture {};

TEST_F(EngineShutDown, FreeDxOnAnEngineNeverSetUpDoesNothing) {
  engine->Total_SoundBUF(2);
  EXPECT_EQ(ErrorOf([&] { engine->FreeDX(0); }), 0);
  EXPECT_EQ(engine->wType(), NOt_init);
}

TEST_F(EngineShutDown, FreeDxReleasesTheDisplayAndKeepsTheDocumentedObjects) {
  auto hwnd = Window(0, 0, 64, 48);
  ASSERT_EQ(engine->Initialize_fullscreen(hwnd, 800, 600, 32), rt::True);
  auto sound = rt::New<dx::DirectSound3DListener>();  // any host object stands for DirectSound
  engine->DsounD(sound);
  auto listener = rt::New<dx::DirectSound3DListener>();
  engine->DS_Listener(listener);
  auto keyboard = engine->Dinput_DEV();
  auto ddraw = engine->ddraw();
  engine->Total_SoundBUF(3);  // no slot exists: nothing to stop
  engine->ADD_cubeEXTERN_face(dx::D3DVECTOR{0, 0, 0}, dx::D3DVECTOR{10, 10, 10}, 0, 0, 0);

  EXPECT_EQ(ErrorOf([&] { engine->FreeDX(hwnd); }), 0);
  // DirectDraw was handed back to the normal level on the host window before its release.
  EXPECT_EQ(ddraw->CooperativeLevel(), dx::DDSCL_NORMAL);
  EXPECT_EQ(ddraw->CooperativeWindow(), hwnd);
  ddraw = nullptr;
  // The cube table is erased.
  EXPECT_EQ(ErrorOf([&] { engine->Render_EXTERNcube(rt::Variant(int16_t(0))); }), rt::errSubscript);
  EXPECT_EQ(Platform::CurrentMode().width, 1024);
  EXPECT_EQ(Platform::CurrentMode().bpp, 32);
  EXPECT_FALSE(engine->ddraw());
  EXPECT_FALSE(engine->Prim());
  EXPECT_FALSE(engine->ZBuffer());
  EXPECT_FALSE(engine->D3D_DEV());
  EXPECT_FALSE(engine->DsounD());
  EXPECT_TRUE(engine->BAK());
  EXPECT_TRUE(engine->d3d());
  EXPECT_TRUE(engine->Dinput());
  EXPECT_TRUE(engine->Dinput_DEV() == keyboard);
  EXPECT_TRUE(engine->DS_Listener() == listener);
  EXPECT_FALSE(keyboard->Acquired());
  EXPECT_EQ(engine->wType(), FullScreeen);
  EXPECT_EQ(engine->Dinput_isINIT(), rt::True);
  // The mouse device is gone, the keyboard is kept but no longer acquired.
  EXPECT_EQ(ErrorOf([&] { (void)engine->Mouse_X(); }), rt::errObjectNotSet);
  try {
    engine->GetKEY(Korva_KEY_A);
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.HResult(), dx::DIERR_NOTACQUIRED);
  }

  // A second FreeDX finds nothing left to release.
  EXPECT_EQ(ErrorOf([&] { engine->FreeDX(hwnd); }), 0);

  // A new set-up may follow.
  EXPECT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  EXPECT_TRUE(engine->D3D_DEV());
}

TEST_F(EngineShutDown, DroppingTheEngineRestoresTheModeAndReleasesEverything) {
  auto hwnd = Window(0, 0, 64, 48);
  ASSERT_EQ(engine->Initialize_fullscreen(hwnd), rt::True);
  EXPECT_EQ(Platform::CurrentMode().bpp, 16);
  EXPECT_FALSE(dx::DirectDrawSurface7::LiveSurfaces().empty());
  engine = nullptr;
  EXPECT_EQ(Platform::CurrentMode().width, 1024);
  EXPECT_EQ(Platform::CurrentMode().bpp, 32);
  EXPECT_TRUE(dx::DirectDrawSurface7::LiveSurfaces().empty());
  EXPECT_TRUE(Platform::MessageBoxes().empty());

  // After FreeDX the drop has nothing left to do.
  auto other = rt::New<korva_DX7>();
  ASSERT_EQ(other->Initialize_Windowed(hwnd), rt::True);
  other->FreeDX(hwnd);
  other = nullptr;
  EXPECT_TRUE(dx::DirectDrawSurface7::LiveSurfaces().empty());
}

TEST_F(EngineShutDown, DropRestoresOnlyAModeThisEngineSet) {
  auto hwnd = Window(0, 0, 64, 48);
  ASSERT_EQ(engine->Initialize_fullscreen(hwnd, 800, 600, 32), rt::True);
  // A windowed engine dropped without FreeDX leaves the other engine's mode alone.
  auto windowed = rt::New<korva_DX7>();
  ASSERT_EQ(windowed->Initialize_Windowed(Window(0, 0, 32, 32)), rt::True);
  windowed = nullptr;
  EXPECT_EQ(Platform::CurrentMode().width, 800);
  engine = nullptr;
  EXPECT_EQ(Platform::CurrentMode().width, 1024);

  // A full-screen set-up that failed after the mode change: FreeDX does nothing (no display
  // kind was reached), the drop still gives the mode back.
  auto failed = rt::New<korva_DX7>();
  Platform::Faults().createSurface = dx::DDERR_OUTOFMEMORY;
  EXPECT_NE(ErrorOf([&] { failed->Initialize_fullscreen(hwnd, 800, 600, 16); }), 0);
  Platform::Faults() = dx::FaultPlan();
  EXPECT_EQ(Platform::CurrentMode().width, 800);
  EXPECT_EQ(failed->wType(), NOt_init);
  failed->FreeDX(hwnd);
  EXPECT_EQ(Platform::CurrentMode().width, 800);
  failed = nullptr;
  EXPECT_EQ(Platform::CurrentMode().width, 1024);
  EXPECT_EQ(Platform::CurrentMode().bpp, 32);
  EXPECT_TRUE(Platform::MessageBoxes().empty());
}

}  // namespace
}  // namespace korva::enginetest
