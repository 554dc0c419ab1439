// Particles: a fountain of textured drops, one step per rendered frame.
//   korva_guide_particles [texture] [out.png]
#include <cstdio>
#include <string>

#include "korva.hpp"

using namespace korva;

int main(int argc, char** argv) {
  std::string texture = argc > 1 ? argv[1] : "/usr/share/doc/libirrlicht-dev/media/particlegreen.jpg";
  std::string png = argc > 2 ? argv[2] : "particles.png";

  dx::Platform::Reset();
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 320, 240);
  try {
    auto engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
    engine->device_CLEAR_COLOR(0xFF101830);
    engine->CAM_angleDEGRE(90.0);            // facing +z
    engine->Camera_set_EYE({0, 15, -70});

    // 200 drops of size 0.7 from the origin; the emitter takes one of the device's lights.
    auto fountain = rt::New<cKorva_Particle>();
    fountain->INIT(engine, {0, 0, 0}, texture, 200, 0.7f, Korva_FONTAIN);

    for (int frame = 0; frame < 60; ++frame) {
      dx::Platform::AdvanceTime(16);  // the particles' random draws are seeded from the clock
      engine->Clear_3D();
      engine->D3D_DEV()->BeginScene();
      fountain->Render(engine);  // a fixed step, whatever the frame time
      engine->D3D_DEV()->EndScene();
      engine->FLIPP(hwnd);
    }
    bool written = dx::Platform::WriteWindowPNG(hwnd, png);
    engine->FreeDX(hwnd);
    if (!written) {
      std::fprintf(stderr, "cannot write %s\n", png.c_str());
      return 1;
    }
  } catch (const rt::Error& err) {
    std::fprintf(stderr, "engine error %d: %s\n", err.Number(), err.Description().c_str());
    return 1;
  }
  std::printf("wrote %s\n", png.c_str());
  return 0;
}
