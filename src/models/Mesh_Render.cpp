// Drawing a record of the mesh table on the engine's device. The steps and their order are
// fixed: a failing one ends the draw quietly and leaves what the steps before it set.
#include "engine/korva_DX7.hpp"
#include "math/GLOB.hpp"
#include "models/Mesh.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/runtime/Error.hpp"

namespace korva {

namespace {

constexpr int32_t kTrue = -1;  // True as the device receives it

// Draws the list from element 1, its upper bound as the count; a list holding only the
// spare element 0 has no element 1 and fails.
template <class V>
void DrawList(dx::Direct3DDevice7& dev, int32_t primitive, int32_t fvf, const rt::Array<V>& list) {
  list.CheckRange(1, 1);
  dev.DrawPrimitive(primitive, fvf, list, list.UBound(), 0, 1);
}

void Draw(MeshRecord& r, const rt::Ref<korva_DX7>& cDX) {
  if (!r.InUse || !r.Visible) return;
  MeshState& s = r.State;
  if (rt::IsTrue(s.Dirty) || rt::IsTrue(s.Flag1)) {
    if (s.Scale.x != 0 && s.Scale.y != 0 && s.Scale.z != 0)
      s.World = GLOB::Mat4Scale(s.World, s.Scale.x, s.Scale.y, s.Scale.z);
    s.Dirty = rt::False;
  }
  const rt::Ref<dx::Direct3DDevice7> dev = cDX->D3D_DEV();
  if (!rt::IsTrue(s.AlphaBlend)) {
    dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  } else {
    dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, kTrue);
    if (s.DestBlend == 0) s.DestBlend = 2;
    if (s.SrcBlend == 0) s.SrcBlend = 2;
    dev->SetRenderState(dx::D3DRENDERSTATE_DESTBLEND, s.DestBlend);
    dev->SetRenderState(dx::D3DRENDERSTATE_SRCBLEND, s.SrcBlend);
  }
  if (s.VertexType == 2) {
    dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, kTrue);
    dev->SetMaterial(MeshMaterial(s.MaterialIndex).Material);
  } else {
    dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  }
  if (rt::IsTrue(s.HasTexturePack)) {
    dev->SetRenderState(dx::D3DRENDERSTATE_ZWRITEENABLE, 0);
    dev->SetTexture(0, MDLmod::MeshTextureList.Textures(s.CurrentTexture));
    s.CurrentTexture = s.CurrentTexture + 1;
    if (s.CurrentTexture >= s.TextureEnd) s.CurrentTexture = s.FirstTexture;
  } else {
    dev->SetTexture(0, nullptr);
  }
  switch (s.VertexType) {
    case 1: DrawList(*dev, s.PrimitiveType, dx::D3DFVF_LVERTEX, r.LVerts); break;
    case 2: DrawList(*dev, s.PrimitiveType, dx::D3DFVF_VERTEX, r.Verts); break;
    case 3: DrawList(*dev, s.PrimitiveType, dx::D3DFVF_TLVERTEX, r.TLVerts); break;
    default: break;
  }
  dev->SetRenderState(dx::D3DRENDERSTATE_ZWRITEENABLE, kTrue);
}

}  // namespace

void Mesh::RenderMesh(const rt::Ref<korva_DX7>& cDX) { RenderMeshM(MeshIndex_, cDX); }

void Mesh::RenderMeshM(int16_t MeshIndex, const rt::Ref<korva_DX7>& cDX) {
  try {
    Draw(MDLmod::MeshTable(MeshIndex), cDX);
  } catch (const rt::Error&) {
    rt::Err() = rt::LastError{};
  }
}

}  // namespace korva
