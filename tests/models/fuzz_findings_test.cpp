// Inputs the fuzz targets found, each rebuilt as the smallest file that shows it: the readers
// refuse or skip them with their documented error, within time and memory of the file's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "models/mdl_support.hpp"

namespace {

using namespace korva;
using namespace korva::mdltest;

// The triangle-list entries the model's meshes hold, over every body part and model.
int64_t TriangleEntries(const MDL_ModelData& m) {
  int64_t n = 0;
  if (!m.BodyParts.IsDimensioned()) return 0;
  for (int32_t b = 0; b <= m.BodyParts.UBound(); ++b) {
    const MDL_BodyPart& part = m.BodyParts(b);
    if (!part.ModelData.IsDimensioned()) continue;
    for (int32_t i = 0; i <= part.ModelData.UBound(); ++i) {
      const MDL_SubModelData& d = part.ModelData(i);
      if (!d.MeshTris.IsDimensioned()) continue;
      for (int32_t k = 0; k <= d.MeshTris.UBound(); ++k)
        if (d.MeshTris(k).Indices.IsDimensioned()) n += d.MeshTris(k).Indices.Count();
    }
  }
  return n;
}

int32_t I32At(const Bytes& b, int64_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{b.data[static_cast<size_t>(at + i)]} << (8 * i);
  return static_cast<int32_t>(v);
}

using FuzzFindings = ModelFixture;

// fuzz_mdl_reader, timeout: thousands of mesh records pointing at one long run of triangle
// commands. Each fits the file alone, but together they walked the run once per mesh and sized a
// triangle list per mesh (a 320 KB file took 50 s and would have held gigabytes). The meshes
// that would read past what the file can hold are skipped.
TEST_F(FuzzFindings, MeshesSharingOneCommandRunAreReadWithinTheFileSize) {
  constexpr int kMeshes = 3000, kStrips = 400;
  MdlBuilder b;
  MdlBuilder::Model m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.bones = {0, 0, 0};
  MdlBuilder::Mesh first;
  for (int s = 0; s < kStrips; ++s) first.commands.push_back({false, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
  m.meshes.assign(kMeshes, MdlBuilder::Mesh{});
  m.meshes[0] = first;
  MdlBuilder::BodyPart part;
  part.models = {m};
  b.parts = {part};
  Bytes file = b.Build();
  // Every mesh record names the first mesh's triangles and commands.
  const int32_t models = I32At(file, I32At(file, 208) + 72);  // body part 0's model table
  const int32_t meshes = I32At(file, models + 76);
  for (int k = 1; k < kMeshes; ++k) {
    file.I32(meshes + 20 * k, I32At(file, meshes));
    file.I32(meshes + 20 * k + 4, I32At(file, meshes + 4));
  }
  file.Write(Path("shared.mdl"));

  model->Load_MDL(Path("shared.mdl"), engine);
  ASSERT_EQ(model->FileKind(), 1);
  const MDL_SubModelData& d = model->Model().BodyParts(0).ModelData(0);
  ASSERT_EQ(d.MeshCount, kMeshes);
  EXPECT_EQ(d.MeshTris(0).Indices.Count(), 3 * kStrips + 1);  // the first meshes read as usual
  EXPECT_EQ(d.MeshTris(0).Indices(3 * kStrips - 1), 2);
  EXPECT_FALSE(d.MeshTris(kMeshes - 1).Indices.IsDimensioned());  // the last are skipped
  EXPECT_LE(TriangleEntries(model->Model()), file.Size());
}

}  // namespace
