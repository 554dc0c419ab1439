// Any bytes handed to the 3D Studio reader: a model or a run-time error, never an access out
// of bounds, never a hang. Whatever a load leaves behind must be drawable: every mesh's counts
// match its lists and every index of its groups names one of its vertices.
// Seed corpus: the .3ds files of assimp-testmodels and libirrlicht-doc's room.3ds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "models/Reader3DS.hpp"
#include "platform/runtime/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using korva::Model3DS;
  auto model = std::make_unique<Model3DS>();
  model->Scale = 1;
  try {
    korva::Reader3DS(*model).Read(data, size);
  } catch (const korva::rt::Error&) {
  }
  const int meshes = model->ObjectCount < Model3DS::kMaxObjects ? model->ObjectCount : Model3DS::kMaxObjects;
  for (int k = 0; k < meshes; ++k) {
    const auto& mesh = model->Objects[static_cast<size_t>(k)];
    if (mesh.VertexCount != static_cast<int32_t>(mesh.Vertices.size())) std::abort();
    if (mesh.GroupCount != static_cast<int32_t>(mesh.Groups.size())) std::abort();
    for (const auto& g : mesh.Groups) {
      if (g.IndexCount != static_cast<int32_t>(g.Indices.size())) std::abort();
      if (g.Material < 0 || g.Material > Model3DS::kMaxMaterials) std::abort();
      for (uint16_t i : g.Indices)
        if (i >= mesh.Vertices.size()) std::abort();
    }
  }
  return 0;
}
