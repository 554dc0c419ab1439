// Filling and editing a mesh: the vertex appender, the quad, triangle and box builders, face
// groups, per-vertex edits, the material shortcut, orientation and bounds.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "math/GLOB.hpp"
#include "models/Mesh.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

using rt::StoreSingle;

namespace {

// The old elements are kept and the new one is last: 0..3 becomes 0..4, and the caller then fills
// element UBound.
template <class T>
void GrowByOne(rt::Array<T>& a) {
  a.ReDimPreserve(a.UBound() + 1);
}

// Builders keep texture coordinates just inside 0..1 with these factors.
constexpr double kNear = 0.02, kFar = 0.98;

// With a tile of 4 the two factors give 0.08 and 3.92, so the texture repeats about four times
// between the edges.
float Tile(double factor, float tile) { return StoreSingle(factor * tile); }

// Grows the group list to 0..last, new groups all zero.
void GrowGroups(MeshRecord& r, int32_t last) { r.Groups.ReDimPreserve(last); }

// Running bounds of a set of positions, seeded with the sentinels stored callers rely on.
struct Bounds {
  // The first position added replaces these values. If none is added they remain, with lo above
  // hi, and Centre and Radius are worked out from them.
  D3DVECTOR lo{StoreSingle(99999999.0), StoreSingle(999999999.0), StoreSingle(999999999.0)};
  D3DVECTOR hi{StoreSingle(-999999999.0), StoreSingle(-999999999.0), StoreSingle(-999999999.0)};

  void Add(const D3DLVERTEX& v) {
    const float p[3] = {v.x, v.y, v.z};
    float* l[3] = {&lo.x, &lo.y, &lo.z};
    float* h[3] = {&hi.x, &hi.y, &hi.z};
    for (int k = 0; k < 3; ++k) {
      // The two tests are independent because the first position has to set both the upper and the
      // lower bound.
      if (p[k] > *h[k]) *h[k] = p[k];
      if (p[k] < *l[k]) *l[k] = p[k];
    }
  }
  // The sum is formed in double, so it is not rounded to single before the halving.
  D3DVECTOR Centre() const {
    return {StoreSingle((double(lo.x) + hi.x) / 2), StoreSingle((double(lo.y) + hi.y) / 2),
            StoreSingle((double(lo.z) + hi.z) / 2)};
  }
  // Only the largest half extent counts: half extents of 1, 2 and 3 give 3 * 1.41421, about 4.243.
  float Radius() const {
    const float hx = StoreSingle(std::fabs((double(hi.x) - lo.x) / 2));
    const float hy = StoreSingle(std::fabs((double(hi.y) - lo.y) / 2));
    const float hz = StoreSingle(std::fabs((double(hi.z) - lo.z) / 2));
    return StoreSingle(double(std::max({hx, hy, hz})) * std::sqrt(2.0));
  }
};

// Leading-number parsing of the run time: blanks are passed over and the number is the
// longest numeric start of the rest; no number gives 0.
double LeadingNumber(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  // Trying the longest start first keeps all the digits: "12.5ab" fails, then "12.5a" fails, then
  // "12.5" is taken, where a search from the short end would stop at "1".
  for (size_t n = s.size(); n > 0; --n) {
    const rt::Variant prefix(s.substr(0, n));
    if (prefix.IsNumeric()) return prefix.ToDouble();
  }
  return 0;
}

}  // namespace

// Each step runs in its own Try, so one that fails does not stop the rest. When filling a new
// element fails, the element stays in its list, which keeps LVerts and Verts growing in step;
// MoveVertex and the group indices rely on the same number naming the same vertex in both.
int16_t Mesh::AddVertex(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z, const rt::Variant& color,
                        float tu, float tv, const rt::Variant& nx, const rt::Variant& ny, const rt::Variant& nz,
                        rt::Boolean UseTLVertex) {
  (void)nx, (void)ny, (void)nz;  // every unlit vertex gets the normal (0, 0, 0)
  int16_t result = 0;
  MeshRecord* r = nullptr;
  if (!rt::Try([&] { r = &Record(); })) return result;

  if (UseTLVertex == rt::True) {
    rt::Try([&] { GrowByOne(r->TLVerts); });
    rt::Try([&] { r->TLVerts(r->TLVerts.UBound()) = GLOB::MakeScreenVertex(X, Y, z, color, tu, tv); });
    rt::Try([&] { result = rt::CInt(r->TLVerts.UBound()); });
    return result;
  }

  rt::Try([&] { GrowByOne(r->LVerts); });
  rt::Try([&] { r->LVerts(r->LVerts.UBound()) = GLOB::MakeLitVertex(X, Y, z, color, tu, tv); });
  rt::Try([&] { GrowByOne(r->Verts); });
  rt::Try([&] { r->Verts(r->Verts.UBound()) = GLOB::MakeVertex8(X, Y, z, 0, 0, 0, tu, tv); });
  if (CurrentGroup_ > 0) {
    // One step: an index that does not fit 16 bits, or a group beyond the list, adds nothing.
    rt::Try([&] {
      MeshGroup& g = r->Groups(CurrentGroup_);
      // Stored indices count from 0 while the list counts from 1: the third vertex is element 3
      // and is stored as 2.
      const int16_t index = rt::CInt(double(r->Verts.UBound()) - 1);
      const int32_t n = g.IndexCount + 1;
      // For a group's first index n is 1: Indices becomes 0..1, the value goes into element 0 and
      // element 1 is the spare. IndexCount is written last, so a failed resize leaves the old
      // count standing.
      g.Indices.ReDimPreserve(n);
      g.Indices(n - 1) = index;
      g.IndexCount = n;
    });
  }
  // Past 32767 the count no longer fits and the result stays 0, although the vertex has been
  // added.
  rt::Try([&] { result = rt::CInt(r->Verts.UBound()); });
  return result;
}

// The primitive type is left as it is; the three vertices make a separate triangle only in a
// triangle list, which is what a new mesh is. TileH scales the first texture coordinate and TileW
// the second.
void Mesh::AddTriangle(float X1, float Y1, float z1, float x2, float Y2, float z2, float X3, float Y3, float Z3,
                       float TileW, float TileH) {
  const int32_t white = White();
  const rt::Variant none;
  AddVertex(X1, Y1, z1, white, Tile(kNear, TileH), Tile(kNear, TileW), none, none, none, rt::False);
  AddVertex(x2, Y2, z2, white, Tile(kNear, TileH), Tile(kFar, TileW), none, none, none, rt::False);
  AddVertex(X3, Y3, Z3, white, Tile(kFar, TileH), Tile(kNear, TileW), none, none, none, rt::False);
}

// The four corners of a quad in triangle-strip order: bottom and top at the first end, then
// bottom and top at the second.
void Mesh::AddWall2(float X1, float z1, float x2, float z2, float height1, float height2, float Altitude1,
                    float Altitude2, float TileW, float TileH) {
  const int32_t white = White();
  const rt::Variant none;
  AddVertex(X1, Altitude1, z1, white, Tile(kNear, TileH), Tile(kNear, TileW), none, none, none, rt::False);
  // The top is altitude plus height: an altitude of 2 and a height of 3 put it at y = 5.
  AddVertex(X1, StoreSingle(double(Altitude1) + height1), z1, white, Tile(kNear, TileH), Tile(kFar, TileW), none,
            none, none, rt::False);
  AddVertex(x2, Altitude2, z2, white, Tile(kFar, TileH), Tile(kNear, TileW), none, none, none, rt::False);
  AddVertex(x2, StoreSingle(double(Altitude2) + height2), z2, white, Tile(kFar, TileH), Tile(kFar, TileW), none,
            none, none, rt::False);
}

// AddWall2 leaves the primitive type alone, so the strip type is set here; a direct caller of
// AddWall2 has to set it.
void Mesh::AddWall(float X1, float z1, float x2, float z2, float Height, float ALTITUDE, float TileW, float TileH) {
  AddWall2(X1, z1, x2, z2, Height, Height, ALTITUDE, ALTITUDE, TileW, TileH);
  SetPrimitiveType(5);
}

void Mesh::AddFloor(float X1, float z1, float x2, float z2, float ALTITUDE, float TileW, float TileH) {
  SetPrimitiveType(5);
  const int32_t white = White();
  const rt::Variant none;
  // The strip's triangles are corners 1, 2, 3 and 2, 3, 4, sharing the diagonal from (X1, z2) to
  // (x2, z1). Going round the edge instead would make the two triangles overlap and leave part of
  // the quad open.
  AddVertex(X1, ALTITUDE, z1, white, Tile(kNear, TileH), Tile(kNear, TileW), none, none, none, rt::False);
  AddVertex(X1, ALTITUDE, z2, white, Tile(kNear, TileH), Tile(kFar, TileW), none, none, none, rt::False);
  AddVertex(x2, ALTITUDE, z1, white, Tile(kFar, TileH), Tile(kNear, TileW), none, none, none, rt::False);
  AddVertex(x2, ALTITUDE, z2, white, Tile(kFar, TileH), Tile(kFar, TileW), none, none, none, rt::False);
}

void Mesh::AddBox(const rt::Variant& MinX, const rt::Variant& MinY, const rt::Variant& MinZ,
                  const rt::Variant& MaxX, const rt::Variant& MaxY, const rt::Variant& maxZ) {
  // Both corners are converted before any vertex is added, so a non-numeric argument raises with
  // the mesh unchanged.
  const D3DVECTOR lo = GLOB::MakeVec3V(MinX, MinY, MinZ);
  const D3DVECTOR hi = GLOB::MakeVec3V(MaxX, MaxY, maxZ);
  D3DVECTOR corner[9];
  // Corners are numbered 1..8 to match the face table, and element 0 is unused. Corner 6, for
  // example, is (hi.x, lo.y, hi.z).
  for (int c = 1; c <= 8; ++c) {
    corner[c].x = c <= 4 ? lo.x : hi.x;
    corner[c].y = (c == 1 || c == 2 || c == 5 || c == 6) ? lo.y : hi.y;
    corner[c].z = (c % 2 == 1) ? lo.z : hi.z;
  }
  struct Face {
    int a, b, c, d;
    float nx, ny, nz;
  };
  static constexpr Face faces[] = {
      {1, 3, 7, 5, 0, 0, -1}, {5, 7, 8, 6, 1, 0, 0}, {2, 4, 3, 1, -1, 0, 0},
      {6, 8, 4, 2, 0, 0, 1},  {3, 4, 8, 7, 0, 1, 0}, {6, 5, 1, 2, 0, -1, 0},
  };
  for (const Face& f : faces) {
    // Each face is split along its a-c diagonal: the first face, 1 3 7 5, gives the triangles 1 3
    // 7 and 1 7 5.
    const int order[6] = {f.a, f.b, f.c, f.a, f.c, f.d};
    for (int k : order) {
      // Corner a takes (0, 1), b (0, 0), c (1, 0), d (1, 1).
      const int tu = (k == f.c || k == f.d) ? 1 : 0;
      const int tv = (k == f.a || k == f.d) ? 1 : 0;
      AddBoxVertex(corner[k], tu, tv, f.nx, f.ny, f.nz);
    }
  }
  SetPrimitiveType(4);
  SetVertexType(2);
  // Flags of 0 clear blending and Flag1 but leave the two types set just above.
  SetMeshFlags(0);
}

void Mesh::AddBoxVertex(const D3DVECTOR& corner, const rt::Variant& tu, const rt::Variant& tv,
                        const rt::Variant& nx, const rt::Variant& ny, const rt::Variant& nz) {
  AddVertex(corner.x, corner.y, corner.z, White(), tu.ToSingle(), tv.ToSingle(), nx, ny, nz, rt::False);
}

// A Group of 0 or less stops AddVertex from filling any group. Skipped groups are created as well:
// going from 2 groups to Group 5 also makes 3 and 4.
void Mesh::SetGroupPointer(int16_t Group) {
  MeshRecord& r = Record();
  if (Group > r.GroupCount) {
    GrowGroups(r, Group);
    r.GroupCount = Group;
  }
  CurrentGroup_ = Group;
}

void Mesh::SetFaceIndexArray(const rt::Variant& GroupNum, const rt::Array<int16_t>& FaceIndexes) {
  MeshRecord& r = Record();
  const int32_t g = GroupNum.ToLong();
  if (g > r.GroupCount) {
    GrowGroups(r, g);
    r.GroupCount = rt::CInt(g);
  }
  MeshGroup& group = r.Groups(g);
  group.Indices = FaceIndexes;
  // The upper bound is taken as the count, so the caller's array needs a spare last element: three
  // indices sit in elements 0..2 of an array 0..3.
  group.IndexCount = FaceIndexes.UBound();
}

// Index is an element number counted from 1, as AddVertex returns it, not the 0-based value held
// in a group. The stored bounds are not updated; call ComputeSphere again if they matter.
void Mesh::MoveVertex(int32_t Index, const D3DVECTOR& NewPOS) {
  MeshRecord& r = Record();
  if (r.State.VertexType == 3) {
    D3DTLVERTEX& v = r.TLVerts(Index);
    v.sx = NewPOS.x, v.sy = NewPOS.y, v.sz = NewPOS.z;
    return;
  }
  if (Index > r.LVerts.UBound()) return;
  D3DLVERTEX& lv = r.LVerts(Index);
  lv.x = NewPOS.x, lv.y = NewPOS.y, lv.z = NewPOS.z;
  D3DVERTEX& v = r.Verts(Index);
  v.x = NewPOS.x, v.y = NewPOS.y, v.z = NewPOS.z;
}

void Mesh::SetColor(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B, const rt::Variant& A) {
  // All channels are converted before anything is written, so a bad one leaves the mesh as it was.
  const int32_t c = DX().CreateColorRGBA(R.ToSingle(), G.ToSingle(), B.ToSingle(), A.ToSingle());
  MeshRecord& r = Record();
  // Unlit vertices carry no colour of their own, so for type 2 only State.Color changes.
  if (r.State.VertexType == 1) {
    for (int32_t i = 1; i <= r.LVerts.UBound(); ++i) r.LVerts(i).color = c;
  } else if (r.State.VertexType == 3) {
    for (int32_t i = 0; i <= r.TLVerts.UBound(); ++i) r.TLVerts(i).color = c;
  }
  r.State.Color = c;
}

void Mesh::QuickSetMaterial(float AmbientR, float AmbientG, float AmbientB, float AmbientA, int16_t Group) {
  const D3DCOLORVALUE v = GLOB::MakeColorValue(AmbientR, AmbientG, AmbientB, AmbientA);
  MeshRecord& r = Record();
  auto paint = [&](int32_t slot) {
    // Material slots are shared: every mesh or group that names this slot takes the new colour.
    // New groups all start on slot 0.
    MaterialSlot& m = MeshMaterial(slot);
    m.Material.diffuse = v;
    m.Material.ambient = v;
  };
  if (r.GroupCount <= 0) {
    paint(r.State.MaterialIndex);
  } else if (Group == -1) {
    for (int32_t g = 1; g <= r.GroupCount; ++g) paint(r.Groups(g).MaterialIndex);
  } else {
    paint(r.Groups(Group).MaterialIndex);
  }
}

void Mesh::RotateMesh(float X, float Y, float z) {
  MeshState& s = State();
  s.Rotation = GLOB::Vec3Add(s.Rotation, D3DVECTOR{X, Y, z});
  float* order[3] = {&s.Rotation.y, &s.Rotation.x, &s.Rotation.z};
  // Each angle is corrected by one turn at most: 350 + 20 becomes 10 and 10 - 30 becomes 340. The
  // sum must therefore lie within -360..720 to end in 0..360; exactly 360 is kept.
  for (float* a : order)
    if (*a > 360) *a = StoreSingle(double(*a) - 360);
  for (float* a : order)
    if (*a < 0) *a = StoreSingle(double(*a) + 360);
  s.Dirty = rt::True;
}

// Only the turn about y is set; the height difference is ignored. The arctangent covers just
// -90..90 degrees, so a point behind gets half a turn more: an offset of x 1, z -1 gives -45 + 180
// = 135. An offset with z 0 skips the division and gives 0. Negative angles are stored as they
// come.
void Mesh::LookAtPoint(const D3DVECTOR& Point) {
  MeshState& s = State();
  D3DVECTOR d;
  DX().VectorSubtract(d, Point, s.Position);
  double a = 0;
  if (d.z > 0) a = std::atan(rt::Div(d.x, d.z));
  else if (d.z < 0) a = std::atan(rt::Div(d.x, d.z)) + 3.141592;
  s.Rotation.y = StoreSingle(a * 180 / 3.141592);
  s.Dirty = rt::True;
}

// Bounds come from the raw lit vertices, before position, rotation or scale. A group index that
// names no lit vertex raises 9, after the mesh's own bounds are already stored.
void Mesh::ComputeSphere(rt::Boolean GroupFaceToo) {
  MeshRecord& r = Record();
  Bounds all;
  for (int32_t i = 1; i <= r.LVerts.UBound(); ++i) all.Add(r.LVerts(i));
  r.State.BoxMin = all.lo;
  r.State.BoxMax = all.hi;
  r.State.SphereCentre = all.Centre();
  r.State.Radius = all.Radius();
  r.State.BoundsValid = rt::True;
  if (GroupFaceToo != rt::True) return;
  for (int32_t g = 1; g <= r.GroupCount; ++g) {
    MeshGroup& group = r.Groups(g);
    Bounds b;
    // The loop stops before the spare last index, and adding 1 turns a stored index into its
    // element number.
    for (int32_t k = 0; k <= group.IndexCount - 1; ++k) b.Add(r.LVerts(int32_t{group.Indices(k)} + 1));
    group.Centre = b.Centre();
    group.Radius = b.Radius();
    r.State.GroupBoundsValid = rt::True;
  }
}

rt::Variant Mesh::SplitLeadingNumber(const rt::Variant& Text, rt::Variant& Rest) {
  const std::string text = Text.ToString();
  // The number has to be followed by a blank: "12 abc" gives 12 with Rest "abc". Without a blank p
  // is 0, so the value is 0 and Rest is the whole text.
  const int32_t p = rt::InStr(text, " ");
  const double value = LeadingNumber(rt::Left(text, p));
  Rest = rt::Mid(text, p + 1);
  return rt::Variant(value);
}

}  // namespace korva
