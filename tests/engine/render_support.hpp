#pragma once
// Helpers shared by the texture, light, preset and fog tests: a windowed engine on a virtual
// window with the device trace on, filled textures and simple draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/runtime/Environment.hpp"
#include "support/FailurePictures.hpp"

namespace rendertest {

namespace rt = korva::rt;
namespace dx = korva::dx;
using Surface = rt::Ref<dx::DirectDrawSurface7>;

inline int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

inline int Red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int Green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(uint32_t c) { return c & 0xFF; }
inline int Alpha(uint32_t c) { return (c >> 24) & 0xFF; }

// Largest channel difference of two colours (alpha ignored).
inline int ColourDistance(uint32_t a, uint32_t b) {
  return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}

// The recorded calls with the given names, as "Name(arg, ...)" texts.
inline std::vector<std::string> Calls(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& c : dx::Platform::TraceOf(names)) out.push_back(c.ToString());
  return out;
}

// State-setting calls of the presets.
inline std::vector<std::string> StateCalls() {
  return Calls({"SetRenderState", "SetRenderStateSingle", "SetTextureStageState", "SetTexture", "SetMaterial",
                "SetTransform", "SetLight", "LightEnable", "DrawPrimitive"});
}

inline std::string RS(int state, long long value) {
  return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
}
inline std::string TSS(int stage, int type, long long value) {
  return "SetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " +
         std::to_string(value) + ")";
}
inline std::string TEX(int stage, const Surface& s) {
  return "SetTexture(" + std::to_string(stage) + ", " + std::to_string(s ? s->Serial() : 0) + ")";
}


// A windowed engine on a 160 x 120 virtual window; the trace is on and empty after set-up.
class EngineFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 160, kH = 120;

  void SetUp() override {
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    hwnd = dx::Platform::CreateWindow(0, 0, kW, kH);
    engine = rt::New<korva::korva_DX7>();
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
    dev = engine->D3D_DEV();
    ASSERT_TRUE(dev);
    dx::Platform::EnableTrace(true);
    dx::Platform::ClearTrace();
  }
  void TearDown() override {
    dev = nullptr;
    if (engine) engine->FreeDX(hwnd);
    engine = nullptr;
    dx::Platform::Reset();
  }

  void Clear(uint32_t argb) {
    engine->device_CLEAR_COLOR(static_cast<int32_t>(argb));
    engine->Clear_3D();
  }
  dx::Picture Frame() const { return dx::Platform::SurfacePicture(*engine->BAK()); }
  void Save(const std::string& name) const { korva::testsupport::KeepPictureIfFailed(name, Frame()); }

  // A w x h texture in the device's plain 16-bit format filled by `argb(x, y)`.
  Surface FilledTexture(int32_t w, int32_t h, const std::function<uint32_t(int, int)>& argb) {
    Surface t = engine->CreateTexture("", w, h);
    Fill(t, argb);
    return t;
  }
  static void Fill(const Surface& t, const std::function<uint32_t(int, int)>& argb) {
    dx::DDSURFACEDESC2 d;
    t->Lock(dx::RECT{}, d, dx::DDLOCK_WAIT);
    for (int y = 0; y < d.lHeight; ++y)
      for (int x = 0; x < d.lWidth; ++x)
        t->SetLockedPixel(x, y, static_cast<int32_t>(korva::win::FromARGB(t->Format(), argb(x, y))));
    t->Unlock(dx::RECT{});
  }

  // A screen-space quad from (x0, y0) to (x1, y1), texture coordinates 0..1.
  void DrawScreenQuad(float x0, float y0, float x1, float y1, uint32_t diffuse = 0xFFFFFFFFu) {
    rt::Array<dx::D3DTLVERTEX> q(0, 3);
    const int32_t c = static_cast<int32_t>(diffuse);
    auto root = engine->DX_7();
    root->CreateD3DTLVertex(x0, y1, 0.5f, 0.5f, c, 0, 0, 1, q(0));
    root->CreateD3DTLVertex(x0, y0, 0.5f, 0.5f, c, 0, 0, 0, q(1));
    root->CreateD3DTLVertex(x1, y1, 0.5f, 0.5f, c, 0, 1, 1, q(2));
    root->CreateD3DTLVertex(x1, y0, 0.5f, 0.5f, c, 0, 1, 0, q(3));
    dev->BeginScene();
    dev->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_TLVERTEX, q, 4, 0);
    dev->EndScene();
  }

  korva::win::HWND hwnd = 0;
  rt::Ref<korva::korva_DX7> engine;
  rt::Ref<dx::Direct3DDevice7> dev;
};

}  // namespace rendertest
