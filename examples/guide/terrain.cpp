// The terrain: a height map's red channel as a textured grid, a camera standing on it, water.
//   korva_guide_terrain [heightmap] [texture] [out.png]
#include <cstdio>
#include <string>

#include "korva.hpp"

using namespace korva;

int main(int argc, char** argv) {
  std::string media = "/usr/share/doc/libirrlicht-dev/media/";
  std::string heights = argc > 1 ? argv[1] : media + "earthbump.jpg";
  std::string texture = argc > 2 ? argv[2] : media + "terrain-texture.jpg";
  std::string png = argc > 3 ? argv[3] : "terrain.png";

  dx::Platform::Reset();
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 320, 240);
  try {
    auto engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
    engine->device_CLEAR_COLOR(0xFF6080B0);  // sky

    auto land = rt::New<cKorva_landScape>();
    land->INITIALIZE(engine);
    land->LoadTerrain(heights, 4, 0.25, 1, 1, texture);  // a grid point every 4 pixels, heights / 4
    land->SetWaterEnable(rt::True);                      // a water plane over the whole grid
    land->SetWaterAltitude(30);
    land->Water_scal({1, 1, 1});
    land->Load_Watertexture(media + "water.jpg");         // untextured when it cannot be read

    // Stand 15 units above the ground and look across the terrain.
    dx::D3DVECTOR eye{60, 0, 40};
    eye.y = land->Get_Altitude_EX(eye) + 15;
    engine->SET_camera_DirectioN(eye, {300, 0, 200});

    for (int frame = 0; frame < 10; ++frame) {
      engine->Clear_3D();
      engine->D3D_DEV()->BeginScene();
      land->RenderAll();  // lit vertices, device lighting off
      land->Water_Render();
      engine->D3D_DEV()->EndScene();
      dx::Platform::AdvanceTime(33);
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
