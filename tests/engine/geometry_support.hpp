#pragma once
// Helpers shared by the geometry, collision, vertex-operation and cube-table tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Platform.hpp"
#include "support/FailurePictures.hpp"

namespace geotest {

using korva::dx::D3DLVERTEX;
using korva::dx::D3DRMBOX;
using korva::dx::D3DVECTOR;
using korva::dx::D3DVERTEX;

inline int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const korva::rt::Error& e) {
    return e.Number();
  }
  return 0;
}

inline D3DVECTOR V(float x, float y, float z) { return D3DVECTOR{x, y, z}; }

inline bool Same(const D3DVECTOR& a, const D3DVECTOR& b, float tol = 1e-5f) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

inline D3DVECTOR Pos(const D3DVERTEX& v) { return D3DVECTOR{v.x, v.y, v.z}; }
inline D3DVECTOR Pos(const D3DLVERTEX& v) { return D3DVECTOR{v.x, v.y, v.z}; }
inline D3DVECTOR Normal(const D3DVERTEX& v) { return D3DVECTOR{v.nx, v.ny, v.nz}; }

inline D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
inline D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Positive when (a, b, c) is a front face for a viewer on the side `n` points to: the
// device culls counter-clockwise triangles, and in its left-handed space a clockwise triangle
// seen from the normal side has a right-handed cross product along the normal.
inline float FrontFacing(const D3DVECTOR& a, const D3DVECTOR& b, const D3DVECTOR& c, const D3DVECTOR& n) {
  return Dot(Cross(Sub(b, a), Sub(c, a)), n);
}

inline std::string Str(const D3DVECTOR& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// A windowed engine on a virtual window, with the device trace available.
class DisplayFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 160, kH = 120;

  void SetUp() override {
    korva::dx::Platform::Reset();
    hwnd = korva::dx::Platform::CreateWindow(0, 0, kW, kH);
    engine = korva::rt::New<korva::korva_DX7>();
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), korva::rt::True);
    dev = engine->D3D_DEV();
    ASSERT_TRUE(dev);
  }
  void TearDown() override {
    dev = nullptr;
    if (engine) engine->FreeDX(hwnd);
    engine = nullptr;
    korva::dx::Platform::Reset();
  }

  // View from `eye` to `at` with a 60-degree projection.
  void Look(const D3DVECTOR& eye, const D3DVECTOR& at, const D3DVECTOR& up = V(0, 1, 0)) {
    korva::dx::D3DMATRIX view, proj;
    engine->DX_7()->ViewMatrix(view, eye, at, up, 0);
    engine->DX_7()->ProjectionMatrix(proj, 1, 1000, static_cast<float>(M_PI / 3));
    dev->SetTransform(korva::dx::D3DTRANSFORMSTATE_VIEW, view);
    dev->SetTransform(korva::dx::D3DTRANSFORMSTATE_PROJECTION, proj);
    view_ = view;
    proj_ = proj;
  }

  // Screen position of a world point under the last Look (identity world).
  std::pair<int, int> Project(const D3DVECTOR& p) const {
    auto mul = [](const float in[4], const korva::dx::D3DMATRIX& m, float out[4]) {
      for (int c = 0; c < 4; ++c) {
        out[c] = 0;
        for (int r = 0; r < 4; ++r) out[c] += in[r] * m.at(r, c);
      }
    };
    float a[4] = {p.x, p.y, p.z, 1}, b[4], c[4];
    mul(a, view_, b);
    mul(b, proj_, c);
    const float sx = (c[0] / c[3] + 1) * 0.5f * kW;
    const float sy = (1 - c[1] / c[3]) * 0.5f * kH;
    return {static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))};
  }

  void Clear(uint32_t argb = 0xFF000000u) {
    engine->device_CLEAR_COLOR(static_cast<int32_t>(argb));
    engine->Clear_3D();
  }

  korva::dx::Picture Frame() const { return korva::dx::Platform::SurfacePicture(*engine->BAK()); }

  // Keeps the back buffer for looking at should the test fail.
  void Save(const std::string& name) const { korva::testsupport::KeepPictureIfFailed(name, Frame()); }

  korva::win::HWND hwnd = 0;
  korva::rt::Ref<korva::korva_DX7> engine;
  korva::rt::Ref<korva::dx::Direct3DDevice7> dev;
  korva::dx::D3DMATRIX view_, proj_;
};

// An 8 x 8 texture in four colours: red top left, green top right, blue bottom left,
// yellow bottom right (texel rows from the top, as tv runs).
inline korva::rt::Ref<korva::dx::DirectDrawSurface7> QuadrantTexture(korva::korva_DX7& engine) {
  korva::dx::DDSURFACEDESC2 d;
  d.lFlags = korva::dx::DDSD_CAPS | korva::dx::DDSD_WIDTH | korva::dx::DDSD_HEIGHT;
  d.lWidth = 8;
  d.lHeight = 8;
  d.ddsCaps.lCaps = korva::dx::DDSCAPS_TEXTURE;
  auto tex = engine.ddraw()->CreateSurface(d);
  korva::dx::DDSURFACEDESC2 locked;
  tex->Lock(korva::win::RECT{}, locked, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t c = y < 4 ? (x < 4 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 4 ? 0xFF0000FFu : 0xFFFFFF00u);
      tex->SetLockedPixel(x, y, static_cast<int32_t>(korva::win::FromARGB(tex->Format(), c)));
    }
  }
  tex->Unlock();
  return tex;
}

inline int Red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int Green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(uint32_t c) { return c & 0xFF; }

}  // namespace geotest
