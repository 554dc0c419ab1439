// Any file handed to the light-map reader: maps drawn into the prepared surfaces or a
// run-time error; never an access out of bounds and never an allocation beyond the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "models/Mesh.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"

namespace {

std::string Scratch() {
  static const std::string path = "/tmp/korva-fuzz-tvlm-" + std::to_string(getpid());
  return path;
}

korva::rt::Ref<korva::dx::DirectDrawSurface7> MapSurface() {
  static korva::rt::Ref<korva::dx::DirectDraw7> dd = korva::rt::New<korva::dx::DirectX7>()->DirectDrawCreate("");
  korva::dx::DDSURFACEDESC2 d;
  d.lFlags = korva::dx::DDSD_CAPS | korva::dx::DDSD_WIDTH | korva::dx::DDSD_HEIGHT;
  d.ddsCaps.lCaps = korva::dx::DDSCAPS_OFFSCREENPLAIN;
  d.lWidth = 16;
  d.lHeight = 16;
  return dd->CreateSurface(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  rt::Env().printMessages = false;
  FILE* f = std::fopen(Scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  MDLmod::LightMapList = LightMapSet{};
  auto mesh = rt::New<Mesh>();
  mesh->SetGroupPointer(3);
  for (int i = 0; i < 3; ++i) mesh->AddVertex(i, i * i, 1, 0, 0, 0, 0, 0, 0, rt::False);
  // Surfaces for the first maps' slots, so that the drawing step runs.
  LightMapSet& list = MDLmod::LightMapList;
  list.LightMaps.ReDim(0, 2);
  list.LightMaps(1) = MapSurface();
  list.LightMaps(2) = MapSurface();
  try {
    mesh->LoadLightMaps(Scratch());
  } catch (const rt::Error&) {
  }
  if (list.LightMapCount > 2 && list.LightMaps.UBound() != list.LightMapCount) __builtin_trap();
  float precision = 16;
  mesh->GenerateLightMap(precision, rt::Variant(), -1);
  MDLmod::LightMapList = LightMapSet{};
  return 0;
}
