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
  engine->Total_SoundBUF(3);  // no slot exists: nothing to stop

  EXPECT_EQ(ErrorOf([&] { engine->FreeDX(hwnd); }), 0);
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

}  // namespace
}  // namespace korva::enginetest
