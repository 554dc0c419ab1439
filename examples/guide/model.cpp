// A 3D Studio model: read, placed and turned by its own transformation, drawn for a few frames.
//   korva_guide_model [model.3ds] [out.png]
#include <cstdio>
#include <string>

#include "korva.hpp"

using namespace korva;

int main(int argc, char** argv) {
  std::string file = argc > 1 ? argv[1] : "/usr/share/assimp/models/3DS/test1.3ds";
  std::string png = argc > 2 ? argv[2] : "model.png";

  dx::Platform::Reset();
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 320, 240);
  try {
    auto engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
    engine->device_CLEAR_COLOR(0xFF203040);

    auto model = rt::New<cKorva_3DSfile>();
    model->Open_3ds(engine, file);           // meshes, materials and the model's own light
    model->Set_Scale(4, 4, 4);
    model->Set_Position(0, 0, 0);
    engine->SET_camera_DirectioN({0, 60, -160}, {0, 0, 0});

    for (int frame = 0; frame < 10; ++frame) {
      model->Set_Rotation(0, frame * 9.0, 0);  // degrees about the vertical axis
      engine->Clear_3D();
      engine->D3D_DEV()->BeginScene();
      model->Render(engine, rt::True);         // under its own scale, rotation and position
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
  } catch (const rt::Error& err) {  // a missing or damaged file: 53, 62, ...
    std::fprintf(stderr, "engine error %d: %s\n", err.Number(), err.Description().c_str());
    return 1;
  }
  std::printf("wrote %s\n", png.c_str());
  return 0;
}
