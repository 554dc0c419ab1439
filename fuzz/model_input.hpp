#pragma once
// Shared by the model fuzz targets: the input written to a scratch file of the target's own, and
// a windowed engine (created once) whose device draws what the model object loads from it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "korva.hpp"

namespace korvafuzz {

struct Host {
  korva::win::HWND hwnd;
  korva::rt::Ref<korva::korva_DX7> engine;
  Host() {
    korva::rt::Env().printMessages = false;
    hwnd = korva::dx::Platform::CreateWindow(0, 0, 64, 48);
    engine = korva::rt::New<korva::korva_DX7>();
    engine->Initialize_Windowed(hwnd);
  }
  static Host& Get() {
    static Host host;
    return host;
  }
};

// Writes the input to /tmp/korva-fuzz-<kind>-<pid>.<extension>; empty when it cannot.
inline std::string WriteInput(const char* kind, const char* extension, const uint8_t* data, size_t size) {
  const std::string path = "/tmp/korva-fuzz-" + std::string(kind) + "-" + std::to_string(getpid()) + "." + extension;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

// Runs `draw` inside a scene; a run-time error ends it, as it would end the host's call.
template <class F>
void InScene(F&& draw) {
  auto dev = Host::Get().engine->D3D_DEV();
  try {
    dev->BeginScene();
    draw();
  } catch (const korva::rt::Error&) {
  }
  try {
    dev->EndScene();
  } catch (const korva::rt::Error&) {
  }
}

}  // namespace korvafuzz
