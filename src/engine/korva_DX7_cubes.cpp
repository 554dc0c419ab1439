// The engine's table of textured boxes: added once by the host, drawn by index every frame.
#include <cstdint>

#include "engine/korva_DX7.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

int16_t korva_DX7::ADD_cubeEXTERN_face(const dx::D3DVECTOR& Origin, const dx::D3DVECTOR& Size, int32_t /*R*/,
                                       int32_t /*G*/, int32_t /*B*/, const std::string& TEXT_file,
                                       const rt::Variant& TileX, const rt::Variant& TileY) {
  if (ExternCubeCount == INT16_MAX) rt::Raise(rt::errOverflow);
  ExternCubeCount = static_cast<int16_t>(ExternCubeCount + 1);
  // One spare record beyond those in use; after FreeDX erased the table the earlier records
  // come back empty and the numbering continues.
  ExternCubes.ReDimPreserve(0, ExternCubeCount);
  const int16_t k = static_cast<int16_t>(ExternCubeCount - 1);
  ExternCube& cube = ExternCubes(k);

  auto half = [](float o, float s) { return rt::StoreSingle(static_cast<double>(o) + static_cast<double>(s) / 2); };
  cube.Origin = Origin;
  cube.Centre = dx::D3DVECTOR{half(Origin.x, Size.x), half(Origin.y, Size.y), half(Origin.z, Size.z)};
  cube.Bounds = {Origin.x, rt::StoreSingle(static_cast<double>(Origin.z) + Size.z),
                 rt::StoreSingle(static_cast<double>(Origin.x) + Size.x), Origin.z, 0.0f, 0.0f};

  CreateCubeEX(cube.Vertices, Size, TileX, TileY);

  if (!TEXT_file.empty()) {
    cube.Texture = CreateTextureEX(TEXT_file, 64, 64);
    cube.TextureFile = TEXT_file;
  }
  return k;
}

void korva_DX7::Render_EXTERNcube(const rt::Variant& Pindex, rt::Boolean UseCamColision,
                                  Korva_VERTEX_type TYPvertex) {
  ExternCube& cube = ExternCubes(Pindex.ToLong());
  if (!cube.TextureFile.empty()) D3D_DEV()->SetTexture(0, cube.Texture);
  if (UseCamColision != rt::False) {
    if (PointInBOX(cube.Bounds, CameraEye, rt::False) != rt::False) REcallCAM();
  }
  if (TYPvertex == vertex_TYPE) {
    OBJECT_move(rt::Variant(cube.Centre.x), rt::Variant(cube.Centre.y), rt::Variant(cube.Centre.z));
    RenderCUBE(cube.Vertices);
    CLearMATRIX();
  }
}

}  // namespace korva
