// Drawing, placement and the box queries of the .x model, with the class's geometry helpers.
#include "models/cKorva_Xfile.hpp"

#include <cmath>

#include "math/BoxTable.hpp"
#include "math/GLOB.hpp"
#include "math/VectorProcs.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DMATRIX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;

// --- drawing ---

void cKorva_Xfile::Render(const rt::Ref<korva_DX7>& KVX, rt::Boolean Use_builtIN_transformation,
                          rt::Boolean Use_BuiltINtexture) {
  // Past this check every step has its own Try, so one that fails is skipped and the rest still
  // run.
  if (Loaded_ != rt::True) return;
  if (Use_builtIN_transformation == rt::True) {
    rt::Try([&] { KVX->CLearMATRIX(); });
    rt::Try([&] { KVX->OBJECT_Scale_Rotate_MovEX(Vscal_, Vrotation_, vPosition_); });
    // Rebuilds the box that IsInside_WorldBox places. A draw without the built-in transformation
    // leaves BoxVertices_ as it was, even if the size has changed.
    rt::Try([&] {
      Build_BoxVertices(*KVX->DX_7(), BoxVertices_,
                        GLOB::MakeVec3(Bounding_BOX_Width_, Bounding_BOX_Height_, Bounding_BOX_DEPH_),
                        rt::Variant(int16_t(1)), rt::Variant(int16_t(1)));
    });
  }
  rt::Try([&] { KVX->USE_default_RENDERSTATE(); });
  rt::Try([&] { KVX->Set_Light(rt::True); });
  // Stays -1 when Groups_ was never made and UBound raises, so the loop below does not run.
  int32_t last = -1;
  rt::Try([&] { last = Groups_.UBound(); });
  for (int32_t i = 0; i <= last; ++i) rt::Try([&] { Render_Group(i, KVX->D3D_DEV(), Use_BuiltINtexture); });
  rt::Try([&] { KVX->CLearMATRIX(); });
}

// An untextured group keeps the texture stage 0 had before it.
void cKorva_Xfile::Render_Group(int32_t i, const rt::Ref<dx::Direct3DDevice7>& dev, rt::Boolean useTexture) {
  rt::Try([&] {
    if (Groups_(i).Texture && useTexture == rt::True) dev->SetTexture(0, Groups_(i).Texture);
  });
  // Written into the group itself, so the material's earlier ambient colour is gone after the
  // first draw.
  rt::Try([&] { Groups_(i).Material.ambient = dx::D3DCOLORVALUE{1, 1, 1, 1}; });
  rt::Try([&] { dev->SetMaterial(Groups_(i).Material); });
  rt::Try([&] {
    const XMeshGroup& g = Groups_(i);
    // The vertex count is UBound + 1, but the index count is UBound: indices 0 to 36 pass 36,
    // which is 12 triangles, and the last entry is not drawn.
    dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_VERTEX, g.Vertices, g.Vertices.UBound() + 1, g.Indices,
                              g.Indices.UBound(), 0);
  });
}

// --- boxes and collision ---

rt::Variant cKorva_Xfile::GetMinExtent(float& X1, float& Y1, float& z1) {
  // Reads ExtentsBox_, which IScollision overwrites with a group's box, so the answer can differ
  // before and after a collision query.
  X1 = ExtentsBox_.min.x;
  Y1 = ExtentsBox_.min.y;
  z1 = ExtentsBox_.min.z;
  return rt::Variant();
}

rt::Variant cKorva_Xfile::GetMaxExtent(float& x2, float& Y2, float& z2) {
  x2 = ExtentsBox_.max.x;
  Y2 = ExtentsBox_.max.y;
  z2 = ExtentsBox_.max.z;
  return rt::Variant();
}

rt::Variant cKorva_Xfile::GETBounding_BOX(D3DRMBOX& RETBOX) {
  RETBOX = ExtentsBox_;
  return rt::Variant();
}

D3DVECTOR cKorva_Xfile::BOX_size() {
  return GLOB::MakeVec3(Bounding_BOX_Width(), Bounding_BOX_Height(), Bounding_BOX_DEPH());
}

// Every group is tested against the same placed model box; the group only decides which box
// ExtentsBox keeps.
rt::Variant cKorva_Xfile::IScollision(const D3DVECTOR& ObjectPOS) {
  // Stays Empty, not 0, when the point is outside or there are no groups.
  rt::Variant result;
  for (int32_t i = 0; i < GroupCount_; ++i) {
    // Set before the test, so a miss changes it too. With three groups a hit stops at group 0 and
    // keeps its box, while a miss ends with the box of group 2.
    ExtentsBox_ = Groups_(i).Box;
    if (IsInside_WorldBox(ObjectPOS) == rt::True) {
      result = rt::Variant(int16_t(1));
      break;
    }
  }
  return result;
}

// Places the box corners, then tests p against the axis-aligned box around them, so a turned box
// covers more than its own volume: 2 wide and 2 deep, turned 45 degrees about y, it reaches about
// 1.41 from the centre instead of 1.
rt::Boolean cKorva_Xfile::IsInside_WorldBox(const D3DVECTOR& p) {
  const D3DMATRIX M = Make_TransformMatrix(Vrotation_, Vscal_, vPosition_);
  rt::Array<D3DVERTEX> placed;
  VerTEX_MatMULTILPY(BoxVertices_, M, placed);
  const D3DRMBOX B = Get_VerticesBox(placed);
  // Strict on both sides: a point on a face is outside, and a box with no thickness along an axis
  // holds nothing.
  const bool inside =
      B.min.x < p.x && p.x < B.max.x && B.min.y < p.y && p.y < B.max.y && B.min.z < p.z && p.z < B.max.z;
  return inside ? rt::True : rt::False;
}

rt::Variant cKorva_Xfile::VerTEX_MatMULTILPY(const rt::Array<D3DVERTEX>& VERT, const D3DMATRIX& MATA,
                                             rt::Array<D3DVERTEX>& retVert) {
  const int32_t lb = VERT.LBound(), ub = VERT.UBound();
  // The copy carries normals and texture coordinates over; only x, y and z are then transformed.
  retVert = VERT;
  for (int32_t i = lb; i <= ub; ++i) {
    D3DVERTEX& v = retVert(i);
    D3DVECTOR p{v.x, v.y, v.z};
    Transform_Coord(p, p, MATA);
    v.x = p.x, v.y = p.y, v.z = p.z;
  }
  return rt::Variant();
}

int16_t cKorva_Xfile::Transform_Coord(D3DVECTOR& out, const D3DVECTOR& in, const D3DMATRIX& M) {
  return VectorProcs::Transform_Coord(out, in, M, 1e-5) ? 1 : 0;
}

// The angle factor is the class's own (3.14564875441112 / 180), and row 3, column 2 takes the
// x angle's cosine in both products.
D3DMATRIX cKorva_Xfile::Make_TransformMatrix(const D3DVECTOR& R, const D3DVECTOR& S, const D3DVECTOR& P) {
  const double k = 3.14564875441112 / 180.0;
  const double cx = static_cast<float>(std::cos(R.x * k)), sx = static_cast<float>(std::sin(R.x * k));
  const double cy = static_cast<float>(std::cos(R.y * k)), sy = static_cast<float>(std::sin(R.y * k));
  const double cz = static_cast<float>(std::cos(R.z * k)), sz = static_cast<float>(std::sin(R.z * k));
  D3DMATRIX m = dx::Identity();
  using rt::StoreSingle;
  // Each row carries one scale factor, so a point is scaled in the model's own axes, then turned,
  // then moved by P. Without rotation, S.x = 2 and P.x = 5 take x = 1 to 7.
  m.m11 = StoreSingle(S.x * cy * cz);
  m.m12 = StoreSingle(S.x * cy * sz);
  m.m13 = StoreSingle(-S.x * sy);
  m.m21 = StoreSingle(S.y * (sx * sy * cz - cx * sz));
  m.m22 = StoreSingle(S.y * (sx * sy * sz + cx * cz));
  m.m23 = StoreSingle(S.y * sx * cy);
  m.m31 = StoreSingle(S.z * (cx * sy * cz + sx * sz));
  m.m32 = StoreSingle(S.z * (cx * sy * sz - sx * cx));
  m.m33 = StoreSingle(S.z * cx * cy);
  m.m41 = P.x;
  m.m42 = P.y;
  m.m43 = P.z;
  return m;
}

void cKorva_Xfile::Build_BoxVertices(const dx::DirectX7& DX, rt::Array<D3DVERTEX>& vertices, const D3DVECTOR& size,
                                     const rt::Variant& TileX, const rt::Variant& TileY) {
  const double w = size.x, h = size.y, d = size.z;
  // The box is centred on x and z and stands on y = 0, so the position marks the middle of its
  // base. Size (4, 3, 2) gives (-2, 0, -1) to (2, 3, 1).
  const D3DVECTOR lo = MakeVector(-w / 2, 0, -d / 2);
  const D3DVECTOR hi = MakeVector(w / 2, h, d / 2);
  BoxTable::Fill(DX, vertices, lo, hi, TileX, TileY);
}

D3DRMBOX cKorva_Xfile::Get_VerticesBox(const rt::Array<D3DVERTEX>& vertices) {
  D3DRMBOX b;
  b.min = MakeVector(int32_t(99999999), int32_t(999999999), int32_t(999999999));
  b.max = MakeVector(int32_t(-999999999), int32_t(-999999999), int32_t(-999999999));
  const int32_t lb = vertices.LBound(), ub = vertices.UBound();
  for (int32_t i = lb; i <= ub; ++i) {
    const D3DVERTEX& v = vertices(i);
    if (v.x < b.min.x) b.min.x = v.x;
    if (v.y < b.min.y) b.min.y = v.y;
    if (v.z < b.min.z) b.min.z = v.z;
    if (v.x > b.max.x) b.max.x = v.x;
    if (v.y > b.max.y) b.max.y = v.y;
    if (v.z > b.max.z) b.max.z = v.z;
  }
  return b;
}

D3DVECTOR cKorva_Xfile::MakeVector(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z) {
  return GLOB::MakeVec3V(x, y, z);
}

// --- group 0's lists ---

namespace {
// Hands back a reference to the same list once UBound has succeeded, so a getter fails before it
// assigns that list to the caller's.
template <class T>
const rt::Array<T>& Existing(const rt::Array<T>& list) {
  list.UBound();  // a list that was never made raises 9
  return list;
}
}  // namespace

void cKorva_Xfile::GETvertext(rt::Array<D3DVERTEX>& Tver) { Tver = Existing(Groups_(0).Vertices); }

void cKorva_Xfile::GET_ObjectVERTICES(rt::Array<D3DVERTEX>& lpVert, rt::Array<int16_t>& lpINDICES) {
  lpVert = Existing(Groups_(0).Vertices);
  lpINDICES = Existing(Groups_(0).Indices);
}

// Returns the upper bound, one less than the entries of a list that starts at 0: 0 to 23 gives 23.
int32_t cKorva_Xfile::Vertext_count() const { return Groups_(0).Vertices.UBound(); }

void cKorva_Xfile::GETindex(rt::Array<int16_t>& Tindex) { Tindex = Existing(Groups_(0).Indices); }

// The same number Render_Group passes as the index count.
int32_t cKorva_Xfile::INDEX_count() const { return Groups_(0).Indices.UBound(); }

// --- placement: each component is stored as it converts ---

void cKorva_Xfile::Set_Position(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  // If Y fails to convert, the new x stays beside the old y and z.
  vPosition_.x = X.ToSingle();
  vPosition_.y = Y.ToSingle();
  vPosition_.z = z.ToSingle();
}

void cKorva_Xfile::Set_Rotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  // The angles are in degrees: Make_TransformMatrix multiplies them by about pi / 180.
  Vrotation_.x = X.ToSingle();
  Vrotation_.y = Y.ToSingle();
  Vrotation_.z = z.ToSingle();
}

void cKorva_Xfile::Set_Scale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  Vscal_.x = X.ToSingle();
  Vscal_.y = Y.ToSingle();
  Vscal_.z = z.ToSingle();
}

}  // namespace korva
