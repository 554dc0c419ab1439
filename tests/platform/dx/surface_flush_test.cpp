#include <gtest/gtest.h>

#include <functional>

#include "DxFixture.hpp"

namespace korva::dx::testing {
namespace {

using win::PixelFormat;

constexpr uint32_t kBlue = 0x0000FF, kGreen = 0x00FF00;

// A deferred device (four pipeline threads) on a 64 x 48 target with a z-buffer, sampling a
// green texture; other and spare are surfaces its draws never touch.
class SurfaceFlushTest : public DxTest {
 protected:
  void SetUp() override {
    DxTest::SetUp();
    d3d = dd->GetDirect3D();
    target = Plain(64, 48, PixelFormat::XRGB8888, 0x2040);
    z = ZBuffer(64, 48);
    target->AddAttachedSurface(z);
    tex = Plain(4, 4, PixelFormat::XRGB8888);
    tex->BltColorFill(RECT{}, static_cast<int32_t>(kGreen));
    other = Plain(16, 16, PixelFormat::XRGB8888);
    spare = Plain(16, 16, PixelFormat::XRGB8888);
    Platform::SetRenderThreads(4);
    dev = d3d->CreateDevice(kRGBDeviceName, target);
    dev->SetTexture(0, tex);
  }

  // Queues a textured quad over the whole target, cleared to blue first.
  void QueueQuad(const rt::Ref<Direct3DDevice7>& d, float w = 64, float h = 48) {
    d->BeginScene();
    const int32_t z = d->GetRenderTarget()->AttachedZBuffer() ? D3DCLEAR_ZBUFFER : 0;
    d->Clear(0, rt::Array<D3DRECT>(), D3DCLEAR_TARGET | z, static_cast<int32_t>(kBlue), 1.0f, 0);
    rt::Array<D3DTLVERTEX> q(0, 3);
    const float xs[] = {0, w, 0, w}, ys[] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i) q(i) = D3DTLVERTEX{xs[i], ys[i], 0.25f, 1.0f, -1, 0, xs[i] / w, ys[i] / h};
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, q, 4, D3DDP_WAIT);
  }
  // Straight from memory, without flushing.
  static uint32_t Raw(const rt::Ref<DirectDrawSurface7>& s, int32_t x, int32_t y) { return s->View().Raw(x, y); }

  rt::Ref<Direct3D7> d3d;
  rt::Ref<DirectDrawSurface7> target, z, tex, other, spare;
  rt::Ref<Direct3DDevice7> dev;
};

struct Touch {
  const char* name;
  std::function<void(rt::Ref<DirectDrawSurface7>& s, rt::Ref<DirectDrawSurface7>& with)> run;
};

// Each way a surface's pixels are reached by other means than the device; `with` is a second
// surface (the other side of a blit).
const Touch kTouches[] = {
    {"Lock",
     [](auto& s, auto&) {
       DDSURFACEDESC2 d;
       s->Lock(RECT{}, d, DDLOCK_WAIT);
       s->GetLockedPixel(0, 0);
       s->Unlock();
     }},
    {"GetDC", [](auto& s, auto&) { s->ReleaseDC(s->GetDC()); }},
    {"Blt into", [](auto& s, auto& with) { EXPECT_EQ(s->Blt(RECT{0, 0, 2, 2}, with, RECT{0, 0, 2, 2}, DDBLT_WAIT), 0); }},
    {"Blt from", [](auto& s, auto& with) { EXPECT_EQ(with->Blt(RECT{0, 0, 2, 2}, s, RECT{0, 0, 2, 2}, DDBLT_WAIT), 0); }},
    {"BltFast", [](auto& s, auto& with) { EXPECT_EQ(with->BltFast(0, 0, s, RECT{0, 0, 2, 2}, 0), 0); }},
    {"SurfacePicture", [](auto& s, auto&) { Platform::SurfacePicture(*s); }},
    {"release", [](auto& s, auto&) { s = rt::Ref<DirectDrawSurface7>(); }},
};

TEST_F(SurfaceFlushTest, TouchingAnUnrelatedSurfaceLeavesTheQueuedDrawWaiting) {
  for (const Touch& t : kTouches) {
    SCOPED_TRACE(t.name);
    other = Plain(16, 16, PixelFormat::XRGB8888);
    QueueQuad(dev);
    ASSERT_EQ(dev->Pipeline().QueuedDraws(), 1);
    t.run(other, spare);
    EXPECT_EQ(dev->Pipeline().QueuedDraws(), 1);
    EXPECT_EQ(Raw(target, 32, 24) & 0xFFFFFF, kBlue) << "the draw still waits";
    dev->EndScene();
    EXPECT_EQ(Raw(target, 32, 24) & 0xFFFFFF, kGreen);
  }
}

TEST_F(SurfaceFlushTest, TouchingTheTargetTheZBufferOrTheTextureLandsTheQueuedDrawFirst) {
  struct Referenced {
    const char* name;
    rt::Ref<DirectDrawSurface7>* surface;
  };
  const Referenced surfaces[] = {{"target", &target}, {"z-buffer", &z}, {"texture", &tex}};
  for (const Referenced& r : surfaces)
    for (const Touch& t : kTouches) {
      SCOPED_TRACE(std::string(r.name) + " " + t.name);
      if (r.surface == &z && (std::string(t.name) == "GetDC" || t.name[0] == 'B')) continue;
      const bool release = std::string(t.name) == "release";
      if (release && r.surface != &tex) continue;  // the device keeps its target alive
      QueueQuad(dev);
      ASSERT_EQ(dev->Pipeline().QueuedDraws(), 1);
      rt::Ref<DirectDrawSurface7> s = *r.surface;
      if (release) {
        dev->SetTexture(0, nullptr);  // the queued draw still reads its pixels
        tex = rt::Ref<DirectDrawSurface7>();
      }
      t.run(s, spare);
      EXPECT_EQ(dev->Pipeline().QueuedDraws(), 0);
      EXPECT_EQ(Raw(target, 32, 24) & 0xFFFFFF, kGreen);
      EXPECT_LT(Raw(z, 32, 24), 0x8000u);
      dev->EndScene();
      if (release) {
        tex = Plain(4, 4, PixelFormat::XRGB8888);
        tex->BltColorFill(RECT{}, static_cast<int32_t>(kGreen));
        dev->SetTexture(0, tex);
      }
    }
}

TEST_F(SurfaceFlushTest, ASecondDeviceWaitsUnlessTheDrawUsesItsTarget) {
  auto second = d3d->CreateDevice(kRGBDeviceName, other);
  second->SetTexture(0, tex);
  QueueQuad(second, 16, 16);
  QueueQuad(dev);  // into another target, from the same texture: nothing to wait for
  EXPECT_EQ(second->Pipeline().QueuedDraws(), 1);
  EXPECT_EQ(Raw(other, 8, 8) & 0xFFFFFF, kBlue);
  dev->EndScene();
  // The first device now samples the second one's target: the second draws first.
  dev->SetTexture(0, other);
  QueueQuad(dev);
  EXPECT_EQ(second->Pipeline().QueuedDraws(), 0);
  dev->EndScene();
  second->EndScene();
  EXPECT_EQ(Raw(target, 32, 24) & 0xFFFFFF, kGreen);
}

}  // namespace
}  // namespace korva::dx::testing
