// Opens the engine on a virtual window, draws one frame and checks that it was presented.
#include <cstdio>

#include "korva.hpp"

int main() {
  using namespace korva;
  dx::Platform::Reset();
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 64, 64);
  try {
    auto engine = rt::New<korva_DX7>();
    if (engine->Initialize_Windowed(hwnd) == rt::False) return 1;
    engine->device_CLEAR_COLOR(static_cast<int32_t>(0xFF102030));
    engine->Clear_3D();
    engine->FLIPP(hwnd);
    dx::Picture pic = dx::Platform::WindowPicture(hwnd);
    engine->FreeDX(hwnd);
    if (pic.width != 64 || (pic.argb.at(0) & 0xFFFFFF) != 0x102030) return 1;
  } catch (const rt::Error& err) {
    std::fprintf(stderr, "engine error %d: %s\n", err.Number(), err.what());
    return 1;
  }
  std::puts("consumer: ok");
  return 0;
}
