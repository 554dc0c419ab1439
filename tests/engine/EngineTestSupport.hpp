#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::enginetest {

using dx::Platform;

// The error number a call raises (0 when it returns).
inline int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

// A fresh virtual machine, a host window and a new engine for every test.
class DX7Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Reset();
    rt::Env().printMessages = false;
    engine = rt::New<korva_DX7>();
  }
  void TearDown() override {
    engine = nullptr;
    Platform::Reset();
  }

  win::HWND Window(int32_t x, int32_t y, int32_t w, int32_t h) { return Platform::CreateWindow(x, y, w, h); }

  rt::Ref<korva_DX7> engine;
};

// The lines the windowed set-up writes, in order, for a back buffer of w x h.
inline std::vector<std::string> WindowedSetUpLog(int32_t w, int32_t h, bool alphaCompare = true) {
  return {"Direct Draw en mode fenetré est activé....",
          "Direct input est activé....",
          "Zbuffer trouvé et activé....",
          "Zbuffer attaché ....",
          "Direct3D activé....",
          "Viewport DE  " + std::to_string(w) + " x  " + std::to_string(h) + " Activé.....",
          "matériel de rendu créé et activé....",
          "Matrix de projection activé....",
          std::string("Mélange Alpha autorisé.......") + (alphaCompare ? "True" : "False")};
}

// The log as the engine should paint it: white text on black, 15 pixels a line from y = 25,
// a second column at Int(W / 2.7) for the lines that run past H. Drawn with the surfaces' own
// text face on a surface of the given size made by the engine's DirectDraw object.
inline dx::Picture ReferenceLog(korva_DX7& e, int32_t width, int32_t height, const std::vector<std::string>& lines,
                                int32_t W, int32_t H) {
  dx::DDSURFACEDESC2 d;
  d.lFlags = dx::DDSD_CAPS | dx::DDSD_WIDTH | dx::DDSD_HEIGHT;
  d.ddsCaps.lCaps = dx::DDSCAPS_OFFSCREENPLAIN;
  d.lWidth = width;
  d.lHeight = height;
  auto ref = e.ddraw()->CreateSurface(d);
  ref->BltColorFill(win::RECT{}, 0);
  ref->SetForeColor(0xFFFFFF);
  for (size_t k = 0; k < lines.size(); ++k) {
    int32_t i = static_cast<int32_t>(k) + 1;
    int32_t x = 10, y = 15 * i + 10;
    if (15 * i - 15 > H) {
      x = static_cast<int32_t>(W / 2.7);
      y = 15 * i + 10 - H;
    }
    ref->DrawText(x, y, lines[k], rt::False);
  }
  return Platform::SurfacePicture(*ref);
}

// Number of pixels that differ between two pictures of the same size (-1 when sizes differ).
inline int64_t PixelsDiffering(const dx::Picture& a, const dx::Picture& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int64_t n = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      if ((a.At(x, y) | 0xFF000000u) != (b.At(x, y) | 0xFF000000u)) ++n;
  return n;
}

// White pixels in rows y0 .. y1 - 1 of a picture.
inline int64_t WhitePixelsInRows(const dx::Picture& p, int32_t y0, int32_t y1) {
  int64_t n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      if ((p.At(x, y) & 0xFFFFFFu) == 0xFFFFFFu) ++n;
  return n;
}

// Where pictures written by the tests go.
inline std::string OutputPath(const std::string& name) {
  const char* dir = std::getenv("KORVA_TEST_OUTPUT");
  return (dir && *dir ? std::string(dir) : ::testing::TempDir()) + "/" + name;
}

}  // namespace korva::enginetest
