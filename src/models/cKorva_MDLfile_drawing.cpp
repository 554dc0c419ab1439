// Drawing an MDL model: the frame clock, placement, sphere culling, posing, skinning each vertex
// with its bone's matrix, one textured triangle list per mesh and the optional flattened shadow
// pass; and the placement setters. From the body-part loop on every statement runs in skip mode:
// an index from the file that names no vertex, bone or texture skips the statement that uses it.
#include <cmath>

#include "models/cKorva_MDLfile.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

void cKorva_MDLfile::EnableShadowing(rt::Boolean OnOff) { Model_.State.Shadowing = OnOff; }

void cKorva_MDLfile::SetPosition(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  Model_.State.Position = MakeVector(X, Y, z);
}

void cKorva_MDLfile::SetRotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  Model_.State.Rotation = MakeVector(X, Y, z);
}

void cKorva_MDLfile::SetScale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  Model_.State.Scale = MakeVector(X, Y, z);
}

D3DVECTOR cKorva_MDLfile::VTransformPoint(const D3DMATRIX& M, const D3DVECTOR& P) {
  const double x = P.x, y = P.y, z = P.z;
  const float tx = rt::StoreSingle(M.m11 * x + M.m21 * y + M.m31 * z + M.m41);
  const float ty = rt::StoreSingle(M.m12 * x + M.m22 * y + M.m32 * z + M.m42);
  const float tz = rt::StoreSingle(M.m13 * x + M.m23 * y + M.m33 * z + M.m43);
  const float w = rt::StoreSingle(M.m14 * x + M.m24 * y + M.m34 * z + M.m44);
  if (std::fabs(w) < 1e-10) return D3DVECTOR{};
  if (w == 1.0f) return D3DVECTOR{tx, ty, tz};
  return D3DVECTOR{rt::StoreSingle(tx / double(w)), rt::StoreSingle(ty / double(w)), rt::StoreSingle(tz / double(w))};
}

namespace {
void Widen(D3DVECTOR& lo, D3DVECTOR& hi, const D3DLVERTEX& v) {
  if (v.x < lo.x) lo.x = v.x;
  if (v.y < lo.y) lo.y = v.y;
  if (v.z < lo.z) lo.z = v.z;
  if (v.x > hi.x) hi.x = v.x;
  if (v.y > hi.y) hi.y = v.y;
  if (v.z > hi.z) hi.z = v.z;
}
}  // namespace

void cKorva_MDLfile::Render_MDL(int16_t slot, MDL_ModelData& model) {
  MeshState& st = model.State;
  dx::DirectX7& root = Root();

  // 1. Time: at most 100 ms of sequence time per draw, and no lower limit.
  const int32_t tick = root.TickCount();
  float elapsed = rt::StoreSingle(double(tick) - model.LastTick);
  if (elapsed > 100) elapsed = 100;
  model.LastTick = static_cast<float>(tick);
  AdvanceSequenceFrame(elapsed);

  // 2. World matrix of the record and the shadow matrix (flattened, raised by 2, never scaled).
  root.IdentityMatrix(st.World);
  if (st.Scale.x != 0 && st.Scale.y != 0 && st.Scale.z != 0)
    st.World = MScaleXYZ(st.World, st.Scale.x, st.Scale.y, st.Scale.z);
  D3DMATRIX shadow;
  root.IdentityMatrix(shadow);
  shadow = MScaleXYZ(shadow, 1, 1, 0);
  shadow = MRotateXYZ(shadow, st.Rotation.x, st.Rotation.y, st.Rotation.z);
  shadow = MTranslateXYZ(shadow, st.Position.x, rt::StoreSingle(st.Position.y + 2.0), st.Position.z);

  // 3. World transform.
  korva_DX7& engine = Engine();
  engine.OBJECT_Scale_Rotate_MOV(st.Scale.x, st.Scale.y, st.Scale.z, st.Rotation.x, st.Rotation.y, st.Rotation.z,
                                 st.Position.x, st.Position.y, st.Position.z);
  const rt::Ref<dx::Direct3DDevice7> dev = engine.D3D_DEV();
  const bool shadowing = st.Shadowing == rt::True;
  D3DMATRIX modelWorld;
  if (shadowing) dev->GetTransform(dx::D3DTRANSFORMSTATE_WORLD, modelWorld);

  // 4. Visibility against the sphere of the first drawn pose.
  const bool measuring = st.BoundsValid == 0;
  D3DVECTOR lo{9999, 9999, 9999}, hi{-9999, -9999, -9999};
  if (!measuring && (dev->ComputeSphereVisibility(st.SphereCentre, st.Radius) & 0xFFF000) != 0) return;

  // 5. Pose, 6. device states.
  BuildBoneMatrices(slot, model.Frame);
  dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 1);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  const int32_t white = root.CreateColorRGBA(1, 1, 1, 1);

  // 7. Skin and draw every body part's selected model.
  MeshRecord* actor = nullptr;
  rt::Try([&] { actor = &Actor(slot); });
  const int32_t boneCount = actor && actor->Bones.IsDimensioned() ? actor->BoneCount : 0;
  const int32_t partCount = model.BodyParts.IsDimensioned() ? model.BodyParts.Count() : 0;
  for (int32_t b = 0; b < partCount; ++b) {
    const MDL_BodyPart* part = nullptr;
    const MDL_SubModel* sub = nullptr;
    const MDL_SubModelData* data = nullptr;
    if (!rt::Try([&] {
          part = &model.BodyParts(model.BodyParts.LBound() + b);
          sub = &part->Models(part->SelectedModel);
          data = &part->ModelData(part->SelectedModel);
        }))
      continue;
    const int32_t numverts = data->Vertices.IsDimensioned() ? std::max(sub->numverts, 0) : 0;
    const int32_t stored = data->Vertices.IsDimensioned() ? data->Vertices.Count() : 0;
    const int32_t boneBytes = data->VertexBone.IsDimensioned() ? data->VertexBone.Count() : 0;
    scratchPositions_.assign(static_cast<size_t>(std::min(numverts, stored)), D3DVECTOR{});
    for (size_t i = 0; i < scratchPositions_.size(); ++i) {
      // A vertex whose bone lies outside the skeleton keeps (0, 0, 0).
      if (static_cast<int32_t>(i) >= boneBytes) continue;
      const int32_t bone = data->VertexBone.data()[i];
      if (bone >= boneCount) continue;
      rt::Try([&] {
        scratchPositions_[i] = VTransformPoint(actor->Bones(bone).Matrix, data->Vertices.data()[i]);
      });
    }
    if (!data->MeshTris.IsDimensioned() || !data->Meshes.IsDimensioned()) continue;
    const int32_t meshCount = std::min(data->MeshTris.Count(), data->Meshes.Count());
    for (int32_t k = 0; k < meshCount; ++k) {
      const MDL_MeshTris& tris = data->MeshTris.data()[k];
      if (!tris.Indices.IsDimensioned()) continue;
      const int32_t entries = tris.Indices.Count();
      if (!rt::Try([&] { scratchLit_.ReDim(0, entries - 1); })) continue;
      D3DLVERTEX* lit = scratchLit_.data();
      const int16_t* idx = tris.Indices.data();
      const TexCoordUV* uv = tris.TexCoords.IsDimensioned() && tris.TexCoords.Count() >= entries
                                 ? tris.TexCoords.data()
                                 : nullptr;
      const int32_t known = static_cast<int32_t>(scratchPositions_.size());
      for (int32_t e = 0; e < entries; ++e) {
        const int32_t vi = idx[e];
        D3DLVERTEX& v = lit[e];
        // An entry naming no vertex of the model skips the position of its lit vertex.
        if (vi >= 0 && vi < known) {
          const D3DVECTOR& p = scratchPositions_[static_cast<size_t>(vi)];
          v.x = p.x, v.y = p.y, v.z = p.z;
        }
        v.color = white;
        v.specular = 0;
        if (uv) v.tu = uv[e].u, v.tv = uv[e].v;
        if (measuring) Widen(lo, hi, v);
      }
      // Three vertices per triangle of the mesh, never more than the list holds.
      const int64_t n = int64_t{3} * data->Meshes.data()[k].numtris;
      const int32_t count = n < 0 || n > entries ? -1 : static_cast<int32_t>(n);
      auto draw = [&] {
        if (count < 0) rt::Raise(rt::errSubscript);
        dev->DrawPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_LVERTEX, scratchLit_, count, 0);
      };
      rt::Try([&] { dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0); });
      rt::Try([&] { dev->SetTexture(0, TextureSurface(model.TextureSlot(tris.Texture))); });
      rt::Try(draw);
      rt::Try([&] { dev->SetTexture(0, nullptr); });
      if (shadowing) {
        rt::Try([&] { dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, rt::True); });
        rt::Try([&] { dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, shadow); });
        rt::Try(draw);
        rt::Try([&] { dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, modelWorld); });
      }
    }
  }

  // 8. Bounds of the first drawn pose; the sphere is sqrt(2) times the box's circumscribed one.
  if (measuring)
    rt::Try([&] {
      st.BoundsValid = rt::True;
      st.BoxMin = lo;
      st.BoxMax = hi;
      st.SphereCentre = VScale3(VAdd3(lo, hi), 0.5f);
      st.Radius = rt::StoreSingle(VLength3(VSub3(hi, lo)) / 2.0 * std::sqrt(2.0));
    });

  // 9. The actor slot keeps a copy of the state.
  rt::Try([&] { Actor(slot).State = st; });
}

}  // namespace korva
