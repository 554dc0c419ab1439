// Procedural geometry of the engine: unlit cubes and boxes, lit planes and solid cubes,
// construction pieces, floor and roof surfaces, the sphere and the random terrain.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/korva_DX7.hpp"
#include "math/BoxTable.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;

namespace {

// Each code has to travel with its own element type: this one goes with D3DVERTEX arrays, the next
// with D3DLVERTEX arrays. Swapping them would make the device read the fields at wrong offsets.
constexpr int32_t kFvfVertex = 0x112;
constexpr int32_t kFvfLVertex = 0x1E2;
constexpr int32_t kDrawWait = 1;  // D3DDP_WAIT

// Shared tiling factor for CreateCube, built on the first call and handed out by reference, so
// callers need no temporary of their own.
const rt::Variant& One() {
  static const rt::Variant one(static_cast<int16_t>(1));
  return one;
}

// Half of each extent, as 32-bit floats.
D3DVECTOR HalfExtents(const D3DVECTOR& size) {
  auto half = [](float v) { return static_cast<float>(static_cast<double>(v) / 2); };
  return D3DVECTOR{half(size.x), half(size.y), half(size.z)};
}

// Checks that first..first+count-1 lies inside the array before a strip is drawn, so that a
// short array fails with 9 instead of being read past its end.
template <class V>
void CheckStrip(const rt::Array<V>& a, int32_t first, int32_t count) {
  if (!a.IsDimensioned()) rt::Raise(rt::errSubscript);
  // A count of zero or less is checked as if it were one element, so even an empty draw needs a
  // valid first index. The sum is made in 64 bits because first + count - 1 could wrap in 32.
  int64_t last = static_cast<int64_t>(first) + (count > 0 ? count - 1 : 0);
  if (last > INT32_MAX) rt::Raise(rt::errSubscript);
  a.CheckRange(first, static_cast<int32_t>(last));
}

// Common path to the device for the draw methods. The range check comes first because
// DrawPrimitive reads count elements starting at first; note that the device call takes first as
// its last argument.
template <class V>
void DrawStrip(const rt::Ref<dx::Direct3DDevice7>& dev, int32_t fvf, const rt::Array<V>& a, int32_t first,
               int32_t count, int32_t flags) {
  CheckStrip(a, first, count);
  dev->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, fvf, a, count, flags, first);
}

// ---- lit planes ----

struct Shades {
  int32_t c[8];
};

// Eight shades of one colour, red in the low byte and alpha 0. Components outside 0..255 are
// clamped first, so no shade can leave its byte.
Shades MakeShades(int32_t R, int32_t G, int32_t B) {
  // Brightness factor per vertex slot. The uneven values give the corners of a plane different
  // tones, which stands in for lighting on vertices that carry their own colour.
  static constexpr double f[8] = {0.8, 1, 0.5, 1, 0.15, 0.45, 0.35, 0.65};
  auto clamp = [](int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  double r = clamp(R), g = clamp(G), b = clamp(B);
  Shades s;
  for (int k = 0; k < 8; ++k) {
    auto comp = [&](double v) {
      // Rounds down: a component of 255 with factor 0.5 gives 127.5, stored as 127.
      int32_t c = static_cast<int32_t>(std::floor(v * f[k]));
      return c > 255 ? 255 : c;
    };
    // Packs by multiplication, which works because each component fits a byte. For R 255, G 128, B
    // 0 and factor 0.5 the parts are 127, 64 and 0, giving 127 + 256 * 64 = 16511.
    s.c[k] = comp(r) + 256 * comp(g) + 65536 * comp(b);
  }
  return s;
}

// Two opposite corners, taken as given: nothing sorts them, so x0 may be larger than x1. Swapped
// corners also reverse the winding of the planes built from them.
struct Corners {
  float x0, y0, z0, x1, y1, z1;
};

// Writes element i in place, so the caller must have dimensioned the array first. Coordinates
// arrive as doubles and are narrowed here, which lets XPlane add its offset in double precision.
// The specular colour is 0.
void LitVertex(const dx::DirectX7& root, rt::Array<D3DLVERTEX>& ver, int32_t i, double x, double y, double z,
               int32_t colour, float tu, float tv) {
  root.CreateD3DLVertex(rt::StoreSingle(x), rt::StoreSingle(y), rt::StoreSingle(z), colour, 0, tu, tv, ver(i));
}

// Fills eight vertices that are drawn as one strip. The first four span the quad and the last four
// span it again with y0 and y1 exchanged, which turns the winding round, so the plane shows from
// both sides. Shade c[3] serves vertices 3 and 4, so from there the shade index runs one behind
// the vertex index.
void ZPlane(const dx::DirectX7& root, rt::Array<D3DLVERTEX>& v, int32_t base, const Corners& k, float z,
            const Shades& s, float U, float V) {
  const int32_t* c = s.c;
  LitVertex(root, v, base + 0, k.x0, k.y0, z, c[0], 0, V);
  LitVertex(root, v, base + 1, k.x0, k.y1, z, c[1], 0, 0);
  LitVertex(root, v, base + 2, k.x1, k.y0, z, c[2], U, V);
  LitVertex(root, v, base + 3, k.x1, k.y1, z, c[3], U, 0);
  LitVertex(root, v, base + 4, k.x0, k.y1, z, c[3], 0, 0);
  LitVertex(root, v, base + 5, k.x0, k.y0, z, c[4], 0, V);
  LitVertex(root, v, base + 6, k.x1, k.y1, z, c[5], U, 0);
  LitVertex(root, v, base + 7, k.x1, k.y0, z, c[6], U, V);
}

// Vertices 4 to 7 repeat the positions of 0 to 3 in the same order. The reverse side comes from
// the two triangles that join the halves, (2,3,4) and (3,4,5): they cover the same quad with
// opposite winding. Drawing the halves as separate strips would lose that side.
void YPlane(const dx::DirectX7& root, rt::Array<D3DLVERTEX>& v, int32_t base, const Corners& k, float y,
            const Shades& s, float U, float V) {
  const int32_t* c = s.c;
  LitVertex(root, v, base + 0, k.x0, y, k.z0, c[0], 0, V);
  LitVertex(root, v, base + 1, k.x0, y, k.z1, c[1], 0, 0);
  LitVertex(root, v, base + 2, k.x1, y, k.z0, c[2], U, V);
  LitVertex(root, v, base + 3, k.x1, y, k.z1, c[3], U, 0);
  LitVertex(root, v, base + 4, k.x0, y, k.z0, c[4], 0, V);
  LitVertex(root, v, base + 5, k.x0, y, k.z1, c[5], 0, 0);
  LitVertex(root, v, base + 6, k.x1, y, k.z0, c[6], U, V);
  LitVertex(root, v, base + 7, k.x1, y, k.z1, c[7], U, 0);
}

// The second quad of an x-plane lies half a unit further along +x.
void XPlane(const dx::DirectX7& root, rt::Array<D3DLVERTEX>& v, int32_t base, const Corners& k, float X,
            const Shades& s, float U, float V) {
  const int32_t* c = s.c;
  // The second quad runs from y1 back to y0, so it winds the other way. The triangles joining both
  // quads form a band half a unit wide along the y1 edge.
  const double X2 = static_cast<double>(X) + 0.5;
  LitVertex(root, v, base + 0, X, k.y0, k.z0, c[0], U, V);
  LitVertex(root, v, base + 1, X, k.y0, k.z1, c[1], 0, V);
  LitVertex(root, v, base + 2, X, k.y1, k.z0, c[2], U, 0);
  LitVertex(root, v, base + 3, X, k.y1, k.z1, c[3], 0, 0);
  LitVertex(root, v, base + 4, X2, k.y1, k.z0, c[4], 0, 0);
  LitVertex(root, v, base + 5, X2, k.y1, k.z1, c[5], U, 0);
  LitVertex(root, v, base + 6, X2, k.y0, k.z0, c[6], 0, V);
  LitVertex(root, v, base + 7, X2, k.y0, k.z1, c[7], U, V);
}

// ---- construction pieces ----

// Texture coordinate source of a face vertex.
enum Tc : uint8_t { k0, kTX, kTY, k1 };  // 0, TileX, TileY, 1

// One corner of a face, described by selectors instead of coordinates, so the same table serves
// boxes of any position and size.
struct FaceVertex {
  uint8_t hx, hy, hz;  // 0: minimum corner, 1: maximum corner
  Tc tu, tv;
};

// A normal and four corners in triangle strip order. Reordering the corners changes the winding
// and with it the visible side.
struct Face {
  int8_t nx, ny, nz;
  FaceVertex v[4];
};

// The values are indices into kFaces, so both lists must keep the same order; kFloor is 4 and
// selects the entry with normal (0, 1, 0).
enum FaceId { kEast, kWest, kNorth, kSouth, kFloor, kCeiling, kNorthOuter };

// Walls, floor and ceiling face into the box; the north outer face faces out of it.
constexpr Face kFaces[] = {
    {-1, 0, 0, {{1, 1, 0, kTX, k0}, {1, 0, 0, kTX, kTY}, {1, 1, 1, k0, k0}, {1, 0, 1, k0, kTY}}},  // east
    {1, 0, 0, {{0, 1, 0, k0, k0}, {0, 1, 1, kTX, k0}, {0, 0, 0, k0, kTY}, {0, 0, 1, kTX, kTY}}},  // west
    {0, 0, -1, {{0, 1, 1, k0, k0}, {1, 1, 1, kTX, k0}, {0, 0, 1, k0, kTY}, {1, 0, 1, kTX, kTY}}},  // north
    {0, 0, 1, {{0, 1, 0, kTX, k0}, {0, 0, 0, kTX, kTY}, {1, 1, 0, k0, k0}, {1, 0, 0, k0, kTY}}},  // south
    {0, 1, 0, {{0, 0, 1, kTX, kTY}, {1, 0, 1, kTX, k0}, {0, 0, 0, k0, kTY}, {1, 0, 0, k0, k0}}},  // floor
    {0, -1, 0, {{0, 1, 1, k0, k0}, {0, 1, 0, kTX, k0}, {1, 1, 1, k0, kTY}, {1, 1, 0, kTX, kTY}}},  // ceiling
    {0, 0, 1, {{0, 1, 1, k1, k0}, {0, 0, 1, k1, k1}, {1, 1, 1, k0, k0}, {1, 0, 1, k0, k1}}},  // north outer
};

// Only the first faceCount entries of faces count; the rest are filler, as in the two-face floor
// and ceiling piece.
struct PieceLayout {
  int32_t faceCount;  // 0: no geometry for this type
  FaceId faces[4];
};

// The order of the faces fixes where they land in the vertex array: face f occupies elements 4f to
// 4f + 3. Render_CONSTRUCTION depends on this for MUR_PLAFOND_SOL, where the floor must come first
// and the ceiling second to get the right textures.
PieceLayout LayoutOf(int32_t type) {
  switch (type) {
    case MUR_EST: return {4, {kEast, kFloor, kCeiling, kWest}};
    case MUR_NORD: return {4, {kNorth, kFloor, kCeiling, kNorthOuter}};
    case MUR_OUEST: return {4, {kWest, kFloor, kCeiling, kEast}};
    case MUR_SUD: return {4, {kSouth, kFloor, kCeiling, kNorth}};
    case MUR_EST_OUEST: return {4, {kWest, kEast, kFloor, kCeiling}};
    case MUR_NORD_SUD: return {4, {kSouth, kNorth, kFloor, kCeiling}};
    case MUR_PLAFOND_SOL: return {2, {kFloor, kCeiling, kFloor, kFloor}};
    case MUR_SUD_OUEST: return {4, {kSouth, kWest, kFloor, kCeiling}};
    case MUR_OUEST_NORD: return {4, {kWest, kNorth, kFloor, kCeiling}};
    case MUR_NORD_EST: return {4, {kEast, kNorth, kFloor, kCeiling}};
    case MUR_EST_SUD: return {4, {kEast, kSouth, kFloor, kCeiling}};
    default: return {0, {kEast, kEast, kEast, kEast}};
  }
}

float TexCoord(Tc t, const rt::Variant& tileX, const rt::Variant& tileY) {
  switch (t) {
    case kTX: return tileX.ToSingle();
    case kTY: return tileY.ToSingle();
    // Used by the north outer face alone, which shows the texture once whatever the tiling factors
    // are.
    case k1: return 1.0f;
    default: return 0.0f;
  }
}

// Variant comparison of the run time: a Null operand makes the comparison false.
bool VarLess(const rt::Variant& a, const rt::Variant& b) {
  bool isNull = false;
  int c = rt::Compare(a, b, isNull);
  return !isNull && c < 0;
}
// Swaps the operands instead of negating VarLessEq, because a negation would turn the false result
// for Null into true.
bool VarGreater(const rt::Variant& a, const rt::Variant& b) { return VarLess(b, a); }
bool VarLessEq(const rt::Variant& a, const rt::Variant& b) {
  bool isNull = false;
  int c = rt::Compare(a, b, isNull);
  return !isNull && c <= 0;
}
bool VarGreaterEq(const rt::Variant& a, const rt::Variant& b) { return VarLessEq(b, a); }

// Stores an index of the 16-bit index lists.
int16_t Index16(int64_t v) {
  // Raises an overflow instead of wrapping, since a wrapped index would silently point at another
  // vertex. The largest index accepted is 32767.
  if (v < INT16_MIN || v > INT16_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int16_t>(v);
}

// An upper bound computed in 64 bits that must fit the 32-bit array bounds.
int32_t Bound32(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int32_t>(v);
}

// Size arithmetic that cannot wrap: beyond 64 bits is beyond the 32-bit bounds anyway.
int64_t Mul(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) rt::Raise(rt::errOverflow);
  return r;
}

}  // namespace

// ============================== lit plane and solid cube ==============================

void korva_DX7::Make_PlaneSURF(rt::Array<D3DLVERTEX>& VER, const D3DVECTOR& Vec_From, const D3DVECTOR& VEC_to,
                               int32_t R, int32_t G, int32_t B, int32_t Xtile, int32_t Ytile) {
  // Eight elements, the size of one two-sided plane. The orientation follows from the coordinate
  // that both corners share exactly: (0, 0, 0) to (10, 0, 10) shares y and gives a y-plane. If no
  // coordinate matches, no vertex is written.
  VER.ReDimPreserve(0, 7);
  const Shades s = MakeShades(R, G, B);
  const float U = static_cast<float>(Xtile), V = static_cast<float>(Ytile);
  const dx::DirectX7& root = *DX_7();
  const Corners k{Vec_From.x, Vec_From.y, Vec_From.z, VEC_to.x, VEC_to.y, VEC_to.z};
  // All three tests run; a later plane overwrites an earlier one.
  if (k.z0 == k.z1) ZPlane(root, VER, 0, k, k.z1, s, U, V);
  if (k.y0 == k.y1) YPlane(root, VER, 0, k, k.y1, s, U, V);
  if (k.x0 == k.x1) XPlane(root, VER, 0, k, k.x1, s, U, V);
}

// Builds the six sides in blocks of eight vertices, in the order z0, z1, y0, y1, x0, x1.
// Render_AUXcube steps through the array in the same blocks, so the base offsets 0, 8, 16 and so
// on have to stay multiples of eight.
void korva_DX7::MakeAux_SolidCUBE(rt::Array<D3DLVERTEX>& VER, const D3DVECTOR& Vec_From, const D3DVECTOR& VEC_SIZE,
                                  int32_t R, int32_t G, int32_t B, int32_t Xtile, int32_t Ytile) {
  // The second argument is a size, unlike in Make_PlaneSURF, where it is the opposite corner.
  const D3DVECTOR to = VAdd(Vec_From, VEC_SIZE);
  VER.ReDimPreserve(0, 47);
  const Shades s = MakeShades(R, G, B);
  const float U = static_cast<float>(Xtile), V = static_cast<float>(Ytile);
  const dx::DirectX7& root = *DX_7();
  const Corners k{Vec_From.x, Vec_From.y, Vec_From.z, to.x, to.y, to.z};
  ZPlane(root, VER, 0, k, k.z0, s, U, V);
  ZPlane(root, VER, 8, k, k.z1, s, U, V);
  YPlane(root, VER, 16, k, k.y0, s, U, V);
  YPlane(root, VER, 24, k, k.y1, s, U, V);
  XPlane(root, VER, 32, k, k.x0, s, U, V);
  // The second quad of this side lies at to.x + 0.5, so with a positive size the solid reaches
  // half a unit beyond the box given by the arguments.
  XPlane(root, VER, 40, k, k.x1, s, U, V);
}

// ============================== unlit cubes and boxes ==============================

void korva_DX7::CreateCube(rt::Array<D3DVERTEX>& Vertices, float Size) {
  // The cube is centred on the origin: a Size of 3 spans -1.5 to 1.5 on each axis.
  const double h = static_cast<double>(Size) / 2;
  BoxTable::Fill(*DX_7(), Vertices, korva_MakeVector(-h, -h, -h), korva_MakeVector(h, h, h), One(), One());
}

void korva_DX7::CreateCubeEX(rt::Array<D3DVERTEX>& Vertices, const D3DVECTOR& Vsize, const rt::Variant& TileX,
                             const rt::Variant& TileY) {
  // Also centred on the origin, with a separate extent per axis and the caller's tiling factors.
  const D3DVECTOR hi = HalfExtents(Vsize);
  BoxTable::Fill(*DX_7(), Vertices, Vector(-hi.x, -hi.y, -hi.z), Vector(hi.x, hi.y, hi.z), TileX, TileY);
}

// ============================== construction pieces ==============================

void korva_DX7::Create_CONSTUCTION(rt::Array<D3DVERTEX>& Vertices, const D3DVECTOR& vPOS, const D3DVECTOR& Vsize,
                                   D3DRMBOX& RETBOX, KORVA_CONSTRUCTION_CONST ORIENTATION, const rt::Variant& TileX,
                                   const rt::Variant& TileY) {
  // vPOS is the minimum corner and not the centre, in contrast to the cubes above.
  const D3DVECTOR hi = VAdd(vPOS, Vsize);
  // The box is returned before the type is looked up, so a type without geometry still yields its
  // bounds while its vertex array stays as it was.
  RETBOX = GetBOX(vPOS, hi);
  const PieceLayout layout = LayoutOf(ORIENTATION);
  if (layout.faceCount == 0) return;
  // Four vertices per face: two faces give bounds 0 to 7, four faces give 0 to 15.
  Vertices.ReDimPreserve(0, layout.faceCount * 4 - 1);
  const dx::DirectX7& root = *DX_7();
  const D3DVECTOR lo = vPOS;
  int32_t i = 0;
  for (int32_t f = 0; f < layout.faceCount; ++f) {
    const Face& face = kFaces[layout.faces[f]];
    for (const FaceVertex& fv : face.v) {
      const float tu = TexCoord(fv.tu, TileX, TileY);
      const float tv = TexCoord(fv.tv, TileX, TileY);
      // For the first east vertex {1, 1, 0, kTX, k0} this takes hi.x, hi.y and lo.z, the normal
      // (-1, 0, 0), u = TileX and v = 0.
      root.CreateD3DVertex(fv.hx ? hi.x : lo.x, fv.hy ? hi.y : lo.y, fv.hz ? hi.z : lo.z, face.nx, face.ny, face.nz,
                           tu, tv, Vertices(i++));
    }
  }
}

rt::Boolean korva_DX7::Colision_BOX(const D3DVECTOR& vPOS, const D3DRMBOX& BOX, KORVA_CONSTRUCTION_CONST BOX_type,
                                    KORVA_COLLISION_style IN_box, const rt::Variant& STEPcol) {
  const rt::Variant x(vPOS.x), z(vPOS.z);
  const rt::Variant& S = STEPcol;
  const rt::Variant minX(BOX.min.x), maxX(BOX.max.x), minZ(BOX.min.z), maxZ(BOX.max.z);

  // The step widens the tests on x and z only; the height is compared without it.
  const rt::Variant xPlus = x + S, xMinus = x - S, zPlus = z + S, zMinus = z - S;
  // True while the position, grown by the step, overlaps the box on x and z and its y lies
  // strictly between the bounds. A point exactly at floor or ceiling height is outside.
  const bool inside = VarGreater(xPlus, minX) && VarLess(xMinus, maxX) && VarGreater(zPlus, minZ) &&
                      VarLess(zMinus, maxZ) && BOX.min.y < vPOS.y && vPOS.y < BOX.max.y;

  // Inside test: reports contact with one of the walls the piece type has. With maxX 10, a step of
  // 1 and x 9.5, 10.5 >= 10 marks the east wall as near. The wall tests include equality; a type
  // with no walls here is never hit.
  if (IN_box == IN_BLOX) {
    const bool east = VarGreaterEq(xPlus, maxX);
    const bool west = VarLessEq(xMinus, minX);
    const bool north = VarGreaterEq(zPlus, maxZ);
    const bool south = VarLessEq(zMinus, minZ);
    bool near = false;
    switch (BOX_type) {
      case MUR_EST: near = east; break;
      case MUR_NORD: near = north; break;
      case MUR_OUEST: near = west; break;
      case MUR_SUD: near = south; break;
      case MUR_EST_OUEST: near = east || west; break;
      case MUR_NORD_SUD: near = north || south; break;
      case MUR_SUD_OUEST: near = south || west; break;
      case MUR_OUEST_NORD: near = west || north; break;
      case MUR_NORD_EST: near = north || east; break;
      case MUR_EST_SUD: near = east || south; break;
      default: near = false; break;
    }
    return (inside && near) ? rt::True : rt::False;
  }
  // Each case here compares against a single plane and uses neither `inside` nor the height. Only
  // the four single-wall types take part; the others give False.
  if (IN_box == OUTTER_BLOX) {
    bool hit = false;
    switch (BOX_type) {
      case MUR_EST: hit = VarLessEq(xMinus, maxX); break;
      case MUR_NORD: hit = VarLessEq(zMinus, maxZ); break;
      case MUR_OUEST: hit = VarGreaterEq(xPlus, minX); break;
      case MUR_SUD: hit = VarGreaterEq(zPlus, minZ); break;
      default: hit = false; break;
    }
    return hit ? rt::True : rt::False;
  }
  return rt::False;
}

// The corners are stored unsorted, so the caller has to pass the smaller one first for
// Colision_BOX to work.
D3DRMBOX korva_DX7::GetBOX(const D3DVECTOR& Vec_MIN, const D3DVECTOR& Vec_MAX) {
  D3DRMBOX box;
  box.min = Vec_MIN;
  box.max = Vec_MAX;
  return box;
}

void korva_DX7::Render_CONSTRUCTION(const rt::Array<D3DVERTEX>& VERTIK, KORVA_CONSTRUCTION_CONST ORIENTATION,
                                    const rt::Ref<dx::DirectDrawSurface7>& TEXTURE_SOL,
                                    const rt::Ref<dx::DirectDrawSurface7>& TEXTURE_ROOF,
                                    const rt::Ref<dx::DirectDrawSurface7>& /*TEXTURE_MUR*/) {
  // The wall texture is whatever stage 0 holds: the host binds it before the call.
  alphaBLEND_1(rt::False);
  // Blending and material are set before the type is examined, so these state changes remain even
  // when nothing is drawn.
  USE_defaultMaterial();
  const rt::Ref<dx::Direct3DDevice7> dev = D3D_DEV();
  if (ORIENTATION == MUR_PLAFOND_SOL) {
    // A null texture leaves the current one bound. Without a roof texture the ceiling is therefore
    // drawn with the floor texture, if one was given.
    if (TEXTURE_SOL) dev->SetTexture(0, TEXTURE_SOL);
    DrawStrip(dev, kFvfVertex, VERTIK, 0, 4, 0);
    if (TEXTURE_ROOF) dev->SetTexture(0, TEXTURE_ROOF);
    DrawStrip(dev, kFvfVertex, VERTIK, 4, 4, 0);
    return;
  }
  // Types without geometry are ignored. The four-face types are drawn with one texture throughout,
  // and an array too short for 16 vertices raises an error in CheckStrip.
  if (LayoutOf(ORIENTATION).faceCount != 4) return;
  for (int32_t q = 0; q < 4; ++q) DrawStrip(dev, kFvfVertex, VERTIK, 4 * q, 4, 0);
}

// ============================== floor and roof surfaces ==============================

void korva_DX7::Create_PlaneSurf(rt::Array<D3DVERTEX>& Vertices, const D3DVECTOR& Vsize, const rt::Variant& TileX,
                                 const rt::Variant& TileY) {
  // Four vertices of one strip at height +hy with the normal pointing up, centred on the origin in
  // x and z. RenderPlane_SURF draws the result.
  const D3DVECTOR h = HalfExtents(Vsize);
  const float hx = h.x, hy = h.y, hz = h.z;
  Vertices.ReDimPreserve(0, 3);
  const dx::DirectX7& root = *DX_7();
  root.CreateD3DVertex(-hx, hy, hz, 0, 1, 0, 0, 0, Vertices(0));
  root.CreateD3DVertex(hx, hy, hz, 0, 1, 0, TileX.ToSingle(), 0, Vertices(1));
  root.CreateD3DVertex(-hx, hy, -hz, 0, 1, 0, 0, TileY.ToSingle(), Vertices(2));
  const float tu = TileX.ToSingle();
  root.CreateD3DVertex(hx, hy, -hz, 0, 1, 0, tu, TileY.ToSingle(), Vertices(3));
}

void korva_DX7::Create_Roof_Surf(rt::Array<D3DVERTEX>& Vertices, const D3DVECTOR& Vsize, const rt::Variant& TileX,
                                 const rt::Variant& TileY) {
  // Mirror of Create_PlaneSurf: height -hy, normal down, and the two middle vertices exchanged so
  // that the winding shows the underside.
  const D3DVECTOR h = HalfExtents(Vsize);
  const float hx = h.x, hy = h.y, hz = h.z;
  Vertices.ReDimPreserve(0, 3);
  const dx::DirectX7& root = *DX_7();
  root.CreateD3DVertex(-hx, -hy, hz, 0, -1, 0, 0, 0, Vertices(0));
  root.CreateD3DVertex(-hx, -hy, -hz, 0, -1, 0, 0, TileY.ToSingle(), Vertices(1));
  root.CreateD3DVertex(hx, -hy, hz, 0, -1, 0, TileX.ToSingle(), 0, Vertices(2));
  const float tu = TileX.ToSingle();
  root.CreateD3DVertex(hx, -hy, -hz, 0, -1, 0, tu, TileY.ToSingle(), Vertices(3));
}

// ============================== drawing ==============================

void korva_DX7::RenderCUBE(const rt::Array<D3DVERTEX>& VERTIK) {
  const rt::Ref<dx::Direct3DDevice7> dev = D3D_DEV();
  // Six separate strips of four, so the array needs elements 0 to 23. One long strip would add
  // triangles between the faces.
  for (int32_t f = 0; f < 6; ++f) DrawStrip(dev, kFvfVertex, VERTIK, 4 * f, 4, 0);
}

void korva_DX7::RenderPlane_SURF(const rt::Array<D3DVERTEX>& VERTIK) {
  DrawStrip(D3D_DEV(), kFvfVertex, VERTIK, 0, 4, 0);
}

// ============================== sphere ==============================

void korva_DX7::CreateSphere(rt::Array<D3DVERTEX>& pVertices, int32_t /*pdwNumVertices*/, rt::Array<int16_t>& pIndices,
                             int32_t /*pdwNumIndices*/, float fRadius, int32_t dwNumRings) {
  const int64_t n = dwNumRings;
  // Each ring has 2n + 1 vertices, since the last column repeats the position of the first. The
  // seam needs both: one carries tu 1, the other tu 0.
  const int64_t W = 2 * n + 1;
  // The vertices in use are 0 to nW + 1, the rings and then two poles, so the bound leaves one
  // spare element. For n = 4, W is 9 and 38 vertices are filled.
  const int32_t vUb = Bound32(Mul(n, W) + 2);
  // The index count is 12n(n - 1) for the bands plus 12n for both fans, which is 12n * n: 192 for
  // n = 4. The bound again leaves one spare element.
  const int32_t iUb = Bound32(Mul(12, Mul(n, n)));
  pVertices.ReDim(0, vUb);
  pIndices.ReDim(0, iUb);

  // One step for both angles: pi closes each ring (2n steps make a full turn).
  const double s = rt::Div(std::numbers::pi, static_cast<double>(n));
  const double r = fRadius;
  int32_t e = 0;
  for (int64_t k = 0; k <= n - 1; ++k) {
    // Starts one step below the top pole. With n = 4 the rings lie at 45, 90, 135 and 180 degrees,
    // so the last ring falls together with the bottom pole.
    const double theta = static_cast<double>(k + 1) * s;
    const double st = std::sin(theta), ct = std::cos(theta);
    const float tv = static_cast<float>((1 - ct) / 2);
    for (int64_t j = 0; j <= 2 * n; ++j) {
      const double phi = static_cast<double>(j) * s;
      // A unit direction, used directly as the normal and scaled by r for the position.
      const double ex = st * std::sin(phi), ey = ct, ez = st * std::cos(phi);
      const float tu = static_cast<float>(1 - static_cast<double>(j) / static_cast<double>(2 * n));
      pVertices(e++) = Vertex(korva_MakeVector(r * ex, r * ey, r * ez), korva_MakeVector(ex, ey, ez), tu, tv);
    }
  }
  const int64_t top = n * W, bottom = n * W + 1;
  pVertices(static_cast<int32_t>(top)) = Vertex(korva_MakeVector(0, r, 0), korva_MakeVector(0, 1, 0), 0.5f, 0);
  pVertices(static_cast<int32_t>(bottom)) = Vertex(korva_MakeVector(0, -r, 0), korva_MakeVector(0, -1, 0), 0.5f, 1);

  int32_t w = 0;
  // The bottom pole has the highest index, 2n * n + n + 1, so 127 rings still fit (32386) while
  // 128 (32897) raise an overflow, after the vertices have been written.
  auto put = [&](int64_t v) { pIndices(w++) = Index16(v); };
  for (int64_t k = 0; k <= n - 2; ++k) {
    for (int64_t j = 0; j <= 2 * n - 1; ++j) {
      // Upper left corner of a quad between rings k and k + 1. For n = 4, k = 1, j = 2 it is 11,
      // and the triangles are 11, 20, 12 and 12, 20, 21. Ring vertices must therefore be stored
      // row by row.
      const int64_t b = k * W + j;
      put(b), put(b + W), put(b + 1);
      put(b + 1), put(b + W), put(b + W + 1);
    }
  }
  for (int64_t j = 0; j <= 2 * n - 1; ++j) {
    const int64_t b = (n - 1) * W + j;
    // The pole comes first here, followed by neighbours on the last ring. The top fan below uses j
    // directly, since ring 0 starts at index 0.
    put(bottom), put(b), put(b + 1);
  }
  for (int64_t j = 0; j <= 2 * n - 1; ++j) put(top), put(j), put(j + 1);
}

D3DVERTEX korva_DX7::Vertex(const D3DVECTOR& Vect, const D3DVECTOR& vNorm, float tu, float tv) {
  return D3DVERTEX{Vect.x, Vect.y, Vect.z, vNorm.x, vNorm.y, vNorm.z, tu, tv};
}

void korva_DX7::Render_surf(const rt::Array<D3DLVERTEX>& PLA, int32_t Count) {
  // Count is in vertices: 8 for an array from Make_PlaneSURF. Negative values are stopped here
  // because CheckStrip would let them through as a single element.
  if (Count < 0) rt::Raise(rt::errInvalidCall);
  DrawStrip(D3D_DEV(), kFvfLVertex, PLA, 0, Count, kDrawWait);
}

void korva_DX7::Render_AUXcube(const rt::Array<D3DLVERTEX>& PLA) {
  const rt::Ref<dx::Direct3DDevice7> dev = D3D_DEV();
  // One strip per side, matching the blocks written by MakeAux_SolidCUBE; 48 elements are needed.
  for (int32_t g = 0; g < 6; ++g) DrawStrip(dev, kFvfLVertex, PLA, 8 * g, 8, kDrawWait);
}

// ============================== random terrain ==============================

rt::Variant korva_DX7::Load_Random_Terrain(const D3DVECTOR& Vec_From, const D3DVECTOR& VEC_to,
                                           rt::Array<D3DLVERTEX>& VertexX, rt::Array<int16_t>& IndEXX,
                                           const rt::Variant& XPrecision, const rt::Variant& ZPrecision,
                                           const rt::Variant& YFactor, float tu, float tv, int16_t /*RDOM*/) {
  // Extent along an axis: the rounded 16-bit difference, made absolute, over the spacing.
  auto count = [](float to, float from, const rt::Variant& spacing) -> int64_t {
    const int16_t d = rt::CInt(static_cast<double>(to) - from);
    // -32768 has no positive counterpart in 16 bits, so the absolute value below would not fit.
    if (d == INT16_MIN) rt::Raise(rt::errOverflow);
    const rt::Variant q = rt::Variant(static_cast<int16_t>(d < 0 ? -d : d)) / spacing;
    // Whole steps only: a distance of 100 with spacing 8 gives 12.5 and thus 12 points.
    const double c = rt::Int(q.ToDouble());
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(c >= INT32_MIN && c <= INT32_MAX)) rt::Raise(rt::errOverflow);
    return static_cast<int64_t>(c);
  };
  const int64_t nx = count(VEC_to.x, Vec_From.x, XPrecision);
  const int64_t nz = count(VEC_to.z, Vec_From.z, ZPrecision);
  // The distance is absolute, so a negative count can only come from a negative spacing.
  if (nx < 0 || nz < 0) rt::Raise(rt::errSubscript);
  // Points are numbered from 1 to nx * nz; element 0 is not filled by the loops.
  const int32_t vUb = Bound32(Mul(nx, nz) + 1);
  const int32_t iUb = Bound32(Mul(6, Mul(nx, nz)));
  // Called for its check alone: the grid has one more row and column than the point counts, so its
  // size can overflow when the others do not.
  Bound32(Mul(nx + 1, nz + 1));
  // The vertex list is the largest allocation: refuse it before the grid is made.
  if ((static_cast<int64_t>(vUb) + 1) * static_cast<int64_t>(sizeof(D3DLVERTEX)) > rt::kMaxArrayBytes) {
    rt::Raise(rt::errOutOfMemory);
  }

  rt::Array2<float> H(0, static_cast<int32_t>(nx), 0, static_cast<int32_t>(nz));
  VertexX.ReDimPreserve(0, vUb);

  const int32_t white = DX_7()->CreateColorRGBA(1, 1, 1, 1);
  const rt::Variant fromX(Vec_From.x), fromY(Vec_From.y), fromZ(Vec_From.z);
  for (int64_t i = 1; i <= nx; ++i) {
    for (int64_t j = 1; j <= nz; ++j) {
      // A whole number from 0 to 39, before YFactor is applied.
      float h = static_cast<float>(rt::Int(static_cast<double>(rt::Rnd()) * 40));
      // The outer points stay at the base height, giving the terrain a level rim. The random
      // number is drawn beforehand for these points as well, so the sequence does not depend on
      // where the rim lies.
      if (i == 1 || i == nx || j == 1 || j == nz) h = 0;
      H(static_cast<int32_t>(i), static_cast<int32_t>(j)) = h;
      // The first point lies one spacing away from Vec_From, because i starts at 1. As the
      // distance was made absolute, the sign of the spacing and not the position of VEC_to decides
      // the direction.
      const rt::Variant px = fromX + rt::Variant(static_cast<int32_t>(i)) * XPrecision;
      const rt::Variant py = fromY + rt::Variant(h) * YFactor;
      const rt::Variant pz = fromZ + rt::Variant(static_cast<int32_t>(j)) * ZPrecision;
      const D3DVECTOR pos = korva_MakeVector(px.ToDouble(), py.ToDouble(), pz.ToDouble());
      // Runs from tu / nx up to tu at the last column. The division cannot meet a zero, since the
      // loop body needs nx of at least 1.
      const rt::Variant u(static_cast<double>(tu) * static_cast<double>(i) / static_cast<double>(nx));
      const rt::Variant v(static_cast<double>(tv) * static_cast<double>(j) / static_cast<double>(nz));
      // Points with the same i are adjacent: with nz = 4, i = 2 and j = 3 land in element 7. The
      // index loop below relies on this layout.
      VertexX(static_cast<int32_t>((i - 1) * nz + j)) = LVertexFromVec(pos, white, u, v);
    }
  }

  IndEXX.ReDim(0, iUb);
  int32_t w = 0;
  for (int64_t i = 1; i <= nx - 1; ++i) {
    for (int64_t j = 1; j <= nz - 1; ++j) {
      const int64_t a = (i - 1) * nz + j, b = a + nz;
      // Two triangles per cell. For a = 7 and nz = 4, b is 11 and the indices are 8, 11, 7 and 8,
      // 12, 11. Both list the shared edge in opposite directions, which keeps their winding equal.
      const int64_t six[6] = {a + 1, b, a, a + 1, b + 1, b};
      for (int64_t idx : six) IndEXX(w++) = Index16(idx);
    }
  }
  // Cuts the generous first size down to bound w, one past the last index written: 6(nx - 1)(nz -
  // 1) indices are in use. With fewer than two points along an axis w is 0.
  IndEXX.ReDimPreserve(0, w);
  return rt::Variant();
}

D3DLVERTEX korva_DX7::LVertexFromVec(const D3DVECTOR& position, int32_t colour, const rt::Variant& tu,
                                     const rt::Variant& tv) {
  D3DLVERTEX v;
  v.x = position.x;
  v.y = position.y;
  v.z = position.z;
  v.dwReserved = 0;
  v.color = colour;
  // The vertex colour doubles as the specular colour, unlike in LitVertex, where that is 0.
  v.specular = colour;
  v.tu = tu.ToSingle();
  v.tv = tv.ToSingle();
  return v;
}

}  // namespace korva
