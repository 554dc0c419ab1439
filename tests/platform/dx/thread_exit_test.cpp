// Platform objects kept in thread-local data of another thread go at that thread's exit, also
// when their holder was made before anything of the platform. Their release must find the
// thread's machine whole (the sanitizer build reports any use of what has gone), and must not
// touch the lists of other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "DxFixture.hpp"

namespace korva::dx::testing {
namespace {

using win::PixelFormat;

DDSURFACEDESC2 PlainDesc(int32_t w, int32_t h) {
  DDSURFACEDESC2 d;
  d.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.lWidth = w;
  d.lHeight = h;
  d.ddsCaps.lCaps = 0x2040;
  d.ddpfPixelFormat = DescribePixelFormat(PixelFormat::RGB565);
  return d;
}

bool Lists(const DirectDrawSurface7* s) {
  auto live = DirectDrawSurface7::LiveSurfaces();
  return std::find(live.begin(), live.end(), s) != live.end();
}

// What the worker keeps until its exit.
struct Held {
  rt::Ref<DirectDraw7> dd;
  rt::Ref<DirectDrawSurface7> prim, back, withDC;
  rt::Ref<Direct3DDevice7> device;
  rt::Ref<DirectInputDevice7> mouse;
};

TEST(ThreadExit, ObjectsHeldInThreadLocalDataGoAfterThePlatformState) {
  Platform::Reset();
  bool madeAll = false;
  std::thread worker([&] {
    // Made before anything of the platform: of the thread-local objects, destroyed last.
    thread_local Held held;
    auto dx7 = rt::New<DirectX7>();
    held.dd = dx7->DirectDrawCreate("");
    held.dd->SetCooperativeLevel(0, 0x13);
    held.dd->SetDisplayMode(640, 480, 16, 0, 0);  // its release would restore the mode
    DDSURFACEDESC2 p;
    p.lFlags = 0x21;
    p.lBackBufferCount = 1;
    p.ddsCaps.lCaps = 0x2218;
    held.prim = held.dd->CreateSurface(p);
    held.back = held.prim->GetAttachedSurface(0x2004);
    held.device = held.dd->GetDirect3D()->CreateDevice(kRGBDeviceName, held.back);
    held.withDC = held.dd->CreateSurface(PlainDesc(8, 8));
    held.withDC->GetDC();  // still open at the exit: its release would hand the DC back
    held.mouse = dx7->DirectInputCreate()->CreateDevice("GUID_SysMouse");
    Platform::EnableTrace(true);
    held.device->SetRenderState(27, 1);
    madeAll = Lists(held.back.get()) && Lists(held.withDC.get()) && Platform::CurrentMode().width == 640;
  });
  worker.join();
  EXPECT_TRUE(madeAll);
  // The worker's display and surfaces were its own.
  EXPECT_EQ(Platform::CurrentMode().width, 1024);
  EXPECT_TRUE(DirectDrawSurface7::LiveSurfaces().empty());
  EXPECT_TRUE(Platform::Trace().empty());
}

TEST(ThreadExit, ASurfaceReleasedOnAnotherThreadLeavesItsThreadsListWhole) {
  Platform::Reset();
  std::promise<rt::Ref<DirectDrawSurface7>> handed;
  std::promise<void> released;
  std::promise<bool> keptOnlyItsOwn;
  rt::Ref<DirectDrawSurface7> late;
  std::thread worker([&] {
    auto dd = rt::New<DirectX7>()->DirectDrawCreate("");
    auto own = dd->CreateSurface(PlainDesc(4, 4));
    late = dd->CreateSurface(PlainDesc(2, 2));        // outlives this thread
    auto given = dd->CreateSurface(PlainDesc(4, 4));  // the newest: first in the list
    handed.set_value(std::move(given));  // the count is not shared between threads
    released.get_future().wait();
    // The surface released by the main thread is gone from this thread's list; losing and
    // restoring every surface reaches only live ones.
    Platform::LoseSurfaces();
    dd->RestoreAllSurfaces();
    keptOnlyItsOwn.set_value(DirectDrawSurface7::LiveSurfaces().size() == 2 && Lists(own.get()) &&
                             Lists(late.get()));
  });
  auto given = handed.get_future().get();
  EXPECT_FALSE(Lists(given.get()));  // another thread's surface
  given = nullptr;
  released.set_value();
  EXPECT_TRUE(keptOnlyItsOwn.get_future().get());
  worker.join();
  // Released after its thread ended.
  ASSERT_TRUE(late);
  EXPECT_FALSE(Lists(late.get()));
  late = nullptr;
  EXPECT_TRUE(DirectDrawSurface7::LiveSurfaces().empty());
}

}  // namespace
}  // namespace korva::dx::testing
