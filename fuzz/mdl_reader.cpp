// Any file handed to the animated model object as an MDL studio model (with whatever companion
// texture and sequence-group files the input announces, which are absent), then posed and drawn
// through a device: loads, skips or fails with a run-time error; never an access out of bounds.
// Seeds: yodan.mdl and the HL1 models of assimp-testmodels.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "korva.hpp"

namespace {
using namespace korva;

std::string Scratch() {
  static const std::string path = "/tmp/korva-fuzz-mdl-" + std::to_string(getpid()) + ".mdl";
  return path;
}

struct Host {
  win::HWND hwnd;
  rt::Ref<korva_DX7> engine;
  Host() {
    rt::Env().printMessages = false;
    hwnd = dx::Platform::CreateWindow(0, 0, 64, 48);
    engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host host;
  FILE* f = std::fopen(Scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto model = rt::New<cKorva_MDLfile>();
  model->Load_MDL(Scratch(), host.engine);
  try {
    model->SetSpeed(1);
    model->EnableShadowing(rt::True);
    host.engine->D3D_DEV()->BeginScene();
    for (int16_t seq : {int16_t{0}, int16_t{1}}) {
      model->SetAnimation(seq);
      dx::Platform::AdvanceTime(70);
      model->Render();
    }
    model->MDL_MouthControllerAssign(50);
    model->Render();
  } catch (const rt::Error&) {
  }
  try {
    host.engine->D3D_DEV()->EndScene();
  } catch (const rt::Error&) {
  }
  return 0;
}
