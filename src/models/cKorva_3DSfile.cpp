/*
 * Loads a .3ds model and draws it with a Direct3D 7 device. Open_3ds probes the device, makes the
 * optional texture, resets the model's counts and has Reader3DS walk the file's bytes into model_,
 * then sets up the light. Render draws from that same model_, one indexed call per face group, so
 * a load has to come first; with no meshes it returns at once. The placement setters fill three
 * vectors that Render applies only when its own transformation is requested.
 */
#include "models/cKorva_3DSfile.hpp"

#include <vector>

#include "engine/korva_DX7_states.hpp"
#include "math/VectorProcs.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

namespace {

using dx::D3DVECTOR;

constexpr int32_t kTextureSize = 64;

using namespace engine_states;

constexpr int32_t kMipLinear = 3;

// Stored one by one: a value that cannot be converted leaves the earlier ones stored.
void StoreVector(D3DVECTOR& v, const rt::Variant& x, const rt::Variant& y, const rt::Variant& z) {
  v.x = x.ToSingle();
  v.y = y.ToSingle();
  v.z = z.ToSingle();
}

}  // namespace

cKorva_3DSfile::cKorva_3DSfile() : model_(std::make_unique<Model3DS>()) {}

cKorva_3DSfile::~cKorva_3DSfile() = default;

// Made on first use. Render drops the reference at its end, so the next call that needs a DirectX7
// object makes a new one.
dx::DirectX7& cKorva_3DSfile::OwnDX7() {
  if (!DX7) DX7 = rt::New<dx::DirectX7>();
  return *DX7;
}

// ------------------------------------------------------------------ placement

void cKorva_3DSfile::Set_Position(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  StoreVector(position_, X, Y, z);
}

void cKorva_3DSfile::Set_Rotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  StoreVector(rotation_, X, Y, z);
}

void cKorva_3DSfile::Set_Scale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  StoreVector(scale_, X, Y, z);
}

void cKorva_3DSfile::Set_Light(const D3DVECTOR& vPosition) { Light.position = vPosition; }

// ------------------------------------------------------------------ vector helpers

D3DVECTOR cKorva_3DSfile::Vector(const rt::Variant& A, const rt::Variant& B, const rt::Variant& C) {
  D3DVECTOR v;
  StoreVector(v, A, B, C);
  return v;
}

// The sum is complete before it is assigned, so Dest may be the same vector as A or B.
void cKorva_3DSfile::VectorAdd(D3DVECTOR& Dest, const D3DVECTOR& A, const D3DVECTOR& B) {
  Dest = VectorProcs::V_Add(A, B);
}

void cKorva_3DSfile::VectorSubtract(D3DVECTOR& Dest, const D3DVECTOR& A, const D3DVECTOR& B) {
  Dest = VectorProcs::V_Subtract(A, B);
}

// ------------------------------------------------------------------ loading

void cKorva_3DSfile::Open_3ds(const rt::Ref<korva_DX7>& KVX, const std::string& FILez,
                              const std::string& TEXTURE_file) {
  // The capability test and the texture run in skip mode; a failure in either reads nothing.
  bool failed = !rt::Try([&] {
    dx::D3DDEVICEDESC7 caps;
    KVX->D3D_DEV()->GetCaps(caps);
    CAPA_alphaTESTING_ = rt::ToBoolean((caps.dpcTriCaps.lAlphaCmpCaps & dx::D3DPCMPCAPS_GREATEREQUAL) != 0);
  });
  // Tried even when the capability test has failed, so texture_ can change although no file is
  // read afterwards. An empty name keeps the texture already set.
  if (!TEXTURE_file.empty())
    failed |= !rt::Try([&] { texture_ = KVX->CreateTextureEX(TEXTURE_file, kTextureSize, kTextureSize); });
  // Leaving before the counts are reset keeps a previously loaded model drawable.
  if (failed) return;

  model_->ObjectCount = 0;
  model_->MaterialCount = 0;
  model_->Scale = 1;
  Read_3dsFile(FILez);

  // Reached only when the read raised nothing; otherwise the light keeps its former values. A
  // directional light shines along its direction, here down the negative y axis.
  Light.dltType = dx::D3DLIGHT_DIRECTIONAL;
  Light.diffuse = {1, 1, 1, 1};
  Light.specular = {1, 1, 1, 1};
  Light.ambient = {1, 1, 1, 1};
  Light.direction = {0, -1, 0};
}

void cKorva_3DSfile::Read_3dsFile(const std::string& fileName) {
  // One read of the whole file, which is closed again before the walk starts.
  const std::vector<uint8_t> bytes = rt::ReadWholeFile(fileName);
  // The reader works on a pointer into bytes, so the vector has to live until Read returns. An
  // empty file gives no chunks and leaves zero meshes.
  Reader3DS(*model_).Read(bytes.data(), bytes.size());
}

// ------------------------------------------------------------------ drawing

void cKorva_3DSfile::Render(const rt::Ref<korva_DX7>& KVX, rt::Boolean Use_builtIN_transformation) {
  const Model3DS& m = *model_;
  if (m.ObjectCount == 0) return;
  const bool own = Use_builtIN_transformation == rt::True;
  // The world matrix is cleared first so that this placement does not combine with an earlier one.
  if (own) {
    KVX->CLearMATRIX();
    KVX->OBJECT_Scale_Rotate_MOV(scale_.x, scale_.y, scale_.z, rotation_.x, rotation_.y, rotation_.z, position_.x,
                                 position_.y, position_.z);
  }
  KVX->Set_Light(rt::True);
  const rt::Ref<dx::Direct3DDevice7> dev = KVX->D3D_DEV();
  if (texture_) dev->SetTexture(0, texture_);
  dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, OwnDX7().CreateColorRGBA(0.01f, 0.01f, 0.01f, 0.1f));
  dev->SetRenderState(dx::D3DRENDERSTATE_SPECULARENABLE, 1);
  dev->SetRenderState(dx::D3DRENDERSTATE_DITHERENABLE, rt::True);
  dev->SetLight(0, Light);
  dev->LightEnable(0, rt::True);

  for (int32_t k = 0; k < m.ObjectCount; ++k) {
    // A failed load can leave the count one past the table (a 101st mesh).
    if (k >= Model3DS::kMaxObjects) rt::Raise(rt::errSubscript);
    const Object3DS& mesh = m.Objects[static_cast<size_t>(k)];
    // The smaller of the two limits ends the loop: a count of 3 with only 2 stored groups draws 2.
    for (int32_t g = 0; g < mesh.GroupCount && g < static_cast<int32_t>(mesh.Groups.size()); ++g) {
      const FaceGroup3DS& group = mesh.Groups[static_cast<size_t>(g)];
      // Slot 0 passes: it is never named by a file but still holds a material record.
      if (group.Material < 0 || group.Material > Model3DS::kMaxMaterials) rt::Raise(rt::errSubscript);
      dev->SetMaterial(m.Materials[static_cast<size_t>(group.Material)]);
      dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, group.CullMode);
      dev->SetRenderState(dx::D3DRENDERSTATE_SHADEMODE, group.ShadeMode);
      // The buffer sizes and the counts in use are passed separately, because a vector may hold
      // more entries than the mesh uses. Two triangles, for example, need an IndexCount of 6.
      dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_VERTEX, mesh.Vertices.data(),
                                static_cast<int32_t>(mesh.Vertices.size()), mesh.VertexCount, group.Indices.data(),
                                static_cast<int32_t>(group.Indices.size()), group.IndexCount, 0);
    }
  }

  // The engine's defaults are put back so that later drawing does not inherit this model's
  // transform, material or cull and shade modes.
  if (own) KVX->CLearMATRIX();
  KVX->USE_defaultMaterial();
  KVX->USE_default_RENDERSTATE();
  DX7 = nullptr;
}

void cKorva_3DSfile::Setup3DSRenderStates(const rt::Ref<korva_DX7>& KVX) {
  const rt::Ref<dx::Direct3DDevice7> dev = KVX->D3D_DEV();
  dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, rt::RGB(40, 40, 40));
  dev->SetRenderState(dx::D3DRENDERSTATE_SPECULARENABLE, 1);
  // No blend factors are chosen here, so blending uses those the device already holds.
  dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, rt::True);
  dev->SetRenderState(dx::D3DRENDERSTATE_DITHERENABLE, rt::True);
  // Stage 0 multiplies the texture colour by the lit vertex colour: 0.5 times 0.5 gives 0.25.
  dev->SetTextureStageState(0, dx::D3DTSS_COLORARG1, TA_TEXTURE);
  dev->SetTextureStageState(0, dx::D3DTSS_COLOROP, TOP_MODULATE);
  dev->SetTextureStageState(0, dx::D3DTSS_COLORARG2, TA_DIFFUSE);
  dev->SetTextureStageState(0, dx::D3DTSS_MINFILTER, TFN_LINEAR);
  dev->SetTextureStageState(0, dx::D3DTSS_MAGFILTER, TFG_LINEAR);
  dev->SetTextureStageState(0, dx::D3DTSS_MIPFILTER, kMipLinear);
  dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 1);
}

}  // namespace korva
