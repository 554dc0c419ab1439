#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "korva.hpp"

namespace korva::dx::testing {

// The platform code a call fails with (0 when it returns normally).
template <class F>
int32_t FailureOf(F&& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

// A fresh platform environment with the DirectDraw object opened on the default driver.
class DxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Reset();
    rt::Env().printMessages = false;
    dx7 = rt::New<DirectX7>();
    dd = dx7->DirectDrawCreate("");
  }
  void TearDown() override { Platform::Reset(); }

  rt::Ref<DirectDrawSurface7> Plain(int32_t w, int32_t h, win::PixelFormat f = win::PixelFormat::Unknown,
                                    int32_t caps = DDSCAPS_OFFSCREENPLAIN) {
    DDSURFACEDESC2 d;
    d.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.lWidth = w;
    d.lHeight = h;
    d.ddsCaps.lCaps = caps;
    if (f != win::PixelFormat::Unknown) {
      d.lFlags |= DDSD_PIXELFORMAT;
      d.ddpfPixelFormat = DescribePixelFormat(f);
    }
    return dd->CreateSurface(d);
  }
  rt::Ref<DirectDrawSurface7> ZBuffer(int32_t w, int32_t h, win::PixelFormat f = win::PixelFormat::Z16) {
    DDSURFACEDESC2 d;
    d.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.lWidth = w;
    d.lHeight = h;
    d.ddsCaps.lCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    d.ddpfPixelFormat = DescribePixelFormat(f);
    return dd->CreateSurface(d);
  }
  // Raw pixel (x, y) of a surface, read straight from its memory.
  static uint32_t Pixel(const rt::Ref<DirectDrawSurface7>& s, int32_t x, int32_t y) { return s->View().Raw(x, y); }

  rt::Ref<DirectX7> dx7;
  rt::Ref<DirectDraw7> dd;
};

// A path for a file a test writes and reads back, in a folder of this test process's own (ctest
// runs tests side by side in separate processes, which must not share files); the folder goes
// when the process ends.
inline std::string OutputPath(const std::string& name) {
  struct Folder {
    pid_t owner = ::getpid();
    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                 ("korva-test-" + std::to_string(owner));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      if (::getpid() != owner) return;  // a forked child leaves its parent's folder alone
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return (folder.path / name).string();
}

}  // namespace korva::dx::testing
