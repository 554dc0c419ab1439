// Any file handed to the texture-pack loader: a run of textures or an empty pack, never an
// error, an access out of bounds or an allocation beyond what the file holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/korva_DX7.hpp"
#include "models/Mesh.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"

namespace {

std::string Scratch() {
  static const std::string path = "/tmp/korva-fuzz-pack-" + std::to_string(getpid());
  return path;
}

korva::rt::Ref<korva::korva_DX7> Engine() {
  static korva::rt::Ref<korva::korva_DX7> engine = [] {
    korva::dx::Platform::Reset();
    korva::rt::Env().printMessages = false;
    auto e = korva::rt::New<korva::korva_DX7>();
    e->Initialize_Windowed(korva::dx::Platform::CreateWindow(0, 0, 64, 48));
    return e;
  }();
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  auto engine = Engine();
  FILE* f = std::fopen(Scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  MDLmod::MeshTextureList = MeshTextureSet{};
  auto mesh = rt::New<Mesh>();
  try {
    mesh->LoadTexturePack(Scratch(), engine);
  } catch (const rt::Error&) {
    __builtin_trap();  // the loader passes over every failure
  }
  const MeshState& s = MDLmod::MeshTable(mesh->GetMeshIndex()).State;
  const MeshTextureSet& list = MDLmod::MeshTextureList;
  if (s.FirstTexture != 1 || s.TextureEnd < s.FirstTexture || list.TextureCount != s.TextureEnd - 1) __builtin_trap();
  mesh->AddTriangle(-1, -1, 5, 0, 1, 5, 1, -1, 5, 1, 1);
  engine->D3D_DEV()->BeginScene();
  mesh->RenderMesh(engine);
  engine->D3D_DEV()->EndScene();
  MDLmod::MeshTextureList = MeshTextureSet{};
  return 0;
}
