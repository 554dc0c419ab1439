// A minimal host: a window, the engine on it, one textured cube, a few frames, a PNG.
//   korva_minimal [picture] [out.png]
#include <cstdio>
#include <string>

#include "korva.hpp"

using namespace korva;

int main(int argc, char** argv) {
  std::string picture = argc > 1 ? argv[1] : "/usr/share/doc/allegro5-doc/examples/data/mysha.pcx";
  std::string png = argc > 2 ? argv[2] : "minimal.png";

  dx::Platform::Reset();                                        // a fresh virtual machine
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 320, 240);  // a 320 x 240 window

  try {
    auto engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);       // display, keyboard and mouse, 3D device
    engine->device_CLEAR_COLOR(0xFF203040);  // dark blue background

    // A cube of edge 40 round the origin, the picture on each face (none if it is missing).
    if (!rt::FileExists(picture)) std::printf("note: %s not found, the cube is untextured\n", picture.c_str());
    int16_t cube = engine->ADD_cubeEXTERN_face({-20, -20, -20}, {40, 40, 40}, 255, 255, 255,
                                               rt::FileExists(picture) ? picture : "");

    engine->SET_cameraEYE({-60, 40, -60});  // up and to one side of the cube
    engine->SET_camera_DEGRE(45.0);         // turned towards it
    engine->Camera_set_ANGy_DEGREE(-30.0);  // and looking down a little

    for (int frame = 0; frame < 30; ++frame) {
      engine->Clear_3D();
      engine->D3D_DEV()->BeginScene();
      engine->Render_EXTERNcube(cube);
      engine->D3D_DEV()->EndScene();
      dx::Platform::AdvanceTime(33);  // the virtual clock: 33 ms a frame
      engine->FLIPP(hwnd);            // present into the window
    }

    bool written = dx::Platform::WriteWindowPNG(hwnd, png);
    engine->FreeDX(hwnd);
    if (!written) {
      std::fprintf(stderr, "cannot write %s\n", png.c_str());
      return 1;
    }
  } catch (const rt::Error& err) {  // every failing engine call throws its error number and text
    std::fprintf(stderr, "engine error %d: %s\n", err.Number(), err.what());
    return 1;
  }
  std::printf("wrote %s\n", png.c_str());
  return 0;
}
