#pragma once
// Helpers of the terrain and sky tests: a windowed engine on a virtual window with the device
// trace, generated height-map pictures, real pictures from the Debian documentation packages
// and pictures written only when a test asks for them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "engine/render_support.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"

namespace scenerytest {

namespace rt = korva::rt;
namespace dx = korva::dx;
namespace fs = std::filesystem;
using dx::D3DVECTOR;

using rendertest::Calls;
using rendertest::ErrorOf;
using rendertest::RS;

inline D3DVECTOR V(float x, float y, float z) { return D3DVECTOR{x, y, z}; }

// A scratch folder for generated and unpacked pictures, removed with the test program.
class Scratch {
 public:
  static Scratch& Get() {
    static Scratch s;
    return s;
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  // The installed file, unpacked here when it is a .gz; "" when its package is absent.
  std::string Installed(const std::string& path) {
    if (!fs::exists(path)) return {};
    if (path.size() < 3 || path.substr(path.size() - 3) != ".gz") return path;
    std::string out = File(fs::path(path).stem().string());
    if (!fs::exists(out)) {
      std::string cmd = "gzip -dc '" + path + "' > '" + out + "' 2>/dev/null";
      if (std::system(cmd.c_str()) != 0 || fs::file_size(out) == 0) {
        fs::remove(out);
        return {};
      }
    }
    return out;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  Scratch() : dir_((fs::temp_directory_path() / ("korva_scenery_" + std::to_string(getpid()))).string()) {
    fs::create_directories(dir_);
  }
  std::string dir_;
};

inline const char* kIrrMedia = "/usr/share/doc/libirrlicht-dev/media/";

#define REQUIRE_PICTURE(var, expr)                   \
  const std::string var = (expr);                    \
  if (var.empty()) GTEST_SKIP() << "picture not installed (Debian documentation packages)"

// Writes a 24-bit bottom-up BMP whose pixel (col, row), row 0 at the top, has the colour
// rgb(col, row) (0xRRGGBB); returns its path.
inline std::string WriteBmp(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& rgb) {
  const int stride = (3 * w + 3) & ~3;
  const uint32_t size = 54 + stride * h;
  std::vector<uint8_t> b(size, 0);
  auto u16 = [&](size_t o, uint32_t v) { b[o] = v & 0xFF, b[o + 1] = (v >> 8) & 0xFF; };
  auto u32 = [&](size_t o, uint32_t v) { u16(o, v & 0xFFFF), u16(o + 2, v >> 16); };
  b[0] = 'B', b[1] = 'M';
  u32(2, size), u32(10, 54), u32(14, 40), u32(18, w), u32(22, h), u16(26, 1), u16(28, 24), u32(34, stride * h);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const uint32_t c = rgb(col, row);
      const size_t p = 54 + static_cast<size_t>(h - 1 - row) * stride + 3 * col;
      b[p] = c & 0xFF, b[p + 1] = (c >> 8) & 0xFF, b[p + 2] = (c >> 16) & 0xFF;
    }
  const std::string path = Scratch::Get().File(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  return path;
}

// A height map whose red channel is `red(col, row)`; green and blue carry other values so that
// a reader of the wrong channel shows.
inline std::string HeightMap(const std::string& name, int w, int h, const std::function<int(int, int)>& red) {
  return WriteBmp(name, w, h, [&](int c, int r) { return (uint32_t(red(c, r) & 0xFF) << 16) | 0x5A3C; });
}

// Where a test writes the pictures it was asked for (KORVA_TEST_OUTPUT) or failed on.
inline std::string PicturePath(const std::string& name) {
  const char* dir = std::getenv("KORVA_TEST_OUTPUT");
  const std::string base = dir && *dir ? std::string(dir) : ::testing::TempDir();
  fs::create_directories(base);
  return base + "/" + name + ".png";
}

// A windowed engine on a w x h virtual window, a 60-degree projection, the trace on.
class SceneryFixture : public ::testing::Test {
 protected:
  int32_t kW = 160, kH = 120;

  void SetUp() override { Open(160, 120); }
  void Open(int32_t w, int32_t h) {
    kW = w, kH = h;
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    hwnd = dx::Platform::CreateWindow(0, 0, w, h);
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

  // The engine camera at `eye` turned by `yawDeg` (the yaw billboards face), looking down by
  // `downPerUnit` per unit of forward travel.
  void Camera(const D3DVECTOR& eye, double yawRad, double downPerUnit) {
    engine->CAM_angle(rt::Variant(yawRad));
    const D3DVECTOR at{static_cast<float>(eye.x + std::cos(yawRad)), static_cast<float>(eye.y - downPerUnit),
                       static_cast<float>(eye.z + std::sin(yawRad))};
    engine->SET_camera_DirectioN(eye, at);
  }
  void LookAt(const D3DVECTOR& eye, const D3DVECTOR& at) { engine->SET_camera_DirectioN(eye, at); }

  void Clear(uint32_t argb) {
    engine->device_CLEAR_COLOR(static_cast<int32_t>(argb));
    engine->Clear_3D();
  }
  dx::Picture Frame() const { return dx::Platform::SurfacePicture(*engine->BAK()); }
  // Writes the frame when KORVA_TEST_OUTPUT names a folder or when the test has failed.
  void Keep(const std::string& name) const {
    const char* dir = std::getenv("KORVA_TEST_OUTPUT");
    if ((dir && *dir) || ::testing::Test::HasFailure())
      dx::Platform::WriteSurfacePNG(*engine->BAK(), PicturePath(name));
  }

  korva::win::HWND hwnd = 0;
  rt::Ref<korva::korva_DX7> engine;
  rt::Ref<dx::Direct3DDevice7> dev;
};

}  // namespace scenerytest
